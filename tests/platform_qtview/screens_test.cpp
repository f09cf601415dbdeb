// The program started as a person starts it, drawn by the Qt view on a 1920 x 1080 offscreen
// screen: once the event loop runs, the main window must be shown and usable, and every window
// of the program is saved as a PNG picture (into TORVEXA_SCREENSHOT_DIR, or the working
// directory) for a person to look at.
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "Torvexa.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"

namespace {

struct Shots {
  std::filesystem::path dir;
  bool mainShown = false;
  bool mainUsable = false;
  int screenWidth = 0, screenHeight = 0;
  std::vector<std::filesystem::path> saved;
  std::vector<std::string> blank;
  bool connectOpened = false;
};

int distinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return int(colours.size());
}

void save(Shots& shots, QWidget* window, const std::string& name) {
  const QImage image = window->grab().toImage();
  const std::filesystem::path file = shots.dir / (name + ".png");
  if (image.save(QString::fromStdString(file.string()))) shots.saved.push_back(file);
  // A window drawn with its controls has many colours; an empty one has a handful.
  if (distinctColours(image) < 8) shots.blank.push_back(name);
}

void shoot(void* data) {
  Shots& shots = *static_cast<Shots*>(data);
  tvx::qtview::DrawNow();
  GetScreenSize(&shots.screenHeight, &shots.screenWidth);
  if (QWidget* main = tvx::qtview::WindowOf(MainPanel)) {
    shots.mainShown = main->isVisible();
    QWidget* button = tvx::qtview::WidgetOf(MainPanel, MAIN_TB_PARAMS);
    shots.mainUsable = button && button->isVisible() && button->isEnabled();
    save(shots, main, "main");
  }
  // Every other window of the program, shown one at a time.
  for (int handle : tvx::ui::PanelHandles()) {
    int parent = 0, visible = 0;
    char name[64] = "";
    GetPanelAttribute(handle, ATTR_PANEL_PARENT, &parent);
    GetPanelAttribute(handle, ATTR_VISIBLE, &visible);
    GetPanelAttribute(handle, ATTR_CONSTANT_NAME, name);
    QWidget* window = tvx::qtview::WindowOf(handle);
    // Windows of their own and child panels' frames; tab pages are drawn with their panel.
    if (handle == MainPanel || !window || !(window->isWindow() || qobject_cast<QMdiSubWindow*>(window))) continue;
    DisplayPanel(handle);
    tvx::qtview::DrawNow();
    // A panel whose controls are not written yet is drawn empty, rightly.
    int firstControl = 0;
    GetPanelAttribute(handle, ATTR_PANEL_FIRST_CTRL, &firstControl);
    if (firstControl == 0) {
      if (!visible) HidePanel(handle);
      continue;
    }
    std::string file = name;
    for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    save(shots, window, "panel_" + file);
    if (!visible) HidePanel(handle);
  }
  tvx::qtview::DrawNow();
  // A person clicks the toolbar's connection button: the connection dialog opens.
  if (QWidget* button = tvx::qtview::WidgetOf(MainPanel, MAIN_TB_CONNECT)) QTest::mouseClick(button, Qt::LeftButton);
  auto* poll = new QTimer;
  auto started = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, [poll, started, &shots] {
    QWidget* dialog = tvx::qtview::WindowOf(ConnectPanel);
    shots.connectOpened = dialog && dialog->isVisible();
    if (shots.connectOpened || std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) {
      poll->deleteLater();
      QuitUserInterface(0);
    }
  });
  poll->start(10);
}

void observe(StartupStep step, void* data) {
  if (step == StartupStep::RunEventLoop) PostDeferredCall(shoot, data);
}

TEST(Screens, MainWindowIsShownUsableAndSavedWithEveryPanel) {
  Shots shots;
  const char* dir = std::getenv("TORVEXA_SCREENSHOT_DIR");
  shots.dir = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
  std::filesystem::create_directories(shots.dir);

  // A full-HD screen; the program sizes its main window to the screen.
  const std::filesystem::path config = std::filesystem::temp_directory_path() / "torvexa_offscreen_screen.json";
  UseFullHdOffscreenScreen(config);
  EXPECT_EQ(RunProgramInQt(observe, &shots), 0);

  EXPECT_TRUE(shots.mainShown);
  EXPECT_TRUE(shots.mainUsable) << "the main window must be undimmed once the event loop runs";
  EXPECT_EQ(shots.screenWidth, 1920);
  EXPECT_EQ(shots.screenHeight, 1080);
  ASSERT_FALSE(shots.saved.empty());
  EXPECT_EQ(shots.saved.front().filename(), "main.png");
  EXPECT_TRUE(shots.connectOpened) << "a click on the toolbar's connection button shows the dialog";
  EXPECT_TRUE(shots.blank.empty()) << "drawn empty: " << shots.blank.front();
  std::filesystem::remove(config);
}

}  // namespace
