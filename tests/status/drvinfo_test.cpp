// The driver-state panel against the simulated drive: what a tick of the driver-state timer
// shows (values, signal LEDs, encoder LEDs, the alarm ring), the firmware gate of five LEDs, the
// ticks that fail and stop the timer, and closing the panel.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drive_status_fixture.h"
#include "tools/drivesim/control.h"

namespace {

const int kDiLeds[] = {2, 3, 4, 5, 6, 7, 10, 9, 8};    // by input bit
const int kDoLeds[] = {11, 12, 16, 15, 14, 13};        // by output bit
const int kGatedLeds[] = {9, 8, 15, 14, 13};
std::vector<int> allLeds() {
  std::vector<int> leds;
  for (int n = 2; n <= 16; ++n) leds.push_back(n);
  for (int n = 38; n <= 58; ++n) leds.push_back(n);
  return leds;
}

class DriverState : public DriveStatus {
 protected:
  // The toolbar's driver-state button: the gate applied, the timer on, the panel shown.
  void open() { ASSERT_EQ(hl::Press(MainPanel, MAIN_TB_DRVINFO), 0); }
  static int tick() { return GetDrvInfo(MainPanel, MAIN_DRVINFO_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0); }
  static double value(int control) {
    double v = 0;
    EXPECT_EQ(GetCtrlVal(DrvInfoPanel, control, &v), 0) << "control " << control;
    return v;
  }
  // The value indicators, LEDs and the alarm ring that are dimmed (the LEDs the firmware lacks
  // are left out: they are dimmed by the firmware gate).
  static std::vector<int> readingControls() {
    std::vector<int> controls = allLeds();
    for (int gated : kGatedLeds) controls.erase(std::find(controls.begin(), controls.end(), gated));
    for (int c : {DRVINFO_RUN_STATE, DRVINFO_MOTOR_SPEED, DRVINFO_BUS_VOLTAGE, DRVINFO_ELEC_ANGLE, DRVINFO_ALARM})
      controls.push_back(c);
    return controls;
  }
  static int dimmedReadings() {
    int dimmed = 0;
    for (int c : readingControls()) dimmed += attr(DrvInfoPanel, c, ATTR_DIMMED);
    return dimmed;
  }
  static int allReadings() { return int(readingControls().size()); }
  static int ringCount() {
    int n = 0;
    GetNumListItems(DrvInfoPanel, DRVINFO_ALARM, &n);
    return n;
  }
};

TEST_F(DriverState, ATickShowsEachValueAsItsRegisterIsTaken) {
  struct Case {
    int reg;
    std::vector<uint16_t> words;
    int control;
    double shown;
  };
  const Case cases[] = {
      {1300, {0xFFFF}, DRVINFO_RUN_STATE, 65535},            // unsigned
      {1301, {0xFFFF}, DRVINFO_MOTOR_SPEED, -1},             // signed
      {1302, {0x8000}, DRVINFO_COMMAND_SPEED, -32768},
      {1303, {0x7FFF}, DRVINFO_MOTOR_TORQUE, 32767},
      {1304, {0xFFF6}, DRVINFO_COMMAND_TORQUE, -10},
      {1305, {150}, DRVINFO_RUN_CURRENT, 150},
      {1307, {1, 2}, DRVINFO_POS_CMD_COUNT, 131073},         // low word first
      {1311, {0xFFFE, 0xFFFF}, DRVINFO_FEEDBACK_PULSES, -2},   // high word of 0x8000 or more
      {1315, {0x0000, 0x8000}, DRVINFO_POS_DEVIATION, -2147483648.0},
      {1317, {0xFC18}, DRVINFO_POS_CMD_SPEED, -1000},
      {1318, {500}, DRVINFO_POS_CMD_FREQ, 500},
      {1321, {0x3039, 0x0001}, DRVINFO_MECH_ANGLE, 77881},
      {1323, {0xFFFF}, DRVINFO_ELEC_ANGLE, 65535},
      {1324, {3105}, DRVINFO_BUS_VOLTAGE, 310.5},
  };
  // The motor model writes most of these registers itself: hold them where the case puts them.
  for (const Case& c : cases)
    for (size_t k = 0; k < c.words.size(); ++k) sim.pinRegister(c.reg + static_cast<int>(k), c.words[k]);
  open();
  ASSERT_EQ(tick(), 0);
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(value(c.control), c.shown) << "register " << c.reg;
  EXPECT_TRUE(console().empty()) << "a good tick writes nothing";
  EXPECT_TRUE(timerOn());
  EXPECT_EQ(sim.requestCount(), 1u) << "one request per tick";
  const std::vector<uint8_t> request = sim.lastRequest();
  ASSERT_EQ(request.size(), 8u);
  EXPECT_EQ(request[1], 0x03);
  EXPECT_EQ(request[2] << 8 | request[3], 1300);
  EXPECT_EQ(request[4] << 8 | request[5], 37);
}

// A bit set alone lights its LED and no other; bits 20, 21 and 23 of the encoder word light
// nothing.
TEST_F(DriverState, EachSignalBitLightsItsOwnLed) {
  struct Case {
    const char* what;
    uint16_t inputs, outputs;
    uint32_t encoder;
    std::vector<int> lit;
  };
  std::vector<Case> cases;
  for (int bit = 0; bit < 9; ++bit) cases.push_back({"input", uint16_t(1u << bit), 0, 0, {kDiLeds[bit]}});
  for (int bit = 0; bit < 6; ++bit) cases.push_back({"output", 0, uint16_t(1u << bit), 0, {kDoLeds[bit]}});
  for (int bit = 0; bit <= 18; ++bit) cases.push_back({"encoder", 0, 0, 1u << bit, {58 - bit}});
  cases.push_back({"encoder bit 19", 0, 0, 1u << 19, {39}});
  cases.push_back({"encoder bit 22", 0, 0, 1u << 22, {38}});
  cases.push_back({"encoder bits 20, 21, 23, 31", 0, 0, (1u << 20) | (1u << 21) | (1u << 23) | (1u << 31), {}});
  cases.push_back({"nothing above the signals", 0xFE00, 0xFFC0, 0, {}});
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.inputs) + "/" + std::to_string(c.outputs) + "/" +
                 std::to_string(c.encoder));
    sim.setInputs(c.inputs);
    sim.setOutputs(c.outputs);
    sim.setEncoderStatus(c.encoder);
    ASSERT_EQ(tick(), 0);
    for (int led : allLeds()) {
      const bool expected = std::find(c.lit.begin(), c.lit.end(), led) != c.lit.end();
      EXPECT_EQ(value(led), expected ? 1 : 0) << "LED " << led;
    }
  }
}

