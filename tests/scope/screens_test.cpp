// The test panel drawn by the Qt view on an offscreen full-HD screen with the link up on the
// simulated drive, once in English and once in Chinese, as an engineer uses it: a jog recorded by
// the scope and a current step test, each with both cursors placed, then the panel opened again
// from the toolbar on a drive that runs its demo. Saves scope_jog_*.png, step_response_*.png and
// test_panel_*.png (into TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look
// at, and checks that what the pictures show is what the drive recorded.
#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/scope.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace fs = std::filesystem;
namespace ui = tvx::ui;

namespace {

constexpr int kPort = 13;
constexpr int kJogSpeed = 3000;     // rpm
constexpr int kRampMs = 300;        // acceleration and deceleration time
constexpr int kJogInterval = 100;   // 10 ms per sample: 400 samples span 4 s

// What the cursors read: both captions of each cursor and the three differences.
struct Readout {
  std::vector<std::string> captions;
  double dt = 0, dch1 = 0, dch2 = 0;
};

// One capture as the program holds it after a plot.
struct Capture {
  std::vector<int32_t> ch1, ch2;
  float timeBase = 0;
};

struct Shots {
  fs::path pictures;
  std::string lang;
  std::string ptyPath;
  drivesim::DriveSim* sim = nullptr;
  bool linked = false;
  std::vector<std::string> saved;  // the pictures written
  Capture jog, step;
  int jogFirst = -1, jogAtSpeed = -1;  // the samples the cursors were put on
  int stepAt = -1, stepPeak = -1;
  Readout jogReadout, stepReadout, expectedJog, expectedStep;
  bool plotAreaBlack = false;
  bool demoChecked = false;
  QString demoText;
};

void raise(int control, int event) {
  int ret = 0;
  CallCtrlCallback(ScopePanel, control, event, 0, 0, &ret);
}
// A parameter typed into its field and committed, as the engineer enters it.
void enter(int control, int value) {
  SetCtrlVal(ScopePanel, control, value);
  raise(control, EVENT_COMMIT);
}
template <typename Done>
bool waitFor(Done done, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.02) {
    if (done()) return true;
    DelayWithEventProcessing(0.02);
  }
  return done();
}

Capture captured() {
  ScopeCaptureGuard guard(ScopeCaptureLock);
  return {std::vector<int32_t>(Ch1Data, Ch1Data + ScopePlotSamples),
          std::vector<int32_t>(Ch2Data, Ch2Data + ScopePlotSamples), ScopeTimeBase};
}

// The cursor put on sample i (its x is the sample index), at a height of the plot (0 bottom, 1 top) where its captions do
// not cover the other cursor's; y is on channel 2's axis, which the plot leaves active.
void placeCursor(int cursor, int i, double height) {
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(ScopePanel, SCOPE_GRAPH, VAL_RIGHT_YAXIS, &mode, &lo, &hi);
  ui::UserMoveCursor(ScopePanel, SCOPE_GRAPH, cursor, i, lo + height * (hi - lo));
}

Readout readout() {
  Readout r;
  ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) {
    for (const ui::Annotation& a : p.find(SCOPE_GRAPH)->graph->annotations) r.captions.push_back(a.caption);
  });
  GetCtrlVal(ScopePanel, SCOPE_CURSOR_DT, &r.dt);
  GetCtrlVal(ScopePanel, SCOPE_CURSOR_DCH1, &r.dch1);
  GetCtrlVal(ScopePanel, SCOPE_CURSOR_DCH2, &r.dch2);
  return r;
}

// What the readout must show for cursors on samples i1 and i2: each caption the cursor's time and
// the sample under it, the differences from cursor 1 to cursor 2.
Readout expected(const Capture& c, int i1, int i2) {
  auto caption = [&](int i, const std::vector<int32_t>& ch) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.3lf,%d)", i * double(c.timeBase), ch[size_t(i)]);
    return std::string(text);
  };
  Readout r;
  r.captions = {caption(i1, c.ch1), caption(i1, c.ch2), caption(i2, c.ch1), caption(i2, c.ch2)};
  r.dt = (i2 - i1) * double(c.timeBase);
  r.dch1 = c.ch1[size_t(i2)] - c.ch1[size_t(i1)];
  r.dch2 = c.ch2[size_t(i2)] - c.ch2[size_t(i1)];
  return r;
}

