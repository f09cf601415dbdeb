/*
 * Carries out one text command on a simulated drive. RunControlCommand splits the line into
 * blank-separated words and picks a handler by the first word. Each handler checks its arguments
 * before it touches the drive, and answers with "ok", the values asked for, or what was wrong.
 * Words the first-level commands do not match go to RunSignalCommand before the line is refused.
 * All numbers go through one parser, so every command takes the same number forms.
 */
#include "tools/drivesim/control.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace drivesim {

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A whole number in [lo, hi], decimal or with 0x; nothing may follow it.
bool parseNumber(const std::string& text, long lo, long hi, long& value) {
  // strtol on an empty string leaves end at its terminator and yields 0, so without this check ""
  // would pass as zero.
  if (text.empty()) return false;
  char* end = nullptr;
  // Cleared first so that only an ERANGE from this strtol call counts; a value left from an
  // earlier call would otherwise fail a good number.
  errno = 0;
  // Base 0 reads "0x1F" as 31, and also treats a leading 0 as octal, so "010" is 8.
  value = std::strtol(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value >= lo && value <= hi;
}

constexpr long kLastRegister = 49999;

ControlAnswer fail(const std::string& text) { return {false, text}; }
ControlAnswer done() { return {true, "ok"}; }

ControlAnswer setCommand(DriveSim& sim, const std::vector<std::string>& w) {
  long first;
  if (w.size() < 3 || !parseNumber(w[1], 0, kLastRegister, first)) return fail("usage: set REG VALUE...");
  // The values fill registers first .. first+n-1. For example, "set 49998 1 2" ends at 49999 and
  // passes, while "set 49998 1 2 3" would reach 50000 and is refused.
  if (first + static_cast<long>(w.size()) - 2 > kLastRegister + 1) return fail("the values run past the last register");
  std::vector<uint16_t> values;
  for (size_t k = 2; k < w.size(); ++k) {
    long v;
    // Negative values are accepted so that a signed word can be written: -1 is cast to 65535.
    if (!parseNumber(w[k], -32768, 65535, v)) return fail("not a 16-bit value: " + w[k]);
    values.push_back(static_cast<uint16_t>(v));
  }
  sim.setRegs(static_cast<int>(first), values);
  return done();
}

ControlAnswer getCommand(DriveSim& sim, const std::vector<std::string>& w) {
  long first, count = 1;
  // The count's upper bound uses first, which short-circuit order has already parsed. For example,
  // "get 49990 11" is refused because only 10 registers remain.
  if (w.size() < 2 || w.size() > 3 || !parseNumber(w[1], 0, kLastRegister, first) ||
      (w.size() == 3 && !parseNumber(w[2], 1, kLastRegister + 1 - first, count)))
    return fail("usage: get REG [COUNT]");
  std::string text;
  for (long k = 0; k < count; ++k) text += (k ? " " : "") + std::to_string(sim.reg(static_cast<int>(first + k)));
  return {true, text};
}

ControlAnswer logCommand(DriveSim& sim) {
  std::string text;
  for (const LoggedRequest& r : sim.requestLog()) {
    char head[64];
    // Time since the drive started to the millisecond, then the function code as two hex digits.
    std::snprintf(head, sizeof head, "%.3f %02X %u %u", std::chrono::duration<double>(r.at - sim.startedAt()).count(),
                  r.function, r.first, r.count);
    text += head;
    for (uint16_t v : r.values) text += " " + std::to_string(v);
    text += "\n";
  }
  // Drops the newline after the last line; an empty log still answers ok with empty text.
  if (!text.empty()) text.pop_back();
  return {true, text};
}

}  // namespace

