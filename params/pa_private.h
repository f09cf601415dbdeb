// What the parameter panel's own files share and nobody else needs.
#pragma once

#include "platform/userint.h"

// The English texts of the panels, beside the program; start-up applies them to the panels it
// loads, the parameter panels apply them to the ones they load themselves.
inline constexpr const char* PA_LANGUAGE_FILE = "Torvexa_ENUS.lwl";

// The table cell of the last right click ({0, 0}: none yet, or it hit no cell).
extern Point PaClickCell;

// SlaveAddr := the main window's station address.
void PA_RefreshSlaveAddr();
// Whether registers 0..1099 of the image hold a whole parameter set (see ParamImageFilled).
extern bool PaImageFilled;
// Records that registers 0..1099 of the image now hold a whole parameter set.
void PA_MarkImageFilled();
// True, after telling the person why, while the image holds no parameter set to download.
bool PA_RefuseEmptyImage();
// Puts the value cell of `row` back to what record `reg` holds (after an edit that was not sent).
void PA_ShowValueCell(int row, int reg);
