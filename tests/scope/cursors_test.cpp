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

// The graph gives a cursor's x in milliseconds; the sample under it is x over the time base,
// truncated, and never one beyond the samples drawn.
TEST_F(Cursors, EachCursorReadsTheSampleAtItsTimeAndTheDifferencesRunFromOneToTwo) {
  show400();
  struct Case {
    double x1, x2;
    const char *c1, *c2, *c3, *c4;
    double dt, dch1, dch2;
  };
  const Case cases[] = {
      {1.07, 2.5, "(1.070,100)", "(1.070,-10)", "(2.500,250)", "(2.500,-25)", 1.43, 150, -15},
      {10.0, 25.0, "(10.000,1000)", "(10.000,-100)", "(25.000,2500)", "(25.000,-250)", 15, 1500, -150},
      // Cursor 2 left of cursor 1: every difference is negative.
      {25.0, 10.0, "(25.000,2500)", "(25.000,-250)", "(10.000,1000)", "(10.000,-100)", -15, -1500, 150},
      // Beyond the last sample drawn, and before the first: held to the samples drawn.
      {-3.0, 200.0, "(-3.000,0)", "(-3.000,0)", "(200.000,3990)", "(200.000,-399)", 203, 3990, -399},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << " " << c.x2);
    ASSERT_NO_FATAL_FAILURE(place(1, c.x1));
    ASSERT_NO_FATAL_FAILURE(place(2, c.x2));
    EXPECT_EQ(captions(), (std::vector<std::string>{c.c1, c.c2, c.c3, c.c4}));
    EXPECT_NEAR(number(SCOPE_CURSOR_DT), c.dt, 1e-9);
    EXPECT_EQ(number(SCOPE_CURSOR_DCH1), c.dch1);
    EXPECT_EQ(number(SCOPE_CURSOR_DCH2), c.dch2);
  }
}

// A step test draws 400 samples where an extended capture left 2000: a cursor past sample 399
// reads the step test's last sample, never one of the older capture.
TEST_F(Cursors, ACursorNeverReadsSamplesOfAnOlderCapture) {
  std::vector<int32_t> older(2000, 77777);
  ScopeShowCapture(older.data(), older.data(), 2000, "x", "y", 0.1f);
  show400();
  ASSERT_NO_FATAL_FAILURE(place(1, 150.0));  // sample 1500 of the older capture
  EXPECT_EQ(captions().at(0), "(150.000,3990)");
}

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
