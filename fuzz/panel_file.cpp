// The panel file: any bytes are refused with an error or give panels that can be used and
// discarded; nothing the loader reads may overflow or take memory without bound.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/userint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::TempPath("panels.uir");
  fuzz::WriteFile(path, data, size);
  // The program's own panel numbers and the small ones the test fixtures use.
  for (int number : {1, 2, 3, 14, 15, 16}) {
    int panel = LoadPanel(0, path.c_str(), number);
    if (panel < 0) {
      if (GetLastPanelFileError().empty()) fuzz::Fail("a refused panel file says nothing about why");
      continue;
    }
    int width = 0, height = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, &width);
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    DisplayPanel(panel);
    if (DiscardPanel(panel) != 0) fuzz::Fail("a loaded panel cannot be discarded");
  }
  return 0;
}
