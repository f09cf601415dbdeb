// The simulated drive, checked with libmodbus's own master so that its behaviour does not
// depend on ours.
#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>
#include <vector>

#include "modbus/regmap.h"
#include "tools/drivesim/drivesim.h"

namespace {

using drivesim::DriveSim;
using drivesim::FaultKind;

// Wraps a libmodbus RTU master on the simulator's pseudo-terminal at 38400 baud, 8N1, with a 200
// ms response timeout. The constructor never fails outright: `connected` records whether
// `modbus_connect` succeeded, so each test must assert it.
class Master {
 public:
  explicit Master(const std::string& path, int station = 1) {
    ctx = modbus_new_rtu(path.c_str(), 38400, 'N', 8, 1);
    modbus_set_slave(ctx, station);
    modbus_set_response_timeout(ctx, 0, 200000);
    connected = modbus_connect(ctx) == 0;
  }
  ~Master() {
    modbus_close(ctx);
    modbus_free(ctx);
  }
  // Splits the read into requests of at most 100 registers, so `read(2400, 800)` sends eight
  // requests. If any request does not return exactly its count, the whole result is empty and
  // `errno` keeps the libmodbus reason.
  std::vector<uint16_t> read(int first, int count) {
    std::vector<uint16_t> values(count);
    for (int done = 0; done < count; done += 100) {
      int n = std::min(100, count - done);
      if (modbus_read_registers(ctx, first + done, n, values.data() + done) != n) return {};
    }
    return values;
  }
  // Returns true only when libmodbus reports exactly one register written.
  bool write(int reg, uint16_t value) { return modbus_write_register(ctx, reg, value) == 1; }
  modbus_t* ctx;
  bool connected;
};

// Builds the simulator first and then starts it. `ok` holds the start result, and `sim.error()`
// gives the reason when it is false.
struct Started {
  explicit Started(drivesim::Options options = {}) : sim(std::move(options)) {
    ok = sim.start();
  }
  DriveSim sim;
  bool ok;
};

TEST(DriveSim, StartsWithModelFirmwareAndParameterDefaults) {
  drivesim::Options options;
  options.modelCode = 35;
  options.firmware = 312;
  // The default list has zeros at positions 1 and 2. The expected read shows that model code and
  // firmware take those registers instead.
  options.parameterDefaults = {7, 0, 0, 44, 55};
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.connected);
  EXPECT_EQ(m.read(0, 5), (std::vector<uint16_t>{7, 35, 312, 44, 55}));

  // A changed parameter comes back with the factory reset command.
  ASSERT_TRUE(m.write(3, 999));
  ASSERT_TRUE(m.write(REG_CMD_FACTORY_RESET, 1));
  EXPECT_EQ(m.read(3, 1), (std::vector<uint16_t>{44}));
  EXPECT_EQ(m.read(REG_CMD_FACTORY_RESET, 1), (std::vector<uint16_t>{0}));
}

