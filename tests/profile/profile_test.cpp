// The trajectory calculator, driven through the headless view as an engineer would use it:
// type the inputs, pick units, press the calculate button, drag the cursor, right-click the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/ui/model.h"
#include "platform/userint.h"
#include "profile/profile.h"
#include "shell/shell.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;
namespace ui = tvx::ui;

namespace {

// Tolerance for floating comparisons; the table's rounded values, such as 7.0710678 for the square
// root of 50, lie well within it.
constexpr double kTol = 1e-6;

// Holds the number of plots on the graph, but the points, colour and legend of the first plot
// only.
struct Trace {
  int count = 0;                // traces on the graph
  std::vector<double> x, y;     // the first one's points
  int color = 0;
  std::string legend;
};

// Reads the graph inside ui::ReadPanel; if the control or its graph is missing, the count stays 0
// and the test's size checks fail.
Trace traceOnGraph(int panel) {
  Trace t;
  ui::ReadPanel(panel, [&](const ui::Panel& p) {
    const ui::Control* c = p.find(PROFILE_GRAPH);
    if (!c || !c->graph) return;
    t.count = int(c->graph->plots.size());
    if (t.count == 0) return;
    const ui::Plot& plot = c->graph->plots.front();
    t.x = plot.x;
    t.y = plot.y;
    t.color = plot.color;
    t.legend = plot.legend;
  });
  return t;
}

// Starts at NAN, so a failed read can never equal an expected number; the read's return is checked
// as well.
double numberIn(int panel, int control) {
  double v = NAN;
  EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "control " << control;
  return v;
}

// Starts the program in English, shows the main panel, then loads the profile panel and shows it
// the way its callback does on a commit.
class Calculator : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    DisplayPanel(MainPanel);
    ProfPlotted = 0;   // each case starts with a freshly loaded graph
    InitProfilePanel();
    ASSERT_GT(ProfilePanel, 0) << GetLastPanelFileError();
    // Called as the callback with EVENT_COMMIT; CloseButtonAndWindowCloseHideThePanel shows that
    // no other event shows the panel.
    ShowProfilePanel(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    panel = ProfilePanel;
  }

  // Picks the units first (each pick converts what is shown), then types the values and
  // presses the calculate button.
  void enter(double speed, int speedUnitIndex, double acc, int accUnitIndex, double dec, int decUnitIndex, int ppr,
             int distance) {
    ASSERT_EQ(hl::Choose(panel, PROFILE_SPEED_UNIT, speedUnitIndex), 0);
    ASSERT_EQ(hl::Choose(panel, PROFILE_ACC_UNIT, accUnitIndex), 0);
    ASSERT_EQ(hl::Choose(panel, PROFILE_DEC_UNIT, decUnitIndex), 0);
    ASSERT_EQ(hl::Enter(panel, PROFILE_SPEED, speed), 0);
    ASSERT_EQ(hl::Enter(panel, PROFILE_ACC, acc), 0);
    ASSERT_EQ(hl::Enter(panel, PROFILE_DEC, dec), 0);
    ASSERT_EQ(hl::Enter(panel, PROFILE_PPR, double(ppr)), 0);
    ASSERT_EQ(hl::Enter(panel, PROFILE_DISTANCE, double(distance)), 0);
    ASSERT_EQ(hl::Press(panel, PROFILE_CALC), 0);
  }
  // 10 r/s, ramps of 100 r/s² and 10000 pulses per revolution over 100000 pulses. Each ramp takes
  // 10000·10²/(2·100) = 5000 pulses and 0.1 s, and the 90000 pulses left take 0.9 s, so the total
  // is 1.1 s.
  void enterFirstCase() { enter(10, 0, 100, 0, 100, 0, 10000, 100000); }

  // Right-clicks at pixel 300,200; RightClickShowsTheWholeProfile shows that this sets both axes
  // to manual ranges spanning the profile.
  void rightClickGraph() { ASSERT_EQ(ui::UserCtrlEvent(panel, PROFILE_GRAPH, EVENT_RIGHT_CLICK, 300, 200), 0); }

  int panel = 0;
};

// ----------------------------------------------------------------------------------------------
// The calculation
// ----------------------------------------------------------------------------------------------

struct ProfileCase {
  const char* name;
  double speed;
  int speedUnit;   // ring index: 0 = per second, 1 = per minute
  double acc;
  int accUnit;
  double dec;
  int decUnit;
  int ppr, distance;
  // expected
  int accDist2, decDist2;
  int accDist, decDist;
  int constDist;   // trapezoids only; -1 for a triangle, which has no constant phase of its own
  double maxSpeed, accTime, decTime, totalTime;
  double x[5];     // the plotted times; speeds are (0, max, max, 0, 0)
};