// The firmware in register 2 as the program last read it: 200 or less dims the five LEDs of the
// signals such firmware lacks, and ticks leave them alone.
TEST_F(DriverState, OlderFirmwareDimsFiveLedsThatTicksThenLeaveAlone) {
  struct Case {
    uint16_t firmware;
    bool gated;
  };
  for (const Case c : {Case{200, true}, Case{201, false}, Case{150, true}, Case{300, false}}) {
    SCOPED_TRACE(c.firmware);
    drivesim::Options options;
    options.firmware = c.firmware;
    drivesim::DriveSim drive(options);
    CloseCom(kPort);
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(drive, kPort, kLoadedReplyTimeout));
    // The firmware reaches the program with a read of the parameter set.
    ASSERT_EQ(MB_Read(kPort, 1, 0, 3), MBERR_OK);
    ASSERT_EQ(MBReg[REG_DSP_VERSION], c.firmware);
    for (int led : kGatedLeds) SetCtrlVal(DrvInfoPanel, led, 0);
    open();
    drive.setInputs(0x1FF);
    drive.setOutputs(0x3F);
    ASSERT_EQ(tick(), 0);
    for (int led : kGatedLeds) {
      EXPECT_EQ(attr(DrvInfoPanel, led, ATTR_DIMMED), c.gated ? 1 : 0) << "LED " << led;
      EXPECT_EQ(value(led), c.gated ? 0 : 1) << "LED " << led;
    }
    for (int led : {2, 3, 4, 5, 6, 7, 10, 11, 12, 16}) {
      EXPECT_EQ(attr(DrvInfoPanel, led, ATTR_DIMMED), 0) << "LED " << led;
      EXPECT_EQ(value(led), 1) << "LED " << led;
    }
  }
}

