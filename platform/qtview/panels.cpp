// Panels as windows: top-level panels are windows of their own, centred over the main window
// (or the screen) when the panel file leaves their place open; a child panel lies inside its
// parent's canvas in a frame of its own (title bar, close box), above the parent's controls,
// moved within the parent and clipped by it; tab pages live in their tab control, and a panel
// shown with InstallPopup is application-modal. Menu bars sit at the top of their panel.
//
// A child panel's frame is kept inside its parent's child area (the canvas less the band the
// parent keeps clear along its bottom): a panel larger than the room it has there scrolls inside
// its frame, so that its close box and every one of its controls can be reached.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiSubWindow>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

// What a panel looks like as a window, copied under the model's lock.
struct PanelState {
  int parent = 0;
  bool isPage = false;
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;
  int minWidth = 1, minHeight = 1;
  bool visible = false, dimmed = false, sizable = true, titleBar = true, popup = false, floating = false;
  int menuBar = 0;
  int childAreaBottomMargin = 0;
};

bool readPanelState(int handle, PanelState* out) {
  return ui::ReadPanel(handle, [&](const Panel& p) {
    out->parent = p.parent;
    out->isPage = p.isTabPage;
    out->title = p.title;
    out->left = p.left;
    out->top = p.top;
    out->width = p.width;
    out->height = p.height;
    out->minWidth = p.minWidth;
    out->minHeight = p.minHeight;
    out->visible = p.visible;
    out->dimmed = p.dimmed;
    out->sizable = p.sizable;
    out->titleBar = p.titleBarVisible;
    out->popup = p.popup;
    auto f = p.otherAttributes.find(ATTR_FLOATING);
    out->floating = f != p.otherAttributes.end() && f->second.number != 0;
    out->menuBar = p.menuBar;
    auto margin = p.otherAttributes.find(ATTR_CHILD_AREA_BOTTOM_MARGIN);
    out->childAreaBottomMargin = margin != p.otherAttributes.end() ? std::max(0, int(margin->second.number)) : 0;
  });
}

// The panel window that owns a widget: the nearest one above it.
QWidget* owningPanelWindow(QWidget* w);

// A person closing a panel's window or frame: the program decides, its panel callback hides the
// panel or ends the program.
void refuseClose(QCloseEvent* e, int panel) {
  e->ignore();
  Later([panel] { ui::UserPanelEvent(panel, EVENT_CLOSE); });
}

class PanelWindow : public QWidget {
 public:
  PanelWindow(int handle, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), handle_(handle) {
    // A click on the panel's free area makes it the panel the keys go to.
    setFocusPolicy(Qt::ClickFocus);
  }
  QPointer<QWidget> canvas;
  QPointer<QMenuBar> menuBar;

  // A dimmed panel is veiled in grey over its whole area, so that a glance tells it cannot be
  // used now (the greyed controls alone are easy to miss), as the main window is while the
  // program starts.
  void setDimmed(bool dimmed) {
    if (dimmed && !veil_) {
      veil_ = new DimVeil(this);
      veil_->setObjectName(QStringLiteral("torvexaDimVeil"));
      if (canvas) veil_->setGeometry(canvas->geometry());
    }
    if (!veil_ || veil_->isVisible() == dimmed) return;
    veil_->setVisible(dimmed);
    if (dimmed) veil_->raise();
  }

