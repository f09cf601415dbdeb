// Widgets of the plain control kinds: buttons, numerics, strings, texts, text boxes, rings,
// lists, LEDs, tab controls and decorations.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <cfloat>
#include <climits>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

using ui::Value;

// A command button that reports being let go however that happens: released over it or off
// it, the pointer dragged off it, focus lost, or disabled or hidden while held. A button that acts
// only while it is held (a jog motion) must always hear its release, and once let go it is pressed
// again only by a new press: dragging back onto it with the mouse button still down does nothing.
class CommandButton : public QPushButton {
 public:
  CommandButton(QWidget* parent, std::function<void()> onPress, std::function<void()> onRelease)
      : QPushButton(parent), onPress_(std::move(onPress)), onRelease_(std::move(onRelease)) {
    connect(this, &QAbstractButton::pressed, this, [this] {
      if (held_) return;
      held_ = true;
      onPress_();
    });
    connect(this, &QAbstractButton::released, this, [this] { letGo(); });
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    // The button would go down again and report a press as the pointer comes back onto it.
    if (!held_) return e->ignore();
    QPushButton::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QPushButton::mouseReleaseEvent(e);
    letGo();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QPushButton::focusOutEvent(e);
    if (held_) setDown(false);
    letGo();
  }
  void changeEvent(QEvent* e) override {
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled()) letGo();
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
      if (held_) setDown(false);
      letGo();
    }
  }
  void hideEvent(QHideEvent* e) override {
    QPushButton::hideEvent(e);
    letGo();
  }

  // The button keeps its last picture: the style fills its bevel with gradients and shapes its
  // text at every paint, a costly part of drawing a panel again when it is shown, though its
  // buttons are mostly as they were. While the pointer is on it or a mouse button is held it is
  // drawn afresh, as the style marks a button under the pointer or pressed.
  void paintEvent(QPaintEvent* e) override {
    if (underMouse() || isDown() || QApplication::mouseButtons() != Qt::NoButton) {
      kept_.forget();
      QPushButton::paintEvent(e);
      return;
    }
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const Look look{style(),     opt.rect.size(), devicePixelRatio(), int(opt.state),      int(opt.features),
                    opt.text,    opt.icon.cacheKey(), opt.iconSize,   opt.palette.cacheKey(), font().key(),
                    opt.direction};
    kept_.draw(this, look, opt.rect.size(), look.ratio, [&](QPixmap& picture) {
      // As a painter on the button itself starts: its font, pen, background and direction.
      QStylePainter into(&picture, this);
      into.setFont(font());
      into.setPen(palette().color(foregroundRole()));
      into.setBackground(palette().brush(backgroundRole()));
      into.setLayoutDirection(layoutDirection());
      into.drawControl(QStyle::CE_PushButton, opt);
    });
  }

 private:
  // Everything of the button the style draws from.
  struct Look {
    const QStyle* style;
    QSize size;
    qreal ratio;
    int state, features;
    QString text;
    qint64 icon;
    QSize iconSize;
    qint64 palette;
    QString font;
    Qt::LayoutDirection direction;
    bool operator==(const Look&) const = default;
  };
  KeptPicture<Look> kept_;

  void letGo() {
    if (!held_) return;
    held_ = false;
    onRelease_();
  }
  std::function<void()> onPress_, onRelease_;
  bool held_ = false;
};

// A button raises its left click when the mouse button goes down on it; a command button
// commits when it is let go, a toggle or switch flips its value and commits.
class ButtonView : public ControlView {
 public:
  ButtonView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    const int p = panel_, n = number_;
    auto click = [p, n] { Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_CLICK); }); };
    if (c.kind == CTRL_COMMAND_BUTTON) {
      button_ = new CommandButton(canvas, click, [p, n] { Later([=] { ui::UserCtrlEvent(p, n, EVENT_COMMIT); }); });
      return;
    }
    if (c.kind == CTRL_BINARY_SWITCH) button_ = new QCheckBox(canvas);
    else button_ = new QPushButton(canvas);
    button_->setCheckable(true);
    QObject::connect(button_, &QAbstractButton::pressed, button_, click);
    QObject::connect(button_, &QAbstractButton::clicked, button_, [p, n](bool checked) {
      Later([=] {
        ui::UserSetValue(p, n, Value{checked ? 1.0 : 0.0, {}});
        Redraw(p, n);
      });
    });
  }
  QWidget* body() const override { return button_; }
  LabelPlace labelPlace() const override { return LabelPlace::None; }
  void draw(const Control& c) override {
    QSignalBlocker block(button_);
    const QString text = Utf8(c.label);
    if (button_->text() != text) button_->setText(text);
    if (button_->isCheckable()) button_->setChecked(c.value.number != 0);
    // An indicator shows its state and takes no clicks.
    button_->setAttribute(Qt::WA_TransparentForMouseEvents, c.mode == VAL_INDICATOR);
  }

 private:
  QAbstractButton* button_;
};

