// What a person must be able to see and reach with a panel open, on a laptop's 1366 x 768 screen
// and on a full-HD one, in English and in Chinese: the newest result line reads whole and
// uncovered, and every control of every panel, and each panel's close box, lies inside the screen
// where the person can get at it (scrolling the panel if need be) without moving anything.
//
// Each case runs the whole program in Qt's offscreen platform with a screen of its size (CTest runs
// each case in a process of its own). Run with QT_QPA_PLATFORM=xcb on a display of one of the two
// sizes, the case of that size checks the real window under the window manager instead.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"
#include "tests/support/title_bar.h"

namespace {

// A result line as long as the program's longer ones, and a frame-trace line written after it.
constexpr const char* kResult = "Parameter read stopped at P05.12: no reply from station 1 (time-out)";
constexpr const char* kTrace = "TX:01 03 05 0C 00 01 44 C1 ";

struct Checked {
  QSize asked;
  QSize screen;                       // the screen the program found
  std::vector<std::string> faults;    // what a person could not see or reach
  int panelsChecked = 0;
  int controlsChecked = 0;
};

std::string describe(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.left()) + "+" +
         std::to_string(r.top());
}

QRect globalRect(const QWidget* w, const QRect& local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

std::string panelName(int panel) {
  char name[64] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  return name;
}

// The widget drawn on top at a point (global) inside `parent`: its children are stacked in the
// order of the list, the last on top. (QWidget::childAt would look through indicators, which take
// no mouse clicks.)
QWidget* topmostAt(QWidget* parent, const QPoint& global) {
  const QObjectList& children = parent->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w->isWindow() || !w->isVisible()) continue;
    if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global)) return topmostAt(w, global);
  }
  return parent;
}

// Whether the point (global) shows `w` itself, not a panel or a control lying over it.
bool uncovered(const QWidget* w, const QPoint& global) {
  QWidget* top = topmostAt(tvx::qtview::WindowOf(MainPanel), global);
  return top == w || w->isAncestorOf(top);
}

// What lies on top at a point (global), for the report.
std::string coverOf(const QPoint& global) {
  for (QWidget* w = topmostAt(tvx::qtview::WindowOf(MainPanel), global); w; w = w->parentWidget()) {
    const QVariant panel = w->property("torvexaPanel"), control = w->property("torvexaControl");
    if (panel.isValid() && control.isValid()) {
      char name[64] = "";
      GetCtrlAttribute(panel.toInt(), control.toInt(), ATTR_CONSTANT_NAME, name);
      return name;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) return "the label \"" + label->text().toStdString() + "\"";
  }
  return "another window";
}

// The part of `w` that shows: its rectangle cut by every scrolling viewport and widget above it
// and by the screen.
QRect shownPart(const QWidget* w, const QRect& screen) {
  QRect shown = globalRect(w, w->rect());
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) shown &= globalRect(p, p->rect());
  return shown & screen;
}

// Moves the panel's scroll bars as a person would, until `w` is in view (as much of it as the view
// holds).
void scrollIntoView(QScrollArea* scroll, const QWidget* w) {
  const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
  auto bring = [](QScrollBar* bar, int start, int length, int view) {
    if (start < bar->value()) bar->setValue(start);
    else if (start + length > bar->value() + view) bar->setValue(std::min(start, start + length - view));
  };
  bring(scroll->horizontalScrollBar(), r.left(), r.width(), scroll->viewport()->width());
  bring(scroll->verticalScrollBar(), r.top(), r.height(), scroll->viewport()->height());
}

// A control can be reached when, scrolled into view as a person would scroll its panel, it
// shows whole (or fills the view, when larger) inside the screen and nothing lies over it.
void checkReachable(Checked& run, const std::string& what, QWidget* w, QScrollArea* scroll, const QRect& screen) {
  if (scroll) scrollIntoView(scroll, w);
  const QRect whole = globalRect(w, w->rect());
  const QRect shown = shownPart(w, screen);
  QRect room = screen;
  if (scroll) room &= globalRect(scroll->viewport(), scroll->viewport()->rect());
  const bool fits = shown.width() == std::min(whole.width(), room.width()) &&
                    shown.height() == std::min(whole.height(), room.height());
  if (!fits) run.faults.push_back(what + " at " + describe(whole) + " shows only " + describe(shown));
  else if (!uncovered(w, shown.center())) run.faults.push_back(what + " at " + describe(whole) + " is covered by " + coverOf(shown.center()));
  ++run.controlsChecked;
}

