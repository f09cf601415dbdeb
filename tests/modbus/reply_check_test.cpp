// The reply checks as pure functions: each request's reply judged by station, CRC and echo.
#include <gtest/gtest.h>

#include <vector>

#include "modbus/mb_reply.h"

namespace {

using Frame = std::vector<unsigned char>;

// Appends the CRC low byte first, as the frames go on the line, so every built frame carries a
// right CRC unless a case alters it afterwards.
Frame withCrc(Frame f) {
  uint16_t crc = Funct_CRC16(f.data(), static_cast<uint16_t>(f.size()));
  f.push_back(static_cast<unsigned char>(crc & 0xFF));
  f.push_back(static_cast<unsigned char>(crc >> 8));
  return f;
}

TEST(ReplyCheck, JudgesEachRequestsReplyByStationCrcAndEcho) {
  const Frame read = withCrc({1, 0x03, 0x00, 0x10, 0x00, 0x02});
  const Frame single = withCrc({1, 0x06, 0x00, 0x10, 0x12, 0x34});
  const Frame multiple = withCrc({1, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0, 1, 0, 2});
  // Flipping one bit of the CRC's last byte keeps station and length right, so only the CRC can be
  // wrong.
  Frame badCrc = withCrc({1, 0x03, 0x04, 0, 7, 0, 8});
  badCrc.back() ^= 1;
  // Copies the request with its CRC and changes one bit of the value, so the echo no longer
  // matches the request.
  Frame singleOtherValue = single;
  singleOtherValue[5] ^= 1;
  struct Case {
    const char* what;
    // Held by reference: the frames above outlive the cases.
    const Frame& request;
    Frame reply;
    MbResult expected;
  };
  const Case cases[] = {
      {"read", read, withCrc({1, 0x03, 0x04, 0, 7, 0, 8}), MBERR_OK},
      {"read, function and count not looked at", read, withCrc({1, 0x83, 0x99, 0, 7, 0, 8}), MBERR_OK},
      {"read from another station", read, withCrc({2, 0x03, 0x04, 0, 7, 0, 8}), MBERR_BAD_ADDRESS},
      {"read with a bad CRC", read, badCrc, MBERR_CRC_ERROR},
      {"read cut short", read, Frame{1, 0x03, 0x04, 0, 7, 0}, MBERR_DATA_LOST},
      {"single write echoed", single, single, MBERR_OK},
      {"single write, another value", single, singleOtherValue, MBERR_CRC_ERROR},
      {"multiple write", multiple, withCrc({1, 0x10, 0x00, 0x10, 0x00, 0x02}), MBERR_OK},
      {"multiple write, another station", multiple, withCrc({7, 0x10, 0x00, 0x10, 0x00, 0x02}), MBERR_BAD_ADDRESS},
      {"multiple write, another count", multiple, withCrc({1, 0x10, 0x00, 0x10, 0x00, 0x03}), MBERR_CRC_ERROR},
      {"multiple write, garbage", multiple, Frame{1, 0x10, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, MBERR_CRC_ERROR},
      {"unknown request", withCrc({1, 0x04, 0, 0, 0, 1}), Frame(8, 0), MBERR_BAD_REQUEST},
  };
  // Each reply is judged against its own request with both lengths passed, so a read reply cut to
  // 8 of its 9 bytes gives data lost.
  for (const Case& c : cases) {
    EXPECT_EQ(MbCheckReply(c.request.data(), int(c.request.size()), c.reply.data(), int(c.reply.size())), c.expected)
        << c.what;
  }
  // Two registers read: station, function and count, four data bytes and the CRC, 3 + 4 + 2 = 9; a
  // multiple write's reply is its 6-byte header and CRC, 8.
  EXPECT_EQ(MbReplyLength(read.data(), int(read.size())), 9);
  EXPECT_EQ(MbReplyLength(multiple.data(), int(multiple.size())), 8);
}

}  // namespace
