// The CANopen dictionary: the drive's first read choosing the other device of a file of two of
// 100,000 objects each (the file read again and the tree filled again), parsing a file of 100,000
// objects and filling the tree again and again, and reading every object of the
// sample dictionary from the simulated drive pacing its replies at 38,400 and at 115,200 baud,
// against the time the bytes take on the line and against libmodbus's master making the same
// requests. Every register read holds a value of its own, and each round checks that both
// masters read each one.
//
//   canopen_bench [rounds] [read]     (read: the read of all objects alone, without the parse)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "drive/pa_table.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Median;
using bench::Seconds;
constexpr int kPort = 91;
constexpr int kObjects = 100000;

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
double wireSeconds(const std::vector<Request>& list, long baud) {
  double seconds = 0;
  for (const Request& q : list) seconds += bench::ReadWireSeconds(q.count, baud);
  return seconds;
}

// The value the drive holds in register `reg` for the rounds: none is 0 and no two are alike.
uint16_t valueOf(int reg) { return static_cast<uint16_t>(0x5000 + reg); }

// Holds every register of the list at its own value, whatever the drive's motor model computes.
// The model code keeps its value: the read chooses the device by it.
void pinValues(drivesim::DriveSim& sim, const std::vector<Request>& list) {
  for (const Request& q : list)
    if (q.first != REG_DRIVER_ID)
      for (int k = 0; k < q.count; ++k) sim.pinRegister(q.first + k, valueOf(q.first + k));
}

// Whether `words` (the registers of `q`) hold the drive's values.
bool holdsDriveValues(const Request& q, const uint16_t* words, const drivesim::DriveSim& sim) {
  for (int k = 0; k < q.count; ++k)
    if (words[k] != sim.reg(q.first + k)) return false;
  return true;
}

// Whether our read left every register of the list in the image as the drive holds it.
bool imageHoldsDriveValues(const std::vector<Request>& list, const drivesim::DriveSim& sim) {
  for (const Request& q : list) {
    uint16_t words[2] = {MBReg[q.first], q.count > 1 ? uint16_t(MBReg[q.first + 1]) : uint16_t(0)};
    if (!holdsDriveValues(q, words, sim)) return false;
  }
  return true;
}

// libmodbus's master on its own descriptor of the line, opened for the round and closed after it:
// it sets the line's terminal attributes for its own reads, which are not ours.
double timeTheirs(const drivesim::DriveSim& sim, long baud, const std::vector<Request>& list,
                  Clock::time_point* start, double* cpu) {
  bench::TheirMaster master(sim, baud);
  if (!master) return -1;
  std::vector<uint16_t> values(2 * list.size());
  bool ok = true;
  *start = Clock::now();
  *cpu = CpuSeconds();
  for (size_t k = 0; k < list.size(); ++k) ok = ok && master.read(list[k].first, list[k].count, &values[2 * k]);
  *cpu = CpuSeconds() - *cpu;
  const double t = Seconds(Clock::now() - *start);
  for (size_t k = 0; k < list.size() && ok; ++k) ok = holdsDriveValues(list[k], &values[2 * k], sim);
  return ok ? t : -1;
}

