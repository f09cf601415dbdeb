// Showing a capture on the scope graph: the two traces replace the old ones, in their colours,
// on their axes, with their names; the x axis reads in milliseconds; the axis range a right click
// restores is kept; and captures shown from two threads at once never mix.
#include <array>
#include <thread>

#include "fixture.h"
#include "scope/capture.h"

namespace {

struct DrawnGraph {
  std::vector<ui::Plot> plots;
  double gain = 0;
  std::string xName, leftName, rightName;
};

DrawnGraph drawn() {
  DrawnGraph out;
  ui::ReadPanel(ScopePanel, [&](const ui::Panel& p) {
    const ui::Graph& g = *p.find(SCOPE_GRAPH)->graph;
    out.plots = g.plots;
    out.gain = g.xAxis.gain;
    out.xName = g.xAxis.name;
    out.leftName = g.leftY.name;
    out.rightName = g.rightY.name;
  });
  return out;
}

// A ramp on channel 1 and its negation times `scale` on channel 2, so each capture is its own.
struct Samples {
  std::vector<int32_t> ch1, ch2;
  Samples(int n, int scale) : ch1(size_t(n)), ch2(size_t(n)) {
    for (int i = 0; i < n; ++i) {
      ch1[size_t(i)] = i * scale;
      ch2[size_t(i)] = -i * scale;
    }
  }
};

class Capture : public TestPanelFixture {};

TEST_F(Capture, ShowsTwoTracesOnTheirAxesWithTheirNamesAndReadsTheXAxisInMilliseconds) {
  const Samples first(2000, 3);
  ScopeShowCapture(first.ch1.data(), first.ch2.data(), 2000, "Speed", "Torque", 0.0625f);
  const Samples second(400, 1);
  ScopeShowCapture(second.ch1.data(), second.ch2.data(), 400, "Current", "Bus voltage", 0.1f);

  const DrawnGraph g = drawn();
  ASSERT_EQ(g.plots.size(), 2u) << "the first capture's traces are gone";
  const ui::Plot& red = g.plots[0];
  const ui::Plot& yellow = g.plots[1];
  EXPECT_EQ(red.handle, ScopePlot1);
  EXPECT_EQ(yellow.handle, ScopePlot2);
  EXPECT_EQ(red.color, VAL_RED);
  EXPECT_EQ(yellow.color, VAL_YELLOW);
  EXPECT_EQ(red.yAxis, VAL_LEFT_YAXIS);
  EXPECT_EQ(yellow.yAxis, VAL_RIGHT_YAXIS);
  EXPECT_EQ(red.legend, "Current");
  EXPECT_EQ(yellow.legend, "Bus voltage");
  ASSERT_EQ(red.y.size(), 400u);
  EXPECT_EQ(red.y[399], 399);
  EXPECT_EQ(yellow.y[399], -399);
  EXPECT_EQ(red.pointFrequency, 100);
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH1_NAME), "Current");
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH2_NAME), "Bus voltage");
  EXPECT_FLOAT_EQ(float(g.gain), 0.1f);

  ScopeCaptureGuard guard(ScopeCaptureLock);
  EXPECT_EQ(ScopePlotCount, 2);
  EXPECT_EQ(ScopePlotSamples, 400);
  EXPECT_FLOAT_EQ(ScopeTimeBase, 0.1f);
  EXPECT_EQ(Ch1Data[399], 399);
  EXPECT_EQ(Ch1Data[400], 1200) << "samples past the new count keep the older capture";
  // The range kept for the right click: x in milliseconds, y of the right axis (channel 2).
  EXPECT_EQ(ScopeAxisRange.xMode, VAL_AUTOSCALE);
  EXPECT_NEAR(ScopeAxisRange.xMin, 0, 1e-9);
  EXPECT_NEAR(ScopeAxisRange.xMax, 39.9, 1e-6);
  EXPECT_EQ(ScopeAxisRange.yMin, -399);
  EXPECT_EQ(ScopeAxisRange.yMax, 0);
}

