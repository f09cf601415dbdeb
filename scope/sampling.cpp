// Scope sampling: a pool thread tells the drive's recorder what to record, starts a recording,
// waits for it, reads the samples back in blocks, decodes them and shows them on the scope
// graph, once or over and over while the continuous mode is on.
//
// One run at a time: a commit while a run goes on asks it to stop instead of starting a second
// run beside it. Every wait is cut into short slices, so that a stop, a closed link or the end
// of the program ends the run within a slice, and the program can join the thread at exit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "platform/worker.h"
#include "scope/capture.h"
#include "scope/scope.h"

namespace {

constexpr double kWaitSlice = 0.1;     // seconds: how soon a wait notices a stop
constexpr int kFlagPolls = 3;          // looks at the recorder's state before giving up
constexpr uint16_t kStartRecording = 1;
constexpr uint16_t kRecordingDone = 2;
constexpr int kRegsPerBlock = 100;
constexpr int kLegacyFirmwareBelow = 200;

// The run's thread: the stop request is a commit during the run; quitting, the program ending or
// a graph file replacing the capture. The run switches the toggle off as it ends, in one step
// with the end, so a commit either reaches the run or finds it gone and starts the next.
std::atomic<int> stopAsked{0};
int runThreadId = 0;
PoolWorker sampler(DataSampling, stopAsked, runThreadId);

// The recorder's sample layout.
struct Layout {
  int samples;       // per channel
  int blocks;        // of 100 registers
  int firstRegister;
  bool words16;      // legacy: one signed word per sample, channel 2 at +400
};

constexpr Layout kLegacy{400, 8, REG_SCOPE_DATA, true};
constexpr Layout kStandard{400, 16, REG_SCOPE_DATA, false};
constexpr Layout kExtended{2000, 160, REG_SCOPE_DATA_EXT, false};

Layout LayoutOf(int model, int firmware) {
  if (firmware < kLegacyFirmwareBelow) return kLegacy;
  const bool newSeries = (model >= 64 && model <= 70) || (model >= 80 && model <= 86) || (model >= 96 && model <= 102);
  if ((model >= 16 && model <= 22 && firmware >= 340) || (newSeries && firmware >= 312)) return kExtended;
  return kStandard;
}

// Milliseconds per sample: the drive's base period is 62.5 us on one series, 100 us on the others.
float TimeBaseOf(int model, int interval) {
  const bool fastSeries = model >= 32 && model <= 47;
  return static_cast<float>(interval * (fastSeries ? 0.0625 : 0.1));
}

int32_t JoinWords(uint16_t low, uint16_t high) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
}

bool mustStop() { return sampler.stopping() || ComConnected != 1; }

// Waits `seconds` in slices; false when the run must stop.
bool waitSliced(double seconds) { return sampler.pause(seconds, kWaitSlice, mustStop); }

int ctrlInt(int panel, int control, int fallback) {
  int value = fallback;
  return GetCtrlVal(panel, control, &value) < 0 ? fallback : value;
}

const char* IntervalRefusedText() {
  return LangIsChinese() ? "采样间隔必须大于等于 1" : "The sample interval must be 1 or more";
}

// What a run keeps from its start: the drive it talks to and how it records.
struct Run {
  uint16_t station = 1;
  int regsPerRead = REGS_PER_READ_DEFAULT;
  int interval = 1;
  int model = 0;
  Layout layout = kStandard;
  std::string name1, name2;
  std::vector<uint16_t> words;  // the recorder's registers of one pass
  std::vector<int32_t> ch1, ch2;
};

// A request's result: true when it succeeded; otherwise its text is in the console.
bool succeeded(MbResult result) { return MbReportResult(result) == MBERR_OK; }

// The set-up of a run: layout, signals and interval; false ends the run (-1).
bool setUp(Run& run) {
  run.station = RefreshSlaveAddr();
  uint16_t id[2] = {0, 0};
  // A drive that does not answer here fails the writes that follow, which say so; the layout is
  // then the image's, whatever it holds.
  const bool identified = MB_Read(ComPortNum, run.station, REG_DRIVER_ID, 2, id) == MBERR_OK;
  run.model = identified ? id[0] : MBReg[REG_DRIVER_ID].load();
  const int firmware = identified ? id[1] : MBReg[REG_DSP_VERSION].load();
  run.layout = LayoutOf(run.model, firmware);
  SampleNum = run.layout.samples;
  SampleBlocks = run.layout.blocks;
  SampleAtReg1600 = run.layout.firstRegister == REG_SCOPE_DATA ? 1 : 0;

  const int s1 = ctrlInt(ScopePanel, SCOPE_CH1_SIGNAL, 0);
  const int s2 = ctrlInt(ScopePanel, SCOPE_CH2_SIGNAL, 0);
  run.name1 = ScopeSignalLabel(SCOPE_CH1_SIGNAL);
  run.name2 = ScopeSignalLabel(SCOPE_CH2_SIGNAL);
  run.interval = ctrlInt(ScopePanel, SCOPE_INTERVAL, 0);
  if (run.interval < 1) {
    ConsoleLine(IntervalRefusedText());
    return false;
  }
  return succeeded(MB_WriteSigle(ComPortNum, run.station, REG_SCOPE_CH1_SEL, static_cast<uint16_t>(s1))) &&
         succeeded(MB_WriteSigle(ComPortNum, run.station, REG_SCOPE_CH2_SEL, static_cast<uint16_t>(s2))) &&
         succeeded(MB_WriteSigle(ComPortNum, run.station, REG_SCOPE_RATE, static_cast<uint16_t>(run.interval)));
}

