// The Modbus RTU master against the simulated drive over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/rs232.h"
#include "tests/support/drive_port.h"
#include "tools/drivesim/drivesim.h"

namespace {

using drivesim::DriveSim;
using drivesim::Fault;
using drivesim::FaultKind;

constexpr int kPort = 7;
constexpr uint16_t kStation = 1;

std::vector<uint16_t> image(int first, int count) {
  std::vector<uint16_t> words;
  for (int k = 0; k < count; ++k) words.push_back(MBReg[first + k]);
  return words;
}

void fillImage(int first, int count, uint16_t value) {
  for (int k = 0; k < count; ++k) MBReg[first + k] = value;
}

class Link : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MbLock == 0) CmtNewLock("", 0, &MbLock);
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort));
    for (int r = 0; r < 200; ++r) sim.setReg(r, static_cast<uint16_t>(0x1000 + r));
  }
  void TearDown() override { CloseCom(kPort); }
  DriveSim sim;
};

TEST(Crc16, MatchesKnownFrames) {
  struct Case {
    std::vector<unsigned char> bytes;
    uint16_t crc;
  };
  const Case cases[] = {
      {{}, 0xFFFF},
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x0A84},  // sent low byte first: 84 0A
      {{0x01, 0x03, 0x05, 0x78, 0x00, 0x64}, 0xF4C4},
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
  };
  for (const Case& c : cases) EXPECT_EQ(Funct_CRC16(c.bytes.data(), static_cast<uint16_t>(c.bytes.size())), c.crc);
}

TEST(Trace, ThreeUpperCaseCharactersPerByte) {
  char text[64];
  const unsigned char request[] = {0x01, 0x03, 0x05, 0x78, 0x00, 0x64, 0xC4, 0xF4};
  PrintModbusTxMsg(request, text, 8);
  EXPECT_STREQ(text, "TX:01 03 05 78 00 64 C4 F4 ");
  const unsigned char edge[] = {0x0A, 0xFF, 0x00};
  PrintModbusRxMsg(edge, text, 3);
  EXPECT_STREQ(text, "RX:0A FF 00 ");
  std::strcpy(text, "left over from before");
  PrintModbusRxMsg(edge, text, 0);
  EXPECT_STREQ(text, "RX:");
  PrintModbusTxMsg(edge, text, 0);
  EXPECT_STREQ(text, "TX:");
}

TEST_F(Link, ReadSendsTheFrameAndStoresExactlyTheRegistersAsked) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  fillImage(0, 20, 0xEEEE);
  ASSERT_EQ(MB_Read(kPort, kStation, 0, 1), MBERR_OK);
  EXPECT_EQ(sim.lastRequest(), (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_EQ(MBReg[0], 0x1000);

  ASSERT_EQ(MB_Read_Thread(kPort, kStation, 10, 5), MBERR_OK);
  EXPECT_EQ(image(9, 7), (std::vector<uint16_t>{0xEEEE, 0x100A, 0x100B, 0x100C, 0x100D, 0x100E, 0xEEEE}));
}

// Each failure leaves the image as it was, and the next request works again.
TEST_F(Link, FailedReadsGiveTheirCodeAndLeaveTheImage) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  struct Case {
    const char* what;
    Fault fault;
    MbResult expected;
  };
  const Case cases[] = {
      {"silent drive", {FaultKind::Silence}, MBERR_TIMEOUT},
      {"another station, right CRC", {FaultKind::OtherStation}, MBERR_BAD_ADDRESS},
      {"bad CRC", {FaultKind::BadCrc}, MBERR_CRC_ERROR},
      {"short reply", {FaultKind::ShortReply}, MBERR_DATA_LOST},
      {"exception reply", {FaultKind::ExceptionReply}, MBERR_DATA_LOST},
      {"garbage", {FaultKind::Garbage}, MBERR_BAD_ADDRESS},
      {"altered value, right CRC", {FaultKind::AlterByte, 1, 0, 4, 0x40}, MBERR_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fillImage(20, 3, 0xEEEE);
    sim.inject(c.fault);
    MbResult r = MB_Read(kPort, kStation, 20, 3);
    EXPECT_EQ(r, c.expected);
    if (r != MBERR_OK) {
      EXPECT_EQ(image(20, 3), std::vector<uint16_t>(3, 0xEEEE));
    }
    ASSERT_EQ(MB_Read(kPort, kStation, 20, 3), MBERR_OK);
    EXPECT_EQ(image(20, 3), (std::vector<uint16_t>{0x1014, 0x1015, 0x1016}));
  }
}

// The function code and the byte count are not looked at: with the right address, length and
// CRC the reply is taken.
TEST_F(Link, WrongFunctionCodeOrByteCountIsAccepted) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  for (int byteIndex : {1, 2}) {
    fillImage(30, 2, 0);
    sim.inject({FaultKind::AlterByte, 1, 0, byteIndex, 0x21});
    EXPECT_EQ(MB_Read(kPort, kStation, 30, 2), MBERR_OK) << "byte " << byteIndex;
    EXPECT_EQ(image(30, 2), (std::vector<uint16_t>{0x101E, 0x101F}));
  }
}

