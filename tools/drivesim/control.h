// Run-time control of a simulated drive by text commands, one per line: what the command-line
// drive reads from its standard input and its control FIFO, and what tests may send in-process.
//
//   set REG VALUE...        registers REG, REG+1, ... take the values (decimal, 0x hex, or
//                           negative for a signed word)
//   get REG [COUNT]         the values of COUNT registers (default 1), separated by blanks
//   fault SPEC [delay=MS] [byte=N] [xor=MASK]
//                           SPEC is KIND[:TIMES][@AFTER]: the fault skips AFTER replies (default
//                           0), then affects TIMES replies (default 1)
//   clear-faults            drops every fault not yet applied
//   log                     the requests received, one line each:
//                           SECONDS FUNCTION FIRST COUNT [VALUES...]
//                           (seconds since the drive started; function in hex)
//   clear-log               empties the request log
//   restart                 power off and on: the parameters saved in EEPROM are loaded again
//   inputs BITS, outputs BITS
//                           the input word (1319) and the output word (1320)
//   encoder BITS            the 32-bit encoder status (1325 low word, 1326)
//   alarm CODE              the alarm code (1336); a new alarm is also logged in the fault history
//   pin REG VALUE           holds a register at a value whatever the motor model computes
//   unpin                   lets every pinned register go
//   moving on|off           registers that change by themselves (Options::moving)
//   recorder hang|finish    from then on recordings do not end (the flag stays 1), or end again
//
// KIND: silence, other-station, bad-crc, short-reply, exception, late-bytes, split-reply,
// stray-bytes, garbage, device-gone, alter-byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/drivesim/drivesim.h"

namespace drivesim {

struct ControlAnswer {
  bool ok = false;
  std::string text;  // "ok", the values asked for, or what was wrong
};

ControlAnswer RunControlCommand(DriveSim& sim, const std::string& line);

// The commands of the drive's signals (drive_state.cpp), given the command's words; nothing when
// the first word is none of them.
std::optional<ControlAnswer> RunSignalCommand(DriveSim& sim, const std::vector<std::string>& words);

// A whole number in [lo, hi], decimal or with 0x; nothing may follow it.
bool ParseNumber(const std::string& text, long lo, long hi, long& value);

// Parses what follows the word "fault": "SPEC [delay=MS] [byte=N] [xor=MASK]". False, with
// `error` set, when the text is not a fault.
bool ParseFault(const std::string& text, Fault& fault, std::string& error);

}  // namespace drivesim
