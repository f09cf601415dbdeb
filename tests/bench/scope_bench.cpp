// The scope: how soon a capture is on the screen, how fast the cursor readout follows a drag, and
// how close the recorder read comes to the time its bytes take on the line.
//
//   scope_bench draw [runs]   the time from the reply to the last block read of a 2000-sample
//                             capture to the traces plotted in the model, and to the traces drawn
//                             by the Qt view (offscreen unless QT_QPA_PLATFORM says otherwise)
//   scope_bench drag [secs]   a cursor dragged across the graph by xdotool in a real window (needs
//                             DISPLAY, a window manager and xdotool): readout updates a second
//   scope_bench read [runs]   the recorder read of the standard (16 blocks) and extended (160
//                             blocks) layouts from a drive pacing its replies at 38,400 and
//                             115,200 baud, against the wire time and against libmodbus's master
//                             reading the same blocks from the same drive in the same run
//
// Times between the drive and the program come from the simulated drive's request log (when a
// request had arrived, when its reply's last byte left), the same way for both masters. Each
// read is checked against the drive's recorder registers.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QChart>
#include <QChartView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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
#include "scope/capture.h"
#include "scope/scope.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

extern char** environ;
int updateScope(int panel, int control, int event, void* data, int x, int y);
int DataAcq_CB(int panel, int control, int event, void* data, int x, int y);

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Stats;
constexpr int kPort = 93;
constexpr int kRegsPerRead = 100;
constexpr uint16_t kModel = 18;

double ms(Clock::duration d) { return bench::Ms(bench::Seconds(d)); }
Stats stats(std::vector<double> v) { return bench::StatsOf(std::move(v)); }

// Cursor commits seen by the graph's callback while a drag runs, with the cursor 1 time each showed.
std::vector<Clock::time_point> Commits;
std::vector<double> CommitX;

// The graph's own callback, counted: the panel file the bench loads names this one.
int benchUpdateScope(int panel, int control, int event, void* data, int x, int y) {
  if (event == EVENT_COMMIT) {
    Commits.push_back(Clock::now());
    double cx = 0, cy = 0;
    GetGraphCursor(panel, control, 1, &cx, &cy);
    CommitX.push_back(cx);
  }
  return updateScope(panel, control, event, data, x, y);
}
TORVEXA_CALLBACK(benchUpdateScope);

// The program's panel file with the scope graph's callback counted, in a directory of its own.
fs::path CountingPanelFile() {
  const fs::path dir = fs::temp_directory_path() / ("scope_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ifstream in(TORVEXA_SOURCE_DIR "/ui/Torvexa.uir");
  std::stringstream text;
  text << in.rdbuf();
  std::string uir = text.str();
  const std::string from = "callback=\"updateScope\"", to = "callback=\"benchUpdateScope\"";
  if (const size_t at = uir.find(from); at != std::string::npos) uir.replace(at, from.size(), to);
  std::ofstream(dir / "Torvexa.uir") << uir;
  return dir;
}

bool LoadPanels(int argc, char** argv, const fs::path& dir) {
  tvx::ui::UseQtView();
  if (!testbench::StartProgramSide(LANGID_EN, dir.string())) return false;
  initTestPanel();
  if (ScopePanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return false;
  }
  DisplayPanel(MainPanel);
  DisplayPanel(ScopePanel);
  SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, static_cast<unsigned short>(kRegsPerRead));
  tvx::qtview::DrawNow();
  return true;
}

bool Link(drivesim::DriveSim& sim, long baud) { return testbench::LinkToDrive(sim, kPort, testbench::kLoadedReplyTimeout, baud); }
void Unlink() { testbench::Unlink(kPort); }

int PlotHandle() {
  ScopeCaptureGuard guard(ScopeCaptureLock);
  return ScopePlot1;  // a new one with every plot
}

// One pass of the scope as the program runs it: the start toggle's commit runs it on a pool
// thread while this, the main thread, processes events and draws. Returns when the run has ended,
// true when it plotted a new capture; `seen` gets the time this thread first saw the new traces
// in the model, `drawn` the time they were drawn. The main thread looks for the new traces every
// `lookEvery` seconds: often to time the drawing; seldom when only the read is timed, as the
// program's own event loop sleeps until an event comes, so that the bench's looking does not
// take the machine from the sampling thread.
constexpr double kLookToTimeDrawing = 0.0005;
constexpr double kLookAsTheProgramIdles = 0.05;
bool SamplingPass(double lookEvery, Clock::time_point* seen = nullptr, Clock::time_point* drawn = nullptr) {
  SetCtrlVal(ScopePanel, SCOPE_START, 1);
  SetCtrlVal(ScopePanel, SCOPE_CONTINUOUS, 0);
  const int before = PlotHandle();
  DataAcq_CB(ScopePanel, SCOPE_START, EVENT_COMMIT, nullptr, 0, 0);
  bool plotted = false;
  auto look = [&] {
    if (plotted || PlotHandle() == before) return;
    plotted = true;
    if (seen) *seen = Clock::now();
    tvx::qtview::DrawNow();
    if (drawn) *drawn = Clock::now();
  };
  while (Scope_SamplingRuns()) {
    look();
    DelayWithEventProcessing(lookEvery);
  }
  look();
  return plotted;
}

