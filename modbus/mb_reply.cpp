/*
 * Judges a reply against the request it answers, taking the expected length from the request's
 * function and register count.
 */
#include "modbus/mb_reply.h"

namespace {

// CRC over all but the last two bytes, stored low byte then high byte.
bool crcMatches(const unsigned char* frame, int length) {
  uint16_t crc = Funct_CRC16(frame, static_cast<uint16_t>(length - 2));
  return frame[length - 1] == (crc >> 8) && frame[length - 2] == (crc & 0xFF);
}

}  // namespace

int MbReplyLength(const unsigned char* request, int requestLength) {
  if (!request || requestLength < 8) return 0;
  switch (request[1]) {
    // Count from bytes 4 and 5, big-endian: a request for 10 registers expects 2 * 10 + 5 = 25
    // bytes.
    case 0x03: return 2 * (request[4] << 8 | request[5]) + 5;
    case 0x06:
    case 0x10: return 8;
    default: return 0;
  }
}

MbResult MbCheckReply(const unsigned char* request, int requestLength, const unsigned char* reply, int replyLength) {
  const int expected = MbReplyLength(request, requestLength);
  if (expected == 0) return MBERR_BAD_REQUEST;
  if (!reply || replyLength < expected) return MBERR_DATA_LOST;
  switch (request[1]) {
    case 0x03:
      if (reply[0] != request[0]) return MBERR_BAD_ADDRESS;
      return crcMatches(reply, expected) ? MBERR_OK : MBERR_CRC_ERROR;
    case 0x06:
      for (int i = 0; i < 8; ++i)
        if (reply[i] != request[i]) return MBERR_CRC_ERROR;
      return MBERR_OK;
    // Only 0x10 reaches here, since MbReplyLength returned 0 for any other function.
    default:  // 0x10
      if (reply[0] != request[0]) return MBERR_BAD_ADDRESS;
      if (!crcMatches(reply, 8)) return MBERR_CRC_ERROR;
      for (int i = 1; i < 6; ++i)
        if (reply[i] != request[i]) return MBERR_CRC_ERROR;
      return MBERR_OK;
  }
}