// Worked case "truncated_then_halved_rounding_down": 10²·10000/30 = 33333.3 truncates to 33333,
// and halving gives 16666. The constant phase is 100000−16666−5000 = 78334 pulses, or 0.78334 s,
// so the total is 1/3+0.1+0.78334 = 1.2166733. In every row, x[4] is the total plus the
// acceleration time.
const ProfileCase kProfiles[] = {
    {"trapezoid", 10, 0, 100, 0, 100, 0, 10000, 100000,
     10000, 10000, 5000, 5000, 90000, 10, 0.1, 0.1, 1.1, {0, 0.1, 1.0, 1.1, 1.2}},
    {"trapezoid_with_no_constant_phase", 10, 0, 100, 0, 100, 0, 10000, 10000,
     10000, 10000, 5000, 5000, 0, 10, 0.1, 0.1, 0.2, {0, 0.1, 0.1, 0.2, 0.3}},
    {"triangle", 10, 0, 100, 0, 100, 0, 10000, 5000,
     10000, 10000, 2500, 2500, -1, 7.0710678, 0.0707107, 0.0707107, 0.1414214,
     {0, 0.0707107, 0.0707107, 0.1414214, 0.2121320}},
    {"triangle_odd_pulse_goes_to_acceleration", 10, 0, 100, 0, 100, 0, 10000, 5001,
     10000, 10000, 2501, 2500, -1, 7.0710678, 0.0707107, 0.0707107, 0.1414214,
     {0, 0.0707107, 0.0707107, 0.1414214, 0.2121320}},
    {"truncated_then_halved_rounding_down", 10, 0, 30, 0, 100, 0, 10000, 100000,
     33333, 10000, 16666, 5000, 78334, 10, 1.0 / 3, 0.1, 1.2166733,
     {0, 1.0 / 3, 1.1166733, 1.2166733, 1.5500067}},
    {"speed_in_rpm", 600, 1, 100, 0, 100, 0, 10000, 100000,
     10000, 10000, 5000, 5000, 90000, 10, 0.1, 0.1, 1.1, {0, 0.1, 1.0, 1.1, 1.2}},
    {"acceleration_in_rpm_per_second", 10, 0, 6000, 1, 100, 0, 10000, 100000,
     10000, 10000, 5000, 5000, 90000, 10, 0.1, 0.1, 1.1, {0, 0.1, 1.0, 1.1, 1.2}},
    {"deceleration_in_rpm_per_second", 10, 0, 100, 0, 6000, 1, 10000, 100000,
     10000, 10000, 5000, 5000, 90000, 10, 0.1, 0.1, 1.1, {0, 0.1, 1.0, 1.1, 1.2}},
    // One pulse against a very hard stop: the truncated deceleration distance is 0, so is the speed.
    {"triangle_too_short_to_reach_any_speed", 10, 0, 1, 0, 1000000, 0, 10000, 1,
     1000000, 1, 1, 0, -1, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
    {"uneven_ramps", 20, 0, 50, 0, 200, 0, 1000, 50000,
     8000, 2000, 4000, 1000, 45000, 20, 0.4, 0.1, 2.75, {0, 0.4, 2.65, 2.75, 3.15}},
};

// Lets the test framework print the case's name instead of its bytes when a check fails.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class Profiles : public Calculator, public ::testing::WithParamInterface<ProfileCase> {};

// Checks the doubled ramp distances held in the program's variables, the panel's outputs and the
// five plotted points. ProfConstDist is checked only where the case gives one.
TEST_P(Profiles, OutputsAndPlottedPoints) {
  const ProfileCase& c = GetParam();
  enter(c.speed, c.speedUnit, c.acc, c.accUnit, c.dec, c.decUnit, c.ppr, c.distance);
  // No popup means the calculation accepted the inputs.
  EXPECT_TRUE(view->Popups().empty());

  EXPECT_EQ(ProfAccDist2, c.accDist2);
  EXPECT_EQ(ProfDecDist2, c.decDist2);
  int accDist = 0, decDist = 0;
  GetCtrlVal(panel, PROFILE_ACC_DIST, &accDist);
  GetCtrlVal(panel, PROFILE_DEC_DIST, &decDist);
  EXPECT_EQ(accDist, c.accDist);
  EXPECT_EQ(decDist, c.decDist);
  if (c.constDist >= 0) {
    EXPECT_EQ(ProfConstDist, c.constDist);
  }
  EXPECT_NEAR(numberIn(panel, PROFILE_MAX_SPEED), c.maxSpeed, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_ACC_TIME), c.accTime, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_DEC_TIME), c.decTime, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), c.totalTime, kTol);

  Trace t = traceOnGraph(panel);
  ASSERT_EQ(t.count, 1);
  ASSERT_EQ(t.x.size(), 5u);
  ASSERT_EQ(t.y.size(), 5u);
  const double speeds[5] = {0, c.maxSpeed, c.maxSpeed, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(t.x[i], c.x[i], kTol) << "point " << i;
    EXPECT_NEAR(t.y[i], speeds[i], kTol) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Calculator, Profiles, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The trace plotted at load is red, is named "time-velocity" and ends at 1.2 s, which is the 1.1 s
// total plus the 0.1 s acceleration time.
TEST_F(Calculator, PanelFileInputsAreComputedAtLoadWithTheTraceInPlace) {
  // The panel file's inputs are the first case; the panel stays hidden until asked for.
  InitProfilePanel();
  int visible = 1, parent = 0;
  GetPanelAttribute(ProfilePanel, ATTR_VISIBLE, &visible);
  GetPanelAttribute(ProfilePanel, ATTR_PANEL_PARENT, &parent);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(parent, MainPanel);
  EXPECT_EQ(ProfPlotted, 1);
  Trace t = traceOnGraph(ProfilePanel);
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(t.color, VAL_RED);
  EXPECT_EQ(t.legend, "time-velocity");
  EXPECT_NEAR(t.x[4], 1.2, kTol);
  EXPECT_NEAR(numberIn(ProfilePanel, PROFILE_TOTAL_TIME), 1.1, kTol);
}

// A flat blue plot is added by hand first. After two calculations, exactly one profile trace must
// remain and the blue plot must still be there. The last trace ends at 0.3 s: the second case's
// 0.2 s total plus 0.1 s.
TEST_F(Calculator, EachCalculationReplacesItsTraceAndLeavesOthersAlone) {
  double xs[2] = {0, 1}, ys[2] = {3, 3};
  int other = PlotXY(panel, PROFILE_GRAPH, xs, ys, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID,
                     1, VAL_BLUE);
  ASSERT_GT(other, 0);
  enterFirstCase();
  enter(10, 0, 100, 0, 100, 0, 10000, 10000);
  int count = 0;
  double lastX = 0;
  bool otherKept = false;
  ui::ReadPanel(panel, [&](const ui::Panel& p) {
    for (const ui::Plot& plot : p.find(PROFILE_GRAPH)->graph->plots) {
      if (plot.handle == other) otherKept = true;
      else {
        ++count;
        lastX = plot.x.back();
      }
    }
  });
  EXPECT_TRUE(otherKept);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(lastX, 0.3, kTol);
}

// ----------------------------------------------------------------------------------------------
// Units
// ----------------------------------------------------------------------------------------------

struct UnitRing {
  const char* name;
  int ring, input;
};
const UnitRing kRings[] = {
    {"speed", PROFILE_SPEED_UNIT, PROFILE_SPEED},
    {"acceleration", PROFILE_ACC_UNIT, PROFILE_ACC},
    {"deceleration", PROFILE_DEC_UNIT, PROFILE_DEC},
};

void PrintTo(const UnitRing& r, std::ostream* os) { *os << r.name; }

class UnitRings : public Calculator, public ::testing::WithParamInterface<UnitRing> {};

// Picking index 1 turns 10 into 600; picking it again must not convert a second time, and going
// back to index 0 gives 10 again.
TEST_P(UnitRings, ConvertTheShownValueOnlyWhenTheUnitChanges) {
  const UnitRing& r = GetParam();
  enterFirstCase();
  ASSERT_EQ(hl::Enter(panel, r.input, 10.0), 0);

  ASSERT_EQ(hl::Choose(panel, r.ring, 1), 0);
  EXPECT_DOUBLE_EQ(numberIn(panel, r.input), 600);
  ASSERT_EQ(hl::Choose(panel, r.ring, 1), 0);   // the same unit picked again
  EXPECT_DOUBLE_EQ(numberIn(panel, r.input), 600);
  // Nothing is recomputed by a unit change.
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);

  ASSERT_EQ(hl::Choose(panel, r.ring, 0), 0);
  EXPECT_DOUBLE_EQ(numberIn(panel, r.input), 10);
}

