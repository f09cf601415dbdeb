// The CANopen dictionary: parsing a file of 100,000 objects, and reading every object of the
// sample dictionary from the simulated drive pacing its replies at 38,400 baud, against the
// time the bytes take on the line and against libmodbus's master making the same requests.
//
//   canopen_bench [rounds] [read]     (read: the read of all objects alone, without the parse)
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

// libmodbus's master on its own descriptor of the line, opened for the round and closed after it:
// it sets the line's terminal attributes for its own reads, which are not ours.
double timeTheirs(const drivesim::DriveSim& sim, const std::vector<Request>& list, Clock::time_point* start,
                  double* cpu) {
  modbus_t* ctx = modbus_new_rtu(sim.ptyPath().c_str(), kBaud, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return -1;
  }
  uint16_t values[2];
  bool ok = true;
  *start = Clock::now();
  *cpu = cpuSeconds();
  for (const Request& q : list) ok = ok && modbus_read_registers(ctx, q.first, q.count, values) == q.count;
  *cpu = cpuSeconds() - *cpu;
  double t = seconds(Clock::now() - *start);
  modbus_close(ctx);
  modbus_free(ctx);
  return ok ? t : -1;
}

// Where the time of one read of all objects went, from the drive's log of the round's requests:
// per request, what the drive took beyond the wire time of the request and its reply (its
// turnaround and the lateness of its paced bytes), and the gap from the last byte of its reply to
// the arrival of the next request (the line back to the master, the master's own work, the line
// to the drive); besides, the time before the first request and after the last reply.
struct Breakdown {
  double drive = 0, gaps = 0, before = 0, after = 0;
  int requests = 0;
};
Breakdown breakdown(const std::vector<drivesim::LoggedRequest>& log, Clock::time_point start, Clock::time_point end) {
  Breakdown b;
  if (log.empty()) return b;
  b.requests = static_cast<int>(log.size());
  b.before = seconds(log.front().at - start);
  b.after = seconds(end - log.back().replied);
  for (size_t k = 0; k < log.size(); ++k) {
    const double wire = (8 + 5 + 2 * log[k].count) * 10.0 / kBaud;
    b.drive += seconds(log[k].replied - log[k].at) - wire;
    if (k + 1 < log.size()) b.gaps += seconds(log[k + 1].at - log[k].replied);
  }
  return b;
}

void printBreakdown(const char* who, const std::vector<Breakdown>& rounds, double wire) {
  std::vector<double> drive, gaps, before, after;
  for (const Breakdown& b : rounds) {
    drive.push_back(b.drive);
    gaps.push_back(b.gaps);
    before.push_back(b.before);
    after.push_back(b.after);
  }
  const int n = rounds.front().requests;
  std::printf("  %-10s drive beyond the wire %6.2f ms (%4.1f%%, %5.0f us a request)   gaps %6.2f ms (%4.1f%%, %5.0f us a gap)"
              "   before the first %5.2f ms   after the last %5.2f ms\n",
              who, median(drive) * 1e3, median(drive) / wire * 100, median(drive) / n * 1e6, median(gaps) * 1e3,
              median(gaps) / wire * 100, median(gaps) / std::max(1, n - 1) * 1e6, median(before) * 1e3,
              median(after) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const bool readOnly = argc > 2 && std::string(argv[2]) == "read";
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

  if (!readOnly) {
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
  }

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
  // Rounds of the two masters alternate, so that a change in the machine's load falls on both.
  std::vector<double> ours, oursTree, oursCpu, theirs, theirsCpu;
  std::vector<Breakdown> oursWhere, theirsWhere;
  for (int r = 0; r < rounds; ++r) {
    sim.clearRequestLog();
    auto start = Clock::now();
    const double cpu = cpuSeconds();
    if (ReadAllCanOpenReg() != 0) {
      std::fprintf(stderr, "a read failed: %s\n", MbError(MbErrCode));
      return 1;
    }
    auto read = Clock::now();
    CanOpenRegShowToTree();
    auto end = Clock::now();
    oursCpu.push_back(cpuSeconds() - cpu);
    ours.push_back(seconds(end - start));
    oursTree.push_back(seconds(end - read));
    oursWhere.push_back(breakdown(sim.requestLog(), start, end));

    sim.clearRequestLog();
    double theirCpu = 0;
    double t = timeTheirs(sim, list, &start, &theirCpu);
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    if (t < 0) {
      std::fprintf(stderr, "a libmodbus read failed\n");
      return 1;
    }
    theirs.push_back(t);
    theirsCpu.push_back(theirCpu);
    theirsWhere.push_back(breakdown(sim.requestLog(), start, end));
  }
  CloseCom(kPort);
  ComConnected = 0;
  const double wire = wireSeconds(list), a = median(ours), b = median(theirs);
  std::printf("Read of all %zu requests of the sample at %ld baud (paced drive), median of %d rounds:\n", list.size(),
              kBaud, rounds);
  std::printf("  wire %7.1f ms   ours (read and tree) %7.1f ms (%.1f%% over the wire)   libmodbus %7.1f ms (%.1f%%)\n",
              wire * 1e3, a * 1e3, (a / wire - 1) * 100, b * 1e3, (b / wire - 1) * 100);
  const double perRequest = 1e6 / static_cast<double>(list.size());
  std::printf("  processor time a request: ours %.0f us, libmodbus %.0f us; our tree update %.2f ms\n",
              median(oursCpu) * perRequest, median(theirsCpu) * perRequest, median(oursTree) * 1e3);
  std::printf("  where the time beyond the wire went:\n");
  printBreakdown("ours", oursWhere, wire);
  printBreakdown("libmodbus", theirsWhere, wire);
  return 0;
}
