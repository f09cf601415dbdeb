// The CANopen object dictionary: the dictionary file, its tree, reading and writing objects.
#pragma once

#include <cstdint>
#include <vector>

extern int CanOpenPanel;       // the dictionary panel
extern int CanOpenWritePanel;  // the write dialog, inside the dictionary panel

void InitCanOpenParaPanel();  // start-up: loads the dictionary panel and its write dialog
int CanOpenTreeLoad();        // start-up: parses the dictionary and fills the tree
int CanOpen_ObjectFree();     // shut-down: releases the dictionary records

int ReadAllCanOpenReg();     // toolbar: 0 when every object was read, -1 otherwise
int CanOpenRegShowToTree();  // toolbar: shows the values read in the dictionary tree

// --- The dictionary records ---------------------------------------------------------------------
inline constexpr int CO_TEXT_LEN = 50;    // a name: at most 49 characters
// A name's buffer: 49 characters of up to four bytes each in UTF-8, and the terminator. Dictionary
// files hold their Chinese names in GBK, two bytes a character; counted in bytes, a name that
// fits there would be cut here.
inline constexpr int CO_NAME_SIZE = 4 * (CO_TEXT_LEN - 1) + 1;
inline constexpr int CO_ADDR_NONE = -1;   // the object has no register of its own

// Data types, numbered as the write dialog's type ring.
inline constexpr uint16_t CO_UINT16 = 0;
inline constexpr uint16_t CO_INT16 = 1;
inline constexpr uint16_t CO_UINT32 = 2;  // two registers, low word first
inline constexpr uint16_t CO_INT32 = 3;

struct CanOpenSubItem {
  uint32_t SubIndex = 0;
  char Name[CO_NAME_SIZE] = {};
  int32_t ModbusAddr = CO_ADDR_NONE;
  uint16_t DataType = CO_UINT16;
  uint16_t Flag = 0;  // 1 writable, 0 read-only
};

struct CanOpenObject {
  uint32_t Index = 0;
  char Name[CO_NAME_SIZE] = {};
  int32_t ModbusAddr = CO_ADDR_NONE;
  uint16_t DataType = CO_UINT16;
  uint16_t Flag = 0;
  uint16_t SubItemNum = 0;
  std::vector<CanOpenSubItem> SubItems;  // SubItemNum records, in file order
};

// The dictionary, in file order; filled once at start-up, and again when the drive turns out to
// be of another model than the one the dictionary was chosen for.
extern std::vector<CanOpenObject> CanOpenObjects;
extern int CanOpenObjectNum;
// The dictionary file, looked for in the working directory, then beside the program.
extern const char* CanOpenXmlFile;

// Parses CanOpenXmlFile into the records for the model code in force (register 1 of the
// descriptor table). Thread-pool function; its argument is ignored. 0 when the whole file was
// read, -1 when it is missing, is not XML or a required element is missing (the complete objects
// before that one are kept). What went wrong, and which device was chosen, is kept for the
// console: CanOpenTreeLoad writes it once the parse is done.
int CanOpen_XMLFileParse(void* unused);
// Builds the tree from the records.
int CanOpen_ObjectShowTree();
