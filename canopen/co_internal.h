// What the dictionary's files share among themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canopen/canopen.h"

// The file's number rules: leading blanks skipped, the rest after the number ignored; false when
// there is no digit or the number does not fit 32 bits.
bool CoScanHex(const std::string& text, uint32_t* value);  // optional 0x or 0X
bool CoScanDec(const std::string& text, int64_t* value);   // optional sign

bool CoIs32Bit(uint16_t dataType);
// Why a value of `dataType` at register `address` has no place in the register image; "" when
// it has.
std::string CoAddressFault(int64_t address, uint16_t dataType);

// What a parse found of the file's devices: enough to tell whether another model code would
// show the same records.
struct CoFileDevices {
  bool read = false;                    // the file was read as XML
  std::vector<uint32_t> codes;          // each Device's model code, in file order (0 when unreadable)
  int chosen = -1;                      // the device shown; -1: no Device, the whole file
  std::vector<std::string> fileLines;   // what the parse said of the file before naming the device
};

// Reads the dictionary file for the drive model `modelCode` into `objects`; `lines` receives
// what the engineer is told (oldest first), and `devices`, when given, what was found of the
// file's devices. 0, or -1 when the file is missing, is not XML or stops at a record without a
// required element.
int CoParseFile(uint16_t modelCode, std::vector<CanOpenObject>* objects, std::vector<std::string>* lines,
                CoFileDevices* devices = nullptr);
// When the dictionary was chosen for another model code, chooses again for `modelCode`, says
// which device is shown and rebuilds the tree; true when it did. The file is read again only
// when `modelCode` picks another device than the one shown (or the file could not be read).
bool CoChooseDeviceAgain(uint16_t modelCode);

// Records (objects and sub-items, in tree order) that the last read of all objects reached; the
// tree shows values for these only, so an object the read did not reach shows no old value.
extern int CoRecordsRead;

// Calls visit(record, treeItem) for every object and then each of its sub-items, in tree order.
template <typename Visit>
void CoForEachRecord(Visit visit) {
  int item = 0;
  for (const CanOpenObject& o : CanOpenObjects) {
    visit(o, item++);
    for (const CanOpenSubItem& s : o.SubItems) visit(s, item++);
  }
}

// The tree's context-menu item that adds the item last right-clicked to the live monitor.
extern int CanOpenWatchMenuItem;
