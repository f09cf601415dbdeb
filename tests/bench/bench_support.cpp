/*
 * Holds the benchmark helpers: wall and thread-CPU timing with median and maximum, Modbus RTU wire
 * times at 10 bits a byte, a libmodbus RTU master on the simulated drive's pseudo-terminal, a
 * split of one round's time taken from the drive's request log, a generated dictionary file and a
 * reading of resident memory. A Breakdown is built per round by BreakdownOf and handed to
 * PrintBreakdown, which takes medians over the rounds; the print functions set measured times
 * against a wire time from WireSeconds or its helpers.
 */
#include "bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdio>
#include <ctime>

namespace bench {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Since(Clock::time_point start) { return Seconds(Clock::now() - start); }
double Ms(double seconds) { return seconds * 1e3; }

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sorts its own copy; for an even count the median is the upper middle value, so {1, 2, 3, 4}
// gives 3. The vector must not be empty, since the last element is read.
Stats StatsOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}
double Median(std::vector<double> times) { return StatsOf(std::move(times)).median; }
double PercentOverWire(double seconds, double wire) { return (seconds / wire - 1) * 100; }

double WireSeconds(int requestBytes, int replyBytes, long baud) {
  return (requestBytes + replyBytes) * 10.0 / static_cast<double>(baud);
}
// The reply is address, function, byte count, 2 * count data bytes and a 2-byte CRC.
double ReadWireSeconds(int count, long baud) { return WireSeconds(8, 2 * count + 5, baud); }

// A 06 write's reply echoes its 8-byte request; a 16 write sends 9 + 2 * count bytes and gets 8
// back. Any other function is timed as a read.
double LoggedWireSeconds(const drivesim::LoggedRequest& request, long baud) {
  switch (request.function) {
    case 6:
      return WireSeconds(8, 8, baud);
    case 16:
      return WireSeconds(9 + 2 * request.count, 8, baud);
    default:
      return ReadWireSeconds(request.count, baud);
  }
}

drivesim::Options PacedDrive(long baud) {
  drivesim::Options options;
  options.pace = true;
  options.baud = baud;
  return options;
}

// When the context cannot be made or connected, ctx_ stays null, so operator bool reports false
// and read fails.
TheirMaster::TheirMaster(const drivesim::DriveSim& sim, long baud) {
  ctx_ = modbus_new_rtu(sim.ptyPath().c_str(), static_cast<int>(baud), 'N', 8, 1);
  if (!ctx_) return;
  modbus_set_slave(ctx_, 1);
  modbus_set_response_timeout(ctx_, 1, 0);
  if (modbus_connect(ctx_) != 0) {
    modbus_free(ctx_);
    ctx_ = nullptr;
  }
}

TheirMaster::~TheirMaster() {
  if (!ctx_) return;
  modbus_close(ctx_);
  modbus_free(ctx_);
}

// libmodbus returns the count of registers read, or -1, so a short or failed read gives false.
bool TheirMaster::read(int first, int count, uint16_t* words) {
  return ctx_ && modbus_read_registers(ctx_, first, count, words) == count;
}

// An empty log leaves every share at zero. Each request's drive share is its logged time to reply
// minus its wire time.
Breakdown BreakdownOf(const std::vector<drivesim::LoggedRequest>& log, Clock::time_point start,
                      Clock::time_point end, long baud) {
  Breakdown b;
  if (log.empty()) return b;
  b.requests = static_cast<int>(log.size());
  b.before = Seconds(log.front().at - start);
  b.after = Seconds(end - log.back().replied);
  for (size_t k = 0; k < log.size(); ++k) {
    b.drive += Seconds(log[k].replied - log[k].at) - LoggedWireSeconds(log[k], baud);
    if (k + 1 < log.size()) {
      b.gapList.push_back(Seconds(log[k + 1].at - log[k].replied));
      b.gaps += b.gapList.back();
    }
  }
  return b;
}

void PrintBreakdown(const char* who, const std::vector<Breakdown>& rounds, double wire) {
  std::vector<double> drive, gaps, before, after;
  for (const Breakdown& b : rounds) {
    drive.push_back(b.drive);
    gaps.push_back(b.gaps);
    before.push_back(b.before);
    after.push_back(b.after);
  }
  // The request count comes from the first round, so at least one round is needed; max(1, n - 1)
  // keeps a one-request round from dividing by zero gaps.
  const int n = rounds.front().requests;
  std::printf("  %-10s drive beyond the wire %6.2f ms (%4.1f%%, %5.0f us a request)   gaps %6.2f ms (%4.1f%%, %5.0f us a gap)"
              "   before the first %5.2f ms   after the last %5.2f ms\n",
              who, Median(drive) * 1e3, Median(drive) / wire * 100, Median(drive) / n * 1e6, Median(gaps) * 1e3,
              Median(gaps) / wire * 100, Median(gaps) / std::max(1, n - 1) * 1e6, Median(before) * 1e3,
              Median(after) * 1e3);
}

void PrintTimes(const char* what, const std::vector<double>& times, double wire, int width) {
  const Stats s = StatsOf(times);
  std::printf("  %-*s median %7.2f ms  max %7.2f ms", width, what, Ms(s.median), Ms(s.max));
  if (wire > 0) std::printf("  (median %.3f x the wire time)", s.median / wire);
  std::printf("\n");
}

void PrintTimesBeyondWire(const char* what, const std::vector<double>& times, double wire, int width) {
  const Stats s = StatsOf(times);
  std::printf("  %-*s median %6.2f ms (wire + %5.2f ms)  max %6.2f ms (wire + %5.2f ms)\n", width, what, Ms(s.median),
              Ms(s.median - wire), Ms(s.max), Ms(s.max - wire));
}

std::string WriteBigDictionary(int objects, bool otherDevice) {
  // The process id in the name keeps benchmarks running at the same time from writing one file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_dictionary_" + std::to_string(getpid()) + ".XML")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CanOpenDictionary>\n";
  for (int device = 0; device < (otherDevice ? 2 : 1); ++device) {
    out << "<Device Driver_ID=\"" << (device == 0 ? "12" : "13") << "\">\n";
    for (int k = 0; k < objects; ++k) {
      // std::hex is sticky, so std::dec must follow the index, or the name and register numbers
      // would be written in hex too.
      out << "<Object><Index>0x" << std::hex << (0x2000 + k) << std::dec << "</Index><Name>Object " << k
          << "</Name><ModbusAddr>" << (k % 49000) << "</ModbusAddr><DataType>" << (k % 2 ? "Int32" : "UInt16")
          << "</DataType><Flag>RW</Flag>";
      if (k % 10 == 0)
        out << "<SubItems><SubItem><SubIndex>1</SubIndex><Name>Sub</Name><ModbusAddr>" << (k % 49000)
            << "</ModbusAddr><DataType>UInt16</DataType><Flag>R</Flag></SubItem></SubItems>";
      out << "</Object>\n";
    }
    out << "</Device>\n";
  }
  out << "</CanOpenDictionary>\n";
  return path;
}

// VmRSS is given in kB; atoll skips the blanks after the label. Without such a line the result is
// -1.
long long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return -1;
}

}  // namespace bench
