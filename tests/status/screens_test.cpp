// The driver-state and fault-history panels drawn by the Qt view in the started program, linked
// to a simulated drive that stands in an alarm with inputs, outputs and encoder bits set, once in
// English and once in Chinese. Saves drvinfo_<lang>.png and faults_<lang>.png (into
// TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look at, and checks that
// every LED and indicator label is drawn in full inside its panel.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "status/status.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 12;

struct Shots {
  drivesim::DriveSim* drive = nullptr;
  fs::path pictures;
  std::string lang;
  bool saved = true;
  bool ticked = false;
  std::vector<std::string> cutLabels;  // labels drawn shorter than their text
};

// Labels elided by the view carry their full text as a tooltip; each one found is a label that
// did not fit.
void findCutLabels(int panel, Shots& run) {
  for (QLabel* l : tvx::qtview::WindowOf(panel)->findChildren<QLabel*>())
    if (!l->toolTip().isEmpty() && l->isVisible()) run.cutLabels.push_back(l->toolTip().toStdString());
}

void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  // Linked as the connection dialog would leave it.
  LinkProgramTo(kPort, run.drive->ptyPath());
  int ret = 0;
  CallCtrlCallback(MainPanel, MAIN_TB_DRVINFO, EVENT_COMMIT, 0, 0, &ret);
  run.ticked = GetDrvInfo(MainPanel, MAIN_DRVINFO_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0) == 0;
  SetCtrlAttribute(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED, 0);
  run.saved &= SaveWindowPicture(MainPanel, run.pictures / ("drvinfo_" + run.lang + ".png"));
  findCutLabels(DrvInfoPanel, run);
  HidePanel(DrvInfoPanel);

  CallCtrlCallback(MainPanel, MAIN_TB_FAULTS, EVENT_COMMIT, 0, 0, &ret);
  run.saved &= SaveWindowPicture(MainPanel, run.pictures / ("faults_" + run.lang + ".png"));
  findCutLabels(ErrPanel, run);
  UnlinkProgram(kPort);
  QuitUserInterface(0);
}

class Screens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(drive.start()) << drive.error();
    // A drive at a standstill in an overload alarm, two inputs and an output on, the encoder
    // reporting a battery alarm.
    drive.setInputs(0b100000011);
    drive.setOutputs(0b000101);
    drive.setEncoderStatus(1u << 10);
    drive.pinRegister(1303, 0xFFF1);  // motor torque -15 %
    drive.setAlarm(4);
  }

  Shots start(const char* langId, const char* lang) {
    Shots run;
    run.drive = &drive;
    run.pictures = pictures;
    run.lang = lang;
    EXPECT_EQ(RunInLanguage(langId, shoot, &run), 0);
    return run;
  }

  drivesim::DriveSim drive;
};

TEST_F(Screens, DriverStateAndFaultHistoryWithAnAlarmInBothLanguages) {
  for (const auto& [langId, lang] : {std::pair{"1033", "en"}, std::pair{"2052", "cn"}}) {
    SCOPED_TRACE(lang);
    const Shots run = start(langId, lang);
    EXPECT_TRUE(run.saved);
    EXPECT_TRUE(run.ticked);
    EXPECT_TRUE(run.cutLabels.empty()) << run.cutLabels.size() << " labels cut, the first: " << run.cutLabels[0];
  }
}

}  // namespace