// Every control of `panel` (and of each page of its tab controls, each page chosen in turn).
void checkControls(Checked& run, int panel, QScrollArea* scroll, const QRect& screen) {
  int control = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
  for (; control > 0; GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control)) {
    int kind = 0, visible = 1;
    GetCtrlAttribute(panel, control, ATTR_CTRL_KIND, &kind);
    GetCtrlAttribute(panel, control, ATTR_VISIBLE, &visible);
    if (kind == CTRL_TIMER || kind == CTRL_DECORATION || !visible) continue;
    char controlName[64] = "";
    GetCtrlAttribute(panel, control, ATTR_CONSTANT_NAME, controlName);
    QWidget* body = tvx::qtview::WidgetOf(panel, control);
    if (!body) {
      run.faults.push_back(std::string(controlName) + " is not drawn");
      continue;
    }
    checkReachable(run, controlName, body, scroll, screen);
    if (QWidget* label = tvx::qtview::LabelOf(panel, control))
      checkReachable(run, std::string(controlName) + "'s label", label, scroll, screen);
    if (kind != CTRL_TAB) continue;
    int pages = 0, shown = 0;
    GetCtrlAttribute(panel, control, ATTR_PAGE_COUNT, &pages);
    GetCtrlAttribute(panel, control, ATTR_ACTIVE_PAGE, &shown);
    for (int i = 0; i < pages; ++i) {
      int page = 0;
      GetPanelHandleFromTabPage(panel, control, i, &page);
      SetCtrlAttribute(panel, control, ATTR_ACTIVE_PAGE, i);
      tvx::qtview::DrawNow();
      checkControls(run, page, scroll, screen);
    }
    SetCtrlAttribute(panel, control, ATTR_ACTIVE_PAGE, shown);
  }
}

// Tab pages are panels too, but a person reaches them through their tab control.
bool isTabPage(int panel) {
  int parent = 0, control = 0;
  GetPanelAttribute(panel, ATTR_PANEL_PARENT, &parent);
  GetPanelAttribute(parent, ATTR_PANEL_FIRST_CTRL, &control);
  for (; control > 0; GetCtrlAttribute(parent, control, ATTR_NEXT_CTRL, &control)) {
    int kind = 0, pages = 0;
    GetCtrlAttribute(parent, control, ATTR_CTRL_KIND, &kind);
    if (kind != CTRL_TAB) continue;
    GetCtrlAttribute(parent, control, ATTR_PAGE_COUNT, &pages);
    for (int i = 0; i < pages; ++i) {
      int page = 0;
      if (GetPanelHandleFromTabPage(parent, control, i, &page) == 0 && page == panel) return true;
    }
  }
  return false;
}

// Every control of `panel` and its close box, with the panel open where it opens.
void checkPanel(Checked& run, int panel, const QRect& screen) {
  const std::string name = panelName(panel);
  auto* frame = qobject_cast<QMdiSubWindow*>(tvx::qtview::WindowOf(panel));
  if (!frame || !frame->isVisible()) {
    run.faults.push_back(name + " does not open in the main window");
    return;
  }
  ++run.panelsChecked;
  const QRect closeBox = globalRect(frame, CloseBoxOf(frame));
  if (closeBox.isEmpty() || !screen.contains(closeBox) || !uncovered(frame, closeBox.center()))
    run.faults.push_back(name + ": its close box at " + describe(closeBox) + " cannot be seen");
  QWidget* mainCanvas = tvx::qtview::WidgetOf(MainPanel, MAIN_CONSOLE)->parentWidget();
  if (!globalRect(mainCanvas, mainCanvas->rect()).contains(globalRect(frame, frame->rect())))
    run.faults.push_back(name + " opens beyond the main window: " + describe(globalRect(frame, frame->rect())));

  auto* scroll = qobject_cast<QScrollArea*>(frame->widget());
  const int before = run.controlsChecked;
  checkControls(run, panel, scroll, screen);
  if (run.controlsChecked == before) run.faults.push_back(name + ": no control was found to check");
  if (scroll) {
    scroll->horizontalScrollBar()->setValue(0);
    scroll->verticalScrollBar()->setValue(0);
  }
}

