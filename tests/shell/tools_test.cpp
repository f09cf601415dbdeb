// The tools menu with stand-in programs: a launched tool's item is dimmed while it runs and given
// back within one interval of the watch timer after it ends; a tool that cannot be started says
// so and stays available; the manual goes to the desktop's opener.
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "mainwin_fixture.h"
#include "platform/utility.h"
#include "shell/mainwin.h"

namespace fs = std::filesystem;

namespace {

// Polls until done() holds; the stand-ins start and end in milliseconds, the bound is generous.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A program that notes its process id beside itself and runs until a stop file appears there,
// or until it is itself removed (so none outlives its test). PATH may be cut down by the test,
// so it names its one outside command by its full path.
constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "echo $$ > \"$0.pid\"\n"
    "while [ ! -e \"$0.stop\" ] && [ -e \"$0\" ]; do /bin/sleep 0.01; done\n";

class ToolsMenu : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    ProfilePanel = load(MainPanel, PANEL_PROFILE);
    std::string pattern = (fs::temp_directory_path() / "torvexa-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = fs::canonical(pattern);
    fs::create_directories(dir / "bin");
    SetProgramDirectory(dir.string());
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (dir / "bin").c_str(), 1);
    ASSERT_EQ(GetCtrlAttribute(MainPanel, MAIN_TOOLS_TIMER, ATTR_INTERVAL, &interval), 0);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    SetDocumentOpener(nullptr);
    fs::remove_all(dir);   // a stand-in still running sees itself gone and ends
  }

  fs::path install(const fs::path& relative, const char* text = kStandIn) {
    const fs::path p = dir / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  // Ends a running stand-in and waits until it has exited, leaving it for the program to reap.
  void end(const fs::path& program) {
    const fs::path pidFile = program.string() + ".pid";
    ASSERT_TRUE(eventually([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; })) << program;
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    std::ofstream(program.string() + ".stop") << "";
    siginfo_t info{};
    waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
    fs::remove(pidFile);
    fs::remove(program.string() + ".stop");
  }
  int dimmed(int item) {
    int value = -1;
    EXPECT_EQ(GetMenuBarAttribute(MenuBar, item, ATTR_DIMMED, &value), 0);
    return value;
  }
  std::vector<hl::ShownPopup> popups() { return view->Popups(); }

  fs::path dir;
  std::string savedPath;
  double interval = 0;
};

TEST_F(ToolsMenu, DspToolIsDimmedWhileItRunsAndBackWithinOneTick) {
  const fs::path tool = install("DSP/Progvane");
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_DSP_TOOL), 0);
  EXPECT_EQ(DspToolState, 0);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 1);
  EXPECT_EQ(hl::ChooseMenuItem(MenuBar, MENU_DSP_TOOL), UIE_NOT_OPERABLE) << "one at a time";
  const int handle = DspToolHandle;

  hl::Advance(3 * interval);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 1) << "still running";
  EXPECT_EQ(DspToolState, 0);

  end(tool);
  hl::Advance(interval);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 0);
  EXPECT_EQ(DspToolState, TOOL_NOT_RUNNING);
  EXPECT_EQ(RetireExecutableHandle(handle), UTIL_ERR_INVALID_HANDLE) << "the handle was released";
  EXPECT_TRUE(popups().empty());

  // And it starts again.
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_DSP_TOOL), 0);
  EXPECT_EQ(DspToolState, 0);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 1);
  end(tool);
}

TEST_F(ToolsMenu, AToolThatCannotStartSaysSoAndStaysAvailable) {
  struct Case {
    int item;
    int* state;
    fs::path program;   // where the tool would be
  };
  const Case cases[] = {
      {MENU_DSP_TOOL, &DspToolState, "DSP/Progvane"},
      {MENU_CALCULATOR, &CalcState, "bin/xcalc"},   // no calculator on PATH at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const size_t before = popups().size();
    ASSERT_EQ(hl::ChooseMenuItem(MenuBar, c.item), 0);
    const auto shown = popups();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().request.title, "ERROR");
    EXPECT_EQ(shown.back().request.text, "Failed to launch executable!");
    EXPECT_LT(*c.state, 0) << "the launch's error code is kept";
    EXPECT_EQ(dimmed(c.item), 0);

    // The timer leaves a failed launch alone.
    const int failed = *c.state;
    hl::Advance(2 * interval);
    EXPECT_EQ(*c.state, failed);
    EXPECT_EQ(dimmed(c.item), 0);

    // Once the program is there, the same item starts it.
    const fs::path program = install(c.program);
    ASSERT_EQ(hl::ChooseMenuItem(MenuBar, c.item), 0);
    EXPECT_EQ(*c.state, 0);
    EXPECT_EQ(dimmed(c.item), 1);
    EXPECT_EQ(popups().size(), before + 1);
    end(program);
  }
}

TEST_F(ToolsMenu, BothToolsRunTogetherAndComeBackEachOnItsOwn) {
  const fs::path tool = install("DSP/Progvane");
  // Two calculators on PATH: the one earlier in the list of desktop calculators is taken.
  const fs::path calc = install("bin/galculator");
  install("bin/xcalc");
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_DSP_TOOL), 0);
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_CALCULATOR), 0);
  EXPECT_STREQ(CALC_PATH, "galculator");
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 1);
  EXPECT_EQ(dimmed(MENU_CALCULATOR), 1);

  end(calc);
  hl::Advance(interval);
  EXPECT_EQ(dimmed(MENU_CALCULATOR), 0);
  EXPECT_EQ(CalcState, TOOL_NOT_RUNNING);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 1);
  EXPECT_EQ(DspToolState, 0);

  end(tool);
  hl::Advance(interval);
  EXPECT_EQ(dimmed(MENU_DSP_TOOL), 0);
  EXPECT_EQ(DspToolState, TOOL_NOT_RUNNING);
  EXPECT_TRUE(popups().empty());
}

TEST_F(ToolsMenu, ManualGoesToTheOpenerFromBesideTheProgram) {
  // An opener that writes down what it was given.
  const fs::path opener = install("bin/opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  SetDocumentOpener(opener.c_str());
  const fs::path args = opener.string() + ".args";

  // No manual: nothing is started and nothing is said.
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_MANUAL), 0);
  EXPECT_TRUE(popups().empty());

  std::ofstream(dir / "QZ400 UM.pdf") << "%PDF-1.4\n";
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_MANUAL), 0);
  ASSERT_TRUE(eventually([&] { return fs::exists(args) && fs::file_size(args) > 0; }));
  std::string line;
  std::ifstream in(args);
  std::getline(in, line);
  EXPECT_EQ(line, (dir / "QZ400 UM.pdf").string()) << "one argument, the blank kept";
  EXPECT_TRUE(popups().empty());
}

TEST_F(ToolsMenu, TrajectoryCalculatorItemShowsItsPanel) {
  ASSERT_FALSE(shown(ProfilePanel));
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_MOTION_CALC), 0);
  EXPECT_TRUE(shown(ProfilePanel));
}

}  // namespace
