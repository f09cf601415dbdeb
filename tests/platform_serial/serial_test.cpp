#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/device_wait.h"
#include "platform/rs232.h"
#include "tests/support/drive_port.h"
#include "tools/drivesim/drivesim.h"

namespace {

using drivesim::DriveSim;
using drivesim::Fault;
using drivesim::FaultKind;

constexpr int kPort = 41;

// 01 03 00 00 00 01 and its CRC; a drive at station 1 answers with 7 bytes.
const unsigned char kReadOne[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};

class SerialOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort));
  }
  void TearDown() override { CloseCom(kPort); }
  DriveSim sim;
};

TEST_F(SerialOnPty, ReadReturnsAsSoonAsTheBytesHaveArrived) {
  ASSERT_EQ(SetComTime(kPort, 20.0), 0);
  sim.setReg(0, 0x1234);
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  unsigned char reply[7] = {};
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ComRd(kPort, reply, 7), 7);
  // Far below the 20 s time-out: the read did not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(reply[3], 0x12);
  EXPECT_EQ(reply[4], 0x34);
}

TEST_F(SerialOnPty, ReadGivesWhatCameWhenTheTimeOutRunsOut) {
  sim.inject({FaultKind::ShortReply});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  unsigned char reply[7] = {};
  EXPECT_EQ(ComRd(kPort, reply, 7), 3);  // half of the 7-byte reply

  sim.inject({FaultKind::Silence});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  EXPECT_EQ(ComRd(kPort, reply, 7), 0);
}