  // The panel's own controls that Tab stops at, in the order of the panel file (the order they
  // were made in); a child panel inside this one has its own round.
  QList<QWidget*> tabStops() {
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
      if (w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this) ||
          qobject_cast<QMdiSubWindow*>(w))
        continue;
      if (owningPanelWindow(w) == this) stops << w;
    }
    return stops;
  }

 protected:
  // Tab and Shift+Tab go round the panel's own controls: out of the last into the first, never
  // into another panel (Qt's round of the main window would run into every child panel in it,
  // and a child panel's would run into the dialogs inside it).
  bool focusNextPrevChild(bool next) override {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) return QWidget::focusNextPrevChild(next);
    QWidget* now = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i)
      if (stops[i] == now || stops[i]->isAncestorOf(now)) at = i;
    const qsizetype n = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A child panel larger than its frame scrolls to the control the key went to.
    if (parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget()->parentWidget())) scroll->ensureWidgetVisible(stops[to]);
    return true;
  }

  void keyPressEvent(QKeyEvent* e) override {
    const int h = handle_;
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !isWindow()) {
      Later([h] { ui::UserEscapeKey(h); });
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // The field the key was typed in has committed its value already (the spin box takes
      // the text on Enter and passes the key on); the command runs after that commit.
      for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (w->property(kControlProperty).isValid()) {
          const int panel = w->property(kPanelProperty).toInt(), control = w->property(kControlProperty).toInt();
          Later([panel, control] { ui::UserEnterKey(panel, control); });
          return;
        }
    }
    QWidget::keyPressEvent(e);
  }

  void closeEvent(QCloseEvent* e) override { refuseClose(e, handle_); }

  void resizeEvent(QResizeEvent* e) override {
    const int bar = menuBar && !menuBar->isHidden() ? menuBar->sizeHint().height() : 0;
    if (menuBar) menuBar->setGeometry(0, 0, width(), bar);
    if (canvas) canvas->setGeometry(0, bar, width(), std::max(1, height() - bar));
    if (veil_ && canvas) veil_->setGeometry(canvas->geometry());
    QtView* view = Current();
    if (!view) return;
    view->screen().fitChildren(handle_);
    if (view->screen().applying()) return;
    PanelView* pv = view->screen().find(handle_);
    const int w = width(), h = std::max(1, height() - bar);
    if (!pv || (pv->width == w && pv->height == h)) return;
    pv->width = w;
    pv->height = h;
    const int handle = handle_;
    Later([handle, h, w] {
      ui::UserResizePanel(handle, h, w);
      Redraw(handle, 0);
    });
    QWidget::resizeEvent(e);
  }

  void moveEvent(QMoveEvent* e) override {
    // Only a person's move is reported; ours were asked by the model.
    if (!e->spontaneous() || !canvas || !isWindow()) return;
    QtView* view = Current();
    if (!view || view->screen().applying()) return;
    PanelView* pv = view->screen().find(handle_);
    if (!pv || pv->parent) return;
    const QPoint at = canvas->mapToGlobal(QPoint(0, 0));
    if (pv->left == at.x() && pv->top == at.y()) return;
    pv->left = at.x();
    pv->top = at.y();
    const int handle = handle_, top = at.y(), left = at.x();
    Later([handle, top, left] { ui::UserMovePanel(handle, top, left); });
  }

 private:
  class DimVeil : public QWidget {
   public:
    explicit DimVeil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

   protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(90, 90, 90, 110)); }
  };

  int handle_;
  QPointer<QWidget> veil_;
};

QWidget* owningPanelWindow(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (dynamic_cast<PanelWindow*>(p)) return p;
  return nullptr;
}

// The frame of a child panel: a sub-window of its parent's canvas with a title bar and a close
// box. Its content is the panel's PanelWindow in a scroll area; the close box reaches the
// panel's close handling. The panel's position is that of its canvas in the parent's canvas
// (the frame lies around it) when the panel is not scrolled.
class ChildFrame : public QMdiSubWindow {
 public:
  // The style draws a title bar's close box only for a window with a system menu; the menu
  // itself (restore, move, size...) has nothing to offer a panel, so it is left out and its
  // icon drawn blank.
  static constexpr Qt::WindowFlags kTitled = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

