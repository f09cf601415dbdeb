// The dictionary panel drawn by the Qt view on an offscreen full-HD screen after a read from the
// simulated drive, once in English and once in Chinese. Saves canopen_en.png and canopen_cn.png
// (into TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look at, and checks the
// tree's column titles in each language and that the values read are drawn.
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Torvexa.h"
#include "canopen/canopen.h"
#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/rs232.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 12;

struct Shots {
  fs::path picture;
  std::string ptyPath;
  bool saved = false;
  QString valueTitle, speedValue;
  int rows = 0;
};

void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  if (LinkProgramTo(kPort, run.ptyPath)) {
    int ret = 0;
    CallCtrlCallback(MainPanel, MAIN_TB_CANOPEN, EVENT_COMMIT, 0, 0, &ret);  // shows the panel and reads
  }
  tvx::qtview::DrawNow();
  if (auto* tree = qobject_cast<QTreeView*>(tvx::qtview::WidgetOf(CanOpenPanel, CANOPEN_TREE))) {
    const QAbstractItemModel* items = tree->model();
    run.valueTitle = items->headerData(5, Qt::Horizontal).toString();
    run.rows = items->rowCount();
    for (int k = 0; k < items->rowCount(); ++k)
      if (items->index(k, 0).data().toString() == "0x2011:00") run.speedValue = items->index(k, 5).data().toString();
  }
  run.saved = SaveWindowPicture(MainPanel, run.picture);
  UnlinkProgram(kPort);
  QuitUserInterface(0);
}

class DictionaryScreens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    fs::copy_file(TORVEXA_SOURCE_DIR "/data/CanOpenObject.XML", work / "CanOpenObject.XML");
    ASSERT_TRUE(sim.start()) << sim.error();
    sim.setReg(462, static_cast<uint16_t>(-300));
  }

  Shots start(const char* lang, const char* name) {
    Shots run;
    run.picture = pictures / name;
    run.ptyPath = sim.ptyPath();
    EXPECT_EQ(RunInLanguage(lang, shoot, &run), 0);
    return run;
  }

  drivesim::DriveSim sim;
};

TEST_F(DictionaryScreens, TreeAfterAReadInEnglishAndChinese) {
  Shots english = start("1033", "canopen_en.png");
  EXPECT_TRUE(english.saved);
  EXPECT_EQ(english.valueTitle, "Value");
  EXPECT_EQ(english.rows, 15) << "the simulated drive's own device";
  EXPECT_EQ(english.speedValue, "-300");

  Shots chinese = start("2052", "canopen_cn.png");
  EXPECT_TRUE(chinese.saved);
  EXPECT_EQ(chinese.valueTitle, QString::fromUtf8("值"));
  EXPECT_EQ(chinese.speedValue, "-300");
}

}  // namespace
