// The live monitor in the real window (Qt's offscreen platform) polling 20 and 200 rows from a
// drive that paces its replies at 38,400 and at 115,200 baud:
//   - a pass's time beside its wire time and beside libmodbus's master reading the same
//     registers from the same drive in the same run (both timed from the drive's request log).
//     The two take their passes alternately, one or two at a time, and libmodbus's passes are as far
//     apart as the monitor's: a block of passes taken a few seconds after another can be several
//     points slower or faster on a machine whose load or whose processors the threads land on
//     change meanwhile, so taking all of one master's passes before the other's would weigh that
//     on one of them only;
//   - the time from a register's change in the drive to its new value drawn in the cell;
//   - the CPU of the program's own threads (the simulated drive's left out) per pass and while
//     polling;
//   - how long a request of the main thread waits for the link while the poller runs.
//
//   QT_QPA_PLATFORM=offscreen build/release/tests/bench/monitor_bench [changes per size] [cpu seconds]
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/qtview/qtview.h"
#include "platform/rs232.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "status/monitor.h"
#include "status/status.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Seconds;
constexpr int kPort = 93;
constexpr int kFirstRegister = 2000;  // the rows' registers, one after the other
constexpr int kProbeRegister = 10;    // the main thread's reads, a register no row holds
constexpr double kPassPause = 0.3;  // the monitor's pause between two passes
constexpr int kRounds = 12;          // blocks of passes of each master, taken alternately

// A one-register read on the line: an 8-byte request and a 7-byte reply.
double readWire(long baud) { return bench::ReadWireSeconds(1, baud); }

std::set<long> threadIds() {
  std::set<long> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(std::atol(e->d_name));
    closedir(d);
  }
  return ids;
}

// Times a thread gave up the processor to wait (for a byte, a lock, a pause).
long threadWaits(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return 0;
}

long waitsOfThreads(const std::set<long>& leftOut) {
  long total = 0;
  for (long tid : threadIds())
    if (!leftOut.count(tid)) total += threadWaits(tid);
  return total;
}

double threadCpuSeconds(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns * 1e-9;
}

// Seconds on a processor of every thread of this process except `leftOut` (the simulated
// drive's), from the scheduler's nanosecond counts.
double cpuSeconds(const std::set<long>& leftOut) {
  double total = 0;
  for (long tid : threadIds())
    if (!leftOut.count(tid)) total += threadCpuSeconds(tid);
  return total;
}

// The value cell of row `row` (from 1) as the window shows it.
QString drawnValue(int row) {
  auto* table = qobject_cast<QTableWidget*>(tvx::qtview::WidgetOf(MonitorPanel, MONITOR_TABLE));
  if (!table || row > table->rowCount()) return {};
  const QTableWidgetItem* item = table->item(row - 1, MONITOR_COL_VALUE - 1);
  return item ? item->text() : QString();
}

// Passes over the rows in the drive's log: from the first row's request reaching the drive (the
// drive takes a request in at once and counts its wire time before it answers) to the last
// row's reply having left the drive. Only passes that ran whole, with no other request in between.
std::vector<double> passesInLog(const std::vector<drivesim::LoggedRequest>& log, int rows) {
  std::vector<double> out;
  for (size_t k = 0; k + size_t(rows) <= log.size(); ++k) {
    if (log[k].first != kFirstRegister) continue;
    bool whole = true;
    for (int r = 0; r < rows && whole; ++r)
      whole = log[k + size_t(r)].function == 0x03 && log[k + size_t(r)].first == kFirstRegister + r &&
              log[k + size_t(r)].replied != Clock::time_point{};
    if (!whole) continue;
    out.push_back(Seconds(log[k + size_t(rows) - 1].replied - log[k].at));
    k += size_t(rows) - 1;
  }
  return out;
}

// The drive's log once the last reply in it has its time: the drive stamps a reply after its last
// byte has left, so a master that has just read that byte can look before the stamp is there.
std::vector<drivesim::LoggedRequest> settledLog(const drivesim::DriveSim& sim) {
  std::vector<drivesim::LoggedRequest> log = sim.requestLog();
  for (int k = 0; k < 1000 && !log.empty() && log.back().replied == Clock::time_point{}; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log = sim.requestLog();
  }
  return log;
}

// libmodbus's master reading the same rows one request each, `passes` times, kPassPause apart as
// the monitor's passes are. The passes in the drive's log go to *out; the processor time and the
// waits of the reads (the pauses left out) are added to *cpu and *waits.
bool libmodbusPasses(drivesim::DriveSim& sim, long baud, int rows, int passes, std::vector<double>* out, double* cpu,
                     long* waits) {
  bench::TheirMaster theirs(sim, baud);
  if (!theirs) return false;
  sim.clearRequestLog();
  for (int p = 0; p < passes; ++p) {
    if (p > 0) std::this_thread::sleep_for(std::chrono::duration<double>(kPassPause));
    const double cpuStart = bench::CpuSeconds();
    const long waitsStart = threadWaits(gettid());
    for (int r = 0; r < rows; ++r) {
      uint16_t word;
      if (!theirs.read(kFirstRegister + r, 1, &word)) return false;
    }
    *cpu += bench::CpuSeconds() - cpuStart;
    *waits += threadWaits(gettid()) - waitsStart;
  }
  const std::vector<double> taken = passesInLog(settledLog(sim), rows);
  out->insert(out->end(), taken.begin(), taken.end());
  return true;
}