  ChildFrame(int handle, QWidget* parentCanvas) : QMdiSubWindow(parentCanvas), handle_(handle) {
    setWindowFlags(kTitled);
    setSystemMenu(nullptr);
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    setWindowIcon(QIcon(blank));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The panel keeps its own size; the frame shows as much of it as there is room for.
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);   // Tab goes round the panel's controls, not its frame
    scroll_->setHorizontalScrollBar(NewKeptScrollBar(Qt::Horizontal));
    scroll_->setVerticalScrollBar(NewKeptScrollBar(Qt::Vertical));
    setWidget(scroll_);
    // The panel a person works in comes to the front.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now && isAncestorOf(now)) raise();
    });
  }

  void setPanel(QWidget* panel) { scroll_->setWidget(panel); }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    raise();
    QMdiSubWindow::mousePressEvent(e);
  }

  void closeEvent(QCloseEvent* e) override { refuseClose(e, handle_); }

  void moveEvent(QMoveEvent* e) override {
    QMdiSubWindow::moveEvent(e);
    QtView* view = Current();
    if (!view || view->screen().applying()) return;
    PanelView* pv = view->screen().find(handle_);
    if (!pv || !pv->canvas || !parentWidget()) return;
    // From the frame, not the canvas: the canvas moves when the panel is scrolled.
    const QMargins m = contentsMargins();
    const QPoint at = pos() + QPoint(m.left(), m.top() + view->screen().menuBarHeight(*pv));
    if (pv->left == at.x() && pv->top == at.y()) return;
    pv->left = at.x();
    pv->top = at.y();
    const int handle = handle_, top = at.y(), left = at.x();
    Later([handle, top, left] { ui::UserMovePanel(handle, top, left); });
  }

 private:
  int handle_;
  QScrollArea* scroll_;
};

// Two child panels opened one after the other must not hide each other completely: a child
// that would cover a shown sibling whole, or lie on its corner, steps down and right until the
// sibling's title bar shows. Returns whether it moved.
bool cascade(const QWidget* frame, QRect* at) {
  constexpr int kStep = 24;
  const QWidget* parent = frame->parentWidget();
  if (!parent) return false;
  bool moved = false;
  for (int tries = 0; tries < 32; ++tries) {
    bool clash = false;
    for (QObject* o : parent->children()) {
      auto* sibling = qobject_cast<QMdiSubWindow*>(o);
      if (!sibling || sibling == frame || sibling->isHidden()) continue;
      const QRect other = sibling->geometry();
      const QPoint d = other.topLeft() - at->topLeft();
      if (at->contains(other) || (std::abs(d.x()) < kStep && std::abs(d.y()) < kStep)) clash = true;
    }
    if (!clash) break;
    at->translate(kStep, kStep);
    moved = true;
  }
  return moved;
}

// A child panel's frame `at` kept inside the area it opens in, each way on its own: a frame that
// fits the area moves in as far as it must; a larger one keeps its place (so that it leaves the
// parent's controls above and left of it in view) and ends at the area's edge, the rest of the
// panel scrolling inside it, unless that would leave it less than kLeast of room: then it moves
// back towards the area's origin until it has that much.
QRect fitInto(const QRect& at, const QRect& area) {
  constexpr QSize kLeast(320, 240);
  if (area.isEmpty()) return at;
  auto fit = [](int start, int length, int areaStart, int areaLength, int least) {
    const int areaEnd = areaStart + areaLength;
    if (length <= areaLength) return std::pair{std::clamp(start, areaStart, areaEnd - length), length};
    start = std::clamp(start, areaStart, areaEnd - std::min(least, areaLength));
    return std::pair{start, areaEnd - start};
  };
  const auto [left, width] = fit(at.left(), at.width(), area.left(), area.width(), kLeast.width());
  const auto [top, height] = fit(at.top(), at.height(), area.top(), area.height(), kLeast.height());
  return QRect(left, top, width, height);
}

// The same, with room for the scroll bars the frame shows where the panel does not fit: a frame
// that scrolls one way takes the bar's width the other way too, where the area has it, so that
// the bar itself does not make the panel scroll that way as well.
QRect fitWithScrollBars(QRect at, const QRect& area, int bar) {
  bool vertical = false, horizontal = false;
  QRect fitted = fitInto(at, area);
  for (int round = 0; round < 2; ++round) {
    if (!vertical && fitted.height() < at.height()) {
      vertical = true;
      at.setWidth(at.width() + bar);
    }
    if (!horizontal && fitted.width() < at.width()) {
      horizontal = true;
      at.setHeight(at.height() + bar);
    }
    fitted = fitInto(at, area);
  }
  return fitted;
}

