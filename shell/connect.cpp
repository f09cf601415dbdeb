// The serial connection dialog.
#include "shell/connect.h"

#include "Torvexa.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/mainwin.h"
#include "shell/shell.h"

int ComBaudRate = 38400;
int ComOpenErr = 0;
const char* ComErrText = "";
char ComListNames[COM_LIST_MAX][COM_NAME_SIZE];
int ComListNums[COM_LIST_MAX];
int ComListCount = 0;

namespace {

constexpr int kDataBits = 8;
constexpr int kQueueSize = 512;

int wantedComPort = 0;

// The toggle shows the link as it is after the press, whichever way the press flipped it.
void showLinkState() {
  SetCtrlValAnsi(ComSetupPage, COMSETUP_CONNECT, ComConnected != 0 ? 1 : 0);
  ShowLinkState();
}

void closeLink() {
  // The pollers' threads stop first: they would otherwise send into a port that has gone.
  StopLinkWorkers();
  CloseCom(ComPortNum);
  ComConnected = 0;
  ConsoleLine("ModBus/RTU Close");
}

void openLink() {
  int port = 0, baud = 0, timeoutMs = 0, stopBits = 0, parity = 0;
  GetCtrlValAnsi(ComSetupPage, COMSETUP_PORT, &port);
  ComPortNum = port;
  GetCtrlValAnsi(ComSetupPage, COMSETUP_BAUD, &baud);
  ComBaudRate = baud;
  GetCtrlValAnsi(ComSetupPage, COMSETUP_TIMEOUT, &timeoutMs);
  GetCtrlValAnsi(ComSetupPage, COMSETUP_STOPBITS, &stopBits);
  GetCtrlValAnsi(ComSetupPage, COMSETUP_PARITY, &parity);

  ComOpenErr = OpenComConfig(ComPortNum, "", ComBaudRate, parity, kDataBits, stopBits, kQueueSize, kQueueSize);
  if (ComOpenErr != 0) {
    ComErrText = GetRS232ErrorStringAnsi(ComOpenErr);
    ComConnected = 0;
    ConsoleLine(ComErrText);
    return;
  }
  ComConnected = 1;
  ConsoleLine("ModBus/RTU Acitve");
  SetComTime(ComPortNum, timeoutMs * 0.001);
  FlushInQ(ComPortNum);
  FlushOutQ(ComPortNum);
  HidePanel(ConnectPanel);
}

}  // namespace

void EndLinkAtExit() {
  // Here the port closes before the threads are waited for: closing it ends at once a request
  // that waits for its reply, which a silent drive would hold for the whole reply time-out. The
  // request itself has reached the drive; only its reply goes unread, and no one is left to see
  // what a thread says of it.
  if (ComConnected != 0) {
    ComConnected = 0;
    CloseCom(ComPortNum);
  }
  StopLinkWorkers();
}

void SetWantedComPort(int port) { wantedComPort = port; }

void UserScanComport() {
  if (GetComNum(ComListNames, ComListNums, &ComListCount) != 0) return;
  int shown = 0;
  if (GetCtrlValAnsi(ComSetupPage, COMSETUP_PORT, &shown) == 0) wantedComPort = shown;
  ClearListCtrl(ComSetupPage, COMSETUP_PORT);
  for (int i = 0; i < ComListCount; ++i) InsertListItemAnsi(ComSetupPage, COMSETUP_PORT, i, ComListNames[i], ComListNums[i]);
  if (SetCtrlValAnsi(ComSetupPage, COMSETUP_PORT, wantedComPort) < 0 && ComListCount > 0)
    SetCtrlIndex(ComSetupPage, COMSETUP_PORT, 0);
  ShowLinkState();
}

// The decision follows the link, not the toggle: a press while the link is up always closes it.
int ModbusRTUCnt(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (ComConnected != 0)
    closeLink();
  else
    openLink();
  showLinkState();
  return 0;
}
TORVEXA_CALLBACK(ModbusRTUCnt);

int ScanComport(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) UserScanComport();
  return 0;
}
TORVEXA_CALLBACK(ScanComport);

int ExitP_CONNECT(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(ConnectPanel);
  return 0;
}
TORVEXA_CALLBACK(ExitP_CONNECT);

int P_SetupCntCallback(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(ConnectPanel);
  return 0;
}
TORVEXA_CALLBACK(P_SetupCntCallback);

// The program has no Modbus TCP link: the TCP page's control answers nothing, for any event.
int MBTCPConnect(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(MBTCPConnect);