TEST_F(DriverState, TheAlarmRingTurnsRedAndLearnsAnUnknownCodeOnce) {
  auto colour = [] { return attr(DrvInfoPanel, DRVINFO_ALARM, ATTR_TEXT_BGCOLOR); };
  auto label = [] {
    int index = -1;
    GetCtrlIndex(DrvInfoPanel, DRVINFO_ALARM, &index);
    char text[64] = "";
    GetLabelFromIndex(DrvInfoPanel, DRVINFO_ALARM, index, text);
    return std::string(text);
  };
  const int items = ringCount();
  open();

  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(colour(), 0xC0C0C0);
  EXPECT_EQ(value(DRVINFO_ALARM), 0);

  sim.setAlarm(5);
  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(colour(), 0xFF0000);
  EXPECT_EQ(value(DRVINFO_ALARM), 5);
  EXPECT_EQ(ringCount(), items) << "a known code adds nothing";

  sim.setAlarm(77);
  for (int n = 0; n < 3; ++n) ASSERT_EQ(tick(), 0);
  EXPECT_EQ(ringCount(), items + 1) << "one item for the unknown code, however many ticks see it";
  EXPECT_EQ(value(DRVINFO_ALARM), 77);
  EXPECT_EQ(label(), "AL.77");

  sim.setAlarm(0);
  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(colour(), 0xC0C0C0);
  EXPECT_EQ(value(DRVINFO_ALARM), 0);
  EXPECT_EQ(ringCount(), items + 1) << "the learnt item stays";
  sim.setAlarm(77);
  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(ringCount(), items + 1);
  EXPECT_EQ(label(), "AL.77");
}

// The timer, not the button, fills the panel: ticks come at the timer's interval while it is on.
TEST_F(DriverState, TheOpenedPanelIsFilledByItsTimer) {
  sim.pinRegister(1301, 1234);
  open();
  EXPECT_TRUE(shown(DrvInfoPanel));
  EXPECT_EQ(sim.requestCount(), 0u) << "the button itself reads nothing";
  EXPECT_EQ(dimmedReadings(), allReadings()) << "nothing read yet: every value is dimmed";
  ASSERT_EQ(hl::Advance(1.0), 0);
  EXPECT_EQ(sim.requestCount(), 2u) << "two ticks of 0.5 s";
  EXPECT_EQ(value(DRVINFO_MOTOR_SPEED), 1234);
  EXPECT_EQ(dimmedReadings(), 0);
}

