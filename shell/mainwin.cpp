// The main window: the layout of its lower part, the toolbar that opens the feature panels, the
// console's clear buttons, and the link-state poll that dims the drive-command buttons.
#include "shell/mainwin.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "shell/connect.h"
#include "shell/shell.h"

int ConsoleLeft = 0;
int StatusTop = 0;
ToolbarEntries ToolbarCalls = {ShowParaPanel,    SetupInfoPanel,    UpdateErrTab,
                               UpdateScopePanel, ReadAllCanOpenReg, CanOpenRegShowToTree};

namespace {

constexpr int kConsoleHeight = 400;
constexpr int kStatusBarHeight = 32;
constexpr int kStatusBarFromBottom = 30;         // the bar overhangs the bottom edge by 2
constexpr int kStatusItemFromBottom = 25;
constexpr int kStatusItemLeft = 100;
constexpr int kStatusItemWidth = 420;
// The status line follows the link item and runs to the window's right edge.
constexpr int kStatusLineLeft = kStatusItemLeft + kStatusItemWidth + 16;
constexpr int kStatusLineRightMargin = 8;
constexpr int kConsoleFromBottom = kStatusBarFromBottom + kConsoleHeight;
constexpr int kRuleFromBottom = kConsoleFromBottom + 5;
constexpr int kHeaderFromBottom = kConsoleFromBottom + 30;

void place(int control, int left, int top) {
  SetCtrlAttribute(MainPanel, control, ATTR_LEFT, left);
  SetCtrlAttribute(MainPanel, control, ATTR_TOP, top);
}

// The parameter panel's buttons that send something to the drive; usable only while the link
// is up. Its file and compare buttons work without a drive and are left alone.
constexpr int kDriveCommandButtons[] = {PARA_READ,        PARA_WRITE_ALL,     PARA_SAVE_EEPROM, PARA_FACTORY_RESET,
                                        PARA_CLR_ENC_ERR, PARA_CLR_MULTITURN, PARA_SOFT_RESET};

// A person clearing the messages clears the status line's copy of the newest one too.
int clearConsole(int event) {
  if (event != EVENT_COMMIT) return 0;
  ConsoleClear();
  SetCtrlVal(MainPanel, MAIN_STATUS_LINE, "");
  return 0;
}

}  // namespace

void RefreshPanel() {
  int height = 0, width = 0;
  GetPanelAttribute(MainPanel, ATTR_HEIGHT, &height);
  GetPanelAttribute(MainPanel, ATTR_WIDTH, &width);

  SetCtrlAttribute(MainPanel, MAIN_CONSOLE, ATTR_HEIGHT, kConsoleHeight);
  SetCtrlAttribute(MainPanel, MAIN_CONSOLE, ATTR_WIDTH, width);
  SetCtrlAttribute(MainPanel, MAIN_CONSOLE_RULE, ATTR_WIDTH, width);
  SetCtrlAttribute(MainPanel, MAIN_STATUS_BAR, ATTR_HEIGHT, kStatusBarHeight);
  SetCtrlAttribute(MainPanel, MAIN_STATUS_BAR, ATTR_WIDTH, width);
  SetCtrlAttribute(MainPanel, MAIN_STATUS_LINE, ATTR_WIDTH,
                   std::max(1, width - kStatusLineLeft - kStatusLineRightMargin));

  ConsoleLeft = 0;
  StatusTop = height - kStatusBarFromBottom;
  place(MAIN_STATUS_BAR, ConsoleLeft, StatusTop);
  place(MAIN_STATUS_ITEM, kStatusItemLeft, height - kStatusItemFromBottom);
  place(MAIN_STATUS_LINE, kStatusLineLeft, height - kStatusItemFromBottom);
  place(MAIN_CONSOLE, ConsoleLeft, height - kConsoleFromBottom);
  place(MAIN_CONSOLE_RULE, ConsoleLeft, height - kRuleFromBottom);
  place(MAIN_CONSOLE_HEADER, ConsoleLeft, height - kHeaderFromBottom);
  // The feature panels open inside the window above the status bar, so the newest result
  // stays readable whatever panel is open.
  SetPanelAttribute(MainPanel, ATTR_CHILD_AREA_BOTTOM_MARGIN, height - StatusTop);
}

