// The parameter comparison: two parameter files, or a file and the register image, side by side
// in one table, the differing rows highlighted and stepped through.
#pragma once

#include <cstdint>
#include <vector>

#include "drive/pa_enum.h"
#include "drive/pa_table.h"
#include "platform/userint.h"

extern int PaComPanel;  // the compare panel

// Columns of PACOM_TABLE.
inline constexpr int PACOM_COL_REG = 1;
inline constexpr int PACOM_COL_NAME = 2;
inline constexpr int PACOM_COL_VALUE1 = 3;
inline constexpr int PACOM_COL_VALUE2 = 4;

inline constexpr int PACOM_HIGHLIGHT = 0xFFFF00;  // a differing row
inline constexpr int PACOM_PLAIN = 0xFFFFFF;

// Start-up, once the descriptor table of the language is chosen: loads the panel and builds its
// table, which never changes its rows afterwards.
void InitPAComparePanel();
void CreatCompTable();

// The images of the two compare files (registers 0..1099 filled from a file, the rest zero).
extern uint16_t PaFile1Buf[PABUF_NUM];
extern uint16_t PaFile2Buf[PABUF_NUM];
extern char PaFile1Path[MAX_PATHNAME_LEN];
extern char PaFile2Path[MAX_PATHNAME_LEN];

// The last comparison.
extern int CompMode;       // PACOM_MODE at the last comparison; 1: against the register image
extern int CompRowEnd;     // one past the last row filled
extern std::vector<int> DiffRows;  // rows of the differences, ascending
extern int DiffCount;
extern int PrevDiffCount;  // rows highlighted by the last comparison
extern int DiffIndex;      // position in DiffRows of the selected difference

void CompareTwoPAFile();
void DisplayPaFile1();  // column 3 from PaFile1Buf
void DisplayPaFile2();  // column 4 from PaFile2Buf
void DisplayPaDrv();    // column 4 from the register image

// The comparison's own value texts: the English and Chinese lists, and the list that column
// `column` of register `reg`'s row holds in language `langId` (null: the value shows as a number).
const std::vector<PA_ENUM>& PACOMENUM_EN();
const std::vector<PA_ENUM>& PACOMENUM_CN();
const PA_ENUM* PACOM_FindEnum(int reg, int langId, int column);

// Callbacks bound by the panel file.
int ShowPaComPanel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ExitPaComPanel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int F1Selection(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int F2Selection(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CompPA(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int DiffIndex_CB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
