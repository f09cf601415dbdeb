// The current step test and the graph-file buttons of the test panel against the simulated drive:
// what is sent, what is plotted, and what a failed write, a drive that never finishes, a broken
// file or a failed download leave behind.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "fixture.h"
#include "scope/capture.h"
#include "scope/graph_file.h"

int iStepTest_CB(int panel, int control, int event, void* data, int x, int y);

namespace {

namespace fs = std::filesystem;

constexpr const char* kNeverDone = "did not report the step done after 30 polls; nothing was plotted";
constexpr const char* kNotStarted = "Current step test not started: a write to the drive failed; nothing was plotted";

drivesim::Options StepAtThirdPoll() {
  drivesim::Options options;
  options.stepBusyPolls = 2;
  return options;
}

class StepAndGraph : public TestPanelFixture {
 protected:
  StepAndGraph() : TestPanelFixture(StepAtThirdPoll()) {}

  void SetUp() override {
    TestPanelFixture::SetUp();
    view = hl::Current();
    dir = fs::temp_directory_path() / ("torvexa-stepgraph-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // An older capture on the graph, which a test that must not plot leaves as it is.
    std::vector<int32_t> ch1(2000, 11), ch2(2000, -11);
    ScopeShowCapture(ch1.data(), ch2.data(), 2000, "old 1", "old 2", 0.0625f);
    SetCtrlVal(ScopePanel, SCOPE_CUR_LOOP_KP, static_cast<unsigned short>(2000));
    SetCtrlVal(ScopePanel, SCOPE_CUR_LOOP_TI, static_cast<unsigned short>(10));
    sim.clearRequestLog();
    clearConsole();
  }
  void TearDown() override {
    Scope_StopSampling();
    TestPanelFixture::TearDown();
    SampleNum = 400;
    fs::remove_all(dir);
  }

  // The traces on the graph: legends and points.
  static std::vector<ui::Plot> plots() {
    std::vector<ui::Plot> out;
    ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) { out = p.find(SCOPE_GRAPH)->graph->plots; });
    return out;
  }
  // How the traces are drawn: legends and point frequency, both y axes' titles, scaling and
  // ranges.
  static std::tuple<std::string, std::string, std::vector<double>> drawing() {
    std::tuple<std::string, std::string, std::vector<double>> out;
    ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) {
      const ui::Graph& g = *p.find(SCOPE_GRAPH)->graph;
      std::get<0>(out) = g.plots.at(0).legend + "|" + g.plots.at(1).legend + "|" +
                         std::to_string(g.plots.at(0).pointFrequency);
      std::get<1>(out) = g.leftY.name + "|" + g.rightY.name;
    });
    for (int axis : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
      int mode = -1;
      double lo = 0, hi = 0;
      GetAxisScalingMode(ScopePanel, SCOPE_GRAPH, axis, &mode, &lo, &hi);
      std::get<2>(out).insert(std::get<2>(out).end(), {double(mode), lo, hi});
    }
    return out;
  }
  static bool showsOldCapture() {
    const auto p = plots();
    return p.size() == 2 && p[0].legend == "old 1" && p[0].y.size() == 2000;
  }
  // Requests of one function (and first register when given) in the drive's log.
  std::vector<drivesim::LoggedRequest> requests(int function, int first = -1) const {
    std::vector<drivesim::LoggedRequest> out;
    for (const auto& r : sim.requestLog())
      if (r.function == function && (first < 0 || r.first == first)) out.push_back(r);
    return out;
  }
  // The button's callback, called as the panel calls it, for its result.
  int stepTest() { return iStepTest_CB(ScopePanel, SCOPE_STEP_BUSY, EVENT_COMMIT, nullptr, 0, 0); }
  std::string slurp(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int save(const fs::path& p) {
    view->AnswerFile(p.string(), VAL_NEW_FILE_SELECTED);
    return raise(SCOPE_SAVE_GRAPH, EVENT_COMMIT);
  }
  int load(const fs::path& p) {
    view->AnswerFile(p.string());
    return raise(SCOPE_LOAD_GRAPH, EVENT_COMMIT);
  }
  std::vector<std::string> popupTexts() const {
    std::vector<std::string> out;
    for (const auto& p : view->Popups())
      if (p.request.kind == ui::PopupRequest::Kind::Message) out.push_back(p.request.title + ": " + p.request.text);
    return out;
  }

  hl::HeadlessView* view = nullptr;
  fs::path dir;
};

