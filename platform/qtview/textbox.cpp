// Text boxes. The console gains a line on top for everything the program reports and keeps them
// all until it is cleared, so the widget holds no copy of the text: it paints the lines in view,
// read from the model as it paints, and knows of the rest only how many there are and how wide
// the widest is. Drawing a new line costs the same under a million lines as under none.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "platform/qtview/internal.h"
#include "platform/qtview/qtview.h"

namespace tvx::qtview {

namespace {

constexpr int kMargin = 4;   // around the text, as a text document keeps it

// The scroll area lays its bars out again whenever one's range changes, and that repaints both
// bars. Only whether a bar has anywhere to go matters to that layout, so a range that grows
// from one with room to scroll is set without telling the area (the value stays where it was).
void growRange(QScrollBar* bar, int maximum) {
  const bool sameLayout = bar->maximum() > 0 && maximum >= bar->maximum();
  const QSignalBlocker unheard(sameLayout ? bar : nullptr);
  bar->setRange(0, maximum);
}

}  // namespace

TextBoxWidget::TextBoxWidget(int panel, int control, QWidget* parent)
    : QAbstractScrollArea(parent), panel_(panel), control_(control) {
  setVerticalScrollBar(NewKeptScrollBar(Qt::Vertical));
  setHorizontalScrollBar(NewKeptScrollBar(Qt::Horizontal));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  verticalScrollBar()->setSingleStep(1);
}

qreal TextBoxWidget::lineHeight() const { return QFontMetricsF(font()).lineSpacing(); }

int TextBoxWidget::rowsInView() const {
  return std::max(1, int((viewport()->height() - 2 * kMargin) / lineHeight()));
}

void TextBoxWidget::follow() {
  // What changed since the last draw, and the text of the lines that are new to the widget (to
  // know how wide the widest line is). Lines added on top are all that usually changed.
  std::size_t count = 0;
  unsigned long long onTop = 0, rewrites = 0;
  bool rewritten = true;
  std::vector<std::string> fresh;
  ui::ReadPanel(panel_, [&](const ui::Panel& p) {
    const Control* c = p.find(control_);
    if (!c) return;
    count = c->lines.size();
    onTop = c->linesAddedOnTop;
    rewrites = c->textRewrites;
    rewritten = !drawnAny_ || rewrites != drawnRewrites_;
    const std::size_t added = rewritten ? count : std::min<std::size_t>(count, std::size_t(onTop - drawnOnTop_));
    fresh.reserve(added);
    for (std::size_t k = 0; k < added; ++k) fresh.emplace_back(c->lines[k]);
  });
  if (rewritten) {
    widest_ = 0;
    anchor_ = cursor_ = {};
  }
  const QFontMetricsF metrics(font());
  for (const std::string& line : fresh) widest_ = std::max(widest_, metrics.horizontalAdvance(Utf8(line)));
  const bool grew = count != rows_;
  rows_ = count;
  drawnAny_ = true;
  drawnRewrites_ = rewrites;
  drawnOnTop_ = onTop;
  layoutScrollBars();
  // The newest line is on top and in view, as when the text was set afresh.
  if (rewritten || grew) verticalScrollBar()->setValue(0);
  viewport()->update();
}

void TextBoxWidget::layoutScrollBars() {
  const int shown = rowsInView();
  QScrollBar* v = verticalScrollBar();
  growRange(v, int(std::min<std::size_t>(INT_MAX, rows_ > std::size_t(shown) ? rows_ - std::size_t(shown) : 0)));
  v->setPageStep(shown);
  QScrollBar* h = horizontalScrollBar();
  growRange(h, std::max(0, int(std::ceil(widest_)) + 2 * kMargin - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

std::vector<QString> TextBoxWidget::linesAt(std::size_t firstRow, std::size_t count) const {
  std::vector<QString> out;
  ui::ReadPanel(panel_, [&](const ui::Panel& p) {
    const Control* c = p.find(control_);
    if (!c) return;
    // The rows as drawn: lines added on top since then (not drawn yet) are skipped. After any
    // other change the next draw is due; until then the model's lines are shown as they are.
    std::size_t skip = 0;
    if (drawnAny_ && c->textRewrites == drawnRewrites_) skip = std::size_t(c->linesAddedOnTop - drawnOnTop_);
    for (std::size_t k = 0; k < count && firstRow + k < rows_; ++k) {
      const std::size_t index = firstRow + k + skip;
      out.push_back(index < c->lines.size() ? Utf8(std::string(c->lines[index])) : QString());
    }
  });
  return out;
}

QString TextBoxWidget::rowText(int row) const {
  if (row < 0 || std::size_t(row) >= rows_) return {};
  const std::vector<QString> lines = linesAt(std::size_t(row), 1);
  return lines.empty() ? QString() : lines.front();
}

int TextBoxWidget::rowCount() const { return int(std::min<std::size_t>(rows_, INT_MAX)); }

int TextBoxWidget::topRow() const { return verticalScrollBar()->value(); }

QRect TextBoxWidget::rowRect(int row) const {
  const qreal lh = lineHeight();
  const int top = int(std::floor(kMargin + (row - topRow()) * lh));
  const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(rowText(row))));
  return QRect(kMargin - horizontalScrollBar()->value(), top, width, int(std::ceil(lh)));
}

TextBoxWidget::Spot TextBoxWidget::spotAt(const QPoint& at) const {
  if (rows_ == 0) return {};
  const qreal lh = lineHeight();
  const long long row = std::clamp<long long>(topRow() + (long long)std::floor((at.y() - kMargin) / lh), 0,
                                              (long long)rows_ - 1);
  const QString text = rowText(int(row));
  const QFontMetricsF metrics(font());
  const qreal x = at.x() - kMargin + horizontalScrollBar()->value();
  // The first boundary between characters right of the point's middle of a character.
  int lo = 0, hi = int(text.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const qreal middle = (metrics.horizontalAdvance(text.left(mid)) + metrics.horizontalAdvance(text.left(mid + 1))) / 2;
    if (middle < x) lo = mid + 1;
    else hi = mid;
  }
  return Spot{true, rows_ - 1 - std::size_t(row), qsizetype(lo)};
}

bool TextBoxWidget::hasSelection() const { return anchor_.valid && cursor_.valid && !(anchor_ == cursor_); }

void TextBoxWidget::selectAll() {
  if (rows_ == 0) return;
  anchor_ = Spot{true, rows_ - 1, 0};
  cursor_ = Spot{true, 0, rowText(rowCount() - 1).size()};
  viewport()->update();
}

// The selection's ends in reading order: the one nearer the top first.
std::pair<TextBoxWidget::Spot, TextBoxWidget::Spot> TextBoxWidget::ordered() const {
  const bool anchorFirst = anchor_.age > cursor_.age || (anchor_.age == cursor_.age && anchor_.column <= cursor_.column);
  return anchorFirst ? std::make_pair(anchor_, cursor_) : std::make_pair(cursor_, anchor_);
}

QString TextBoxWidget::selectedText() const {
  if (!hasSelection()) return {};
  const auto [from, to] = ordered();
  const std::size_t firstRow = rows_ - 1 - from.age, lastRow = rows_ - 1 - to.age;
  const std::vector<QString> lines = linesAt(firstRow, lastRow - firstRow + 1);
  QString out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const qsizetype start = k == 0 ? from.column : 0;
    const qsizetype end = k + 1 == lines.size() ? to.column : lines[k].size();
    if (k > 0) out += '\n';
    out += lines[k].mid(start, std::max<qsizetype>(0, end - start));
  }
  return out;
}

void TextBoxWidget::copy() const {
  if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

// Shaping a line (finding its glyphs and their places) costs far more than drawing it, and the
// console is painted again for every few lines that arrive on top while the lines below only move
// down: a line keeps its shaping from one paint to the next while it stays in view.
const QTextLayout& TextBoxWidget::shaped(std::size_t age, const QString& text) {
  auto kept = shapedBefore_.find(age);
  if (kept != shapedBefore_.end() && kept->second->text() == text) {
    return *(shaped_[age] = std::move(kept->second));
  }
  auto layout = std::make_unique<QTextLayout>(text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  layout->createLine().setLineWidth(0);
  layout->endLayout();
  return *(shaped_[age] = std::move(layout));
}

void TextBoxWidget::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (shapedFont_ != font()) {
    shaped_.clear();
    shapedFont_ = font();
  }
  shapedBefore_.clear();
  shapedBefore_.swap(shaped_);
  const qreal lh = lineHeight();
  const QFontMetricsF metrics(font());
  const std::size_t first = std::size_t(topRow());
  const std::vector<QString> lines = linesAt(first, std::size_t(rowsInView()) + 2);
  const qreal left = kMargin - horizontalScrollBar()->value();
  const auto [from, to] = ordered();
  const bool selection = hasSelection();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  painter.setPen(palette().color(group, QPalette::Text));
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t row = first + k;
    const std::size_t age = rows_ - 1 - row;
    const QString& text = lines[k];
    const qreal top = kMargin + qreal(k) * lh;
    const qreal baseline = top + metrics.ascent();
    // The line's own ascent may exceed the font's where a fallback font draws some of it; its
    // baseline stays where the font's puts it.
    const QTextLayout& layout = shaped(age, text);
    const QPointF at(left, baseline - layout.lineAt(0).ascent());
    layout.draw(&painter, at);
    if (!selection || age > from.age || age < to.age) continue;
    // The selected part of the line, drawn over in the selection's colours.
    const qsizetype start = age == from.age ? from.column : 0;
    const qsizetype end = age == to.age ? to.column : text.size();
    const qreal x0 = left + metrics.horizontalAdvance(text.left(start));
    qreal x1 = left + metrics.horizontalAdvance(text.left(end));
    if (age != to.age) x1 += metrics.horizontalAdvance(QLatin1Char(' '));   // the line's end
    if (x1 <= x0) continue;
    const QRectF band(x0, top, x1 - x0, lh);
    painter.fillRect(band, palette().brush(group, QPalette::Highlight));
    painter.save();
    painter.setClipRect(band);
    painter.setPen(palette().color(group, QPalette::HighlightedText));
    layout.draw(&painter, at);
    painter.restore();
  }
}

void TextBoxWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  layoutScrollBars();
}

