// Graphs: the model's plots against an x axis and a left and right y axis, with cursors and
// annotations drawn over the plot area. A person places a cursor by clicking in the plot area
// (the nearest cursor jumps there) or drags it; it is committed to the model as it moves and
// when it is let go. Cursors and annotations stand in the plots' own x units, as the plots'
// points do: the x-axis gain turns all of them into the axis's units alike.
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPointer>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/userint.h"

#include "platform/qtview/internal.h"
#include "platform/qtview/qtview.h"

namespace tvx::qtview {

namespace {

// The range an axis shows, as the model reports it (autoscaled axes span their plots' data),
// with grid lines at round numbers, as many as `pixels` leaves room for.
//
// Qt Charts makes a label for every tick across the range as soon as the range or the spacing
// changes. An axis must therefore never hold the new range with the old spacing (a range of
// 1e9 with a spacing of 1 is a billion labels and a frozen program), nor the reverse: the ticks
// are switched to a fixed count while both change, and back to round numbers once they agree.
void axisRange(int panel, int control, int axis, QValueAxis* out, int pixels, int pixelsPerTick) {
  int mode = 0;
  double lo = 0, hi = 10;
  GetAxisScalingMode(panel, control, axis, &mode, &lo, &hi);
  // An axis of Qt's spans finite numbers only.
  constexpr double kLargest = 1e300;
  lo = std::isfinite(lo) ? std::clamp(lo, -kLargest, kLargest) : 0;
  hi = std::isfinite(hi) ? std::clamp(hi, -kLargest, kLargest) : lo + 1;
  if (!(hi > lo)) hi = lo + std::max(1.0, std::abs(lo) * 1e-9);
  const double rough = (hi - lo) / std::clamp(pixels / pixelsPerTick, 1, 10);
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  double step = magnitude;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * magnitude >= rough) {
      step = f * magnitude;
      break;
    }
  // Far from zero, a step below the numbers' precision would not move from one tick to the next.
  step = std::max(step, std::max(std::abs(lo), std::abs(hi)) * 1e-12);
  if (out->min() == lo && out->max() == hi && out->tickInterval() == step &&
      out->tickType() == QValueAxis::TicksDynamic)
    return;
  out->setTickType(QValueAxis::TicksFixed);
  out->setRange(lo, hi);
  out->setTickAnchor(0);
  out->setTickInterval(step);
  out->setTickType(QValueAxis::TicksDynamic);
}

class GraphWidget : public QChartView {
 public:
  GraphWidget(int panel, int control, QWidget* parent) : QChartView(parent), panel_(panel), control_(control) {
    chart_ = new QChart;
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->setBackgroundRoundness(0);
    chart_->legend()->hide();
    setChart(chart_);
    x_ = new QValueAxis;
    left_ = new QValueAxis;
    right_ = new QValueAxis;
    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    for (QValueAxis* a : {x_, left_, right_}) {
      a->setLabelFormat(QStringLiteral("%g"));
      a->setLabelsFont(small);
      a->setTitleFont(small);
    }
    chart_->addAxis(x_, Qt::AlignBottom);
    chart_->addAxis(left_, Qt::AlignLeft);
    chart_->addAxis(right_, Qt::AlignRight);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
      RightClick(panel_, control_, mapToParent(pos), mapToGlobal(pos));
    });
  }

  void draw(const Control& c) {
    if (!c.graph) return;
    const ui::Graph& g = *c.graph;
    chart_->legend()->setVisible(g.legendVisible);
    paintPlotArea(g.plotAreaColor);
    drawPlots(g);
    axisRange(panel_, control_, VAL_XAXIS, x_, c.width, 90);
    axisRange(panel_, control_, VAL_LEFT_YAXIS, left_, c.height, 45);
    axisRange(panel_, control_, VAL_RIGHT_YAXIS, right_, c.height, 45);
    x_->setTitleText(Utf8(g.xAxis.name));
    left_->setTitleText(Utf8(g.leftY.name));
    right_->setTitleText(Utf8(g.rightY.name));
    x_->setVisible(g.xAxis.visible);
    left_->setVisible(g.leftY.visible);
    right_->setVisible(g.rightY.visible);
    activeY_ = g.activeYAxis;
    if (dragging_ < 0) cursors_ = g.cursors;
    annotations_ = g.annotations;
    viewport()->update();
  }

 protected:
  void drawForeground(QPainter* painter, const QRectF&) override {
    const QRectF area = chart_->plotArea();
    painter->save();
    painter->setClipRect(area);
    for (const ui::Cursor& cu : cursors_) {
      const QPointF at = toScene(cu.x * gain_, cu.y);
      painter->setPen(QPen(ToColor(cu.color), 1, Qt::DashLine));
      painter->drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
      painter->drawLine(QPointF(area.left(), at.y()), QPointF(area.right(), at.y()));
      painter->setPen(QPen(ToColor(cu.color), 1));
      painter->drawEllipse(at, 4, 4);
    }
    // A caption is read over the traces on a veil of the area's colour.
    QColor veil = ToColor(plotAreaColor_ < 0 ? VAL_WHITE : plotAreaColor_);
    veil.setAlpha(190);
    for (const Caption& c : captions(QFontMetricsF(painter->font()))) {
      painter->setPen(captionColor_);
      painter->drawLine(c.at, c.text);
      painter->fillRect(c.box, veil);
      painter->drawText(c.text, c.caption);
    }
    painter->restore();
  }

  struct Caption {
    QString caption;
    QPointF at;     // the point it belongs to
    QPointF text;   // where its text starts
    QRectF box;     // the veil under it
  };
  // Where the annotations' captions go: each whole inside the plot area, and clear of the others,
  // in the order their offsets put them (a cursor's caption above its point stays above the one
  // below it, also where the area's top or bottom edge would push one onto the other).
  std::vector<Caption> captions(const QFontMetricsF& metrics) const {
    const QRectF area = chart_->plotArea();
    std::vector<Caption> out;
    for (const ui::Annotation& an : annotations_) {
      if (!an.present || an.caption.empty()) continue;
      Caption c{Utf8(an.caption), toScene(an.x * gain_, an.y), {}, {}};
      c.text = c.at + QPointF(an.xOffset ? an.xOffset : 6, an.yOffset ? an.yOffset : -6);
      c.box = metrics.boundingRect(c.caption).translated(c.text).adjusted(-2, -1, 2, 1);
      const double dx = std::max(area.left() - c.box.left(), std::min(0.0, area.right() - c.box.right()));
      c.text.rx() += dx;
      c.box.translate(dx, 0);
      out.push_back(c);
    }
    // From the top down as their offsets put them; `out` keeps the annotations' order.
    std::vector<Caption*> byTop;
    for (Caption& c : out) byTop.push_back(&c);
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const Caption* a, const Caption* b) { return a->box.top() < b->box.top(); });
    auto side = [](const Caption* a, const Caption* b) {
      return a->box.left() < b->box.right() && b->box.left() < a->box.right();
    };
    auto moveDown = [](Caption* c, double dy) {
      c->text.ry() += dy;
      c->box.translate(0, dy);
    };
    // Down from the area's top, each below the ones above it; then up from its bottom, each above
    // the ones below it.
    for (std::size_t i = 0; i < byTop.size(); ++i) {
      double top = area.top();
      for (std::size_t j = 0; j < i; ++j)
        if (side(byTop[i], byTop[j])) top = std::max(top, byTop[j]->box.bottom() + 1);
      if (byTop[i]->box.top() < top) moveDown(byTop[i], top - byTop[i]->box.top());
    }
    for (std::size_t i = byTop.size(); i-- > 0;) {
      double bottom = area.bottom();
      for (std::size_t j = i + 1; j < byTop.size(); ++j)
        if (side(byTop[i], byTop[j])) bottom = std::min(bottom, byTop[j]->box.top() - 1);
      if (byTop[i]->box.bottom() > bottom) moveDown(byTop[i], bottom - byTop[i]->box.bottom());
    }
    return out;
  }

 public:
  // The veils of the captions as they are drawn now, in the annotations' order (for tests).
  std::vector<QRectF> captionBoxes() const {
    std::vector<QRectF> boxes;
    for (const Caption& c : captions(QFontMetricsF(viewport()->font()))) boxes.push_back(c.box);
    return boxes;
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPointF scene = mapToScene(e->position().toPoint());
    if (e->button() != Qt::LeftButton || cursors_.empty() || !chart_->plotArea().contains(scene)) {
      QChartView::mousePressEvent(e);
      return;
    }
    // The cursor nearest the click in x moves there.
    dragging_ = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
      const double d = std::abs(toScene(cursors_[i].x * gain_, cursors_[i].y).x() - scene.x());
      if (d < best) {
        best = d;
        dragging_ = int(i);
      }
    }
    moveCursorTo(scene);
  }

  // While the cursor is dragged it is committed as it goes, so readouts bound to the graph
  // follow it; at most one such commit waits at a time, so a fast drag cannot pile them up.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_ < 0) return QChartView::mouseMoveEvent(e);
    moveCursorTo(mapToScene(e->position().toPoint()));
    if (dragCommitPending_) return;
    dragCommitPending_ = true;
    const int cursor = dragging_ + 1;
    const double x = cursors_[std::size_t(dragging_)].x, y = cursors_[std::size_t(dragging_)].y;
    const int p = panel_, n = control_;
    QPointer<GraphWidget> self(this);
    Later([=] {
      if (self) self->dragCommitPending_ = false;
      ui::UserMoveCursor(p, n, cursor, x, y);
    });
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (dragging_ < 0) return QChartView::mouseReleaseEvent(e);
    moveCursorTo(mapToScene(e->position().toPoint()));
    const int cursor = dragging_ + 1;
    const double x = cursors_[std::size_t(dragging_)].x, y = cursors_[std::size_t(dragging_)].y;
    dragging_ = -1;
    const int p = panel_, n = control_;
    Later([=] {
      ui::UserMoveCursor(p, n, cursor, x, y);
      Redraw(p, n);
    });
  }

 private:
  QValueAxis* yAxis() const { return activeY_ == VAL_RIGHT_YAXIS ? right_ : left_; }

  QPointF toScene(double x, double y) const {
    const QRectF a = chart_->plotArea();
    const QValueAxis* ya = yAxis();
    const double fx = (x - x_->min()) / std::max(1e-300, x_->max() - x_->min());
    const double fy = (y - ya->min()) / std::max(1e-300, ya->max() - ya->min());
    return QPointF(a.left() + fx * a.width(), a.bottom() - fy * a.height());
  }

  // A cursor stays inside the plot area: its x and y always lie on the axes.
  void moveCursorTo(QPointF scene) {
    const QRectF a = chart_->plotArea();
    const double fx = std::clamp((scene.x() - a.left()) / std::max(1.0, a.width()), 0.0, 1.0);
    const double fy = std::clamp((a.bottom() - scene.y()) / std::max(1.0, a.height()), 0.0, 1.0);
    const QValueAxis* ya = yAxis();
    ui::Cursor& cu = cursors_[std::size_t(dragging_)];
    cu.x = (x_->min() + fx * (x_->max() - x_->min())) / gain_;
    cu.y = ya->min() + fy * (ya->max() - ya->min());
    viewport()->update();
  }

  // A dark plot area (an oscilloscope's black, so that a yellow trace shows) takes dim grid lines
  // and light captions; a light one keeps the window's text colour.
  void paintPlotArea(int rgb) {
    if (rgb == plotAreaColor_) return;
    plotAreaColor_ = rgb;
    const QColor area = ToColor(rgb);
    const bool dark = area.lightnessF() < 0.5;
    chart_->setPlotAreaBackgroundBrush(area);
    chart_->setPlotAreaBackgroundVisible(true);
    for (QValueAxis* a : {x_, left_, right_}) {
      a->setGridLineColor(dark ? QColor(0x55, 0x55, 0x55) : QColor(0xD8, 0xD8, 0xD8));
      a->setMinorGridLineColor(dark ? QColor(0x33, 0x33, 0x33) : QColor(0xEE, 0xEE, 0xEE));
    }
    captionColor_ = dark ? QColor(Qt::white) : palette().color(QPalette::WindowText);
  }

  // A plot replaced by one of the same kind on the same axis (a new capture) reuses its series:
  // only its points change, which costs far less than a series taken out of the chart and another
  // put in.
  void drawPlots(const ui::Graph& g) {
    bool same = g.plots.size() == plots_.size();
    for (std::size_t i = 0; same && i < g.plots.size(); ++i)
      same = g.plots[i].plotStyle == plots_[i].plotStyle && g.plots[i].yAxis == plots_[i].yAxis;
    if (!same) {
      for (QAbstractSeries* s : series_) {
        chart_->removeSeries(s);
        delete s;
      }
      series_.clear();
      plots_.clear();
      for (const ui::Plot& p : g.plots) {
        QXYSeries* s = p.plotStyle == VAL_SCATTER ? static_cast<QXYSeries*>(new QScatterSeries)
                                                  : static_cast<QXYSeries*>(new QLineSeries);
        chart_->addSeries(s);
        s->attachAxis(x_);
        s->attachAxis(p.yAxis == VAL_RIGHT_YAXIS ? right_ : left_);
        series_.push_back(s);
        ui::Plot drawn;
        drawn.plotStyle = p.plotStyle;
        drawn.yAxis = p.yAxis;
        plots_.push_back(drawn);
      }
    }
    for (std::size_t i = 0; i < g.plots.size(); ++i) {
      const ui::Plot& p = g.plots[i];
      ui::Plot& drawn = plots_[i];
      QXYSeries* s = series_[i];
      if (auto* scatter = qobject_cast<QScatterSeries*>(s)) {
        scatter->setMarkerSize(5);
        scatter->setColor(ToColor(p.color));
        scatter->setBorderColor(ToColor(p.color));
      } else {
        QPen pen(ToColor(p.color), p.plotStyle == VAL_FAT_LINE ? 2.5 : 1.2);
        pen.setStyle(p.lineStyle == VAL_DASH ? Qt::DashLine : p.lineStyle == VAL_DOT ? Qt::DotLine : Qt::SolidLine);
        s->setPen(pen);
      }
      s->setName(Utf8(p.legend));
      if (p.x == drawn.x && p.y == drawn.y && g.xAxis.gain == gain_) continue;
      QList<QPointF> points;
      points.reserve(qsizetype(p.y.size()));
      for (std::size_t k = 0; k < p.y.size(); ++k)
        points.append(QPointF((p.x.empty() ? double(k) : p.x[k]) * g.xAxis.gain, p.y[k]));
      s->replace(points);
      drawn.x = p.x;
      drawn.y = p.y;
    }
    gain_ = g.xAxis.gain;
  }

  int panel_, control_;
  QChart* chart_;
  QValueAxis *x_, *left_, *right_;
  std::vector<QXYSeries*> series_;
  std::vector<ui::Plot> plots_;   // what the series show
  double gain_ = 1;  // the x-axis gain the plots, cursors and annotations are drawn with (never 0)
  int activeY_ = VAL_LEFT_YAXIS;
  std::vector<ui::Cursor> cursors_;
  std::vector<ui::Annotation> annotations_;
  int dragging_ = -1;
  bool dragCommitPending_ = false;
  int plotAreaColor_ = -1;
  QColor captionColor_;
};

class GraphView : public ControlView {
 public:
  GraphView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    graph_ = new GraphWidget(panel, c.number, canvas);
  }
  QWidget* body() const override { return graph_; }
  void draw(const Control& c) override { graph_->draw(c); }

 private:
  GraphWidget* graph_;
};

}  // namespace

std::unique_ptr<ControlView> MakeGraphView(int panel, const Control& c, QWidget* canvas) {
  return std::make_unique<GraphView>(panel, c, canvas);
}

std::vector<QRectF> CaptionBoxesOf(int panel, int control) {
  auto* graph = dynamic_cast<GraphWidget*>(WidgetOf(panel, control));
  return graph ? graph->captionBoxes() : std::vector<QRectF>{};
}

}  // namespace tvx::qtview
