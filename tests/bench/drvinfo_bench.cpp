// The main thread's time per driver-state tick against a drive that paces its replies at
// 38,400 baud, alone and while a live-monitor-like worker polls the same line, with libmodbus's
// master reading the same block from the same drive in the same run for comparison.
//
//   drvinfo_bench [ticks]
#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "status/status.h"
#include "tools/drivesim/drivesim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 91;
constexpr long kBaud = 38400;
constexpr int kMonitorCount = 20;  // registers of one monitor request

// Request and reply bytes of a read of `count` registers on the line, 10 bits each.
double wireSeconds(int count) { return (8.0 + 2 * count + 5) * 10 / kBaud; }
double ms(double seconds) { return seconds * 1e3; }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Stats {
  double median, max;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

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
    out.push_back(seconds(Clock::now() - start));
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
    out.push_back(seconds(Clock::now() - start));
  }
  return out;
}

std::vector<double> libmodbusReads(const drivesim::DriveSim& sim, int count) {
  std::vector<double> out;
  modbus_t* ctx = modbus_new_rtu(sim.ptyPath().c_str(), kBaud, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return out;
  }
  uint16_t words[REG_DRIVE_STATE_COUNT];
  for (int n = 0; n < count; ++n) {
    auto start = Clock::now();
    if (modbus_read_registers(ctx, REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT, words) != REG_DRIVE_STATE_COUNT) {
      out.clear();
      break;
    }
    out.push_back(seconds(Clock::now() - start));
  }
  modbus_close(ctx);
  modbus_free(ctx);
  return out;
}

void report(const char* what, const std::vector<double>& times, double wire) {
  const Stats s = stats(times);
  std::printf("  %-34s median %6.2f ms (wire + %5.2f ms)  max %6.2f ms (wire + %5.2f ms)\n", what, ms(s.median),
              ms(s.median - wire), ms(s.max), ms(s.max - wire));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
  CmtNewLock("", 0, &MbLock);
  tvx::headless::Install();
  InitRunTimeEngine(argc, argv);
  SetProgramDirectory(TORVEXA_SOURCE_DIR "/ui");
  MainPanel = LoadPanel(0, UIR_FILE, PANEL_MAIN);
  InitDrvInfoPanel();
  if (MainPanel <= 0 || DrvInfoPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  LangID = LANGID_EN;
  MBReg[REG_DSP_VERSION] = 300;
  DisplayPanel(DrvInfoPanel);

  drivesim::Options options;
  options.pace = true;
  options.baud = kBaud;
  drivesim::DriveSim sim(options);
  if (!sim.start() || OpenComConfig(kPort, sim.ptyPath().c_str(), kBaud, 0, 8, 1, 512, 512) != 0) {
    std::fprintf(stderr, "cannot reach the simulated drive: %s\n", sim.error().c_str());
    return 1;
  }
  SetComTime(kPort, 1.0);
  ComPortNum = kPort;
  ComConnected = 1;

  const double wire = wireSeconds(REG_DRIVE_STATE_COUNT);
  const double monitorWire = wireSeconds(kMonitorCount);
  std::printf("Driver-state tick, %d ticks, drive pacing at %ld baud; 37 registers are %.2f ms on the wire\n", count,
              kBaud, ms(wire));

  std::vector<double> alone = ticks(count);
  if (alone.empty()) {
    std::fprintf(stderr, "a tick failed\n");
    return 1;
  }
  report("tick, line otherwise idle", alone, wire);
  std::vector<double> reads = readsAlone(count);
  if (reads.empty()) {
    std::fprintf(stderr, "a read failed\n");
    return 1;
  }
  report("the tick's read alone", reads, wire);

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
  CloseCom(kPort);
  ComConnected = 0;
  if (busy.empty()) {
    std::fprintf(stderr, "a tick failed while the monitor polled\n");
    return 1;
  }
  report("tick, monitor polling", busy, wire);
  const Stats b = stats(busy);
  std::printf("  one monitor request is %.2f ms on the wire; the longest tick took wire + %.2f ms; at most %ld monitor\n"
              "  request(s) ended while one tick ran; %ld monitor requests in all\n",
              ms(monitorWire), ms(b.max - wire), mostPolls, polls.load());

  std::vector<double> theirs = libmodbusReads(sim, count);
  if (theirs.empty()) {
    std::fprintf(stderr, "libmodbus's read failed\n");
    return 1;
  }
  report("libmodbus read of the same block", theirs, wire);
  const Stats a = stats(alone), t = stats(theirs);
  std::printf("  ratio tick/libmodbus (medians) %.3f\n", a.median / t.median);
  return 0;
}
