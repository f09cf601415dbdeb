// The start-up as a person sees it, in real windows on a full-HD offscreen screen: the splash is
// painted in the middle of the screen as soon as it is shown and stays until the main window is
// usable; the main window is shown veiled, and painted so, while the late initialisers run.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

#include "Torvexa.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"

namespace {

QWidget* veilOf(int panel) {
  QWidget* window = tvx::qtview::WindowOf(panel);
  return window ? window->findChild<QWidget*>(QStringLiteral("torvexaDimVeil")) : nullptr;
}

// Remembers every widget that received a paint event, and whether the main window, while it is
// watched, was ever painted without its veil (a frame that offers controls not usable yet).
class PaintLog : public QObject {
 public:
  QSet<QObject*> painted;
  QWidget* watchedMain = nullptr;
  bool mainPaintedUnveiled = false;
  bool paintedIn(const QWidget* window) const {
    for (QObject* o : painted)
      if (auto* w = qobject_cast<QWidget*>(o); w && (w == window || window->isAncestorOf(w))) return true;
    return false;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    painted.insert(o);
    auto* w = qobject_cast<QWidget*>(o);
    if (watchedMain && w && (w == watchedMain || watchedMain->isAncestorOf(w))) {
      QWidget* veil = veilOf(MainPanel);
      if (!veil || veil->isHidden()) mainPaintedUnveiled = true;
    }
    return false;
  }
};

// What the late steps saw of the two windows.
struct LateStep {
  StartupStep step;
  bool splashShown, mainShown, mainDimmed, veilShown, veilPainted;
  int mainWidth;
};

struct Seen {
  PaintLog log;
  bool splashShownAtOnce = false, splashPaintedAtOnce = false;
  std::string splashText;
  QPoint splashOffset{999, 999};   // from the screen's centre
  std::vector<LateStep> late;
  bool splashGone = false, mainUsable = false, veilGone = false;
};

void whenRunning(void* data) {
  Seen& s = *static_cast<Seen*>(data);
  tvx::qtview::DrawNow();
  s.splashGone = tvx::qtview::WindowOf(SplashPanel) == nullptr;
  QWidget* button = tvx::qtview::WidgetOf(MainPanel, MAIN_TB_PARAMS);
  s.mainUsable = button && button->isVisible() && button->isEnabled();
  QWidget* veil = veilOf(MainPanel);
  s.veilGone = !veil || !veil->isVisible();
  QuitUserInterface(0);
}

void observe(StartupStep step, void* data) {
  Seen& s = *static_cast<Seen*>(data);
  switch (step) {
    case StartupStep::ShowSplash:
      qApp->installEventFilter(&s.log);
      return;
    case StartupStep::PresetFirmwareVersion:   // the step right after the splash is shown
      if (QWidget* splash = tvx::qtview::WindowOf(SplashPanel)) {
        s.splashShownAtOnce = splash->isVisible();
        s.splashPaintedAtOnce = s.log.paintedIn(splash);
        s.splashOffset = splash->geometry().center() - QGuiApplication::primaryScreen()->geometry().center();
      }
      {
        char text[256] = "";
        GetCtrlVal(SplashPanel, SPLASH_TEXT, text);
        s.splashText = text;
      }
      return;
    case StartupStep::ShowMainDimmed:
      s.log.watchedMain = tvx::qtview::WindowOf(MainPanel);
      return;
    case StartupStep::InitParaLanguage:
    case StartupStep::InitWindow:
    case StartupStep::LoadDictionary:
    case StartupStep::ScanPorts:
    case StartupStep::Ready: {
      QWidget* splash = tvx::qtview::WindowOf(SplashPanel);
      QWidget* main = tvx::qtview::WindowOf(MainPanel);
      QWidget* button = tvx::qtview::WidgetOf(MainPanel, MAIN_TB_PARAMS);
      QWidget* veil = veilOf(MainPanel);
      s.late.push_back({step, splash && splash->isVisible(), main && main->isVisible(), button && !button->isEnabled(),
                        veil && veil->isVisible(), veil && s.log.painted.contains(veil), main ? main->width() : 0});
      // Painted anew at the window's own size before the steps that process no events.
      if (step == StartupStep::InitWindow) s.log.painted.clear();
      if (step == StartupStep::Ready) s.log.watchedMain = nullptr;
      return;
    }
    case StartupStep::RunEventLoop:
      qApp->removeEventFilter(&s.log);
      PostDeferredCall(whenRunning, data);
      return;
    default:
      return;
  }
}

class StartupScreens : public ScreensTest {};

// In both languages, the splash speaks the language the settings file chooses, though it is shown
// before the settings are applied.
TEST_F(StartupScreens, SplashIsPaintedCentredInTheChosenLanguageAndTheMainWindowVeiledUntilReady) {
  for (const auto& [lang, splashText] : {std::pair{"1033", "AC servo drive commissioning tool"},
                                         std::pair{"2052", "交流伺服驱动器调试软件"}}) {
    SCOPED_TRACE(lang);
    std::ofstream(work / "Torvexa.ini") << "[Language]\nLang = " << lang << "\n";
    Seen s;
    ASSERT_EQ(RunProgramInQt(observe, &s), 0);

    EXPECT_EQ(s.splashText, splashText);
    EXPECT_FALSE(s.log.mainPaintedUnveiled) << "the main window was painted usable before it was ready";
    EXPECT_TRUE(s.splashShownAtOnce) << "the splash is on the screen when its step ends";
    EXPECT_TRUE(s.splashPaintedAtOnce) << "the splash is painted before the start-up goes on";
    EXPECT_LE(s.splashOffset.manhattanLength(), 2) << s.splashOffset.x() << ", " << s.splashOffset.y();
    ASSERT_EQ(s.late.size(), 5u);
    for (const LateStep& l : s.late) {
      SCOPED_TRACE(int(l.step));
      EXPECT_TRUE(l.splashShown);
      EXPECT_TRUE(l.mainShown);
      EXPECT_TRUE(l.mainDimmed);
      EXPECT_TRUE(l.veilShown);
      EXPECT_TRUE(l.veilPainted) << "the veiled window is on the screen before the late steps run";
    }
    // From the dictionary on, the window has the size the screen gives it (1920 less 60).
    EXPECT_EQ(s.late[2].mainWidth, 1860);
    EXPECT_EQ(s.late[3].mainWidth, 1860);
    EXPECT_TRUE(s.splashGone);
    EXPECT_TRUE(s.mainUsable);
    EXPECT_TRUE(s.veilGone);
  }
}

// The settings file's error pop-up comes up above the splash (a window that stays on top would
// hide it, and the engineer would see "Starting..." for ever); answered, the start-up goes on to
// a usable main window.
class SettingsPopupWatch : public QObject {
 public:
  QString text;
  bool boxShown = false, splashShown = false, splashOnTop = false, boxOnTop = false, boxBelongsToSplash = false;

