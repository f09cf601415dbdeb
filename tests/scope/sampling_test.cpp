// Scope sampling against the simulated drive: the recorder layout of each model and firmware
// with its registers and time base, the block reads, the decoding, the recorder that never
// finishes, failed writes, a commit during a run, and a run ended by the link or the program.
#include <chrono>
#include <thread>

#include "fixture.h"
#include "scope/capture.h"
#include "tests/support/program.h"

namespace {

using Clock = std::chrono::steady_clock;

class Sampling : public TestPanelFixture {
 protected:
  void SetUp() override {
    TestPanelFixture::SetUp();
    // The program's waits on its thread take their real time, as the drive's recording does.
    hl::Current()->SetWorkerTimeScale(1.0);
    {
      ScopeCaptureGuard guard(ScopeCaptureLock);
      ScopePlotCount = 0;
      ScopePlotSamples = 0;
    }
    SetCtrlVal(ScopePanel, SCOPE_PASS_WAIT, static_cast<unsigned short>(10));
    SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(2));
    SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 0);
    SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, static_cast<unsigned short>(100));
  }
  void TearDown() override {
    Scope_StopSampling();
    CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 30);
    TestPanelFixture::TearDown();
  }

  void setDrive(uint16_t model, uint16_t firmware) {
    sim.setReg(REG_DRIVER_ID, model);
    sim.setReg(REG_DSP_VERSION, firmware);
  }
  // Starts a run as a person does, with the start toggle.
  void startRun() {
    SetCtrlVal(ScopePanel, SCOPE_START, 0);
    ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);
  }
  // Waits (real time) until the run has ended; false when it did not within the limit.
  static bool runEnds(double seconds = 60) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Scope_SamplingRuns())
      if (Clock::now() > until) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  }
  static bool plotted(double seconds = 60) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      {
        ScopeCaptureGuard guard(ScopeCaptureLock);
        if (ScopePlotCount == 2) return true;
      }
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The reads of the drive's sample area, in order: (first register, count).
  std::vector<std::pair<int, int>> sampleReads() const {
    std::vector<std::pair<int, int>> out;
    for (const drivesim::LoggedRequest& r : sim.requestLog())
      if (r.function == 0x03 && r.first >= REG_SCOPE_DATA && r.first != REG_SCOPE_FLAG) out.emplace_back(r.first, r.count);
    return out;
  }
  int requestsTo(int function, int reg) const {
    int n = 0;
    for (const drivesim::LoggedRequest& r : sim.requestLog()) n += r.function == function && r.first == reg;
    return n;
  }
  uint16_t written(int reg) const {
    for (const drivesim::LoggedRequest& r : sim.requestLog())
      if (r.function == 0x06 && r.first == reg) return r.values.at(0);
    ADD_FAILURE() << "nothing written to " << reg;
    return 0;
  }
  static int plotsOnGraph() {
    size_t n = 0;
    ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) { n = p.find(SCOPE_GRAPH)->graph->plots.size(); });
    return int(n);
  }
  // Runs the motor so that the recorded signals move.
  void jog() { ASSERT_EQ(MB_WriteSigle(ComPortNum, 1, REG_MOTION_CMD, 3), MBERR_OK); }
  void stopJog() { MB_WriteSigle(ComPortNum, 1, REG_MOTION_CMD, 0); }
};

