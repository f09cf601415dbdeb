// Graph data files on their own: the lines written, the whole-file check of the reader, the
// encodings of the signal names, and a failed write that must leave the old file whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/common.h"
#include "scope/graph_file.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

// "速度" in UTF-8 and in GBK.
const std::string kSpeed = "\xE9\x80\x9F\xE5\xBA\xA6";
const std::string kSpeedGbk = "\xCB\xD9\xB6\xC8";

GraphFile Sample(int samples) {
  GraphFile g;
  g.ch1Signal = 3;
  g.ch1Name = kSpeed + " fb";
  g.ch2Signal = 12;
  g.ch2Name = "Torque cmd";
  g.passWaitMs = 100;
  g.interval = 16;
  g.timeBase = 0.0625f;
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) g.tuning[i] = static_cast<uint16_t>(i == 99 ? 65535 : 7 * i);
  for (int i = 0; i < samples; ++i) {
    g.ch1.push_back(i == 1 ? -2147483647 - 1 : i * 3 - 50);
    g.ch2.push_back(i == 1 ? 2147483647 : -i);
  }
  return g;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class GraphFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LangID = LANGID_EN;
    dir = fs::temp_directory_path() / ("torvexa-graph-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(GraphFileTest, WritesTheLinesExistingInstallationsRead) {
  const GraphFile g = Sample(3);
  ASSERT_EQ(GraphFile_Write(path("a.qvgpd").c_str(), g), GRAPHFILE_OK);
  const std::string bytes = ReadBytes(dir / "a.qvgpd");
  std::string expected = "ch1 = 3 " + kSpeedGbk + " fb\n" +
                         "ch2 = 12 Torque cmd\n"
                         "waitrime_ms = 100\n"
                         "smplerate = 16\n"
                         "scope_time = 0.062500\n"
                         "sampleNum = 3\n"
                         "[Mb_data]\n";
  for (int i = 0; i < 100; ++i)
    expected += "Mb_data[" + std::to_string(600 + i) + "] = " + std::to_string(i == 99 ? 65535 : 7 * i) + "\n";
  expected +=
      "[ch1_data]\nch1_data[0] = -50\nch1_data[1] = -2147483648\nch1_data[2] = -44\n"
      "[ch2_data]\nch2_data[0] = 0\nch2_data[1] = 2147483647\nch2_data[2] = -2\n";
  EXPECT_EQ(bytes, expected);

  // Read back whole, and written again byte for byte.
  GraphFile back;
  ASSERT_EQ(GraphFile_Read(path("a.qvgpd").c_str(), &back), GRAPHFILE_OK);
  EXPECT_EQ(back, g);
  EXPECT_EQ(back.timeBase, 0.0625f);
  ASSERT_EQ(GraphFile_Write(path("b.qvgpd").c_str(), back), GRAPHFILE_OK);
  EXPECT_EQ(ReadBytes(dir / "b.qvgpd"), bytes);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A step test's file says so in one line after the sample count and reads back as a step test; a
// file without that line is a recording of signals (above), and a mark with another value is no
// graph file.
TEST_F(GraphFileTest, AStepTestsFileCarriesItsMarkAndReadsBackAsAStepTest) {
  GraphFile g = Sample(2);
  g.stepTest = true;
  const std::string text = GraphFile_Format(g);
  EXPECT_NE(text.find("\nsampleNum = 2\nsteptest = 1\n[Mb_data]\n"), std::string::npos) << text.substr(0, 140);
  GraphFile back;
  ASSERT_EQ(GraphFile_Parse(text, &back), GRAPHFILE_OK);
  EXPECT_TRUE(back.stepTest);
  EXPECT_EQ(back, g);
  // The mark reads as every other key: its value is the third word, a repeat is skipped, and a
  // value outside 0 and 1 refuses the file.
  for (const char* mark : {"steptest = 2\n", "steptest = yes\n"}) {
    std::string bad = text;
    bad.replace(bad.find("steptest = 1\n"), 13, mark);
    EXPECT_EQ(GraphFile_Parse(bad, &back), GRAPHFILE_BAD_FORMAT) << mark;
  }
  for (const char* mark : {"steptest = 1 0\n", "steptest = 1\nsteptest = 0\n"}) {
    std::string taken = text;
    taken.replace(taken.find("steptest = 1\n"), 13, mark);
    back = GraphFile{};
    ASSERT_EQ(GraphFile_Parse(taken, &back), GRAPHFILE_OK) << mark;
    EXPECT_TRUE(back.stepTest) << mark;
  }
}

TEST_F(GraphFileTest, LineCountsFollowTheSampleCount) {
  for (const auto& [samples, lines] : {std::pair{400, 909}, std::pair{2000, 4109}, std::pair{1, 111}}) {
    const std::string text = GraphFile_Format(Sample(samples));
    EXPECT_EQ(Lines(text).size(), static_cast<std::size_t>(lines)) << samples;
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), static_cast<std::size_t>(GRAPH_MAX_LINE));
  }
}