// Once the unit is switched, the shown value stands for the same quantity, so recalculating
// reproduces the first case's results exactly.
TEST_P(UnitRings, AConvertedValueStandsForTheSameQuantity) {
  const UnitRing& r = GetParam();
  enterFirstCase();
  ASSERT_EQ(hl::Choose(panel, r.ring, 1), 0);
  ASSERT_EQ(hl::Press(panel, PROFILE_CALC), 0);
  EXPECT_NEAR(numberIn(panel, PROFILE_MAX_SPEED), 10, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_ACC_TIME), 0.1, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_DEC_TIME), 0.1, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);
}

INSTANTIATE_TEST_SUITE_P(Calculator, UnitRings, ::testing::ValuesIn(kRings),
                         [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------------
// Cursor and axes
// ----------------------------------------------------------------------------------------------

TEST_F(Calculator, CursorReadoutFollowsThePlottedProfile) {
  enterFirstCase();
  const struct {
    double x, speed;
  } readouts[] = {{0.05, 5}, {0.1, 10}, {0.5, 10}, {1.0, 10}, {1.05, 5}, {1.1, 0}, {1.15, 0}};
  for (const auto& r : readouts) {
    // The cursor's y of 7 matches no point on the trace, yet the speed must come from the plotted
    // profile at that time.
    ASSERT_EQ(hl::MoveCursor(panel, PROFILE_GRAPH, 1, r.x, 7), 0);
    EXPECT_DOUBLE_EQ(numberIn(panel, PROFILE_CURSOR_TIME), r.x);
    EXPECT_NEAR(numberIn(panel, PROFILE_CURSOR_SPEED), r.speed, kTol) << "at " << r.x << " s";
  }
}

// After the acceleration is shown in a different unit, the readout at 0.05 s is still 5, taken
// from the plot and not recomputed from the converted input.
TEST_F(Calculator, CursorReadoutKeepsToThePlotAfterAUnitChangeUntilRecalculated) {
  enterFirstCase();
  ASSERT_EQ(hl::Choose(panel, PROFILE_ACC_UNIT, 1), 0);
  ASSERT_EQ(hl::MoveCursor(panel, PROFILE_GRAPH, 1, 0.05, 0), 0);
  EXPECT_NEAR(numberIn(panel, PROFILE_CURSOR_SPEED), 5, kTol);
}

TEST_F(Calculator, CursorReadoutOnATriangle) {
  enter(10, 0, 100, 0, 100, 0, 10000, 5000);
  // Triangle peak: each ramp covers 2500 pulses, so v²·10000/200 = 2500 gives v = √50; reaching
  // that speed at 100 r/s² takes √50/100 s.
  const double peak = std::sqrt(50.0), half = peak / 100;   // top speed, acceleration time
  const struct {
    double x, speed;
  } readouts[] = {{half / 2, peak / 2}, {half, peak}, {half * 1.5, peak / 2}, {half * 2, 0}};
  for (const auto& r : readouts) {
    ASSERT_EQ(hl::MoveCursor(panel, PROFILE_GRAPH, 1, r.x, 0), 0);
    EXPECT_NEAR(numberIn(panel, PROFILE_CURSOR_SPEED), r.speed, kTol) << "at " << r.x << " s";
  }
}

// The right-click fixes both axes to the whole profile: 0–1.2 s and 0–10 r/s. A later calculation
// returns only the time axis to autoscale, ending at the new last point, while the speed axis
// keeps 0–10 even though the new top speed is 20.
TEST_F(Calculator, RightClickShowsTheWholeProfileAndALaterCalculationRescalesOnlyTime) {
  enterFirstCase();
  rightClickGraph();
  int xMode = -1, yMode = -1;
  double xMin = -1, xMax = -1, yMin = -1, yMax = -1;
  GetAxisRange(panel, PROFILE_GRAPH, &xMode, &xMin, &xMax, &yMode, &yMin, &yMax);
  EXPECT_EQ(xMode, VAL_MANUAL);
  EXPECT_NEAR(xMin, 0, kTol);
  EXPECT_NEAR(xMax, 1.2, kTol);
  EXPECT_EQ(yMode, VAL_MANUAL);
  EXPECT_NEAR(yMin, 0, kTol);
  EXPECT_NEAR(yMax, 10, kTol);

  enter(20, 0, 100, 0, 100, 0, 10000, 10000);   // a shorter, faster move: total 0.3 s at 20 r/s
  GetAxisRange(panel, PROFILE_GRAPH, &xMode, &xMin, &xMax, &yMode, &yMin, &yMax);
  EXPECT_EQ(xMode, VAL_AUTOSCALE);
  EXPECT_NEAR(xMax, ProfPlotX[4], kTol);
  EXPECT_EQ(yMode, VAL_MANUAL);
  EXPECT_NEAR(yMin, 0, kTol);
  EXPECT_NEAR(yMax, 10, kTol);
}

// ----------------------------------------------------------------------------------------------
// Inputs that cannot give a profile
// ----------------------------------------------------------------------------------------------

TEST_F(Calculator, PanelRangesHoldTypedInputsAboveZero) {
  // Types 0 and then -5 into each input; the panel's ranges must keep every value above zero, so
  // the calculation that follows gives no popup and a finite total.
  const int inputs[] = {PROFILE_SPEED, PROFILE_ACC, PROFILE_DEC, PROFILE_PPR, PROFILE_DISTANCE};
  for (int input : inputs) {
    for (double typed : {0.0, -5.0}) {
      ASSERT_EQ(hl::Enter(panel, input, typed), 0);
      EXPECT_GT(numberIn(panel, input), 0) << "control " << input << " took " << typed;
    }
  }
  ASSERT_EQ(hl::Press(panel, PROFILE_CALC), 0);
  EXPECT_TRUE(view->Popups().empty());
  EXPECT_TRUE(std::isfinite(numberIn(panel, PROFILE_TOTAL_TIME)));
}

// Enter in any input field calculates with what the fields hold, as the calculate button does;
// Enter in a unit ring calculates nothing.
TEST_F(Calculator, EnterInAnInputFieldCalculates) {
  ASSERT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);
  const int inputs[] = {PROFILE_SPEED, PROFILE_ACC, PROFILE_DEC, PROFILE_PPR, PROFILE_DISTANCE};
  for (int input : inputs) {
    SCOPED_TRACE(input);
    // One revolution: a triangle of 0.2 s; ten: the panel file's 1.1 s.
    ASSERT_EQ(hl::Enter(panel, PROFILE_DISTANCE, 10000.0), 0);
    // The distance alternates between 10000 and 100000 before each Enter, so every Enter must
    // visibly change the total, from 1.1 s to 0.2 s and back.
    ASSERT_EQ(hl::EnterKey(panel, input), 0);
    EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 0.2, kTol);
    ASSERT_EQ(hl::Enter(panel, PROFILE_DISTANCE, 100000.0), 0);
    ASSERT_EQ(hl::EnterKey(panel, input), 0);
    EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);
  }
  ASSERT_EQ(hl::Enter(panel, PROFILE_DISTANCE, 10000.0), 0);
  // The distance is already 10000, so a calculation would give 0.2 s; a total still at 1.1 s
  // proves that Enter in the ring calculated nothing.
  ASSERT_EQ(hl::EnterKey(panel, PROFILE_SPEED_UNIT), 0);
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);
}