// Rounds of reading every object of the sample at `baud`, the two masters alternating, so that
// a change in the machine's load falls on both.
bool readRounds(long baud, int rounds) {
  drivesim::DriveSim sim(bench::PacedDrive(baud));
  if (!testbench::LinkToDrive(sim, kPort, testbench::kLoadedReplyTimeout, baud)) return false;
  if (ReadAllCanOpenReg() != 0) {  // chooses the drive's own device
    std::fprintf(stderr, "the first read failed\n");
    return false;
  }
  const std::vector<Request> list = requests();
  pinValues(sim, list);
  std::vector<double> ours, oursTree, oursCpu, theirs, theirsCpu;
  std::vector<bench::Breakdown> oursWhere, theirsWhere;
  for (int r = 0; r < rounds; ++r) {
    for (const Request& q : list) MBReg[q.first] = MBReg[q.first + q.count - 1] = 0;
    sim.clearRequestLog();
    auto start = Clock::now();
    const double cpu = CpuSeconds();
    if (ReadAllCanOpenReg() != 0) {
      std::fprintf(stderr, "a read failed: %s\n", MbError(MbErrCode));
      return false;
    }
    auto read = Clock::now();
    CanOpenRegShowToTree();
    auto end = Clock::now();
    oursCpu.push_back(CpuSeconds() - cpu);
    if (!imageHoldsDriveValues(list, sim)) {
      std::fprintf(stderr, "our read does not hold the drive's values\n");
      return false;
    }
    ours.push_back(Seconds(end - start));
    oursTree.push_back(Seconds(end - read));
    oursWhere.push_back(bench::BreakdownOf(sim.requestLog(), start, end, baud));

    sim.clearRequestLog();
    double theirCpu = 0;
    double t = timeTheirs(sim, baud, list, &start, &theirCpu);
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    if (t < 0) {
      std::fprintf(stderr, "a libmodbus read failed or does not hold the drive's values\n");
      return false;
    }
    theirs.push_back(t);
    theirsCpu.push_back(theirCpu);
    theirsWhere.push_back(bench::BreakdownOf(sim.requestLog(), start, end, baud));
  }
  testbench::Unlink(kPort);
  const double wire = wireSeconds(list, baud), a = Median(ours), b = Median(theirs);
  std::printf("Read of all %zu requests of the sample at %ld baud (paced drive), median of %d rounds:\n", list.size(),
              baud, rounds);
  std::printf("  wire %7.1f ms   ours (read and tree) %7.1f ms (%.1f%% over the wire)   libmodbus %7.1f ms (%.1f%%)\n",
              wire * 1e3, a * 1e3, (a / wire - 1) * 100, b * 1e3, (b / wire - 1) * 100);
  const double perRequest = 1e6 / static_cast<double>(list.size());
  std::printf("  processor time a request: ours %.0f us, libmodbus %.0f us; our tree update %.2f ms\n",
              Median(oursCpu) * perRequest, Median(theirsCpu) * perRequest, Median(oursTree) * 1e3);
  std::printf("  where the time beyond the wire went:\n");
  bench::PrintBreakdown("ours", oursWhere, wire);
  bench::PrintBreakdown("libmodbus", theirsWhere, wire);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const bool readOnly = argc > 2 && std::string(argv[2]) == "read";
  tvx::headless::Install();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;
  InitCanOpenParaPanel();
  if (CanOpenPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels\n");
    return 1;
  }
  PABUF[REG_DRIVER_ID].value = 0x12;

  if (!readOnly) {
    // A file of two devices: the start-up's read chooses the first, the drive's first read the
    // other and reads the file again. Before the parses below, so that its first round meets the
    // memory a program starting up meets.
    const std::string two = bench::WriteBigDictionary(kObjects, true);
    CanOpenXmlFile = two.c_str();
    std::vector<double> againCpu;
    for (int r = 0; r < rounds; ++r) {
      CanOpen_ObjectFree();
      CanOpen_XMLFileParse(nullptr);
      CanOpen_ObjectShowTree();
      const double cpu = CpuSeconds();
      if (!CoChooseDeviceAgain(0x13) || CanOpenObjectNum != kObjects) {
        std::fprintf(stderr, "the other device was not read\n");
        return 1;
      }
      againCpu.push_back(CpuSeconds() - cpu);
    }
    // The first round is the program's case: the memory of the second read was never used before.
    std::printf("The first read choosing the other device of two of %d objects each: parse and tree, processor time\n"
                "  %8.1f ms the first time, median of %d rounds %8.1f ms\n",
                kObjects, againCpu.front() * 1e3, rounds, Median(againCpu) * 1e3);
    std::filesystem::remove(two);

    // Parse of a large file.
    const std::string big = bench::WriteBigDictionary(kObjects);
    CanOpenXmlFile = big.c_str();
    std::vector<double> parse, parseCpu, tree, treeCpu;
    for (int r = 0; r < rounds; ++r) {
      auto start = Clock::now();
      double cpu = CpuSeconds();
      CanOpen_XMLFileParse(nullptr);
      parseCpu.push_back(CpuSeconds() - cpu);
      parse.push_back(Seconds(Clock::now() - start));
      start = Clock::now();
      cpu = CpuSeconds();
      CanOpen_ObjectShowTree();
      treeCpu.push_back(CpuSeconds() - cpu);
      tree.push_back(Seconds(Clock::now() - start));
    }
    std::printf("Dictionary of %d objects (%d records), median of %d rounds:\n", CanOpenObjectNum,
                static_cast<int>(requests().size()) - 1, rounds);
    std::printf("  parse %8.1f ms (processor %8.1f ms)   tree %8.1f ms (processor %8.1f ms)\n", Median(parse) * 1e3,
                Median(parseCpu) * 1e3, Median(tree) * 1e3, Median(treeCpu) * 1e3);
    std::filesystem::remove(big);
  }

  // Read of every object of the sample against the paced drive.
  const std::string sample = TORVEXA_SOURCE_DIR "/data/CanOpenObject.XML";
  CanOpenXmlFile = sample.c_str();
  CanOpenTreeLoad();
  for (long baud : {38400L, 115200L})
    if (!readRounds(baud, rounds)) return 1;
  return 0;
}
