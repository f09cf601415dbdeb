// What every control's widgets share: copies of the model's data, colours, numbers as text,
// the label and the geometry, and the context menu.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>
#include <tuple>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

// A scroll bar that keeps its last picture: the style fills its groove and handle with gradients
// (large fills, which Qt hands to a helper thread and waits for), a costly part of drawing a
// panel again when it is shown, though its bars are mostly as they were. While the pointer is on
// it or a button is held it is drawn afresh, as the style marks the part under the pointer or
// pressed.
class KeptScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  // A range that changes while the slider stays where it is (a console's, a line longer) changes
  // nothing on the screen: the bar is not painted for it.
  void sliderChange(SliderChange change) override {
    if ((change == SliderRangeChange || change == SliderStepsChange) && slider() == painted_) return;
    QScrollBar::sliderChange(change);
  }

  void paintEvent(QPaintEvent* e) override {
    painted_ = slider();
    if (underMouse() || QApplication::mouseButtons() != Qt::NoButton) {
      kept_.forget();
      QScrollBar::paintEvent(e);
      return;
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    const Look look{style(), opt.rect.size(), devicePixelRatio(), int(opt.state), opt.palette.cacheKey(), opt.direction,
                    opt.minimum, opt.maximum, opt.sliderPosition, opt.sliderValue, opt.singleStep, opt.pageStep,
                    opt.orientation, opt.upsideDown};
    kept_.draw(this, look, opt.rect.size(), look.ratio, [&](QPixmap& picture) {
      QPainter into(&picture);
      style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &into, this);
    });
  }

 private:
  // Everything of the bar the style draws from.
  struct Look {
    const QStyle* style;
    QSize size;
    qreal ratio;
    int state;
    qint64 palette;
    Qt::LayoutDirection direction;
    int minimum, maximum, position, value, singleStep, pageStep;
    Qt::Orientation orientation;
    bool upsideDown;
    bool operator==(const Look&) const = default;
  };
  KeptPicture<Look> kept_;

  // What a change of range can change of the picture, besides the size, state and palette whose
  // changes paint it anyway: where the slider lies, and whether it stands at an end or has
  // nowhere to go.
  using Slider = std::tuple<QRect, bool, bool, bool>;
  Slider slider() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect at = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    return {at, minimum() == maximum(), value() == minimum(), value() == maximum()};
  }
  std::optional<Slider> painted_;
};

}  // namespace

QScrollBar* NewKeptScrollBar(Qt::Orientation orientation) { return new KeptScrollBar(orientation); }

Control CopyControl(const Control& c) {
  Control out;
  out.number = c.number;
  out.kind = c.kind;
  out.constantName = c.constantName;
  out.label = c.label;
  out.callbackName = c.callbackName;
  out.callback = c.callback;
  out.left = c.left;
  out.top = c.top;
  out.width = c.width;
  out.height = c.height;
  out.visible = c.visible;
  out.dimmed = c.dimmed;
  out.mode = c.mode;
  out.dataType = c.dataType;
  out.value = c.value;
  out.min = c.min;
  out.max = c.max;
  out.format = c.format;
  out.precision = c.precision;
  out.textColor = c.textColor;
  out.bgColor = c.bgColor;
  out.tooltip = c.tooltip;
  out.items = c.items;
  out.selectedIndex = c.selectedIndex;
  out.linesAddedOnTop = c.linesAddedOnTop;
  out.textRewrites = c.textRewrites;
  out.treeColumns = c.treeColumns;
  out.treeColumnTitles = c.treeColumnTitles;
  if (c.table) out.table = std::make_unique<ui::Table>(*c.table);
  if (c.graph) out.graph = std::make_unique<ui::Graph>(*c.graph);
  out.interval = c.interval;
  out.enabled = c.enabled;
  out.pages = c.pages;
  out.activePage = c.activePage;
  out.menuItems = c.menuItems;
  out.hiddenBuiltIns = c.hiddenBuiltIns;
  out.otherAttributes = c.otherAttributes;
  return out;
}

QColor ToColor(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

bool IsIntegerType(int dataType) { return dataType != VAL_FLOAT && dataType != VAL_DOUBLE && dataType != VAL_STRING; }

QString FormatNumber(double v, int dataType, int format, int precision) {
  if (format == VAL_HEX_FORMAT) {
    const long long n = static_cast<long long>(v);
    return n < 0 ? QStringLiteral("-") + QString::number(-n, 16).toUpper() : QString::number(n, 16).toUpper();
  }
  if (IsIntegerType(dataType)) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'f', std::max(0, precision));
}