// One refused input: the control to set, the value to set it to, and a part of the text the popup
// must contain.
struct BadInput {
  const char* name;
  int control;
  double value;
  const char* says;
};
// For ramp_beyond_32_bits, 10²·10000/0.0001 = 1e10 pulses, far above 2147483647; the case after it
// sits just above that limit.
const BadInput kBadInputs[] = {
    {"zero_speed", PROFILE_SPEED, 0, "speed must be greater than 0"},
    {"negative_speed", PROFILE_SPEED, -10, "speed must be greater than 0"},
    {"zero_acceleration", PROFILE_ACC, 0, "acceleration must be greater than 0"},
    {"negative_deceleration", PROFILE_DEC, -100, "deceleration must be greater than 0"},
    {"zero_pulses_per_revolution", PROFILE_PPR, 0, "pulses per revolution must be at least 1"},
    {"zero_distance", PROFILE_DISTANCE, 0, "distance must be at least 1"},
    {"negative_distance", PROFILE_DISTANCE, -100000, "distance must be at least 1"},
    {"ramp_beyond_32_bits", PROFILE_ACC, 0.0001, "more than 2147483647 pulses"},
    {"ramp_just_beyond_32_bits", PROFILE_DEC, 1e6 / 2147483648.0 * 0.999999,
     "more than 2147483647 pulses"},
    {"speed_too_small_for_any_time", PROFILE_SPEED, 1e-320, "too small or too large"},
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class BadInputs : public Calculator, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AreRefusedWithAMessageAndTheLastProfileStands) {
  const BadInput& b = GetParam();
  enterFirstCase();
  // The right-click comes first, so the check at the end can see the manual axis mode left in
  // place.
  rightClickGraph();
  // Set from code, as a unit conversion would: the panel's ranges do not apply here.
  ASSERT_EQ(SetCtrlVal(panel, b.control, b.value), 0);
  ASSERT_EQ(hl::Press(panel, PROFILE_CALC), 0);

  // Exactly one popup must appear. The total, the stored speed and acceleration, and the trace
  // ending at 1.2 s must all still be the first case's.
  auto popups = view->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(popups[0].request.text.find(b.says), std::string::npos) << popups[0].request.text;
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 1.1, kTol);
  EXPECT_NEAR(ProfSpeed, 10, kTol);
  EXPECT_NEAR(ProfAcc, 100, kTol);
  Trace t = traceOnGraph(panel);
  ASSERT_EQ(t.count, 1);
  EXPECT_NEAR(t.x[4], 1.2, kTol);
  int xMode = -1;
  GetAxisRange(panel, PROFILE_GRAPH, &xMode, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(xMode, VAL_MANUAL);   // the refused calculation touched nothing
}

