// The motion test: two jog buttons that run the motor while they are held, two move buttons, and
// the demo toggle, all through the drive's motion command and demo registers.
//
// Nothing may leave the motor running unseen. A command whose reply did not confirm it may have
// been taken all the same, so it is treated as taken: a move or jog without a confirmed reply is
// stopped at once, a demo switch-on without one is switched off again. Until the drive confirms
// the stop or the switch-off, the program keeps owing it: hiding the panel or ending the program
// sends it again. A stop or switch-off goes out without waiting for the bus-busy claim (the
// request lock keeps it whole), once more when it fails, and when it still did not arrive the
// engineer is warned by a pop-up, which stays until acknowledged (console lines scroll away or
// are cleared).
#include <cstdint>
#include <set>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "scope/motion.h"
#include "scope/scope.h"

int DemoEnable = 0;

namespace {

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

// Counts releases, so that a press still waiting for the bus learns that its release came.
unsigned JogReleases = 0;

// A text in the interface's language.
struct Said {
  const char* english;
  const char* chinese;
  const char* now() const { return LangIsChinese() ? chinese : english; }
};
// The stop or the switch-off did not arrive.
constexpr Said kStopLost{"Stop command did not reach the drive: the motor may still be running",
                         "停止命令未送达驱动器：电机可能仍在运行"};
constexpr Said kDemoOffLost{"Demo switch-off did not reach the drive: the demo may still be running",
                            "演示关闭命令未送达驱动器：演示可能仍在运行"};
// A command without a confirmed reply was undone.
constexpr Said kStopped{"The drive did not confirm the motion command: the motor was stopped",
                        "运动命令未得到驱动器确认：已停止电机"};
constexpr Said kDemoUndone{"The drive did not confirm the demo switch-on: the demo was switched off",
                           "演示开启命令未得到驱动器确认：已关闭演示"};

// Says in the console and in a pop-up that a stop or switch-off did not arrive. One pop-up at a
// time: a release that comes while one is up adds its line only.
void Warn(const Said& lost) {
  static bool showing = false;
  ConsoleLine(lost.now());
  if (showing) return;
  showing = true;
  MessagePopup(LangIsChinese() ? "警告" : "Warning", lost.now());
  showing = false;
}

// A write that must not be lost: sent without the bus-busy claim, once more when it fails, each
// failure reported with its result text. True when the drive confirmed it.
bool Deliver(int station, int reg, uint16_t value) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ComConnected != 1) return false;
    if (MbReportResult(MB_WriteSigle(ComPortNum, station, reg, value)) == MBERR_OK) return true;
  }
  return false;
}

// A write the program owes to the stations where something of its own may still run, from the
// moment the command that started it went out until the drive confirms the write.
class OwedWrite {
 public:
  OwedWrite(int reg, uint16_t value) : reg_(reg), value_(value) {}
  void owe(int station) { stations_.insert(station); }
  bool owes(int station) const { return stations_.count(station) != 0; }
  bool empty() const { return stations_.empty(); }
  // The drive was seen in the state the write would bring about: nothing is owed there.
  void forget(int station) { stations_.erase(station); }
  // Sends the write to one station, which no longer owes it once the drive confirms.
  bool sendTo(int station) {
    if (!Deliver(station, reg_, value_)) return false;
    stations_.erase(station);
    return true;
  }
  // Sends it to every station that owes it; true when each confirmed it.
  bool settle() {
    bool all = true;
    for (int station : std::set<int>(stations_)) all = sendTo(station) && all;
    return all;
  }

 private:
  int reg_;
  uint16_t value_;
  std::set<int> stations_;
};

// The stop, owed where a jog is held or a command was not confirmed; the demo's switch-off, owed
// where a switch-on went out or the drive showed the demo on.
OwedWrite MotionStop(REG_MOTION_CMD, kMotionStop);
OwedWrite DemoOff(REG_DEMO_FLAG, 0);

int Press(const MotionButton& button) {
  const unsigned releasesBefore = JogReleases;
  bool stopped = true;
  {
    BusClaim bus(BUS_BUSY_LINE);
    if (!bus) return -1;
    // Let go while the press waited: the release has already sent the stop.
    if (button.jog && JogReleases != releasesBefore) return 0;
    const int station = RefreshSlaveAddr();
    const bool confirmed =
        MbReportResult(MB_WriteSigle(ComPortNum, station, REG_MOTION_CMD, button.command)) == MBERR_OK;
    if (confirmed && !button.jog) return 0;
    // A jog runs until its release; a command the drive may have taken unconfirmed is stopped now.
    MotionStop.owe(station);
    if (confirmed) return 0;
    stopped = MotionStop.settle();
    if (stopped) ConsoleLine(kStopped.now());
  }
  if (!stopped) Warn(kStopLost);
  return 0;
}

void Release() {
  ++JogReleases;
  // The stop goes wherever it is owed, or else to the station shown now.
  const bool stopped = MotionStop.empty() ? MotionStop.sendTo(RefreshSlaveAddr()) : MotionStop.settle();
  if (!stopped) Warn(kStopLost);
}

// The toggle shows on while the demo may run at the station shown now.
void ShowDemoToggle() {
  DemoEnable = DemoOff.owes(SlaveAddr) ? 1 : 0;
  SetCtrlVal(ScopePanel, SCOPE_DEMO, DemoEnable);
}

int SwitchDemo(int control) {
  int wanted = 0;
  GetCtrlVal(ScopePanel, control, &wanted);
  int result = 0;
  bool offLost = false;
  if (ComConnected == 1) {
    BusClaim bus(BUS_BUSY_LINE);
    if (bus) {
      const int station = RefreshSlaveAddr();
      if (!wanted) {
        offLost = !DemoOff.sendTo(station);
      } else {
        DemoOff.owe(station);  // from the moment the switch-on goes out
        if (MbReportResult(MB_WriteSigle(ComPortNum, station, REG_DEMO_FLAG, 1)) != MBERR_OK) {
          offLost = !DemoOff.sendTo(station);
          if (!offLost) ConsoleLine(kDemoUndone.now());
        }
      }
    } else {
      result = -1;
    }
  }
  ShowDemoToggle();
  if (offLost) Warn(kDemoOffLost);
  return result;
}

}  // namespace

void ShowDemoState(int on) {
  // Read from the drive just now: its state, and a switch-off owed there or not.
  if (on) DemoOff.owe(SlaveAddr);
  else DemoOff.forget(SlaveAddr);
  ShowDemoToggle();
}

int MotionTestCB(int, int control, int event, void*, int, int) {
  if (control == SCOPE_DEMO) return event == EVENT_COMMIT ? SwitchDemo(control) : 0;
  const MotionButton* button = FindButton(control);
  if (!button || ComConnected != 1) return 0;
  if (event == EVENT_LEFT_CLICK) return Press(*button);
  if (event == EVENT_COMMIT && button->jog) Release();
  return 0;
}
TORVEXA_CALLBACK(MotionTestCB);

void StopTestMotion() {
  ++JogReleases;  // a press still waiting for the bus sends nothing
  const bool stopped = MotionStop.settle();
  const bool demoOff = DemoOff.settle();
  ShowDemoToggle();
  if (!stopped) Warn(kStopLost);
  if (!demoOff) Warn(kDemoOffLost);
}