QString FitNumber(double v, int dataType, int format, int precision, const QFontMetrics& metrics, int room) {
  const QString plain = FormatNumber(v, dataType, format, precision);
  const bool integer = IsIntegerType(dataType);
  const bool vanishes = !integer && v != 0 && std::abs(v) < 0.5 * std::pow(10.0, -std::max(0, precision));
  if (format == VAL_HEX_FORMAT || !std::isfinite(v) || (!vanishes && metrics.horizontalAdvance(plain) <= room))
    return plain;
  // An integer's digits first (a 32-bit one has ten), a fraction's to the field's precision.
  QString text;
  for (int digits = integer ? 9 : std::clamp(precision, 1, 15); digits >= 0; --digits) {
    text = QString::number(v, 'e', digits);
    if (metrics.horizontalAdvance(text) <= room) break;
  }
  return text;
}

void TypeRange(int dataType, double* lo, double* hi) {
  switch (dataType) {
    case VAL_CHAR: *lo = SCHAR_MIN; *hi = SCHAR_MAX; return;
    case VAL_UNSIGNED_CHAR: *lo = 0; *hi = UCHAR_MAX; return;
    case VAL_SHORT_INTEGER: *lo = SHRT_MIN; *hi = SHRT_MAX; return;
    case VAL_UNSIGNED_SHORT_INTEGER: *lo = 0; *hi = USHRT_MAX; return;
    case VAL_INTEGER: *lo = INT_MIN; *hi = INT_MAX; return;
    case VAL_UNSIGNED_INTEGER: *lo = 0; *hi = UINT_MAX; return;
    case VAL_INT64: *lo = double(LLONG_MIN); *hi = double(LLONG_MAX); return;
    case VAL_FLOAT: *lo = -FLT_MAX; *hi = FLT_MAX; return;
    default: *lo = -DBL_MAX; *hi = DBL_MAX; return;
  }
}

bool ParseEntry(const QString& text, int dataType, int format, double* out) {
  const QString t = text.trimmed();
  bool ok = false;
  double v = 0;
  if (format == VAL_HEX_FORMAT && IsIntegerType(dataType)) {
    const bool negative = t.startsWith('-');
    QString digits = t.mid(negative ? 1 : 0);
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
    const double magnitude = double(digits.toULongLong(&ok, 16));
    v = negative ? -magnitude : magnitude;
  } else {
    // No group separators: "1,5" is not fifteen.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    v = c.toDouble(t, &ok);
  }
  double lo = 0, hi = 0;
  TypeRange(dataType, &lo, &hi);
  if (!ok || !std::isfinite(v) || v < lo || v > hi || (IsIntegerType(dataType) && v != std::floor(v))) return false;
  *out = v;
  return true;
}

QWidget* ControlView::label() const { return hasLabel_ ? label_.data() : nullptr; }

ControlView::LabelInputs ControlView::labelInputs() const {
  return {rect_, visible_, dimmed_, hasLabel_, fullLabel_, label_ ? label_->text() : QString()};
}

ControlView::~ControlView() {
  if (label_) label_->deleteLater();
}

void ControlView::place(const Control& c, QWidget* canvas) {
  QWidget* b = body();
  if (!b) return;
  const QRect rect(c.left, c.top, std::max(1, c.width), std::max(1, c.height));
  if (b->geometry() != rect) b->setGeometry(rect);
  b->setVisible(c.visible);
  b->setEnabled(!c.dimmed);
  const QString tip = Utf8(c.tooltip);
  if (b->toolTip() != tip) b->setToolTip(tip);

  QPalette pal = canvas->palette();
  if (c.textColor != VAL_BLACK) {
    const QColor fg = ToColor(c.textColor);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, fg);
  }
  const bool filled = c.bgColor != VAL_TRANSPARENT;
  if (filled) {
    const QColor bg = ToColor(c.bgColor);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, bg);
  }
  if (b->palette() != pal) b->setPalette(pal);
  if (kind_ == CTRL_TEXT_MSG || kind_ == CTRL_DECORATION) b->setAutoFillBackground(filled);

  rect_ = rect;
  visible_ = c.visible;
  dimmed_ = c.dimmed;
  hasLabel_ = labelPlace() != LabelPlace::None && !c.label.empty();
  if (!hasLabel_) {
    if (label_) label_->hide();
    return;
  }
  if (!label_) {
    label_ = new QLabel(canvas);
    label_->setProperty(kLabelProperty, true);
  }
  fullLabel_ = Utf8(c.label);
  placeLabel(canvas);
}

