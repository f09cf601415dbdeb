// The drive parameters: the parameter panel with its group table, the drive commands, parameter
// files and their comparison. The descriptor tables are in pa_table.h, the value texts in
// pa_enum.h.
#pragma once

#include <cstdint>

#include "drive/regmap.h"  // PARAM_REG_COUNT

extern int ParaPanel;      // the parameter panel
extern int ProgressPopup;  // the pop-up that shows how far a transfer of the whole set has got

void InitParaPanel();  // start-up: loads the parameter panel
void InitParaLang();   // start-up, once the language is known: the panel's language
// Points PABUF at the table of LangID: 1033 English, 2052 Chinese, any other value leaves it.
void TableLanguage();
// Toolbar: reads the parameter set and shows the selected group; the read's result (see
// ReadAllRegFromDRV).
int ShowParaPanel();
// The group table's context command: the parameter of the row last right-clicked goes to the
// live monitor (after the duplicate test; the monitor refuses a row beyond its last).
void CustomMenu_AddWatch(int panel, int control, int menuItem, void* callbackData);
extern int ParaWatchMenuItem;  // that command's item in the table's context menu

// --- The whole parameter set between drive, register image and descriptor table ---------------
void MBRegToPABUFUpdate();  // value of record r := MBReg[r], r = 0..1099
void PABUFToMBRegUpdate();  // MBReg[r] := value of record r
// Reads registers 0..1099 from the drive in blocks of MAIN_REGS_PER_READ, then copies them into
// the descriptor table. 0 when done or when the link is down (nothing done), -1 when a read failed.
int ReadAllRegFromDRV();
// Where the words of registers 0..1099 of the image came from.
enum PaImageSource {
  PA_IMAGE_EMPTY,  // nowhere yet: zeros, which must never reach a drive or a file
  PA_IMAGE_DRIVE,  // the last complete read from the drive (and the edits confirmed since)
  PA_IMAGE_FILE,   // a parameter file: not the drive's words, even once downloaded (the identity
                   // words stay the drive's own, and a download may fail part-way)
  PA_IMAGE_MIXED,  // a read from the drive that failed part-way: some words of it, some older
};
PaImageSource ParamImageSource();
// Whether registers 0..1099 of the image hold one whole parameter set: a complete read from the
// drive or a loaded file.
bool ParamImageFilled();

// The progress pop-up: shown (modal) at 0%, moved, removed.
void ProgressShow();
void ProgressSet(double percent);  // kept within 0..100
void ProgressHide();

// --- The group table ---------------------------------------------------------------------------
// Columns of PARA_TABLE.
inline constexpr int PARA_COL_REG = 1;
inline constexpr int PARA_COL_NAME = 2;
inline constexpr int PARA_COL_VALUE = 3;
inline constexpr int PARA_COL_DEFAULT = 4;
inline constexpr int PARA_COL_UNIT = 5;
inline constexpr int PARA_COL_MIN = 6;
inline constexpr int PARA_COL_MAX = 7;
inline constexpr int PARA_COL_ACCESS = 8;
// -------------------------------------------------------------------------
// Rebuilds the parameter table for the group of tree item `index` (0 and 1: P00, n: P(n-1)).
void DisplayGroupReg(int index);
// Name of the drive model with code `code` (register 1), null when the code has none.
const char* DriveModelNames(unsigned code);
extern int PaGroupIndex;  // the tree item last displayed
extern int PaTableBusy;   // 1 while DisplayGroupReg rebuilds the table

// --- Parameter files (*.qvcfg): the 1100 words of registers 0..1099, little-endian -------------
inline constexpr int PA_FILE_BYTES = 2 * PARAM_REG_COUNT;
enum PaFileResult {
  PAFILE_OK = 0,
  PAFILE_CANNOT_READ = -1,  // missing, unreadable, or not a plain file
  PAFILE_BAD_LAYOUT = -2,   // not the 2200-byte layout
  PAFILE_CANNOT_WRITE = -3,
};
// Reads a parameter file into `words` (only when the whole file is valid; otherwise `words` is
// left as it was). Accepts the 2200-byte layout and the form in which every LF byte is preceded
// by a CR that is not part of the data (written through a line-end translating library).
int PA_ReadParamFile(const char* path, uint16_t (&words)[PARAM_REG_COUNT]);
// Writes `words` as a parameter file: into a temporary file beside it, renamed into place, so
// that an existing file is never left half-written.
int PA_WriteParamFile(const char* path, const uint16_t (&words)[PARAM_REG_COUNT]);
// What went wrong with `path`, in the user interface's language, for a message pop-up.
void PA_FileResultText(int result, const char* path, char* text, int size);
