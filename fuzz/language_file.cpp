// The language file: any bytes applied to the main window and its menu bar leave them usable.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/userint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::TempPath("texts.lwl");
  static int panel = [] {
    SetProgramDirectory(TORVEXA_SOURCE_DIR "/ui");
    return LoadPanel(0, "Torvexa.uir", 14);
  }();
  if (panel < 0) fuzz::Fail("the main window of the panel file does not load");
  fuzz::WriteFile(path, data, size);
  LocalizePanel(panel, path.c_str());
  if (int menuBar = GetPanelMenuBar(panel); menuBar > 0) LocalizeMenuBar(menuBar, path.c_str());
  char title[256];
  if (GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title) < 0) fuzz::Fail("the window lost its title");
  return 0;
}
