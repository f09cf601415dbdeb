// drivesim: serves a simulated drive on a pseudo-terminal until interrupted, and takes control
// commands (tools/drivesim/control.h) on its standard input and, with --control, on a FIFO.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/drivesim/control.h"
#include "tools/drivesim/drivesim.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage() {
  std::fprintf(stderr,
               "usage: drivesim [--station N] [--model CODE] [--firmware VERSION] [--baud RATE]\n"
               "                [--pace] [--link PATH] [--control PATH] [--fault SPEC]...\n"
               "                [--inputs BITS] [--outputs BITS] [--encoder BITS] [--alarm CODE]\n"
               "                [--pin REG=VALUE]... [--moving] [--help]\n"
               "Serves a simulated servo drive (Modbus RTU slave) on a pseudo-terminal and prints its path.\n"
               "--link PATH     also make PATH a symbolic link to the pseudo-terminal\n"
               "--control PATH  read control commands from the FIFO at PATH (made when missing)\n"
               "--pace          deliver replies at the pace of the line at the baud rate\n"
               "--fault SPEC    KIND[:TIMES][@AFTER]: skip AFTER replies, then fail TIMES (default 1);\n"
               "                KIND is silence, other-station, bad-crc, short-reply, exception,\n"
               "                late-bytes, split-reply, stray-bytes, garbage, device-gone or alter-byte\n"
               "--inputs, --outputs, --encoder BITS\n"
               "                the input word (1319), output word (1320), encoder status (1325, 1326)\n"
               "--alarm CODE    raise an alarm (1336), logged in the fault history\n"
               "--pin REG=VALUE hold a register at a value whatever the motor does\n"
               "--moving        registers that change by themselves: a running-time counter in ms\n"
               "                (1327, 1328), the bus voltage (1324) drifting, inputs 0 and 1 toggling\n"
               "Control commands (standard input and the FIFO), answered on standard output:\n"
               "  set REG VALUE...   get REG [COUNT]   fault SPEC [delay=MS] [byte=N] [xor=MASK]\n"
               "  clear-faults       log               clear-log\n"
               "  inputs BITS        outputs BITS      encoder BITS      alarm CODE\n"
               "  pin REG VALUE      unpin             recorder hang|finish\n"
               "  restart            moving on|off\n");
}

// Lines arrive in pieces; each complete line is one command.
struct LineReader {
  int fd = -1;
  std::string pending;
};

// Reads what is there; false at end of input.
bool readCommands(LineReader& reader, drivesim::DriveSim& sim) {
  char buffer[4096];
  ssize_t n = ::read(reader.fd, buffer, sizeof buffer);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;
  reader.pending.append(buffer, static_cast<size_t>(n));
  // A line without an end that grows without bound is not a command.
  if (reader.pending.size() > 1 << 20) reader.pending.clear();
  for (size_t end; (end = reader.pending.find('\n')) != std::string::npos;) {
    std::string line = reader.pending.substr(0, end);
    reader.pending.erase(0, end + 1);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto answer = drivesim::RunControlCommand(sim, line);
    std::printf("%s%s\n", answer.ok ? "" : "error: ", answer.text.c_str());
    std::fflush(stdout);
  }
  return true;
}

// Opens the control FIFO for reading without waiting for a writer. The drive also holds it open
// for writing, so that a writer that goes away does not leave it at end of file for ever.
bool openControl(const std::string& path, LineReader& reader, int& keepOpen) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    if (::mkfifo(path.c_str(), 0600) != 0) return false;
  } else if (!S_ISFIFO(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  reader.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  keepOpen = reader.fd < 0 ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  return reader.fd >= 0 && keepOpen >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  drivesim::Options options;  // the parameter set starts at the descriptor tables' defaults
  std::vector<drivesim::Fault> faults;
  std::string controlPath;
  // The drive's signals, set by their control commands once it is up.
  std::vector<std::string> signalCommands;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--pace") {
      options.pace = true;
    } else if (arg == "--moving") {
      options.moving = true;
    } else if (arg == "--station" && hasValue) {
      options.station = std::atoi(argv[++i]);
    } else if (arg == "--model" && hasValue) {
      options.modelCode = static_cast<uint16_t>(std::atoi(argv[++i]));
    } else if (arg == "--firmware" && hasValue) {
      options.firmware = static_cast<uint16_t>(std::atoi(argv[++i]));
    } else if (arg == "--baud" && hasValue) {
      options.baud = std::atol(argv[++i]);
    } else if (arg == "--link" && hasValue) {
      options.linkPath = argv[++i];
    } else if (arg == "--control" && hasValue) {
      controlPath = argv[++i];
    } else if ((arg == "--inputs" || arg == "--outputs" || arg == "--encoder" || arg == "--alarm") && hasValue) {
      signalCommands.push_back(arg.substr(2) + " " + argv[++i]);
    } else if (arg == "--pin" && hasValue) {
      std::string spec = argv[++i];
      const auto eq = spec.find('=');
      signalCommands.push_back("pin " + (eq == std::string::npos ? spec : spec.substr(0, eq) + " " + spec.substr(eq + 1)));
    } else if (arg == "--fault" && hasValue) {
      drivesim::Fault fault;
      std::string error;
      if (!drivesim::ParseFault(argv[++i], fault, error)) {
        std::fprintf(stderr, "drivesim: %s\n", error.c_str());
        usage();
        return 2;
      }
      faults.push_back(fault);
    } else {
      usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  if (options.station < 1 || options.station > 247 || options.baud <= 0) {
    std::fprintf(stderr, "drivesim: station must be 1..247 and the baud rate positive\n");
    return 2;
  }
  drivesim::DriveSim sim(options);
  if (!sim.start()) {
    std::fprintf(stderr, "drivesim: %s\n", sim.error().c_str());
    return 1;
  }
  for (const std::string& command : signalCommands) {
    auto answer = drivesim::RunControlCommand(sim, command);
    if (!answer.ok) {
      std::fprintf(stderr, "drivesim: --%s: %s\n", command.c_str(), answer.text.c_str());
      usage();
      return 2;
    }
  }
  LineReader control;
  int controlWriter = -1;
  if (!controlPath.empty() && !openControl(controlPath, control, controlWriter)) {
    std::fprintf(stderr, "drivesim: cannot open the control FIFO %s: %s\n", controlPath.c_str(), std::strerror(errno));
    return 1;
  }
  for (auto& fault : faults) sim.inject(fault);
  std::printf("%s\n", sim.ptyPath().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  LineReader input{STDIN_FILENO, {}};
  while (!stopRequested) {
    pollfd fds[2] = {{input.fd, POLLIN, 0}, {control.fd, POLLIN, 0}};
    // A signal ends the wait with EINTR; the time limit only bounds a missed one.
    if (::poll(fds, 2, 1000) <= 0) continue;
    // At the end of standard input (started in the background, for example) only the FIFO is left.
    if (fds[0].revents && !readCommands(input, sim)) input.fd = -1;
    if (fds[1].revents) readCommands(control, sim);
  }
  sim.stop();
  if (control.fd >= 0) ::close(control.fd);
  if (controlWriter >= 0) ::close(controlWriter);
  return 0;
}