TEST_F(DriverState, AFailedTickSaysWhyStopsTheTimerAndKeepsTheValues) {
  struct Case {
    const char* what;
    std::function<void(DriverState&)> arrange;
    std::vector<std::string> lines;  // newest first
    bool requestSent;
  };
  const Case cases[] = {
      {"link closed", [](DriverState&) { ComConnected = 0; }, {"ERROR! Com no Connect!"}, false},
      {"bus busy", [](DriverState&) { BusBusy = 1; }, {"Bus busy, wait timeout"}, false},
      {"no reply",
       [](DriverState& t) { t.sim.inject({drivesim::FaultKind::Silence}); },
       {"通讯中断", "communication timeout"},
       true},
      {"bad CRC",
       [](DriverState& t) { t.sim.inject({drivesim::FaultKind::BadCrc}); },
       {"通讯中断", "CRC Check error"},
       true},
      // The link goes down while the tick waits for the bus that another operation holds.
      {"link closed during the wait",
       [](DriverState&) {
         BusBusy = 1;
         PostDeferredCall(
             [](void*) {
               ComConnected = 0;
               BusBusy = 0;
             },
             nullptr);
       },
       {"ERROR! Com no Connect!"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.pinRegister(1301, 42);
    open();
    ASSERT_EQ(tick(), 0);
    ASSERT_EQ(value(DRVINFO_MOTOR_SPEED), 42);
    ASSERT_EQ(dimmedReadings(), 0);
    sim.unpinRegisters();
    sim.pinRegister(1301, 43);
    clearConsole();
    const uint64_t before = sim.requestCount();

    c.arrange(*this);
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(console(), c.lines);
    EXPECT_FALSE(timerOn());
    EXPECT_EQ(sim.requestCount() > before, c.requestSent);
    EXPECT_EQ(value(DRVINFO_MOTOR_SPEED), 42) << "no value changes on a failed tick";
    EXPECT_EQ(dimmedReadings(), allReadings()) << "every value is dimmed as old";
    EXPECT_EQ(BusBusy, c.lines[0] == "Bus busy, wait timeout" ? 1 : 0) << "the tick gives back only its own claim";
    // With the timer off, time passing brings no further tick and no further line.
    ASSERT_EQ(hl::Advance(2.0), 0);
    EXPECT_EQ(console().size(), c.lines.size());
    EXPECT_TRUE(shown(DrvInfoPanel)) << "the panel stays with its last values";

    BusBusy = 0;
    ComConnected = 1;
    sim.clearFaults();
    sim.unpinRegisters();
  }
}

// The monitor's thread stores its own replies into the register image while a tick runs: the
// tick shows the words of its own reply, never a 32-bit value with a half from another reply.
TEST_F(DriverState, ATickShowsItsOwnReplyWhateverOthersStoreInTheImage) {
  sim.pinRegister(1307, 0x0001);
  sim.pinRegister(1308, 0x0002);
  sim.pinRegister(1301, 0xFFFF);
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop)
      for (int reg = REG_DRIVE_STATE; reg < REG_DRIVE_STATE + REG_DRIVE_STATE_COUNT; ++reg) MBReg[reg] = 0x5555;
  });
  open();
  for (int n = 0; n < 20; ++n) {
    ASSERT_EQ(tick(), 0);
    ASSERT_EQ(value(DRVINFO_POS_CMD_COUNT), 131073);
    ASSERT_EQ(value(DRVINFO_MOTOR_SPEED), -1);
  }
  stop = true;
  other.join();
}

TEST_F(DriverState, TheCloseButtonAndTheCloseBoxStopTheRefresh) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "close box" : "close button");
    open();
    ASSERT_TRUE(timerOn());
    if (box) {
      ASSERT_EQ(hl::Close(DrvInfoPanel), 0);
    } else {
      ASSERT_EQ(hl::Press(DrvInfoPanel, DRVINFO_CLOSE), 0);
    }
    EXPECT_FALSE(timerOn());
    EXPECT_FALSE(shown(DrvInfoPanel));
    const uint64_t before = sim.requestCount();
    ASSERT_EQ(hl::Advance(2.0), 0);
    EXPECT_EQ(sim.requestCount(), before);
  }
}

}  // namespace

namespace {

// What an engineer types into the running drive reaches the panels: signals, a pinned speed and
// an alarm, which also becomes the newest fault-history record.
TEST_F(DriverState, TheDrivesControlCommandsReachThePanels) {
  for (const char* command : {"inputs 0x3", "outputs 0x1", "encoder 0x400000", "pin 1301 0xFFFF", "alarm 9"}) {
    const auto answer = drivesim::RunControlCommand(sim, command);
    ASSERT_TRUE(answer.ok) << command << ": " << answer.text;
  }
  for (const char* wrong : {"inputs 0x10000", "alarm", "pin 50000 1", "encoder -1"})
    EXPECT_FALSE(drivesim::RunControlCommand(sim, wrong).ok) << wrong;
  open();
  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(value(DRVINFO_DI_BIT0), 1);
  EXPECT_EQ(value(DRVINFO_DI_BIT1), 1);
  EXPECT_EQ(value(DRVINFO_DO_BIT0), 1);
  EXPECT_EQ(value(DRVINFO_ENC_BIT22), 1);
  EXPECT_EQ(value(DRVINFO_MOTOR_SPEED), -1);
  EXPECT_EQ(value(DRVINFO_ALARM), 9);
  EXPECT_EQ(sim.reg(1400), 9) << "the alarm is the newest fault record";
  ASSERT_TRUE(drivesim::RunControlCommand(sim, "unpin").ok);
  ASSERT_EQ(tick(), 0);
  EXPECT_EQ(value(DRVINFO_MOTOR_SPEED), 0) << "the motor model's own speed again";
}

}  // namespace
