// Our Modbus master against libmodbus's own master, reading from the same simulated drive in
// the same run, and our master's share of the line when the drive paces its replies.
//
//   link_bench [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;
// Times the same block reads through our master (MB_Read on port 90) and through libmodbus's
// master against one unpaced simulated drive, alternating the two each round and printing their
// medians and ratio. Unless LINK_BENCH_NO_PACED is set, it then runs our master alone against a
// drive that paces its replies and sets the measured time beside the wire time of the requests.
// Each timing returns seconds or -1, and main stops at any -1.
constexpr int kPort = 90;
constexpr long kBaud = bench::kBaud;

struct Workload {
  const char* name;
  int first, count, block;
  // Ceiling division: 1100 registers in blocks of 100 gives 11 requests, and 101 registers would
  // give 2.
  int requests() const { return (count + block - 1) / block; }
  // Every request is counted as a full block, so a short last block adds a full block's wire time.
  double wireSeconds() const { return requests() * bench::ReadWireSeconds(block); }
};

const Workload kWorkloads[] = {{"parameter set 0..1099", 0, 1100, 100},
                               {"16000 registers from 30000", 30000, 16000, 100}};

bool ours(const Workload& w) {
  // Steps from first by block and gives up at the first read that does not return MBERR_OK.
  for (int reg = w.first; reg < w.first + w.count; reg += w.block)
    if (MB_Read(kPort, 1, static_cast<uint16_t>(reg), static_cast<uint16_t>(w.block)) != MBERR_OK) return false;
  return true;
}

bool theirs(bench::TheirMaster& master, const Workload& w) {
  // Holds up to 125 registers, so a workload's block must stay at or below 125.
  uint16_t values[125];
  for (int reg = w.first; reg < w.first + w.count; reg += w.block)
    if (!master.read(reg, w.block, values)) return false;
  return true;
}

// Runs the workload through our master on a freshly opened port; seconds, or -1 on failure.
double timeOurs(const drivesim::DriveSim& sim, const Workload& w) {
  if (!testbench::OpenPortTo(sim.ptyPath(), kPort, testbench::kLoadedReplyTimeout)) return -1;
  // Clears the console before timing, so the frame trace from earlier rounds does not pile up in
  // it.
  ResetTextBox(MainPanel, MAIN_CONSOLE, "");
  auto start = Clock::now();
  bool ok = ours(w);
  double t = Seconds(Clock::now() - start);
  CloseCom(kPort);
  return ok ? t : -1;
}

double timeTheirs(const drivesim::DriveSim& sim, const Workload& w) {
  bench::TheirMaster master(sim);
  // A master that failed to open tests false, and the round counts as failed.
  if (!master) return -1;
  auto start = Clock::now();
  bool ok = theirs(master, w);
  double t = Seconds(Clock::now() - start);
  return ok ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0 from atoi, which is raised to 1.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // Our reads trace every frame into the console, as in the program.
  tvx::headless::Install();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;

  drivesim::DriveSim sim;
  if (!sim.start()) {
    std::fprintf(stderr, "cannot start the simulated drive: %s\n", sim.error().c_str());
    return 1;
  }
  std::printf("Unpaced drive, median of %d rounds, ours and libmodbus alternating:\n", rounds);
  for (const Workload& w : kWorkloads) {
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
      // Alternating the two masters each round lets a change in the machine's load fall on both.
      a.push_back(timeOurs(sim, w));
      b.push_back(timeTheirs(sim, w));
    }
    // A single -1 in either list is its minimum, so one failed round stops the run before any
    // median is taken.
    if (*std::min_element(a.begin(), a.end()) < 0 || *std::min_element(b.begin(), b.end()) < 0) {
      std::fprintf(stderr, "a read failed in %s\n", w.name);
      return 1;
    }
    double ma = Median(a), mb = Median(b);
    // A ratio below 1 means our master took less time than libmodbus's.
    std::printf("  %-28s ours %8.3f ms  libmodbus %8.3f ms  ratio ours/libmodbus %.3f\n", w.name, ma * 1e3, mb * 1e3,
                ma / mb);
  }
  sim.stop();
  if (std::getenv("LINK_BENCH_NO_PACED")) return 0;

  drivesim::DriveSim line(bench::PacedDrive());
  if (!line.start()) return 1;
  std::printf("Drive pacing its replies at %ld baud:\n", kBaud);
  for (const Workload& w : kWorkloads) {
    double t = timeOurs(line, w);
    if (t < 0) {
      std::fprintf(stderr, "a read failed in %s\n", w.name);
      return 1;
    }
    // A wire/measured ratio near 1 means our master kept the line nearly as busy as the drive's
    // pacing allows.
    std::printf("  %-28s wire %8.1f ms  measured %8.1f ms  wire/measured %.3f\n", w.name, w.wireSeconds() * 1e3,
                t * 1e3, w.wireSeconds() / t);
  }
  return 0;
}
