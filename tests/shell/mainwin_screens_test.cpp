// The main window and the two Modbus test panels drawn by the Qt view on an offscreen full-HD
// screen, from a normal start of the program. Checks that the real window places the console and
// the status bar as the layout says, and saves main_layout.png, mbread.png and mbwrite.png (into
// TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look at.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Torvexa.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"

namespace fs = std::filesystem;

namespace {

struct Shots {
  fs::path pictures;
  bool saved = true;
  QRect window, console, statusBar, rule;
  QString title, connectTip;
};

bool save(QWidget* window, const fs::path& file) {
  return window && window->grab().toImage().save(QString::fromStdString(file.string()));
}

QRect geometryOf(int control) {
  QWidget* w = tvx::qtview::WidgetOf(MainPanel, control);
  return w ? w->geometry() : QRect();
}

void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "ModBus/RTU Acitve");
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "(10:15:02.117) TX:01 03 03 E8 00 03 85 BB ");
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "(10:15:02.131) RX:01 03 06 00 00 00 05 FF FF 34 0D ");
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "Address[1000] = 0");
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "Address[1001] = 5");
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "Address[1002] = 65535");
  tvx::qtview::DrawNow();
  if (QWidget* main = tvx::qtview::WindowOf(MainPanel)) {
    run.window = main->geometry();
    run.title = main->windowTitle();
  }
  if (QWidget* button = tvx::qtview::WidgetOf(MainPanel, MAIN_TB_CONNECT)) run.connectTip = button->toolTip();
  run.console = geometryOf(MAIN_CONSOLE);
  run.statusBar = geometryOf(MAIN_STATUS_BAR);
  run.rule = geometryOf(MAIN_CONSOLE_RULE);
  run.saved &= save(tvx::qtview::WindowOf(MainPanel), run.pictures / "main_layout.png");
  for (auto [panel, name] : {std::pair{MbReadPanel, "mbread.png"}, std::pair{MbWritePanel, "mbwrite.png"}}) {
    DisplayPanel(panel);
    tvx::qtview::DrawNow();
    run.saved &= save(tvx::qtview::WindowOf(panel), run.pictures / name);
    HidePanel(panel);
  }
  QuitUserInterface(0);
}

void observe(StartupStep step, void* data) {
  if (step == StartupStep::RunEventLoop) PostDeferredCall(shoot, data);
}

TEST(MainWindowScreens, LayoutInTheRealWindowAndPicturesOfTheTestPanels) {
  Shots run;
  const char* out = std::getenv("TORVEXA_SCREENSHOT_DIR");
  run.pictures = out && *out ? fs::path(out) : fs::current_path();
  fs::create_directories(run.pictures);
  const fs::path config = fs::temp_directory_path() / ("torvexa-mainwin-screen-" + std::to_string(::getpid()) + ".json");
  UseFullHdOffscreenScreen(config);
  EXPECT_EQ(RunProgramInQt(observe, &run), 0);
  fs::remove(config);

  EXPECT_TRUE(run.saved);
  EXPECT_EQ(run.title.toStdString(), "Torvexa --- QUORVANTEX  Build Ver 1.0.0.249");
  // The language comes from the system here; either way the button carries its tooltip.
  EXPECT_TRUE(run.connectTip == "Communication Settings" || run.connectTip == QString::fromUtf8("通信设置"))
      << run.connectTip.toStdString();
  // The window fills the screen less its margins; its drawing area is 980 high below the menu bar.
  EXPECT_EQ(run.window.width(), 1860);
  ASSERT_FALSE(run.console.isNull());
  ASSERT_FALSE(run.statusBar.isNull());
  EXPECT_EQ(run.console.width(), 1860);
  EXPECT_EQ(run.statusBar.width(), 1860);
  EXPECT_EQ(run.console.height(), 400);
  EXPECT_EQ(run.console.bottom() + 1, run.statusBar.top()) << "the console meets the status bar";
  EXPECT_EQ(run.statusBar.top(), 980 - 30);
  EXPECT_LT(run.rule.top(), run.console.top());
}

}  // namespace
