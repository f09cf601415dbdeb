// The trajectory calculator panel: inputs with unit rings, the computed distances, speed and
// times, and the time-velocity plot with a cursor readout.
#include "profile/profile.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Torvexa.h"
#include "platform/userint.h"
#include "common/common.h"

int ProfilePanel = 0;

double ProfSpeed = 0, ProfAcc = 0, ProfDec = 0;
int ProfSpeedUnit = 1, ProfAccUnit = 1, ProfDecUnit = 1;
unsigned short ProfPulsePerRev = 0;
int ProfDistance = 0;
double ProfSpeedPulse = 0, ProfAccPulse = 0, ProfDecPulse = 0;
int ProfAccDist2 = 0, ProfDecDist2 = 0;
int ProfAccDist = 0, ProfDecDist = 0, ProfConstDist = 0;
double ProfMaxSpeed = 0;
double ProfAccTime = 0, ProfDecTime = 0, ProfTotalTime = 0;
double ProfPlotX[5] = {};
double ProfPlotY[5] = {};
int ProfPlotted = 0;
int ProfilePlot = 0;

namespace {

constexpr int kCursor = 1;
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

struct Text {
  const char* en;
  const char* cn;
};

const char* inLanguage(const Text& t) { return LangIsChinese() ? t.cn : t.en; }

constexpr Text kTitle{"Trajectory calculator", "运动轨迹计算器"};
constexpr Text kBadSpeed{"The speed must be greater than 0.", "速度必须大于 0。"};
constexpr Text kBadAcc{"The acceleration must be greater than 0.", "加速度必须大于 0。"};
constexpr Text kBadDec{"The deceleration must be greater than 0.", "减速度必须大于 0。"};
constexpr Text kBadPpr{"The pulses per revolution must be at least 1.", "每转脉冲数必须至少为 1。"};
constexpr Text kBadDistance{"The distance must be at least 1 pulse.", "移动距离必须至少为 1 个脉冲。"};
constexpr Text kTooLong{
    "Speed squared over acceleration or deceleration comes to more than 2147483647 pulses: lower the speed or "
    "the pulses per revolution, or raise the acceleration or deceleration.",
    "速度的平方除以加速度或减速度超过 2147483647 个脉冲：请降低速度或每转脉冲数，或提高加速度或减速度。"};
constexpr Text kOutOfRange{"The inputs are too small or too large to compute a profile.",
                           "输入值过小或过大，无法计算运动轨迹。"};

struct Inputs {
  double speed, acc, dec;   // per-second units
  unsigned short ppr;
  int distance;
};

// Why these inputs cannot give a profile (division by zero, infinite times, distances beyond
// the signed 32-bit integers the calculation works in), or nullptr when they can.
const Text* refusal(const Inputs& in) {
  if (!(in.speed > 0)) return &kBadSpeed;
  if (!(in.acc > 0)) return &kBadAcc;
  if (!(in.dec > 0)) return &kBadDec;
  if (in.ppr < 1) return &kBadPpr;
  if (in.distance < 1) return &kBadDistance;
  const double vP = in.speed * in.ppr, aP = in.acc * in.ppr, dP = in.dec * in.ppr;
  if (!std::isfinite(vP) || !std::isfinite(aP) || !std::isfinite(dP)) return &kOutOfRange;
  if (!((vP / aP) * vP < kInt32Max + 1) || !((vP / dP) * vP < kInt32Max + 1)) return &kTooLong;
  // The phase times and the highest triangle speed must stay finite too.
  if (!std::isfinite(vP / aP + vP / dP + in.distance / vP) || !std::isfinite(2 * dP * in.distance))
    return &kOutOfRange;
  return nullptr;
}

// Rounds toward zero into a signed 32-bit integer (callers keep the value in range).
int truncated(double v) { return static_cast<int>(v); }

// The speed at time x on the plotted profile.
double speedAt(double x) {
  if (x < ProfPlotX[1]) return ProfAcc * x;
  if (x <= ProfPlotX[2]) return ProfPlotY[1];
  if (x < ProfPlotX[3]) return (ProfPlotX[3] - x) / ProfDecTime * ProfPlotY[1];
  return 0;
}

}  // namespace

