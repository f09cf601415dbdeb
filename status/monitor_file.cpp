// Monitor-list files (*.qvmnt): the register, name and type text of every monitor row, one line
// each, "ModbusAddr = <register> Name = <name> DataType = <type>", in GBK (in UTF-8 when
// GBK cannot hold a text). A file is read and checked whole
// before the table changes, and replaced whole or not at all, so neither a bad file nor a failed
// write loses a list.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "platform/text.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "status/monitor.h"
#include "status/status.h"

namespace {

constexpr std::string_view kNameMark = " Name = ";
constexpr std::string_view kTypeMark = " DataType = ";
constexpr const char* kUnnamed = "rsvd";  // the name the system gives a register without one
// A largest file: 200 rows of the longest line, with CR LF line ends and a byte-order mark.
constexpr size_t kMaxFileBytes = MONITOR_MAX_ROWS * (MONITOR_LIST_MAX_LINE + 2) + 3;

char MonitorListPath[MAX_PATHNAME_LEN] = "";  // the path chosen in the last save or load dialog

// Splits at LF; the part after a final LF is no line. A CR before the LF belongs to the line end.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

MonitorListProblem parseLine(std::string_view line, MonitorListRow* row) {
  // A CR that ends no line is no part of a text: a save would not write it back as it was.
  if (line.find('\r') != std::string_view::npos) return MONLIST_BAD_LINE;
  // The word before the first "=" may be any word; the register follows it, then " Name = ".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return MONLIST_BAD_LINE;
  const size_t nameMark = line.find(kNameMark, equals + 1);
  if (nameMark == std::string_view::npos) return MONLIST_BAD_LINE;
  const size_t nameStart = nameMark + kNameMark.size();
  // The name may hold blanks and even the marks: it runs to the last " DataType = ".
  const size_t typeMark = line.rfind(kTypeMark);
  if (typeMark == std::string_view::npos || typeMark <= nameStart) return MONLIST_BAD_LINE;
  const std::string_view type = line.substr(typeMark + kTypeMark.size());
  if (type.empty()) return MONLIST_BAD_LINE;

  const std::string_view digits = trimBlanks(line.substr(equals + 1, nameMark - equals - 1));
  unsigned long reg = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), reg);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || ec != std::errc() ||
      end != digits.data() + digits.size() || reg > 65535)
    return MONLIST_BAD_REGISTER;
  row->reg = static_cast<uint16_t>(reg);
  row->name.assign(line.substr(nameStart, typeMark - nameStart));
  row->type.assign(type);
  return MONLIST_OK;
}

// A text as it goes into a line: a line break inside it would split the row in two.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

void tellLoadRefused(const MonitorListProblem problem, int line) {
  char detail[256];
  switch (problem) {
    case MONLIST_NOT_TEXT:
      std::snprintf(detail, sizeof detail, "%s", LangText("The file is not text in GBK or UTF-8.", "文件不是 GBK 或 UTF-8 文本。"));
      break;
    case MONLIST_TOO_MANY_ROWS:
      std::snprintf(detail, sizeof detail, LangText("The file holds more than %d rows.", "文件超过 %d 行。"), MONITOR_MAX_ROWS);
      break;
    case MONLIST_TOO_LARGE:
      std::snprintf(detail, sizeof detail,
                    LangText("The file is larger than a monitor list of %d rows can be.", "文件大于 %d 行的监控列表。"),
                    MONITOR_MAX_ROWS);
      break;
    case MONLIST_LINE_TOO_LONG:
      std::snprintf(detail, sizeof detail, LangText("Line %d is longer than %d bytes.", "第 %d 行超过 %d 字节。"), line,
                    MONITOR_LIST_MAX_LINE);
      break;
    case MONLIST_BAD_REGISTER:
      std::snprintf(detail, sizeof detail,
                    LangText("Line %d: the register is not a number from 0 to 65535.", "第 %d 行：寄存器地址不是 0 至 65535 的数。"),
                    line);
      break;
    default:
      std::snprintf(detail, sizeof detail,
                    LangText("Line %d is not of the form \"ModbusAddr = <register> Name = <name> DataType = <type>\".",
                             "第 %d 行不是 \"ModbusAddr = <地址> Name = <名称> DataType = <类型>\" 的格式。"),
                    line);
      break;
  }
  const std::string text = std::string("文件格式错误!\n") + detail + "\n" +
                           LangText("The monitor table was not changed.", "监控表格未改变。");
  MessagePopup("错误", text.c_str());
}

void tellFileError(const char* what, const char* path, const char* reason) {
  char text[MAX_PATHNAME_LEN + 256];
  std::snprintf(text, sizeof text, what, path, reason);
  MessagePopup("错误", text);
}

}  // namespace

MonitorListProblem MonitorListParse(std::string_view bytes, std::vector<MonitorListRow>* rows, int* badLine) {
  *badLine = 0;
  std::string text;
  if (bytes.find('\0') != std::string_view::npos || DecodeFileText(bytes, &text) != 0) return MONLIST_NOT_TEXT;
  // Line lengths are those of the file's own bytes; CR and LF are the same bytes in both codes.
  const std::vector<std::string_view> rawLines = splitLines(bytes);
  if (rawLines.size() > size_t(MONITOR_MAX_ROWS)) return MONLIST_TOO_MANY_ROWS;
  for (size_t k = 0; k < rawLines.size(); ++k) {
    if (rawLines[k].size() > size_t(MONITOR_LIST_MAX_LINE)) {
      *badLine = int(k + 1);
      return MONLIST_LINE_TOO_LONG;
    }
  }
  std::vector<MonitorListRow> parsed;
  const std::vector<std::string_view> lines = splitLines(text);
  for (size_t k = 0; k < lines.size(); ++k) {
    MonitorListRow row;
    if (const MonitorListProblem problem = parseLine(lines[k], &row); problem != MONLIST_OK) {
      *badLine = int(k + 1);
      return problem;
    }
    parsed.push_back(std::move(row));
  }
  rows->swap(parsed);
  return MONLIST_OK;
}

