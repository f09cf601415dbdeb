// The parameter panel in the real window (Qt's offscreen platform): the rebuild of the largest
// group's table, and the toolbar's parameter button through the read of the whole set to the
// drawn table, against a drive that paces its replies at 38,400 baud. The read's wire time, and
// libmodbus's master reading the same blocks from the same drive in the same run, stand beside it.
//
//   QT_QPA_PLATFORM=offscreen build/release/tests/bench/params_bench [runs]
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_table.h"
#include "params/params.h"
#include "platform/cmt.h"
#include "platform/qtview/qtview.h"
#include "platform/rs232.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/mainwin.h"
#include "tools/drivesim/drivesim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 92;
constexpr long kBaud = 38400;
constexpr int kRegsPerRead = 100;

// Request (8 bytes) and reply (2n + 5 bytes) of a read of n registers, 10 bits a byte.
double readAllWireSeconds() {
  double bytes = 0;
  for (int start = 0; start < PARAM_REG_COUNT; start += kRegsPerRead)
    bytes += 8 + 2 * std::min(kRegsPerRead, PARAM_REG_COUNT - start) + 5;
  return bytes * 10 / kBaud;
}
double ms(double seconds) { return seconds * 1e3; }
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Stats {
  double median, max;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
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

std::vector<double> libmodbusReadAll(const drivesim::DriveSim& sim, int runs) {
  std::vector<double> out;
  modbus_t* ctx = modbus_new_rtu(sim.ptyPath().c_str(), kBaud, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return out;
  }
  uint16_t words[kRegsPerRead];
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    for (int first = 0; first < PARAM_REG_COUNT; first += kRegsPerRead) {
      const int count = std::min(kRegsPerRead, PARAM_REG_COUNT - first);
      if (modbus_read_registers(ctx, first, count, words) != count) {
        out.clear();
        run = runs;
        break;
      }
    }
    if (run < runs) out.push_back(since(start));
  }
  modbus_close(ctx);
  modbus_free(ctx);
  return out;
}

void report(const char* what, const std::vector<double>& times, double wire) {
  const Stats s = stats(times);
  std::printf("  %-40s median %7.2f ms  max %7.2f ms", what, ms(s.median), ms(s.max));
  if (wire > 0) std::printf("  (median %.3f x the wire time)", s.median / wire);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  tvx::ui::UseQtView();
  if (InitRunTimeEngine(argc, argv) != 1) return 1;
  SetProgramDirectory(TORVEXA_SOURCE_DIR "/ui");
  CmtNewLock("", 0, &MbLock);
  MainPanel = LoadPanel(0, UIR_FILE, PANEL_MAIN);
  InitParaPanel();
  if (MainPanel <= 0 || ParaPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  LangID = LANGID_CN;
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
    rebuild.push_back(since(start));
  }
  std::printf("Parameter panel, %d runs, Chinese tables\n", runs);
  char what[64];
  std::snprintf(what, sizeof what, "DisplayGroupReg, P%02d (%d rows), drawn", largest - 1, rows);
  report(what, rebuild, 0);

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
  const double wire = readAllWireSeconds();
  std::printf("  the read of registers 0..1099 in blocks of %d is %.1f ms on the wire at %ld baud\n", kRegsPerRead,
              ms(wire), kBaud);

  // The toolbar's button, shown group the largest: read-all, rebuild, panel shown, all drawn.
  SetCtrlIndex(ParaPanel, PARA_TREE, largest);
  std::vector<double> press, readAlone;
  for (int run = 0; run < runs; ++run) {
    HidePanel(ParaPanel);
    tvx::qtview::DrawNow();
    const auto start = Clock::now();
    SubFucCB(MainPanel, MAIN_TB_PARAMS, EVENT_COMMIT, nullptr, 0, 0);
    tvx::qtview::DrawNow();
    press.push_back(since(start));
    const auto readStart = Clock::now();
    if (ReadAllRegFromDRV() != 0) {
      std::fprintf(stderr, "a read failed\n");
      return 1;
    }
    readAlone.push_back(since(readStart));
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");  // the console's lines grow with every run
  }
  CloseCom(kPort);
  ComConnected = 0;
  report("toolbar press to drawn table", press, wire);
  report("ReadAllRegFromDRV alone (pop-up, trace)", readAlone, wire);
  const std::vector<double> theirs = libmodbusReadAll(sim, runs);
  if (theirs.empty()) {
    std::fprintf(stderr, "libmodbus's read failed\n");
    return 1;
  }
  report("libmodbus, the same 11 reads", theirs, wire);
  std::printf("  press / libmodbus read (medians) %.3f\n", stats(press).median / stats(theirs).median);
  return 0;
}
