// The process entry point: the program draws with Qt and runs ShellMain.
#include "platform/ui/view.h"
#include "platform/utility.h"
#include "shell/shell.h"

namespace {

// Room for the start-up's fresh memory: the main window's buffers at its two sizes (some 8 MiB
// each on a full-HD screen where they are not shared with the display), the panels, the
// dictionary.
constexpr std::size_t kStartupHeapBytes = std::size_t(24) << 20;

}  // namespace

int main(int argc, char** argv) {
  ReserveHeapInLargePages(kStartupHeapBytes);
  tvx::ui::UseQtView();
  return ShellMain(argc, argv);
}