// Where a top-level panel whose place the panel file leaves open (0, 0) appears: centred over
// the first shown top-level panel (the main window), or on the screen when none is shown yet.
QPoint centredOrigin(const std::map<int, std::unique_ptr<PanelView>>& panels, int handle, QSize size) {
  QRect over;
  for (const auto& [h, other] : panels)
    if (h != handle && !other->parent && !other->isPage && other->window && other->window->isVisible()) {
      over = other->window->geometry();
      break;
    }
  if (over.isEmpty())
    if (QScreen* screen = QGuiApplication::primaryScreen()) over = screen->availableGeometry();
  return over.center() - QPoint(size.width() / 2, size.height() / 2);
}

}  // namespace

PanelView* Screen::find(int handle) {
  auto it = panels_.find(handle);
  return it == panels_.end() ? nullptr : it->second.get();
}

// A panel's widgets are made when it is first shown: most panels of the panel file are loaded
// at start-up and stay hidden until a person opens them, and making all their widgets then would
// hold up the first window. Once made, a panel's widgets stay until the panel is discarded. A tab
// page is made by its tab control, with the panel it belongs to.
bool Screen::wanted(int handle) {
  PanelState st;
  return readPanelState(handle, &st) && !st.isPage && st.visible;
}

void Screen::apply(const std::vector<ui::Change>& changes) {
  std::set<int> fresh;
  auto drawn = [&](int panel) {
    if (find(panel)) return true;
    if (wanted(panel) && ensure(panel)) fresh.insert(panel);
    return false;
  };
  for (const ui::Change& c : changes) {
    if (c.menuBar || c.control != -1) continue;
    if (ui::ReadPanel(c.panel, [](const Panel&) {})) {
      drawn(c.panel);
    } else {
      drop(c.panel);
    }
  }
  for (const ui::Change& c : changes)
    if (c.menuBar) drawMenuBar(c.menuBar);
  std::set<int> moved;
  for (const ui::Change& c : changes) {
    if (c.menuBar || c.control == -1 || fresh.count(c.panel)) continue;
    if (!drawn(c.panel)) continue;
    if (c.control == 0) drawPanel(c.panel);
    else {
      drawControl(c.panel, c.control);
      moved.insert(c.panel);
    }
  }
  // Controls may have moved under other controls' labels.
  for (int panel : moved)
    if (PanelView* pv = find(panel)) placeLabels(*pv);
}

void Screen::placeLabels(PanelView& pv) {
  // Most draws change a value and nothing a label is placed by; looking for the controls under
  // every label of the panel each time cost more than the draw.
  auto layout = [&] {
    LabelLayout out;
    for (QObject* o : pv.canvas->children())
      if (auto* w = qobject_cast<QWidget*>(o)) out.widgets.emplace_back(w, w->geometry(), w->isHidden());
    for (auto& [number, cv] : pv.controls) out.controls.push_back(cv->labelInputs());
    return out;
  };
  LabelLayout before = layout();
  if (pv.settledLabels == before) return;
  for (auto& [number, cv] : pv.controls) cv->placeLabel(pv.canvas);
  // A label placed again may make room for another placed before it: settled only once a pass
  // leaves everything as it was.
  if (layout() == before) pv.settledLabels = std::move(before);
  else pv.settledLabels.reset();
}

