// The main thread's time per driver-state tick against a drive that paces its replies at
// 38,400 baud, alone and while a live-monitor-like worker polls the same line, with libmodbus's
// master reading the same block from the same drive in the same run for comparison.
//
//   drvinfo_bench [ticks]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "status/status.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Seconds;
constexpr int kPort = 91;
constexpr long kBaud = bench::kBaud;
constexpr int kMonitorCount = 20;  // registers of one monitor request

// Monitor requests completed so far (by the worker below, when it runs).
std::atomic<long> polls{0};

// Ticks of the driver-state timer on this (the main) thread; seconds each, empty on a failure.
// `mostPolls` gets the most monitor requests that ended while one tick ran: a count the machine's
// load cannot blur, 1 when the tick waited for no more than the exchange in progress.
std::vector<double> ticks(int count, long* mostPolls = nullptr) {
  std::vector<double> out;
  for (int n = 0; n < count; ++n) {
    const long before = polls;
    auto start = Clock::now();
    if (GetDrvInfo(MainPanel, MAIN_DRVINFO_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0) != 0) return {};
    out.push_back(Seconds(Clock::now() - start));
    if (mostPolls) *mostPolls = std::max(*mostPolls, polls - before);
  }
  return out;
}

// The tick's request alone, without the panel: what the tick adds to it is the panel's update.
std::vector<double> readsAlone(int count) {
  std::vector<double> out;
  uint16_t words[REG_DRIVE_STATE_COUNT];
  for (int n = 0; n < count; ++n) {
    auto start = Clock::now();
    if (MB_Read_Thread(kPort, 1, REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT, words) != MBERR_OK) return {};
    out.push_back(Seconds(Clock::now() - start));
  }
  return out;
}

std::vector<double> libmodbusReads(const drivesim::DriveSim& sim, int count) {
  std::vector<double> out;
  bench::TheirMaster master(sim);
  if (!master) return out;
  uint16_t words[REG_DRIVE_STATE_COUNT];
  for (int n = 0; n < count; ++n) {
    auto start = Clock::now();
    if (!master.read(REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT, words)) return {};
    out.push_back(Seconds(Clock::now() - start));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
  tvx::headless::Install();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;
  InitDrvInfoPanel();
  if (DrvInfoPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  DisplayPanel(DrvInfoPanel);

  drivesim::DriveSim sim(bench::PacedDrive());
  if (!testbench::LinkToDrive(sim, kPort)) return 1;

  const double wire = bench::ReadWireSeconds(REG_DRIVE_STATE_COUNT);
  const double monitorWire = bench::ReadWireSeconds(kMonitorCount);
  std::printf("Driver-state tick, %d ticks, drive pacing at %ld baud; 37 registers are %.2f ms on the wire\n", count,
              kBaud, Ms(wire));

  std::vector<double> alone = ticks(count);
  if (alone.empty()) {
    std::fprintf(stderr, "a tick failed\n");
    return 1;
  }
  bench::PrintTimesBeyondWire("tick, line otherwise idle", alone, wire);
  std::vector<double> reads = readsAlone(count);
  if (reads.empty()) {
    std::fprintf(stderr, "a read failed\n");
    return 1;
  }
  bench::PrintTimesBeyondWire("the tick's read alone", reads, wire);

  // A monitor-like worker polls 20 registers back to back, as the live monitor does, holding the
  // request lock for each exchange.
  std::atomic<bool> stop{false};
  std::thread monitor([&] {
    while (!stop) {
      if (MB_Read_Thread(kPort, 1, 1000, kMonitorCount) == MBERR_OK) ++polls;
    }
  });
  long mostPolls = 0;
  std::vector<double> busy = ticks(count, &mostPolls);
  stop = true;
  monitor.join();
  testbench::Unlink(kPort);
  if (busy.empty()) {
    std::fprintf(stderr, "a tick failed while the monitor polled\n");
    return 1;
  }
  bench::PrintTimesBeyondWire("tick, monitor polling", busy, wire);
  const bench::Stats b = bench::StatsOf(busy);
  std::printf("  one monitor request is %.2f ms on the wire; the longest tick took wire + %.2f ms; at most %ld monitor\n"
              "  request(s) ended while one tick ran; %ld monitor requests in all\n",
              Ms(monitorWire), Ms(b.max - wire), mostPolls, polls.load());

  std::vector<double> theirs = libmodbusReads(sim, count);
  if (theirs.empty()) {
    std::fprintf(stderr, "libmodbus's read failed\n");
    return 1;
  }
  bench::PrintTimesBeyondWire("libmodbus read of the same block", theirs, wire);
  const bench::Stats a = bench::StatsOf(alone), t = bench::StatsOf(theirs);
  std::printf("  ratio tick/libmodbus (medians) %.3f\n", a.median / t.median);
  return 0;
}