TEST_F(GraphFileTest, CrLfLineEndsAndAMissingLastLineEndReadTheSame) {
  const GraphFile g = Sample(5);
  const std::string lf = GraphFile_Format(g);
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& bytes : {crlf, lf.substr(0, lf.size() - 1), crlf.substr(0, crlf.size() - 2)}) {
    GraphFile back;
    ASSERT_EQ(GraphFile_Parse(bytes, &back), GRAPHFILE_OK);
    EXPECT_EQ(back, g);
  }
}

// Every way a file can be broken is refused whole, and the caller's graph is left as it was.
TEST_F(GraphFileTest, AnyFlawRefusesTheWholeFile) {
  const std::string good = GraphFile_Format(Sample(4));
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  auto withoutLine = [&](const std::string& line) { return replace(line + "\n", ""); };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"2001 samples", replace("sampleNum = 4", "sampleNum = 2001")},
      {"-1 samples", replace("sampleNum = 4", "sampleNum = -1")},
      {"no samples", replace("sampleNum = 4", "sampleNum = 0")},
      {"more samples announced than present", replace("sampleNum = 4", "sampleNum = 5")},
      {"99 register lines", withoutLine("Mb_data[650] = 350")},
      {"a long line", replace("ch2 = 12 Torque cmd", "ch2 = 12 Torque cmd" + std::string(30, 'x'))},
      {"a missing number", replace("Mb_data[610] = 70", "Mb_data[610] =")},
      {"a missing sample", replace("ch2_data[2] = -2", "ch2_data[2] = ")},
      {"text for a number", replace("ch1_data[3] = -41", "ch1_data[3] = 1x")},
      {"a register word above 16 bits", replace("Mb_data[610] = 70", "Mb_data[610] = 65536")},
      {"a negative register word", replace("Mb_data[610] = 70", "Mb_data[610] = -1")},
      {"a sample beyond 32 bits", replace("ch2_data[0] = 0", "ch2_data[0] = 2147483648")},
      {"a zero time base", replace("0.062500", "0.000000")},
      {"a negative time base", replace("0.062500", "-0.062500")},
      {"a time base that is not a number", replace("0.062500", "nan")},
      {"a time base without digits", replace("scope_time = 0.062500", "scope_time =")},
      {"a missing section header", withoutLine("[ch2_data]")},
      {"no channel-1 section", withoutLine("[ch1_data]")},
      {"the count given after channel 1 was read with 400", [&] {
         std::string t = withoutLine("sampleNum = 4");
         return t.replace(t.find("[ch2_data]"), 0, "sampleNum = 4\n");
       }()},
      {"a selector beyond 16 bits", replace("ch2 = 12", "ch2 = 65536")},
      {"a file that ends inside a section", good.substr(0, good.find("ch2_data[2]"))},
      {"a NUL byte", replace("Torque cmd", std::string("Torque\0cmd", 10))},
      {"a lone CR", replace("Torque cmd", "Torque\rcmd")},
      {"a signal name longer than 19 bytes", replace("Torque cmd", "Torque command signal")},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphFile kept = Sample(1);
    EXPECT_EQ(GraphFile_Parse(c.bytes, &kept), GRAPHFILE_BAD_FORMAT);
    EXPECT_EQ(kept, Sample(1));
  }
  EXPECT_EQ(GraphFile_ErrorText(GRAPHFILE_BAD_FORMAT, "x"), "Load Fail!,format error!");
}

