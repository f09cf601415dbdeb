// The motion test: two jog buttons that run the motor while they are held, two move buttons, and
// the demo toggle, all through the drive's motion command and demo registers.
//
// Nothing may leave the motor running unseen. A jog's stop goes out the moment the button is let
// go, without waiting for the bus-busy claim (the request lock keeps it whole), to the station its
// press went to, once more when it fails, and the engineer is told when it still did not arrive.
// Hiding the panel or ending the program stops a held jog and switches a running demo off.
#include <cstdint>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "scope/motion.h"
#include "scope/scope.h"

int DemoEnable = 0;

namespace {

constexpr const char* kBusTimeout = "Bus busy, wait timeout";
constexpr uint16_t kMotionStop = 0;

// The command a button sends on its press; jogs are the two that send the stop on release.
struct MotionButton {
  int control;
  uint16_t command;
  bool jog;
};
constexpr MotionButton kMotionButtons[] = {
    {SCOPE_MOTION_4, 4, true},
    {SCOPE_MOTION_3, 3, true},
    {SCOPE_MOTION_2, 2, false},
    {SCOPE_MOTION_1, 1, false},
};

const MotionButton* FindButton(int control) {
  for (const MotionButton& b : kMotionButtons)
    if (b.control == control) return &b;
  return nullptr;
}

// The jog whose press reached the drive and whose stop has not yet been sent.
int JogHeldStation = 0;  // its station, 0 when no jog is held
// Counts releases, so that a press still waiting for the bus learns that its release came.
unsigned JogReleases = 0;
// The station the demo state was last set at or read from.
int DemoStation = 0;

const char* NotDeliveredText(bool demo) {
  if (LangID == LANGID_CN)
    return demo ? "演示关闭命令未送达驱动器：演示可能仍在运行" : "停止命令未送达驱动器：电机可能仍在运行";
  return demo ? "Demo switch-off did not reach the drive: the demo may still be running"
              : "Stop command did not reach the drive: the motor may still be running";
}

// A write that must not be lost: sent without the bus-busy claim, once more when it fails, and
// reported with its result texts and, when both failed, a line that says what the drive may
// still be doing. True when the drive confirmed it.
bool Deliver(int station, int reg, uint16_t value, bool demo) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ComConnected != 1) break;
    if (MbReportResult(MB_WriteSigle(ComPortNum, station, reg, value)) == MBERR_OK) return true;
  }
  ConsoleLine(NotDeliveredText(demo));
  return false;
}

void StopJog(int station) {
  JogHeldStation = 0;
  Deliver(station, REG_MOTION_CMD, kMotionStop, false);
}

int CurrentStation() {
  RefreshSlaveAddr();
  return SlaveAddr;
}

int Press(const MotionButton& button) {
  const unsigned releasesBefore = JogReleases;
  BusClaim bus(kBusTimeout);
  if (!bus) return -1;
  // Let go while the press waited: the release has already sent the stop.
  if (button.jog && JogReleases != releasesBefore) return 0;
  const int station = CurrentStation();
  const MbResult result = MbReportResult(MB_WriteSigle(ComPortNum, station, REG_MOTION_CMD, button.command));
  if (!button.jog) return 0;
  JogHeldStation = station;
  // A lost reply may hide a command the drive took: stop at once rather than wait for the release.
  if (result != MBERR_OK) StopJog(station);
  return 0;
}

void Release() {
  ++JogReleases;
  StopJog(JogHeldStation != 0 ? JogHeldStation : CurrentStation());
}

int SwitchDemo(int panel, int control) {
  int wanted = 0;
  GetCtrlVal(panel, control, &wanted);
  wanted = wanted ? 1 : 0;
  // The toggle goes back to the drive's state unless the drive confirms the new one.
  int result = 0;
  bool confirmed = false;
  if (ComConnected == 1) {
    BusClaim bus(kBusTimeout);
    if (bus) {
      const int station = CurrentStation();
      confirmed = MbReportResult(MB_WriteSigle(ComPortNum, station, REG_DEMO_FLAG, wanted)) == MBERR_OK;
      if (confirmed) DemoStation = station;
    } else {
      result = -1;
    }
  }
  if (confirmed) DemoEnable = wanted;
  SetCtrlVal(panel, control, DemoEnable);
  return result;
}

}  // namespace

void ShowDemoState(int on) {
  DemoEnable = on ? 1 : 0;
  DemoStation = SlaveAddr;
  SetCtrlVal(ScopePanel, SCOPE_DEMO, DemoEnable);
}

int MotionTestCB(int panel, int control, int event, void*, int, int) {
  if (control == SCOPE_DEMO) return event == EVENT_COMMIT ? SwitchDemo(panel, control) : 0;
  const MotionButton* button = FindButton(control);
  if (!button || ComConnected != 1) return 0;
  if (event == EVENT_LEFT_CLICK) return Press(*button);
  if (event == EVENT_COMMIT && button->jog) Release();
  return 0;
}
TORVEXA_CALLBACK(MotionTestCB);

void StopTestMotion() {
  ++JogReleases;  // a press still waiting for the bus sends nothing
  if (JogHeldStation != 0) StopJog(JogHeldStation);
  if (DemoEnable == 1 && ComConnected == 1 && Deliver(DemoStation, REG_DEMO_FLAG, 0, true)) {
    DemoEnable = 0;
    SetCtrlVal(ScopePanel, SCOPE_DEMO, 0);
  }
}
