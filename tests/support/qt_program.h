// The whole program in real Qt windows, for the suites that look at it as a person would.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/program_side.h"

// Qt's offscreen platform with one screen of the given size, described in the file `config`: the
// program sizes its main window to the screen, so pictures come out the same on every machine.
inline void UseOffscreenScreen(const std::filesystem::path& config, int width, int height) {
  std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << width
                        << R"(, "height": )" << height << R"(,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}
inline void UseFullHdOffscreenScreen(const std::filesystem::path& config) { UseOffscreenScreen(config, 1920, 1080); }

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

// Saves the window of `panel` as drawn now; false when it has none or the file cannot be written.
inline bool SaveWindowPicture(int panel, const std::filesystem::path& file) {
  tvx::qtview::DrawNow();
  QWidget* window = tvx::qtview::WindowOf(panel);
  return window && window->grab().toImage().save(QString::fromStdString(file.string()));
}

// Links the program to the drive behind `ptyPath` as the connection dialog leaves it, with a reply
// time-out generous enough for the pictures' reads to succeed on a loaded machine.
inline bool LinkProgramTo(int port, const std::string& ptyPath) {
  if (!testbench::OpenPortTo(ptyPath, port, testbench::kLoadedReplyTimeout)) return false;
  ComPortNum = port;
  ComConnected = 1;
  return true;
}

inline void UnlinkProgram(int port) { testbench::Unlink(port); }

// A suite of pictures: the program runs in a private working directory on the full-HD screen, and
// the pictures go to `pictures` (TORVEXA_SCREENSHOT_DIR, or the directory the suite started in)
// for a person to look at.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("TORVEXA_SCREENSHOT_DIR");
    pictures = out && *out ? std::filesystem::path(out) : std::filesystem::current_path();
    std::filesystem::create_directories(pictures);
    home = std::filesystem::current_path();
    work = std::filesystem::temp_directory_path() / ("torvexa-screens-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    UseFullHdOffscreenScreen(work / "screen.json");
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    std::filesystem::remove_all(work);
  }

  // Runs the program with `lang` (1033, 2052) in its settings file; `shoot` runs once its event
  // loop does, and must end the program.
  int RunInLanguage(const char* lang, void (*shoot)(void*), void* data) {
    std::ofstream(work / "Torvexa.ini") << "[Language]\nLang = " << lang << "\n";
    struct Deferred {
      void (*shoot)(void*);
      void* data;
    } deferred{shoot, data};
    auto postWhenRunning = [](StartupStep step, void* d) {
      auto* call = static_cast<Deferred*>(d);
      if (step == StartupStep::RunEventLoop) PostDeferredCall(call->shoot, call->data);
    };
    return RunProgramInQt(postWhenRunning, &deferred);
  }

  std::filesystem::path pictures, home, work;
};
