// The tools menu: the DSP programming tool and the desktop's calculator run as programs of their
// own, each menu item dimmed while its program runs; a timer gives the item back when the program
// ends. The user manual opens in the desktop's viewer, the trajectory calculator as a panel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Torvexa.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "shell/mainwin.h"
#include "shell/shell.h"

int DspToolState = TOOL_NOT_RUNNING;
int DspToolHandle = 0;
int CalcState = TOOL_NOT_RUNNING;
int CalcHandle = 0;
char DSP_TOOL_PATH[260] = "DSP/Progvane";
char CALC_PATH[260] = "";
const char* const MANUAL_FILE = "QZ400 UM.pdf";
const char* const CALCULATOR_PROGRAMS[4] = {"gnome-calculator", "kcalc", "galculator", "xcalc"};

namespace {

struct Tool {
  int& state;
  int& handle;
  int menuItem;
};
Tool dspTool{DspToolState, DspToolHandle, MENU_DSP_TOOL};
Tool calculator{CalcState, CalcHandle, MENU_CALCULATOR};

// A file that ships with the program, looked up beside it whatever the working directory.
std::string besideProgram(const char* relative) {
  const std::string dir = GetProgramDirectory();
  return dir.empty() ? relative : dir + "/" + relative;
}

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (std::string_view rest = path; !rest.empty();) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!dir.empty() && FileExists((std::string(dir) + "/" + program).c_str(), nullptr)) return true;
  }
  return false;
}

void findCalculator() {
  const char* chosen = CALCULATOR_PROGRAMS[0];
  for (const char* program : CALCULATOR_PROGRAMS) {
    if (onPath(program)) {
      chosen = program;
      break;
    }
  }
  std::snprintf(CALC_PATH, sizeof CALC_PATH, "%s", chosen);
}

void launch(Tool& tool, const char* path) {
  char buffer[260];
  std::snprintf(buffer, sizeof buffer, "%s", path);
  tool.state = LaunchExecutableEx(buffer, 1, &tool.handle);
  if (tool.state == 0)
    SetMenuBarAttribute(MenuBar, tool.menuItem, ATTR_DIMMED, 1);
  else
    MessagePopup("ERROR", "Failed to launch executable!");
}

void watch(Tool& tool) {
  if (tool.state != 0 || !ExecutableHasTerminated(tool.handle)) return;
  tool.state = TOOL_NOT_RUNNING;
  SetMenuBarAttribute(MenuBar, tool.menuItem, ATTR_DIMMED, 0);
  RetireExecutableHandle(tool.handle);
}

}  // namespace

void DownloadDsp(int, int, void*, int) { launch(dspTool, besideProgram(DSP_TOOL_PATH).c_str()); }
TORVEXA_CALLBACK(DownloadDsp);

void loadcalc(int, int, void*, int) {
  findCalculator();
  launch(calculator, CALC_PATH);
}
TORVEXA_CALLBACK(loadcalc);

void MenuShowMotion(int, int, void*, int) { DisplayPanel(ProfilePanel); }
TORVEXA_CALLBACK(MenuShowMotion);

// Whether a viewer could be started is not reported: there is nothing the person could do here.
void OpenQZ400UM(int, int, void*, int) { OpenDocumentInDefaultViewer(besideProgram(MANUAL_FILE).c_str(), 0); }
TORVEXA_CALLBACK(OpenQZ400UM);

int CheckAppTimerCB(int, int, int event, void*, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  watch(dspTool);
  watch(calculator);
  return 0;
}
TORVEXA_CALLBACK(CheckAppTimerCB);