// The status bar's item: the link at a glance. The port with its device, the baud rate, and
// whether the link is open; before the first attempt, the port and rate the dialog would use.
void ShowLinkState() {
  int port = ComPortNum, baud = ComBaudRate;
  if (ComConnected == 0) {
    GetCtrlVal(ComSetupPage, COMSETUP_PORT, &port);
    GetCtrlVal(ComSetupPage, COMSETUP_BAUD, &baud);
  }
  char portName[COM_NAME_SIZE + 16] = "";
  int index = -1;
  if (GetIndexFromValue(ComSetupPage, COMSETUP_PORT, &index, port) < 0 || index < 0 ||
      GetLabelFromIndex(ComSetupPage, COMSETUP_PORT, index, portName) < 0)
    std::snprintf(portName, sizeof portName, port > 0 ? "COM%d" : "-", port);
  // As the panels: Chinese for the Chinese codes, English for every other language.
  const bool chinese = LangCountsAsChinese();
  const bool open = ComConnected != 0;
  char text[256];
  std::snprintf(text, sizeof text, chinese ? "%s    %d 波特    %s" : "%s    %d baud    %s", portName, baud,
                open ? (chinese ? "已连接" : "connected") : (chinese ? "未连接" : "not connected"));
  // Set only when it changes: the poll calls this twice a second.
  static std::string shown;
  if (shown == text) return;
  shown = text;
  SetCtrlVal(MainPanel, MAIN_STATUS_ITEM, text);
}

// The toolbar. The parameter, fault, scope and driver-state buttons prepare their panel before
// showing it; the dictionary button shows its panel first, so the person sees it fill.
int SubFucCB(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  if (panel == MainPanel) {
    switch (control) {
      case MAIN_TB_CONNECT:
        DisplayPanel(ConnectPanel);
        break;
      case MAIN_TB_PARAMS:
        ToolbarCalls.showParaPanel();
        DisplayPanel(ParaPanel);
        break;
      case MAIN_TB_PROFILE:
        DisplayPanel(ProfilePanel);
        break;
      case MAIN_TB_DRVINFO:
        // The timer fills the panel; the button only starts it.
        ToolbarCalls.setupInfoPanel();
        SetCtrlAttribute(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED, 1);
        DisplayPanel(DrvInfoPanel);
        break;
      case MAIN_TB_FAULTS:
        ToolbarCalls.updateErrTab();
        DisplayPanel(ErrPanel);
        break;
      case MAIN_TB_SCOPE:
        ToolbarCalls.updateScopePanel();
        DisplayPanel(ScopePanel);
        break;
      case MAIN_TB_MBREAD:
        DisplayPanel(MbReadPanel);
        break;
      case MAIN_TB_CANOPEN:
        DisplayPanel(CanOpenPanel);
        if (ToolbarCalls.readAllCanOpenReg() == 0) ConsoleLine(ALL_READ_TEXT);
        ToolbarCalls.canOpenRegShowToTree();
        break;
      case MAIN_TB_MONITOR:
        DisplayPanel(MonitorPanel);
        break;
      case MAIN_TB_MBWRITE:
        DisplayPanel(MbWritePanel);
        break;
      default:
        break;
    }
  }
  SetWaitCursor(0);
  return 0;
}
TORVEXA_CALLBACK(SubFucCB);

int ClearConsloe(int, int, int event, void*, int, int) { return clearConsole(event); }
TORVEXA_CALLBACK(ClearConsloe);
int ClearCONSOLE(int, int, int event, void*, int, int) { return clearConsole(event); }
TORVEXA_CALLBACK(ClearCONSOLE);

int TimerPoll(int, int, int event, void*, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  const int dimmed = ComConnected == 1 ? 0 : 1;
  for (int button : kDriveCommandButtons) SetCtrlAttribute(ParaPanel, button, ATTR_DIMMED, dimmed);
  // A worker's failed request may have closed the link: the status bar follows within a tick.
  ShowLinkState();
  return 0;
}
TORVEXA_CALLBACK(TimerPoll);
