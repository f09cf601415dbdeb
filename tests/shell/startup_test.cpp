// Start-up and shut-down of the program on the headless view.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "drive/regmap.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"

namespace hl = tvx::headless;
namespace fs = std::filesystem;

namespace {

const std::string kUiDir = std::string(TORVEXA_SOURCE_DIR) + "/ui";

// What the screen looked like just before a step ran.
struct Snapshot {
  StartupStep step;
  bool splashShown = false;
  bool mainShown = false;
  bool mainDimmed = false;
  int waitCursor = 0;
  unsigned firmware = 0;
  int clearRefused = 0;   // a person's press on the main window: UIE_NOT_OPERABLE or 0
  bool closeAsked = false;
};

struct Watch {
  std::mutex mutex;
  std::vector<Snapshot> seen;
  std::atomic<bool> running{false};
  std::atomic<bool> closeAsked{false};
};

bool shown(int panel) {
  int v = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &v) == 0 && v;
}

void observe(StartupStep step, void* data) {
  auto* w = static_cast<Watch*>(data);
  Snapshot s{step};
  s.splashShown = shown(SplashPanel);
  s.mainShown = shown(MainPanel);
  int dimmed = 0;
  if (MainPanel > 0) GetPanelAttribute(MainPanel, ATTR_DIMMED, &dimmed);
  s.mainDimmed = dimmed;
  s.waitCursor = GetWaitCursorState();
  s.firmware = MBReg[REG_DSP_VERSION];
  if (step == StartupStep::ScanPorts) s.clearRefused = tvx::ui::UserCtrlEvent(MainPanel, MAIN_CLEAR_CONSOLE, EVENT_COMMIT);
  s.closeAsked = w->closeAsked;
  std::lock_guard g(w->mutex);
  w->seen.push_back(s);
  if (step == StartupStep::RunEventLoop) w->running = true;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Install();
    SetProgramDirectory(kUiDir);
    MBReg[REG_DSP_VERSION] = 0;
    SetStartupObserver(observe, &watch);
  }
  void TearDown() override { SetStartupObserver(nullptr, nullptr); }

  int runShellMain() {
    char arg0[] = "torvexa";
    char* argv[] = {arg0, nullptr};
    return ShellMain(1, argv);
  }

  const Snapshot* before(StartupStep step) {
    for (const Snapshot& s : watch.seen)
      if (s.step == step) return &s;
    return nullptr;
  }

  Watch watch;
};

TEST_F(Startup, RunsInOrderAndEndsWhenTheMainWindowCloses) {
  std::atomic<int> result{-99};
  std::thread program([&] { result = runShellMain(); });
  for (int k = 0; k < 2000 && !watch.running; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(watch.running) << "the event loop did not start";
  ASSERT_TRUE(hl::Settle());

  // The main window is usable once the loop runs.
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "a line");
  EXPECT_EQ(hl::Press(MainPanel, MAIN_CLEAR_CONSOLE), 0);
  EXPECT_TRUE(hl::TextBoxLines(MainPanel, MAIN_CONSOLE).empty());

  watch.closeAsked = true;
  EXPECT_EQ(hl::Close(MainPanel), 0);
  program.join();
  EXPECT_EQ(result, 0);

  std::lock_guard g(watch.mutex);
  // Every step ran once, in order.
  ASSERT_EQ(watch.seen.size(), std::size_t(StartupStep::Done) + 1);
  for (std::size_t k = 0; k < watch.seen.size(); ++k) EXPECT_EQ(int(watch.seen[k].step), int(k));

  // The splash is on screen before the main window.
  const Snapshot* showMain = before(StartupStep::ShowMainDimmed);
  EXPECT_TRUE(showMain->splashShown);
  EXPECT_FALSE(showMain->mainShown);
  // The firmware version reads 300 from the preset on, before any drive was read.
  EXPECT_NE(before(StartupStep::PresetFirmwareVersion)->firmware, 300u);
  EXPECT_EQ(before(StartupStep::LoadShellPanels)->firmware, 300u);
  EXPECT_EQ(before(StartupStep::RunEventLoop)->firmware, 300u);
  // While the late initialisers run, the main window is shown dimmed under the splash and the wait
  // cursor, and a person cannot use it.
  for (StartupStep s : {StartupStep::InitParaLanguage, StartupStep::InitWindow, StartupStep::LoadDictionary,
                        StartupStep::ScanPorts}) {
    const Snapshot* at = before(s);
    EXPECT_TRUE(at->mainShown) << int(s);
    EXPECT_TRUE(at->mainDimmed) << int(s);
    EXPECT_TRUE(at->splashShown) << int(s);
    EXPECT_EQ(at->waitCursor, 1) << int(s);
  }
  EXPECT_EQ(before(StartupStep::ScanPorts)->clearRefused, UIE_NOT_OPERABLE);
  // After the port list is filled: undimmed, the splash gone, the wait cursor off.
  const Snapshot* loop = before(StartupStep::RunEventLoop);
  EXPECT_TRUE(loop->mainShown);
  EXPECT_FALSE(loop->mainDimmed);
  EXPECT_FALSE(loop->splashShown);
  EXPECT_EQ(loop->waitCursor, 0);
  // The dictionary records are freed only after the loop ended on the close.
  EXPECT_FALSE(before(StartupStep::RunEventLoop)->closeAsked);
  EXPECT_TRUE(before(StartupStep::FreeDictionary)->closeAsked);
  // The shell's handles were set up, and everything is released at the end.
  EXPECT_GT(ComSetupPage, 0);
  EXPECT_GT(MenuBar, 0);
  EXPECT_TRUE(tvx::ui::PanelHandles().empty());
}