// The reads of the recorder's sample area in the drive's log. A master may have the last reply
// before the drive has logged the time it wrote it: the log is taken once that time is in.
std::vector<drivesim::LoggedRequest> SampleReads(const drivesim::DriveSim& sim) {
  const auto giveUp = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    std::vector<drivesim::LoggedRequest> out;
    for (const drivesim::LoggedRequest& r : sim.requestLog())
      if (r.function == 0x03 && r.first >= REG_SCOPE_DATA) out.push_back(r);
    if (out.empty() || out.back().replied != Clock::time_point{} || Clock::now() > giveUp) return out;
    std::this_thread::yield();
  }
}

int Draw(int argc, char** argv, int runs) {
  if (!LoadPanels(argc, argv, TORVEXA_SOURCE_DIR "/ui")) return 1;
  drivesim::Options options;
  options.modelCode = kModel;
  options.firmware = 340;  // the extended recorder: 2000 samples a channel
  drivesim::DriveSim sim(options);
  if (!Link(sim, 115200)) return 1;
  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(1));
  SetCtrlVal(ScopePanel, SCOPE_PASS_WAIT, static_cast<unsigned short>(0));
  std::vector<double> plotted, drawn, graphOnly;
  for (int run = 0; run < runs; ++run) {
    sim.clearRequestLog();
    Clock::time_point returned, painted;
    if (!SamplingPass(kLookToTimeDrawing, &returned, &painted)) {
      std::fprintf(stderr, "a sampling pass failed\n");
      return 1;
    }
    const auto reads = SampleReads(sim);
    if (reads.size() != 160 || ScopePlotSamples != 2000) {
      std::fprintf(stderr, "expected 160 block reads and 2000 samples, saw %zu and %d\n", reads.size(), ScopePlotSamples);
      return 1;
    }
    plotted.push_back(ms(returned - reads.back().replied));
    drawn.push_back(ms(painted - reads.back().replied));
    // Where the drawing time goes: the capture, one count higher, plotted again and drawn with
    // nothing else changed (the pass also filled the console with its frame trace).
    std::vector<int32_t> ch1(Ch1Data, Ch1Data + 2000), ch2(Ch2Data, Ch2Data + 2000);
    for (int32_t& v : ch1) ++v;
    for (int32_t& v : ch2) ++v;
    const auto again = Clock::now();
    ScopeShowCapture(ch1.data(), ch2.data(), 2000, "1", "2", ScopeTimeBase);
    tvx::qtview::DrawNow();
    graphOnly.push_back(ms(Clock::now() - again));
  }
  Unlink();
  const Stats p = stats(plotted), d = stats(drawn);
  std::printf("Scope capture of 2000 samples a channel (160 block reads), %d runs\n", runs);
  std::printf("  last block's reply to new traces in the model, seen  median %7.2f ms  max %7.2f ms\n", p.median, p.max);
  std::printf("  last block's reply to traces drawn by the Qt view   median %7.2f ms  max %7.2f ms\n", d.median, d.max);
  const Stats g = stats(graphOnly);
  std::printf("  the capture plotted again and drawn, alone          median %7.2f ms  max %7.2f ms\n", g.median, g.max);
  return 0;
}

// xdotool's commands as one program run: press on the plot at `from`, move across it and back
// in small steps for `seconds`, let go.
std::vector<std::string> DragCommands(QPoint from, QPoint to, double seconds, int movesPerSecond) {
  std::vector<std::string> args = {"xdotool", "mousemove", std::to_string(from.x()), std::to_string(from.y()),
                                   "mousedown", "1"};
  const int moves = int(seconds * movesPerSecond);
  const int span = std::max(1, to.x() - from.x());
  char pause[32];
  std::snprintf(pause, sizeof pause, "%.4f", 1.0 / movesPerSecond);
  for (int k = 1; k <= moves; ++k) {
    // A triangle wave, two pixels a step, so that every move lands on another sample.
    const int travelled = (2 * k) % (2 * span);
    const int x = from.x() + (travelled <= span ? travelled : 2 * span - travelled);
    args.insert(args.end(), {"sleep", pause, "mousemove", std::to_string(x), std::to_string(from.y())});
  }
  args.insert(args.end(), {"mouseup", "1"});
  return args;
}

