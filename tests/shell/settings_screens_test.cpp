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

// Runs once the event loop runs: draws, takes the pictures, reads a few texts off the widgets.
void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  run.saved &= SaveWindowPicture(MainPanel, run.pictures / run.mainName);
  if (auto* button = qobject_cast<QAbstractButton*>(tvx::qtview::WidgetOf(MainPanel, MAIN_TB_CONNECT)))
    run.toolbarText = button->text();
  if (!run.connectName.empty()) {
    DisplayPanel(ConnectPanel);
    run.saved &= SaveWindowPicture(ConnectPanel, run.pictures / run.connectName);
    // The label of the port ring is drawn beside it on the page.
    for (QLabel* l : tvx::qtview::WindowOf(ComSetupPage)->findChildren<QLabel*>())
      if (l->text() == "Port") run.portLabelShown = true;
  }
  QuitUserInterface(0);
}

class Screens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    std::ofstream(work / "ttyUSB0") << "";
    setenv("TORVEXA_PORTS", (work / "ttyUSB0").c_str(), 1);
    setenv("TORVEXA_PORTS_STATE", (work / "port-numbers").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TORVEXA_PORTS");
    unsetenv("TORVEXA_PORTS_STATE");
    ScreensTest::TearDown();
  }

  Shots start(const char* lang, const char* mainName, const char* connectName) {
    Shots run;
    run.pictures = pictures;
    run.mainName = mainName;
    run.connectName = connectName;
    EXPECT_EQ(RunInLanguage(lang, shoot, &run), 0);
    return run;
  }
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