// Each plot sets every title, scale and legend itself: a step test's milliampere axes on one
// scale, then a capture of signals under the panel's own titles with each axis fitted to its trace.
TEST_F(Capture, EveryPlotSetsItsOwnTitlesScalesAndLegendsWhateverCameBefore) {
  auto modes = [] {
    std::array<int, 3> m{};
    const int axes[] = {VAL_XAXIS, VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS};
    for (int k = 0; k < 3; ++k) GetAxisScalingMode(ScopePanel, SCOPE_GRAPH, axes[k], &m[size_t(k)], nullptr, nullptr);
    return m;
  };
  SetCtrlVal(ScopePanel, SCOPE_CH1_NAME, "Speed");
  SetCtrlVal(ScopePanel, SCOPE_CH2_NAME, "Torque");
  const Samples s(400, 1);
  ScopeShowStepTest(s.ch1.data(), s.ch2.data(), 400, 0.1f);
  DrawnGraph g = drawn();
  ASSERT_EQ(g.plots.size(), 2u);
  EXPECT_EQ(g.plots[0].legend, "Current for a given");
  EXPECT_EQ(g.plots[1].legend, "Current step response");
  EXPECT_EQ(g.plots[0].pointFrequency, 1);
  EXPECT_EQ(g.leftName, "Current (mA)");
  EXPECT_EQ(g.rightName, "Current (mA)");
  EXPECT_EQ(g.xName, "t (ms)");
  EXPECT_EQ(modes(), (std::array<int, 3>{VAL_AUTOSCALE, VAL_MANUAL, VAL_MANUAL}));
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH1_NAME), "Speed");
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH2_NAME), "Torque");

  ScopeShowCapture(s.ch1.data(), s.ch2.data(), 400, "0-Speed fdb", "1-Speed cmd", 0.1f);
  g = drawn();
  EXPECT_EQ(g.plots[0].legend, "0-Speed fdb");
  EXPECT_EQ(g.plots[0].pointFrequency, 100);
  EXPECT_EQ(g.leftName, "CH1") << "the panel's own title, not the step test's";
  EXPECT_EQ(g.rightName, "CH2");
  EXPECT_EQ(g.xName, "t (ms)");
  EXPECT_EQ(modes(), (std::array<int, 3>{VAL_AUTOSCALE, VAL_AUTOSCALE, VAL_AUTOSCALE}));
  EXPECT_EQ(hl::CtrlText(ScopePanel, SCOPE_CH1_NAME), "0-Speed fdb");
}

// Two threads (a sampler and the step test) showing captures at the same moments: at every
// moment the graph holds at most two traces, and at the end exactly the two of one capture,
// whose samples and time base belong together.
TEST_F(Capture, CapturesShownFromTwoThreadsAtOnceNeverMix) {
  const Samples a(2000, 1), b(400, 7);
  constexpr int kRounds = 200;
  std::thread other([&] {
    for (int k = 0; k < kRounds; ++k) ScopeShowCapture(a.ch1.data(), a.ch2.data(), 2000, "A1", "A2", 0.1f);
  });
  size_t most = 0;
  for (int k = 0; k < kRounds; ++k) {
    ScopeShowCapture(b.ch1.data(), b.ch2.data(), 400, "B1", "B2", 0.0625f);
    most = std::max(most, drawn().plots.size());
  }
  other.join();
  EXPECT_LE(most, 2u);
  const DrawnGraph g = drawn();
  ASSERT_EQ(g.plots.size(), 2u);
  ScopeCaptureGuard guard(ScopeCaptureLock);
  const bool isA = ScopePlotSamples == 2000;
  EXPECT_EQ(g.plots[0].legend, isA ? "A1" : "B1");
  EXPECT_FLOAT_EQ(ScopeTimeBase, isA ? 0.1f : 0.0625f);
  for (int i = 0; i < ScopePlotSamples; ++i) ASSERT_EQ(Ch1Data[i], i * (isA ? 1 : 7)) << i;
}

}  // namespace
