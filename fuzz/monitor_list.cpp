// Monitor-list files: any bytes are read without harm, a refused file leaves the rows alone, and
// the rows of a file that was read come back from the file a save writes for them.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/text.h"
#include "status/monitor.h"
#include "status/status.h"

namespace {

bool sameRows(const std::vector<MonitorListRow>& a, const std::vector<MonitorListRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].reg != b[k].reg || a[k].name != b[k].name || a[k].type != b[k].type) return false;
  return true;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<MonitorListRow> marker{{1, "untouched", "0-UInt16"}};
  std::vector<MonitorListRow> rows = marker;
  int badLine = -1;
  if (MonitorListParse(bytes, &rows, &badLine) != MONLIST_OK) {
    if (!sameRows(rows, marker)) fuzz::Fail("a refused file changed the rows");
    if (badLine < 0) fuzz::Fail("a refused file names no line");
    return 0;
  }
  if (rows.size() > size_t(MONITOR_MAX_ROWS)) fuzz::Fail("more rows than the table holds");
  bool holdsCr = false;
  for (const MonitorListRow& row : rows) {
    if (row.name.empty() || row.type.empty()) fuzz::Fail("a row without a name or a type");
    holdsCr = holdsCr || row.name.find('\r') != std::string::npos || row.type.find('\r') != std::string::npos;
  }
  std::string written;
  int badRow = 0;
  // Texts that GBK cannot hold (from a UTF-8 file), or lines that the longer first word makes too
  // long, are refused by the save; everything else must be written.
  if (MonitorListFormat(rows, &written, &badRow) != MONLIST_OK) {
    if (badRow < 1 || badRow > int(rows.size())) fuzz::Fail("a refused save names no row");
    return 0;
  }
  // GBK bytes that happen to form valid UTF-8 are read as UTF-8: the one ambiguity of the format.
  if (!isAscii(written) && IsValidUtf8(written)) return 0;
  std::vector<MonitorListRow> again;
  if (MonitorListParse(written, &again, &badLine) != MONLIST_OK) fuzz::Fail("a written file cannot be read");
  // A lone CR inside a text is written as a blank, like a line break, which may move where the
  // name ends; the file written then is the one that is kept.
  if (!holdsCr && !sameRows(again, rows)) fuzz::Fail("the rows do not come back from the written file");
  std::string rewritten;
  if (MonitorListFormat(again, &rewritten, &badRow) != MONLIST_OK || rewritten != written)
    fuzz::Fail("a written file read and written again changes");
  return 0;
}
