// The program's panel file: every panel loads with its callbacks bound, offers every control the
// code was built for, and carries the numbers the program relies on.
#include <gtest/gtest.h>

#include "Torvexa.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"

namespace {

// Path of the panel file under the directory that TORVEXA_SOURCE_DIR names at compile time; every
// test loads its panels straight from this file.
const std::string kPanelFile = std::string(TORVEXA_SOURCE_DIR) + "/ui/Torvexa.uir";

// Before each test, installs the headless platform and then starts the run-time engine; any return
// other than 1 from InitRunTimeEngine stops the test.
class PanelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tvx::headless::Install();
    // argv is built from a writable array and ends in a null pointer, as a program's own argv
    // does; the count of 1 covers only arg0.
    char arg0[] = "panel_file_test";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
  }
};

// The main panel is loaded as a top-level panel, and every other panel is loaded as its child.
// Each entry of UIR_CONTROLS whose panel matches must then exist on that panel with the kind the
// table records.
TEST_F(PanelFile, EveryPanelLoadsWithEveryControlTheCodeNames) {
  const int numbers[] = {PANEL_MAIN,    PANEL_SPLASH,  PANEL_CONNECT, PANEL_MBREAD,  PANEL_MBWRITE,
                         PANEL_PARA,    PANEL_PACOM,   PANEL_PROGRESS, PANEL_DRVINFO, PANEL_MONITOR,
                         PANEL_MONADD,  PANEL_MONDEL,  PANEL_ERR,     PANEL_SCOPE,   PANEL_CANOPEN,
                         PANEL_COWRITE, PANEL_PROFILE};
  // The main panel's handle is loaded once, reused for PANEL_MAIN in the loop and passed as the
  // parent of every other panel; a failed load prints the panel file's own error.
  int main = LoadPanel(0, kPanelFile.c_str(), PANEL_MAIN);
  ASSERT_GT(main, 0) << GetLastPanelFileError();
  for (int number : numbers) {
    int handle = number == PANEL_MAIN ? main : LoadPanel(main, kPanelFile.c_str(), number);
    ASSERT_GT(handle, 0) << "panel " << number << ": " << GetLastPanelFileError();
    for (const UirControl& c : UIR_CONTROLS) {
      if (c.panel != number) continue;
      int where = handle;
      // A non-empty page name places the control on a tab page, which is a panel of its own and a
      // child of the loaded panel.
      if (*c.page) {
        where = 0;   // pages have no number of their own: find them by name
        // Looks through every panel handle for a child of this panel whose constant name equals
        // the page name; if none matches, where stays 0 and the control is looked up on handle 0.
        for (int h : tvx::ui::PanelHandles()) {
          // The buffer starts empty, so a handle whose name is not written compares unequal to any
          // page name.
          char name[64] = "";
          int parent = 0;
          GetPanelAttribute(h, ATTR_CONSTANT_NAME, name);
          GetPanelAttribute(h, ATTR_PANEL_PARENT, &parent);
          if (parent == handle && std::string(name) == c.page) where = h;
        }
      }
      int kind = 0;
      // A return of 0 means the control was found; the kind it reports is then compared with the
      // kind the table expects.
      EXPECT_EQ(GetCtrlAttribute(where, c.control, ATTR_CTRL_KIND, &kind), 0) << c.name;
      EXPECT_EQ(kind, c.kind) << c.name;
    }
  }
}

