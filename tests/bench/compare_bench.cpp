// Comparing two parameter files in the real window: from the press of the compare button to the
// redrawn table, on Qt's offscreen platform. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/release/tests/bench/compare_bench
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "common/common.h"
#include "params/pa_compare.h"
#include "drive/pa_table.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "tests/support/program_side.h"

int main() {
  tvx::ui::UseQtView();
  if (!testbench::StartProgramSide(LANGID_CN)) return 1;  // the larger table, 482 rows
  PABUF = PABUF_CN;
  DisplayPanel(MainPanel);
  InitPAComparePanel();
  DisplayPanel(PaComPanel);
  tvx::qtview::DrawNow();

  // Two files that differ in every tenth register, the other way round on each run, so that
  // every comparison repaints the highlights and rewrites both value columns.
  constexpr int kRuns = 21;
  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) {
      PaFile1Buf[reg] = static_cast<uint16_t>(reg % 10 == run % 10 ? run : 0);
      PaFile2Buf[reg] = static_cast<uint16_t>(reg % 7 == run % 7 ? run : 0);
    }
    const auto start = std::chrono::steady_clock::now();
    CompPA(PaComPanel, PACOM_COMPARE, EVENT_COMMIT, nullptr, 0, 0);
    tvx::qtview::DrawNow();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("compare two files, 482 rows, press to drawn table: median %.1f ms, max %.1f ms over %d runs"
              " (%d differences in the last)\n",
              bench::Median(ms), *std::max_element(ms.begin(), ms.end()), kRuns, DiffCount);
  return 0;
}