TEST_F(Link, ReadOfZeroRegistersExpectsFiveBytes) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  // The drive refuses a count of 0 with a 5-byte exception reply, which is all the master waits for.
  EXPECT_EQ(MB_Read(kPort, kStation, 40, 0), MBERR_OK);
  auto request = sim.lastRequest();
  ASSERT_EQ(request.size(), 8u);
  EXPECT_EQ(request[4], 0);
  EXPECT_EQ(request[5], 0);
}

TEST_F(Link, SingleWriteNeedsAnExactEcho) {
  // Generous, so that the good writes and the faulty echoes all arrive however loaded the machine.
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  MBReg[1200] = 0x7777;
  EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1213, 1), MBERR_OK);
  EXPECT_EQ(sim.reg(1213), 1);
  EXPECT_EQ(MBReg[1200], 0x7777) << "the single write neither reads nor writes the image";
  EXPECT_EQ(sim.lastRequest(), (std::vector<uint8_t>{0x01, 0x06, 0x04, 0xBD, 0x00, 0x01, 0xD9, 0x1E}));

  // Any byte of the echo that differs, the value included, is a CRC error, even with a right CRC.
  for (int byteIndex = 0; byteIndex < 6; ++byteIndex) {
    sim.inject({FaultKind::AlterByte, 1, 0, byteIndex, 0x01});
    EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1213, 0), MBERR_CRC_ERROR) << "byte " << byteIndex;
  }
  sim.inject({FaultKind::BadCrc});
  EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1213, 0), MBERR_CRC_ERROR);
  sim.inject({FaultKind::Silence});
  EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1213, 0), MBERR_TIMEOUT);
  sim.inject({FaultKind::ExceptionReply});
  EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1213, 0), MBERR_DATA_LOST);
}

TEST_F(Link, MultipleWriteSendsTheImage) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  for (int k = 0; k < 20; ++k) MBReg[600 + k] = static_cast<uint16_t>(0xA000 + k);
  ASSERT_EQ(MB_WriteMulReg(kPort, kStation, 600, 20), MBERR_OK);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(sim.reg(600 + k), 0xA000 + k);
  auto request = sim.lastRequest();
  ASSERT_EQ(request.size(), 9u + 40u);
  EXPECT_EQ(request[6], 40);
  EXPECT_EQ(request[7], 0xA0);
  EXPECT_EQ(request[8], 0x00);
}

// The reply of a multiple write is judged like the others': only the echo of this station's
// request, with a right CRC, means the words were written.
TEST_F(Link, MultipleWriteChecksItsReply) {
  struct Case {
    const char* what;
    Fault fault;
    MbResult expected;
  };
  const Case cases[] = {
      {"another station, right CRC", {FaultKind::OtherStation}, MBERR_BAD_ADDRESS},
      {"bad CRC", {FaultKind::BadCrc}, MBERR_CRC_ERROR},
      {"garbage", {FaultKind::Garbage}, MBERR_BAD_ADDRESS},
      {"other function, right CRC", {FaultKind::AlterByte, 1, 0, 1, 0x01}, MBERR_CRC_ERROR},
      {"other first register, right CRC", {FaultKind::AlterByte, 1, 0, 3, 0x01}, MBERR_CRC_ERROR},
      {"other count, right CRC", {FaultKind::AlterByte, 1, 0, 5, 0x01}, MBERR_CRC_ERROR},
      {"exception reply", {FaultKind::ExceptionReply}, MBERR_DATA_LOST},
      {"short reply", {FaultKind::ShortReply}, MBERR_DATA_LOST},
      {"silent drive", {FaultKind::Silence}, MBERR_TIMEOUT},
  };
  // Each request after a failed one first waits one time-out for a quiet line and listens one more
  // after its reply, so a generous time-out costs about two seconds a case; a short one would
  // fail good requests on a loaded machine.
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  const uint16_t words[2] = {0x0102, 0x0304};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.inject(c.fault);
    EXPECT_EQ(MB_WriteMulReg(kPort, kStation, 600, 2, words), c.expected);
    EXPECT_EQ(MB_WriteMulReg(kPort, kStation, 600, 2, words), MBERR_OK) << "the next write works again";
  }
}