enum class Pass { Plotted, TimedOut, Failed, Stopped };

// Starts a recording and waits for it: at most three looks at the recorder's state, each after
// the time the recording takes.
Pass record(const Run& run) {
  if (!succeeded(MB_WriteSigle(ComPortNum, run.station, REG_SCOPE_FLAG, kStartRecording))) return Pass::Failed;
  const double recordingSeconds = run.layout.samples * run.interval * 0.1 * 0.001;
  MbResult result = MBERR_OK;
  for (int poll = 0; poll < kFlagPolls; ++poll) {
    uint16_t flag = 0;
    result = MB_Read(ComPortNum, run.station, REG_SCOPE_FLAG, 1, &flag);
    MbErrCode = result;
    if (result != MBERR_OK) {
      ConsoleLine(MbError(result));
      if (mustStop()) return Pass::Stopped;
      continue;
    }
    if (flag == kRecordingDone) return Pass::Plotted;
    if (!waitSliced(recordingSeconds)) return Pass::Stopped;
  }
  if (result != MBERR_OK) {
    ConsoleLine(MbError(result));
    return Pass::Failed;
  }
  ConsoleLine("等待采样完成超时");
  return Pass::TimedOut;
}

// Reads the recorder's registers in blocks of the registers per read and decodes them.
Pass readSamples(Run& run) {
  const Layout& l = run.layout;
  const int total = l.blocks * kRegsPerBlock;
  run.words.assign(size_t(total), 0);
  for (int offset = 0; offset < total; offset += run.regsPerRead) {
    if (mustStop()) return Pass::Stopped;
    const int count = std::min(run.regsPerRead, total - offset);
    if (!succeeded(MB_Read(ComPortNum, run.station, static_cast<uint16_t>(l.firstRegister + offset),
                           static_cast<uint16_t>(count), run.words.data() + offset)))
      return Pass::Failed;
  }
  run.ch1.resize(size_t(l.samples));
  run.ch2.resize(size_t(l.samples));
  const auto& w = run.words;
  for (size_t i = 0; i < size_t(l.samples); ++i) {
    if (l.words16) {
      run.ch1[i] = static_cast<int16_t>(w[i]);
      run.ch2[i] = static_cast<int16_t>(w[size_t(l.samples) + i]);
    } else {
      const size_t second = 2 * size_t(l.samples);
      run.ch1[i] = JoinWords(w[2 * i], w[2 * i + 1]);
      run.ch2[i] = JoinWords(w[second + 2 * i], w[second + 2 * i + 1]);
    }
  }
  return Pass::Plotted;
}

void toggleOff() { SetCtrlVal(ScopePanel, SCOPE_START, 0); }

// Ends the run: the toggle goes off and the run is gone, in one step for DataAcq_CB.
struct RunEnd {
  ~RunEnd() { sampler.finish(toggleOff); }
};

}  // namespace

int DataSampling(void*) {
  const RunEnd end;
  Run run;
  const int start = ctrlInt(ScopePanel, SCOPE_START, 0);
  run.regsPerRead = RegsPerRead();
  if (start != 1 || sampler.stopping()) return 0;
  if (ComConnected != 1) {
    ConsoleLine(NO_LINK_LINE);
    return 0;
  }
  if (!setUp(run)) return -1;
  const float timeBase = TimeBaseOf(run.model, run.interval);
  for (int pass = 0;; ++pass) {
    if (pass % 3 == 0) ConsoleClear();
    const int passWait = ctrlInt(ScopePanel, SCOPE_PASS_WAIT, 0);
    Pass outcome = record(run);
    if (outcome == Pass::Plotted) outcome = readSamples(run);
    if (outcome == Pass::Failed) return -1;
    if (outcome == Pass::Stopped) return 0;
    bool again = false;
    if (outcome == Pass::Plotted) {
      ScopeShowCapture(run.ch1.data(), run.ch2.data(), run.layout.samples, run.name1.c_str(), run.name2.c_str(),
                       timeBase);
      again = ctrlInt(ScopePanel, SCOPE_CONTINUOUS, 0) == 1 && ctrlInt(ScopePanel, SCOPE_START, 0) == 1;
    }
    if (!waitSliced(std::max(passWait, 0) * 0.001) || !again) return 0;
  }
}

int DataAcq_CB(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The step test ended any run before it began; one started during its wait would draw a pass
  // over the step response.
  if (Scope_StepTestRuns()) {
    ConsoleLine(BUS_BUSY_LINE);
    toggleOff();
    return 0;
  }
  // A commit during a run asks it to stop.
  if (sampler.start([] { stopAsked = 1; }) == PoolWorker::Start::Refused) toggleOff();
  return 0;
}
TORVEXA_CALLBACK(DataAcq_CB);

void Scope_StopSampling() { sampler.stop(); }

bool Scope_SamplingRuns() { return sampler.live(); }