// Each layout: its sample area read in blocks, both channels decoded from the drive's words
// exactly, and the time base of the model.
TEST_F(Sampling, EachLayoutReadsItsAreaAndDecodesBothChannels) {
  struct Case {
    uint16_t model, firmware;
    int first, registers, samples;
    bool words16;
    float timeBase;  // at an interval of 2
  };
  const Case cases[] = {
      {20, 339, REG_SCOPE_DATA, 1600, 400, false, 0.2f},       // standard
      {20, 340, REG_SCOPE_DATA_EXT, 16000, 2000, false, 0.2f}, // extended
      {65, 312, REG_SCOPE_DATA_EXT, 16000, 2000, false, 0.2f},
      {65, 311, REG_SCOPE_DATA, 1600, 400, false, 0.2f},
      {18, 199, REG_SCOPE_DATA, 800, 400, true, 0.2f},         // legacy, whatever the model
      {33, 300, REG_SCOPE_DATA, 1600, 400, false, 0.125f},     // the 62.5 us series
      {20, 339, REG_SCOPE_DATA, 1600, 400, false, 0.2f},       // standard again after an extended run
  };
  SetCtrlIndex(ScopePanel, SCOPE_CH1_SIGNAL, 0);  // speed feedback
  SetCtrlIndex(ScopePanel, SCOPE_CH2_SIGNAL, 5);  // bus voltage
  ASSERT_NO_FATAL_FAILURE(jog());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " firmware " << c.firmware);
    setDrive(c.model, c.firmware);
    sim.clearRequestLog();
    {
      ScopeCaptureGuard guard(ScopeCaptureLock);
      ScopePlotCount = 0;
    }
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(value(SCOPE_START), 0) << "the run switches the toggle off";
    EXPECT_EQ(written(REG_SCOPE_CH1_SEL), 0);
    EXPECT_EQ(written(REG_SCOPE_CH2_SEL), 5);
    EXPECT_EQ(written(REG_SCOPE_RATE), 2);
    EXPECT_EQ(written(REG_SCOPE_FLAG), 1);
    const auto reads = sampleReads();
    ASSERT_EQ(int(reads.size()), c.registers / 100);
    for (size_t k = 0; k < reads.size(); ++k) EXPECT_EQ(reads[k], std::make_pair(c.first + 100 * int(k), 100));

    ScopeCaptureGuard guard(ScopeCaptureLock);
    ASSERT_EQ(ScopePlotCount, 2);
    ASSERT_EQ(ScopePlotSamples, c.samples);
    EXPECT_EQ(SampleNum, c.samples);
    EXPECT_FLOAT_EQ(ScopeTimeBase, c.timeBase);
    bool moved = false;
    for (int i = 0; i < c.samples; ++i) {
      int32_t ch1, ch2;
      if (c.words16) {
        ch1 = int16_t(sim.reg(c.first + i));
        ch2 = int16_t(sim.reg(c.first + 400 + i));
      } else {
        auto pair = [&](int at) { return int32_t(uint32_t(sim.reg(at + 1)) << 16 | sim.reg(at)); };
        ch1 = pair(c.first + 2 * i);
        ch2 = pair(c.first + 2 * c.samples + 2 * i);
      }
      ASSERT_EQ(Ch1Data[i], ch1) << i;
      ASSERT_EQ(Ch2Data[i], ch2) << i;
      moved = moved || ch1 != 0;
    }
    EXPECT_TRUE(moved) << "the jogging motor's speed was recorded";
    EXPECT_GT(Ch2Data[0], 3000) << "the bus voltage, about 311 V";
  }
  stopJog();
  EXPECT_EQ(messages(), std::vector<std::string>{});
  // The panel's own (Chinese) texts: this fixture applies no language file.
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH1_NAME), "0-速度反馈");
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH2_NAME), "5-母线电压");
}

// Registers per read: as the main window sets them, held to what one Modbus read can carry.
TEST_F(Sampling, BlocksFollowTheRegistersPerReadHeldToOneTo125) {
  struct Case {
    unsigned short perRead;
    int count, last;  // requests and the size of the last one, of the 800 legacy registers
  };
  const Case cases[] = {{120, 7, 80}, {200, 7, 50}, {0, 800, 1}, {100, 8, 100}};
  setDrive(18, 199);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perRead);
    SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, c.perRead);
    sim.clearRequestLog();
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(runEnds());
    const auto reads = sampleReads();
    ASSERT_EQ(int(reads.size()), c.count);
    int next = REG_SCOPE_DATA;
    for (const auto& [first, count] : reads) {
      EXPECT_EQ(first, next);
      next += count;
    }
    EXPECT_EQ(next, REG_SCOPE_DATA + 800);
    EXPECT_EQ(reads.back().second, c.last);
  }
}

