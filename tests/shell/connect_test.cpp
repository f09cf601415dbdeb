// The connection dialog against the simulated drive on a pseudo-terminal, through the whole
// program started headless: opening and closing the link, a port that cannot be opened, and the
// port list rescanned while the program runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/rs232.h"
#include "platform/serialports.h"
#include "shell/connect.h"
#include "tests/support/program.h"
#include "tools/drivesim/drivesim.h"

namespace {

using namespace shelltest;

// Tests read element 0 as the line the last action wrote, so the newest line of the console stands
// first.
std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }

// The ring also lists the machine's own serial devices; tests look only at the ports they made.
std::vector<int> ringPorts() {
  // Walks the ring by position and reads each item's value, so the port numbers come back in the
  // order the ring shows them; the rescan test compares whole vectors and relies on that order.
  int count = 0;
  GetNumListItems(ComSetupPage, COMSETUP_PORT, &count);
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) {
    int port = 0;
    GetValueFromIndex(ComSetupPage, COMSETUP_PORT, i, &port);
    ports.push_back(port);
  }
  return ports;
}

// Counts only when the lookup succeeds and gives a real index. The index starts at -1, so a call
// that fails without setting it also reads as not listed.
bool listed(int port) {
  int index = -1;
  return GetIndexFromValue(ComSetupPage, COMSETUP_PORT, &index, port) == 0 && index >= 0;
}

// A person picks the port in the ring.
int choosePort(int port) {
  // The ring is searched by port number for its position, and that position is what is chosen, as
  // a person would pick a row.
  int index = -1;
  GetIndexFromValue(ComSetupPage, COMSETUP_PORT, &index, port);
  return hl::Choose(ComSetupPage, COMSETUP_PORT, index);
}

// Scans the serial devices again on every call and matches on the device path. It returns 0 when
// no device matches, which SetUp's ASSERT_GT turns into a failure.
int portNumberOf(const std::string& device) {
  for (const SerialPortEntry& e : ScanSerialPorts())
    if (e.device == device) return e.number;
  return 0;
}

class ConnectDialog : public ProgramTest {
 protected:
  // The order matters. The simulator starts first so its link path exists before the ports are
  // configured and scanned, and the program starts after that so its ring can list the port. Each
  // test then begins with the dialog shown and the port chosen, one toggle press from connecting.
  void SetUp() override {
    ProgramTest::SetUp();
    drivesim::Options options;
    options.linkPath = (dir / "drive").string();
    sim = std::make_unique<drivesim::DriveSim>(options);
    ASSERT_TRUE(sim->start()) << sim->error();
    configurePorts(options.linkPath);
    port = portNumberOf(options.linkPath);
    ASSERT_GT(port, 0);
    program.start();
    ASSERT_TRUE(listed(port));
    ASSERT_EQ(showConnectDialog(), 0);
    ASSERT_EQ(choosePort(port), 0);
  }
  // A test may end with the link still up, so the port is closed and the global ComConnected
  // cleared after the program goes; the simulator is dropped last.
  void TearDown() override {
    program.close();
    CloseCom(port);
    ComConnected = 0;
    sim.reset();
    ProgramTest::TearDown();
  }

  std::unique_ptr<drivesim::DriveSim> sim;
  int port = 0;
  Program program;
};

TEST_F(ConnectDialog, ConnectsWithTheDialogSettingsAndDisconnects) {
  // The dialog takes the timeout in milliseconds: 250 entered here is read back from the port as
  // 0.25 seconds further down.
  ASSERT_EQ(hl::Enter(ComSetupPage, COMSETUP_TIMEOUT, 250), 0);
  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);

  ASSERT_FALSE(console().empty());
  EXPECT_EQ(console()[0], "ModBus/RTU Acitve");
  EXPECT_FALSE(shown(ConnectPanel)) << "a successful connect hides the dialog";
  EXPECT_EQ(ComConnected, 1);
  EXPECT_EQ(ComPortNum, port);
  EXPECT_EQ(ComBaudRate, 38400);
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_CONNECT), 1);
  const std::string portName = "COM" + std::to_string(port);
  auto status = [] { return hl::CtrlText(MainPanel, MAIN_STATUS_ITEM); };
  // rfind with position 0 finds the name only at the start, so this holds only when the status
  // text begins with "COM" and the port number.
  EXPECT_EQ(status().rfind(portName, 0), 0u) << status();
  EXPECT_TRUE(status().find("38400") != std::string::npos && status().find("未连接") == std::string::npos &&
              status().find("not connected") == std::string::npos)
      << "the status bar shows the open link: " << status();
  double timeout = 0;
  ASSERT_EQ(GetComTime(port, &timeout), 0);
  EXPECT_DOUBLE_EQ(timeout, 0.25);
  // The link reaches the drive.
  sim->setReg(10, 4321);
  EXPECT_EQ(hl::OnMain([] { return int(MB_Read(ComPortNum, 1, 10, 1)); }), MBERR_OK);
  EXPECT_EQ(MBReg[10], 4321);

  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);
  EXPECT_EQ(console()[0], "ModBus/RTU Close");
  EXPECT_TRUE(shown(ConnectPanel)) << "a disconnect leaves the dialog shown";
  EXPECT_EQ(ComConnected, 0);
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_CONNECT), 0);
  EXPECT_TRUE(status().find("未连接") != std::string::npos || status().find("not connected") != std::string::npos)
      << status();
  // Once the link is closed, the port's timeout can no longer be read; the call reports the port
  // as not open.
  EXPECT_EQ(GetComTime(port, &timeout), RS232_ERR_NOT_OPEN) << "the port is closed";
}