void TextBoxWidget::scrollContentsBy(int, int) { viewport()->update(); }

void TextBoxWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  const Spot at = spotAt(e->position().toPoint());
  if (!(e->modifiers() & Qt::ShiftModifier) || !anchor_.valid) anchor_ = at;
  cursor_ = at;
  dragging_ = true;
  viewport()->update();
}

void TextBoxWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QAbstractScrollArea::mouseMoveEvent(e);
  // Dragged past the top or bottom: the text scrolls under the pointer.
  const QPoint at = e->position().toPoint();
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (at.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  cursor_ = spotAt(at);
  viewport()->update();
}

void TextBoxWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
  dragging_ = false;
  // What is selected is offered to a middle click, where the window system has such a selection.
  if (hasSelection() && QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TextBoxWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
  // The word under the pointer: letters, digits and underscores, or else the one character.
  const Spot at = spotAt(e->position().toPoint());
  if (!at.valid) return;
  const QString text = rowText(int(rows_ - 1 - at.age));
  auto inWord = [&](qsizetype k) { return text[k].isLetterOrNumber() || text[k] == '_'; };
  qsizetype start = std::min<qsizetype>(at.column, std::max<qsizetype>(0, text.size() - 1)), end = start + 1;
  if (text.isEmpty()) return;
  if (inWord(start)) {
    while (start > 0 && inWord(start - 1)) --start;
    while (end < text.size() && inWord(end)) ++end;
  }
  anchor_ = Spot{true, at.age, start};
  cursor_ = Spot{true, at.age, end};
  viewport()->update();
}

