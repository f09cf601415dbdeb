// The scope's two cursors: each one labelled with its time and both channels' samples there,
// the differences between them, and a right click that brings back the view of the last plot.
//
// The graph reports a cursor's x on its axis, in milliseconds; the sample under it is that time
// divided by the time base, held to the samples drawn, so a cursor never reads a sample of an
// older capture or one outside the arrays.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Torvexa.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/scope.h"

namespace {

constexpr int kCursors = 2;
constexpr int kAnnotations = 4;  // 1, 2: cursor 1's channels 1 and 2; 3, 4: cursor 2's

struct CursorReading {
  double x = 0, y = 0;  // on the axes: x in milliseconds
  int ch1 = 0, ch2 = 0;
};

// The sample index at time x. The time base is kept in single precision, so a cursor standing
// on a sample can lie a hair before it: a ten-thousandth of a sample of slack reads it.
int SampleAt(double x, float timeBase, int samples) {
  const double perSample = timeBase > 0 ? timeBase : 1.0;
  const double index = std::floor(x / perSample + 1e-4);
  if (!(index >= 0)) return 0;
  return static_cast<int>(std::min(index, static_cast<double>(samples - 1)));
}

void Caption(int panel, int control, int annotation, const CursorReading& c, int value) {
  char text[50];
  std::snprintf(text, sizeof text, "(%.3lf,%d)", c.x, value);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_XVALUE, c.x);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_YVALUE, c.y);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_CAPTION, text);
}

void ShowReadout(int panel, int control) {
  CursorReading c[kCursors];
  for (int k = 0; k < kCursors; ++k) GetGraphCursor(panel, control, k + 1, &c[k].x, &c[k].y);
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    // Before any capture there is no sample: the readout shows 0.
    if (ScopePlotSamples > 0)
      for (CursorReading& r : c) {
        const int i = SampleAt(r.x, ScopeTimeBase, ScopePlotSamples);
        r.ch1 = Ch1Data[i];
        r.ch2 = Ch2Data[i];
      }
  }
  Caption(panel, control, 1, c[0], c[0].ch1);
  Caption(panel, control, 2, c[0], c[0].ch2);
  Caption(panel, control, 3, c[1], c[1].ch1);
  Caption(panel, control, 4, c[1], c[1].ch2);
  SetCtrlVal(panel, SCOPE_CURSOR_DCH1, static_cast<double>(c[1].ch1) - c[0].ch1);
  SetCtrlVal(panel, SCOPE_CURSOR_DCH2, static_cast<double>(c[1].ch2) - c[0].ch2);
  SetCtrlVal(panel, SCOPE_CURSOR_DT, c[1].x - c[0].x);
}

void RestoreAxisRange(int panel, int control) {
  ScopeRange r;
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    r = ScopeAxisRange;
  }
  SetAxisRange(panel, control, VAL_MANUAL, r.xMin, r.xMax, VAL_MANUAL, r.yMin, r.yMax);
}

}  // namespace

void InitScopeCursors() {
  // Channel 1's caption above the cursor's point, channel 2's below it, so the two never overlap.
  constexpr int kAbove = -6, kBelow = 16, kRight = 6;
  for (int k = 0; k < kAnnotations; ++k)
    AddGraphAnnotation(ScopePanel, SCOPE_GRAPH, 0, 0, "", kRight, k % 2 == 0 ? kAbove : kBelow);
}

int updateScope(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) ShowReadout(panel, control);
  else if (event == EVENT_RIGHT_CLICK) RestoreAxisRange(panel, control);
  return 0;
}
TORVEXA_CALLBACK(updateScope);
