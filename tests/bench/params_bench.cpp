// The parameter panel in the real window (Qt's offscreen platform): the rebuild of the largest
// group's table, and the toolbar's parameter button through the read of the whole set to the
// drawn table, against a drive that paces its replies at 38,400 baud. The read's wire time, and
// libmodbus's master reading the same blocks from the same drive in the same run, stand beside it,
// with where the time beyond the wire went, request by request, from the drive's request log.
// Each read is checked against the drive's registers.
//
//   QT_QPA_PLATFORM=offscreen build/release/tests/bench/params_bench [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "drive/pa_table.h"
#include "params/params.h"
#include "platform/cmt.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/mainwin.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Since;
constexpr int kPort = 92;
constexpr long kBaud = bench::kBaud;
constexpr int kRegsPerRead = 100;

double readAllWireSeconds() {
  double seconds = 0;
  for (int start = 0; start < PARAM_REG_COUNT; start += kRegsPerRead)
    seconds += bench::ReadWireSeconds(std::min(kRegsPerRead, PARAM_REG_COUNT - start));
  return seconds;
}

int tableRows() {
  int n = 0;
  GetNumTableRows(ParaPanel, PARA_TABLE, &n);
  return n;
}

// The tree item whose group has the most rows.
int largestGroup(int* rows) {
  int best = 1;
  *rows = 0;
  for (int item = 1; item <= 11; ++item) {
    if (item == 8) continue;
    DisplayGroupReg(item);
    if (tableRows() > *rows) {
      *rows = tableRows();
      best = item;
    }
  }
  return best;
}

// Whether registers first.. of `words` hold what the drive holds.
bool holdsDriveValues(const drivesim::DriveSim& sim, int first, const uint16_t* words, int count) {
  for (int k = 0; k < count; ++k)
    if (words[k] != sim.reg(first + k)) return false;
  return true;
}

// Whether our read left the whole set in the image as the drive holds it.
bool imageHoldsDriveValues(const drivesim::DriveSim& sim) {
  for (int r = 0; r < PARAM_REG_COUNT; ++r)
    if (MBReg[r] != sim.reg(r)) return false;
  return true;
}

// One read of the whole set by libmodbus's master, opened for the round and closed after it (it
// sets the line's terminal attributes for its own reads); seconds, or -1 on a failure.
double libmodbusReadAll(const drivesim::DriveSim& sim, Clock::time_point* start, Clock::time_point* end,
                        double* cpu) {
  bench::TheirMaster master(sim);
  if (!master) return -1;
  uint16_t words[kRegsPerRead];
  *start = Clock::now();
  *cpu = bench::CpuSeconds();
  for (int first = 0; first < PARAM_REG_COUNT; first += kRegsPerRead) {
    const int count = std::min(kRegsPerRead, PARAM_REG_COUNT - first);
    if (!master.read(first, count, words) || !holdsDriveValues(sim, first, words, count)) return -1;
  }
  *cpu = bench::CpuSeconds() - *cpu;
  *end = Clock::now();
  return bench::Seconds(*end - *start);
}

