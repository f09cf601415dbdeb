// The reply checks of the Modbus link: any bytes are judged without reading past the reply, the
// reply a drive would send is accepted, and a reply with any one byte changed is refused.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modbus/mb_reply.h"

namespace {

void putCrc(std::vector<unsigned char>& frame) {
  uint16_t crc = Funct_CRC16(frame.data(), static_cast<uint16_t>(frame.size()));
  frame.push_back(static_cast<unsigned char>(crc & 0xFF));
  frame.push_back(static_cast<unsigned char>(crc >> 8));
}

}  // namespace

// Input: station, function choice, first register (2 bytes), count, then the reply's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const unsigned char station = data[0];
  const unsigned char function = data[1] % 3 == 0 ? 0x03 : data[1] % 3 == 1 ? 0x06 : 0x10;
  const int count = 1 + data[4] % (function == 0x10 ? 100 : 125);
  std::vector<unsigned char> request = {station, function, data[2], data[3]};
  if (function == 0x06) {
    request.insert(request.end(), {data[4], data[5]});
  } else {
    request.insert(request.end(), {static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count & 0xFF)});
    if (function == 0x10) {
      request.push_back(static_cast<unsigned char>(2 * count));
      request.insert(request.end(), 2 * count, 0x5A);
    }
  }
  putCrc(request);

  // The fuzzer's bytes as the reply, in a buffer of exactly their size.
  std::vector<unsigned char> reply(data + 6, data + size);
  MbResult r = MbCheckReply(request.data(), int(request.size()), reply.data(), int(reply.size()));
  if (r != MBERR_OK && r != MBERR_BAD_ADDRESS && r != MBERR_CRC_ERROR && r != MBERR_DATA_LOST)
    fuzz::Fail("a result that no reply can give");

  // The drive's own reply, with the fuzzer's bytes as the read's data.
  std::vector<unsigned char> good;
  if (function == 0x03) {
    good = {station, 0x03, static_cast<unsigned char>(2 * count)};
    for (int k = 0; k < 2 * count; ++k) good.push_back(k < int(reply.size()) ? reply[k] : 0);
    putCrc(good);
  } else if (function == 0x06) {
    good = request;
  } else {
    good.assign(request.begin(), request.begin() + 6);
    putCrc(good);
  }
  if (int(good.size()) != MbReplyLength(request.data(), int(request.size())))
    fuzz::Fail("the reply length differs from the drive's reply");
  if (MbCheckReply(request.data(), int(request.size()), good.data(), int(good.size())) != MBERR_OK)
    fuzz::Fail("the drive's reply is refused");
  // One byte changed, anywhere: the CRC (or the echo) must catch it.
  size_t at = (data[2] << 8 | data[3]) % good.size();
  std::vector<unsigned char> changed = good;
  changed[at] ^= static_cast<unsigned char>(data[5] | 1);
  if (MbCheckReply(request.data(), int(request.size()), changed.data(), int(changed.size())) == MBERR_OK)
    fuzz::Fail("a reply with a changed byte is accepted");
  if (MbCheckReply(request.data(), int(request.size()), good.data(), int(good.size()) - 1) != MBERR_DATA_LOST)
    fuzz::Fail("a short reply is not reported as data lost");
  return 0;
}