// The text `text` readable whole and uncovered somewhere in the main window: in a text label or
// in one of the console's lines.
bool readable(const QString& text, const QRect& screen) {
  QWidget* main = tvx::qtview::WindowOf(MainPanel);
  auto readableAt = [&](const QWidget* w, const QRect& local) {
    const QRect r = globalRect(w, local);
    return screen.contains(r) && shownPart(w, screen).contains(r) && uncovered(w, r.topLeft() + QPoint(1, 1)) &&
           uncovered(w, r.center()) && uncovered(w, r.bottomRight() - QPoint(1, 1));
  };
  for (QLabel* label : main->findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->text().contains(text)) continue;
    const QRect content = label->contentsRect();
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const QRect line(content.left(), content.center().y() - label->fontMetrics().height() / 2, width,
                     label->fontMetrics().height());
    if (width <= content.width() && readableAt(label, line)) return true;
  }
  for (QAbstractScrollArea* area : main->findChildren<QAbstractScrollArea*>()) {
    auto* box = dynamic_cast<tvx::qtview::TextBoxWidget*>(area);
    if (!box || !box->isVisible()) continue;
    for (int row = box->topRow(); row < box->rowCount(); ++row) {
      if (!box->rowText(row).contains(text)) continue;
      if (readableAt(box->viewport(), box->rowRect(row))) return true;
    }
  }
  return false;
}

// The panels a person opens in the main window, and those they open inside them, each with the
// panels it lies in (outermost first).
void collectPanels(int parent, std::vector<int> lineage, std::vector<std::vector<int>>* out) {
  int child = 0;
  GetPanelAttribute(parent, ATTR_PANEL_FIRST_CHILD, &child);
  for (; child > 0; GetPanelAttribute(child, ATTR_NEXT_PANEL, &child)) {
    if (isTabPage(child)) continue;
    std::vector<int> path = lineage;
    path.push_back(child);
    out->push_back(path);
    collectPanels(child, path, out);
  }
}

void check(void* data) {
  Checked& run = *static_cast<Checked*>(data);
  tvx::qtview::DrawNow();
  QWidget* main = tvx::qtview::WindowOf(MainPanel);
  QScreen* screenOfMain = main->screen();
  run.screen = screenOfMain->size();
  if (run.screen != run.asked) {
    QuitUserInterface(0);
    return;
  }
  const QRect screen = screenOfMain->availableGeometry();
  std::vector<std::vector<int>> panels;
  collectPanels(MainPanel, {}, &panels);
  for (const std::vector<int>& path : panels) {
    for (int panel : path) DisplayPanel(panel);
    ConsoleResultLine(kResult);
    ConsoleTraceLine(kTrace);
    tvx::qtview::DrawNow();
    QApplication::processEvents();
    const std::string name = panelName(path.back());
    if (!readable(QString::fromUtf8(kResult), screen))
      run.faults.push_back("with " + name + " open, the newest result line cannot be read");
    checkPanel(run, path.back(), screen);
    for (auto it = path.rbegin(); it != path.rend(); ++it) HidePanel(*it);
  }
  QuitUserInterface(0);
}

class OnScreen : public ScreensTest {
 protected:
  void SetUp() override {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = asked ? asked : "";
    realWindow_ = platform.rfind("xcb", 0) == 0;
    ScreensTest::SetUp();
    if (realWindow_) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }

  void checkAt(int width, int height) {
    if (!realWindow_) UseOffscreenScreen(work / "screen.json", width, height);
    for (const char* lang : {"1033", "2052"}) {
      SCOPED_TRACE(std::string("language ") + lang);
      Checked run;
      run.asked = QSize(width, height);
      ASSERT_EQ(RunInLanguage(lang, check, &run), 0);
      if (run.screen != run.asked)
        GTEST_SKIP() << "the screen is " << run.screen.width() << " x " << run.screen.height()
                     << " (Qt keeps the first screen it is given: one size per process)";
      // The main window's feature panels and the dialogs inside them.
      EXPECT_EQ(run.panelsChecked, 14);
      for (const std::string& fault : run.faults) ADD_FAILURE() << fault;
    }
  }

  bool realWindow_ = false;
};

TEST_F(OnScreen, LaptopScreen1366x768) { checkAt(1366, 768); }
TEST_F(OnScreen, FullHdScreen1920x1080) { checkAt(1920, 1080); }

}  // namespace
