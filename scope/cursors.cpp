// The scope's two cursors: each one labelled with its time and both channels' samples there,
// the differences between them, and a right click that brings back the view of the last plot.
//
// A cursor lives in the traces' own units: its x is a sample index (the graph's x-axis gain turns
// it into milliseconds on screen), so it stays on the samples it was put on whatever the time
// base. The sample under it is x truncated, held to the samples drawn, so a cursor never reads a
// sample of an older capture or one outside the arrays. Each new plot brings both cursors onto
// its traces and reads them again.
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
  double x = 0, y = 0;  // on the graph: x a sample index, y on the active y axis
  double ms = 0;
  int ch1 = 0, ch2 = 0;
};

int SampleAt(double x, int samples) {
  const double index = std::floor(x);
  if (!(index >= 0)) return 0;
  return static_cast<int>(std::min(index, static_cast<double>(samples - 1)));
}

void Caption(int panel, int control, int annotation, const CursorReading& c, int value) {
  char text[50];
  std::snprintf(text, sizeof text, "(%.3lf,%d)", c.ms, value);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_XVALUE, c.x);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_YVALUE, c.y);
  SetAnnotationAttribute(panel, control, annotation, ATTR_ANNOTATION_CAPTION, text);
}

void ShowReadout(int panel, int control) {
  CursorReading c[kCursors];
  for (int k = 0; k < kCursors; ++k) GetGraphCursor(panel, control, k + 1, &c[k].x, &c[k].y);
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    // Before any capture the axis reads the sample index itself, and there is no sample: 0.
    const double perSample = ScopePlotSamples > 0 ? ScopeTimeBase : 1.0;
    for (CursorReading& r : c) {
      r.ms = r.x * perSample;
      if (ScopePlotSamples == 0) continue;
      const int i = SampleAt(r.x, ScopePlotSamples);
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
  SetCtrlVal(panel, SCOPE_CURSOR_DT, c[1].ms - c[0].ms);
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

void ScopeCursorsOntoCapture() {
  CursorReading was[kCursors], on[kCursors];
  for (int k = 0; k < kCursors; ++k) GetGraphCursor(ScopePanel, SCOPE_GRAPH, k + 1, &was[k].x, &was[k].y);
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    if (ScopePlotSamples == 0) return;
    for (int k = 0; k < kCursors; ++k) {
      // A cursor past the last sample is brought to it. One above or below the new traces' range
      // is put on channel 2's trace, whose axis the plot leaves active, so both cursors stand
      // where they can be seen and taken.
      const double x = was[k].x, y = was[k].y;
      on[k].x = std::isfinite(x) ? std::clamp(x, 0.0, static_cast<double>(ScopePlotSamples - 1)) : 0.0;
      on[k].y = y >= ScopeAxisRange.yMin && y <= ScopeAxisRange.yMax ? y : Ch2Data[SampleAt(on[k].x, ScopePlotSamples)];
    }
  }
  // A cursor already on the traces is left alone: a person may be moving it meanwhile.
  for (int k = 0; k < kCursors; ++k)
    if (on[k].x != was[k].x || on[k].y != was[k].y) SetGraphCursor(ScopePanel, SCOPE_GRAPH, k + 1, on[k].x, on[k].y);
  ShowReadout(ScopePanel, SCOPE_GRAPH);
}

int updateScope(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) ShowReadout(panel, control);
  else if (event == EVENT_RIGHT_CLICK) RestoreAxisRange(panel, control);
  return 0;
}
TORVEXA_CALLBACK(updateScope);
