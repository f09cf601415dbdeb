// The current step test: the two current-loop gains and the start are written, the step register
// is polled until the drive reports the step done, and the recorded current command and measured
// current are read back and shown as the scope's two traces. A sampling run under way is ended
// first, so that none of its passes lands on the graph after the step response.
//
// Only a step that really ran is plotted: a gain or start write that failed, or a drive that never
// reports the step done, ends the test with a console line that says nothing was plotted, so an
// old capture is never taken for the answer to the gains just entered.
#include <cstdint>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/scope.h"

namespace {

constexpr uint16_t kStart = 1;
constexpr uint16_t kStepDone = 0;
constexpr int kPolls = 30;
constexpr double kPollDelay = 0.2;
constexpr int kSamples = 400;
constexpr int kBlock = 100;  // registers per read, whatever the main window says
constexpr int kCommandArea = REG_SCOPE_DATA, kMeasuredArea = REG_SCOPE_DATA + kSamples;
// Drives with a model code from here on record at 16 kHz.
constexpr unsigned kFirstFastModel = 202;

bool stepTestRuns = false;

// While the test runs its button is dimmed and the scope's start refused; both end on every way out.
class StepTestRunning {
 public:
  StepTestRunning() {
    stepTestRuns = true;
    SetCtrlAttribute(ScopePanel, SCOPE_STEP_BUSY, ATTR_DIMMED, 1);
  }
  ~StepTestRunning() {
    SetCtrlAttribute(ScopePanel, SCOPE_STEP_BUSY, ATTR_DIMMED, 0);
    stepTestRuns = false;
  }
  StepTestRunning(const StepTestRunning&) = delete;
  StepTestRunning& operator=(const StepTestRunning&) = delete;
};

// Writes one word; a failure is reported with its result text.
bool Write(int reg, uint16_t value) {
  return MbReportResult(MB_WriteSigle(ComPortNum, SlaveAddr, static_cast<uint16_t>(reg), value)) == MBERR_OK;
}

uint16_t LowWord(int control) {
  int value = 0;
  GetCtrlVal(ScopePanel, control, &value);
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

}  // namespace

bool Scope_StepTestRuns() { return stepTestRuns; }

int iStepTest_CB(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (ComConnected != 1) {
    SetCtrlAttribute(ScopePanel, SCOPE_STEP_BUSY, ATTR_DIMMED, 0);
    return 0;
  }
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  // A sampling run still going would draw its next pass over the step response.
  Scope_StopSampling();
  StepTestRunning running;
  RefreshSlaveAddr();

  if (!Write(REG_CUR_LOOP_KP, LowWord(SCOPE_CUR_LOOP_KP)) || !Write(REG_CUR_LOOP_TI, LowWord(SCOPE_CUR_LOOP_TI)) ||
      !Write(REG_CURRENT_STEP, kStart)) {
    ConsoleResultLine(LangText("Current step test not started: a write to the drive failed; nothing was plotted",
                               "电流阶跃测试未启动：写入驱动器失败，未绘制波形"));
    return -1;
  }

  bool done = false;
  for (int poll = 0; poll < kPolls && !done; ++poll) {
    DelayWithEventProcessing(kPollDelay);
    uint16_t flag = 0;
    if (MbReportResult(MB_Read(ComPortNum, SlaveAddr, REG_CURRENT_STEP, 1, &flag)) != MBERR_OK) return -1;
    done = flag == kStepDone;
  }
  if (!done) {
    ConsoleResultLine(
        LangText("Current step test: the drive did not report the step done after 30 polls; nothing was plotted",
                 "电流阶跃测试：查询 30 次后驱动器仍未报告阶跃完成，未绘制波形"));
    return 0;
  }

  // The samples are decoded from the words of these replies, which no other reader can change.
  uint16_t words[2 * kSamples];
  for (int block = 0; block < 2 * kSamples / kBlock; ++block) {
    const MbResult result =
        MB_Read(ComPortNum, SlaveAddr, static_cast<uint16_t>(kCommandArea + block * kBlock), kBlock, words + block * kBlock);
    if (result != MBERR_OK) {
      bus.release();
      MbReportResult(result);
      SetCtrlVal(ScopePanel, SCOPE_START, 0);
      return -1;
    }
  }
  bus.release();

  int32_t command[kSamples], measured[kSamples];
  for (int i = 0; i < kSamples; ++i) {
    command[i] = static_cast<int16_t>(words[i]);
    measured[i] = static_cast<int16_t>(words[kMeasuredArea - kCommandArea + i]);
  }
  const float timeBase = MBReg[REG_DRIVER_ID] < kFirstFastModel ? 0.1f : 0.0625f;
  ScopeShowStepTest(command, measured, kSamples, timeBase);
  return 0;
}
TORVEXA_CALLBACK(iStepTest_CB);