  SettingsPopupWatch() { startTimer(10); }

 protected:
  void timerEvent(QTimerEvent*) override {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !text.isEmpty()) return;
    text = box->text();
    boxShown = box->isVisible();
    boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWidget* splash = tvx::qtview::WindowOf(SplashPanel)) {
      splashShown = splash->isVisible();
      splashOnTop = splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      // What keeps it above the splash under a window manager that layers a dialog with its owner.
      boxBelongsToSplash = box->windowHandle() && box->windowHandle()->transientParent() == splash->windowHandle();
    }
    box->accept();
  }
};

// The start-up as `observe` sees it, with the pop-ups watched from the splash on.
struct WatchedStartup {
  Seen seen;
  std::unique_ptr<SettingsPopupWatch> watch;
};
void observeWatched(StartupStep step, void* data) {
  auto& w = *static_cast<WatchedStartup*>(data);
  if (step == StartupStep::ShowSplash) w.watch = std::make_unique<SettingsPopupWatch>();
  observe(step, &w.seen);
}

TEST_F(StartupScreens, TheSettingsFilesErrorComesUpAboveTheSplash) {
  std::filesystem::remove(work / "Torvexa.ini");
  std::filesystem::create_directory(work / "Torvexa.ini");   // a settings file that cannot be read
  WatchedStartup started;
  ASSERT_EQ(RunProgramInQt(observeWatched, &started), 0);
  std::filesystem::remove(work / "Torvexa.ini");
  ASSERT_NE(started.watch, nullptr);
  const SettingsPopupWatch& watch = *started.watch;
  const Seen& s = started.seen;
  ASSERT_FALSE(watch.text.isEmpty()) << "no pop-up about the settings file";
  EXPECT_TRUE(watch.text.contains("Inifile")) << watch.text.toStdString();
  EXPECT_TRUE(watch.boxShown);
  EXPECT_TRUE(!watch.splashShown || !watch.splashOnTop || (watch.boxOnTop && watch.boxBelongsToSplash))
      << "the pop-up lies under the splash";
  EXPECT_TRUE(s.mainUsable);
}

}  // namespace