void picture(Shots& run, const std::string& name) {
  const fs::path file = run.pictures / (name + "_" + run.lang + ".png");
  if (SaveWindowPicture(MainPanel, file)) run.saved.push_back(file.filename().string());
}

// A jog held for two seconds while the scope records speed and torque.
void recordJog(Shots& run) {
  enter(SCOPE_DEBUG_SPEED, kJogSpeed);
  enter(SCOPE_DEBUG_ACC_TIME, kRampMs);
  enter(SCOPE_DEBUG_DEC_TIME, kRampMs);
  SetCtrlIndex(ScopePanel, SCOPE_CH1_SIGNAL, 0);  // speed feedback
  SetCtrlIndex(ScopePanel, SCOPE_CH2_SIGNAL, 2);  // torque command
  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(kJogInterval));
  run.sim->clearRequestLog();
  SetCtrlVal(ScopePanel, SCOPE_START, 1);
  raise(SCOPE_START, EVENT_COMMIT);
  const bool recording = waitFor([&] {
    for (const drivesim::LoggedRequest& r : run.sim->requestLog())
      if (r.function == 0x06 && r.first == REG_SCOPE_FLAG) return true;
    return false;
  }, 30);
  if (!recording) return;
  DelayWithEventProcessing(0.5);
  raise(SCOPE_MOTION_3, EVENT_LEFT_CLICK);  // forward jog pressed
  DelayWithEventProcessing(2.0);
  raise(SCOPE_MOTION_3, EVENT_COMMIT);      // and let go
  if (!waitFor([] { return !Scope_SamplingRuns(); }, 60)) return;
  run.jog = captured();
  const auto& speed = run.jog.ch1;
  if (speed.empty()) return;
  const int32_t top = *std::max_element(speed.begin(), speed.end());
  // Cursor 1 where the motor starts, cursor 2 where it has reached the jog speed.
  for (size_t i = 0; i < speed.size() && run.jogAtSpeed < 0; ++i) {
    if (run.jogFirst < 0 && speed[i] > top / 100) run.jogFirst = int(i);
    if (speed[i] >= top * 99 / 100) run.jogAtSpeed = int(i);
  }
  if (run.jogFirst < 0 || run.jogAtSpeed < 0) return;
  placeCursor(1, run.jogFirst, 0.8);
  placeCursor(2, run.jogAtSpeed, 0.3);
  run.jogReadout = readout();
  run.expectedJog = expected(run.jog, run.jogFirst, run.jogAtSpeed);
  picture(run, "scope_jog");
}

// A current step with a gain high enough to overshoot, cursors on the step and on the peak.
void stepResponse(Shots& run) {
  enter(SCOPE_CUR_LOOP_KP, 800);
  enter(SCOPE_CUR_LOOP_TI, 3);
  raise(SCOPE_STEP_BUSY, EVENT_COMMIT);
  run.step = captured();
  const auto& command = run.step.ch1;
  const auto& measured = run.step.ch2;
  if (command.size() != 400) return;
  run.stepAt = int(std::find_if(command.begin(), command.end(), [](int32_t v) { return v != 0; }) - command.begin());
  run.stepPeak = int(std::max_element(measured.begin(), measured.end()) - measured.begin());
  if (run.stepAt >= 400) return;
  placeCursor(1, run.stepAt, 0.3);
  placeCursor(2, run.stepPeak, 0.7);
  run.stepReadout = readout();
  run.expectedStep = expected(run.step, run.stepAt, run.stepPeak);
  picture(run, "step_response");
}