// A field that sets a drive value takes the wheel only once the person has clicked or tabbed
// into it: a wheel turned over it on the way down a panel scrolls the panel, and never changes a
// setting (and with it the drive) in passing. The wheel no longer gives such a field the focus.
template <typename Field>
class WheelWhenFocused : public Field {
 public:
  explicit WheelWhenFocused(QWidget* parent) : Field(parent) { this->setFocusPolicy(Qt::StrongFocus); }

 protected:
  void wheelEvent(QWheelEvent* e) override {
    if (this->hasFocus()) Field::wheelEvent(e);
    else e->ignore();  // on to the scrolling frame around it
  }
};

// Numbers in the control's data type, decimal, hexadecimal or with a fixed precision.
class NumericBox : public WheelWhenFocused<QDoubleSpinBox> {
 public:
  using WheelWhenFocused::WheelWhenFocused;
  int format = VAL_DECIMAL_FORMAT;
  int dataType = VAL_INTEGER;
  int precision = 0;

  // A value that does not fit the field shows in scientific notation, never cut to the digits
  // that fit (which would read as another number).
  QString textFromValue(double v) const override {
    return FitNumber(v, dataType, format, precision, lineEdit()->fontMetrics(), textRoom());
  }
  double valueFromText(const QString& text) const override {
    double v = value();
    ParseEntry(text, dataType, format, &v);
    return v;
  }
  // Nothing typed is refused or changed while typing: a text that is not a number the field can
  // hold is refused whole when it is committed, and the field shows its value again.
  QValidator::State validate(QString& input, int&) const override {
    double v = 0;
    return ParseEntry(input, dataType, format, &v) ? QValidator::Acceptable : QValidator::Intermediate;
  }
  void fixup(QString&) const override {}
  // The model's value in the field's format and width: the spin box's own is rounded to the
  // precision, which would show a small result as zero (and setValue keeps the old text when the
  // value is equal but the format changed).
  void showValue(double v) {
    shown_ = v;
    lineEdit()->setText(textFromValue(v));
  }

 protected:
  // Shown again for the new width, unless the person is typing in the field.
  void resizeEvent(QResizeEvent* e) override {
    QDoubleSpinBox::resizeEvent(e);
    if (!hasFocus()) showValue(shown_);
  }

 private:
  // The width the text has in the field: the line edit less its margins and the cursor.
  int textRoom() const {
    const QMargins m = lineEdit()->textMargins();
    return lineEdit()->contentsRect().width() - m.left() - m.right() - 5;
  }
  double shown_ = 0;
};

class NumericView : public ControlView {
 public:
  NumericView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    box_ = new NumericBox(canvas);
    // Commit when the person has finished typing (Enter or leaving the field) or steps it.
    box_->setKeyboardTracking(false);
    box_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(box_, &QDoubleSpinBox::valueChanged, [p = panel_, n = number_](double v) {
      Later([=] {
        ui::UserSetValue(p, n, Value{v, {}});
        Redraw(p, n);
      });
    });
  }
  QWidget* body() const override { return box_; }
  LabelPlace labelPlace() const override { return LabelPlace::Left; }
  void draw(const Control& c) override {
    QSignalBlocker block(box_);
    box_->format = c.format;
    box_->dataType = c.dataType;
    box_->precision = IsIntegerType(c.dataType) ? 0 : c.precision;
    double lo = 0, hi = 0;
    TypeRange(c.dataType, &lo, &hi);
    // Set only when they change: setting them measures the field's widest number again, a big
    // part of each draw of a field that shows a progress many times a second.
    const int decimals = IsIntegerType(c.dataType) ? 0 : std::clamp(c.precision, 0, 15);
    if (box_->decimals() != decimals) box_->setDecimals(decimals);
    // The widget takes any number of the data type (a text beyond it is refused whole); the model
    // holds it to the control's range, so a number typed past the limit becomes the limit.
    if (box_->minimum() != lo || box_->maximum() != hi) box_->setRange(lo, hi);
    const bool indicator = c.mode == VAL_INDICATOR;
    box_->setReadOnly(indicator);
    box_->setButtonSymbols(indicator ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    box_->setValue(c.value.number);
    box_->showValue(c.value.number);
  }

 private:
  NumericBox* box_;
};

