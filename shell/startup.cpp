// Start-up, event loop and shut-down of the program.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "drive/regmap.h"
#include "platform/cmt.h"
#include "platform/userint.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "shell/mainwin.h"
#include "shell/settings.h"
#include "shell/connect.h"
#include "shell/shell.h"

int SplashPanel = 0;
int ConnectPanel = 0;
int MbWritePanel = 0;
int MbReadPanel = 0;
int MenuBar = 0;

namespace {

StartupObserver observer = nullptr;
void* observerData = nullptr;

void step(StartupStep s) {
  if (observer) observer(s, observerData);
}

// The splash's frame: no title bar, a plain frame, fixed size, above the other windows.
constexpr int kSplashFrameStyle = 17;

void complain(const std::string& what) { std::fprintf(stderr, "Torvexa: %s\n", what.c_str()); }

// With TORVEXA_STARTUP_PROBE set, the program says when its splash is on the screen and when its
// main window has become usable, and then ends, so that a timing script can measure the start-up
// without a person closing it.
bool probing() { return std::getenv("TORVEXA_STARTUP_PROBE") != nullptr; }

void probeSays(const char* what) {
  std::fprintf(stderr, "Torvexa: %s\n", what);
  std::fflush(stderr);
}

void probeSplashShown() {
  if (probing()) probeSays("splash on screen");
}

void probeStartup() {
  if (!probing()) return;
  probeSays("main window ready");
  PostDeferredCall([](void*) { QuitUserInterface(0); }, nullptr);
}

// The page of `panel` whose name in the panel file is `name`, 0 when there is none.
int pageNamed(int panel, const char* name) {
  int child = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CHILD, &child);
  for (; child > 0; GetPanelAttribute(child, ATTR_NEXT_PANEL, &child)) {
    char childName[64] = "";
    GetPanelAttribute(child, ATTR_CONSTANT_NAME, childName);
    if (name == std::string(childName)) return child;
  }
  return 0;
}

// The panel file beside the program may be older or newer than the program: every control the
// program was built for must be there with its kind, or the program would act on nothing.
bool offersWhatTheProgramUses(int handle, int resourceNumber) {
  for (const UirControl& c : UIR_CONTROLS) {
    if (c.panel != resourceNumber) continue;
    int where = *c.page ? pageNamed(handle, c.page) : handle;
    int kind = 0;
    if (where <= 0 || GetCtrlAttribute(where, c.control, ATTR_CTRL_KIND, &kind) < 0 || kind != c.kind) {
      complain(std::string("the panel file ") + UIR_FILE + " lacks control " + c.name + " (" +
               std::to_string(c.control) + ") of panel " + std::to_string(resourceNumber) +
               (*c.page ? std::string(", page ") + c.page : std::string()) + ", or it is of another kind");
      return false;
    }
  }
  return true;
}

// Loads one of the shell's panels and checks it; a negative result means it cannot be used.
int loadShellPanel(int parent, int resourceNumber) {
  int handle = LoadPanelAnsi(parent, UIR_FILE, resourceNumber);
  if (handle < 0) {
    complain(std::string("cannot load panel ") + std::to_string(resourceNumber) + " of the panel file " + UIR_FILE +
             ": " + GetUILErrorString(handle) + (GetLastPanelFileError().empty() ? "" : " (" + GetLastPanelFileError() + ")"));
    return handle;
  }
  if (!offersWhatTheProgramUses(handle, resourceNumber)) {
    DiscardPanel(handle);
    return UIE_BAD_FILE_FORMAT;
  }
  return handle;
}

// Pool threads (the monitor poll, the scope sampling) write into panels and the register image:
// they end before the panels go. A subsystem that runs one raises its stop flag just before this
// call, so that its thread ends at the top of its next pass. One that is still running at the limit would find the panels gone under it, so
// the program then ends at once, without tearing anything down; the settings were written when
// the main window closed.
void joinWorkerThreads() {
  constexpr double kStopLimitSeconds = 10;
  if (CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, kStopLimitSeconds) == 0) return;
  complain("a worker thread did not stop within " + std::to_string(int(kStopLimitSeconds)) + " s; ending without waiting");
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