PanelView* Screen::ensure(int handle) {
  if (PanelView* pv = find(handle)) return pv;
  PanelState st;
  std::vector<Control> controls;
  bool exists = ui::ReadPanel(handle, [&](const Panel& p) {
    for (const auto& c : p.controls) controls.push_back(CopyControl(*c));
  });
  if (!exists || !readPanelState(handle, &st)) return nullptr;
  if (st.isPage) {
    // Made by the tab control of the panel it belongs to, which adopts it.
    ensure(st.parent);
    if (PanelView* pv = find(handle)) return pv;
  }
  PanelView* parentView = st.parent && !st.isPage ? ensure(st.parent) : nullptr;

  auto owned = std::make_unique<PanelView>();
  PanelView* pv = owned.get();
  pv->handle = handle;
  pv->parent = st.parent;
  pv->isPage = st.isPage;
  if (st.isPage) {
    // Adopted by its tab control.
    pv->window = new QWidget;
    pv->canvas = pv->window;
  } else {
    auto* w = new PanelWindow(handle, nullptr, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* canvas = new QWidget(w);
    w->canvas = canvas;
    pv->content = w;
    pv->canvas = canvas;
    if (parentView && parentView->canvas) {
      auto* frame = new ChildFrame(handle, parentView->canvas);
      frame->setPanel(w);
      frame->hide();
      pv->window = frame;
    } else {
      pv->window = w;
    }
    pv->flags = pv->window->windowFlags();
  }
  panels_[handle] = std::move(owned);

  ++applying_;
  for (const Control& c : controls) {
    std::unique_ptr<ControlView> cv = MakeControlView(*this, handle, c, pv->canvas);
    if (!cv) continue;
    if (QWidget* body = cv->body()) {
      body->setProperty(kPanelProperty, handle);
      body->setProperty(kControlProperty, c.number);
    }
    cv->place(c, pv->canvas);
    cv->draw(c);
    pv->controls[c.number] = std::move(cv);
  }
  placeLabels(*pv);
  --applying_;
  if (st.menuBar) drawMenuBar(st.menuBar);
  drawPanel(handle);
  return pv;
}

void Screen::drop(int handle) {
  std::vector<int> children;
  for (auto& [h, pv] : panels_)
    if (pv->parent == handle) children.push_back(h);
  for (int h : children) drop(h);
  auto it = panels_.find(handle);
  if (it == panels_.end()) return;
  std::unique_ptr<PanelView> pv = std::move(it->second);
  panels_.erase(it);
  pv->controls.clear();
  if (pv->window) {
    // The widget may be the one whose click is being handled: delete it from the event loop.
    if (!pv->isPage) pv->window->hide();
    pv->window->deleteLater();
  }
}

void Screen::dropAll() {
  while (!panels_.empty()) drop(panels_.begin()->first);
}

int Screen::menuBarHeight(const PanelView& pv) const {
  return pv.menuBar && !pv.menuBar->isHidden() ? pv.menuBar->sizeHint().height() : 0;
}

void Screen::drawPanel(int handle) {
  PanelView* pv = find(handle);
  PanelState st;
  if (!pv || !pv->window || !readPanelState(handle, &st)) return;
  ++applying_;
  QWidget* w = pv->window;
  pv->canvas->setEnabled(!st.dimmed);
  if (pv->menuBar) pv->menuBar->setEnabled(!st.dimmed);
  pv->dimmed = st.dimmed;
  if (!pv->isPage) static_cast<PanelWindow*>(pv->content.data())->setDimmed(st.dimmed);
  if (pv->isPage) {
    // A page's title is its tab's text.
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
        if (int i = tabs->indexOf(w); i >= 0) tabs->setTabText(i, Utf8(st.title));
    --applying_;
    return;
  }

  const int bar = menuBarHeight(*pv);
  auto* frame = pv->content != pv->window ? static_cast<ChildFrame*>(w) : nullptr;
  const bool shown = st.visible && !w->isVisible();
  if (frame) {
    // A child without a title bar is a bare area of its parent.
    Qt::WindowFlags flags = st.titleBar ? ChildFrame::kTitled : Qt::SubWindow | Qt::FramelessWindowHint;
    if (flags != pv->flags) {
      frame->setWindowFlags(flags);
      pv->flags = flags;
    }
    if (w->windowTitle() != Utf8(st.title)) w->setWindowTitle(Utf8(st.title));
    const QRect area = childArea(*pv);
    const bool moved = st.left != pv->left || st.top != pv->top || shown;
    const bool resized = st.width != pv->width || st.height != pv->height ||
                         pv->content->height() != st.height + bar || area != pv->area;
    if (moved || resized) {
      pv->left = st.left;
      pv->top = st.top;
      pv->width = st.width;
      pv->height = st.height;
      pv->area = area;
      // The panel keeps the size the program gives it; a person sizing the frame changes how
      // much of it shows, up to the whole panel.
      pv->content->setFixedSize(st.width, st.height + bar);
      const QMargins m = frame->contentsMargins();
      const QSize outer(st.width + m.left() + m.right(), st.height + bar + m.top() + m.bottom());
      QRect at(QPoint(st.left - m.left(), st.top - bar - m.top()), outer);
      const bool stepped = shown && cascade(frame, &at);
      const int scrollBar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame->scrollArea());
      const QRect fitted = fitWithScrollBars(at, area, scrollBar);
      if (stepped || fitted.topLeft() != at.topLeft()) {
        pv->left = fitted.left() + m.left();
        pv->top = fitted.top() + bar + m.top();
        const int top = pv->top, left = pv->left;
        Later([handle, top, left] { ui::UserMovePanel(handle, top, left); });
      }
      if (!st.sizable) {
        frame->setFixedSize(fitted.size());
      } else {
        const QSize least(st.minWidth + m.left() + m.right(), st.minHeight + bar + m.top() + m.bottom());
        frame->setMinimumSize(least.boundedTo(fitted.size()));
        frame->setMaximumSize(fitted.size().expandedTo(outer));
      }
      frame->setGeometry(fitted);
    }
  } else {
    Qt::WindowFlags flags = Qt::Window;
    if (!st.titleBar) flags |= Qt::FramelessWindowHint;
    if (st.floating) flags |= Qt::WindowStaysOnTopHint;
    if (flags != pv->flags) {
      w->setWindowFlags(flags);   // hides the window; shown again below
      pv->flags = flags;
      pv->visible = false;
    }
    if (w->windowTitle() != Utf8(st.title)) w->setWindowTitle(Utf8(st.title));
    const bool moved = st.left != pv->left || st.top != pv->top || shown;
    const bool resized = st.width != pv->width || st.height != pv->height || w->height() != st.height + bar;
    if (moved || resized) {
      pv->left = st.left;
      pv->top = st.top;
      pv->width = st.width;
      pv->height = st.height;
      const QSize size(st.width, st.height + bar);
      const QPoint origin = st.left == 0 && st.top == 0 ? centredOrigin(panels_, handle, size) : QPoint(st.left, st.top);
      if (!st.sizable) w->setFixedSize(size);
      else {
        w->setMinimumSize(st.minWidth, st.minHeight + bar);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      }
      w->setGeometry(QRect(origin, size));
    }
  }

  if (st.popup != pv->popup) {
    if (w->isVisible()) w->hide();
    w->setWindowModality(st.popup ? Qt::ApplicationModal : Qt::NonModal);
    pv->popup = st.popup;
  }
  if (st.visible && !w->isVisible()) {
    w->show();
    // A child comes up above its parent's controls and the panels opened before it. Windows
    // without a window system (the offscreen platform) have no stacking to change.
    if (frame) {
      // The panel just opened is the one the keys go to (Escape closes it, Tab enters it), and
      // shows from its top left, as it opens.
      w->raise();
      pv->content->setFocus(Qt::OtherFocusReason);
      frame->scrollArea()->horizontalScrollBar()->setValue(0);
      frame->scrollArea()->verticalScrollBar()->setValue(0);
    } else {
      shownWindows_.push_back(w);
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise();
        w->activateWindow();
      }
    }
  } else if (!st.visible && w->isVisible()) {
    w->hide();
  }
  pv->visible = st.visible;
  --applying_;
  // The band the panel keeps clear may have changed.
  fitChildren(handle);
}