// A pool thread that keeps writing into the console while the main window closes, as the monitor
// poll does: the program waits for it before it discards the main window, so the thread never
// writes into a model that is being torn down (ThreadSanitizer checks the overlap).
struct ConsoleWriter {
  std::atomic<bool> closing{false};
  std::atomic<bool> returned{false};
  std::atomic<int> refused{0};   // writes the model turned down: the console was gone
};

int writeIntoTheConsole(void* data) {
  auto* w = static_cast<ConsoleWriter*>(data);
  // Goes on for a while after the close, as a poll finishes its pass before it sees its flag.
  for (int afterClose = 0; afterClose < 100;) {
    if (InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "polled") < 0) ++w->refused;
    if (w->closing) {
      ++afterClose;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  w->returned = true;
  return 0;
}

struct ShutdownWatch {
  ConsoleWriter* writer;
  std::atomic<bool> running{false};
  std::atomic<bool> returnedBeforeTearDown{false};
};

TEST_F(Startup, PoolThreadsEndBeforeTheMainWindowIsDiscarded) {
  ConsoleWriter writer;
  ShutdownWatch shutdown{&writer};
  SetStartupObserver(
      [](StartupStep step, void* data) {
        auto* w = static_cast<ShutdownWatch*>(data);
        if (step == StartupStep::RunEventLoop) w->running = true;
        if (step == StartupStep::FreeDictionary) w->returnedBeforeTearDown = w->writer->returned.load();
      },
      &shutdown);
  std::atomic<int> result{-99};
  std::thread program([&] { result = runShellMain(); });
  for (int k = 0; k < 2000 && !shutdown.running; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(shutdown.running) << "the event loop did not start";
  ASSERT_TRUE(hl::Settle());

  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, writeIntoTheConsole, &writer, nullptr), 0);
  while (hl::TextBoxLines(MainPanel, MAIN_CONSOLE).empty()) std::this_thread::yield();
  writer.closing = true;
  EXPECT_EQ(hl::Close(MainPanel), 0);
  program.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(shutdown.returnedBeforeTearDown.load());
  EXPECT_EQ(writer.refused.load(), 0);
  EXPECT_TRUE(tvx::ui::PanelHandles().empty());
}

// Copies the panel file into a fresh directory with one change, for the bad-input cases.
std::string brokenCopy(const std::string& name, const std::string& from, const std::string& to) {
  std::ifstream in(kUiDir + "/Torvexa.uir");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  if (!from.empty()) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
  }
  fs::path dir = fs::path(::testing::TempDir()) / ("startup_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "Torvexa.uir") << s;
  return dir.string();
}

TEST_F(Startup, APanelFileThatCannotBeUsedEndsWithMinusOneAndAMessage) {
  struct Case {
    const char* name;
    const char* from;   // nullptr: no panel file at all
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "", "cannot load panel 14"},
      {"not_well_formed", "</panelfile>", "", "not well formed"},
      {"no_splash", "<panel number=\"15\"", "<panel number=\"115\"", "cannot load panel 15"},
      {"no_connect_dialog", "<panel number=\"13\"", "<panel number=\"113\"", "cannot load panel 13"},
      {"no_console", "name=\"MAIN_CONSOLE\" kind=\"textbox\"", "name=\"MAIN_CONSOLE\" kind=\"textmsg\"",
       "MAIN_CONSOLE"},
      {"no_port_ring", "<control number=\"2\" name=\"COMSETUP_PORT\"", "<control number=\"12\" name=\"COMSETUP_PORT\"",
       "COMSETUP_PORT"},
      {"unbound_callback", "callback=\"SubFucCB\"/>", "callback=\"NoSuchToolbarCB\"/>", "NoSuchToolbarCB"},
  };
  for (const Case& c : cases) {
    hl::Install();
    std::string dir = c.from ? brokenCopy(c.name, c.from, c.to) : brokenCopy(c.name, "", "");
    if (!c.from) fs::remove(fs::path(dir) / "Torvexa.uir");
    SetProgramDirectory(dir);
    watch.seen.clear();
    ::testing::internal::CaptureStderr();
    int result = runShellMain();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    // Nothing is left on screen.
    for (int h : tvx::ui::PanelHandles()) EXPECT_FALSE(shown(h)) << c.name << ": panel " << h;
    EXPECT_EQ(before(StartupStep::ShowMainDimmed), nullptr) << c.name;
    if (!c.from) {
      EXPECT_EQ(before(StartupStep::ShowSplash), nullptr) << "a window was shown";
    }
  }
}

}  // namespace
