// The Qt view of the user-interface model: real windows for the model's panels.
//
// The program installs it with ui::UseQtView() before InitRunTimeEngine. Tests and tools that
// look at the windows use the functions below (main thread only).
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QWidget;

namespace tvx::qtview {

// The widget of a text box. It keeps no copy of the text: it paints the lines in view, read
// from the model as it paints, so that a console of a million lines costs what one of a
// hundred does. A person selects text with the mouse (a double click takes a word, Shift
// extends) and copies it with the copy key or the context menu.
class TextBoxWidget : public QAbstractScrollArea {
 public:
  TextBoxWidget(int panel, int control, QWidget* parent);
  // Takes the model's changes since the last call (main thread, outside the model's lock).
  void follow();
  // The rows as drawn, row 0 on top; rows past the top row may be out of view.
  int rowCount() const;
  QString rowText(int row) const;
  int topRow() const;
  // Where a row's text lies in the viewport.
  QRect rowRect(int row) const;
  bool hasSelection() const;
  QString selectedText() const;
  void selectAll();
  void copy() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // A place in the text: a line, counted from the bottom so that it stays the same line while
  // new lines go on top, and a character of it.
  struct Spot {
    bool valid = false;
    std::size_t age = 0;
    qsizetype column = 0;
    bool operator==(const Spot&) const = default;
  };
  qreal lineHeight() const;
  int rowsInView() const;
  void layoutScrollBars();
  std::vector<QString> linesAt(std::size_t firstRow, std::size_t count) const;
  Spot spotAt(const QPoint& at) const;
  std::pair<Spot, Spot> ordered() const;
  const QTextLayout& shaped(std::size_t age, const QString& text);

  int panel_, control_;
  std::size_t rows_ = 0;
  qreal widest_ = 0;
  bool drawnAny_ = false;
  unsigned long long drawnRewrites_ = 0, drawnOnTop_ = 0;
  Spot anchor_, cursor_;
  bool dragging_ = false;
  // The lines last painted, shaped, by age: a line keeps its shaping while it stays in view.
  std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> shaped_, shapedBefore_;
  QFont shapedFont_;
};

// The window of a top-level or child panel, or the page widget of a tab page; nullptr when the
// panel does not exist. A panel not drawn yet (it has never been shown) is drawn first.
QWidget* WindowOf(int panel);
// The widget that shows a control (drawing its panel first, as WindowOf); nullptr when there is
// none (timers have none).
QWidget* WidgetOf(int panel, int control);
// The label drawn beside or above a control's body; nullptr when it has none.
QWidget* LabelOf(int panel, int control);
// Where a graph's annotation captions are drawn, in its chart's scene (the plot area's
// coordinates); empty when the control is not a drawn graph.
std::vector<QRectF> CaptionBoxesOf(int panel, int control);
// Draws every change of the model that has not been drawn yet, and paints it.
void DrawNow();
// True while something a person did with the widgets (a typed value, a click) waits to reach the
// model or its callback still runs: what it causes has not all happened yet.
bool InputPending();

}  // namespace tvx::qtview