class StringView : public ControlView {
 public:
  StringView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    edit_ = new QLineEdit(canvas);
    // Hiding a window makes its focused field finish editing: only a changed text commits.
    QObject::connect(edit_, &QLineEdit::editingFinished, edit_, [edit = edit_, p = panel_, n = number_] {
      if (edit->text() == edit->property(kDrawn).toString()) return;
      std::string text = FromQString(edit->text());
      Later([p, n, text] {
        ui::UserSetValue(p, n, Value{0, text});
        Redraw(p, n);
      });
    });
  }
  QWidget* body() const override { return edit_; }
  LabelPlace labelPlace() const override { return LabelPlace::Left; }
  void draw(const Control& c) override {
    QSignalBlocker block(edit_);
    const QString drawn = Utf8(c.value.text);
    edit_->setProperty(kDrawn, drawn);
    if (edit_->text() != drawn) edit_->setText(drawn);
    edit_->setReadOnly(c.mode == VAL_INDICATOR);
  }

 private:
  static constexpr const char* kDrawn = "torvexaDrawn";
  QLineEdit* edit_;
};

class TextMsgView : public ControlView {
 public:
  TextMsgView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    text_ = new QLabel(canvas);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  QWidget* body() const override { return text_; }
  LabelPlace labelPlace() const override { return LabelPlace::None; }
  void draw(const Control& c) override {
    const QString t = Utf8(c.value.text.empty() ? c.label : c.value.text);
    if (text_->text() != t) text_->setText(t);
    // An empty text message marks out an area (a status bar, a field filled later): show it.
    text_->setFrameStyle(t.isEmpty() ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
  }

 private:
  QLabel* text_;
};

QStringList labelsOf(const std::vector<ui::ListItem>& items) {
  QStringList out;
  for (const auto& i : items) out << Utf8(i.label);
  return out;
}

class RingView : public ControlView {
 public:
  RingView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    combo_ = new WheelWhenFocused<QComboBox>(canvas);
    QObject::connect(combo_, &QComboBox::activated, [p = panel_, n = number_](int index) {
      Later([=] {
        ui::UserSetIndex(p, n, index);
        Redraw(p, n);
      });
    });
  }
  QWidget* body() const override { return combo_; }
  LabelPlace labelPlace() const override { return LabelPlace::Left; }
  void draw(const Control& c) override {
    QSignalBlocker block(combo_);
    const QStringList labels = labelsOf(c.items);
    if (labels != drawn_) {
      combo_->clear();
      combo_->addItems(labels);
      drawn_ = labels;
      // The open list shows every item whole (a port's entry names its device), however
      // narrow the ring itself is.
      int widest = 0;
      for (const QString& l : labels) widest = std::max(widest, combo_->fontMetrics().horizontalAdvance(l));
      combo_->view()->setMinimumWidth(widest + 2 * combo_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    combo_->setCurrentIndex(c.selectedIndex);
    combo_->setAttribute(Qt::WA_TransparentForMouseEvents, c.mode == VAL_INDICATOR);
  }

 private:
  QComboBox* combo_;
  QStringList drawn_;
};

class ListView : public ControlView {
 public:
  ListView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    list_ = new QListWidget(canvas);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list_, &QListWidget::currentRowChanged, [p = panel_, n = number_](int row) {
      if (row < 0) return;
      Later([=] {
        ui::UserSetIndex(p, n, row);
        Redraw(p, n);
      });
    });
    QObject::connect(list_, &QWidget::customContextMenuRequested, list_,
                     [list = list_, p = panel_, n = number_](const QPoint& pos) {
      RightClick(p, n, list->mapToParent(pos), list->mapToGlobal(pos));
    });
  }
  QWidget* body() const override { return list_; }
  void draw(const Control& c) override {
    QSignalBlocker block(list_);
    const QStringList labels = labelsOf(c.items);
    if (labels != drawn_) {
      list_->clear();
      list_->addItems(labels);
      drawn_ = labels;
    }
    list_->setCurrentRow(c.selectedIndex);
  }

 private:
  QListWidget* list_;
  QStringList drawn_;
};

