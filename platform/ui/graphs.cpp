// Graphs: plots, axes, cursors and annotations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/ui/internal.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace {

// Looks up the control under the caller's lock and yields its graph; when the control is missing
// or is not a graph, it returns null and findControlOfKind sets *err.
Graph* graphOf(Lock& l, int panel, int control, int* err) {
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_GRAPH}, err);
  return c ? c->graph.get() : nullptr;
}

// Converts n elements of the given numeric type into doubles in *out. A negative n gives an empty
// vector. An unknown type returns false and leaves *out resized but only partly filled.
bool readArray(const void* data, int n, int dataType, std::vector<double>* out) {
  out->resize(std::max(0, n));
  for (int i = 0; i < n; ++i) {
    double v;
    switch (dataType) {
      case VAL_CHAR: v = static_cast<const int8_t*>(data)[i]; break;
      case VAL_UNSIGNED_CHAR: v = static_cast<const uint8_t*>(data)[i]; break;
      case VAL_SHORT_INTEGER: v = static_cast<const int16_t*>(data)[i]; break;
      case VAL_UNSIGNED_SHORT_INTEGER: v = static_cast<const uint16_t*>(data)[i]; break;
      case VAL_INTEGER: v = static_cast<const int32_t*>(data)[i]; break;
      case VAL_UNSIGNED_INTEGER: v = static_cast<const uint32_t*>(data)[i]; break;
      case VAL_INT64: v = double(static_cast<const int64_t*>(data)[i]); break;
      case VAL_FLOAT: v = static_cast<const float*>(data)[i]; break;
      case VAL_DOUBLE: v = static_cast<const double*>(data)[i]; break;
      default: return false;
    }
    (*out)[i] = v;
  }
  return true;
}

int addPlot(int panel, int control, const void* x, const void* y, int n, int xType, int yType, int plotStyle,
            int pointStyle, int lineStyle, int pointFrequency, int color) {
  // An x array must come with a valid type and no x array with a negative type; PlotY passes -1
  // for this. These checks run before any lock is taken.
  if (!y || n < 0 || (x == nullptr) != (xType < 0)) return UIE_BAD_VALUE;
  Plot plot;
  // Both arrays are converted before the lock, and a bad type in either one rejects the whole
  // plot. Both get the same n, so plot.x is either empty or as long as plot.y.
  if (!readArray(y, n, yType, &plot.y) || (x && !readArray(x, n, xType, &plot.x))) return UIE_BAD_VALUE;
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // Handles come from a per-graph counter that only grows here, so a handle freed by
  // DeleteGraphPlot is not handed out again. The plot stays bound to whichever y axis is active
  // right now.
  plot.handle = g->nextPlotHandle++;
  plot.yAxis = g->activeYAxis;
  plot.plotStyle = plotStyle;
  plot.pointStyle = pointStyle;
  plot.lineStyle = lineStyle;
  plot.pointFrequency = pointFrequency;
  plot.color = color;
  g->plots.push_back(std::move(plot));
  l.changed(panel, control);
  // The plot was just pushed, so back() is the new plot and its handle is the return value.
  return g->plots.back().handle;
}

// Linear search by handle. The pointer points into the plots vector and becomes stale after any
// later push_back or erase.
Plot* findPlot(Graph& g, int handle) {
  for (auto& p : g.plots)
    if (p.handle == handle) return &p;
  return nullptr;
}

// The range of the data drawn against an axis: x in shown units (index or x times the gain).
void dataRange(const Graph& g, int axis, double* lo, double* hi) {
  // Starts with an empty range (+inf, -inf) so that the first value sets both ends.
  double mn = std::numeric_limits<double>::infinity(), mx = -mn;
  for (const Plot& p : g.plots) {
    // Every plot counts toward the x range, but only plots bound to this y axis count toward a y
    // range.
    if (axis != VAL_XAXIS && p.yAxis != axis) continue;
    std::size_t n = p.y.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Without an x array a point's x is its index. For example, three points with gain 0.5 give
      // x values 0, 0.5 and 1.0.
      double v = axis == VAL_XAXIS ? (p.x.empty() ? double(i) : p.x[i]) * g.xAxis.gain : p.y[i];
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
  }
  // With no points the range falls back to 0..10. A single repeated value such as 5 is widened to
  // 4..6 so the range never has zero width.
  if (mn > mx) {
    mn = 0;
    mx = 10;
  } else if (mn == mx) {
    mn -= 1;
    mx += 1;
  }
  *lo = mn;
  *hi = mx;
}

// Returns null for any id other than the three axes; callers turn that into UIE_BAD_VALUE.
Axis* axisOf(Graph& g, int axis) {
  switch (axis) {
    case VAL_XAXIS: return &g.xAxis;
    case VAL_LEFT_YAXIS: return &g.leftY;
    case VAL_RIGHT_YAXIS: return &g.rightY;
    default: return nullptr;
  }
}

// An autoscaled axis reports the current extent of the data, and a manual axis reports its stored
// limits.
void shownRange(const Graph& g, const Axis& a, int axis, double* lo, double* hi) {
  if (a.mode == VAL_AUTOSCALE) dataRange(g, axis, lo, hi);
  else {
    *lo = a.min;
    *hi = a.max;
  }
}

}  // namespace

