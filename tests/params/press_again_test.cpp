// A second press made with the mouse in the real Qt window while a drive command of the parameter
// panel runs: during its wait for the drive it meets the command's claim of the bus, gives up with
// its own busy line and sends nothing; during the re-read behind the progress pop-up, when the
// program listens to nobody, it is dropped. Neither is run later.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "qt_fixture.h"

namespace {

class PressAgain : public ParamPanelInQt {
 protected:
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
  // Runs `act` once `ready` holds, checked from the event loop (as a person acts while a callback
  // runs below it).
  static void once(std::function<bool()> ready, std::function<void()> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, ready, act] {
      if (!ready()) return;
      poll->stop();
      poll->deleteLater();
      act();
    });
    poll->start(5);
  }
};

TEST_F(PressAgain, APressDuringTheSavesWaitMeetsItsClaimAndOneDuringItsReReadIsDropped) {
  struct Case {
    const char* name;
    int second;
    bool duringReRead;      // else one second into the wait
    const char* busyLine;   // nullptr: nothing is said, the press is dropped
  };
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  for (const Case& c : {Case{"save again", PARA_SAVE_EEPROM, false, "Bus busy, wait timeout,parameter not saved"},
                        Case{"write all", PARA_WRITE_ALL, false, "Bus busy, wait timeout"},
                        Case{"save during the re-read", PARA_SAVE_EEPROM, true, nullptr}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ShowParaPanel(), 0) << "the image holds the drive's set: write-all would run";
    tvx::qtview::DrawNow();
    QPushButton* save = button(PARA_SAVE_EEPROM);
    QPushButton* second = button(c.second);
    ASSERT_TRUE(save && second && save->isEnabled() && second->isEnabled());
    clearConsole();
    sim.clearRequestLog();

    QTest::mouseClick(save, Qt::LeftButton);
    bool pressed = false;
    auto pressAgain = [second, &pressed] {
      QTest::mouseClick(second, Qt::LeftButton);
      pressed = true;
    };
    if (c.duringReRead) {
      // The command's read-all shows the progress pop-up, modal, while the program works; its
      // first blocks come slowly enough for a person to press meanwhile.
      once([] { return consoleLine("Save the parameters to the driver"); },
           [this] { sim.inject({drivesim::FaultKind::LateBytes, 2, 200}); });
      once([] { return consoleLine("Save the parameters to the driver") && tvx::ui::ModalPopupPanel() != 0; },
           pressAgain);
    } else {
      // The command has gone out and the four-second wait begun: the person presses again.
      once([] { return consoleLine("Save the parameters to the driver"); },
           [pressAgain] { QTimer::singleShot(1000, pressAgain); });
    }
    ASSERT_TRUE(runUntil([&] { return pressed && consoleLine("All parameters were read successfully") &&
                                      !tvx::qtview::InputPending(); }, 60));

    int saves = 0, otherWrites = 0;
    for (const auto& r : sim.requestLog()) {
      if (r.function == 0x06 && r.first == REG_CMD_SAVE) ++saves;
      else if (r.function != 0x03) ++otherWrites;
    }
    EXPECT_EQ(saves, 1) << "the command went out once";
    EXPECT_EQ(otherWrites, 0) << "the second press sent nothing";
    if (c.busyLine) {
      EXPECT_TRUE(consoleLine(c.busyLine));
    }
    EXPECT_EQ(BusBusy.load(), 0);
  }
}

}  // namespace