class Led : public QWidget {
 public:
  using QWidget::QWidget;
  bool on = false;
  QColor onColor = Qt::green;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = std::max(4, std::min(width(), height()) - 2);
    QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    const QColor fill = on ? onColor : onColor.darker(400);
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
    g.setColorAt(0, fill.lighter(on ? 160 : 130));
    g.setColorAt(1, fill);
    p.setBrush(isEnabled() ? QBrush(g) : QBrush(Qt::lightGray));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawEllipse(r);
  }
};

class LedView : public ControlView {
 public:
  LedView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) { led_ = new Led(canvas); }
  QWidget* body() const override { return led_; }
  LabelPlace labelPlace() const override { return LabelPlace::Right; }
  void draw(const Control& c) override {
    led_->on = c.value.number != 0;
    led_->onColor = c.textColor == VAL_BLACK ? QColor(0, 200, 0) : ToColor(c.textColor);
    led_->update();
  }

 private:
  Led* led_;
};

// A tab control whose pages are panels: each page's widget is the drawn page panel.
class TabView : public ControlView {
 public:
  TabView(Screen& screen, int panel, const Control& c, QWidget* canvas) : ControlView(panel, c), screen_(screen) {
    tabs_ = new QTabWidget(canvas);
    QObject::connect(tabs_, &QTabWidget::currentChanged, [p = panel_, n = number_](int page) {
      if (page < 0) return;
      Later([=] {
        ui::UserSetActivePage(p, n, page);
        Redraw(p, n);
      });
    });
  }
  QWidget* body() const override { return tabs_; }
  LabelPlace labelPlace() const override { return LabelPlace::None; }
  void draw(const Control& c) override {
    QSignalBlocker block(tabs_);
    if (c.pages != pages_) {
      while (tabs_->count()) tabs_->removeTab(0);
      for (int page : c.pages) {
        PanelView* pv = screen_.ensure(page);
        if (!pv || !pv->window) continue;
        QString title;
        ui::ReadPanel(page, [&](const Panel& p) { title = Utf8(p.title); });
        tabs_->addTab(pv->window, title);
      }
      pages_ = c.pages;
    }
    if (c.activePage >= 0 && c.activePage < tabs_->count()) tabs_->setCurrentIndex(c.activePage);
  }

 private:
  Screen& screen_;
  QTabWidget* tabs_;
  std::vector<int> pages_;
};

class FrameView : public ControlView {
 public:
  FrameView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    frame_ = new QFrame(canvas);
    frame_->setFrameStyle(c.kind == CTRL_PICTURE ? QFrame::StyledPanel | QFrame::Sunken
                                                 : QFrame::StyledPanel | QFrame::Raised);
    // Decorations lie under the controls placed on them.
    frame_->lower();
    frame_->setProperty(kUnderProperty, true);
  }
  QWidget* body() const override { return frame_; }
  LabelPlace labelPlace() const override { return LabelPlace::None; }
  void draw(const Control&) override {}

 private:
  QFrame* frame_;
};

}  // namespace

std::unique_ptr<ControlView> MakeControlView(Screen& screen, int panel, const Control& c, QWidget* canvas) {
  switch (c.kind) {
    case CTRL_COMMAND_BUTTON:
    case CTRL_TOGGLE_BUTTON:
    case CTRL_BINARY_SWITCH: return std::make_unique<ButtonView>(panel, c, canvas);
    case CTRL_NUMERIC: return std::make_unique<NumericView>(panel, c, canvas);
    case CTRL_STRING: return std::make_unique<StringView>(panel, c, canvas);
    case CTRL_TEXT_MSG: return std::make_unique<TextMsgView>(panel, c, canvas);
    case CTRL_TEXT_BOX: return MakeTextBoxView(panel, c, canvas);
    case CTRL_RING: return std::make_unique<RingView>(panel, c, canvas);
    case CTRL_LIST_BOX: return std::make_unique<ListView>(panel, c, canvas);
    case CTRL_LED: return std::make_unique<LedView>(panel, c, canvas);
    case CTRL_TAB: return std::make_unique<TabView>(screen, panel, c, canvas);
    case CTRL_TABLE: return MakeTableView(panel, c, canvas);
    case CTRL_TREE: return MakeTreeView(panel, c, canvas);
    case CTRL_GRAPH: return MakeGraphView(panel, c, canvas);
    case CTRL_DECORATION:
    case CTRL_PICTURE: return std::make_unique<FrameView>(panel, c, canvas);
    default: return nullptr;   // timers are not drawn
  }
}

}  // namespace tvx::qtview
