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

// Both names in GBK when GBK holds them, else both in UTF-8: a file is read in one encoding.
// GBK bytes that happen to form valid UTF-8 would read back as other characters, so such names
// are kept in UTF-8 too.
void NamesForFile(const GraphFile& graph, std::string* name1, std::string* name2) {
  std::string gbk1, gbk2;
  if (Utf8ToGbk(graph.ch1Name, &gbk1) == 0 && Utf8ToGbk(graph.ch2Name, &gbk2) == 0) {
    gbk1.resize(GbkFitLength(gbk1, GRAPH_MAX_NAME));
    gbk2.resize(GbkFitLength(gbk2, GRAPH_MAX_NAME));
    // The rest of the file is ASCII: it reads as UTF-8 exactly when both names do.
    if (!GbkReadsAsUtf8(gbk1 + "\n" + gbk2)) {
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
  // The next line; false at the end, or for a line longer than the format allows or holding
  // a control character (a lone CR, a NUL), which no reader takes in one piece.
  bool next(std::string_view* line, bool* bad) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    *bad = text.size() > GRAPH_MAX_LINE;
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') *bad = true;
    *line = text;
    return !*bad;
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

// The third word of "<key> = <value> [rest]" (the first two may be any words), and in `*rest` the
// text after the blanks that follow it.
std::string_view ThirdWord(std::string_view line, std::string_view* rest = nullptr) {
  std::size_t at = 0;
  Word(line, &at);
  Word(line, &at);
  const std::string_view value = Word(line, &at);
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (rest) *rest = line.substr(at);
  return value;
}

bool ParseValue(std::string_view line, long long lowest, long long highest, long long* value,
                std::string_view* rest = nullptr) {
  return ParseInteger(ThirdWord(line, rest), lowest, highest, value);
}

bool ParseTimeBase(std::string_view line, float* value) {
  const std::string_view number = ThirdWord(line);
  if (number.empty()) return false;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), *value, std::chars_format::fixed);
  return ec == std::errc() && end == number.data() + number.size() && std::isfinite(*value) &&
         *value >= kMinTimeBase && *value <= kMaxTimeBase;
}

bool DecodeName(std::string_view raw, bool utf8, std::string* name) {
  if (raw.size() > GRAPH_MAX_NAME) return false;
  if (utf8) {
    name->assign(raw);
    return true;
  }
  return GbkToUtf8(raw, name) == 0;
}

// The keys in the order in which a line is searched for them; each handles one line only.
enum Key { CH1, CH2, WAIT, RATE, TIME, COUNT, STEP, TUNING, CH1_DATA, CH2_DATA, KEY_COUNT };
constexpr std::string_view kKeys[KEY_COUNT] = {"ch1 =",     "ch2 =",    "waitrime_ms", "smplerate",  "scope_time",
                                               "sampleNum", "steptest", "[Mb_data]",   "[ch1_data]", "[ch2_data]"};
constexpr long long kDefaultSamples = 400;  // the count of a file that gives none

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
  GraphFile g = *graph;
  bool pending[KEY_COUNT];
  std::fill(std::begin(pending), std::end(pending), true);
  long long count = kDefaultSamples;
  std::string_view line;
  bool bad = false;
  // Reads the `n` lines of a section, whatever they hold, each with a number as its third word.
  auto section = [&](std::size_t n, long long lowest, long long highest, auto store) {
    for (std::size_t j = 0; j < n; ++j) {
      long long v = 0;
      if (!lines.next(&line, &bad) || !ParseValue(line, lowest, highest, &v)) return false;
      store(j, v);
    }
    return true;
  };
  while (lines.next(&line, &bad)) {
    int key = 0;
    while (key < KEY_COUNT && !(pending[key] && line.find(kKeys[key]) != std::string_view::npos)) ++key;
    if (key == KEY_COUNT) continue;  // a line that holds no key still to come
    pending[key] = false;
    long long v = 0;
    std::string_view name;
    bool ok = true;
    switch (key) {
      case CH1:
      case CH2:
        ok = ParseValue(line, 0, kMaxSetting, &v, &name) &&
             DecodeName(name, utf8, key == CH1 ? &g.ch1Name : &g.ch2Name);
        (key == CH1 ? g.ch1Signal : g.ch2Signal) = static_cast<int>(v);
        break;
      case WAIT:
      case RATE:
        ok = ParseValue(line, 0, kMaxSetting, &v);
        (key == WAIT ? g.passWaitMs : g.interval) = static_cast<int>(v);
        break;
      case TIME:
        ok = ParseTimeBase(line, &g.timeBase);
        break;
      case COUNT:
        ok = ParseValue(line, 1, GRAPH_MAX_SAMPLES, &count);
        break;
      case STEP:
        ok = ParseValue(line, 0, 1, &v);
        g.stepTest = v == 1;
        break;
      case TUNING:
        ok = section(GRAPH_TUNING_COUNT, 0, 0xFFFF, [&](std::size_t j, long long w) {
          g.tuning[j] = static_cast<uint16_t>(w);
        });
        break;
      default: {
        std::vector<int32_t>& samples = key == CH1_DATA ? g.ch1 : g.ch2;
        samples.resize(static_cast<std::size_t>(count));
        ok = section(samples.size(), INT32_MIN, INT32_MAX, [&](std::size_t j, long long s) {
          samples[j] = static_cast<int32_t>(s);
        });
      }
    }
    if (!ok) return GRAPHFILE_BAD_FORMAT;
  }
  // Both channels, of one count: anything else would draw traces in part from an older capture.
  if (bad || pending[CH1_DATA] || pending[CH2_DATA] || g.ch1.size() != g.ch2.size()) return GRAPHFILE_BAD_FORMAT;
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
      std::snprintf(text, sizeof text, LangText("Load Fail! Cannot read %s: %s", "读取失败！无法读取 %s：%s"), path,
                    GetGeneralErrorString(lastReadResult));
      return text;
    case GRAPHFILE_CANNOT_WRITE: {
      const char* step = lastWriteStep == FILE_REPLACE_OPEN    ? LangText("created", "创建")
                         : lastWriteStep == FILE_REPLACE_WRITE ? LangText("written", "写入")
                         : lastWriteStep == FILE_REPLACE_CLOSE ? LangText("closed", "关闭")
                                                               : LangText("put in place", "替换");
      std::snprintf(text, sizeof text, LangText("Save Fail! %s could not be %s: %s", "保存失败！%s 无法%s：%s"), path, step,
                    FileReplaceErrorText(lastWriteStep, lastWriteErrno));
      return text;
    }
    case GRAPHFILE_BAD_CONTENT:
      return LangText("Save Fail! There is no capture to save.", "保存失败！没有可保存的波形。");
    default:
      return path;
  }
}