// Compares each constant from the header with a fixed number, so a change to any of these numbers
// fails with the constant's name in the message.
TEST_F(PanelFile, CarriesTheNumbersTheProgramReliesOn) {
  struct Fixed {
    const char* name;
    int constant;
    int number;
  };
  const Fixed fixed[] = {
      {"PANEL_MAIN", PANEL_MAIN, 14},           {"PANEL_SPLASH", PANEL_SPLASH, 15},
      {"PANEL_CONNECT", PANEL_CONNECT, 13},     {"PANEL_MBREAD", PANEL_MBREAD, 8},
      {"PANEL_MBWRITE", PANEL_MBWRITE, 9},      {"PANEL_PARA", PANEL_PARA, 16},
      {"PANEL_PACOM", PANEL_PACOM, 5},          {"PANEL_PROGRESS", PANEL_PROGRESS, 10},
      {"PANEL_DRVINFO", PANEL_DRVINFO, 6},      {"PANEL_MONITOR", PANEL_MONITOR, 11},
      {"PANEL_MONADD", PANEL_MONADD, 1},        {"PANEL_MONDEL", PANEL_MONDEL, 4},
      {"PANEL_ERR", PANEL_ERR, 7},              {"PANEL_SCOPE", PANEL_SCOPE, 17},
      {"PANEL_CANOPEN", PANEL_CANOPEN, 2},      {"PANEL_COWRITE", PANEL_COWRITE, 3},
      {"PANEL_PROFILE", PANEL_PROFILE, 12},     {"MAIN_TB_CONNECT", MAIN_TB_CONNECT, 19},
      {"MAIN_TB_PARAMS", MAIN_TB_PARAMS, 3},    {"MAIN_TB_PROFILE", MAIN_TB_PROFILE, 4},
      {"MAIN_TB_DRVINFO", MAIN_TB_DRVINFO, 5},  {"MAIN_TB_FAULTS", MAIN_TB_FAULTS, 6},
      {"MAIN_TB_SCOPE", MAIN_TB_SCOPE, 7},      {"MAIN_TB_MBREAD", MAIN_TB_MBREAD, 9},
      {"MAIN_TB_CANOPEN", MAIN_TB_CANOPEN, 10}, {"MAIN_TB_MONITOR", MAIN_TB_MONITOR, 11},
      {"MAIN_TB_MBWRITE", MAIN_TB_MBWRITE, 12}, {"MAIN_CONSOLE", MAIN_CONSOLE, 16},
      {"MAIN_STATUS_BAR", MAIN_STATUS_BAR, 18}, {"MAIN_STATUS_ITEM", MAIN_STATUS_ITEM, 17},
      {"MAIN_CONSOLE_RULE", MAIN_CONSOLE_RULE, 2}, {"MAIN_CONSOLE_HEADER", MAIN_CONSOLE_HEADER, 20},
      {"MAIN_SLAVE_ADDR", MAIN_SLAVE_ADDR, 13}, {"MAIN_REGS_PER_READ", MAIN_REGS_PER_READ, 22},
      {"MAIN_DRVINFO_TIMER", MAIN_DRVINFO_TIMER, 21}, {"MAIN_MONITOR_TIMER", MAIN_MONITOR_TIMER, 8},
      {"CONNECT_TAB", CONNECT_TAB, 2},          {"COMSETUP_PORT", COMSETUP_PORT, 2},
      {"COMSETUP_STOPBITS", COMSETUP_STOPBITS, 3}, {"COMSETUP_PARITY", COMSETUP_PARITY, 4},
      {"COMSETUP_BAUD", COMSETUP_BAUD, 5},      {"COMSETUP_CONNECT", COMSETUP_CONNECT, 6},
      {"COMSETUP_TIMEOUT", COMSETUP_TIMEOUT, 7}, {"MENU_DSP_TOOL", MENU_DSP_TOOL, 5},
      {"MENU_CALCULATOR", MENU_CALCULATOR, 7},  {"MENU_LANG_EN", MENU_LANG_EN, 9},
      {"MENU_LANG_CN", MENU_LANG_CN, 10},
  };
  // The name is streamed into the failure message, because the numbers alone do not say which
  // constant differs.
  for (const Fixed& f : fixed) EXPECT_EQ(f.constant, f.number) << f.name;
}

// Reads the values that the panel file itself stores in the main panel's controls and on the
// connect panel's settings page, before any code has changed them.
TEST_F(PanelFile, ShellPanelsComeWithTheirSettingsFromTheFile) {
  int main = LoadPanel(0, kPanelFile.c_str(), PANEL_MAIN);
  ASSERT_GT(main, 0);
  unsigned short regs = 0, station = 0;
  GetCtrlVal(main, MAIN_REGS_PER_READ, &regs);
  GetCtrlVal(main, MAIN_SLAVE_ADDR, &station);
  EXPECT_EQ(regs, 100);
  EXPECT_EQ(station, 1);
  // Starts at -1, so a call that writes nothing cannot pass the check against 0.
  int enabled = -1;
  GetCtrlAttribute(main, MAIN_DRVINFO_TIMER, ATTR_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);   // switched on by its toolbar button
  // The port settings sit on the first page (index 0) of CONNECT_TAB, so the COMSETUP controls are
  // read through that page's handle rather than through the connect panel's.
  int connect = LoadPanel(main, kPanelFile.c_str(), PANEL_CONNECT);
  int page = 0;
  ASSERT_EQ(GetPanelHandleFromTabPage(connect, CONNECT_TAB, 0, &page), 0);
  // parity starts at -1, so an unwritten value cannot pass as 0, which stands for no parity.
  int baud = 0, parity = -1, stop = 0, timeout = 0;
  GetCtrlVal(page, COMSETUP_BAUD, &baud);
  GetCtrlVal(page, COMSETUP_PARITY, &parity);
  GetCtrlVal(page, COMSETUP_STOPBITS, &stop);
  GetCtrlVal(page, COMSETUP_TIMEOUT, &timeout);
  // The settings' defaults: 38400 baud, no parity, one stop bit, 100 ms.
  EXPECT_EQ(baud, 38400);
  EXPECT_EQ(parity, 0);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(timeout, 100);
  // Only checks that the main panel's menu bar carries MENU_LANG_EN and returns its label within
  // 32 bytes.
  int bar = GetPanelMenuBar(main);
  char label[32];
  EXPECT_EQ(GetMenuBarAttribute(bar, MENU_LANG_EN, ATTR_LABEL_TEXT, label, sizeof label), 0);
}

}  // namespace