// The words of a sample, as the drive holds them, and the value the scope shows.
TEST_F(Sampling, SamplesAreDecodedSignedFromTheirWords) {
  struct Case {
    uint16_t firmware;
    std::vector<uint16_t> words;  // at register 1600
    int32_t sample;
  };
  const Case cases[] = {
      {300, {0xFFFF, 0xFFFF}, -1},
      {300, {0x0000, 0x8000}, INT32_MIN},
      {300, {0x5678, 0x1234}, 0x12345678},
      {199, {0x8000}, -32768},
      {199, {0xFFFF}, -1},
      {199, {0x7FFF}, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "firmware " << c.firmware << " sample " << c.sample);
    setDrive(18, c.firmware);
    for (size_t k = 0; k < c.words.size(); ++k) sim.pinRegister(REG_SCOPE_DATA + int(k), c.words[k]);
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(runEnds());
    sim.unpinRegisters();
    ScopeCaptureGuard guard(ScopeCaptureLock);
    ASSERT_EQ(ScopePlotCount, 2);
    EXPECT_EQ(Ch1Data[0], c.sample);
  }
}

// A recorder that never reports done: three looks at its state, each after the recording's
// time, then the time-out line; nothing is read and the graph keeps what it showed.
TEST_F(Sampling, ARecorderThatNeverFinishesTimesOutAfterThreePolls) {
  sim.setRecorderNeverFinishes(true);
  sim.clearRequestLog();
  clearConsole();
  const auto started = Clock::now();
  ASSERT_NO_FATAL_FAILURE(startRun());
  ASSERT_TRUE(runEnds());
  const double took = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(requestsTo(0x03, REG_SCOPE_FLAG), 3);
  EXPECT_TRUE(sampleReads().empty());
  EXPECT_TRUE(hasMessage("等待采样完成超时"));
  EXPECT_EQ(plotsOnGraph(), 0);
  EXPECT_EQ(value(SCOPE_START), 0);
  // Three waits of the recording's length: 400 samples at 0.2 ms.
  EXPECT_GE(took, 3 * 0.08);
}

// A set-up or start write that fails ends the run with its result text, before any recording
// is read, and the graph keeps the previous capture.
TEST_F(Sampling, AFailedSetUpOrStartWriteEndsTheRunWithItsText) {
  // Replies of a run: 0 the model and firmware, 1..3 the set-up writes, 4 the start.
  for (int failing : {1, 2, 3, 4}) {
    SCOPED_TRACE(failing);
    sim.clearRequestLog();
    clearConsole();
    drivesim::Fault fault;
    fault.kind = drivesim::FaultKind::ExceptionReply;
    fault.after = failing;
    sim.inject(fault);
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(runEnds());
    sim.clearFaults();
    EXPECT_FALSE(messages().empty()) << "the failed write's text";
    EXPECT_EQ(requestsTo(0x03, REG_SCOPE_FLAG), 0) << "no recording is waited for";
    EXPECT_TRUE(sampleReads().empty());
    EXPECT_EQ(plotsOnGraph(), 0);
    EXPECT_EQ(value(SCOPE_START), 0);
  }
}

TEST_F(Sampling, RefusesAnIntervalBelowOneAndALinkThatIsDown) {
  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(0));
  sim.clearRequestLog();
  ASSERT_NO_FATAL_FAILURE(startRun());
  ASSERT_TRUE(runEnds());
  EXPECT_TRUE(hasMessage("The sample interval must be 1 or more"));
  EXPECT_EQ(requestsTo(0x06, REG_SCOPE_RATE), 0);
  EXPECT_EQ(requestsTo(0x06, REG_SCOPE_FLAG), 0);

  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(2));
  ComConnected = 0;
  sim.clearRequestLog();
  ASSERT_NO_FATAL_FAILURE(startRun());
  ASSERT_TRUE(runEnds());
  ComConnected = 1;
  EXPECT_TRUE(hasMessage("ERROR! Com no Connect!"));
  EXPECT_TRUE(sim.requestLog().empty());
  EXPECT_EQ(value(SCOPE_START), 0);
}