// Only the simulator's station 5 may answer. A master on station 1 gets no reply, so libmodbus
// times out. The inner block closes that master before the second one opens the same port.
TEST(DriveSim, AnswersOnlyItsOwnStation) {
  drivesim::Options options;
  options.station = 5;
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  {
    Master other(s.sim.ptyPath(), 1);
    EXPECT_TRUE(other.read(0, 1).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
  }
  Master own(s.sim.ptyPath(), 5);
  // Register 2 holds the firmware number, which these tests expect to be 300 when the default
  // options are used.
  EXPECT_EQ(own.read(2, 1), (std::vector<uint16_t>{300}));
}

// Which sample area the recorder fills depends on model code and firmware.
TEST(DriveSim, RecorderFillsTheLayoutOfModelAndFirmware) {
  enum Layout { Legacy, Standard, Extended };
  struct Case {
    uint16_t model, firmware;
    Layout layout;
  };
  // Each case fixes one model and firmware pair, with its expected layout. For model 18, firmware
  // 199 expects Legacy, 300 expects Standard and 340 expects Extended. For model 64, firmware 311
  // expects Standard and 312 expects Extended.
  const Case cases[] = {{18, 199, Legacy},   {18, 300, Standard}, {18, 340, Extended}, {22, 339, Standard},
                        {64, 312, Extended}, {64, 311, Standard}, {96, 400, Extended}, {40, 400, Standard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " firmware " << c.firmware);
    drivesim::Options options;
    options.modelCode = c.model;
    options.firmware = c.firmware;
    Started s(options);
    ASSERT_TRUE(s.ok) << s.sim.error();
    Master m(s.sim.ptyPath());
    ASSERT_TRUE(m.write(REG_SCOPE_CH1_SEL, 1));
    ASSERT_TRUE(m.write(REG_SCOPE_CH2_SEL, 3));
    ASSERT_TRUE(m.write(REG_SCOPE_RATE, 2));
    // Writing 1 to the flag starts a capture. The next read already expects 2, so the capture must
    // be complete by then.
    ASSERT_TRUE(m.write(REG_SCOPE_FLAG, 1));
    EXPECT_EQ(m.read(REG_SCOPE_FLAG, 1), (std::vector<uint16_t>{2}));

    auto any = [](const std::vector<uint16_t>& v) {
      for (auto w : v)
        if (w) return true;
      return false;
    };
    // Reads every sample area for every case, so each area is also checked to stay empty when the
    // layout doesn't use it. Channel 1 at `REG_SCOPE_DATA` expects data in Legacy and Standard but
    // not in Extended.
    auto legacyCh2 = m.read(2000, 400);
    auto standardCh2 = m.read(2400, 800);
    auto extendedCh1 = m.read(REG_SCOPE_DATA_EXT, 4000);
    auto extendedCh2 = m.read(REG_SCOPE_DATA_EXT + 4000, 4000);
    auto ch1 = m.read(REG_SCOPE_DATA, 400);
    EXPECT_EQ(any(standardCh2), c.layout == Standard);
    EXPECT_EQ(any(extendedCh1) && any(extendedCh2), c.layout == Extended);
    EXPECT_EQ(any(ch1), c.layout != Extended);
    if (c.layout == Legacy) {
      EXPECT_NE(ch1, legacyCh2) << "the two channels record different signals";
    }
  }
}

TEST(DriveSim, CurrentStepFillsBothTracesAndClearsItsFlag) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.write(REG_CURRENT_STEP, 1));
  EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{0}));
  // The command trace starts at 1600 and the measured trace at 2000, with 400 words each. The
  // command steps from 0 to 1000.
  auto command = m.read(1600, 400), measured = m.read(2000, 400);
  ASSERT_EQ(command.size(), 400u);
  EXPECT_EQ(command[0], 0);
  EXPECT_EQ(command[399], 1000);
  EXPECT_LT(measured[60], measured[120]) << "the current rises towards the command";
}

TEST(DriveSim, FaultHistoryIsClearedByItsCommand) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  auto before = m.read(REG_FAULT_HISTORY, 100);
  ASSERT_EQ(before.size(), 100u);
  EXPECT_NE(before[0], 0) << "the drive starts with faults on record";
  ASSERT_TRUE(m.write(REG_CMD_CLR_FAULT_HISTORY, 1));
  EXPECT_EQ(m.read(REG_FAULT_HISTORY, 100), std::vector<uint16_t>(100, 0));
}

TEST(DriveSim, StatusBlockMovesWhileAMotionRuns) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.write(REG_MOTION_CMD, 1));
  int16_t speed = 0;
  // Polls up to 2000 times until the speed turns positive. The cast to `int16_t` reads the
  // register as a signed value.
  for (int i = 0; i < 2000 && speed <= 0; ++i) speed = static_cast<int16_t>(m.read(REG_MOTOR_SPEED, 1).at(0));
  EXPECT_GT(speed, 0);
  auto status = m.read(REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT);
  EXPECT_EQ(status.at(0), 1) << "running";
  ASSERT_TRUE(m.write(REG_MOTION_CMD, 0));
  // After the stop command, polls up to 5000 times for the speed to reach zero.
  for (int i = 0; i < 5000 && speed != 0; ++i) speed = static_cast<int16_t>(m.read(REG_MOTOR_SPEED, 1).at(0));
  EXPECT_EQ(speed, 0);
}

TEST(DriveSim, ExceptionAndSilenceFaultsReachTheMaster) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  // An exception reply reaches libmodbus as `EMBXSFAIL`. The count of 2 makes the drive ignore two
  // requests, and the third is answered again.
  s.sim.inject({FaultKind::ExceptionReply});
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_EQ(errno, EMBXSFAIL);
  s.sim.inject({FaultKind::Silence, 2});
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_EQ(m.read(2, 1), (std::vector<uint16_t>{300})) << "the drive answers again after the fault";
}

}  // namespace
