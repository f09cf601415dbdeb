// The whole program in real Qt windows, for the suites that look at it as a person would.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qtview/qtview.h"
#include "platform/userint.h"
#include "shell/shell.h"

// Qt's offscreen platform with one full-HD screen, described in the file `config`: the program
// sizes its main window to the screen, so pictures come out the same on every machine.
inline void UseFullHdOffscreenScreen(const std::filesystem::path& config) {
  std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}

// Starts the program with the panel file of the source tree and returns what its start-up
// returned once the event loop has ended; `observer` sees each start-up step.
inline int RunProgramInQt(StartupObserver observer, void* data) {
  tvx::ui::UseQtView();
  SetProgramDirectory(TORVEXA_SOURCE_DIR "/ui");
  SetStartupObserver(observer, data);
  static char program[] = "torvexa";
  static char* argv[] = {program, nullptr};
  int result = ShellMain(1, argv);
  SetStartupObserver(nullptr, nullptr);
  return result;
}