void TextBoxWidget::keyPressEvent(QKeyEvent* e) {
  if (e == QKeySequence::Copy) return copy();
  if (e == QKeySequence::SelectAll) return selectAll();
  QAbstractScrollArea::keyPressEvent(e);
}

void TextBoxWidget::contextMenuEvent(QContextMenuEvent* e) {
  // The commands a read-only text offers, in the words (and language) of Qt's own text fields.
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(hasSelection());
  menu.addSeparator();
  QAction* allAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
  allAction->setShortcut(QKeySequence::SelectAll);
  allAction->setEnabled(rows_ > 0);
  QAction* chosen = menu.exec(e->globalPos());
  if (chosen == copyAction) copy();
  else if (chosen == allAction) selectAll();
}

void TextBoxWidget::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void TextBoxWidget::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

namespace {

class TextBoxView : public ControlView {
 public:
  TextBoxView(int panel, const Control& c, QWidget* canvas)
      : ControlView(panel, c), box_(new TextBoxWidget(panel, c.number, canvas)) {}
  QWidget* body() const override { return box_; }
  void draw(const Control&) override { box_->follow(); }

 private:
  TextBoxWidget* box_;
};

}  // namespace

std::unique_ptr<ControlView> MakeTextBoxView(int panel, const Control& c, QWidget* canvas) {
  return std::make_unique<TextBoxView>(panel, c, canvas);
}

}  // namespace tvx::qtview
