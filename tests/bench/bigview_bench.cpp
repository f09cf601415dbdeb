// The two views that grow with the work: the dictionary tree with 100,000 objects and the console
// with a million lines, in the model alone or drawn in the real window (Qt's offscreen platform).
//
//   [QT_QPA_PLATFORM=offscreen] bigview_bench [qt|headless] [tree|console|both] [console lines]
//
// Tree: the start-up's parse and fill of the tree behind its closed panel, the panel shown, the tree's
// update after a read of every object (the values alone: the read itself is the wire's time),
// and a fold, an unfold, a scroll and a selection, each drawn. Console: frame-trace lines as the
// link writes them (a request of 8 bytes, a reply of 1 to 40 registers), each drawn and painted
// in the window at once; the time to insert and to draw one line around the 1st, 1,000th,
// 100,000th and 1,000,000th line, and the process's resident memory per line. Each check of
// what the views hold (the lines counted and the top line, the tree's items and a value drawn)
// must pass, or the run stops.
#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "bench_support.h"
#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "drive/pa_table.h"
#include "modbus/modbus.h"
#include "platform/headless/headless.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Since;

bool drawn = false;   // drawing in the real window
void draw() {
  if (drawn) tvx::qtview::DrawNow();
}
// The processor time of the last step timed, of every thread: on a loaded machine the wall time
// also counts the waits for a processor, which grow with the work done.
double lastCpu = 0;
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double timed(const std::function<void()>& step) {
  const double cpu = processCpuSeconds();
  const auto start = Clock::now();
  step();
  const double wall = Since(start);
  lastCpu = processCpuSeconds() - cpu;
  return wall;
}
bool fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  return false;
}

int treeItems() {
  int n = 0;
  GetNumListItems(CanOpenPanel, CANOPEN_TREE, &n);
  return n;
}
std::string treeCell(int item, int column) {
  char text[256] = "";
  GetTreeCellAttribute(CanOpenPanel, CANOPEN_TREE, item, column, ATTR_LABEL_TEXT, text);
  return text;
}

bool benchTree() {
  constexpr int kObjects = 100000;
  const std::string big = bench::WriteBigDictionary(kObjects);
  CanOpenXmlFile = big.c_str();
  // As the program starts: the main window is up, the dictionary's panel closed.
  DisplayPanel(MainPanel);
  draw();
  const long long before = bench::ResidentBytes();
  const double parseAndFill = timed([] {
    CanOpenTreeLoad();
    draw();
  });
  const double parseAndFillCpu = lastCpu;
  // The fill alone, as the start-up made it (the parse is the rest).
  const double fill = timed([] {
    CanOpen_ObjectShowTree();
    draw();
  });
  // The toolbar's button shows the panel.
  const double firstShow = timed([] {
    DisplayPanel(CanOpenPanel);
    draw();
  });
  const double firstShowCpu = lastCpu;
  std::filesystem::remove(big);
  const int items = treeItems();
  if (items != kObjects + kObjects / 10) return fail("every object and sub-item is in the tree");

  // The values after a read of every object: the register image as a read leaves it.
  for (int k = 0; k < MBREG_COUNT; ++k) MBReg[k] = static_cast<uint16_t>(k % 1000);
  CoRecordsRead = items;
  double valuesSet = timed([] { CanOpenRegShowToTree(); });
  double valuesDrawn = timed(draw);
  const int last = items - 1;   // the last object, a 32-bit one at register 99999 % 49000
  char expect[32];
  const int reg = 99999 % 49000;
  std::snprintf(expect, sizeof expect, "%d", (reg % 1000) | ((reg + 1) % 1000) << 16);
  if (treeCell(last, 5) != expect) return fail("the last object shows the value read");

  QTreeView* view = drawn ? qobject_cast<QTreeView*>(tvx::qtview::WidgetOf(CanOpenPanel, CANOPEN_TREE)) : nullptr;
  if (drawn) {
    if (!view) return fail("the tree is drawn");
    const QAbstractItemModel* m = view->model();
    if (m->rowCount() != kObjects) return fail("the drawn tree has a row for every object");
    if (m->index(kObjects - 1, 5).data().toString() != QString::fromLatin1(expect))
      return fail("the drawn tree shows the last value read");
  }
  // A person's moves, each drawn: fold and unfold an object in the middle, scroll to the end and
  // back, select an item near the end.
  std::vector<double> fold, unfold, scroll, select;
  const int middle = (kObjects / 2) / 10 * 11;   // an object with a sub-item
  for (int r = 0; r < 9; ++r) {
    fold.push_back(timed([&] {
      SetTreeItemAttribute(CanOpenPanel, CANOPEN_TREE, middle, ATTR_COLLAPSED, 1);
      draw();
    }));
    unfold.push_back(timed([&] {
      SetTreeItemAttribute(CanOpenPanel, CANOPEN_TREE, middle, ATTR_COLLAPSED, 0);
      draw();
    }));
    if (view) {
      scroll.push_back(timed([&] {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(r % 2 ? 0 : bar->maximum());
        view->viewport()->repaint();
      }));
    }
    select.push_back(timed([&] {
      SetCtrlIndex(CanOpenPanel, CANOPEN_TREE, last - r);
      draw();
    }));
  }
  const long long after = bench::ResidentBytes();
  std::printf("Dictionary of %d objects (%d tree items), %s:\n", kObjects, items, drawn ? "drawn" : "model alone");
  std::printf("  start-up: parse and fill %8.1f ms (the fill %.1f ms)   the panel shown and drawn %8.1f ms   memory %+.1f MB\n",
              parseAndFill * 1e3, fill * 1e3, firstShow * 1e3, double(after - before) / 1e6);
  std::printf("  processor time: parse and fill %8.1f ms   the panel shown and drawn %8.1f ms\n",
              parseAndFillCpu * 1e3, firstShowCpu * 1e3);
  std::printf("  after a read of every object: values set %8.1f ms   drawn %8.1f ms\n", valuesSet * 1e3,
              valuesDrawn * 1e3);
  std::printf("  medians of 9, each drawn: fold %.2f ms   unfold %.2f ms   select %.2f ms", Median(fold) * 1e3,
              Median(unfold) * 1e3, Median(select) * 1e3);
  if (!scroll.empty()) std::printf("   scroll to the end or the top and paint %.2f ms", Median(scroll) * 1e3);
  std::printf("\n");
  return true;
}