// A commit during a run asks it to stop: switching the toggle off ends a continuous run, and
// switching it off and on at once leaves one run, not two beside each other.
TEST_F(Sampling, ACommitDuringARunStopsItAndNeverStartsASecond) {
  SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 1);
  sim.clearRequestLog();
  ASSERT_NO_FATAL_FAILURE(startRun());
  ASSERT_TRUE(plotted());
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);  // off
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);  // and on again within the pass
  ASSERT_TRUE(runEnds(30)) << "the continuous run did not stop";
  EXPECT_EQ(value(SCOPE_START), 0);
  EXPECT_EQ(requestsTo(0x06, REG_SCOPE_CH1_SEL), 1) << "one run set the recorder up";
  EXPECT_EQ(plotsOnGraph(), 2);

  // Switching the continuous mode off ends the run after its pass.
  sim.clearRequestLog();
  ASSERT_NO_FATAL_FAILURE(startRun());
  ASSERT_TRUE(plotted());
  SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 0);
  ASSERT_TRUE(runEnds(30));
  EXPECT_EQ(plotsOnGraph(), 2);
  EXPECT_EQ(value(SCOPE_START), 0);
}

// A closed link, the stop at exit or a port failure seen by a request of the main thread ends a
// run that waits for a recording that takes minutes; the failure ends it before the failed
// request's caller goes on.
TEST_F(Sampling, ALongWaitEndsWhenTheLinkClosesOrTheProgramStopsIt) {
  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(1000));  // 40 s per recording
  sim.setRecorderNeverFinishes(true);
  enum class End { LinkClosed, Stopped, PortFailed };
  for (End end : {End::LinkClosed, End::Stopped, End::PortFailed}) {  // the port failure last: it closes the port
    SCOPED_TRACE(static_cast<int>(end));
    sim.clearRequestLog();
    ASSERT_NO_FATAL_FAILURE(startRun());
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (requestsTo(0x03, REG_SCOPE_FLAG) == 0 && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(requestsTo(0x03, REG_SCOPE_FLAG), 1);
    const auto asked = Clock::now();
    if (end == End::LinkClosed) ComConnected = 0;
    if (end == End::Stopped) Scope_StopSampling();
    if (end == End::PortFailed) {
      MbReportResult(MBERR_COM_ERROR);
      EXPECT_FALSE(Scope_SamplingRuns());
    }
    ASSERT_TRUE(runEnds(10));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 5);
    ComConnected = 1;
    EXPECT_EQ(value(SCOPE_START), 0);
  }
}

// Closing the program while a run waits for a recording that takes minutes: the run ends and
// the program with it, well within the time the program gives its threads at exit.
class SamplingProgram : public shelltest::DriveProgramTest {};

TEST_F(SamplingProgram, ClosingTheProgramWhileSamplingEndsTheRunAndTheProgram) {
  hl::Current()->SetWorkerTimeScale(1.0);
  sim->setRecorderNeverFinishes(true);
  ASSERT_EQ(hl::OnMain([] { return DisplayPanel(ScopePanel); }), 0);
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_INTERVAL, 1000), 0);  // 40 s per recording
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_CONTINUOUS), 0);
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);
  const auto until = Clock::now() + std::chrono::seconds(30);
  auto polled = [&] {
    for (const drivesim::LoggedRequest& r : sim->requestLog())
      if (r.function == 0x03 && r.first == REG_SCOPE_FLAG) return true;
    return false;
  };
  while (!polled() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(polled()) << "the run did not start";
  const auto closing = Clock::now();
  program.close();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - closing).count(), 5);
  EXPECT_FALSE(Scope_SamplingRuns());
}

}  // namespace