int Drag(int argc, char** argv, double seconds) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "drag needs a display with a window manager (DISPLAY) and xdotool\n");
    return 1;
  }
  const fs::path dir = CountingPanelFile();
  if (!LoadPanels(argc, argv, dir)) return 1;
  fs::remove_all(dir);
  // A capture like the largest the drive makes: 2000 samples a channel.
  std::vector<int32_t> ch1(2000), ch2(2000);
  for (int i = 0; i < 2000; ++i) {
    ch1[size_t(i)] = int32_t(3000 * std::sin(i * 0.01));
    ch2[size_t(i)] = int32_t(800 * std::cos(i * 0.013));
  }
  ScopeShowCapture(ch1.data(), ch2.data(), 2000, "0-Speed fdb", "2-Torque cmd", 0.1f);
  // Let the window manager map and place the window before its position is read.
  for (int k = 0; k < 20; ++k) DelayWithEventProcessing(0.05);
  tvx::qtview::DrawNow();
  auto* view = qobject_cast<QChartView*>(tvx::qtview::WidgetOf(ScopePanel, SCOPE_GRAPH));
  if (!view) return 1;
  const QRectF area = view->chart()->plotArea();
  const QPoint left = view->mapToGlobal(view->mapFromScene(QPointF(area.left() + 10, area.center().y())));
  const QPoint right = view->mapToGlobal(view->mapFromScene(QPointF(area.right() - 10, area.center().y())));

  constexpr int kMovesPerSecond = 100;
  const std::vector<std::string> args = DragCommands(left, right, seconds, kMovesPerSecond);
  std::vector<char*> cargs;
  for (const std::string& a : args) cargs.push_back(const_cast<char*>(a.c_str()));
  cargs.push_back(nullptr);
  Commits.clear();
  CommitX.clear();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, cargs.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start xdotool\n");
    return 1;
  }
  const auto start = Clock::now();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) DelayWithEventProcessing(0.005);
  const auto end = Clock::now();
  for (int k = 0; k < 20; ++k) DelayWithEventProcessing(0.01);  // the release's commit
  if (Commits.size() < 2) {
    std::fprintf(stderr, "the drag raised %zu commits\n", Commits.size());
    return 1;
  }
  // Updates a second, over the drag; and the longest the readout stood still meanwhile.
  std::vector<double> gaps;
  for (size_t k = 1; k < Commits.size(); ++k) gaps.push_back(ms(Commits[k] - Commits[k - 1]));
  size_t distinct = 1;
  for (size_t k = 1; k < CommitX.size(); ++k) distinct += CommitX[k] != CommitX[k - 1];
  const double span = ms(Commits.back() - Commits.front()) / 1000;
  const Stats g = stats(gaps);
  std::printf("Cursor drag by xdotool, %d moves a second asked for %.1f s (xdotool ran %.2f s)\n", kMovesPerSecond,
              seconds, ms(end - start) / 1000);
  std::printf("  readout updates %zu in %.2f s: %.1f a second (%zu at distinct cursor times)\n", Commits.size(), span,
              (Commits.size() - 1) / span, distinct);
  std::printf("  time between updates  median %.1f ms  max %.1f ms\n", g.median, g.max);
  return 0;
}

// Whether `words` hold registers first.. as the drive holds them.
bool HoldsDriveValues(const drivesim::DriveSim& sim, int first, const uint16_t* words, int count) {
  for (int k = 0; k < count; ++k)
    if (words[k] != sim.reg(first + k)) return false;
  return true;
}

// Whether registers first.. of our image hold what the drive's recorder holds.
bool ImageHoldsDriveValues(const drivesim::DriveSim& sim, int first, int count) {
  for (int k = 0; k < count; ++k)
    if (MBReg[first + k] != sim.reg(first + k)) return false;
  return true;
}

// libmodbus's master reading `total` registers from `first`, as our sampler splits them; false
// when a read failed or did not give the drive's values.
bool TheirRead(const drivesim::DriveSim& sim, bench::TheirMaster& theirs, int first, int total) {
  uint16_t words[kRegsPerRead];
  for (int offset = 0; offset < total; offset += kRegsPerRead) {
    const int count = std::min(kRegsPerRead, total - offset);
    if (!theirs.read(first + offset, count, words) || !HoldsDriveValues(sim, first + offset, words, count)) return false;
  }
  return true;
}