bool openLink(const drivesim::DriveSim& sim, long baud) {
  if (!testbench::OpenPortTo(sim.ptyPath(), kPort, testbench::kLoadedReplyTimeout, baud)) return false;
  ComPortNum = kPort;
  ComConnected = 1;
  return true;
}

// The monitor polling, the main thread idle in its event loop, until the drive has answered
// `passes` passes; the whole passes in the drive's log go to *out.
bool monitorPasses(drivesim::DriveSim& sim, long baud, int rows, int passes, std::vector<double>* out) {
  if (!openLink(sim, baud)) return false;
  sim.clearRequestLog();
  const uint64_t until = sim.replyCount() + uint64_t(rows) * uint64_t(passes);
  const auto start = Clock::now();
  StartMonitorPolling();
  while (sim.replyCount() < until && bench::Since(start) < 30) DelayWithEventProcessing(0.05);
  Monitor_StopPolling();
  testbench::Unlink(kPort);
  const std::vector<double> taken = passesInLog(settledLog(sim), rows);
  out->insert(out->end(), taken.begin(), taken.end());
  return sim.replyCount() >= until;
}

bool fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  Monitor_StopPolling();
  testbench::Unlink(kPort);
  return false;
}

bool runSize(drivesim::DriveSim& sim, const std::set<long>& simThreads, long baud, int rows, int changes,
             double cpuWindow) {
  std::vector<MonitorListRow> list;
  for (int r = 0; r < rows; ++r) list.push_back({uint16_t(kFirstRegister + r), "bench", "0-UInt16"});
  MonitorReplaceRows(list);
  for (int r = 0; r < rows; ++r) sim.setReg(kFirstRegister + r, 0);
  if (!openLink(sim, baud)) return fail("cannot open the link");
  sim.clearRequestLog();
  StartMonitorPolling();

  // A change lands at a random moment of the cycle, in a random row, while the main thread runs
  // the event loop as the program does; it is seen when the window's cell shows it.
  std::mt19937 random(unsigned(rows + baud));
  std::vector<double> latency;
  for (int k = 1; k <= changes; ++k) {
    DelayWithEventProcessing(double(random() % 400) / 1000);
    const int row = 1 + int(random() % unsigned(rows));
    const QString shown = QString::number(k);  // every change writes a value not shown before
    const auto start = Clock::now();
    sim.setReg(kFirstRegister + row - 1, uint16_t(k));
    while (drawnValue(row) != shown) {
      if (bench::Since(start) > 30) return fail("a row never showed its new value");
      DelayWithEventProcessing(0.001);
    }
    latency.push_back(bench::Since(start));
  }

  // The program idle in its event loop while the poller runs.
  const double cpuStart = cpuSeconds(simThreads), mainStart = threadCpuSeconds(getpid());
  const long waitsStart = waitsOfThreads(simThreads);
  const auto cpuFrom = Clock::now();
  DelayWithEventProcessing(cpuWindow);
  const auto cpuTo = Clock::now();
  const double cpu = cpuSeconds(simThreads) - cpuStart, mainCpu = threadCpuSeconds(getpid()) - mainStart;
  const long waitsInWindow = waitsOfThreads(simThreads) - waitsStart;

  // Requests of the main thread while the poller runs: when each one's frame reached the drive,
  // against when it was asked for, is its wait for the link.
  std::vector<Clock::time_point> asked;
  for (int k = 0; k < 40; ++k) {
    DelayWithEventProcessing(double(20 + random() % 40) / 1000);
    asked.push_back(Clock::now());
    if (MB_Read(kPort, 1, kProbeRegister, 1) != MBERR_OK) return fail("a main-thread read failed");
  }
  Monitor_StopPolling();
  testbench::Unlink(kPort);

  const std::vector<drivesim::LoggedRequest> log = sim.requestLog();
  // Each wait is split at the end of the poller's exchanges before it: up to there the link was
  // the poller's; after it, the time is the main thread's own way to the line (on a loaded
  // machine mostly the wait for a processor).
  std::vector<double> waits, waitsForPoller, waitsOwn;
  std::vector<long> othersBetween;  // monitor requests that reached the drive while one waited
  size_t probe = 0;
  long monitorSince = 0;
  int passesInCpuWindow = 0;
  const drivesim::LoggedRequest* previous = nullptr;
  for (const drivesim::LoggedRequest& r : log) {
    if (r.first == kFirstRegister && r.at >= cpuFrom && r.at < cpuTo) ++passesInCpuWindow;
    if (probe < asked.size() && r.at >= asked[probe]) {
      if (r.first == kProbeRegister) {
        const Clock::time_point linkFree = previous ? std::max(asked[probe], previous->replied) : asked[probe];
        waits.push_back(Seconds(r.at - asked[probe]));
        waitsForPoller.push_back(Seconds(linkFree - asked[probe]));
        waitsOwn.push_back(Seconds(r.at - linkFree));
        othersBetween.push_back(monitorSince);
        ++probe;
        monitorSince = 0;
      } else {
        ++monitorSince;
      }
    }
    previous = &r;
  }
  if (waits.size() != asked.size() || passesInCpuWindow < 1) return fail("the drive's log lacks requests");

  // The two masters' passes, alternately.
  const int passesARound = rows <= 20 ? 2 : 1;
  std::vector<double> ours, theirs;
  double theirCpu = 0;
  long theirWaits = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (!monitorPasses(sim, baud, rows, passesARound, &ours)) return fail("the monitor's passes did not come");
    if (!libmodbusPasses(sim, baud, rows, passesARound, &theirs, &theirCpu, &theirWaits))
      return fail("libmodbus's pass failed");
  }
  if (ours.size() < 2 || theirs.size() < 2) return fail("the drive's log lacks passes");
  const int theirPasses = kRounds * passesARound;

  const bench::Stats o = bench::StatsOf(ours), t = bench::StatsOf(theirs), l = bench::StatsOf(latency),
                     w = bench::StatsOf(waits);
  const double passWire = rows * readWire(baud);
  std::printf("%ld baud, %d rows (%zu passes ours, %zu libmodbus, taken alternately %d at a time; %d changes)\n",
              baud, rows, ours.size(), theirs.size(), passesARound, changes);
  std::printf("  wire time of a pass             %8.1f ms (%d one-register reads)\n", Ms(passWire), rows);
  std::printf("  pass, ours                      %8.1f ms median %8.1f ms max   %.3f x wire\n", Ms(o.median),
              Ms(o.max), o.median / passWire);
  std::printf("  pass, libmodbus                 %8.1f ms median %8.1f ms max   %.3f x wire\n", Ms(t.median),
              Ms(t.max), t.median / passWire);
  std::printf("  ours / libmodbus (medians)      %8.3f\n", o.median / t.median);
  std::printf("  change to drawn cell            %8.1f ms median %8.1f ms max   goal: pass + 350 ms = %.1f ms\n",
              Ms(l.median), Ms(l.max), Ms(o.median + 0.35));
  std::printf("  CPU of the program's threads    %8.2f %% of one core; %.2f ms a pass, %.2f ms of it the main\n"
              "                                  thread's (%d passes in %.0f s); libmodbus %.2f ms a pass\n",
              100 * cpu / Seconds(cpuTo - cpuFrom), Ms(cpu / passesInCpuWindow), Ms(mainCpu / passesInCpuWindow),
              passesInCpuWindow, Seconds(cpuTo - cpuFrom), Ms(theirCpu / theirPasses));
  std::printf("  waits of the program's threads  %8.1f a request; libmodbus %.1f (a reply is %d bytes)\n",
              double(waitsInWindow) / passesInCpuWindow / rows, double(theirWaits) / theirPasses / rows, 7);
  const bench::Stats wp = bench::StatsOf(waitsForPoller), wo = bench::StatsOf(waitsOwn);
  std::printf("  main-thread request, asked to frame at the drive: median %.2f ms, max %.2f ms; of it the\n"
              "  poller's exchanges: median %.2f ms, max %.2f ms (one is %.2f ms on the wire); the rest: median\n"
              "  %.2f ms, max %.2f ms; at most %ld monitor request(s) went first\n",
              Ms(w.median), Ms(w.max), Ms(wp.median), Ms(wp.max), Ms(readWire(baud)), Ms(wo.median), Ms(wo.max),
              *std::max_element(othersBetween.begin(), othersBetween.end()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int changes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
  const double cpuWindow = argc > 2 ? std::max(2.0, std::atof(argv[2])) : 10;
  tvx::ui::UseQtView();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;
  InitMonitorPanel();
  if (MonitorPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  DisplayPanel(MainPanel);
  DisplayPanel(MonitorPanel);
  tvx::qtview::DrawNow();

  std::printf("Live monitor in the window, drive pacing its replies\n");
  for (long baud : {38400L, 115200L}) {
    drivesim::DriveSim sim(bench::PacedDrive(baud));
    const std::set<long> before = threadIds();
    if (!sim.start()) {
      std::fprintf(stderr, "cannot start the simulated drive: %s\n", sim.error().c_str());
      return 1;
    }
    std::set<long> simThreads;
    for (long tid : threadIds())
      if (!before.count(tid)) simThreads.insert(tid);
    for (int rows : {20, MONITOR_MAX_ROWS})
      if (!runSize(sim, simThreads, baud, rows, changes, cpuWindow)) return 1;
  }
  return 0;
}