void InitProfilePanel() {
  ProfilePanel = LoadPanel(MainPanel, UIR_FILE, PANEL_PROFILE);
  if (ProfilePanel < 0) return;   // start-up goes on without the calculator
  Profile_TCalc();
}

void Profile_TCalc() {
  GetCtrlVal(ProfilePanel, PROFILE_SPEED_UNIT, &ProfSpeedUnit);
  GetCtrlVal(ProfilePanel, PROFILE_ACC_UNIT, &ProfAccUnit);
  GetCtrlVal(ProfilePanel, PROFILE_DEC_UNIT, &ProfDecUnit);
  double speed = 0, acc = 0, dec = 0;
  GetCtrlVal(ProfilePanel, PROFILE_SPEED, &speed);
  GetCtrlVal(ProfilePanel, PROFILE_ACC, &acc);
  GetCtrlVal(ProfilePanel, PROFILE_DEC, &dec);
  Inputs in{speed / ProfSpeedUnit, acc / ProfAccUnit, dec / ProfDecUnit, 0, 0};
  GetCtrlVal(ProfilePanel, PROFILE_PPR, &in.ppr);
  GetCtrlVal(ProfilePanel, PROFILE_DISTANCE, &in.distance);
  // Refused inputs leave the state, the outputs and the trace of the last profile in place, so
  // the cursor readout keeps matching what is drawn.
  if (const Text* why = refusal(in)) {
    MessagePopup(inLanguage(kTitle), inLanguage(*why));
    return;
  }

  ProfSpeed = in.speed;
  ProfAcc = in.acc;
  ProfDec = in.dec;
  ProfPulsePerRev = in.ppr;
  const double ppr = ProfPulsePerRev;
  ProfAccPulse = ProfAcc * ppr;
  ProfDecPulse = ProfDec * ppr;
  ProfSpeedPulse = ProfSpeed * ppr;
  ProfDistance = in.distance;

  const double vP = ProfSpeedPulse, aP = ProfAccPulse, dP = ProfDecPulse;
  ProfAccDist2 = truncated((vP / aP) * vP);
  ProfDecDist2 = truncated((vP / dP) * vP);

  // Compared in 64 bits: both sides fit there, where a 32-bit sum could wrap.
  const bool triangle = int64_t(ProfAccDist2) + ProfDecDist2 > 2 * int64_t(ProfDistance);
  if (triangle) {
    ProfDecDist = truncated((aP / (aP + dP)) * ProfDistance);
    ProfAccDist = ProfDistance - ProfDecDist;
    ProfMaxSpeed = std::sqrt(2 * dP * ProfDecDist) / ppr;
    ProfAccTime = ProfMaxSpeed / ProfAcc;
    ProfDecTime = ProfMaxSpeed / ProfDec;
    ProfTotalTime = ProfAccTime + ProfDecTime;
  } else {
    ProfAccDist = ProfAccDist2 >> 1;
    ProfDecDist = ProfDecDist2 >> 1;
    ProfMaxSpeed = ProfSpeed;
    ProfAccTime = ProfSpeed / ProfAcc;
    ProfDecTime = ProfSpeed / ProfDec;
    ProfConstDist = ProfDistance - ProfAccDist - ProfDecDist;
    ProfTotalTime = (ProfAccTime + ProfDecTime) + ProfConstDist / vP;
  }

  SetCtrlAttribute(ProfilePanel, PROFILE_ACC_DIST, ATTR_CTRL_VAL, ProfAccDist);
  SetCtrlAttribute(ProfilePanel, PROFILE_DEC_DIST, ATTR_CTRL_VAL, ProfDecDist);
  SetCtrlAttribute(ProfilePanel, PROFILE_MAX_SPEED, ATTR_CTRL_VAL, ProfMaxSpeed);
  SetCtrlAttribute(ProfilePanel, PROFILE_ACC_TIME, ATTR_CTRL_VAL, ProfAccTime);
  SetCtrlAttribute(ProfilePanel, PROFILE_DEC_TIME, ATTR_CTRL_VAL, ProfDecTime);
  SetCtrlAttribute(ProfilePanel, PROFILE_TOTAL_TIME, ATTR_CTRL_VAL, ProfTotalTime);

  // The fifth point carries the zero line on after the stop for one acceleration time.
  const double x[5] = {0, ProfAccTime, ProfTotalTime - ProfDecTime, ProfTotalTime, ProfTotalTime + ProfAccTime};
  const double y[5] = {0, ProfMaxSpeed, ProfMaxSpeed, 0, 0};
  for (int i = 0; i < 5; ++i) {
    ProfPlotX[i] = x[i];
    ProfPlotY[i] = y[i];
  }

  // Only the time axis follows the new trace; a y range the engineer fixed stays.
  SetAxisScalingMode(ProfilePanel, PROFILE_GRAPH, VAL_XAXIS, VAL_AUTOSCALE, 0, 0);
  if (ProfPlotted == 1) DeleteGraphPlot(ProfilePanel, PROFILE_GRAPH, ProfilePlot, VAL_IMMEDIATE_DRAW);
  ProfilePlot = PlotXY(ProfilePanel, PROFILE_GRAPH, ProfPlotX, ProfPlotY, 5, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE,
                       VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
  SetPlotAttribute(ProfilePanel, PROFILE_GRAPH, ProfilePlot, ATTR_PLOT_LG_TEXT, "time-velocity");
  ProfPlotted = 1;
}

int ShowProfilePanel(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) DisplayPanel(ProfilePanel);
  return 0;
}
TORVEXA_CALLBACK(ShowProfilePanel);