// The first control body (not a label, not a decoration under others) that `r` would cover. A
// child panel's frame on the canvas is no control: it comes and goes over the layout, and a label
// that dodged it would stay where it slid.
QWidget* coveredBody(QWidget* canvas, const QWidget* self, const QRect& r) {
  for (QObject* o : canvas->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Looked up by name, a widget's properties cost more than its place: only a widget in the
    // way is asked what it is.
    if (!w || w == self || w->isHidden() || !w->geometry().intersects(r)) continue;
    if (w->property(kControlProperty).isValid() && !w->property(kUnderProperty).toBool()) return w;
  }
  return nullptr;
}

QSize ControlView::labelSize() {
  if (!measured_ || measured_->full != fullLabel_ || measured_->shown != label_->text() || measured_->font != label_->font())
    measured_ = LabelMeasure{fullLabel_, label_->text(), label_->font(),
                             QSize(label_->fontMetrics().horizontalAdvance(fullLabel_) + 2, label_->sizeHint().height())};
  return measured_->size;
}

void ControlView::placeLabel(QWidget* canvas) {
  if (!label_ || !hasLabel_) return;
  const QSize hint = labelSize();
  const int middle = rect_.top() + (rect_.height() - hint.height()) / 2;
  QRect lr;
  switch (labelPlace()) {
    case LabelPlace::Left:
      lr = QRect(rect_.left() - hint.width() - 4, middle, hint.width(), hint.height());
      // Beside the body when there is free room on its left, else above it.
      if (lr.left() >= 0 && !coveredBody(canvas, body(), lr)) break;
      [[fallthrough]];
    case LabelPlace::Above:
      lr = QRect(rect_.left(), std::max(0, rect_.top() - hint.height() - 1), hint.width(), hint.height());
      // A label above slides right past a control it would start on, and is cut short before
      // one further right.
      for (int i = 0; i < 16; ++i) {
        QWidget* w = coveredBody(canvas, body(), lr);
        if (!w) break;
        if (w->geometry().left() <= lr.left()) lr.moveLeft(w->geometry().right() + 7);
        else lr.setRight(w->geometry().left() - 4);
      }
      // Nor does it run into the label of a neighbour further right.
      for (QObject* o : canvas->children()) {
        auto* other = qobject_cast<QLabel*>(o);
        if (other && other != label_ && !other->isHidden() && other->geometry().intersects(lr) &&
            other->geometry().left() > lr.left() && other->property(kLabelProperty).toBool())
          lr.setRight(other->geometry().left() - 6);
      }
      // Nor does a rule (a decoration a few pixels high) run through its text: it sits above it.
      for (QObject* o : canvas->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isHidden() && w->height() <= kRuleHeight && w->geometry().intersects(lr) &&
            w->geometry().top() > lr.top() && w->property(kUnderProperty).toBool())
          lr.moveBottom(w->geometry().top() - 1);
      }
      break;
    default:
      lr = QRect(rect_.right() + 5, middle, hint.width(), hint.height());
      break;
  }
  const QString shown = lr.width() < hint.width()
                           ? label_->fontMetrics().elidedText(fullLabel_, Qt::ElideRight, lr.width())
                           : fullLabel_;
  if (label_->text() != shown) label_->setText(shown);
  label_->setToolTip(shown == fullLabel_ ? QString() : fullLabel_);
  if (label_->geometry() != lr) label_->setGeometry(lr);
  label_->setVisible(visible_);
  label_->setEnabled(!dimmed_);
}

void ShowControlMenu(int panel, int control, const QPoint& globalPos) {
  std::vector<std::pair<int, std::string>> items;
  ui::ReadPanel(panel, [&](const Panel& p) {
    if (const Control* c = p.find(control))
      for (const auto& i : c->menuItems) items.emplace_back(i.number, i.label);
  });
  if (items.empty()) return;
  QMenu menu;
  for (const auto& [number, label] : items) menu.addAction(Utf8(label))->setData(number);
  ModalLoop listening;
  if (QAction* chosen = menu.exec(globalPos)) ui::UserChooseCtrlMenuItem(panel, control, chosen->data().toInt());
}

void RightClick(int panel, int control, QPoint panelPoint, const QPoint& globalPos) {
  // Event data: 1 the vertical, 2 the horizontal position in the panel.
  Later([=] {
    if (ui::UserCtrlEvent(panel, control, EVENT_RIGHT_CLICK, panelPoint.y(), panelPoint.x()) == 0)
      ShowControlMenu(panel, control, globalPos);
  });
}

}  // namespace tvx::qtview