INSTANTIATE_TEST_SUITE_P(Calculator, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calculator, LargestRampInside32BitsIsComputed) {
  // speed² / deceleration = 2,147,483,647.5 pulses truncates to the largest signed 32-bit value.
  enter(10, 0, 100, 0, 1e6 / 2147483647.5, 0, 10000, 2147483647);
  EXPECT_TRUE(view->Popups().empty());
  EXPECT_EQ(ProfDecDist2, 2147483647);
  int decDist = 0;
  GetCtrlVal(panel, PROFILE_DEC_DIST, &decDist);
  // Half of 2147483647, truncated.
  EXPECT_EQ(decDist, 1073741823);
  EXPECT_TRUE(std::isfinite(numberIn(panel, PROFILE_TOTAL_TIME)));
}

// Worked numbers: 10²·8192/0.0009765625 = 838,860,800 pulses per ramp, half of which is
// 419,430,400. Each ramp lasts 10240 s. The 361,139,200 pulses left, at 81920 pulses/s, take
// 4408.4375 s, for a total of 24888.4375 s.
TEST_F(Calculator, ShapeDecisionHoldsBeyondTwiceTheLargest32BitDistance) {
  // Ramps of 838,860,800 pulses each fit a move of 1.2e9 pulses; twice that distance does not
  // fit in 32 bits, and a wrapped comparison would call the move a triangle.
  enter(10, 0, 0.0009765625, 0, 0.0009765625, 0, 8192, 1200000000);
  EXPECT_TRUE(view->Popups().empty());
  int accDist = 0, decDist = 0;
  GetCtrlVal(panel, PROFILE_ACC_DIST, &accDist);
  GetCtrlVal(panel, PROFILE_DEC_DIST, &decDist);
  EXPECT_EQ(accDist, 419430400);
  EXPECT_EQ(decDist, 419430400);
  EXPECT_NEAR(numberIn(panel, PROFILE_MAX_SPEED), 10, kTol);
  EXPECT_NEAR(numberIn(panel, PROFILE_TOTAL_TIME), 24888.4375, kTol);
}

// ----------------------------------------------------------------------------------------------
// Showing and hiding
// ----------------------------------------------------------------------------------------------

TEST_F(Calculator, CloseButtonAndWindowCloseHideThePanel) {
  // Starts at -1, so a failed attribute read matches neither 0 nor 1.
  auto visible = [&] {
    int v = -1;
    GetPanelAttribute(panel, ATTR_VISIBLE, &v);
    return v;
  };
  EXPECT_EQ(visible(), 1);
  ASSERT_EQ(hl::Press(panel, PROFILE_QUIT), 0);
  EXPECT_EQ(visible(), 0);
  ShowProfilePanel(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(visible(), 1);
  // hl::Close closes the window the way a user would; like the close button, it must hide the
  // panel rather than unload it, since the panel is shown again afterwards.
  ASSERT_EQ(hl::Close(panel), 0);
  EXPECT_EQ(visible(), 0);
  ShowProfilePanel(0, 0, EVENT_LEFT_CLICK, nullptr, 0, 0);   // only a commit shows it
  EXPECT_EQ(visible(), 0);
}

}  // namespace