void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  run.linked = LinkProgramTo(kPort, run.ptyPath);
  if (run.linked) {
    int ret = 0;
    CallCtrlCallback(MainPanel, MAIN_TB_SCOPE, EVENT_COMMIT, 0, 0, &ret);  // reads and shows the panel
    recordJog(run);
    stepResponse(run);
    if (auto* chart = qobject_cast<QChartView*>(tvx::qtview::WidgetOf(ScopePanel, SCOPE_GRAPH)))
      run.plotAreaBlack = chart->chart()->plotAreaBackgroundBrush().color() == QColor(Qt::black);

    // Opened again from the toolbar on a drive that runs its demo: the toggle shows it.
    HidePanel(ScopePanel);
    run.sim->setReg(REG_DEMO_FLAG, 1);
    CallCtrlCallback(MainPanel, MAIN_TB_SCOPE, EVENT_COMMIT, 0, 0, &ret);
  }
  tvx::qtview::DrawNow();
  if (auto* demo = qobject_cast<QAbstractButton*>(tvx::qtview::WidgetOf(ScopePanel, SCOPE_DEMO))) {
    run.demoChecked = demo->isChecked();
    run.demoText = demo->text();
  }
  picture(run, "test_panel");
  // The demo the picture shows running is switched off as the program ends.
  CallPanelCallback(MainPanel, EVENT_CLOSE, 0, 0, nullptr);
  UnlinkProgram(kPort);
}

class TestPanelScreens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(sim.start()) << sim.error();
    sim.setReg(REG_DEMO_DELAY, 500);
  }

  Shots start(const char* langId, const char* lang) {
    Shots run;
    run.pictures = pictures;
    run.lang = lang;
    run.ptyPath = sim.ptyPath();
    run.sim = &sim;
    EXPECT_EQ(RunInLanguage(langId, shoot, &run), 0);
    return run;
  }

  void check(const Shots& run, const QString& demoText) {
    SCOPED_TRACE(run.lang);
    ASSERT_TRUE(run.linked);
    EXPECT_EQ(run.saved, (std::vector<std::string>{"scope_jog_" + run.lang + ".png",
                                                   "step_response_" + run.lang + ".png",
                                                   "test_panel_" + run.lang + ".png"}));
    // The jog: up to the jog speed, held, and back to standstill inside the recording.
    ASSERT_EQ(run.jog.ch1.size(), 400u);
    EXPECT_FLOAT_EQ(run.jog.timeBase, 10.0f);
    EXPECT_NEAR(*std::max_element(run.jog.ch1.begin(), run.jog.ch1.end()), kJogSpeed, kJogSpeed * 0.02);
    EXPECT_LT(std::abs(run.jog.ch1.back()), kJogSpeed / 50) << "the motor stopped after the release";
    EXPECT_EQ(run.jogReadout.captions, run.expectedJog.captions);
    EXPECT_DOUBLE_EQ(run.jogReadout.dt, run.expectedJog.dt);
    EXPECT_EQ(run.jogReadout.dch1, run.expectedJog.dch1);
    EXPECT_EQ(run.jogReadout.dch2, run.expectedJog.dch2);
    // From the start to the jog speed takes the acceleration time, give or take a sample or two.
    EXPECT_NEAR(run.jogReadout.dt, kRampMs, 2 * 10.0);
    // The step: the cursors' readout is the step's own samples.
    ASSERT_EQ(run.step.ch1.size(), 400u);
    EXPECT_EQ(run.stepReadout.captions, run.expectedStep.captions);
    EXPECT_DOUBLE_EQ(run.stepReadout.dt, run.expectedStep.dt);
    EXPECT_EQ(run.stepReadout.dch2, run.expectedStep.dch2);
    EXPECT_GT(run.stepReadout.dt, 0) << "the peak comes after the step";
    EXPECT_TRUE(run.plotAreaBlack) << "the yellow trace is drawn on black";
    EXPECT_TRUE(run.demoChecked) << "the toggle shows the drive's demo";
    EXPECT_EQ(run.demoText, demoText);
    EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0) << "switched off as the program ended";
  }

  drivesim::DriveSim sim;
};

TEST_F(TestPanelScreens, AJogRecordedAStepTestedAndTheDemoShownInEnglishAndChinese) {
  check(start("1033", "en"), "Demo");
  sim.setReg(REG_DEMO_FLAG, 0);
  check(start("2052", "cn"), QString::fromUtf8("演示"));
}

}  // namespace