TEST_F(SerialOnPty, FlushInQDropsWaitingBytes) {
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  // Wait until the reply is on the line, without reading it.
  for (int i = 0; i < 1000 && sim.replyCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(sim.replyCount(), 1u);
  ASSERT_EQ(FlushInQ(kPort), 0);
  unsigned char reply[7] = {};
  EXPECT_EQ(ComRd(kPort, reply, 7), 0);
}

TEST_F(SerialOnPty, VanishedDeviceIsAPortError) {
  sim.inject({FaultKind::DeviceGone});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  unsigned char reply[7] = {};
  EXPECT_EQ(ComRd(kPort, reply, 7), RS232_ERR_IO);
  EXPECT_LT(ComWrt(kPort, kReadOne, 8), 0);
}

TEST_F(SerialOnPty, CloseFromAnotherThreadEndsAWaitingRead) {
  ASSERT_EQ(SetComTime(kPort, 30.0), 0);
  int result = 1;
  std::thread reader([&] {
    unsigned char buffer[16];
    result = ComRd(kPort, buffer, 16);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(CloseCom(kPort), 0);
  reader.join();
  EXPECT_EQ(result, RS232_ERR_NOT_OPEN);
}

// The read calls this thread has made so far, from the kernel's count (one read of its own,
// which the next look counts).
long readCallsSoFar() {
  const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  char text[512] = {};
  const bool read = fd >= 0 && ::read(fd, text, sizeof text - 1) > 0;
  if (fd >= 0) ::close(fd);
  if (!read) return -1;
  const char* at = std::strstr(text, "syscr:");
  return at ? std::atol(at + 6) : -1;
}

// Bytes waiting on the line for a reader of the port, seen from a second descriptor.
int bytesWaiting(const DriveSim& sim) {
  int fd = ::open(sim.ptyPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int waiting = -1;
  if (fd >= 0) ::ioctl(fd, FIONREAD, &waiting);
  if (fd >= 0) ::close(fd);
  return waiting;
}

// A read of the line that finds nothing is not free on a terminal: a reply is read only once a
// wait has seen its bytes, whether they are still to come or already there, and bytes already
// there are read even when there is no time left to wait.
TEST_F(SerialOnPty, AReplyInOnePieceIsReadInOneReadCall) {
  struct Case {
    const char* what;
    double timeout;
    bool alreadyThere;
  };
  const Case cases[] = {
      {"still to come", 2.0, false},
      {"already there", 2.0, true},
      {"already there, no time to wait", 0.0, true},
  };
  ASSERT_GE(readCallsSoFar(), 0) << "the kernel does not count a thread's reads";
  uint16_t value = 0x5A00;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.setReg(0, ++value);
    ASSERT_EQ(SetComTime(kPort, c.timeout), 0);
    ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
    if (c.alreadyThere) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (bytesWaiting(sim) < 7 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      ASSERT_EQ(bytesWaiting(sim), 7);
    }
    unsigned char reply[7] = {};
    const long before = readCallsSoFar();
    const int got = ComRd(kPort, reply, 7);
    const long reads = readCallsSoFar() - before - 1;
    ASSERT_EQ(got, 7);
    EXPECT_EQ(reply[3] << 8 | reply[4], value);
    EXPECT_EQ(reads, 1);
  }
}

// The user interface draws at the start of its main thread's waits; the time that takes is not
// the device's, so it must not use up the reply's time-out.
std::atomic<int> waitsStarted{0}, waitsEnded{0};

TEST_F(SerialOnPty, AWaitsDrawingTimeIsNotCountedAgainstTheReplyAndOnlyItsThreadDraws) {
  waitsStarted = 0;
  waitsEnded = 0;
  tvx::platform::SetDeviceWaitHooks(
      std::this_thread::get_id(),
      [](double) {
        // Far longer than the time-out below: counted against it, the reply would time out.
        if (waitsStarted++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return true;
      },
      [] { ++waitsEnded; });
  ASSERT_EQ(SetComTime(kPort, 0.5), 0);
  sim.inject({FaultKind::LateBytes, 1, 200});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  unsigned char reply[7] = {};
  EXPECT_EQ(ComRd(kPort, reply, 7), 7);
  EXPECT_GE(waitsStarted, 1);
  EXPECT_GE(waitsEnded, 1);

  // Another thread's waits pass the hooks by.
  const int started = waitsStarted, ended = waitsEnded;
  int got = 0;
  std::thread worker([&] {
    sim.inject({FaultKind::LateBytes, 1, 100});
    if (ComWrt(kPort, kReadOne, 8) == 8) got = ComRd(kPort, reply, 7);
  });
  worker.join();
  tvx::platform::ClearDeviceWaitHooks();
  EXPECT_EQ(got, 7);
  EXPECT_EQ(waitsStarted, started);
  EXPECT_EQ(waitsEnded, ended);
}

// The time ahead each wait told the user interface, in order.
std::vector<double> aheadTold;

TEST_F(SerialOnPty, AWaitTellsTheTimeAheadOnlyOnceTheDeviceSurelyHasTheRequest) {
  const double byteSeconds = 10.0 / 38400;  // start bit, 8 data bits, one stop bit
  tvx::platform::SetDeviceWaitHooks(
      std::this_thread::get_id(),
      [](double secondsAhead) {
        aheadTold.push_back(secondsAhead);
        return false;
      },
      [] {});
  ASSERT_EQ(SetComTime(kPort, 2.0), 0);
  unsigned char reply[7] = {};

  // A drive slow to answer: at first nothing is sure, the request may still be on its way; once
  // the drive has been silent a while, its whole reply lies ahead.
  aheadTold.clear();
  sim.inject({FaultKind::LateBytes, 1, 200});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  EXPECT_EQ(ComRd(kPort, reply, 7), 7);
  ASSERT_GE(aheadTold.size(), 2u);
  EXPECT_EQ(aheadTold.front(), 0);
  EXPECT_DOUBLE_EQ(aheadTold.back(), 7 * byteSeconds);

  // A reply that comes in two parts: once the first has come, the rest lies ahead.
  aheadTold.clear();
  sim.inject({FaultKind::SplitReply, 1, 100});
  ASSERT_EQ(ComWrt(kPort, kReadOne, 8), 8);
  EXPECT_EQ(ComRd(kPort, reply, 7), 7);
  // (A loaded machine may see the drive silent a while first, and hear the whole reply ahead.)
  const auto restAhead = [&](double s) { return std::abs(s - 4 * byteSeconds) < 1e-12; };
  EXPECT_NE(std::find_if(aheadTold.begin(), aheadTold.end(), restAhead), aheadTold.end());
  tvx::platform::ClearDeviceWaitHooks();
}

TEST(SerialPaced, AReplyUnderWayIsReadWithAFewWakeUpsNotOneAByte) {
  // A drive that sends its reply at the line's pace, a byte every 0.26 ms: 205 bytes for a read
  // of 100 registers. Once its first bytes have come, the rest is left to gather for the time it
  // takes on the line.
  drivesim::Options options;
  options.pace = true;
  DriveSim paced(options);
  ASSERT_NO_FATAL_FAILURE(OpenDrivePort(paced, kPort, 2.0));
  const unsigned char readHundred[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x64, 0x44, 0x21};
  ASSERT_EQ(ComWrt(kPort, readHundred, 8), 8);
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  unsigned char reply[205] = {};
  const int got = ComRd(kPort, reply, 205);
  getrusage(RUSAGE_THREAD, &after);
  CloseCom(kPort);
  EXPECT_EQ(got, 205);
  EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 20) << "the read woke for every few bytes";
}

// A reply held up on its way (by an adapter's or the terminal's own buffering) comes late and then
// in a burst. Here, at 2400 baud, 2 bytes of a 205-byte reply come first, 100 more while the rest
// is awaited at the line's pace, and the last 103 at once after they were due: the read takes
// them as they arrive rather than waiting their line time again, some 400 ms longer. The slow
// line leaves room for a loaded machine's late wake-ups between the two.
TEST(SerialPaced, BytesHeldUpAndSentAtOnceAreReadAsTheyArrive) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  ASSERT_EQ(OpenComConfig(kPort, ::ptsname(master), 2400, 0, 8, 1, 512, 512), 0);
  ASSERT_EQ(SetComTime(kPort, 3.0), 0);
  using std::chrono::milliseconds;
  const std::vector<unsigned char> reply(205, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastSent;
  std::thread device([&] {
    const auto send = [&](size_t from, size_t to, milliseconds at) {
      std::this_thread::sleep_until(start + at);
      (void)!::write(master, reply.data() + from, to - from);
    };
    send(0, 2, milliseconds(0));
    send(2, 102, milliseconds(300));
    // All but the last byte were due about 850 ms after the first two.
    send(102, 205, milliseconds(900));
    lastSent = std::chrono::steady_clock::now();
  });
  unsigned char got[205] = {};
  const int count = ComRd(kPort, got, 205);
  const auto end = std::chrono::steady_clock::now();
  device.join();
  CloseCom(kPort);
  ::close(master);
  ASSERT_EQ(count, 205);
  EXPECT_LT(std::chrono::duration<double>(end - lastSent).count(), 0.2)
      << "the read ended long after the last bytes came";
}

// When each wait told the user interface how long it had ahead for certain, and what it told.
struct Told {
  std::chrono::steady_clock::time_point at;
  double secondsAhead;
};
std::vector<Told> toldAt;

TEST(SerialPaced, TheTimeAheadToldNeverReachesPastTheReply) {
  // A reply of 205 bytes at the line's pace: 53 ms. Its first bytes tell the rest ahead; after
  // the rest gathered, only its last byte is still to come. A wait that told the whole rest again
  // then would have the user interface draw past the reply's end, into the next request's time.
  drivesim::Options options;
  options.pace = true;
  DriveSim paced(options);
  ASSERT_NO_FATAL_FAILURE(OpenDrivePort(paced, kPort, 2.0));
  tvx::platform::SetDeviceWaitHooks(
      std::this_thread::get_id(),
      [](double secondsAhead) {
        toldAt.push_back({std::chrono::steady_clock::now(), secondsAhead});
        return false;
      },
      [] {});
  const unsigned char readHundred[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x64, 0x44, 0x21};
  ASSERT_EQ(ComWrt(kPort, readHundred, 8), 8);
  toldAt.clear();
  unsigned char reply[205] = {};
  const int got = ComRd(kPort, reply, 205);
  const auto end = std::chrono::steady_clock::now();
  tvx::platform::ClearDeviceWaitHooks();
  CloseCom(kPort);
  ASSERT_EQ(got, 205);
  std::vector<Told> sure;
  for (const Told& t : toldAt)
    if (t.secondsAhead > 0) sure.push_back(t);
  ASSERT_FALSE(sure.empty()) << "the read told no time ahead once its reply was under way";
  // The drive catches up in a burst when it falls behind its pace, so the read may end somewhat
  // before the line time told; never by most of the reply's time.
  for (size_t k = 0; k < sure.size(); ++k)
    EXPECT_LT(std::chrono::duration<double>(sure[k].at - end).count() + sure[k].secondsAhead, 0.020)
        << "look " << k << " told " << sure[k].secondsAhead * 1e3 << " ms ahead";
}

TEST_F(SerialOnPty, DeviceOpenOnOnePortIsInUseForAnother) {
  EXPECT_EQ(OpenComConfig(kPort + 1, sim.ptyPath().c_str(), 38400, 0, 8, 1, 512, 512), RS232_ERR_IN_USE);
}

// Parity and stop bits in the connection dialog's coding. A pseudo-terminal always keeps 8 bits
// without a parity bit, so only the flags it keeps are compared: odd (PARODD), mark and
// space (CMSPAR) and two stop bits (CSTOPB).
TEST_F(SerialOnPty, LineSettingsFollowTheirCoding) {
  struct Case {
    int parity, dataBits, stopBits;
    tcflag_t expected;
  };
  const Case cases[] = {
      {0, 8, 1, CS8},
      {1, 8, 1, CS8 | PARENB | PARODD},
      {2, 7, 1, CS7 | PARENB},
      {3, 8, 2, CS8 | PARENB | PARODD | CMSPAR | CSTOPB},
      {4, 8, 1, CS8 | PARENB | CMSPAR},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(OpenComConfig(kPort, sim.ptyPath().c_str(), 19200, c.parity, c.dataBits, c.stopBits, 512, 512), 0);
    termios tio{};
    int fd = ::open(sim.ptyPath().c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    ::close(fd);
    const tcflag_t kept = PARODD | CMSPAR | CSTOPB;
    EXPECT_EQ(tio.c_cflag & kept, c.expected & kept) << "parity " << c.parity;
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  }
}

TEST(Serial, RefusesBadSettingsAndMissingDevices) {
  DriveSim sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  const char* pty = sim.ptyPath().c_str();
  EXPECT_EQ(OpenComConfig(kPort, pty, 12345, 0, 8, 1, 512, 512), RS232_ERR_BAD_BAUD);
  EXPECT_EQ(OpenComConfig(kPort, pty, 9600, 5, 8, 1, 512, 512), RS232_ERR_BAD_PARITY);
  EXPECT_EQ(OpenComConfig(kPort, pty, 9600, 0, 9, 1, 512, 512), RS232_ERR_BAD_DATA_BITS);
  EXPECT_EQ(OpenComConfig(kPort, pty, 9600, 0, 8, 0, 512, 512), RS232_ERR_BAD_STOP_BITS);
  EXPECT_EQ(OpenComConfig(kPort, "/dev/no-such-serial-device", 9600, 0, 8, 1, 512, 512), RS232_ERR_NO_DEVICE);

  auto plainFile = std::filesystem::temp_directory_path() / "torvexa-not-a-tty";
  std::ofstream(plainFile) << "x";
  EXPECT_EQ(OpenComConfig(kPort, plainFile.c_str(), 9600, 0, 8, 1, 512, 512), RS232_ERR_CANNOT_OPEN);
  std::filesystem::remove(plainFile);

  unsigned char byte = 0;
  EXPECT_EQ(ComRd(kPort, &byte, 1), RS232_ERR_NOT_OPEN);
  EXPECT_EQ(ComWrt(kPort, &byte, 1), RS232_ERR_NOT_OPEN);
  EXPECT_EQ(SetComTime(kPort, 1.0), RS232_ERR_NOT_OPEN);
  EXPECT_EQ(CloseCom(kPort), RS232_ERR_NOT_OPEN);
  EXPECT_EQ(OpenComConfig(998, "", 9600, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PORT);
  EXPECT_STRNE(GetRS232ErrorString(RS232_ERR_IN_USE), GetRS232ErrorString(-999));
}

}  // namespace