QRect Screen::childArea(const PanelView& child) {
  PanelView* parent = find(child.parent);
  PanelState st;
  if (!parent || !parent->canvas || !readPanelState(parent->handle, &st)) return {};
  const QSize canvas = parent->canvas->size();
  return QRect(0, 0, canvas.width(), std::max(0, canvas.height() - st.childAreaBottomMargin));
}

void Screen::fitChildren(int parent) {
  std::vector<int> shown;
  for (const auto& [h, pv] : panels_)
    if (pv->parent == parent && !pv->isPage && pv->window && pv->window->isVisible()) shown.push_back(h);
  for (int h : shown) drawPanel(h);
}

bool Screen::windowStateChanged(int handle) {
  PanelState st;
  if (!readPanelState(handle, &st) || st.parent || st.isPage) return false;
  const PanelView* pv = find(handle);
  if (!pv) return st.visible;
  return st.visible != pv->visible || st.dimmed != pv->dimmed;
}

std::vector<QPointer<QWidget>> Screen::takeShownWindows() { return std::exchange(shownWindows_, {}); }

void Screen::drawControl(int panel, int control) {
  PanelView* pv = find(panel);
  if (!pv) return;
  auto it = pv->controls.find(control);
  if (it == pv->controls.end()) return;
  Control copy;
  bool found = false;
  ui::ReadPanel(panel, [&](const Panel& p) {
    if (const Control* c = p.find(control)) {
      copy = CopyControl(*c);
      found = true;
    }
  });
  if (!found) return;
  ++applying_;
  it->second->place(copy, pv->canvas);
  it->second->draw(copy);
  --applying_;
}