// The median of each gap between a reply and the next request over the rounds, in us.
void printGaps(const char* who, const std::vector<bench::Breakdown>& rounds) {
  std::printf("  %-10s each gap, us:", who);
  for (size_t k = 0; k < rounds.front().gapList.size(); ++k) {
    std::vector<double> gap;
    for (const bench::Breakdown& b : rounds)
      if (k < b.gapList.size()) gap.push_back(b.gapList[k]);
    std::printf(" %5.0f", bench::Median(gap) * 1e6);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  tvx::ui::UseQtView();
  if (!testbench::StartProgramSide(LANGID_CN)) return 1;
  InitParaPanel();
  if (ParaPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  PABUF = PABUF_CN;
  InitParaLang();
  DisplayPanel(MainPanel);
  DisplayPanel(ParaPanel);
  SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, static_cast<unsigned short>(kRegsPerRead));
  tvx::qtview::DrawNow();

  // The rebuild alone: the largest group, drawn, after another group was shown, so that every
  // rebuild changes the rows it reuses.
  int rows = 0;
  const int largest = largestGroup(&rows);
  const int other = largest == 1 ? 2 : 1;
  std::vector<double> rebuild;
  for (int run = 0; run < runs; ++run) {
    DisplayGroupReg(other);
    tvx::qtview::DrawNow();
    const auto start = Clock::now();
    DisplayGroupReg(largest);
    tvx::qtview::DrawNow();
    rebuild.push_back(Since(start));
  }
  std::printf("Parameter panel, %d runs, Chinese tables\n", runs);
  char what[64];
  std::snprintf(what, sizeof what, "DisplayGroupReg, P%02d (%d rows), drawn", largest - 1, rows);
  bench::PrintTimes(what, rebuild, 0);

  drivesim::DriveSim sim(bench::PacedDrive());
  if (!testbench::LinkToDrive(sim, kPort)) return 1;
  const double wire = readAllWireSeconds();
  std::printf("  the read of registers 0..1099 in blocks of %d is %.1f ms on the wire at %ld baud\n", kRegsPerRead,
              Ms(wire), kBaud);

  // The toolbar's button, shown group the largest: read-all, rebuild, panel shown, all drawn.
  // Then the read alone, then libmodbus's master reading the same blocks: the three alternate, so
  // that a change in the machine's load falls on all of them.
  SetCtrlIndex(ParaPanel, PARA_TREE, largest);
  std::vector<double> press, pressCpu, readAlone, readCpu, theirs, theirsCpu;
  std::vector<bench::Breakdown> pressWhere, readWhere, theirsWhere;
  for (int run = 0; run < runs; ++run) {
    HidePanel(ParaPanel);
    tvx::qtview::DrawNow();
    sim.clearRequestLog();
    for (int r = 0; r < PARAM_REG_COUNT; ++r) MBReg[r] = 0;
    auto start = Clock::now();
    const double pressStartCpu = bench::CpuSeconds();
    SubFucCB(MainPanel, MAIN_TB_PARAMS, EVENT_COMMIT, nullptr, 0, 0);
    tvx::qtview::DrawNow();
    pressCpu.push_back(bench::CpuSeconds() - pressStartCpu);
    auto end = Clock::now();
    if (ParamImageSource() != PA_IMAGE_DRIVE || !imageHoldsDriveValues(sim)) {
      std::fprintf(stderr, "the press did not read the drive's set\n");
      return 1;
    }
    press.push_back(bench::Seconds(end - start));
    pressWhere.push_back(bench::BreakdownOf(sim.requestLog(), start, end));

    sim.clearRequestLog();
    start = Clock::now();
    const double cpu = bench::CpuSeconds();
    const int read = ReadAllRegFromDRV();
    readCpu.push_back(bench::CpuSeconds() - cpu);
    end = Clock::now();
    if (read != 0 || !imageHoldsDriveValues(sim)) {
      std::fprintf(stderr, "a read failed or does not hold the drive's set\n");
      return 1;
    }
    readAlone.push_back(bench::Seconds(end - start));
    readWhere.push_back(bench::BreakdownOf(sim.requestLog(), start, end));
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");  // the console's lines grow with every run

    sim.clearRequestLog();
    double theirCpu = 0;
    const double t = libmodbusReadAll(sim, &start, &end, &theirCpu);
    if (t < 0) {
      std::fprintf(stderr, "libmodbus's read failed or does not hold the drive's set\n");
      return 1;
    }
    theirs.push_back(t);
    theirsCpu.push_back(theirCpu);
    theirsWhere.push_back(bench::BreakdownOf(sim.requestLog(), start, end));
  }
  testbench::Unlink(kPort);
  bench::PrintTimes("toolbar press to drawn table", press, wire);
  bench::PrintTimes("ReadAllRegFromDRV alone (pop-up, trace)", readAlone, wire);
  bench::PrintTimes("libmodbus, the same 11 reads", theirs, wire);
  std::printf("  press / libmodbus read (medians) %.3f\n", bench::StatsOf(press).median / bench::StatsOf(theirs).median);
  std::printf("  processor time of the main thread: the press %.1f ms, our read %.1f ms, libmodbus's %.1f ms\n",
              bench::Median(pressCpu) * 1e3, bench::Median(readCpu) * 1e3, bench::Median(theirsCpu) * 1e3);
  std::printf("  where the time beyond the wire went:\n");
  bench::PrintBreakdown("press", pressWhere, wire);
  bench::PrintBreakdown("read", readWhere, wire);
  bench::PrintBreakdown("libmodbus", theirsWhere, wire);
  printGaps("press", pressWhere);
  printGaps("read", readWhere);
  printGaps("libmodbus", theirsWhere);
  return 0;
}
