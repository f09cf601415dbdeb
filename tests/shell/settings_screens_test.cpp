// The program drawn by the Qt view on an offscreen full-HD screen, started once with English and
// once with Chinese from its settings file. Saves main_en.png, main_cn.png and connect.png (into
// TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look at, and checks what the
// windows show in each language.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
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
  std::string mainName, connectName;   // file names; connect empty: not taken
  QString toolbarText;
  bool portLabelShown = false;
  bool saved = true;
};

bool save(QWidget* window, const fs::path& file) {
  return window && window->grab().toImage().save(QString::fromStdString(file.string()));
}

// Runs once the event loop runs: draws, takes the pictures, reads a few texts off the widgets.
void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  tvx::qtview::DrawNow();
  run.saved &= save(tvx::qtview::WindowOf(MainPanel), run.pictures / run.mainName);
  if (auto* button = qobject_cast<QAbstractButton*>(tvx::qtview::WidgetOf(MainPanel, MAIN_TB_CONNECT)))
    run.toolbarText = button->text();
  if (!run.connectName.empty()) {
    DisplayPanel(ConnectPanel);
    tvx::qtview::DrawNow();
    run.saved &= save(tvx::qtview::WindowOf(ConnectPanel), run.pictures / run.connectName);
    // The label of the port ring is drawn beside it on the page.
    for (QLabel* l : tvx::qtview::WindowOf(ComSetupPage)->findChildren<QLabel*>())
      if (l->text() == "Port") run.portLabelShown = true;
  }
  QuitUserInterface(0);
}

void observe(StartupStep step, void* data) {
  if (step == StartupStep::RunEventLoop) PostDeferredCall(shoot, data);
}

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("TORVEXA_SCREENSHOT_DIR");
    pictures = out && *out ? fs::path(out) : fs::current_path();
    fs::create_directories(pictures);
    home = fs::current_path();
    work = fs::temp_directory_path() / ("torvexa-screens-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::current_path(work);
    std::ofstream(work / "ttyUSB0") << "";
    setenv("TORVEXA_PORTS", (work / "ttyUSB0").c_str(), 1);
    setenv("TORVEXA_PORTS_STATE", (work / "port-numbers").c_str(), 1);
    screenConfig = work / "screen.json";
    UseFullHdOffscreenScreen(screenConfig);
  }
  void TearDown() override {
    fs::current_path(home);
    unsetenv("TORVEXA_PORTS");
    unsetenv("TORVEXA_PORTS_STATE");
    fs::remove_all(work);
  }

  Shots start(const char* lang, const char* mainName, const char* connectName) {
    std::ofstream(work / "Torvexa.ini") << "[Language]\nLang = " << lang << "\n";
    Shots run;
    run.pictures = pictures;
    run.mainName = mainName;
    run.connectName = connectName;
    EXPECT_EQ(RunProgramInQt(observe, &run), 0);
    return run;
  }

  fs::path pictures, home, work, screenConfig;
};

TEST_F(Screens, MainWindowInEnglishAndChineseAndTheConnectionDialog) {
  Shots english = start("1033", "main_en.png", "connect.png");
  EXPECT_TRUE(english.saved);
  EXPECT_EQ(english.toolbarText, "Connection");
  EXPECT_TRUE(english.portLabelShown);

  Shots chinese = start("2052", "main_cn.png", "");
  EXPECT_TRUE(chinese.saved);
  EXPECT_EQ(chinese.toolbarText, QString::fromUtf8("通信设置"));
}

}  // namespace
