// The CANopen dictionary: parsing a file of 100,000 objects, and reading every object of the
// sample dictionary from the simulated drive pacing its replies at 38,400 baud, against the
// time the bytes take on the line and against libmodbus's master making the same requests.
//
//   canopen_bench [rounds]
#include <modbus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_table.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "tools/drivesim/drivesim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 91;
constexpr long kBaud = 38400;
constexpr int kObjects = 100000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// CPU time of this thread: on a loaded machine the wall time also counts the time spent waiting
// for a processor.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string bigFile() {
  std::string path = (std::filesystem::temp_directory_path() / ("canopen_bench_" + std::to_string(getpid()) + ".XML")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CanOpenDictionary>\n<Device Driver_ID=\"12\">\n";
  for (int k = 0; k < kObjects; ++k) {
    out << "<Object><Index>0x" << std::hex << (0x2000 + k) << std::dec << "</Index><Name>Object " << k
        << "</Name><ModbusAddr>" << (k % 49000) << "</ModbusAddr><DataType>" << (k % 2 ? "Int32" : "UInt16")
        << "</DataType><Flag>RW</Flag>";
    if (k % 10 == 0)
      out << "<SubItems><SubItem><SubIndex>1</SubIndex><Name>Sub</Name><ModbusAddr>" << (k % 49000)
          << "</ModbusAddr><DataType>UInt16</DataType><Flag>R</Flag></SubItem></SubItems>";
    out << "</Object>\n";
  }
  out << "</Device>\n</CanOpenDictionary>\n";
  return path;
}

// The requests a read of all objects makes: the model code, then one per record with a register.
struct Request {
  int first, count;
};
std::vector<Request> requests() {
  std::vector<Request> list{{REG_DRIVER_ID, 1}};
  CoForEachRecord([&](const auto& r, int) {
    if (r.ModbusAddr >= 0) list.push_back({r.ModbusAddr, CoIs32Bit(r.DataType) ? 2 : 1});
  });
  return list;
}
double wireSeconds(const std::vector<Request>& list) {
  double bytes = 0;
  for (const Request& q : list) bytes += 8 + 5 + 2 * q.count;
  return bytes * 10 / kBaud;
}

double timeTheirs(const drivesim::DriveSim& sim, const std::vector<Request>& list) {
  modbus_t* ctx = modbus_new_rtu(sim.ptyPath().c_str(), kBaud, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return -1;
  }
  uint16_t values[2];
  bool ok = true;
  auto start = Clock::now();
  for (const Request& q : list) ok = ok && modbus_read_registers(ctx, q.first, q.count, values) == q.count;
  double t = seconds(Clock::now() - start);
  modbus_close(ctx);
  modbus_free(ctx);
  return ok ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  CmtNewLock("", 0, &MbLock);
  tvx::headless::Install();
  InitRunTimeEngine(argc, argv);
  SetProgramDirectory(TORVEXA_SOURCE_DIR "/ui");
  MainPanel = LoadPanel(0, UIR_FILE, PANEL_MAIN);
  InitCanOpenParaPanel();
  if (MainPanel <= 0 || CanOpenPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels\n");
    return 1;
  }
  PABUF[REG_DRIVER_ID].value = 0x12;

  // Parse of a large file.
  const std::string big = bigFile();
  CanOpenXmlFile = big.c_str();
  std::vector<double> parse, parseCpu, tree;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    double cpu = cpuSeconds();
    CanOpen_XMLFileParse(nullptr);
    parseCpu.push_back(cpuSeconds() - cpu);
    parse.push_back(seconds(Clock::now() - start));
    start = Clock::now();
    CanOpen_ObjectShowTree();
    tree.push_back(seconds(Clock::now() - start));
  }
  std::printf("Dictionary of %d objects (%d records), median of %d rounds:\n", CanOpenObjectNum,
              static_cast<int>(requests().size()) - 1, rounds);
  std::printf("  parse %8.1f ms (processor %8.1f ms)   tree %8.1f ms\n", median(parse) * 1e3,
              median(parseCpu) * 1e3, median(tree) * 1e3);
  std::filesystem::remove(big);

  // Read of every object of the sample against the paced drive.
  const std::string sample = TORVEXA_SOURCE_DIR "/data/CanOpenObject.XML";
  CanOpenXmlFile = sample.c_str();
  CanOpenTreeLoad();
  drivesim::Options paced;
  paced.pace = true;
  paced.baud = kBaud;
  drivesim::DriveSim sim(paced);
  if (!sim.start() || OpenComConfig(kPort, sim.ptyPath().c_str(), kBaud, 0, 8, 1, 512, 512) != 0) {
    std::fprintf(stderr, "cannot reach the simulated drive: %s\n", sim.error().c_str());
    return 1;
  }
  SetComTime(kPort, 1.0);
  ComPortNum = kPort;
  ComConnected = 1;
  if (ReadAllCanOpenReg() != 0) {  // chooses the drive's own device
    std::fprintf(stderr, "the first read failed\n");
    return 1;
  }
  const std::vector<Request> list = requests();
  std::vector<double> ours;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    if (ReadAllCanOpenReg() != 0) {
      std::fprintf(stderr, "a read failed\n");
      return 1;
    }
    CanOpenRegShowToTree();
    ours.push_back(seconds(Clock::now() - start));
  }
  CloseCom(kPort);
  ComConnected = 0;
  std::vector<double> theirs;
  for (int r = 0; r < rounds; ++r) theirs.push_back(timeTheirs(sim, list));
  const double wire = wireSeconds(list), a = median(ours), b = median(theirs);
  std::printf("Read of all %zu requests of the sample at %ld baud (paced drive), median of %d rounds:\n", list.size(),
              kBaud, rounds);
  std::printf("  wire %7.1f ms   ours (read and tree) %7.1f ms (%.1f%% over the wire)   libmodbus %7.1f ms (%.1f%%)\n",
              wire * 1e3, a * 1e3, (a / wire - 1) * 100, b * 1e3, (b / wire - 1) * 100);
  return 0;
}
