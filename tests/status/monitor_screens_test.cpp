// The live monitor drawn by the Qt view on an offscreen full-HD screen with ten rows polled from
// the simulated drive, once in English and once in Chinese. Saves monitor_en.png and
// monitor_cn.png (into TORVEXA_SCREENSHOT_DIR, or the working directory) for a person to look
// at, and checks that the drawn values follow the drive.
#include <QImage>
#include <QPixmap>
#include <QTableWidget>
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
#include "shell/shell.h"
#include "status/status.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace fs = std::filesystem;

namespace {

// Port number that shoot links to the simulated drive and later unlinks; both calls must use the
// same number.
constexpr int kPort = 13;

// Passes the picture path and the simulator into shoot through RunInLanguage's void pointer, and
// carries back whether the picture was saved and the two drawn values.
struct Shots {
  fs::path picture;
  drivesim::DriveSim* sim = nullptr;
  bool saved = false;
  QString firstValue, changedValue;
};

// Returns "" when the Qt table is not found, has fewer rows than asked, or the cell has no item,
// so the test's comparison fails instead of crashing; row is 1-based, Qt's row and column are
// 0-based.
QString drawnValue(int row) {
  auto* table = qobject_cast<QTableWidget*>(tvx::qtview::WidgetOf(MonitorPanel, MONITOR_TABLE));
  if (!table || table->rowCount() < row || !table->item(row - 1, 3)) return {};
  return table->item(row - 1, 3)->text();
}

// If linking fails, no rows are added and both values stay empty, but the picture is still saved
// and the interface quit.
void shoot(void* data) {
  Shots& run = *static_cast<Shots*>(data);
  if (LinkProgramTo(kPort, run.sim->ptyPath())) {
    int ret = 0;
    CallCtrlCallback(MainPanel, MAIN_TB_MONITOR, EVENT_COMMIT, 0, 0, &ret);
    const char* types[] = {"0-UInt16", "1-Int16", "3-Int32", "2-UInt32"};
    for (int k = 0; k < 10; ++k) {
      const std::string name = "Watch " + std::to_string(k + 1);
      // Rows sit two registers apart so a 32-bit row's high word never overlaps the next row; k =
      // 2 sets 3004 to 2222 and 3005 to 0xFFFF.
      run.sim->setRegs(3000 + 2 * k, {uint16_t(k * 1111), uint16_t(k % 4 == 2 ? 0xFFFF : k)});
      Monitor_AddRow(uint16_t(3000 + 2 * k), name.c_str(), types[k % 4]);
    }
    // The loop left register 3000 at 0 (k = 0), so row 1 now reads 1234.
    run.sim->setReg(3000, 1234);
    CallCtrlCallback(MonitorPanel, MONITOR_START, EVENT_COMMIT, 0, 0, &ret);
    // Events are processed during the wait so polled values reach the view before DrawNow.
    DelayWithEventProcessing(1.5);
    tvx::qtview::DrawNow();
    run.firstValue = drawnValue(1);
    run.sim->setReg(3000, 4321);
    DelayWithEventProcessing(1.5);
    tvx::qtview::DrawNow();
    run.changedValue = drawnValue(1);
  }
  run.saved = SaveWindowPicture(MainPanel, run.picture);
  Monitor_StopPolling();
  UnlinkProgram(kPort);
  QuitUserInterface(0);
}

class MonitorScreens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(sim.start()) << sim.error();
  }

  // sim is a member, so the pointer in Shots stays valid for the whole run.
  Shots start(const char* lang, const char* name) {
    Shots run;
    run.picture = pictures / name;
    run.sim = &sim;
    EXPECT_EQ(RunInLanguage(lang, shoot, &run), 0);
    return run;
  }

  drivesim::DriveSim sim;
};

TEST_F(MonitorScreens, TenRowsPolledInEnglishAndChinese) {
  for (const auto& [lang, name] : {std::pair{"1033", "monitor_en.png"}, std::pair{"2052", "monitor_cn.png"}}) {
    Shots run = start(lang, name);
    EXPECT_TRUE(run.saved) << name;
    EXPECT_EQ(run.firstValue, "1234") << name;
    EXPECT_EQ(run.changedValue, "4321") << name;
  }
}

}  // namespace
