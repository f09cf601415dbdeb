// Graph data files: the writer, and the reader that checks a whole file before it hands it over.
#include "scope/graph_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "platform/text.h"
#include "platform/utility.h"

namespace {

// Settings (7), three headers, the registers and two channels of the longest capture, each line
// at most GRAPH_MAX_LINE bytes and CR LF, and a byte-order mark: a file larger than this is not
// a graph data file, and the reader never takes more into memory.
constexpr std::size_t kMaxFileBytes =
    3 + (7 + 3 + GRAPH_TUNING_COUNT + 2 * GRAPH_MAX_SAMPLES) * static_cast<std::size_t>(GRAPH_MAX_LINE + 2);

// Six decimals ("%f") carry time bases from a millionth of a millisecond; an upper bound keeps
// the line within GRAPH_MAX_LINE, far above any sample period a recorder has.
constexpr float kMinTimeBase = 0.000001f;
constexpr float kMaxTimeBase = 1000000.0f;

// Selector values, the pass wait and the interval come from 16-bit controls and registers.
constexpr long long kMaxSetting = 65535;

// Why the last read or write on this thread failed, for GraphFile_ErrorText.
thread_local int lastReadResult = 0;  // a UTIL_ERR_ code
thread_local int lastWriteStep = 0;   // a FILE_REPLACE_ step
thread_local int lastWriteErrno = 0;

const char* Text(const char* english, const char* chinese) { return LangID == LANGID_EN ? english : chinese; }

// The longest start of a GBK text that is at most `capacity` bytes and ends on a character.
std::size_t GbkFitLength(std::string_view gbk, std::size_t capacity) {
  std::size_t at = 0;
  while (at < gbk.size()) {
    const std::size_t width = static_cast<unsigned char>(gbk[at]) < 0x80 ? 1 : 2;
    if (at + width > capacity) break;
    at += width;
  }
  return at;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Both names in GBK when GBK holds them, else both in UTF-8: a file is read in one encoding.
// GBK bytes that happen to form valid UTF-8 would read back as other characters, so such names
// are kept in UTF-8 too.
void NamesForFile(const GraphFile& graph, std::string* name1, std::string* name2) {
  std::string gbk1, gbk2;
  if (Utf8ToGbk(graph.ch1Name, &gbk1) == 0 && Utf8ToGbk(graph.ch2Name, &gbk2) == 0) {
    gbk1.resize(GbkFitLength(gbk1, GRAPH_MAX_NAME));
    gbk2.resize(GbkFitLength(gbk2, GRAPH_MAX_NAME));
    // The rest of the file is ASCII: it reads as UTF-8 exactly when both names do.
    const bool readAsUtf8 = !(IsAscii(gbk1) && IsAscii(gbk2)) && IsValidUtf8(gbk1) && IsValidUtf8(gbk2);
    if (!readAsUtf8) {
      *name1 = std::move(gbk1);
      *name2 = std::move(gbk2);
      return;
    }
  }
  *name1 = graph.ch1Name.substr(0, Utf8FitLength(graph.ch1Name, GRAPH_MAX_NAME));
  *name2 = graph.ch2Name.substr(0, Utf8FitLength(graph.ch2Name, GRAPH_MAX_NAME));
}

bool Writable(const GraphFile& graph) {
  auto setting = [](int v) { return v >= 0 && v <= kMaxSetting; };
  const std::size_t n = graph.ch1.size();
  return n >= 1 && n <= GRAPH_MAX_SAMPLES && graph.ch2.size() == n && std::isfinite(graph.timeBase) &&
         graph.timeBase >= kMinTimeBase && graph.timeBase <= kMaxTimeBase && setting(graph.ch1Signal) &&
         setting(graph.ch2Signal) && setting(graph.passWaitMs) && setting(graph.interval);
}

// ---- Reading -------------------------------------------------------------------------------

// The lines of a file, each without its LF or CR LF.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : rest_(bytes) {}
  bool atEnd() const { return rest_.empty(); }
  // The next line; false at the end, or for a line longer than the format allows or holding
  // a control character (a lone CR, a NUL).
  bool next(std::string_view* line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() > GRAPH_MAX_LINE) return false;
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    *line = text;
    return true;
  }

 private:
  std::string_view rest_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of `line` from `*at`, which moves past it.
std::string_view Word(std::string_view line, std::size_t* at) {
  while (*at < line.size() && IsBlank(line[*at])) ++*at;
  const std::size_t start = *at;
  while (*at < line.size() && !IsBlank(line[*at])) ++*at;
  return line.substr(start, *at - start);
}

bool ParseInteger(std::string_view text, long long lowest, long long highest, long long* value) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value >= lowest && *value <= highest;
}

