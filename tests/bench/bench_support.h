// What the benchmarks share: a simulated drive that paces its replies as a real line would, our
// link and libmodbus's master opened onto it, the time a request and its reply take on the wire,
// where the time beyond the wire went (from the drive's request log), and the printing of
// medians and maxima.
#pragma once

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/drivesim/drivesim.h"

namespace bench {

using Clock = std::chrono::steady_clock;
inline constexpr long kBaud = 38400;

double Seconds(Clock::duration d);
double Since(Clock::time_point start);
double Ms(double seconds);
// Processor time of the calling thread: on a loaded machine the wall time also counts the time
// spent waiting for a processor.
double CpuSeconds();

struct Stats {
  double median, max;
};
Stats StatsOf(std::vector<double> times);
double Median(std::vector<double> times);
// How far `seconds` lies beyond the wire time, in percent of it.
double PercentOverWire(double seconds, double wire);

// Seconds a request and its reply take on the line, 10 bits a byte.
double WireSeconds(int requestBytes, int replyBytes, long baud = kBaud);
// A read of `count` registers: an 8-byte request and a reply of 2 * count + 5 bytes.
double ReadWireSeconds(int count, long baud = kBaud);
// A request the drive logged, with its reply, by its function (reads, 06 and 16 writes).
double LoggedWireSeconds(const drivesim::LoggedRequest& request, long baud = kBaud);

// Options for a simulated drive that delivers its replies at the pace of the line at `baud`.
// The program's side and its link onto the drive are started as the suites start them
// (tests/support/program_side.h).
drivesim::Options PacedDrive(long baud = kBaud);

// libmodbus's master on its own descriptor of the drive's line: station 1, a 1 s reply time-out.
// It sets the line's terminal attributes for its own reads, so open it only while our port is
// closed or for its own round.
class TheirMaster {
 public:
  explicit TheirMaster(const drivesim::DriveSim& sim, long baud = kBaud);
  ~TheirMaster();
  TheirMaster(const TheirMaster&) = delete;
  TheirMaster& operator=(const TheirMaster&) = delete;
  explicit operator bool() const { return ctx_ != nullptr; }
  // True when all `count` registers came back.
  bool read(int first, int count, uint16_t* words);

 private:
  modbus_t* ctx_ = nullptr;
};

// Where the time of one round went, from the drive's log of the round's requests: what the drive
// took beyond the wire time of each request and its reply (its turnaround and the lateness of its
// paced bytes), the gaps from the last byte of a reply to the arrival of the next request (the
// line back to the master, the master's own work, the line to the drive), the time before the
// first request and after the last reply.
struct Breakdown {
  double drive = 0, gaps = 0, before = 0, after = 0;
  int requests = 0;
  std::vector<double> gapList;  // each gap, in the order of the requests
};
Breakdown BreakdownOf(const std::vector<drivesim::LoggedRequest>& log, Clock::time_point start,
                      Clock::time_point end, long baud = kBaud);
// One line: the medians over `rounds` of each share, in ms, percent of the wire time and per request.
void PrintBreakdown(const char* who, const std::vector<Breakdown>& rounds, double wire);

// "  <what>  median N ms  max N ms", then "(median R x the wire time)" when `wire` is above 0.
void PrintTimes(const char* what, const std::vector<double>& times, double wire, int width = 40);
// "  <what>  median N ms (wire + N ms)  max N ms (wire + N ms)".
void PrintTimesBeyondWire(const char* what, const std::vector<double>& times, double wire, int width = 34);

// Writes a dictionary file of `objects` objects (every tenth with one sub-item) for the model
// code 0x12 into the temporary directory; returns its path. The caller removes it. With
// `otherDevice` the same objects follow for the model code 0x13.
std::string WriteBigDictionary(int objects, bool otherDevice = false);

// The process's resident memory, in bytes.
long long ResidentBytes();

}  // namespace bench
