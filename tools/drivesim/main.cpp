// drivesim: serves a simulated drive on a pseudo-terminal until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "params/pa_table.h"
#include "tools/drivesim/drivesim.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage() {
  std::fprintf(stderr,
               "usage: drivesim [--station N] [--model CODE] [--firmware VERSION] [--baud RATE]\n"
               "                [--pace] [--link PATH] [--fault KIND[:TIMES]]...\n"
               "Serves a simulated servo drive (Modbus RTU slave) on a pseudo-terminal and prints its path.\n"
               "--link PATH     also make PATH a symbolic link to the pseudo-terminal\n"
               "--pace          deliver replies at the pace of the line at the baud rate\n"
               "--fault KIND    silence, other-station, bad-crc, short-reply, exception, late-bytes,\n"
               "                garbage, device-gone: applied to the next TIMES replies (default 1)\n");
}

bool parseFault(const std::string& text, drivesim::Fault& fault) {
  using drivesim::FaultKind;
  static const std::pair<const char*, FaultKind> kinds[] = {
      {"silence", FaultKind::Silence},       {"other-station", FaultKind::OtherStation},
      {"bad-crc", FaultKind::BadCrc},        {"short-reply", FaultKind::ShortReply},
      {"exception", FaultKind::ExceptionReply}, {"late-bytes", FaultKind::LateBytes},
      {"garbage", FaultKind::Garbage},       {"device-gone", FaultKind::DeviceGone}};
  std::string name = text.substr(0, text.find(':'));
  for (auto& [label, kind] : kinds) {
    if (name != label) continue;
    fault.kind = kind;
    fault.times = text.find(':') == std::string::npos ? 1 : std::atoi(text.c_str() + text.find(':') + 1);
    return fault.times > 0;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  drivesim::Options options;
  // The parameter set starts at the defaults the program's descriptor tables give.
  for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) options.parameterDefaults.push_back(ParamDefault(reg));
  std::vector<drivesim::Fault> faults;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--pace") {
      options.pace = true;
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
    } else if (arg == "--fault" && hasValue) {
      drivesim::Fault fault;
      if (!parseFault(argv[++i], fault)) {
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
  for (auto& fault : faults) sim.inject(fault);
  std::printf("%s\n", sim.ptyPath().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) pause();
  sim.stop();
  return 0;
}