// The words sent are the caller's even while a poller keeps reading the same registers into the
// image: its reads would otherwise put the drive's old values back between the caller's store
// and the send.
TEST_F(Link, MultipleWriteSendsTheCallersWordsWhileAPollerReadsThem) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  std::atomic<bool> stop{false};
  std::thread poller([&] {
    while (!stop) MB_Read_Thread(kPort, kStation, 600, 20);
  });
  int wrong = 0;
  for (uint16_t round = 1; round <= 30; ++round) {
    uint16_t words[20];
    for (int k = 0; k < 20; ++k) {
      words[k] = static_cast<uint16_t>(round * 100 + k);
      MBReg[600 + k] = words[k];  // mirrored, as callers do
    }
    ASSERT_EQ(MB_WriteMulReg(kPort, kStation, 600, 20, words), MBERR_OK);
    for (int k = 0; k < 20; ++k)
      if (sim.reg(600 + k) != words[k]) ++wrong;
  }
  stop = true;
  poller.join();
  EXPECT_EQ(wrong, 0) << "registers the drive got with other values than the caller's";
}

// A drive that answers later than the time-out (600 ms against 400 ms): each late reply has the
// length of the next read's reply and would pass all its checks. The next read waits for the
// line to go quiet first, so none stores the previous read's values. The late replies come
// 200 ms after the time-out and 200 ms before the quiet wait would end, margins that hold on a
// loaded machine.
TEST_F(Link, ALateReplyIsNeverTakenForTheNextOne) {
  ASSERT_EQ(SetComTime(kPort, 0.4), 0);
  sim.inject({FaultKind::LateBytes, 3, 600});
  std::vector<MbResult> results;
  for (uint16_t reg = 50; reg < 54; ++reg) {
    MBReg[reg] = 0xEEEE;
    results.push_back(MB_Read(kPort, kStation, reg, 1));
    EXPECT_EQ(MBReg[reg], results.back() == MBERR_OK ? 0x1000 + reg : 0xEEEE) << "register " << reg;
  }
  EXPECT_EQ(results, (std::vector<MbResult>{MBERR_TIMEOUT, MBERR_TIMEOUT, MBERR_TIMEOUT, MBERR_OK}));
}