int PlotY(int panel, int control, const void* yArray, int numberOfPoints, int yDataType, int plotStyle,
          int pointStyle, int lineStyle, int pointFrequency, int color) {
  return addPlot(panel, control, nullptr, yArray, numberOfPoints, -1, yDataType, plotStyle, pointStyle, lineStyle,
                 pointFrequency, color);
}

int PlotXY(int panel, int control, const void* xArray, const void* yArray, int numberOfPoints, int xDataType,
           int yDataType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color) {
  if (!xArray) return UIE_BAD_VALUE;
  return addPlot(panel, control, xArray, yArray, numberOfPoints, xDataType, yDataType, plotStyle, pointStyle,
                 lineStyle, pointFrequency, color);
}

int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // Clearing all plots does not reset nextPlotHandle.
  if (plotHandle == VAL_ALL_PLOTS) {
    g->plots.clear();
  } else {
    auto it = std::find_if(g->plots.begin(), g->plots.end(), [&](const Plot& p) { return p.handle == plotHandle; });
    if (it == g->plots.end()) return UIE_BAD_PLOT;
    g->plots.erase(it);
  }
  (void)refresh;   // every change is drawn at the view's next drain
  l.changed(panel, control);
  return 0;
}

namespace {
// Only the legend text and trace colour can be set, and the value's kind (text or number) must
// match the attribute.
int setPlot(int panel, int control, int plotHandle, int attr, const AttrValue& a) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  Plot* p = findPlot(*g, plotHandle);
  if (!p) return UIE_BAD_PLOT;
  if (attr == ATTR_PLOT_LG_TEXT) {
    if (!a.isText) return UIE_BAD_ATTRIBUTE;
    p->legend = a.value.text;
  } else if (attr == ATTR_TRACE_COLOR) {
    if (a.isText) return UIE_BAD_ATTRIBUTE;
    // The number is truncated to int.
    p->color = static_cast<int>(a.value.number);
  } else {
    return UIE_BAD_ATTRIBUTE;
  }
  l.changed(panel, control);
  return 0;
}
}  // namespace

int SetPlotAttribute(int panel, int control, int plotHandle, int attribute, int value) {
  return setPlot(panel, control, plotHandle, attribute, AttrValue::of(value));
}
int SetPlotAttribute(int panel, int control, int plotHandle, int attribute, const char* value) {
  // A null string is stored as an empty legend.
  return setPlot(panel, control, plotHandle, attribute, AttrValue::of(std::string(value ? value : "")));
}
int GetPlotAttribute(int panel, int control, int plotHandle, int attribute, char* value, std::size_t size) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  Plot* p = findPlot(*g, plotHandle);
  if (!p) return UIE_BAD_PLOT;
  if (attribute != ATTR_PLOT_LG_TEXT) return UIE_BAD_ATTRIBUTE;
  // Only the legend text can be read; the return value and any truncation come from copyText.
  return copyText(p->legend, value, size);
}

// Switching to autoscale leaves the stored min and max untouched. A later switch to manual must
// supply new limits anyway.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  Axis* a = axisOf(*g, axis);
  if (!a) return UIE_BAD_VALUE;
  if (mode != VAL_MANUAL && mode != VAL_AUTOSCALE) return UIE_BAD_VALUE;
  // !(min < max) rejects equal limits and reversed limits, and it also rejects NaN.
  if (mode == VAL_MANUAL && !(min < max)) return UIE_BAD_VALUE;
  a->mode = mode;
  if (mode == VAL_MANUAL) {
    a->min = min;
    a->max = max;
  }
  l.changed(panel, control);
  return 0;
}

int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  Axis* a = axisOf(*g, axis);
  if (!a) return UIE_BAD_VALUE;
  double lo, hi;
  // Under autoscale the reported min and max are the data-derived range, not the stored limits.
  shownRange(*g, *a, axis, &lo, &hi);
  if (mode) *mode = a->mode;
  if (min) *min = lo;
  if (max) *max = hi;
  return 0;
}

int SetAxisRange(int panel, int control, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // Checks the mode and limits before writing, so a rejected mode leaves the axis unchanged.
  auto apply = [](Axis& a, int mode, double lo, double hi) {
    if (mode == VAL_MANUAL) {
      if (!(lo < hi)) return UIE_BAD_VALUE;
      a.mode = VAL_MANUAL;
      a.min = lo;
      a.max = hi;
    } else if (mode == VAL_AUTOSCALE) {
      a.mode = VAL_AUTOSCALE;
    } else {
      return UIE_BAD_VALUE;
    }
    return 0;
  };
  // Only the active y axis is affected; any activeYAxis other than the right axis selects the left
  // one.
  Axis& y = g->activeYAxis == VAL_RIGHT_YAXIS ? g->rightY : g->leftY;
  // Changes go to copies first, so if either axis is rejected, neither the x axis nor the y axis
  // changes.
  Axis xs = g->xAxis, ys = y;
  if (apply(xs, xMode, xMin, xMax) < 0 || apply(ys, yMode, yMin, yMax) < 0) return UIE_BAD_VALUE;
  g->xAxis = xs;
  y = ys;
  l.changed(panel, control);
  return 0;
}

