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
  for (const MonitorListRow& row : rows) {
    if (row.name.empty() || row.type.empty()) fuzz::Fail("a row without a name or a type");
    if (!IsValidUtf8(row.name) || !IsValidUtf8(row.type)) fuzz::Fail("a text handed on is not UTF-8");
  }
  std::string written;
  int badRow = 0;
  // Only a line that the longer first word ("ModbusAddr") makes too long is refused by the save;
  // everything else must be written, whatever its characters.
  if (const MonitorListProblem problem = MonitorListFormat(rows, &written, &badRow); problem != MONLIST_OK) {
    if (problem != MONLIST_LINE_TOO_LONG) fuzz::Fail("a save of rows that were read is refused");
    if (badRow < 1 || badRow > int(rows.size())) fuzz::Fail("a refused save names no row");
    return 0;
  }
  std::vector<MonitorListRow> again;
  if (MonitorListParse(written, &again, &badLine) != MONLIST_OK) fuzz::Fail("a written file cannot be read");
  if (!sameRows(again, rows)) fuzz::Fail("the rows do not come back from the written file");
  std::string rewritten;
  if (MonitorListFormat(again, &rewritten, &badRow) != MONLIST_OK || rewritten != written)
    fuzz::Fail("a written file read and written again changes");
  return 0;
}
