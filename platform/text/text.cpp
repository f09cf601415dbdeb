#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 when `lead` cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Length of the valid UTF-8 character at text[at], 0 when there is none (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t validCharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const std::size_t n = sequenceLength(byte(0));
  if (n == 0 || at + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  if (n == 3 && byte(0) == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
  if (n == 3 && byte(0) == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
  if (n == 4 && byte(0) == 0xF0 && byte(1) < 0x90) return 0;   // overlong
  if (n == 4 && byte(0) == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
  return n;
}

// One conversion with a converter of its own (iconv_t is not shareable between threads).
// Returns 0, TEXT_ERR_NO_CODEC, or `invalid` with `*failedAt` set.
int convert(const char* to, const char* from, std::string_view in, std::string* out, std::size_t* failedAt,
            int invalid) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return TEXT_ERR_NO_CODEC;
  std::string result;
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char chunk[1024];
  int rc = 0;
  while (srcLeft > 0) {
    char* dst = chunk;
    std::size_t dstLeft = sizeof chunk;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    result.append(chunk, dst - chunk);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ: a sequence the source cannot hold or the target cannot take;
      // EINVAL: the input ends inside a character.
      rc = invalid;
      if (failedAt) *failedAt = static_cast<std::size_t>(src - in.data());
      break;
    }
  }
  iconv_close(cd);
  if (rc == 0 && out) *out = std::move(result);
  return rc;
}

}  // namespace

std::size_t Utf8FitLength(std::string_view text, std::size_t capacity) {
  if (text.size() <= capacity) return text.size();
  std::size_t n = capacity;
  // text[n] is the first byte left out: back off over continuation bytes to the start of its
  // character, at most three of them (a longer run is not one character).
  for (int k = 0; k < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++k) --n;
  if ((static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) return capacity;
  // Only a real character is kept whole; if its lead byte is not one, cut where asked.
  if (n < capacity && validCharacterAt(text, n) == 0) return capacity;
  return n;
}

long CopyUtf8ToBuffer(std::string_view text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return -1;
  std::size_t n = Utf8FitLength(text, size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<long>(n);
}

bool IsValidUtf8(std::string_view text) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  for (std::size_t at = 0; at < text.size();) {
    // A run of ASCII, most of a file, is passed over eight bytes at a time.
    uint64_t word = 0;
    while (at + sizeof word <= text.size() && (std::memcpy(&word, text.data() + at, sizeof word), (word & kHighBits) == 0))
      at += sizeof word;
    if (at == text.size()) break;
    std::size_t n = validCharacterAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string OneLineExcerpt(std::string_view text, std::size_t maxBytes) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = validCharacterAt(text, at);
    const auto c = static_cast<unsigned char>(text[at]);
    const std::string_view piece = n == 0 ? "?" : c < 0x20 || c == 0x7F ? " " : text.substr(at, n);
    if (out.size() + piece.size() > maxBytes) return out + "...";
    out += piece;
    at += n == 0 ? 1 : n;
  }
  return out;
}

std::size_t GbkFitLength(std::string_view gbk, std::size_t capacity) {
  std::size_t at = 0;
  while (at < gbk.size()) {
    const auto lead = static_cast<unsigned char>(gbk[at]);
    const std::size_t width = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (at + width > capacity) break;
    at += width;
  }
  return at;
}

bool GbkReadsAsUtf8(std::string_view gbk) {
  for (char c : gbk)
    if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(gbk);
  return false;
}

int Utf8ToGbk(std::string_view utf8, std::string* gbk, std::size_t* failedAt) {
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t n = validCharacterAt(utf8, at);
    if (n == 0) {
      if (failedAt) *failedAt = at;
      return TEXT_ERR_NOT_UTF8;
    }
    at += n;
  }
  return convert("GBK", "UTF-8", utf8, gbk, failedAt, TEXT_ERR_NOT_IN_GBK);
}

int GbkToUtf8(std::string_view gbk, std::string* utf8, std::size_t* failedAt) {
  return convert("UTF-8", "GBK", gbk, utf8, failedAt, TEXT_ERR_NOT_GBK);
}

int DecodeFileText(std::string_view bytes, std::string* utf8) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  if (IsValidUtf8(bytes)) {
    if (utf8) utf8->assign(bytes);
    return 0;
  }
  return GbkToUtf8(bytes, utf8);
}