void Screen::drawMenuBar(int menuBar) {
  ui::MenuBar copy;
  if (!ui::ReadMenuBar(menuBar, [&](const ui::MenuBar& mb) { copy = mb; })) return;
  PanelView* pv = find(copy.panel);
  if (!pv || pv->isPage || !pv->content) return;
  auto* w = static_cast<PanelWindow*>(pv->content.data());

  // The same menus and items as drawn: update texts and marks in place, so that an open menu
  // is not pulled from under the person.
  auto sameShape = [&] {
    if (!pv->menuBar || pv->menuBarHandle != menuBar) return false;
    const QList<QAction*> menus = pv->menuBar->actions();
    if (menus.size() != qsizetype(copy.menus.size())) return false;
    for (qsizetype m = 0; m < menus.size(); ++m) {
      QMenu* menu = menus[m]->menu();
      if (!menu || menu->actions().size() != qsizetype(copy.menus[m].items.size())) return false;
    }
    return true;
  };
  if (!sameShape()) {
    if (pv->menuBar) pv->menuBar->deleteLater();
    auto* bar = new QMenuBar(w);
    pv->menuBar = bar;
    pv->menuBarHandle = menuBar;
    w->menuBar = bar;
    for (const ui::Menu& m : copy.menus) {
      QMenu* menu = bar->addMenu(QString());
      for (const ui::MenuItem& item : m.items) {
        if (item.separator) {
          menu->addSeparator();
          continue;
        }
        QAction* a = menu->addAction(QString());
        const int number = item.number;
        QObject::connect(a, &QAction::triggered, a, [menuBar, number] {
          Later([menuBar, number] {
            ui::UserChooseMenuItem(menuBar, number);
            // The program sets the check marks; Qt's own toggle is put right.
            if (Current()) Current()->redrawMenuBar(menuBar);
          });
        });
      }
    }
    bar->show();
  }
  const QList<QAction*> menus = pv->menuBar->actions();
  for (qsizetype m = 0; m < menus.size(); ++m) {
    const ui::Menu& model = copy.menus[std::size_t(m)];
    menus[m]->setText(Utf8(model.label));
    menus[m]->menu()->setTitle(Utf8(model.label));
    menus[m]->setEnabled(!model.dimmed);
    const QList<QAction*> actions = menus[m]->menu()->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
      const ui::MenuItem& item = model.items[std::size_t(i)];
      if (item.separator) continue;
      QAction* a = actions[i];
      a->setText(Utf8(item.label));
      if (item.checked) a->setCheckable(true);
      a->setChecked(item.checked);
      a->setEnabled(!item.dimmed);
    }
  }
  // The window grows by the bar's height so the panel keeps its own size below it.
  drawPanel(pv->handle);
}

}  // namespace tvx::qtview