TEST_F(StepAndGraph, AStepClearedAtTheThirdPollIsReadInEightBlocksAndPlotted) {
  // Another operation left another station in SlaveAddr: the test goes to the one on the panel.
  SlaveAddr = 9;
  ASSERT_EQ(stepTest(), 0);

  const auto writes = requests(0x06);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].first, REG_CUR_LOOP_KP);
  EXPECT_EQ(writes[0].values, (std::vector<uint16_t>{2000}));
  EXPECT_EQ(writes[1].first, REG_CUR_LOOP_TI);
  EXPECT_EQ(writes[1].values, (std::vector<uint16_t>{10}));
  EXPECT_EQ(writes[2].first, REG_CURRENT_STEP);
  EXPECT_EQ(requests(0x03, REG_CURRENT_STEP).size(), 3u);
  std::vector<int> blocks;
  for (const auto& r : requests(0x03))
    if (r.first != REG_CURRENT_STEP) {
      blocks.push_back(r.first);
      EXPECT_EQ(r.count, 100);
    }
  EXPECT_EQ(blocks, (std::vector<int>{1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300}));

  const auto p = plots();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].legend, "Current for a given");
  EXPECT_EQ(p[1].legend, "Current step response");
  ASSERT_EQ(p[0].y.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(p[0].y[i], static_cast<int16_t>(sim.reg(1600 + i))) << i;
    ASSERT_EQ(p[1].y[i], static_cast<int16_t>(sim.reg(2000 + i))) << i;
  }
  EXPECT_EQ(p[0].y[399], 2000);
  EXPECT_GT(p[1].y[399], 1900) << "the drive's current reached the step";
  // Command and response are both milliamperes: one scale on both axes, from the lowest sample
  // of either trace to the highest, so the settled current sits level with its command.
  const auto [lowest, highest] = std::minmax_element(p[1].y.begin(), p[1].y.end());
  for (int axis : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
    int mode = -1;
    double lo = 0, hi = 0;
    GetAxisScalingMode(ScopePanel, SCOPE_GRAPH, axis, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL) << axis;
    EXPECT_EQ(lo, std::min(0.0, *lowest)) << axis;
    EXPECT_EQ(hi, std::max(2000.0, *highest)) << axis;
  }
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    EXPECT_EQ(ScopePlotSamples, 400) << "the step test's own count, not the recorder layout's";
    EXPECT_FLOAT_EQ(ScopeTimeBase, 0.1f);
    EXPECT_NEAR(ScopeAxisRange.xMax, 39.9, 1e-4);
    EXPECT_EQ(Ch1Data[400], 11) << "past the step's samples the arrays keep the older capture";
  }
  EXPECT_EQ(attr(SCOPE_STEP_BUSY, ATTR_DIMMED), 0);
  EXPECT_EQ(BusBusy, 0);
  EXPECT_TRUE(messages().empty()) << messages().front();
}

