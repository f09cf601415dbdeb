// The process entry point: the program draws with Qt and runs ShellMain.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/ui/view.h"
#include "shell/shell.h"

namespace {

// With TORVEXA_CLOSE_PROBE set, the program says on standard error when its end passes each step
// after the event loop, in seconds of the system's monotonic clock, so that a benchmark can tell
// where the time between the main window's close and the process gone goes.
void probeClose(StartupStep step, void*) {
  const char* what = step == StartupStep::FreeDictionary     ? "event loop left, workers stopped"
                     : step == StartupStep::DiscardMainPanel ? "dictionary freed"
                     : step == StartupStep::Done             ? "main panel discarded"
                                                             : nullptr;
  if (!what) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "Torvexa: close %s %.6f\n", what, double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  tvx::ui::UseQtView();
  if (std::getenv("TORVEXA_CLOSE_PROBE")) SetStartupObserver(probeClose, nullptr);
  return ShellMain(argc, argv);
}
