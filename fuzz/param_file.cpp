// The parameter-file reader: any bytes are read without harm; a refused file leaves the caller's
// words as they were; an accepted file writes back as the same words, byte for byte in the plain
// layout, and with a CR put back before each LF in the line-end translated form.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "params/params.h"

namespace {

constexpr uint16_t Untouched(int r) { return static_cast<uint16_t>(0xA5C3 ^ (r * 7919)); }

std::string WithCrBeforeEachLf(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = fuzz::TempPath("in.qvcfg"), out = fuzz::TempPath("out.qvcfg");
  fuzz::WriteFile(in, data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);

  uint16_t words[PARAM_REG_COUNT];
  for (int r = 0; r < PARAM_REG_COUNT; ++r) words[r] = Untouched(r);
  const int result = PA_ReadParamFile(in.c_str(), words);
  if (result != PAFILE_OK) {
    if (result != PAFILE_BAD_LAYOUT) fuzz::Fail("a readable plain file is reported as unreadable");
    if (size == static_cast<size_t>(PA_FILE_BYTES)) fuzz::Fail("a file of 2200 bytes is refused");
    for (int r = 0; r < PARAM_REG_COUNT; ++r)
      if (words[r] != Untouched(r)) fuzz::Fail("a refused file changed the words");
    return 0;
  }
  if (size < static_cast<size_t>(PA_FILE_BYTES)) fuzz::Fail("a short file is accepted");

  if (PA_WriteParamFile(out.c_str(), words) != PAFILE_OK) fuzz::Fail("the words read cannot be written");
  const std::string written = fuzz::ReadFile(out);
  if (written.size() != static_cast<size_t>(PA_FILE_BYTES)) fuzz::Fail("a written file is not 2200 bytes");
  if (size == static_cast<size_t>(PA_FILE_BYTES) ? written != input : WithCrBeforeEachLf(written) != input)
    fuzz::Fail("the file does not come back");

  uint16_t again[PARAM_REG_COUNT] = {};
  if (PA_ReadParamFile(out.c_str(), again) != PAFILE_OK || std::memcmp(again, words, sizeof words) != 0)
    fuzz::Fail("a written file does not read back as the same words");
  return 0;
}