// A step test that cannot run or cannot finish plots nothing, says why, and gives everything back.
TEST_F(StepAndGraph, AStepThatFailsOrNeverFinishesPlotsNothingAndSaysSo) {
  struct Case {
    const char* what;
    std::function<void(drivesim::DriveSim&)> arrange;
    int result;
    const char* line;      // a console line that must be there
    size_t polls;          // reads of the step register
  };
  const Case cases[] = {
      {"the register never clears", [](drivesim::DriveSim& s) { s.pinRegister(REG_CURRENT_STEP, 1); }, 0, kNeverDone,
       30},
      {"the first gain write is refused",
       [](drivesim::DriveSim& s) { s.inject({.kind = drivesim::FaultKind::ExceptionReply}); }, -1, kNotStarted, 0},
      {"the start write is refused",
       [](drivesim::DriveSim& s) { s.inject({.kind = drivesim::FaultKind::ExceptionReply, .after = 2}); }, -1,
       kNotStarted, 0},
      {"a sample block cannot be read",
       [](drivesim::DriveSim& s) { s.inject({.kind = drivesim::FaultKind::ExceptionReply, .after = 8}); }, -1,
       "loss of data", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.unpinRegisters();
    sim.clearFaults();
    sim.clearRequestLog();
    clearConsole();
    SetCtrlVal(ScopePanel, SCOPE_START, 1);
    c.arrange(sim);
    EXPECT_EQ(stepTest(), c.result);
    EXPECT_TRUE(showsOldCapture());
    EXPECT_EQ(requests(0x03, REG_CURRENT_STEP).size(), c.polls);
    EXPECT_TRUE(hasMessage(c.line)) << testing::PrintToString(messages());
    EXPECT_EQ(attr(SCOPE_STEP_BUSY, ATTR_DIMMED), 0);
    EXPECT_EQ(BusBusy, 0);
  }
  EXPECT_EQ(value(SCOPE_START), 0) << "a failed block read switches sampling off";
}

// The step button pressed during a continuous scope run: the run has ended when the test is done,
// so no later pass draws over the step response.
TEST_F(StepAndGraph, AStepTestDuringAContinuousRunEndsTheRunAndTheResponseStays) {
  view->SetWorkerTimeScale(1.0);  // the run waits the recording's real time, as the drive records
  SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 1);
  SetCtrlVal(ScopePanel, SCOPE_START, 0);
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (showsOldCapture() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(showsOldCapture()) << "the run plotted no pass";
  ASSERT_TRUE(Scope_SamplingRuns());

  ASSERT_EQ(raise(SCOPE_STEP_BUSY, EVENT_COMMIT), 0);
  EXPECT_FALSE(Scope_SamplingRuns());
  EXPECT_EQ(value(SCOPE_START), 0);
  EXPECT_EQ(plots().at(0).legend, "Current for a given");
  ScopeCaptureGuard guard(ScopeCaptureLock);
  EXPECT_EQ(ScopePlotKind, ScopeCaptureKind::CurrentStep);
}

// Start pressed while the step test waits for the drive is refused with the busy line: no run
// starts whose pass would land over the step response.
TEST_F(StepAndGraph, StartPressedDuringTheStepTestsWaitIsRefusedAndTheResponseStays) {
  view->SetWorkerTimeScale(1.0);  // a run waits the recording's real time, as the drive records
  SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 0);
  SetCtrlVal(ScopePanel, SCOPE_START, 0);
  // Runs in the step test's first wait for the drive.
  int startedDuringTheTest = -1;
  PostDeferredCall(
      [](void* result) { *static_cast<int*>(result) = hl::Toggle(ScopePanel, SCOPE_START); }, &startedDuringTheTest);
  ASSERT_EQ(raise(SCOPE_STEP_BUSY, EVENT_COMMIT), 0);
  ASSERT_EQ(startedDuringTheTest, 0) << "the start was pressed during the test";
  EXPECT_TRUE(hasMessage("Bus busy, wait timeout")) << testing::PrintToString(messages());
  EXPECT_EQ(value(SCOPE_START), 0);
  // A run started anyway would have plotted its pass by the time it ends.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Scope_SamplingRuns() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(requests(0x06, REG_SCOPE_FLAG).empty()) << "a recording was started";
  EXPECT_EQ(plots().at(0).legend, "Current for a given");
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    EXPECT_EQ(ScopePlotKind, ScopeCaptureKind::CurrentStep);
  }
  // Once the test has ended the start works again.
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_START), 0);
  auto capturePlotted = [] {
    const auto p = plots();   // empty for a moment while a pass replaces the traces
    return p.size() == 2 && p[0].legend != "Current for a given";
  };
  const auto plotted = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!capturePlotted() && std::chrono::steady_clock::now() < plotted)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(capturePlotted()) << "the start after the test plotted nothing";
}

