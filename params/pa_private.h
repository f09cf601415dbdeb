// What the parameter panel's own files share and nobody else needs.
#pragma once

#include <string>

#include "params/params.h"
#include "platform/userint.h"

// The English texts of the panels, beside the program; start-up applies them to the panels it
// loads, the parameter panels apply them to the ones they load themselves.
inline constexpr const char* PA_LANGUAGE_FILE = "Torvexa_ENUS.lwl";

// The table cell of the last right click ({0, 0}: none yet, or it hit no cell).
extern Point PaClickCell;

// SlaveAddr := the main window's station address.
// Where the words of the image came from (see ParamImageSource).
extern PaImageSource PaImageFrom;
// Why the image holds no whole parameter set to write to the drive (`saving` false) or to a file
// (`saving` true), in the interface's language; empty when it holds one.
std::string PA_NoWholeSetText(bool saving);
// Puts the value cell of `row` back to what record `reg` holds (after an edit that was not sent).
void PA_ShowValueCell(int row, int reg);
// How many texts the value list of register `reg` has in the language in force: 0 without one.
// Positions from there on are no values; the group table may show the drive's number there.
int PA_EnumTextCount(int reg);
// What a list cell shows for a word its list has no text for: the number, marked as having none.
std::string PA_NoTextLabel(unsigned value);