// Keys are found anywhere in a line, in any order, once each; a section takes the lines after its
// header by position; a key left out keeps what the caller had.
TEST_F(GraphFileTest, EveryFileTheKeysReadWholeIsTaken) {
  const std::string good = GraphFile_Format(Sample(4));
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  auto without = [&](std::string text, const std::string& line) { return replace(std::move(text), line + "\n", ""); };
  GraphFile caller;  // what the scope shows before the load
  caller.ch1Signal = 9;
  caller.ch1Name = "before";
  caller.passWaitMs = 5;
  caller.interval = 2;
  caller.timeBase = 0.5f;
  caller.tuning[0] = 4321;
  GraphFile fewer = Sample(3), leftOut = Sample(4), registersKept = Sample(4);
  std::copy(std::begin(caller.tuning), std::end(caller.tuning), std::begin(registersKept.tuning));
  leftOut.ch1Signal = 9;
  leftOut.ch1Name = "before";
  leftOut.passWaitMs = 5;
  leftOut.interval = 2;
  leftOut.timeBase = 0.5f;
  std::string reordered = without(without(good, "ch1 = 3 " + kSpeedGbk + " fb"), "waitrime_ms = 100");
  reordered = replace(reordered, "[ch2_data]", "waitrime_ms = 100\n[ch2_data]") + "ch1 = 3 " + kSpeedGbk + " fb\n";
  std::string noCount = GraphFile_Format(Sample(400));
  const struct {
    const char* what;
    std::string bytes;
    GraphFile expected;
  } cases[] = {
      {"a header with text around it", replace(good, "[Mb_data]", "-- [Mb_data] registers"), Sample(4)},
      {"keys in another order", reordered, Sample(4)},
      {"a repeated key, skipped", replace(good, "ch2 = 12", "ch1 = 7 other\nch2 = 12"), Sample(4)},
      {"no sampleNum: 400 samples", without(noCount, "sampleNum = 400"), Sample(400)},
      {"fewer samples announced than present", replace(good, "sampleNum = 4", "sampleNum = 3"), fewer},
      {"lines that hold no key", replace(good + "trailing words\n", "[ch1_data]", "note\n[ch1_data]"), Sample(4)},
      {"register and sample lines taken by position",
       replace(replace(good, "Mb_data[610]", "Mb_data[611]"), "ch1_data[1]", "x[9]"), Sample(4)},
      {"keys left out keep the caller's values",
       without(without(without(without(good, "ch1 = 3 " + kSpeedGbk + " fb"), "waitrime_ms = 100"), "smplerate = 16"),
               "scope_time = 0.062500"),
       leftOut},
      {"no register section: the registers stay", without(good, "[Mb_data]"), registersKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphFile g = caller;
    ASSERT_EQ(GraphFile_Parse(c.bytes, &g), GRAPHFILE_OK);
    EXPECT_EQ(g, c.expected);
  }
}

TEST_F(GraphFileTest, NamesAreGbkUnlessTheFileIsUtf8) {
  // A file whose names are GBK.
  GraphFile g;
  std::string gbkFile = GraphFile_Format(Sample(2));
  ASSERT_EQ(GraphFile_Parse(gbkFile, &g), GRAPHFILE_OK);
  EXPECT_EQ(g.ch1Name, kSpeed + " fb");
  // The same file with its name in UTF-8 (the whole file valid UTF-8) reads the same.
  std::string utf8File = gbkFile;
  utf8File.replace(utf8File.find(kSpeedGbk), kSpeedGbk.size(), kSpeed);
  ASSERT_EQ(GraphFile_Parse(utf8File, &g), GRAPHFILE_OK);
  EXPECT_EQ(g.ch1Name, kSpeed + " fb");
  // Bytes that are neither.
  std::string broken = gbkFile;
  broken.replace(broken.find(kSpeedGbk), kSpeedGbk.size(), "\x81\x20");
  EXPECT_EQ(GraphFile_Parse(broken, &g), GRAPHFILE_BAD_FORMAT);

  // A name GBK cannot hold keeps both names in UTF-8; a name longer than 19 bytes is cut at a
  // character, in the bytes of the encoding written.
  GraphFile odd = Sample(2);
  const std::string ten = kSpeed + kSpeed + kSpeed + kSpeed + kSpeed;  // 10 characters
  odd.ch1Name = ten;
  odd.ch2Name = "\xF0\x9F\x98\x80";  // an emoji
  GraphFile back;
  ASSERT_EQ(GraphFile_Parse(GraphFile_Format(odd), &back), GRAPHFILE_OK);
  EXPECT_EQ(back.ch2Name, odd.ch2Name);
  EXPECT_EQ(back.ch1Name, ten.substr(0, 18));  // 6 characters of 3 bytes
  odd.ch2Name = "x";
  ASSERT_EQ(GraphFile_Parse(GraphFile_Format(odd), &back), GRAPHFILE_OK);
  EXPECT_EQ(back.ch1Name, ten.substr(0, 27));  // 9 characters of 2 bytes in GBK

  // The euro sign is one byte in GBK (0x80): the cut counts it as one and keeps the next whole.
  const std::string euro = "\xE2\x82\xAC", zhong = "\xE4\xB8\xAD";
  odd.ch1Name = euro;
  for (int k = 0; k < 10; ++k) odd.ch1Name += zhong;
  ASSERT_EQ(GraphFile_Parse(GraphFile_Format(odd), &back), GRAPHFILE_OK);
  EXPECT_EQ(back.ch1Name, odd.ch1Name.substr(0, 3 + 9 * 3));
}

TEST_F(GraphFileTest, AFailedWriteLeavesTheOldFileWholeAndSaysWhy) {
  const std::string target = path("kept.qvgpd");
  WriteBytes(target, "the old file\n");

  // The disk refuses the bytes: the write step fails.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = GraphFile_Write(target.c_str(), Sample(400));
  const std::string text = GraphFile_ErrorText(result, target.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, GRAPHFILE_CANNOT_WRITE);
  EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
  EXPECT_EQ(ReadBytes(target), "the old file\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A folder that does not exist: the file cannot be created.
  const std::string nowhere = path("missing/x.qvgpd");
  EXPECT_EQ(GraphFile_Write(nowhere.c_str(), Sample(4)), GRAPHFILE_CANNOT_WRITE);
  EXPECT_NE(GraphFile_ErrorText(GRAPHFILE_CANNOT_WRITE, nowhere.c_str()).find("could not be created"),
            std::string::npos);

  // Nothing to write.
  GraphFile empty = Sample(0);
  EXPECT_EQ(GraphFile_Write(target.c_str(), empty), GRAPHFILE_BAD_CONTENT);
  EXPECT_EQ(ReadBytes(target), "the old file\n");
}

TEST_F(GraphFileTest, TheWriterReplacesTheFileWholeWhateverIsInTheWay) {
  filefaults::ExpectSafeReplacement(dir, [](const std::string& file) -> std::string {
    const int result = GraphFile_Write(file.c_str(), Sample(40));
    return result == GRAPHFILE_OK ? "" : GraphFile_ErrorText(result, file.c_str());
  }, GraphFile_Format(Sample(2)));
}

TEST_F(GraphFileTest, OnlyAPlainFileOfBoundedSizeIsRead) {
  GraphFile g = Sample(1);
  EXPECT_EQ(GraphFile_Read(path("none.qvgpd").c_str(), &g), GRAPHFILE_CANNOT_READ);
  EXPECT_NE(GraphFile_ErrorText(GRAPHFILE_CANNOT_READ, "none.qvgpd").find("File not found"), std::string::npos);
  EXPECT_EQ(GraphFile_Read(dir.c_str(), &g), GRAPHFILE_CANNOT_READ);
  ASSERT_EQ(mkfifo(path("fifo.qvgpd").c_str(), 0600), 0);
  EXPECT_EQ(GraphFile_Read(path("fifo.qvgpd").c_str(), &g), GRAPHFILE_CANNOT_READ);
  WriteBytes(path("big.qvgpd"), std::string(1 << 20, '\n'));
  EXPECT_EQ(GraphFile_Read(path("big.qvgpd").c_str(), &g), GRAPHFILE_BAD_FORMAT);
  EXPECT_EQ(g, Sample(1));
}

}  // namespace
