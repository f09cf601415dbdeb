// The process entry point: the program draws with Qt and runs ShellMain.
#include "platform/ui/view.h"
#include "platform/utility.h"
#include "shell/shell.h"

namespace {

// Room for the start-up's fresh memory, and the largest block the heap serves: a window's buffer
// on a full-HD screen where it is not shared with the display (8,294,400 bytes).
constexpr std::size_t kStartupHeapBytes = std::size_t(17) << 19;   // 8.5 MiB

}  // namespace

int main(int argc, char** argv) {
  ReserveHeapInLargePages(kStartupHeapBytes);
  tvx::ui::UseQtView();
  return ShellMain(argc, argv);
}