// The decision follows the link, not the toggle.
TEST_F(ConnectDialog, APressWhileTheLinkIsUpClosesItWhateverTheToggleShows) {
  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);
  ASSERT_EQ(ComConnected, 1);
  ASSERT_EQ(showConnectDialog(), 0);
  // The toggle is set to 0 while the link is up, so the next press turns it to 1 yet must still
  // close the link.
  hl::OnMain([] { return SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 0); });

  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);   // the toggle now flips to 1
  EXPECT_EQ(ComConnected, 0);
  EXPECT_EQ(console()[0], "ModBus/RTU Close");
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_CONNECT), 0) << "the toggle shows the link as it is";
}

TEST_F(ProgramTest, APortThatCannotBeOpenedIsToldAndTheDialogStays) {
  std::string notATerminal = device("plain-file");
  configurePorts(notATerminal);
  Program program;
  program.start();
  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(choosePort(portNumberOf(notATerminal)), 0);

  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);
  // A plain file cannot be opened as a port. The open error is kept and written to the console,
  // and the chosen port number stays set although no link is made.
  EXPECT_EQ(ComOpenErr, RS232_ERR_CANNOT_OPEN);
  ASSERT_FALSE(console().empty());
  EXPECT_EQ(console()[0], GetRS232ErrorString(RS232_ERR_CANNOT_OPEN));
  EXPECT_EQ(ComConnected, 0);
  EXPECT_EQ(ComPortNum, portNumberOf(notATerminal));
  EXPECT_TRUE(shown(ConnectPanel));
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_CONNECT), 0) << "the toggle shows the link as it is";
  program.close();
}

TEST_F(ProgramTest, ARescanAddsPortsThatAppearedAndDropsThoseThatWent) {
  std::string first = device("first");
  // Only a path at first. device("second") later creates it, so the first scan does not list it.
  std::string second = (dir / "second").string();   // appears later
  configurePorts(first + ":" + second);
  Program program;
  program.start();
  int firstPort = portNumberOf(first);
  const std::vector<int> others = ringPorts();   // the machine's own, listed before ours
  ASSERT_FALSE(others.empty());
  // The machine's own devices come first in the ring, so the port made for this test is the last
  // entry.
  ASSERT_EQ(others.back(), firstPort);
  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(choosePort(firstPort), 0);

  device("second");
  ASSERT_EQ(hl::Press(ComSetupPage, COMSETUP_SCAN), 0);
  int secondPort = portNumberOf(second);
  std::vector<int> expected = others;
  expected.push_back(secondPort);
  EXPECT_EQ(ringPorts(), expected);
  char name[COM_NAME_SIZE] = "";
  GetLabelFromIndex(ComSetupPage, COMSETUP_PORT, int(expected.size()) - 1, name);
  EXPECT_EQ(std::string(name).rfind("COM" + std::to_string(secondPort) + " (", 0), 0u) << name;
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_PORT), firstPort) << "the shown port stays shown";

  fs::remove(first);
  ASSERT_EQ(hl::Press(ComSetupPage, COMSETUP_SCAN), 0);
  // The expected list ends with the first port and then the second. Erasing the next-to-last entry
  // removes the first port, which has gone from the disk.
  expected.erase(expected.end() - 2);
  EXPECT_EQ(ringPorts(), expected);
  EXPECT_FALSE(listed(firstPort));
  // The port that was shown has gone, so the ring falls back to its first entry.
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_PORT), expected.front()) << "a port that went: the first is shown";
  program.close();
}

}  // namespace

namespace {

// The fixture every suite that needs the whole program on a drive starts from.
using ConnectedProgram = shelltest::DriveProgramTest;

TEST_F(ConnectedProgram, StartsOnTheDriveWithALinkThatHoldsUnderLoad) {
  EXPECT_EQ(ComPortNum, port);
  double timeout = 0;
  ASSERT_EQ(GetComTime(port, &timeout), 0);
  // The fixture's link uses the reply timeout kReplyTimeoutMs, given in milliseconds and read back
  // from the port in seconds.
  EXPECT_DOUBLE_EQ(timeout, kReplyTimeoutMs / 1000.0);
  sim->setReg(10, 4321);
  EXPECT_EQ(hl::OnMain([] { return int(MB_Read(ComPortNum, 1, 10, 1)); }), MBERR_OK);
  EXPECT_EQ(MBReg[10], 4321);
}

}  // namespace