MonitorListProblem MonitorListFormat(const std::vector<MonitorListRow>& rows, std::string* bytes, int* badRow) {
  *badRow = 0;
  std::vector<std::string> lines;
  for (size_t k = 0; k < rows.size(); ++k) {
    std::string name = oneLine(rows[k].name);
    // A line with an empty name would make the whole file unreadable.
    if (name.empty()) name = kUnnamed;
    lines.push_back("ModbusAddr = " + std::to_string(rows[k].reg) + std::string(kNameMark) + name +
                    std::string(kTypeMark) + oneLine(rows[k].type));
    if (!IsValidUtf8(lines.back())) {
      *badRow = int(k + 1);
      return MONLIST_NOT_UTF8;
    }
  }
  // GBK, the format's encoding, when GBK holds every text and the file reads back as GBK; otherwise the file is UTF-8, so that no name comes back changed.
  std::vector<std::string> gbkLines(lines.size());
  std::string gbkAll;
  bool gbk = true;
  for (size_t k = 0; gbk && k < lines.size(); ++k) {
    gbk = Utf8ToGbk(lines[k], &gbkLines[k]) == 0;
    gbkAll += gbkLines[k] + '\n';
  }
  if (gbk && !GbkReadsAsUtf8(gbkAll)) lines.swap(gbkLines);
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].size() > size_t(MONITOR_LIST_MAX_LINE)) {
      *badRow = int(k + 1);
      return MONLIST_LINE_TOO_LONG;
    }
    out += lines[k];
    out += '\n';
  }
  bytes->swap(out);
  return MONLIST_OK;
}

int SaveMonitorParaToFile() {
  if (MonitorRowCount() < 1) {
    MessagePopup("错误", "表格中没有监视项!");
    return -1;
  }
  if (FileSelectPopup("", "*.qvmnt", "datafile", "Save the monitor parameter file to disk", VAL_SAVE_BUTTON, 0, 0, 1, 0,
                      MonitorListPath) == VAL_NO_FILE_SELECTED)
    return 0;
  std::string bytes;
  int badRow = 0;
  if (const MonitorListProblem problem = MonitorListFormat(MonitorListRows(), &bytes, &badRow); problem != MONLIST_OK) {
    char text[256];
    if (problem == MONLIST_LINE_TOO_LONG)
      std::snprintf(text, sizeof text, LangText("Row %d is too long for a monitor list file. Nothing was written.",
                                                "第 %d 行太长，无法存入监控列表文件。未写入任何内容。"),
                    badRow);
    else
      std::snprintf(text, sizeof text,
                    LangText("Row %d holds text that is not valid UTF-8. Nothing was written.",
                             "第 %d 行含有无效的 UTF-8 文本。未写入任何内容。"),
                    badRow);
    MessagePopup("错误", text);
    return -1;
  }
  if (const int step = ReplaceFileContents(MonitorListPath, bytes); step != 0) {
    tellFileError(LangText("Cannot write the monitor list file %s: %s", "无法写入监控列表文件 %s：%s"), MonitorListPath,
                  FileReplaceErrorText(step, errno));
    return -1;
  }
  MessagePopup("提示", "保存成功!");
  return 0;
}

int LoadMonitorParaFromFile() {
  const int chosen = FileSelectPopupEx("", "*.qvmnt", "datafile", "Read the monitor parameter file from the hard disk",
                                       VAL_LOAD_BUTTON, 0, 0, MonitorListPath);
  if (chosen == VAL_NO_FILE_SELECTED) return 0;
  std::string bytes;
  const int rc = chosen == VAL_EXISTING_FILE_SELECTED ? ReadSmallRegularFile(MonitorListPath, kMaxFileBytes, &bytes)
                                                      : UTIL_ERR_NOT_FOUND;
  if (rc == UTIL_ERR_TOO_LARGE) {
    tellLoadRefused(MONLIST_TOO_LARGE, 0);
    return -1;
  }
  if (rc != 0) {
    const char* reason = rc == UTIL_ERR_NOT_FOUND       ? LangText("no such file", "文件不存在")
                         : rc == UTIL_ERR_ACCESS_DENIED ? LangText("access denied", "没有读取权限")
                         : rc == UTIL_ERR_NOT_A_FILE    ? LangText("not a regular file", "不是普通文件")
                                                        : LangText("read failed", "读取失败");
    tellFileError(LangText("Cannot read the monitor list file %s: %s", "无法读取监控列表文件 %s：%s"), MonitorListPath,
                  reason);
    return -1;
  }
  std::vector<MonitorListRow> rows;
  int badLine = 0;
  if (const MonitorListProblem problem = MonitorListParse(bytes, &rows, &badLine); problem != MONLIST_OK) {
    tellLoadRefused(problem, badLine);
    return -1;
  }
  // One step for a running poll: its pass finds either the old rows or the new ones, never a mix.
  MonitorReplaceRows(rows);
  return 0;
}