// From the first sample read's arrival to the last reply's last byte, in the drive's log.
double ReadSpanMs(const std::vector<drivesim::LoggedRequest>& reads) {
  return ms(reads.back().replied - reads.front().at);
}

// Where the read's time went beyond the wire: the drive's share and the gaps between a reply and
// the next request.
bench::Breakdown BreakdownOfReads(const std::vector<drivesim::LoggedRequest>& reads, long baud) {
  return bench::BreakdownOf(reads, reads.front().at, reads.back().replied, baud);
}

int Read(int argc, char** argv, int runs) {
  if (!LoadPanels(argc, argv, TORVEXA_SOURCE_DIR "/ui")) return 1;
  SetCtrlVal(ScopePanel, SCOPE_INTERVAL, static_cast<unsigned short>(1));
  SetCtrlVal(ScopePanel, SCOPE_PASS_WAIT, static_cast<unsigned short>(0));
  struct Layout {
    const char* name;
    uint16_t firmware;
    int first, blocks;
  };
  const Layout layouts[] = {{"standard", 300, REG_SCOPE_DATA, 16}, {"extended", 340, REG_SCOPE_DATA_EXT, 160}};
  std::printf("Recorder read, %d registers a request, %d runs each, rounds of the two masters alternating\n",
              kRegsPerRead, runs);
  for (long baud : {38400L, 115200L}) {
    for (const Layout& l : layouts) {
      drivesim::Options options = bench::PacedDrive(baud);
      options.modelCode = kModel;
      options.firmware = l.firmware;
      drivesim::DriveSim sim(options);
      if (!sim.start()) return 1;
      double wire = 0;
      for (int offset = 0; offset < l.blocks * 100; offset += kRegsPerRead)
        wire += bench::ReadWireSeconds(std::min(kRegsPerRead, l.blocks * 100 - offset), baud);
      std::vector<double> ours, theirs, theirsWall;
      std::vector<bench::Breakdown> ourRounds, theirRounds;
      for (int run = 0; run < runs; ++run) {
        // libmodbus sets the line's attributes for its own reads: each master has the line to
        // itself for its round.
        if (!testbench::OpenPortTo(sim.ptyPath(), kPort, testbench::kLoadedReplyTimeout, baud)) return 1;
        ComPortNum = kPort;
        ComConnected = 1;
        sim.clearRequestLog();
        for (int k = 0; k < l.blocks * 100; ++k) MBReg[l.first + k] = 0;
        const bool passed = SamplingPass(kLookAsTheProgramIdles) && SampleReads(sim).size() == size_t(l.blocks) &&
                            ImageHoldsDriveValues(sim, l.first, l.blocks * 100);
        Unlink();
        if (!passed) {
          std::fprintf(stderr, "our pass failed\n");
          return 1;
        }
        ours.push_back(ReadSpanMs(SampleReads(sim)));
        ourRounds.push_back(BreakdownOfReads(SampleReads(sim), baud));
        ResetTextBox(MainPanel, MAIN_CONSOLE, "");
        bench::TheirMaster master(sim, baud);
        sim.clearRequestLog();
        const auto start = Clock::now();
        if (!master || !TheirRead(sim, master, l.first, l.blocks * 100)) {
          std::fprintf(stderr, "libmodbus's read failed\n");
          return 1;
        }
        theirsWall.push_back(ms(Clock::now() - start));
        theirs.push_back(ReadSpanMs(SampleReads(sim)));
        theirRounds.push_back(BreakdownOfReads(SampleReads(sim), baud));
      }
      const Stats o = stats(ours), t = stats(theirs), w = stats(theirsWall);
      const double wireMs = wire * 1e3;
      std::printf("  %6ld baud, %-8s (%3d blocks): wire %8.1f ms | ours median %8.1f ms (%+.1f %%) max %8.1f |"
                  " libmodbus median %8.1f ms (%+.1f %%) max %8.1f, its own clock %8.1f\n",
                  baud, l.name, l.blocks, wireMs, o.median, 100 * (o.median / wireMs - 1), o.max, t.median,
                  100 * (t.median / wireMs - 1), t.max, w.median);
      bench::PrintBreakdown("ours", ourRounds, wire);
      bench::PrintBreakdown("libmodbus", theirRounds, wire);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const double arg = argc > 2 ? std::atof(argv[2]) : 0;
  if (mode == "draw") return Draw(argc, argv, arg >= 1 ? int(arg) : 11);
  if (mode == "drag") return Drag(argc, argv, arg > 0 ? arg : 5.0);
  if (mode == "read") return Read(argc, argv, arg >= 1 ? int(arg) : 5);
  std::fprintf(stderr, "usage: scope_bench draw [runs] | drag [seconds] | read [runs]\n");
  return 2;
}
