// A second press made with the mouse in the real Qt window while a drive command of the parameter
// panel waits for the drive: it meets the command's claim of the bus, gives up with its own busy
// line and sends nothing, then or later.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "fixture.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"

namespace {

class PressAgain : public ParamPanel {
 protected:
  void SetUp() override { installView = tvx::ui::UseQtView; }
  void TearDown() override {
    ParamPanel::TearDown();
    tvx::ui::ResetModel();
    tvx::ui::InstallView(nullptr);
    QApplication::processEvents();
  }

  static QPushButton* button(int control) {
    return qobject_cast<QPushButton*>(tvx::qtview::WidgetOf(ParaPanel, control));
  }
  static bool consoleLine(const std::string& text) {
    for (const auto& line : console())
      if (line == text) return true;
    return false;
  }
  // Lets the program run until `done` holds; false after `seconds` of real time.
  static bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < limit) DelayWithEventProcessing(0.01);
    return done();
  }
  // Runs `act` `delayMs` after the console first shows `line` (from the event loop, as a person
  // acts while a callback waits below it).
  static void afterConsoleShows(const std::string& line, int delayMs, std::function<void()> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, line, delayMs, act] {
      if (!consoleLine(line)) return;
      poll->stop();
      poll->deleteLater();
      QTimer::singleShot(delayMs, act);
    });
    poll->start(5);
  }
};

TEST_F(PressAgain, APressDuringTheSavesWaitMeetsItsClaimAndIsNeverRunLater) {
  struct Case {
    const char* name;
    int second;
    const char* busyLine;
  };
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  for (const Case& c : {Case{"save again", PARA_SAVE_EEPROM, "Bus busy, wait timeout,parameter not saved"},
                        Case{"write all", PARA_WRITE_ALL, "Bus busy, wait timeout"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ShowParaPanel(), 0) << "the image holds the drive's set: write-all would run";
    tvx::qtview::DrawNow();
    QPushButton* save = button(PARA_SAVE_EEPROM);
    QPushButton* second = button(c.second);
    ASSERT_TRUE(save && second && save->isEnabled() && second->isEnabled());
    clearConsole();
    sim.clearRequestLog();

    QTest::mouseClick(save, Qt::LeftButton);
    // The command has gone out and the four-second wait begun: the person presses again.
    afterConsoleShows("Save the parameters to the driver", 1000, [second] { QTest::mouseClick(second, Qt::LeftButton); });
    ASSERT_TRUE(runUntil([] { return consoleLine("All parameters were read successfully") && !tvx::qtview::InputPending(); }, 60));

    int saves = 0, otherWrites = 0;
    for (const auto& r : sim.requestLog()) {
      if (r.function == 0x06 && r.first == REG_CMD_SAVE) ++saves;
      else if (r.function != 0x03) ++otherWrites;
    }
    EXPECT_EQ(saves, 1) << "the command went out once";
    EXPECT_EQ(otherWrites, 0) << "the second press sent nothing";
    EXPECT_TRUE(consoleLine(c.busyLine));
    EXPECT_EQ(BusBusy.load(), 0);
  }
}

}  // namespace
