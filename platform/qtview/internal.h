// Shared inside platform/qtview only: the view, the drawn panels and the widgets of controls.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/model.h"
#include "platform/ui/view.h"

class QAbstractItemDelegate;
class QEventLoop;
class QFontMetrics;
class QLabel;
class QMenuBar;
class QScrollBar;

namespace tvx::qtview {

using ui::Control;
using ui::Panel;

// Runs a person's action on the main thread from a clean stack: after the Qt handler that saw
// the input has returned, and never while the view is drawing. Callbacks that the action raises
// may discard the very widget that was clicked, so they must not run inside its signal.
void Later(std::function<void()> action);
// Marks a control to be drawn again from the model (the model may have refused or changed what
// the person did).
void Redraw(int panel, int control);
// Shows the control's context menu (the items the program added) and dispatches the choice.
void ShowControlMenu(int panel, int control, const QPoint& globalPos);
// A right click on a control at a point of the panel: the event, then the context menu.
void RightClick(int panel, int control, QPoint panelPoint, const QPoint& globalPos);

// A scroll bar drawn as before, that draws its picture again only when the bar changes, and is
// not painted at all for a new range that leaves its slider where it was.
QScrollBar* NewKeptScrollBar(Qt::Orientation orientation);

// A tree's delegate that draws its cells from kept pictures of them, as a table's are drawn.
QAbstractItemDelegate* NewTreeCellDelegate(QObject* parent);

// A widget's last picture, painted again only when what the style draws it from (its `Look`,
// compared whole) has changed: for widgets whose gradients and text cost much of a panel's paint
// though they are mostly as they were when the panel is shown again.
template <class Look>
class KeptPicture {
 public:
  void forget() { picture_ = QPixmap(); }
  // Draws the picture of `look` onto `widget`, painting it first with `paint(QPixmap&)`, onto a
  // transparent pixmap of `size` at `ratio`, when the kept one is of another look.
  template <class Paint>
  void draw(QWidget* widget, const Look& look, QSize size, qreal ratio, Paint&& paint) {
    if (picture_.isNull() || !(look == look_)) {
      picture_ = QPixmap(size * ratio);
      picture_.setDevicePixelRatio(ratio);
      picture_.fill(Qt::transparent);
      paint(picture_);
      look_ = look;
    }
    QPainter(widget).drawPixmap(0, 0, picture_);
  }

 private:
  Look look_{};
  QPixmap picture_;
};

// A copy of a control's data, taken under the model's lock and drawn after it is released. The
// lines of a text box and the items of a tree are not copied: their widgets read what they
// show from the model themselves.
Control CopyControl(const Control& c);
QColor ToColor(int rgb);
QString Utf8(const std::string& text);
std::string FromQString(const QString& text);
// A number as a numeric control or cell shows it.
QString FormatNumber(double v, int dataType, int format, int precision);
// The same, in a field `room` pixels wide: in scientific notation, with as many digits as fit,
// when the plain form does not fit or shows a value other than zero as zero.
QString FitNumber(double v, int dataType, int format, int precision, const QFontMetrics& metrics, int room);
bool IsIntegerType(int dataType);
// The values a data type holds.
void TypeRange(int dataType, double* lo, double* hi);
// A number typed into a numeric field or cell: decimal (hexadecimal in that format), whole for
// an integer type and within what the data type holds. False for any other text, which the
// field refuses whole rather than cutting it down to something that fits.
bool ParseEntry(const QString& text, int dataType, int format, double* out);

class Screen;

// Widget properties: a control's label, and a decoration that lies under other controls.
inline constexpr const char* kLabelProperty = "torvexaLabel";
inline constexpr const char* kUnderProperty = "torvexaUnder";
// A decoration at most this high is a rule: a line, not an area.
inline constexpr int kRuleHeight = 4;
// On the body of every control: the panel and the control it shows.
inline constexpr const char* kPanelProperty = "torvexaPanel";
inline constexpr const char* kControlProperty = "torvexaControl";

// The widgets of one control.
class ControlView {
 public:
  ControlView(int panel, const Control& c) : panel_(panel), number_(c.number), kind_(c.kind) {}
  virtual ~ControlView();
  // The widget that shows the control.
  virtual QWidget* body() const = 0;
  // Draws the control's value and its kind's attributes.
  virtual void draw(const Control& c) = 0;
  // Where the label goes: beside the body, above it, right of it, or nowhere (the body shows it).
  enum class LabelPlace { None, Left, Above, Right };
  virtual LabelPlace labelPlace() const { return LabelPlace::Above; }
  // Geometry, label, visibility, dimming and tooltip: the same for every kind.
  void place(const Control& c, QWidget* canvas);
  // Places the label again, clear of the controls around it (which may have moved since).
  void placeLabel(QWidget* canvas);
  // The label beside or above the body; nullptr when the control has none.
  QWidget* label() const;
  // What placing the label takes from the control itself, and the text it shows.
  using LabelInputs = std::tuple<QRect, bool, bool, bool, QString, QString>;
  LabelInputs labelInputs() const;
  int panel() const { return panel_; }
  int number() const { return number_; }
  int kind() const { return kind_; }