int QuitProfileCalc(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(ProfilePanel);
  return 0;
}
TORVEXA_CALLBACK(QuitProfileCalc);

int ProfileCalc(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) Profile_TCalc();
  return 0;
}
TORVEXA_CALLBACK(ProfileCalc);

// A unit ring changed: the shown value is converted so that it stands for the same quantity in
// the new unit. Nothing is recomputed, and the calculation's own variables are left alone, so
// the cursor readout keeps to the plotted profile until the next calculation.
int Unitchange(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int* unit = nullptr;
  int input = 0;
  switch (control) {
    case PROFILE_SPEED_UNIT: unit = &ProfSpeedUnit; input = PROFILE_SPEED; break;
    case PROFILE_ACC_UNIT: unit = &ProfAccUnit; input = PROFILE_ACC; break;
    case PROFILE_DEC_UNIT: unit = &ProfDecUnit; input = PROFILE_DEC; break;
    default: return 0;
  }
  int ringValue = *unit;
  GetCtrlVal(ProfilePanel, control, &ringValue);
  // Picking the unit already in force must not convert the value a second time.
  if (ringValue == *unit) return 0;
  *unit = ringValue;
  double shown = 0;
  GetCtrlVal(ProfilePanel, input, &shown);
  shown = ringValue == 60 ? shown * 60 : shown / 60;
  SetCtrlAttribute(ProfilePanel, input, ATTR_CTRL_VAL, shown);
  return 0;
}
TORVEXA_CALLBACK(Unitchange);

int updatemaker(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) {
    double x = 0, y = 0;
    GetGraphCursor(ProfilePanel, PROFILE_GRAPH, kCursor, &x, &y);
    SetCtrlVal(ProfilePanel, PROFILE_CURSOR_TIME, x);
    SetCtrlVal(ProfilePanel, PROFILE_CURSOR_SPEED, speedAt(x));
  } else if (event == EVENT_RIGHT_CLICK) {
    // Back to the whole profile: the move and its trailing zero line, from standstill to top speed.
    SetAxisRange(ProfilePanel, PROFILE_GRAPH, VAL_MANUAL, 0, ProfPlotX[4], VAL_MANUAL, 0, ProfPlotY[1]);
  }
  return 0;
}
TORVEXA_CALLBACK(updatemaker);

int MVPROFILECB(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(ProfilePanel);
  return 0;
}
TORVEXA_CALLBACK(MVPROFILECB);