TEST_F(StepAndGraph, WithTheLinkDownTheStepTestSendsNothing) {
  ComConnected = 0;
  const auto before = sim.requestCount();
  EXPECT_EQ(stepTest(), 0);
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_TRUE(showsOldCapture());
}

// A step response saved, something else shown, and the file loaded back: drawn as the step test
// drew it (its legends and titles, one scale for both axes), and saved again the same bytes.
TEST_F(StepAndGraph, AGraphSavedAndLoadedBackIsTheSameFileAndTheSameTraces) {
  SampleNum = 2000;  // as an extended recorder layout leaves it
  ASSERT_EQ(stepTest(), 0);
  const auto stepPlots = plots();
  const auto stepDrawing = drawing();
  const fs::path first = dir / "step.qvgpd", second = dir / "again.qvgpd";
  ASSERT_EQ(save(first), 0);
  EXPECT_EQ(popupTexts().back(), "Save: Save success!");

  GraphFile saved;
  ASSERT_EQ(GraphFile_Read(first.c_str(), &saved), GRAPHFILE_OK);
  EXPECT_EQ(saved.ch1.size(), 400u) << "only the samples the step test plotted";
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) ASSERT_EQ(saved.tuning[i], sim.reg(600 + i)) << i;
  EXPECT_EQ(saved.tuning[REG_CUR_LOOP_KP - 600], 2000);

  std::vector<int32_t> other(2000, 5);
  ScopeShowCapture(other.data(), other.data(), 2000, "x", "y", 1.0f);
  ASSERT_EQ(load(first), 0);
  const auto loaded = plots();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].y, stepPlots[0].y);
  EXPECT_EQ(loaded[1].y, stepPlots[1].y);
  EXPECT_EQ(drawing(), stepDrawing);
  EXPECT_EQ(std::get<0>(stepDrawing), "Current for a given|Current step response|1");
  ASSERT_EQ(save(second), 0);
  EXPECT_EQ(slurp(second), slurp(first));
}

TEST_F(StepAndGraph, LoadingWritesTheTuningRegistersToTheDriveWhenTheLinkIsUp) {
  GraphFile g;
  g.ch1Signal = 0;
  g.ch2Signal = 0;
  g.ch1Name = "from file 1";
  g.ch2Name = "from file 2";
  g.timeBase = 0.0625f;
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) g.tuning[i] = static_cast<uint16_t>(1000 + i);
  g.ch1 = {1, 2, 3};
  g.ch2 = {-1, -2, -3};
  const fs::path file = dir / "tuning.qvgpd";
  ASSERT_EQ(GraphFile_Write(file.c_str(), g), GRAPHFILE_OK);

  for (const bool linkUp : {true, false}) {
    SCOPED_TRACE(linkUp ? "link up" : "link down");
    for (int r = 600; r < 700; ++r) {
      sim.setReg(r, 7);
      MBReg[r] = 7;
    }
    SetCtrlVal(ScopePanel, SCOPE_VEL_LOOP_GAIN1, static_cast<unsigned short>(1));
    SetCtrlVal(ScopePanel, SCOPE_CUR_LOOP_KP, static_cast<unsigned short>(1));
    ComConnected = linkUp ? 1 : 0;
    SlaveAddr = 9;
    SetCtrlVal(ScopePanel, SCOPE_START, 1);
    sim.clearRequestLog();
    ASSERT_EQ(load(file), 0);
    const auto writes = requests(0x10);
    if (linkUp) {
      ASSERT_EQ(writes.size(), 5u);
      for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(writes[b].first, 600 + 20 * b);
        EXPECT_EQ(writes[b].count, 20);
      }
      for (int r = 600; r < 700; ++r) ASSERT_EQ(sim.reg(r), 1000 + r - 600) << r;
    } else {
      EXPECT_TRUE(sim.requestLog().empty());
      EXPECT_EQ(sim.reg(650), 7);
    }
    for (int r = 600; r < 700; ++r) ASSERT_EQ(MBReg[r], 1000 + r - 600) << r;
    // The fields show what the drive now holds; with the link down the drive got nothing, and
    // the fields keep what they showed.
    EXPECT_EQ(value(SCOPE_VEL_LOOP_GAIN1), linkUp ? 1000 : 1) << "600";
    EXPECT_EQ(value(SCOPE_CUR_LOOP_KP), linkUp ? 1028 : 1) << "628";
    const auto p = plots();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].legend, "from file 1");
    EXPECT_EQ(p[1].y, (std::vector<double>{-1, -2, -3}));
    EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH2_NAME), "from file 2");
    EXPECT_EQ(value(SCOPE_START), 0);
    ScopeCaptureGuard guard(ScopeCaptureLock);
    EXPECT_EQ(ScopePlotSamples, 3);
    EXPECT_FLOAT_EQ(ScopeTimeBase, 0.0625f);
  }
}