 protected:
  int panel_;
  int number_;
  int kind_;
  QPointer<QLabel> label_;
  QRect rect_;
  bool visible_ = true;
  bool dimmed_ = false;
  bool hasLabel_ = false;
  QString fullLabel_;

 private:
  // The label's size when it shows all of its text: measuring shapes the text, and a control is
  // placed again at each change of its value (a progress many times a second).
  QSize labelSize();
  struct LabelMeasure {
    QString full, shown;
    QFont font;
    QSize size;
  };
  std::optional<LabelMeasure> measured_;
};

std::unique_ptr<ControlView> MakeControlView(Screen& screen, int panel, const Control& c, QWidget* canvas);
std::unique_ptr<ControlView> MakeTableView(int panel, const Control& c, QWidget* canvas);
std::unique_ptr<ControlView> MakeTextBoxView(int panel, const Control& c, QWidget* canvas);
std::unique_ptr<ControlView> MakeTreeView(int panel, const Control& c, QWidget* canvas);
std::unique_ptr<ControlView> MakeGraphView(int panel, const Control& c, QWidget* canvas);

// Where the widgets on a panel's canvas lie and whether they show, and what its controls give
// their labels: all that placing the labels depends on and changes.
struct LabelLayout {
  std::vector<std::tuple<const QWidget*, QRect, bool>> widgets;
  std::vector<ControlView::LabelInputs> controls;
  bool operator==(const LabelLayout&) const = default;
};

// One drawn panel.
struct PanelView {
  int handle = 0;
  int parent = 0;
  bool isPage = false;
  // The top-level window, or a child panel's frame inside its parent's canvas; for a tab page
  // its page widget.
  QPointer<QWidget> window;
  QPointer<QWidget> content;   // holds the menu bar and the canvas (the window itself when top-level)
  QPointer<QWidget> canvas;    // the area the controls are placed on, panel-sized
  QPointer<QMenuBar> menuBar;
  int menuBarHandle = 0;
  std::map<int, std::unique_ptr<ControlView>> controls;
  // What was last applied, so that the window's own resize and move events can tell a
  // person's change from ours.
  int width = 0, height = 0, left = 0, top = 0;
  QRect area;   // a child panel's: the part of its parent it was fitted into
  bool visible = false;
  bool dimmed = false;
  bool popup = false;
  Qt::WindowFlags flags;
  // The layout the labels were last placed in, when placing them again would change nothing.
  std::optional<LabelLayout> settledLabels;
};

// Everything drawn: panels, their windows and controls.
class Screen {
 public:
  void apply(const std::vector<ui::Change>& changes);
  PanelView* find(int handle);
  // Draws a panel that exists in the model and is not drawn yet; returns nullptr when it does
  // not exist.
  PanelView* ensure(int handle);
  // Whether a panel not drawn yet is to be drawn now: it is shown.
  bool wanted(int handle);
  void drop(int handle);
  void dropAll();
  void drawPanel(int handle);
  void drawControl(int panel, int control);
  void drawMenuBar(int menuBar);
  int menuBarHeight(const PanelView& pv) const;
  // The part of its parent's canvas a child panel is kept inside: all of it but the band the
  // parent keeps clear along its bottom.
  QRect childArea(const PanelView& child);
  // Fits the shown child panels of `parent` into its child area again (it has changed).
  void fitChildren(int parent);
  // Places every label of the panel again, clear of the controls around it, unless nothing they
  // depend on has changed since they were placed.
  void placeLabels(PanelView& pv);
  bool applying() const { return applying_ > 0; }
  // Whether a window of its own is to be shown, hidden, dimmed or undimmed: the drawn window
  // differs from the model in those.
  bool windowStateChanged(int handle);
  // The windows of their own shown by the draws since the last call.
  std::vector<QPointer<QWidget>> takeShownWindows();

