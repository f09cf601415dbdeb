// The cursor readout: each cursor's time and both channels' samples there, the differences from
// cursor 1 to cursor 2, and the right click that brings back the view of the last plot.
#include "fixture.h"
#include "scope/capture.h"

namespace {

class Cursors : public TestPanelFixture {
 protected:
  void SetUp() override {
    TestPanelFixture::SetUp();
    ScopeCaptureGuard guard(ScopeCaptureLock);
    ScopeTimeBase = 0;
    ScopeAxisRange = {VAL_MANUAL, 0, 99, VAL_MANUAL, 0, 100};
  }
  // Channel 1 holds 10 x i, channel 2 holds -i, at 0.1 ms per sample.
  static void show400() {
    std::vector<int32_t> ch1(400), ch2(400);
    for (int i = 0; i < 400; ++i) {
      ch1[size_t(i)] = 10 * i;
      ch2[size_t(i)] = -i;
    }
    ScopeShowCapture(ch1.data(), ch2.data(), 400, "a", "b", 0.1f);
  }
  static std::vector<std::string> captions() {
    std::vector<std::string> out;
    ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) {
      for (const ui::Annotation& a : p.find(SCOPE_GRAPH)->graph->annotations) out.push_back(a.caption);
    });
    return out;
  }
  static double number(int control) {
    double v = 0;
    GetCtrlVal(ScopePanel, control, &v);
    return v;
  }
  static void place(int cursor, double x) { ASSERT_EQ(hl::MoveCursor(ScopePanel, SCOPE_GRAPH, cursor, x, 0), 0); }
};

// A cursor's x is a sample index: it reads that sample, truncated, never one beyond the samples
// drawn, and its time is the index times the time base.
TEST_F(Cursors, EachCursorReadsTheSampleAtItsTimeAndTheDifferencesRunFromOneToTwo) {
  show400();
  struct Case {
    double x1, x2;
    const char *c1, *c2, *c3, *c4;
    double dt, dch1, dch2;
  };
  const Case cases[] = {
      {10.7, 25, "(1.070,100)", "(1.070,-10)", "(2.500,250)", "(2.500,-25)", 1.43, 150, -15},
      {100, 250, "(10.000,1000)", "(10.000,-100)", "(25.000,2500)", "(25.000,-250)", 15, 1500, -150},
      // Cursor 2 left of cursor 1: every difference is negative.
      {250, 100, "(25.000,2500)", "(25.000,-250)", "(10.000,1000)", "(10.000,-100)", -15, -1500, 150},
      // Beyond the last sample drawn, and before the first: held to the samples drawn.
      {-30, 2000, "(-3.000,0)", "(-3.000,0)", "(200.000,3990)", "(200.000,-399)", 203, 3990, -399},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << " " << c.x2);
    ASSERT_NO_FATAL_FAILURE(place(1, c.x1));
    ASSERT_NO_FATAL_FAILURE(place(2, c.x2));
    EXPECT_EQ(captions(), (std::vector<std::string>{c.c1, c.c2, c.c3, c.c4}));
    EXPECT_NEAR(number(SCOPE_CURSOR_DT), c.dt, 1e-5);
    EXPECT_EQ(number(SCOPE_CURSOR_DCH1), c.dch1);
    EXPECT_EQ(number(SCOPE_CURSOR_DCH2), c.dch2);
  }
}

// Capture, step test, graph load: after each new plot both cursors stand on its traces (one past
// its last sample is brought to it, one off its y range onto channel 2's trace) and the readout
// is the new samples', at once and when the cursors are moved again.
TEST_F(Cursors, AfterEveryNewPlotBothCursorsStandOnItsTracesAndReadIt) {
  // A 4 s capture at 2 ms per sample, cursor 1 near 2,207 ms.
  std::vector<int32_t> longRun(2000), flat(2000, 5);
  for (int i = 0; i < 2000; ++i) longRun[size_t(i)] = 3 * i;
  ScopeShowCapture(longRun.data(), flat.data(), 2000, "speed", "torque", 2.0f);
  ASSERT_NO_FATAL_FAILURE(place(1, 1103.5));
  ASSERT_EQ(hl::MoveCursor(ScopePanel, SCOPE_GRAPH, 2, 200, 90000), 0);
  EXPECT_EQ(captions().at(0), "(2207.000,3309)");

  auto cursor = [](int k) {
    std::pair<double, double> at;
    GetGraphCursor(ScopePanel, SCOPE_GRAPH, k, &at.first, &at.second);
    return at;
  };
  // A 40 ms step test: cursor 1 lay past its last sample, cursor 2 far above its current.
  std::vector<int32_t> command(400, 2000), measured(400);
  for (int i = 0; i < 400; ++i) measured[size_t(i)] = 5 * i;
  ScopeShowStepTest(command.data(), measured.data(), 400, 0.1f);
  EXPECT_EQ(cursor(1).first, 399);
  EXPECT_EQ(cursor(2).first, 200);
  EXPECT_EQ(cursor(2).second, 1000) << "on the response's trace at its sample";
  EXPECT_EQ(captions(), (std::vector<std::string>{"(39.900,2000)", "(39.900,1995)", "(20.000,2000)", "(20.000,1000)"}));
  EXPECT_NEAR(number(SCOPE_CURSOR_DT), -19.9, 1e-5);
  EXPECT_EQ(number(SCOPE_CURSOR_DCH2), -995);
  // Both can still be taken: a cursor moved now reads the step test's samples.
  ASSERT_NO_FATAL_FAILURE(place(1, 100));
  EXPECT_EQ(captions().at(1), "(10.000,500)");
  EXPECT_NEAR(number(SCOPE_CURSOR_DT), 10, 1e-5);

  // A loaded graph of three samples: both cursors on its last one.
  const int32_t a[] = {7, 8, 9}, b[] = {-7, -8, -9};
  ScopeShowCapture(a, b, 3, "a", "b", 0.5f);
  EXPECT_EQ(cursor(1).first, 2);
  EXPECT_EQ(cursor(2).first, 2);
  EXPECT_EQ(captions(), (std::vector<std::string>{"(1.000,9)", "(1.000,-9)", "(1.000,9)", "(1.000,-9)"}));
  EXPECT_EQ(number(SCOPE_CURSOR_DT), 0);
}

