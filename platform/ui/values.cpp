// Numbers in data types, their text, and the error texts.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text.h"
#include "platform/ui/internal.h"

namespace tvx::ui::detail {

namespace {
// Double to int64 without undefined behaviour for values out of range or not a number.
int64_t toInt64(double v) {
  // A NaN has no integer value, so it is read as 0.
  if (std::isnan(v)) return 0;
  // 9.2e18 lies just below INT64_MAX (about 9.22e18), so every value that reaches the cast fits in
  // int64_t, and larger ones saturate.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}
}  // namespace

bool isIntegerType(int dataType) {
  // Every type except double, float and string counts as an integer, including unknown type codes.
  return dataType != VAL_DOUBLE && dataType != VAL_FLOAT && dataType != VAL_STRING;
}

double coerce(int dataType, double v) {
  // Integer types keep the low bits of the value truncated toward zero and reinterpret them at
  // their width. For example, 200 as VAL_CHAR gives uint8 200, read as int8 -56, and 2.7 gives 2.
  const auto bits = static_cast<uint64_t>(toInt64(v));
  switch (dataType) {
    case VAL_CHAR: return static_cast<int8_t>(static_cast<uint8_t>(bits));
    case VAL_UNSIGNED_CHAR: return static_cast<uint8_t>(bits);
    case VAL_SHORT_INTEGER: return static_cast<int16_t>(static_cast<uint16_t>(bits));
    case VAL_UNSIGNED_SHORT_INTEGER: return static_cast<uint16_t>(bits);
    case VAL_INTEGER: return static_cast<int32_t>(static_cast<uint32_t>(bits));
    case VAL_UNSIGNED_INTEGER: return static_cast<uint32_t>(bits);
    case VAL_INT64: return static_cast<double>(static_cast<int64_t>(bits));
    // Floats are rounded to single precision but kept as a double. Doubles, strings and unknown
    // types pass through unchanged.
    case VAL_FLOAT: return static_cast<float>(v);
    default: return v;
  }
}

// A person's entry is held to the limits set on the control or cell, then to what its data type
// can hold, and only then converted: 70000 in an unsigned 16-bit cell is its maximum, 65535,
// never the 4464 that a C conversion would make of it.
double holdEntry(int dataType, const std::optional<double>& min, const std::optional<double>& max, double v) {
  // The control's own limits come first, so a limit wider than the type is then narrowed by the
  // type's range below.
  if (min && v < *min) v = *min;
  if (max && v > *max) v = *max;
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  switch (dataType) {
    case VAL_CHAR: lo = INT8_MIN; hi = INT8_MAX; break;
    case VAL_UNSIGNED_CHAR: lo = 0; hi = UINT8_MAX; break;
    case VAL_SHORT_INTEGER: lo = INT16_MIN; hi = INT16_MAX; break;
    case VAL_UNSIGNED_SHORT_INTEGER: lo = 0; hi = UINT16_MAX; break;
    case VAL_INTEGER: lo = INT32_MIN; hi = INT32_MAX; break;
    case VAL_UNSIGNED_INTEGER: lo = 0; hi = UINT32_MAX; break;
    case VAL_FLOAT: lo = -std::numeric_limits<float>::max(); hi = std::numeric_limits<float>::max(); break;
    default: break;   // 64-bit integers are held to their range by the conversion itself
  }
  // A NaN fails both comparisons and passes through, and coerce then turns it into 0 for integer
  // types.
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return coerce(dataType, v);
}

std::string formatNumber(double v, int dataType, int format, int precision) {
  char buf[64];
  if (format == VAL_HEX_FORMAT && isIntegerType(dataType)) {
    // Integers narrower than 64 bits show their low 32 bits, so -1 in a VAL_INTEGER or VAL_CHAR
    // field prints FFFFFFFF.
    const uint64_t mask = dataType == VAL_INT64 ? ~uint64_t(0) : uint64_t(0xFFFFFFFF);
    std::snprintf(buf, sizeof buf, "%" PRIX64, static_cast<uint64_t>(toInt64(v)) & mask);
  } else if (isIntegerType(dataType)) {
    std::snprintf(buf, sizeof buf, "%" PRId64, toInt64(v));
  } else {
    // Precision is clamped to 0..15, so -3 gives no decimals and 20 gives 15.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 15), v);
  }
  return buf;
}

bool parseNumber(const std::string& text, double* v) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  // strtod skips leading whitespace. Empty or non-numeric text leaves end at s and is rejected.
  double d = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *v = d;
  return true;
}

int copyText(const std::string& text, char* out, std::size_t size) {
  // Any negative result from the copy is reported as UIE_BUFFER_TOO_SMALL, and every other result
  // as success.
  return CopyUtf8ToBuffer(text, out, size) < 0 ? UIE_BUFFER_TOO_SMALL : 0;
}

// Lines are appended to what `lines` already holds. Empty text adds none, and a final newline adds
// no empty line, so "a\r\nb\n" gives "a" and "b", while "\n" gives one empty line.
void splitLines(const std::string& text, std::vector<std::string>* lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines->push_back(text.substr(start));
      break;
    }
    std::size_t end = nl;
    // Only a carriage return directly before the newline is removed, so CRLF and LF text split
    // alike.
    if (end > start && text[end - 1] == '\r') --end;
    lines->push_back(text.substr(start, end - start));
    start = nl + 1;
  }
}

}  // namespace tvx::ui::detail

const char* GetUILErrorString(int errorCode) {
  switch (errorCode) {
    case UIE_NO_ERROR: return "No error";
    case UIE_NOT_INITIALISED: return "The user interface has not been started";
    case UIE_BAD_PANEL_HANDLE: return "No such panel";
    case UIE_BAD_CONTROL: return "No such control on the panel";
    case UIE_BAD_ATTRIBUTE: return "The attribute does not apply here";
    case UIE_BAD_VALUE: return "Value not allowed";
    case UIE_INDEX_OUT_OF_RANGE: return "Index out of range";
    case UIE_FILE_NOT_FOUND: return "Panel file not found";
    case UIE_BAD_FILE_FORMAT: return "Panel file is not well formed";
    case UIE_PANEL_NOT_FOUND: return "Panel not found in the panel file";
    case UIE_CALLBACK_NOT_FOUND: return "A callback named in the panel file has no function";
    case UIE_BAD_MENU_BAR: return "No such menu bar";
    case UIE_BAD_MENU_ITEM: return "No such menu item";
    case UIE_WRONG_CONTROL_KIND: return "The operation does not apply to this kind of control";
    case UIE_BUFFER_TOO_SMALL: return "Buffer too small";
    case UIE_NOT_MAIN_THREAD: return "Only the main thread may do this";
    case UIE_BAD_PLOT: return "No such plot";
    case UIE_NO_VIEW: return "No view to show the user interface";
    case UIE_NOT_OPERABLE: return "The control cannot be operated now";
    // Codes not listed here, including positive ones, all get this text.
    default: return "Unknown user-interface error";
  }
}
