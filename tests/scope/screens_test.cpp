// The test panel drawn by the Qt view on an offscreen full-HD screen, opened from the toolbar with
// the link up on the simulated drive, once in English and once in Chinese. Saves scope_en.png and
// scope_cn.png (into TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look at,
// and checks that the values read are drawn.
#include <QAbstractButton>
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
#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "scope/scope.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 13;

struct Shots {
  fs::path picture;
  std::string ptyPath;
  bool saved = false;
  bool demoChecked = false;
  QString demoText;
};

void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  if (LinkProgramTo(kPort, run.ptyPath)) {
    int ret = 0;
    CallCtrlCallback(MainPanel, MAIN_TB_SCOPE, EVENT_COMMIT, 0, 0, &ret);  // reads and shows the panel
  }
  tvx::qtview::DrawNow();
  if (auto* demo = qobject_cast<QAbstractButton*>(tvx::qtview::WidgetOf(ScopePanel, SCOPE_DEMO))) {
    run.demoChecked = demo->isChecked();
    run.demoText = demo->text();
  }
  run.saved = SaveWindowPicture(MainPanel, run.picture);
  // The demo the picture shows running is switched off as the program ends.
  CallPanelCallback(MainPanel, EVENT_CLOSE, 0, 0, nullptr);
  UnlinkProgram(kPort);
}

class TestPanelScreens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(sim.start()) << sim.error();
    sim.setRegs(REG_DEMO_DELAY, {500, 1});  // the drive runs its demo
  }

  Shots start(const char* lang, const char* name) {
    sim.setReg(REG_DEMO_FLAG, 1);
    Shots run;
    run.picture = pictures / name;
    run.ptyPath = sim.ptyPath();
    EXPECT_EQ(RunInLanguage(lang, shoot, &run), 0);
    return run;
  }

  drivesim::DriveSim sim;
};

TEST_F(TestPanelScreens, OpenedOnADriveThatRunsItsDemoInEnglishAndChinese) {
  Shots english = start("1033", "scope_en.png");
  EXPECT_TRUE(english.saved);
  EXPECT_TRUE(english.demoChecked) << "the toggle shows the drive's demo";
  EXPECT_EQ(english.demoText, "Demo");
  EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0) << "switched off as the program ended";

  Shots chinese = start("2052", "scope_cn.png");
  EXPECT_TRUE(chinese.saved);
  EXPECT_TRUE(chinese.demoChecked);
  EXPECT_EQ(chinese.demoText, QString::fromUtf8("演示"));
  EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0);
}

}  // namespace