// "<key> = <integer>" and, when `rest` is given, the text after the blanks that follow the
// number (the signal name); otherwise nothing but blanks may follow.
bool ParseSetting(std::string_view line, std::string_view key, long long lowest, long long highest, long long* value,
                  std::string_view* rest = nullptr) {
  std::size_t at = 0;
  if (Word(line, &at) != key || Word(line, &at) != "=" || !ParseInteger(Word(line, &at), lowest, highest, value))
    return false;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (rest) {
    *rest = line.substr(at);
    return true;
  }
  return at == line.size();
}

bool ParseTimeBase(std::string_view line, float* value) {
  std::size_t at = 0;
  if (Word(line, &at) != "scope_time" || Word(line, &at) != "=") return false;
  const std::string_view number = Word(line, &at);
  if (!Word(line, &at).empty() || number.empty()) return false;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), *value, std::chars_format::fixed);
  return ec == std::errc() && end == number.data() + number.size() && std::isfinite(*value) &&
         *value >= kMinTimeBase && *value <= kMaxTimeBase;
}

// "<name>[<index>] = <value>" with the index it must carry.
bool ParseIndexed(std::string_view line, std::string_view name, int index, long long lowest, long long highest,
                  long long* value) {
  char key[32];
  std::snprintf(key, sizeof key, "%.*s[%d]", static_cast<int>(name.size()), name.data(), index);
  return ParseSetting(line, key, lowest, highest, value);
}

bool ParseHeader(std::string_view line, std::string_view header) {
  std::size_t at = 0;
  return Word(line, &at) == header && Word(line, &at).empty();
}

bool ParseSamples(LineReader& lines, std::string_view name, std::size_t count, std::vector<int32_t>* samples) {
  std::string header = "[" + std::string(name) + "]";
  std::string_view line;
  if (!lines.next(&line) || !ParseHeader(line, header)) return false;
  samples->resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    long long v = 0;
    if (!lines.next(&line) || !ParseIndexed(line, name, static_cast<int>(j), INT32_MIN, INT32_MAX, &v)) return false;
    (*samples)[j] = static_cast<int32_t>(v);
  }
  return true;
}

bool DecodeName(std::string_view raw, bool utf8, std::string* name) {
  if (raw.size() > GRAPH_MAX_NAME) return false;
  if (utf8) {
    name->assign(raw);
    return true;
  }
  return GbkToUtf8(raw, name) == 0;
}

}  // namespace

std::string GraphFile_Format(const GraphFile& graph) {
  std::string name1, name2;
  NamesForFile(graph, &name1, &name2);
  std::string out;
  out.reserve((6 + 3 + GRAPH_TUNING_COUNT + 2 * graph.ch1.size()) * 24);
  char line[96];
  auto put = [&](int length) { out.append(line, static_cast<std::size_t>(std::max(length, 0))); };
  put(std::snprintf(line, sizeof line, "ch1 = %d %s\n", graph.ch1Signal, name1.c_str()));
  put(std::snprintf(line, sizeof line, "ch2 = %d %s\n", graph.ch2Signal, name2.c_str()));
  put(std::snprintf(line, sizeof line, "waitrime_ms = %d\n", graph.passWaitMs));
  put(std::snprintf(line, sizeof line, "smplerate = %d\n", graph.interval));
  put(std::snprintf(line, sizeof line, "scope_time = %f\n", static_cast<double>(graph.timeBase)));
  put(std::snprintf(line, sizeof line, "sampleNum = %d\n", static_cast<int>(graph.ch1.size())));
  if (graph.stepTest) out += "steptest = 1\n";
  out += "[Mb_data]\n";
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i)
    put(std::snprintf(line, sizeof line, "Mb_data[%d] = %d\n", GRAPH_TUNING_FIRST + i, graph.tuning[i]));
  out += "[ch1_data]\n";
  for (std::size_t i = 0; i < graph.ch1.size(); ++i)
    put(std::snprintf(line, sizeof line, "ch1_data[%zu] = %d\n", i, graph.ch1[i]));
  out += "[ch2_data]\n";
  for (std::size_t i = 0; i < graph.ch2.size(); ++i)
    put(std::snprintf(line, sizeof line, "ch2_data[%zu] = %d\n", i, graph.ch2[i]));
  return out;
}