bool ParseFault(const std::string& text, Fault& fault, std::string& error) {
  static const std::pair<const char*, FaultKind> kinds[] = {
      {"silence", FaultKind::Silence},          {"other-station", FaultKind::OtherStation},
      {"bad-crc", FaultKind::BadCrc},           {"short-reply", FaultKind::ShortReply},
      {"exception", FaultKind::ExceptionReply}, {"late-bytes", FaultKind::LateBytes},
      {"garbage", FaultKind::Garbage},          {"device-gone", FaultKind::DeviceGone},
      {"alter-byte", FaultKind::AlterByte},     {"split-reply", FaultKind::SplitReply},
      {"stray-bytes", FaultKind::StrayBytes}};
  auto w = words(text);
  if (w.empty()) {
    error = "usage: fault KIND[:TIMES][@AFTER] [delay=MS] [byte=N] [xor=MASK]";
    return false;
  }
  std::string spec = w[0];
  size_t at = spec.find('@');
  size_t colon = spec.find(':');
  // The kind name ends at whichever of '@' or ':' comes first, or is the whole spec when neither
  // is present.
  std::string name = spec.substr(0, std::min(at, colon));
  bool known = false;
  for (auto& [label, kind] : kinds) {
    if (name == label) {
      fault.kind = kind;
      known = true;
    }
  }
  if (!known) {
    error = "unknown fault: " + name;
    return false;
  }
  long number;
  if (colon != std::string::npos) {
    // TIMES runs up to an '@' that follows the colon, or else to the end. So "bad-crc:3@2" and
    // "bad-crc@2:3" both give TIMES 3 and AFTER 2.
    if (!parseNumber(spec.substr(colon + 1, at == std::string::npos || at < colon ? std::string::npos : at - colon - 1),
                     1, 1000000, number)) {
      error = "TIMES must be a whole number from 1";
      return false;
    }
    fault.times = static_cast<int>(number);
  }
  if (at != std::string::npos) {
    if (!parseNumber(spec.substr(at + 1, colon == std::string::npos || colon < at ? std::string::npos : colon - at - 1),
                     0, 1000000, number)) {
      error = "AFTER must be a whole number from 0";
      return false;
    }
    fault.after = static_cast<int>(number);
  }
  // Each option is a key=value word. An unknown key, a value out of range, or a word without '='
  // (its value is then empty) fails the whole parse.
  for (size_t k = 1; k < w.size(); ++k) {
    size_t eq = w[k].find('=');
    std::string key = w[k].substr(0, eq), value = eq == std::string::npos ? "" : w[k].substr(eq + 1);
    if (key == "delay" && parseNumber(value, 0, 600000, number)) {
      fault.delayMs = static_cast<int>(number);
    } else if (key == "byte" && parseNumber(value, 0, 255, number)) {
      fault.byteIndex = static_cast<int>(number);
    } else if (key == "xor" && parseNumber(value, 0, 255, number)) {
      fault.xorMask = static_cast<uint8_t>(number);
    } else {
      error = "not a fault option: " + w[k];
      return false;
    }
  }
  return true;
}

bool ParseNumber(const std::string& text, long lo, long hi, long& value) { return parseNumber(text, lo, hi, value); }

ControlAnswer RunControlCommand(DriveSim& sim, const std::string& line) {
  auto w = words(line);
  if (w.empty()) return fail("empty command");
  const std::string& command = w[0];
  if (command == "set") return setCommand(sim, w);
  if (command == "get") return getCommand(sim, w);
  if (command == "fault") {
    Fault fault;
    std::string error;
    // Hands over the raw text after the command word, which ParseFault splits into words again.
    if (!ParseFault(line.substr(line.find("fault") + 5), fault, error)) return fail(error);
    sim.inject(fault);
    return done();
  }
  // Commands that take no argument match only as a single word, so "log x" falls through and is
  // refused as unknown.
  if (command == "clear-faults" && w.size() == 1) {
    sim.clearFaults();
    return done();
  }
  if (command == "restart" && w.size() == 1) {
    sim.restart();
    return done();
  }
  if (command == "log" && w.size() == 1) return logCommand(sim);
  if (command == "moving" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    sim.setMoving(w[1] == "on");
    return done();
  }
  if (command == "clear-log" && w.size() == 1) {
    sim.clearRequestLog();
    return done();
  }
  if (command == "recorder" && w.size() == 2 && (w[1] == "hang" || w[1] == "finish")) {
    sim.setRecorderNeverFinishes(w[1] == "hang");
    return done();
  }
  // Signal commands are tried only after every command above has failed to match.
  if (auto answer = RunSignalCommand(sim, w)) return *answer;
  return fail("unknown command: " + line);
}

}  // namespace drivesim
