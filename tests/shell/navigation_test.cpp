// The toolbar of the main window: each button prepares and shows its panel in the order the
// panel needs, with the wait cursor on meanwhile. The subsystems' preparing calls are replaced
// here, through the toolbar's table of entries, by recorders that note what was on screen when
// they ran.
#include <string>
#include <vector>

#include "mainwin_fixture.h"
#include "shell/mainwin.h"

namespace {

struct Call {
  std::string name;
  bool panelShown;   // the panel the call prepares, at the time of the call
  int waitCursor;
};
std::vector<Call> calls;
int canOpenReadResult = 0;

bool visible(int panel) {
  int v = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &v) == 0 && v;
}
void record(const char* name, int panel) { calls.push_back({name, visible(panel), GetWaitCursorState()}); }

// The recorders the toolbar calls instead of the subsystems' entries.
int recordShowParaPanel() {
  record("ShowParaPanel", ParaPanel);
  return 0;
}
void recordSetupInfoPanel() {
  int timerOn = -1;
  GetCtrlAttribute(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED, &timerOn);
  record(timerOn ? "SetupInfoPanel(timer on)" : "SetupInfoPanel", DrvInfoPanel);
}
void recordUpdateErrTab() { record("UpdateErrTab", ErrPanel); }
void recordUpdateScopePanel() { record("UpdateScopePanel", ScopePanel); }
int recordReadAllCanOpenReg() {
  record("ReadAllCanOpenReg", CanOpenPanel);
  return canOpenReadResult;
}
int recordCanOpenRegShowToTree() {
  record("CanOpenRegShowToTree", CanOpenPanel);
  return 0;
}

class Toolbar : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    ErrPanel = load(MainPanel, PANEL_ERR);
    ScopePanel = load(MainPanel, PANEL_SCOPE);
    CanOpenPanel = load(MainPanel, PANEL_CANOPEN);
    MonitorPanel = load(MainPanel, PANEL_MONITOR);
    ProfilePanel = load(MainPanel, PANEL_PROFILE);
    calls.clear();
    subsystems = ToolbarCalls;
    ToolbarCalls = {recordShowParaPanel,    recordSetupInfoPanel,    recordUpdateErrTab,
                    recordUpdateScopePanel, recordReadAllCanOpenReg, recordCanOpenRegShowToTree};
  }
  void TearDown() override {
    ToolbarCalls = subsystems;
    MainWindow::TearDown();
  }

 private:
  ToolbarEntries subsystems{};
};

TEST_F(Toolbar, EachButtonPreparesAndShowsItsPanel) {
  struct Case {
    int button;
    int* panel;
    std::vector<std::string> prepared;   // in order; the panel is shown after them
  };
  const Case cases[] = {
      {MAIN_TB_CONNECT, &ConnectPanel, {}},
      {MAIN_TB_PARAMS, &ParaPanel, {"ShowParaPanel"}},
      {MAIN_TB_PROFILE, &ProfilePanel, {}},
      {MAIN_TB_DRVINFO, &DrvInfoPanel, {"SetupInfoPanel"}},
      {MAIN_TB_FAULTS, &ErrPanel, {"UpdateErrTab"}},
      {MAIN_TB_SCOPE, &ScopePanel, {"UpdateScopePanel"}},
      {MAIN_TB_MBREAD, &MbReadPanel, {}},
      {MAIN_TB_MONITOR, &MonitorPanel, {}},
      {MAIN_TB_MBWRITE, &MbWritePanel, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    calls.clear();
    const size_t cursorSwitches = view->WaitCursorHistory().size();
    ASSERT_FALSE(shown(*c.panel));
    ASSERT_EQ(hl::Press(MainPanel, c.button), 0);
    EXPECT_TRUE(shown(*c.panel));
    std::vector<std::string> names;
    for (const Call& call : calls) {
      names.push_back(call.name);
      EXPECT_FALSE(call.panelShown) << call.name << " runs before its panel is shown";
      EXPECT_EQ(call.waitCursor, 1) << call.name << " runs under the wait cursor";
    }
    EXPECT_EQ(names, c.prepared);
    const std::vector<bool> cursor = view->WaitCursorHistory();
    ASSERT_EQ(cursor.size(), cursorSwitches + 2);
    EXPECT_TRUE(cursor[cursorSwitches]);
    EXPECT_FALSE(cursor[cursorSwitches + 1]);
    EXPECT_EQ(GetWaitCursorState(), 0);
    HidePanel(*c.panel);
  }
}

TEST_F(Toolbar, DriverStateButtonStartsTheTimerThatFillsThePanel) {
  ASSERT_EQ(attr(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED), 0);
  ASSERT_EQ(hl::Press(MainPanel, MAIN_TB_DRVINFO), 0);
  EXPECT_EQ(attr(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "SetupInfoPanel") << "the version gate is applied before the timer runs";
}

TEST_F(Toolbar, DictionaryButtonShowsFirstAndReportsOnlyAFullRead) {
  for (int result : {0, -1}) {
    SCOPED_TRACE(result);
    canOpenReadResult = result;
    calls.clear();
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
    HidePanel(CanOpenPanel);
    ASSERT_EQ(hl::Press(MainPanel, MAIN_TB_CANOPEN), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "ReadAllCanOpenReg");
    EXPECT_TRUE(calls[0].panelShown) << "the panel is on screen while the dictionary is read";
    EXPECT_EQ(calls[1].name, "CanOpenRegShowToTree") << "the tree is refreshed whatever the read gave";
    const std::vector<std::string> expected =
        result == 0 ? std::vector<std::string>{"All parameters were read successfully"} : std::vector<std::string>{};
    EXPECT_EQ(console(), expected);
  }
}

TEST_F(Toolbar, OnlyACommitOnTheMainWindowActs) {
  int returned = -1;
  // Another event on a toolbar button.
  ASSERT_EQ(CallCtrlCallback(MainPanel, MAIN_TB_PARAMS, EVENT_LEFT_CLICK, 0, 0, &returned), 0);
  EXPECT_EQ(returned, 0);
  // A commit that names another panel.
  SubFucCB(MbReadPanel, MAIN_TB_PARAMS, EVENT_COMMIT, nullptr, 0, 0);
  // A control that is no toolbar button.
  SubFucCB(MainPanel, MAIN_SLAVE_ADDR, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(shown(ParaPanel));
  EXPECT_EQ(GetWaitCursorState(), 0);
}

}  // namespace