int GetAxisRange(int panel, int control, int* xMode, double* xMin, double* xMax, int* yMode, double* yMin,
                 double* yMax) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // The y values reported are those of the active y axis.
  int yAxis = g->activeYAxis;
  Axis& y = *axisOf(*g, yAxis);
  double lo, hi;
  shownRange(*g, g->xAxis, VAL_XAXIS, &lo, &hi);
  if (xMode) *xMode = g->xAxis.mode;
  if (xMin) *xMin = lo;
  if (xMax) *xMax = hi;
  shownRange(*g, y, yAxis, &lo, &hi);
  if (yMode) *yMode = y.mode;
  if (yMin) *yMin = lo;
  if (yMax) *yMax = hi;
  return 0;
}

int GetGraphCursor(int panel, int control, int cursor, double* x, double* y) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // Cursor numbers are 1-based: cursor 1 is cursors[0].
  if (cursor < 1 || cursor > int(g->cursors.size())) return UIE_INDEX_OUT_OF_RANGE;
  if (x) *x = g->cursors[cursor - 1].x;
  if (y) *y = g->cursors[cursor - 1].y;
  return 0;
}

int SetGraphCursor(int panel, int control, int cursor, double x, double y) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  if (cursor < 1 || cursor > int(g->cursors.size())) return UIE_INDEX_OUT_OF_RANGE;
  g->cursors[cursor - 1].x = x;
  g->cursors[cursor - 1].y = y;
  l.changed(panel, control);
  return 0;
}

int AddGraphAnnotation(int panel, int control, double x, double y, const char* caption, int xOffset, int yOffset) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // The new annotation's number is its 1-based position, which is the vector size after the push.
  // Deleted annotations keep their slots, so the numbers never shift.
  g->annotations.push_back(Annotation{x, y, caption ? caption : "", xOffset, yOffset, true});
  l.changed(panel, control);
  return int(g->annotations.size());
}

namespace {
int setAnnotation(int panel, int control, int index, int attr, const AttrValue& a) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // An annotation marked not present counts as out of range, just like an index past the end.
  if (index < 1 || index > int(g->annotations.size()) || !g->annotations[index - 1].present)
    return UIE_INDEX_OUT_OF_RANGE;
  Annotation& an = g->annotations[index - 1];
  switch (attr) {
    // x and y accept only numbers, and the caption accepts only text.
    case ATTR_ANNOTATION_XVALUE: if (a.isText) return UIE_BAD_ATTRIBUTE; an.x = a.value.number; break;
    case ATTR_ANNOTATION_YVALUE: if (a.isText) return UIE_BAD_ATTRIBUTE; an.y = a.value.number; break;
    case ATTR_ANNOTATION_CAPTION: if (!a.isText) return UIE_BAD_ATTRIBUTE; an.caption = a.value.text; break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  l.changed(panel, control);
  return 0;
}
}  // namespace

int SetAnnotationAttribute(int panel, int control, int annotation, int attribute, double value) {
  return setAnnotation(panel, control, annotation, attribute, AttrValue::of(value));
}
int SetAnnotationAttribute(int panel, int control, int annotation, int attribute, const char* value) {
  return setAnnotation(panel, control, annotation, attribute, AttrValue::of(std::string(value ? value : "")));
}

int DeleteGraphAnnotation(int panel, int control, int annotation) {
  Lock l;
  int err = 0;
  Graph* g = graphOf(l, panel, control, &err);
  if (!g) return err;
  // Passing -1 empties the vector outright, so the next annotation added gets number 1 again.
  if (annotation == -1) {
    g->annotations.clear();
  } else {
    if (annotation < 1 || annotation > int(g->annotations.size())) return UIE_INDEX_OUT_OF_RANGE;
    g->annotations[annotation - 1].present = false;   // later indexes keep their meaning
  }
  l.changed(panel, control);
  return 0;
}

namespace tvx::ui {

// Acts as a user dragging a cursor, run through asPerson. The panel must be operable and the
// control visible and not dimmed. It moves the cursor and then raises a commit event.
int UserMoveCursor(int panel, int control, int cursor, double x, double y) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Control* c = findControlOfKind(l.s, panel, control, {CTRL_GRAPH}, &err);
      if (!c) return err;
      if (!panelOperable(l.s, panel) || c->dimmed || !c->visible) return UIE_NOT_OPERABLE;
      Graph& g = *c->graph;
      // Uses the same 1-based cursor numbering as SetGraphCursor.
      if (cursor < 1 || cursor > int(g.cursors.size())) return UIE_INDEX_OUT_OF_RANGE;
      g.cursors[cursor - 1].x = x;
      g.cursors[cursor - 1].y = y;
      l.changed(panel, control);
    }
    // The event's first data value is the cursor number. Its result becomes the function's result.
    return UserCtrlEvent(panel, control, EVENT_COMMIT, cursor, 0);
  });
}

}  // namespace tvx::ui