 private:
  std::map<int, std::unique_ptr<PanelView>> panels_;
  int applying_ = 0;
  std::vector<QPointer<QWidget>> shownWindows_;
};

class QtView : public ui::View {
 public:
  QtView();
  ~QtView() override;
  bool Start(int argc, char** argv) override;
  void Wake() override;
  void WaitForEvents(double seconds, ui::WaitKind kind) override;
  double Now() override;
  void SleepOnWorker(double seconds) override;
  ui::PopupAnswer ShowPopup(const ui::PopupRequest& request) override;
  void SetWaitCursor(bool on) override;
  void GetScreenSize(int* height, int* width) override;
  void DrawNow() override { flush(); }

  void later(std::function<void()> action);
  bool inputPending() const { return !input_.empty() || running_ > 0; }
  // True while a person's action works without listening for input: a press made now is dropped
  // (see dropsPress).
  bool dropsPresses() const { return busyActions_ > 0 && modalLoops_ == 0; }
  // A loop of its own that listens to the person (a dialog, a context menu) inside an action:
  // presses made before it opened are dropped, then it takes its own.
  void modalLoopStarts();
  void modalLoopEnded() { --modalLoops_; }
  void redraw(int panel, int control);
  void redrawMenuBar(int menuBar);
  // Takes the model's changes and draws them (main thread).
  void draw();
  // Draws and paints at once, also while the main thread is busy in a callback.
  void flush();
  // Deletes every window now; the view draws nothing more.
  void closeWindows();
  // Main thread, about to wait for a device and back from the wait: a busy callback's changes
  // are drawn while it waits for a reply rather than between a reply and its next request.
  bool deviceWaitStarts(double secondsAhead);
  void deviceWaitEnded();
  Screen& screen() { return screen_; }

 private:
  void runInput();
  void dropHeldPresses();
  void postInput();  // main thread: runs the actions waiting, from the event loop
  void onWake();
  void postWake();   // any thread

  Screen screen_;
  QObject* bridge_ = nullptr;           // lives on the main thread; queued calls go through it
  std::atomic<bool> wakePosted_{false};
  // Other threads' changes: one waits to be drawn, and a frame since their last draw is not over.
  std::atomic<bool> workerChangeOwed_{false};
  std::atomic<bool> workerFrameOpen_{false};
  QTimer* workerFrame_ = nullptr;       // main thread: ends the frame
  int idleWorkerFrames_ = 0;            // main thread: frames in a row that had nothing to draw
  std::vector<QEventLoop*> loops_;      // the WaitForEvents loops, innermost last
  std::set<ui::Change> pending_;        // taken from the model, not drawn yet
  std::deque<std::function<void()>> input_;
  bool inputPosted_ = false;
  int drawing_ = 0;                     // > 0 while drawing: a person's actions wait
  int running_ = 0;                     // > 0 while a person's action runs
  int busyActions_ = 0;                 // > 0 while one runs outside a delay: the next ones wait
  int modalLoops_ = 0;                  // > 0 while a dialog or menu of an action takes input
  double lastDraw_ = -1;
  double lastDeviceDraw_ = -1;
  double deviceDrawSeconds_ = 0;        // how long the last draw during a device's wait took
  bool waitCursor_ = false;
};

QtView* Current();

// Runs a dialog's or a menu's own loop from inside a person's action (see modalLoopStarts).
class ModalLoop {
 public:
  ModalLoop() {
    if (Current()) Current()->modalLoopStarts();
  }
  ~ModalLoop() {
    if (Current()) Current()->modalLoopEnded();
  }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
};

}  // namespace tvx::qtview
