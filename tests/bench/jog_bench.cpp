// A jog on the test panel in the real window (Qt's offscreen platform) against a drive that paces
// its replies at 38,400 baud, with the line otherwise idle and while the live monitor polls 20
// and 200 rows:
//   - from the jog button's release to the stop frame's last byte at the drive, against that
//     frame's own wire time, split at the end of the exchange in progress at the release (the
//     only one that may delay the stop), and how many monitor requests went out in between;
//   - from the press to the motor moving.
// Each is taken twice: from a real mouse event on the button (the window's share included), and
// from the button's event raised on the model, which calls its callback at once.
//
//   QT_QPA_PLATFORM=offscreen build/release/tests/bench/jog_bench [jogs per case]
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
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
#include "scope/scope.h"
#include "status/monitor.h"
#include "status/status.h"
#include "tools/drivesim/drivesim.h"
#include "tests/support/program_side.h"

namespace {

using bench::Clock;
using bench::kBaud;
using bench::Ms;
using bench::Seconds;
constexpr int kPort = 94;
constexpr int kJogButton = SCOPE_MOTION_3;
constexpr uint16_t kJogCommand = 3;
constexpr int kFirstMonitorRegister = 2000;
constexpr double kMovingRpm = 5;  // the speed feedback that counts as the motor moving

// A 06 write's request on the line: 8 bytes.
const double kWriteFrameWire = bench::WireSeconds(8, 0);

enum class Route { Window, Callback };

// A real mouse button going down or up over the jog button.
void mouse(QEvent::Type type) {
  auto* button = qobject_cast<QAbstractButton*>(tvx::qtview::WidgetOf(ScopePanel, kJogButton));
  if (!button) return;
  const QPointF inside(button->width() / 2.0, button->height() / 2.0);
  QMouseEvent event(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &event);
}

void press(Route route) {
  if (route == Route::Window) mouse(QEvent::MouseButtonPress);
  else tvx::ui::UserCtrlEvent(ScopePanel, kJogButton, EVENT_LEFT_CLICK);
}

void release(Route route) {
  if (route == Route::Window) mouse(QEvent::MouseButtonRelease);
  else tvx::ui::UserCtrlEvent(ScopePanel, kJogButton, EVENT_COMMIT);
}

// The drive's first logged write of `value` to the motion command register, or null.
const drivesim::LoggedRequest* motionWrite(const std::vector<drivesim::LoggedRequest>& log, uint16_t value) {
  for (const drivesim::LoggedRequest& r : log)
    if (r.function == 0x06 && r.first == REG_MOTION_CMD && !r.values.empty() && r.values[0] == value) return &r;
  return nullptr;
}

// Runs the event loop until `done` holds; false after 5 s.
template <typename Done>
bool waitFor(Done done) {
  const auto start = Clock::now();
  while (!done()) {
    if (bench::Since(start) > 5) return false;
    DelayWithEventProcessing(0.0005);
  }
  return true;
}

struct Jogs {
  std::vector<double> releaseToStop;   // to the stop frame's last byte at the drive
  // The release-to-stop time split at the end of the exchange that held the line when the button
  // was let go (0 when none did); the rest is the way from the release to the line.
  std::vector<double> stopWaitForLine, stopOwnWay;
  std::vector<double> pressToCommand;  // to the jog command's last byte at the drive
  std::vector<double> pressToMoving;
  long mostMonitorRequests = 0;        // sent after the release, before the stop
};

bool jog(drivesim::DriveSim& sim, Route route, std::mt19937& random, Jogs* out) {
  sim.clearRequestLog();
  const auto pressed = Clock::now();
  press(route);
  if (!waitFor([&] { return std::abs(int16_t(sim.reg(REG_MOTOR_SPEED))) >= kMovingRpm; })) return false;
  out->pressToMoving.push_back(bench::Since(pressed));
  const std::vector<drivesim::LoggedRequest> pressLog = sim.requestLog();
  const drivesim::LoggedRequest* command = motionWrite(pressLog, kJogCommand);
  if (!command) return false;
  out->pressToCommand.push_back(Seconds(command->at - pressed) + kWriteFrameWire);

  DelayWithEventProcessing(0.1 + double(random() % 200) / 1000);  // held a while
  const auto released = Clock::now();
  release(route);
  const drivesim::LoggedRequest* stop = nullptr;
  std::vector<drivesim::LoggedRequest> log;
  if (!waitFor([&] {
        log = sim.requestLog();
        return (stop = motionWrite(log, 0)) != nullptr;
      }))
    return false;
  out->releaseToStop.push_back(Seconds(stop->at - released) + kWriteFrameWire);
  long monitor = 0;
  Clock::time_point lineFree = released;
  for (const drivesim::LoggedRequest& r : log) {
    if (&r == stop) break;
    if (r.at >= released && r.function == 0x03) ++monitor;
    lineFree = std::max(lineFree, r.replied);
  }
  out->stopWaitForLine.push_back(Seconds(lineFree - released));
  out->stopOwnWay.push_back(Seconds(stop->at - lineFree) + kWriteFrameWire);
  out->mostMonitorRequests = std::max(out->mostMonitorRequests, monitor);
  // Back at standstill before the next jog.
  return waitFor([&] { return sim.reg(REG_RUN_STATE) == 0; });
}

void report(const char* what, const std::vector<double>& times, double wireTime) {
  const bench::Stats s = bench::StatsOf(times);
  std::printf("    %-34s median %6.2f ms  max %6.2f ms", what, Ms(s.median), Ms(s.max));
  if (wireTime > 0) std::printf("  (the frame's wire time %.2f ms)", Ms(wireTime));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  tvx::ui::UseQtView();
  if (!testbench::StartProgramSide(LANGID_EN)) return 1;
  initTestPanel();
  InitMonitorPanel();
  if (ScopePanel <= 0 || MonitorPanel <= 0) {
    std::fprintf(stderr, "cannot load the panels: %s\n", GetLastPanelFileError().c_str());
    return 1;
  }
  DisplayPanel(MainPanel);
  DisplayPanel(ScopePanel);
  tvx::qtview::DrawNow();

  drivesim::DriveSim sim(bench::PacedDrive());
  if (!testbench::LinkToDrive(sim, kPort)) return 1;

  std::printf("Jog (button %d, command %u), %d jogs a case, drive pacing at %ld baud; a monitor request\n"
              "is %.2f ms on the wire, a 06 write %.2f ms\n",
              kJogButton, kJogCommand, count, kBaud, Ms(bench::ReadWireSeconds(1)), Ms(kWriteFrameWire));
  std::mt19937 random(7);
  // No monitor, then the monitor polling 20 rows (the line busy about a quarter of the time) and
  // 200 rows (about three quarters).
  for (int monitorRows : {0, 20, MONITOR_MAX_ROWS}) {
    Monitor_StopPolling();
    if (monitorRows > 0) {
      std::vector<MonitorListRow> rows;
      for (int r = 0; r < monitorRows; ++r) rows.push_back({uint16_t(kFirstMonitorRegister + r), "bench", "0-UInt16"});
      MonitorReplaceRows(rows);
      StartMonitorPolling();
    }
    for (Route route : {Route::Window, Route::Callback}) {
      Jogs jogs;
      for (int k = 0; k < count; ++k)
        if (!jog(sim, route, random, &jogs)) {
          std::fprintf(stderr, "a jog did not run its course\n");
          Monitor_StopPolling();
          return 1;
        }
      char line[40] = "line otherwise idle";
      if (monitorRows > 0) std::snprintf(line, sizeof line, "monitor polling %d rows", monitorRows);
      std::printf("  %s, %s\n", line,
                  route == Route::Window ? "mouse event on the button" : "event raised on the model");
      report("release to stop's last byte", jogs.releaseToStop, kWriteFrameWire);
      report("  of it the exchange on the line", jogs.stopWaitForLine, 0);
      report("  the rest, and the stop's frame", jogs.stopOwnWay, 0);
      report("press to jog command's last byte", jogs.pressToCommand, kWriteFrameWire);
      report("press to motor moving", jogs.pressToMoving, 0);
      std::printf("    most monitor requests sent between a release and its stop: %ld\n", jogs.mostMonitorRequests);
    }
  }
  Monitor_StopPolling();
  testbench::Unlink(kPort);
  return 0;
}