// Whatever the line does once, the link is back in step within one request: a reply late by two
// to three time-outs (it falls into a later request's wait or read), stray bytes behind a reply or
// inside the next one's, a reply split across its time-out, a reply that comes just as its time-out
// runs out. Thirty reads of distinct registers of one length follow the read each meets. The first read the line
// disturbs fails, and the one after it may still be caught (a late reply that lands in its read
// cannot be told from its own); from the next on, every read has its own register's value. At
// most one read in all answers OK with another register's value, and none takes longer than its
// waits allow.
TEST_F(Link, TheLinkIsBackInStepWithinOneRequestWhateverTheLineDoes) {
  constexpr double kTimeout = 0.4;
  constexpr int kMs = static_cast<int>(kTimeout * 1000);
  // At most: four quiet windows before, the read, one listening window after, and the machine's load.
  const auto longest = std::chrono::duration<double>(6 * kTimeout + 1.0);
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {
      {"a reply late by two time-outs", {FaultKind::LateBytes, 1, 2 * kMs}},
      {"a reply late by two and a half time-outs", {FaultKind::LateBytes, 1, 5 * kMs / 2}},
      {"a reply late by three time-outs", {FaultKind::LateBytes, 1, 3 * kMs}},
      {"a reply that comes as its time-out runs out", {FaultKind::LateBytes, 1, kMs}},
      {"a reply split across its time-out", {FaultKind::SplitReply, 1, 3 * kMs / 2}},
      {"stray bytes right behind a reply", {FaultKind::StrayBytes, 1, 0}},
      {"stray bytes in the next request's read", {FaultKind::StrayBytes, 1, kMs / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh link for each case, so that none inherits what an earlier one left on the line.
    ASSERT_EQ(OpenComConfig(kPort, sim.ptyPath().c_str(), 38400, 0, 8, 1, 512, 512), 0);
    ASSERT_EQ(SetComTime(kPort, kTimeout), 0);
    sim.inject(c.fault);
    std::vector<std::string> outcome;  // one per read: "own", "failed" or "another's"
    int firstDisturbed = -1;
    for (uint16_t reg = 100; reg <= 130; ++reg) {  // the read the fault meets, then thirty more
      MBReg[reg] = 0xEEEE;
      const auto start = std::chrono::steady_clock::now();
      const MbResult r = MB_Read(kPort, kStation, reg, 1);
      EXPECT_LT(std::chrono::steady_clock::now() - start, longest) << "register " << reg;
      outcome.push_back(r != MBERR_OK ? "failed" : MBReg[reg] == 0x1000 + reg ? "own" : "another's");
      if (outcome.back() != "own" && firstDisturbed < 0) firstDisturbed = static_cast<int>(outcome.size()) - 1;
    }
    EXPECT_LE(std::count(outcome.begin(), outcome.end(), "another's"), 1);
    if (firstDisturbed < 0) continue;
    const std::vector<std::string> rest(outcome.begin() + std::min<long>(firstDisturbed + 2, std::ssize(outcome)), outcome.end());
    EXPECT_EQ(rest, std::vector<std::string>(rest.size(), "own")) << "the reads from two after read " << firstDisturbed;
  }
}

// A request that leaves the image or would not fit a frame buffer is refused before anything
// is sent.
TEST_F(Link, RequestsOutsideTheImageOrBuffersAreRefusedUnsent) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  auto before = sim.requestCount();
  EXPECT_EQ(MB_Read(kPort, kStation, MBREG_COUNT - 1, 2), MBERR_BAD_REQUEST);
  EXPECT_EQ(MB_Read_Thread(kPort, kStation, 0, MB_MAX_READ_COUNT + 1), MBERR_BAD_REQUEST);
  EXPECT_EQ(MB_WriteMulReg(kPort, kStation, MBREG_COUNT - 1, 2), MBERR_BAD_REQUEST);
  EXPECT_EQ(MB_WriteMulReg(kPort, kStation, 0, MB_MAX_WRITE_COUNT + 1), MBERR_BAD_REQUEST);
  EXPECT_EQ(MB_WriteMulReg(kPort, kStation, 0, 1, nullptr), MBERR_BAD_REQUEST);
  EXPECT_EQ(sim.requestCount(), before);

  // The limits themselves are sent.
  EXPECT_EQ(MB_Read(kPort, kStation, MBREG_COUNT - 1, 1), MBERR_OK);
  EXPECT_EQ(MB_WriteMulReg(kPort, kStation, 0, MB_MAX_WRITE_COUNT), MBERR_OK);
  EXPECT_EQ(sim.requestCount(), before + 2);
}

// Bytes of a reply that came after its request had timed out fail the next exchange when they
// arrive during it...
TEST_F(Link, LateBytesDuringTheNextExchangeFailIt) {
  sim.inject({FaultKind::LateBytes});  // held back until the next request has come
  EXPECT_EQ(MB_Read(kPort, kStation, 50, 1), MBERR_TIMEOUT);
  fillImage(60, 2, 0xEEEE);
  EXPECT_NE(MB_Read(kPort, kStation, 60, 2), MBERR_OK);
  EXPECT_EQ(image(60, 2), std::vector<uint16_t>(2, 0xEEEE));
}

// ...but when they are already waiting as the next request goes out, they are dropped, so that
// a stale reply of the same length cannot pass for the new one.
TEST_F(Link, LateBytesWaitingBeforeTheNextRequestAreDropped) {
  sim.inject({FaultKind::LateBytes, 1, 150});
  EXPECT_EQ(MB_Read(kPort, kStation, 50, 1), MBERR_TIMEOUT);
  ASSERT_TRUE(sim.waitForLateReplies(1, 5000));
  ASSERT_EQ(MB_Read(kPort, kStation, 51, 1), MBERR_OK);
  EXPECT_EQ(MBReg[51], 0x1033) << "the value of register 51, not the late one of register 50";
}

TEST_F(Link, VanishedDeviceIsAPortError) {
  sim.inject({FaultKind::DeviceGone});
  EXPECT_EQ(MB_Read(kPort, kStation, 0, 1), MBERR_COM_ERROR);
  EXPECT_EQ(MB_WriteSigle(kPort, kStation, 0, 1), MBERR_COM_ERROR);
}

// Two threads requesting at once: every exchange stays whole, so every one succeeds and stores
// the values of its own registers.
TEST_F(Link, TwoThreadsKeepEveryExchangeWhole) {
  ASSERT_EQ(SetComTime(kPort, kLoadedReplyTimeout), 0);
  for (int r = 1000; r < 1100; ++r) sim.setReg(r, static_cast<uint16_t>(r * 3));
  int failures[2] = {0, 0};
  auto worker = [&](int index, int first, bool traced) {
    for (int i = 0; i < 150; ++i) {
      MbResult r = traced ? MB_Read(kPort, kStation, static_cast<uint16_t>(first), 50)
                          : MB_Read_Thread(kPort, kStation, static_cast<uint16_t>(first), 50);
      if (r != MBERR_OK) ++failures[index];
    }
  };
  std::thread a(worker, 0, 0, false), b(worker, 1, 1000, true);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(MB_WriteSigle(kPort, kStation, 1500, static_cast<uint16_t>(i)), MBERR_OK);
  a.join();
  b.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
  for (int r = 0; r < 50; ++r) ASSERT_EQ(MBReg[r], 0x1000 + r);
  for (int r = 1000; r < 1050; ++r) ASSERT_EQ(MBReg[r], r * 3);
}

// A request of the main thread waits for the exchange in progress, not for a poller that takes
// the lock again the moment it lets go. The drive paces its replies (about 30 ms per exchange),
// so that the count of the poller's exchanges that reached the drive while the main thread
// waited says how long it waited.
TEST(LinkLock, MainThreadRequestWaitsForAtMostTheExchangeInProgress) {
  if (MbLock == 0) CmtNewLock("", 0, &MbLock);
  drivesim::Options options;
  options.pace = true;
  DriveSim sim(options);
  ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort));
  ASSERT_EQ(SetComTime(kPort, 2.0), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> pollerFailures{0};
  std::thread poller([&] {
    while (!stop)
      if (MB_Read_Thread(kPort, kStation, 0, 50) != MBERR_OK) ++pollerFailures;
  });
  auto pollerRequests = [](const std::vector<drivesim::LoggedRequest>& log, size_t end) {
    return std::count_if(log.begin(), log.begin() + static_cast<long>(end), [](auto& r) { return r.first == 0; });
  };
  long worst = 0;
  for (uint16_t trial = 0; trial < 5; ++trial) {
    // Let the poller get going first, so that the main thread's request meets a busy lock.
    while (pollerRequests(sim.requestLog(), sim.requestLog().size()) < 2 * (trial + 1)) std::this_thread::yield();
    auto before = sim.requestLog();
    long pollerBefore = pollerRequests(before, before.size());
    uint16_t reg = static_cast<uint16_t>(1000 + trial);
    ASSERT_EQ(MB_Read(kPort, kStation, reg, 1), MBERR_OK);
    auto log = sim.requestLog();
    auto mine = std::find_if(log.begin(), log.end(), [&](auto& r) { return r.first == reg; });
    ASSERT_NE(mine, log.end());
    long overtaken = pollerRequests(log, static_cast<size_t>(mine - log.begin())) - pollerBefore;
    worst = std::max(worst, overtaken);
  }
  stop = true;
  poller.join();
  CloseCom(kPort);
  EXPECT_EQ(pollerFailures.load(), 0);
  // One exchange may be under way and one more may queue before the main thread's does; more
  // means the poller overtook it.
  EXPECT_LE(worst, 3) << "poller exchanges that went out while the main thread's request waited";
}

}  // namespace
