#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "modbus/modbus.h"
#include "platform/serialports.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins for pseudo-terminals: the list only asks whether a configured path exists.
class PortList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("torvexa-ports-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("TORVEXA_PORTS_STATE", (dir / "state" / "ports").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TORVEXA_PORTS");
    unsetenv("TORVEXA_PORTS_STATE");
    fs::remove_all(dir);
  }
  std::string device(const std::string& name) {
    auto path = dir / name;
    std::ofstream(path) << "";
    return path.string();
  }
  void configure(const std::string& list) { setenv("TORVEXA_PORTS", list.c_str(), 1); }
  static int numberOf(const std::string& path) {
    for (auto& entry : ScanSerialPorts())
      if (entry.device == path) return entry.number;
    return 0;
  }
  fs::path dir;
};

TEST_F(PortList, NumbersStayWithTheirDevicesAcrossRescans) {
  std::string a = device("a"), b = device("b");
  configure(a + ":" + (dir / "absent").string() + ":" + b);
  int na = numberOf(a), nb = numberOf(b);
  ASSERT_GT(na, 0);
  ASSERT_GT(nb, 0);
  EXPECT_NE(na, nb);
  EXPECT_EQ(numberOf((dir / "absent").string()), 0);

  fs::remove(a);  // the device goes away: it leaves the list but keeps its number
  EXPECT_EQ(numberOf(a), 0);
  std::string c = device("c");
  configure(a + ":" + b + ":" + c);
  int nc = numberOf(c);
  EXPECT_NE(nc, na);
  EXPECT_NE(nc, nb);
  device("a");
  EXPECT_EQ(numberOf(a), na);
  EXPECT_EQ(numberOf(b), nb);
  EXPECT_EQ(SerialPortDevice(nb), b);
}

TEST_F(PortList, NumbersComeBackAfterARestartFromTheStateFile) {
  std::string a = device("kept");
  fs::create_directories(dir / "state");
  std::ofstream(dir / "state" / "ports") << "42 " << a << "\n"
                                         << "not a line\n";
  configure(a);
  EXPECT_EQ(numberOf(a), 42);
  EXPECT_EQ(SerialPortDevice(42), a);
  // A new device is written to the file so that the next start finds it.
  std::string b = device("new");
  configure(a + ":" + b);
  int nb = numberOf(b);
  std::ifstream in(dir / "state" / "ports");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(content.find(std::to_string(nb) + " " + b), std::string::npos) << content;
}

// The state file is outside input: something else in its place must neither stall the scan (a
// FIFO nobody writes into) nor fill the memory (a link to an endless device, a huge file). It is
// ignored, and the next save puts a real state file in its place.
TEST_F(PortList, AStateFileThatIsNoSmallRegularFileIsIgnoredAndReplaced) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&, const std::string& device)> make;
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"zero", [](const fs::path& p, const std::string&) { fs::create_symlink("/dev/zero", p); }},
      {"huge", [](const fs::path& p, const std::string& device) {
         std::ofstream out(p);
         out << "42 " << device << "\n";
         for (int k = 0; k < 40000; ++k) out << "; padding that takes the file past any state file's size\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path state = dir / c.what / "ports";
    fs::create_directories(state.parent_path());
    setenv("TORVEXA_PORTS_STATE", state.c_str(), 1);
    std::string a = device(std::string("dev-") + c.what);
    ASSERT_NO_FATAL_FAILURE(c.make(state, a));
    configure(a);
    int number = numberOf(a);
    EXPECT_GT(number, 0);
    EXPECT_NE(number, 42);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(state)));
    std::ifstream in(state);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(content.find(std::to_string(number) + " " + a + "\n"), std::string::npos) << content;
  }
}

TEST_F(PortList, UnwritableStateStillGivesStableNumbers) {
  setenv("TORVEXA_PORTS_STATE", "/proc/torvexa-cannot-write/ports", 1);
  std::string a = device("a");
  configure(a);
  int first = numberOf(a);
  EXPECT_GT(first, 0);
  EXPECT_EQ(numberOf(a), first);
}

// The connection dialog's ring shows each port as "COM<n> (<device>)" in at most 24
// characters, and takes the number from the number array.
TEST_F(PortList, GetComNumNamesPortsByNumberAndDevice) {
  // A relative path keeps the short name short; the list takes paths as they are configured.
  device("p");
  auto cwd = fs::current_path();
  fs::current_path(dir);
  std::string shortPath = "p";
  std::string longPath = device("a-rather-long-name-for-a-simulated-drive");
  fs::create_directories(dir / "state");
  std::ofstream(dir / "state" / "ports") << "12 " << shortPath << "\n256 " << longPath << "\n";
  configure(shortPath + ":" + longPath);

  static char names[COM_LIST_MAX][COM_NAME_SIZE];
  static int numbers[COM_LIST_MAX];
  int count = -1;
  ASSERT_EQ(GetComNum(names, numbers, &count), 0);
  std::string shortName, longName;
  for (int i = 0; i < count; ++i) {
    if (numbers[i] == 12) shortName = names[i];
    if (numbers[i] == 256) longName = names[i];
  }
  fs::current_path(cwd);
  EXPECT_EQ(shortName, "COM12 (p)");
  EXPECT_EQ(longName.rfind("COM256 (...", 0), 0u) << longName;
  EXPECT_EQ(longName.size(), 24u);
  EXPECT_EQ(longName.back(), ')');
  EXPECT_NE(longName.find("drive"), std::string::npos) << "the device's own name stays visible";
}

}  // namespace
