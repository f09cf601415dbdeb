// Settings files: an ordered, in-memory INI object.
//
// Format: "[Section]" starts a section, "Name = Value" is an item, a line whose first
// non-blank character is ';' is a comment. Sections and items keep the order they were
// read in; new ones are added after the existing ones. Names are matched exactly, case
// included. Comments, blank lines and lines that are not items are kept where they stand,
// so a file read and written back without a change comes out byte for byte the same
// (line endings, a missing final newline and a UTF-8 byte-order mark included).
//
// Writing goes to a temporary file beside the target, which is then renamed over it: the
// user's file is either the old one or the new one, never half written; the temporary file of a
// write that was interrupted (its process has ended) is removed by the next write. A file that existed
// but could not be read into an object is never written over by that object, so a settings
// file we failed to understand is not replaced by our partial view of it.
//
// Every function accepts a null object and then does nothing and returns INI_ERR_NO_OBJECT.
// Counts and indices: sections and items are numbered from 1 in file order.
// An object is used by one thread at a time.
#pragma once

#include <cstddef>

struct IniSettings;

constexpr int INI_ERR_NO_OBJECT = -1;
constexpr int INI_ERR_FILE_NOT_FOUND = -2;
constexpr int INI_ERR_FILE_READ = -3;
constexpr int INI_ERR_FILE_WRITE = -4;
constexpr int INI_ERR_NOT_INTEGER = -5;
constexpr int INI_ERR_BAD_ARGUMENT = -6;
// The object's read of this file failed while the file existed; writing it would lose it.
constexpr int INI_ERR_UNREAD_FILE_KEPT = -7;

// Text for an INI_ERR_ code ("" for codes of other kinds).
const char* Ini_ErrorString(int code);

// automaticSorting must be 0: objects keep the file's order (null otherwise).
IniSettings* Ini_New(int automaticSorting);
void Ini_Dispose(IniSettings* ini);

// Replaces the object's content with the file's. 0 on success, INI_ERR_FILE_NOT_FOUND or
// INI_ERR_FILE_READ otherwise (the object is left as it was). Only a regular file of at most
// 1 MiB is read: a FIFO, a device or a larger file in its place is INI_ERR_FILE_READ.
int Ini_ReadFromFile(IniSettings* ini, const char* path);
// 0 on success; INI_ERR_FILE_WRITE or INI_ERR_UNREAD_FILE_KEPT leave the file untouched.
int Ini_WriteToFile(IniSettings* ini, const char* path);

int Ini_NumberOfSections(IniSettings* ini);
// 1 and *name set (valid until the object changes) when the section exists, 0 otherwise.
int Ini_NthSectionName(IniSettings* ini, int index, const char** name);
int Ini_NumberOfItems(IniSettings* ini, const char* section);
int Ini_NthItemName(IniSettings* ini, const char* section, int index, const char** name);
int Ini_SectionExists(IniSettings* ini, const char* section);
int Ini_ItemExists(IniSettings* ini, const char* section, const char* item);

// Getters: 1 when the item exists (and *value is set), 0 when it does not (output untouched),
// INI_ERR_NOT_INTEGER when it exists but its value is not a decimal integer of the type.
int Ini_GetInt(IniSettings* ini, const char* section, const char* item, int* value);
int Ini_GetUInt(IniSettings* ini, const char* section, const char* item, unsigned int* value);
// Copies at most bufferSize - 1 bytes (never splitting a UTF-8 character) and a terminating
// zero. A value written quoted by Ini_PutString is returned unquoted.
int Ini_GetStringIntoBuffer(IniSettings* ini, const char* section, const char* item, char* buffer, size_t bufferSize);
// *value stays valid until the item changes or the object is disposed.
int Ini_GetPointerToString(IniSettings* ini, const char* section, const char* item, const char** value);

// Putters set an existing item in place or add it (and its section) after the existing
// ones. 0 on success. Numbers are written in decimal.
int Ini_PutInt(IniSettings* ini, const char* section, const char* item, int value);
int Ini_PutUInt(IniSettings* ini, const char* section, const char* item, unsigned int value);
// A value that would not read back as it is (surrounding blanks, line breaks, enclosing quotes)
// is written in double quotes with backslash escapes.
int Ini_PutString(IniSettings* ini, const char* section, const char* item, const char* value);

// The same operations under the names that take narrow (here UTF-8) strings.
inline int Ini_ReadFromFileAnsi(IniSettings* ini, const char* path) { return Ini_ReadFromFile(ini, path); }
inline int Ini_WriteToFileAnsi(IniSettings* ini, const char* path) { return Ini_WriteToFile(ini, path); }
inline int Ini_NthSectionNameAnsi(IniSettings* ini, int index, const char** name) { return Ini_NthSectionName(ini, index, name); }
inline int Ini_NumberOfItemsAnsi(IniSettings* ini, const char* section) { return Ini_NumberOfItems(ini, section); }
inline int Ini_NthItemNameAnsi(IniSettings* ini, const char* section, int index, const char** name)
{
    return Ini_NthItemName(ini, section, index, name);
}
inline int Ini_GetIntAnsi(IniSettings* ini, const char* section, const char* item, int* value)
{
    return Ini_GetInt(ini, section, item, value);
}
inline int Ini_GetStringIntoBufferAnsi(IniSettings* ini, const char* section, const char* item, char* buffer,
                                       size_t bufferSize)
{
    return Ini_GetStringIntoBuffer(ini, section, item, buffer, bufferSize);
}
inline int Ini_PutIntAnsi(IniSettings* ini, const char* section, const char* item, int value)
{
    return Ini_PutInt(ini, section, item, value);
}
inline int Ini_PutUIntAnsi(IniSettings* ini, const char* section, const char* item, unsigned int value)
{
    return Ini_PutUInt(ini, section, item, value);
}
inline int Ini_PutStringAnsi(IniSettings* ini, const char* section, const char* item, const char* value)
{
    return Ini_PutString(ini, section, item, value);
}
