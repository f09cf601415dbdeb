// The scope's last capture, shared by the sampling thread, the step test, the graph files and the
// cursor readout. One lock keeps a capture whole: whoever shows a new one replaces samples,
// traces and time base in one step, so two captures shown at once never leave four traces or
// one capture's samples under the other's time base.
//
// Each plot sets every title, scale and legend of the graph itself, so nothing an earlier plot of
// another kind set stays behind.
#include "scope/capture.h"

#include <algorithm>
#include <string>

#include "Torvexa.h"
#include "platform/userint.h"
#include "scope/scope.h"

int32_t Ch1Data[SCOPE_MAX_SAMPLES] = {};
int32_t Ch2Data[SCOPE_MAX_SAMPLES] = {};
int ScopePlotSamples = 0;
ScopeCaptureKind ScopePlotKind = ScopeCaptureKind::Signals;
float ScopeTimeBase = 0;
int ScopePlot1 = 0, ScopePlot2 = 0;
int ScopePlotCount = 0;
ScopeRange ScopeAxisRange = {VAL_MANUAL, 0, 99, VAL_MANUAL, 0, 100};
std::mutex ScopeCaptureLock;

std::atomic<int> SampleNum{400};
std::atomic<int> SampleBlocks{16};
std::atomic<int> SampleAtReg1600{1};

namespace {

constexpr int kChannel1Colour = VAL_RED;
constexpr int kChannel2Colour = VAL_YELLOW;
constexpr const char* kStepLegend1 = "Current for a given";
constexpr const char* kStepLegend2 = "Current step response";
constexpr const char* kStepAxisTitle = "Current (mA)";

struct AxisTitles {
  std::string x, left, right;
};
AxisTitles PanelTitles;  // set on the main thread before any capture can be shown

// How a kind of capture is drawn.
struct TraceStyle {
  int pointFrequency;
  bool showNames;      // the legends also go into SCOPE_CH1_NAME / SCOPE_CH2_NAME
  AxisTitles titles;
  // Both channels measure one quantity: both y axes span both traces, so a level reads the same
  // against either axis. Otherwise each axis fits its own trace.
  bool sharedYScale;
};

TraceStyle StyleOf(ScopeCaptureKind kind) {
  if (kind == ScopeCaptureKind::CurrentStep) return {1, false, {PanelTitles.x, kStepAxisTitle, kStepAxisTitle}, true};
  return {100, true, PanelTitles, false};
}

// One trace on the given y axis, which is left active for what follows.
int plotChannel(int axis, const int32_t* samples, int count, const char* name, const std::string& title,
                int nameControl, int colour, const TraceStyle& style) {
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_ACTIVE_YAXIS, axis);
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_YAXIS_VISIBLE, 1);
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_YNAME, title.c_str());
  SetAxisScalingMode(ScopePanel, SCOPE_GRAPH, axis, VAL_AUTOSCALE, 0, 0);
  const int plot = PlotY(ScopePanel, SCOPE_GRAPH, samples, count, VAL_INTEGER, VAL_THIN_LINE, VAL_NO_POINT,
                         VAL_SOLID, style.pointFrequency, colour);
  SetPlotAttribute(ScopePanel, SCOPE_GRAPH, plot, ATTR_PLOT_LG_TEXT, name);
  if (style.showNames) SetCtrlVal(ScopePanel, nameControl, name);
  return plot;
}

void Show(ScopeCaptureKind kind, const int32_t* ch1, const int32_t* ch2, int count, const char* name1,
          const char* name2, float timeBase) {
  const TraceStyle style = StyleOf(kind);
  count = std::clamp(count, 0, SCOPE_MAX_SAMPLES);
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    std::copy_n(ch1, count, Ch1Data);
    std::copy_n(ch2, count, Ch2Data);
    ScopePlotSamples = count;
    ScopePlotKind = kind;
    if (ScopePlotCount == 2) {
      DeleteGraphPlot(ScopePanel, SCOPE_GRAPH, ScopePlot1, VAL_IMMEDIATE_DRAW);
      DeleteGraphPlot(ScopePanel, SCOPE_GRAPH, ScopePlot2, VAL_IMMEDIATE_DRAW);
      ScopePlotCount = 0;
    }
    SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_XNAME, style.titles.x.c_str());
    SetAxisScalingMode(ScopePanel, SCOPE_GRAPH, VAL_XAXIS, VAL_AUTOSCALE, 0, 0);
    ScopePlot1 = plotChannel(VAL_LEFT_YAXIS, Ch1Data, count, name1, style.titles.left, SCOPE_CH1_NAME,
                             kChannel1Colour, style);
    ScopePlot2 = plotChannel(VAL_RIGHT_YAXIS, Ch2Data, count, name2, style.titles.right, SCOPE_CH2_NAME,
                             kChannel2Colour, style);
    if (style.sharedYScale && count > 0) {
      const auto [lo1, hi1] = std::minmax_element(Ch1Data, Ch1Data + count);
      const auto [lo2, hi2] = std::minmax_element(Ch2Data, Ch2Data + count);
      double lo = std::min(*lo1, *lo2), hi = std::max(*hi1, *hi2);
      if (lo == hi) lo -= 1, hi += 1;  // a flat line still gets a range, as autoscaling gives it
      SetAxisScalingMode(ScopePanel, SCOPE_GRAPH, VAL_LEFT_YAXIS, VAL_MANUAL, lo, hi);
      SetAxisScalingMode(ScopePanel, SCOPE_GRAPH, VAL_RIGHT_YAXIS, VAL_MANUAL, lo, hi);
    }
    // The data's x stays the sample index; the gain makes the axis read in milliseconds.
    ScopeTimeBase = timeBase;
    SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_XAXIS_GAIN, static_cast<double>(timeBase));
    ScopeRange& r = ScopeAxisRange;
    GetAxisRange(ScopePanel, SCOPE_GRAPH, &r.xMode, &r.xMin, &r.xMax, &r.yMode, &r.yMin, &r.yMax);
    ScopePlotCount = 2;
  }
  ScopeCursorsOntoCapture();
}

}  // namespace

void ScopeShowCapture(const int32_t* ch1, const int32_t* ch2, int count, const char* name1, const char* name2,
                      float timeBase) {
  Show(ScopeCaptureKind::Signals, ch1, ch2, count, name1, name2, timeBase);
}

void ScopeShowStepTest(const int32_t* command, const int32_t* measured, int count, float timeBase) {
  Show(ScopeCaptureKind::CurrentStep, command, measured, count, kStepLegend1, kStepLegend2, timeBase);
}

void ScopeKeepPanelAxisTitles() {
  auto title = [](int attribute) {
    char text[256] = "";
    GetCtrlAttribute(ScopePanel, SCOPE_GRAPH, attribute, text);
    return std::string(text);
  };
  int active = VAL_LEFT_YAXIS;
  GetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_ACTIVE_YAXIS, &active);
  PanelTitles.x = title(ATTR_XNAME);
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  PanelTitles.left = title(ATTR_YNAME);
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
  PanelTitles.right = title(ATTR_YNAME);
  SetCtrlAttribute(ScopePanel, SCOPE_GRAPH, ATTR_ACTIVE_YAXIS, active);
}

std::string ScopeSignalLabel(int ring) {
  int index = -1;
  char label[256] = "";
  if (GetCtrlIndex(ScopePanel, ring, &index) >= 0 && index >= 0) GetLabelFromIndex(ScopePanel, ring, index, label);
  return label;
}