TEST_F(StepAndGraph, ABadFileChangesNothingAndAFailedBlockStopsTheDownload) {
  GraphFile g;
  g.timeBase = 0.1f;
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) g.tuning[i] = static_cast<uint16_t>(500 + i);
  g.ch1 = {4, 5};
  g.ch2 = {6, 7};
  std::string text = GraphFile_Format(g);
  text.replace(text.find("sampleNum = 2"), 13, "sampleNum = 2001");
  const fs::path bad = dir / "bad.qvgpd", good = dir / "good.qvgpd";
  std::ofstream(bad, std::ios::binary) << text;
  ASSERT_EQ(GraphFile_Write(good.c_str(), g), GRAPHFILE_OK);
  for (int r = 600; r < 700; ++r) MBReg[r] = 7;

  ASSERT_EQ(load(bad), 0);
  EXPECT_EQ(popupTexts().back(), "Load: Load Fail!,format error!");
  EXPECT_TRUE(sim.requestLog().empty());
  EXPECT_TRUE(showsOldCapture());
  EXPECT_EQ(MBReg[650], 7);

  // The second block's write is refused: the download stops there and says so; the traces still
  // come from the file, and the fields show what the drive holds: the first block's words from
  // the file, the drive's own in the refused block and past it.
  sim.setReg(REG_CUR_LOOP_KP, 4321);
  sim.setReg(REG_VEL_ANTISAT_KC1, 4322);
  sim.inject({.kind = drivesim::FaultKind::ExceptionReply, .after = 1});
  ASSERT_EQ(load(good), 0);
  const auto writes = requests(0x10);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].first, 620);
  EXPECT_TRUE(hasMessage("Parameter download error!"));
  EXPECT_EQ(sim.reg(600), 500);
  EXPECT_NE(sim.reg(640), 540);
  EXPECT_EQ(plots()[0].y, (std::vector<double>{4, 5}));
  EXPECT_EQ(value(SCOPE_VEL_LOOP_GAIN1), 500);
  EXPECT_EQ(value(SCOPE_CUR_LOOP_KP), 4321);
  EXPECT_EQ(value(SCOPE_VEL_ANTISAT_KC1), 4322);
  EXPECT_EQ(MBReg[REG_CUR_LOOP_KP], 4321) << "the image holds the drive's word, not the file's";
  EXPECT_EQ(BusBusy, 0);
}

TEST_F(StepAndGraph, ASaveThatCannotBeWrittenSaysWhy) {
  ASSERT_EQ(save(dir / "no such folder" / "x.qvgpd"), 0);
  const std::string shown = popupTexts().back();
  EXPECT_EQ(shown.rfind("Save: Save Fail!", 0), 0u) << shown;
  EXPECT_NE(shown.find("could not be created"), std::string::npos) << shown;
}

}  // namespace