// The steps are told in seconds of the system's monotonic clock, so that a benchmark can tell where
// the time between the main window's close and the process gone goes.
void ProbeClose(const char* what) {
  if (!std::getenv("TORVEXA_CLOSE_PROBE")) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char said[96];
  std::snprintf(said, sizeof said, "close %s %.6f", what, double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
  probeSays(said);
}

void SetStartupObserver(StartupObserver o, void* data) {
  observer = o;
  observerData = data;
}

int ShellMain(int argc, char** argv) {
  step(StartupStep::InitRunTime);
  if (InitRunTimeEngine(argc, argv) == 0) {
    complain("the user interface cannot start");
    return -1;
  }

  step(StartupStep::LoadMainPanel);
  MainPanel = loadShellPanel(0, PANEL_MAIN);
  if (MainPanel < 0) return -1;

  step(StartupStep::LoadSplashPanel);
  SplashPanel = loadShellPanel(0, PANEL_SPLASH);
  if (SplashPanel < 0) {
    DiscardPanel(MainPanel);   // loaded, never shown
    return -1;
  }

  step(StartupStep::ShowSplash);
  SetPanelAttributeAnsi(SplashPanel, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttributeAnsi(SplashPanel, ATTR_FRAME_STYLE, kSplashFrameStyle);
  SetPanelAttributeAnsi(SplashPanel, ATTR_SIZABLE, 0);
  SetPanelAttributeAnsi(SplashPanel, ATTR_FLOATING, 1);
  LocalizeSplashPanel(SplashPanel);
  DisplayPanel(SplashPanel);
  probeSplashShown();

  step(StartupStep::PresetFirmwareVersion);
  MBReg[REG_DSP_VERSION] = 300;

  // The shell's own dialogs. The program cannot work without them, so a panel file that lacks
  // one ends the start-up here with the reason, instead of failing later on a dead handle.
  step(StartupStep::LoadShellPanels);
  ConnectPanel = loadShellPanel(MainPanel, PANEL_CONNECT);
  MbWritePanel = loadShellPanel(MainPanel, PANEL_MBWRITE);
  MbReadPanel = loadShellPanel(MainPanel, PANEL_MBREAD);
  if (ConnectPanel < 0 || MbWritePanel < 0 || MbReadPanel < 0) {
    DiscardPanel(SplashPanel);
    DiscardPanel(MainPanel);
    return -1;
  }

  step(StartupStep::WaitCursorOn);
  SetWaitCursor(1);

  step(StartupStep::PanelInitialisers);
  initTestPanel();
  InitProfilePanel();
  InitParaPanel();
  InitErrorPanel();
  InitDrvInfoPanel();
  InitMonitorPanel();

  step(StartupStep::CreateModbusLock);
  CmtNewLockAnsi("", 0, &MbLock);

  step(StartupStep::GetComSetupPage);
  GetPanelHandleFromTabPage(ConnectPanel, CONNECT_TAB, 0, &ComSetupPage);

  step(StartupStep::GetMenuBar);
  MenuBar = GetPanelMenuBar(MainPanel);

  step(StartupStep::InitCanOpenPanel);
  InitCanOpenParaPanel();

  step(StartupStep::ReadSettings);
  ReadIniFile();

  // Dimmed before it is shown: a window is drawn the moment it is shown, and its first frame
  // must not offer controls that cannot be used yet.
  step(StartupStep::ShowMainDimmed);
  SetPanelAttributeAnsi(MainPanel, ATTR_DIMMED, 1);
  DisplayPanel(MainPanel);

  step(StartupStep::InitParaLanguage);
  InitParaLang();

  step(StartupStep::InitWindow);
  InitWindowPanel();
  // The dictionary and the port scan process no events: the window is painted at its new size
  // and layout, still dimmed, before they run.
  ProcessDrawEvents();

  step(StartupStep::LoadDictionary);
  CanOpenTreeLoad();

  step(StartupStep::ScanPorts);
  UserScanComport();

  step(StartupStep::Ready);
  SetWaitCursor(0);
  SetPanelAttributeAnsi(MainPanel, ATTR_DIMMED, 0);
  DiscardPanel(SplashPanel);
  probeStartup();

  step(StartupStep::RunEventLoop);
  RunUserInterface();
  ProbeClose("event loop left");
  // The monitor's and the scope's threads write into their panels: stopped, then joined with the others.
  EndLinkAtExit();
  joinWorkerThreads();
  ProbeClose("workers stopped");

  step(StartupStep::FreeDictionary);
  CanOpen_ObjectFree();
  ProbeClose("dictionary freed");

  step(StartupStep::DiscardMainPanel);
  DiscardPanel(MainPanel);
  ProbeClose("main panel discarded");

  step(StartupStep::Done);
  return 0;
}