int GraphFile_Parse(std::string_view bytes, GraphFile* graph) {
  // One encoding for the whole file: its names are GBK unless every byte of it is UTF-8.
  const bool utf8 = IsValidUtf8(bytes);
  if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  LineReader lines(bytes);
  GraphFile g;
  std::string_view line, raw1, raw2;
  long long ch1 = 0, ch2 = 0, wait = 0, interval = 0, count = 0;
  const bool settings =
      lines.next(&line) && ParseSetting(line, "ch1", 0, kMaxSetting, &ch1, &raw1) && DecodeName(raw1, utf8, &g.ch1Name) &&
      lines.next(&line) && ParseSetting(line, "ch2", 0, kMaxSetting, &ch2, &raw2) && DecodeName(raw2, utf8, &g.ch2Name) &&
      lines.next(&line) && ParseSetting(line, "waitrime_ms", 0, kMaxSetting, &wait) &&
      lines.next(&line) && ParseSetting(line, "smplerate", 0, kMaxSetting, &interval) &&
      lines.next(&line) && ParseTimeBase(line, &g.timeBase) &&
      lines.next(&line) && ParseSetting(line, "sampleNum", 1, GRAPH_MAX_SAMPLES, &count);
  if (!settings) return GRAPHFILE_BAD_FORMAT;
  g.ch1Signal = static_cast<int>(ch1);
  g.ch2Signal = static_cast<int>(ch2);
  g.passWaitMs = static_cast<int>(wait);
  g.interval = static_cast<int>(interval);

  if (!lines.next(&line)) return GRAPHFILE_BAD_FORMAT;
  long long stepTest = 0;
  if (ParseSetting(line, "steptest", 0, 1, &stepTest) && !lines.next(&line)) return GRAPHFILE_BAD_FORMAT;
  g.stepTest = stepTest == 1;
  if (!ParseHeader(line, "[Mb_data]")) return GRAPHFILE_BAD_FORMAT;
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) {
    long long word = 0;
    if (!lines.next(&line) || !ParseIndexed(line, "Mb_data", GRAPH_TUNING_FIRST + i, 0, 0xFFFF, &word))
      return GRAPHFILE_BAD_FORMAT;
    g.tuning[i] = static_cast<uint16_t>(word);
  }
  const auto n = static_cast<std::size_t>(count);
  if (!ParseSamples(lines, "ch1_data", n, &g.ch1) || !ParseSamples(lines, "ch2_data", n, &g.ch2) || !lines.atEnd())
    return GRAPHFILE_BAD_FORMAT;
  *graph = std::move(g);
  return GRAPHFILE_OK;
}

int GraphFile_Write(const char* path, const GraphFile& graph) {
  if (!Writable(graph)) return GRAPHFILE_BAD_CONTENT;
  lastWriteStep = ReplaceFileContents(path, GraphFile_Format(graph));
  lastWriteErrno = errno;
  return lastWriteStep == 0 ? GRAPHFILE_OK : GRAPHFILE_CANNOT_WRITE;
}

int GraphFile_Read(const char* path, GraphFile* graph) {
  std::string bytes;
  lastReadResult = ReadSmallRegularFile(path, kMaxFileBytes, &bytes);
  if (lastReadResult == UTIL_ERR_TOO_LARGE) return GRAPHFILE_BAD_FORMAT;
  if (lastReadResult != 0) return GRAPHFILE_CANNOT_READ;
  return GraphFile_Parse(bytes, graph);
}

std::string GraphFile_ErrorText(int result, const char* path) {
  char text[1024];
  switch (result) {
    case GRAPHFILE_BAD_FORMAT:
      return "Load Fail!,format error!";
    case GRAPHFILE_CANNOT_READ:
      std::snprintf(text, sizeof text, Text("Load Fail! Cannot read %s: %s", "读取失败！无法读取 %s：%s"), path,
                    GetGeneralErrorString(lastReadResult));
      return text;
    case GRAPHFILE_CANNOT_WRITE: {
      const char* step = lastWriteStep == FILE_REPLACE_OPEN    ? Text("created", "创建")
                         : lastWriteStep == FILE_REPLACE_WRITE ? Text("written", "写入")
                         : lastWriteStep == FILE_REPLACE_CLOSE ? Text("closed", "关闭")
                                                               : Text("put in place", "替换");
      std::snprintf(text, sizeof text, Text("Save Fail! %s could not be %s: %s", "保存失败！%s 无法%s：%s"), path, step,
                    std::strerror(lastWriteErrno));
      return text;
    }
    case GRAPHFILE_BAD_CONTENT:
      return Text("Save Fail! There is no capture to save.", "保存失败！没有可保存的波形。");
    default:
      return path;
  }
}
