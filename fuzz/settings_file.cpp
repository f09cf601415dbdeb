// The settings file: any bytes are read without harm, and a file that was read is written back
// byte for byte; a value put into it reads back after a write and a read, and so does every value
// the file held.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = fuzz::TempPath("in.ini"), out = fuzz::TempPath("out.ini");
  fuzz::WriteFile(in, data, size);
  IniSettings* ini = Ini_New(0);
  const bool holdsNul = std::memchr(data, 0, size) != nullptr;
  if (Ini_ReadFromFile(ini, in.c_str()) == 0) {
    // Every name the reader offers leads to its item.
    std::vector<std::tuple<std::string, std::string, std::string>> values;
    for (int s = 1; s <= Ini_NumberOfSections(ini); ++s) {
      const char* section = nullptr;
      if (Ini_NthSectionName(ini, s, &section) != 1) fuzz::Fail("a counted section has no name");
      const std::string sectionName = section;
      for (int i = 1; i <= Ini_NumberOfItems(ini, sectionName.c_str()); ++i) {
        const char* item = nullptr;
        if (Ini_NthItemName(ini, sectionName.c_str(), i, &item) != 1) fuzz::Fail("a counted item has no name");
        char buffer[8];
        // A name holding a NUL byte cannot be asked for by its text; the rest must be found.
        if (Ini_GetStringIntoBuffer(ini, sectionName.c_str(), item, buffer, sizeof buffer) != 1 && !holdsNul)
          fuzz::Fail("a named item cannot be read");
        int value = 0;
        Ini_GetInt(ini, sectionName.c_str(), item, &value);
        const char* text = nullptr;
        if (!holdsNul && Ini_GetPointerToString(ini, sectionName.c_str(), item, &text) == 1)
          values.emplace_back(sectionName, item, text);
      }
    }
    if (Ini_WriteToFile(ini, out.c_str()) != 0) fuzz::Fail("a file that was read cannot be written");
    if (fuzz::ReadFile(out) != std::string(reinterpret_cast<const char*>(data), size))
      fuzz::Fail("the file does not come back byte for byte");

    if (Ini_PutInt(ini, "Fuzz Section", "Fuzz Item", 123456) != 0) fuzz::Fail("a value cannot be put");
    if (Ini_WriteToFile(ini, out.c_str()) != 0) fuzz::Fail("a changed object cannot be written");
    IniSettings* again = Ini_New(0);
    int value = 0;
    if (Ini_ReadFromFile(again, out.c_str()) != 0 || Ini_GetInt(again, "Fuzz Section", "Fuzz Item", &value) != 1 ||
        value != 123456)
      fuzz::Fail("a value put does not read back");
    for (const auto& [section, item, text] : values) {
      const char* now = nullptr;
      if (section == "Fuzz Section" && item == "Fuzz Item") continue;
      if (Ini_GetPointerToString(again, section.c_str(), item.c_str(), &now) != 1 || text != now)
        fuzz::Fail("a value of the file changed when another was put");
    }
    Ini_Dispose(again);
  }
  Ini_Dispose(ini);
  return 0;
}