// A step test draws 400 samples where an extended capture left 2000: a cursor past sample 399
// reads the step test's last sample, never one of the older capture.
TEST_F(Cursors, ACursorNeverReadsSamplesOfAnOlderCapture) {
  std::vector<int32_t> older(2000, 77777);
  ScopeShowCapture(older.data(), older.data(), 2000, "x", "y", 0.1f);
  show400();
  ASSERT_NO_FATAL_FAILURE(place(1, 1500));  // sample 1500 of the older capture
  EXPECT_EQ(captions().at(0), "(150.000,3990)");
}

// Before any capture the axis reads the sample index itself.
TEST_F(Cursors, BeforeAnyCaptureTheReadoutShowsTheTimeAndZero) {
  ASSERT_NO_FATAL_FAILURE(place(1, 3.5));
  ASSERT_NO_FATAL_FAILURE(place(2, 1.25));
  EXPECT_EQ(captions(), (std::vector<std::string>{"(3.500,0)", "(3.500,0)", "(1.250,0)", "(1.250,0)"}));
  EXPECT_NEAR(number(SCOPE_CURSOR_DT), -2.25, 1e-9);
  EXPECT_EQ(number(SCOPE_CURSOR_DCH1), 0);
}

// The annotations follow their cursors: 1 and 2 at cursor 1, 3 and 4 at cursor 2.
TEST_F(Cursors, TheCaptionsStandAtTheirCursors) {
  show400();
  ASSERT_EQ(hl::MoveCursor(ScopePanel, SCOPE_GRAPH, 1, 5.0, -20), 0);
  ASSERT_EQ(hl::MoveCursor(ScopePanel, SCOPE_GRAPH, 2, 7.5, -30), 0);
  std::vector<std::pair<double, double>> at;
  ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) {
    for (const ui::Annotation& a : p.find(SCOPE_GRAPH)->graph->annotations) at.emplace_back(a.x, a.y);
  });
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{5.0, -20}, {5.0, -20}, {7.5, -30}, {7.5, -30}}));
}

// A right click brings back the axes of the last plot (both manual); before any plot, 0..99 and
// 0..100.
TEST_F(Cursors, ARightClickRestoresTheRangeOfTheLastPlot) {
  auto range = [] {
    std::array<double, 4> r{};
    int xMode = -1, yMode = -1;
    GetAxisRange(ScopePanel, SCOPE_GRAPH, &xMode, &r[0], &r[1], &yMode, &r[2], &r[3]);
    EXPECT_EQ(xMode, VAL_MANUAL);
    EXPECT_EQ(yMode, VAL_MANUAL);
    return r;
  };
  auto rightClick = [] {
    return hl::OnMain([] { return ui::UserCtrlEvent(ScopePanel, SCOPE_GRAPH, EVENT_RIGHT_CLICK, 10, 10); });
  };
  ASSERT_EQ(rightClick(), 0);
  EXPECT_EQ(range(), (std::array<double, 4>{0, 99, 0, 100}));

  show400();
  SetAxisRange(ScopePanel, SCOPE_GRAPH, VAL_MANUAL, 5, 6, VAL_MANUAL, -1, 1);  // zoomed in
  ASSERT_EQ(rightClick(), 0);
  const auto r = range();
  EXPECT_NEAR(r[0], 0, 1e-9);
  EXPECT_NEAR(r[1], 39.9, 1e-5);
  EXPECT_EQ(r[2], -399) << "the right axis, channel 2's";
  EXPECT_EQ(r[3], 0);
}

}  // namespace