// A trace line as the link writes one: "TX:" and the request, or "RX:" and a reply of 1 to 40
// registers, three characters a byte.
std::string frameText(long n) {
  static const int kRegisters[] = {1, 2, 2, 10, 40};
  const int bytes = n % 2 ? 8 : 5 + 2 * kRegisters[(n / 2) % 5];
  std::string text = n % 2 ? "TX:" : "RX:";
  char hex[4];
  for (int b = 0; b < bytes; ++b) {
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned>((n * 31 + b * 7) & 0xFF));
    text += hex;
  }
  return text;
}

int consoleLines() {
  int n = 0;
  GetNumTextBoxLines(MainPanel, MAIN_CONSOLE, &n);
  return n;
}

bool benchConsole(long total) {
  DisplayPanel(MainPanel);
  ConsoleClear();
  draw();
  const long long before = bench::ResidentBytes();
  constexpr int kSample = 201;   // lines timed around each mark
  const long marks[] = {1, 1000, 100000, 1000000};
  long written = 0;
  double textBytes = 0;
  std::printf("Console, %s, lines written as the frame trace writes them (median of %d lines at each mark):\n",
              drawn ? "each line drawn and painted at once" : "model alone", kSample);
  auto write = [&](bool timeIt, std::vector<double>* insert, std::vector<double>* paint) {
    const std::string text = frameText(written);
    textBytes += double(text.size()) + 15;   // and the time stamp
    const auto start = Clock::now();
    ConsoleTraceLine(text.c_str());
    const auto inserted = Clock::now();
    draw();
    if (timeIt) {
      insert->push_back(bench::Seconds(inserted - start));
      paint->push_back(Since(inserted));
    }
    ++written;
  };
  for (long mark : marks) {
    if (mark > total) break;
    while (written + 1 < mark) {
      const std::string text = frameText(written);
      textBytes += double(text.size()) + 15;
      ConsoleTraceLine(text.c_str());
      if (++written % 4096 == 0) draw();
    }
    draw();
    std::vector<double> insert, paint;
    for (int k = 0; k < kSample; ++k) write(true, &insert, &paint);
    if (consoleLines() != written) return fail("every line written is in the console");
    char top[2048] = "";
    GetTextBoxLine(MainPanel, MAIN_CONSOLE, 0, top, sizeof top);
    const std::string newest = frameText(written - 1);
    if (std::strlen(top) < newest.size() || std::strcmp(top + std::strlen(top) - newest.size(), newest.c_str()) != 0)
      return fail("the newest line is on top");
    if (drawn) {
      auto* box = dynamic_cast<tvx::qtview::TextBoxWidget*>(tvx::qtview::WidgetOf(MainPanel, MAIN_CONSOLE));
      if (box && (box->rowCount() != written || box->rowText(0) != QString::fromUtf8(top)))
        return fail("the window shows every line, the newest on top");
    }
    const long long rss = bench::ResidentBytes();
    std::printf("  line %8ld: insert %7.1f us   draw and paint %8.1f us   memory %7.1f MB (%6.0f bytes a line, text %.0f)\n",
                mark, Median(insert) * 1e6, Median(paint) * 1e6, double(rss - before) / 1e6,
                double(rss - before) / double(written), textBytes / double(written));
  }
  std::printf("  resident memory of the process with %ld lines: %.1f MB\n", written, double(bench::ResidentBytes()) / 1e6);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  drawn = !(argc > 1 && std::string(argv[1]) == "headless");
  const std::string what = argc > 2 ? argv[2] : "both";
  const long lines = argc > 3 ? std::atol(argv[3]) : 1000000;
  if (drawn) tvx::ui::UseQtView();
  else tvx::headless::Install();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;
  InitCanOpenParaPanel();
  if (CanOpenPanel <= 0) return fail("the panels load") ? 0 : 1;
  PABUF[REG_DRIVER_ID].value = 0x12;
  if (what != "console" && !benchTree()) return 1;
  if (what != "tree" && !benchConsole(lines)) return 1;
  return 0;
}
