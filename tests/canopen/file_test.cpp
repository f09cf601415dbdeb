// The dictionary file: the sample that ships with the program, the device chosen for a model
// code, and files that are broken in the ways a hand-edited dictionary gets broken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// Exercises the CANopen dictionary reader, CoParseFile, through the global CanOpenXmlFile that
// names the file it reads. The fixture gives each test its own directory and file. The string
// builders produce dictionary records, and each test writes a document from them, parses it and
// checks both the objects returned and the text lines reported. A clean parse reports a single
// summary line, while each record left out adds its own line before that summary. A file that
// cannot be used whole makes the parse return -1.
const std::string kSample = std::string(TORVEXA_SOURCE_DIR) + "/data/CanOpenObject.XML";
constexpr uint16_t kSimModel = 18;  // the simulated drive's model code, 0x12

// Builds one Object element in the order Index, Name, ModbusAddr, DataType, Flag, then appends
// inner (for example a SubItems element) just before the closing tag; the defaults give a plain
// 16-bit record with Flag text "R".
std::string object(const std::string& index, const std::string& name, const std::string& addr,
                   const std::string& type = "UInt16", const std::string& flag = "R", const std::string& inner = "") {
  return "<Object><Index>" + index + "</Index><Name>" + name + "</Name><ModbusAddr>" + addr +
         "</ModbusAddr><DataType>" + type + "</DataType><Flag>" + flag + "</Flag>" + inner + "</Object>";
}
// Builds one SubItem element; its Flag is always "R", so only the sub-index, name, register and
// type vary.
std::string subItem(const std::string& sub, const std::string& name, const std::string& addr,
                    const std::string& type = "UInt16") {
  return "<SubItem><SubIndex>" + sub + "</SubIndex><Name>" + name + "</Name><ModbusAddr>" + addr +
         "</ModbusAddr><DataType>" + type + "</DataType><Flag>R</Flag></SubItem>";
}

class DictionaryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directory apart from other runs and from the other
    // tests, so no test reads a file another one left behind.
    dir = fs::temp_directory_path() / ("canopen_file_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    path = (dir / "CanOpenObject.XML").string();
    // CanOpenXmlFile keeps only the pointer, so path must stay unchanged while the test runs;
    // TearDown restores the default name before path is destroyed.
    CanOpenXmlFile = path.c_str();
  }
  void TearDown() override {
    CanOpenXmlFile = "CanOpenObject.XML";
    fs::remove_all(dir);
  }
  // Binary mode keeps CR LF and GBK bytes exactly as given, and the temporary stream is closed at
  // the end of the statement, so the file is complete before the next parse.
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Model 0 stands for a drive whose model code is not read yet; the parse fills objects and lines
  // anew each time, which the tests that parse in a loop rely on.
  int parse(uint16_t model = 0) { return CoParseFile(model, &objects, &lines); }
  // Joins the reported lines with newlines, both for failure messages and so a test can search
  // every line for a phrase at once.
  std::string allLines() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }

  fs::path dir;
  std::string path;
  std::vector<CanOpenObject> objects;
  std::vector<std::string> lines;
};

TEST_F(DictionaryFile, SampleForTheSimulatedDrive) {
  CanOpenXmlFile = kSample.c_str();
  ASSERT_EQ(parse(kSimModel), 0) << allLines();
  // One line only: nothing in the sample is left out, so the summary is all that is reported.
  ASSERT_EQ(lines.size(), 1u) << allLines();
  EXPECT_EQ(lines.back(), "CANopen dictionary: Device 0x12 for the drive's model code (15 objects)");
  ASSERT_EQ(objects.size(), 15u);

  auto find = [&](uint32_t index) -> const CanOpenObject& {
    for (const auto& o : objects)
      if (o.Index == index) return o;
    ADD_FAILURE() << "no object " << std::hex << index;
    // Returning the first object keeps the reference valid after a miss; the size assertion above
    // guarantees there is one.
    return objects.front();
  };
  // Written without "0x", read as hexadecimal all the same; the Chinese name whole.
  const CanOpenObject& gain = find(0x2000);
  EXPECT_STREQ(gain.Name, "速度环增益1");
  EXPECT_EQ(gain.ModbusAddr, 600);
  EXPECT_EQ(gain.DataType, CO_UINT16);
  EXPECT_EQ(gain.Flag, 1);
  EXPECT_EQ(find(0x2011).DataType, CO_INT16);
  EXPECT_EQ(find(0x2012).DataType, CO_UINT32);
  EXPECT_EQ(find(0x2010).DataType, CO_INT32);
  EXPECT_EQ(find(0x6041).Flag, 0);

  // An object without a register of its own whose sub-items have registers.
  const CanOpenObject& identity = find(0x1018);
  EXPECT_EQ(identity.ModbusAddr, CO_ADDR_NONE);
  ASSERT_EQ(identity.SubItemNum, 2);
  EXPECT_EQ(identity.SubItems[1].SubIndex, 2u);
  EXPECT_EQ(identity.SubItems[1].ModbusAddr, 2);

  const CanOpenObject& state = find(0x2100);
  // Nine sub-items whose last SubIndex is 12, so sub-indexes need not run without gaps, and
  // SubItemNum must agree with the vector's size.
  ASSERT_EQ(state.SubItemNum, 9);
  ASSERT_EQ(state.SubItems.size(), 9u);
  EXPECT_EQ(state.SubItems.back().SubIndex, 12u);
  EXPECT_EQ(state.SubItems.back().DataType, CO_UINT32);
  EXPECT_EQ(find(0x2200).SubItemNum, 0) << "an empty SubItems element";
}

TEST_F(DictionaryFile, DeviceChosenByModelCodeAndSaidInTheEngineersLanguage) {
  struct Case {
    const char* what;
    uint16_t model;
    size_t objects;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"the first device", 0x10, 2, "CANopen dictionary: Device 0x10 for the drive's model code (2 objects)",
       "CANopen 对象字典：驱动器型号对应的 Device 0x10（2 个对象）"},
      {"an unknown model: the last device", 0x99, 3,
       "CANopen dictionary: no Device for the drive's model code 0x99; shown is the last Device, 0x21 (3 objects)",
       "CANopen 对象字典：没有驱动器型号 0x99 的 Device，显示最后一个 Device 0x21（3 个对象）"},
      {"no model read yet: the last device", 0, 3,
       "CANopen dictionary: the drive's model is not known yet; shown is the last Device, 0x21 (3 objects)",
       "CANopen 对象字典：尚未读到驱动器型号，显示最后一个 Device 0x21（3 个对象）"},
  };
  CanOpenXmlFile = kSample.c_str();
  // LangID is a global that picks the language of the reported lines; it is saved here and
  // restored after the loops.
  const int before = LangID;
  for (const Case& c : cases) {
    for (int lang : {LANGID_EN, LANGID_CN}) {
      SCOPED_TRACE(std::string(c.what) + (lang == LANGID_CN ? ", Chinese" : ", English"));
      LangID = lang;
      // Each case is parsed once per language, and only the summary, the last line, changes
      // between the two.
      ASSERT_EQ(parse(c.model), 0);
      EXPECT_EQ(objects.size(), c.objects);
      EXPECT_EQ(lines.back(), lang == LANGID_CN ? c.chinese : c.english);
    }
  }
  LangID = before;
}

TEST_F(DictionaryFile, DeviceRules) {
  // Three plain records with indexes 1, 2 and 3; each case below is judged by which of these
  // indexes come back.
  const std::string a = object("1", "A", "10"), b = object("2", "B", "11"), c = object("3", "C", "12");
  struct Case {
    const char* what;
    std::string body;
    uint16_t model;
    std::vector<uint32_t> indexes;
  } cases[] = {
      {"no Device: every object", "<Group>" + a + "</Group>" + b, 5, {1, 2}},
      {"two matching: the first", "<Device Driver_ID='5'>" + a + "</Device><Device Driver_ID='0x5'>" + b + "</Device>", 5, {1}},
      {"none matching: the last, not the first",
       "<Device Driver_ID='1'>" + a + "</Device><Device Driver_ID='2'>" + b + "</Device><Device Driver_ID='3'>" + c + "</Device>",
       9, {3}},
      {"a code above FFFF never matches a 16-bit model code",
       "<Device Driver_ID='0x10005'>" + a + "</Device><Device Driver_ID='7'>" + b + "</Device>", 5, {2}},
      {"a missing or non-hexadecimal Driver_ID counts as 0",
       "<Device Driver_ID='zz'>" + a + "</Device><Device>" + b + "</Device><Device Driver_ID='4'>" + c + "</Device>", 0, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write("<Dictionary>" + k.body + "</Dictionary>");
    ASSERT_EQ(parse(k.model), 0) << allLines();
    std::vector<uint32_t> got;
    for (const auto& o : objects) got.push_back(o.Index);
    EXPECT_EQ(got, k.indexes);
  }
}

TEST_F(DictionaryFile, FieldTexts) {
  // The first three Index texts differ only in prefix, letter case and a leading space, and all
  // give 0x1A2B; "NULL" and "null" both mean no register, while "7 words" keeps the leading digits
  // and gives 7.
  write("<D>" + object("0x1A2b", "a", "NULL") + object(" 1a2b", "b", "null", "int32", "rw") +
        object("0X1A2B", "c", "-1", "Int32", "RW") + object("10zz", "d", "7 words", "UInt32") + "</D>");
  ASSERT_EQ(parse(), 0) << allLines();
  ASSERT_EQ(objects.size(), 4u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(objects[k].Index, 0x1A2Bu) << objects[k].Name;
  EXPECT_EQ(objects[3].Index, 0x10u) << "the scan stops at the first other character";
  EXPECT_EQ(objects[0].ModbusAddr, CO_ADDR_NONE);
  EXPECT_EQ(objects[1].ModbusAddr, CO_ADDR_NONE);
  // Type and access names are exact: lower case gives the defaults.
  EXPECT_EQ(objects[1].DataType, CO_UINT16);
  EXPECT_EQ(objects[1].Flag, 0);
  EXPECT_EQ(objects[2].DataType, CO_INT32);
  EXPECT_EQ(objects[2].Flag, 1);
  EXPECT_EQ(objects[3].ModbusAddr, 7);
}

// A name is cut at 49 characters, counted as whole UTF-8 characters: 60 copies of 速 keep 49 (147
// bytes), and 49 emoji take 196 bytes.
TEST_F(DictionaryFile, NamesKeepTheirFirst49Characters) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += piece;
    return text;
  };
  // 24 Chinese characters fill the 49 bytes a GBK file gives a name; in UTF-8 they take 72.
  write("<D>" + object("1", repeat("x", 60), "1") + object("2", repeat("速", 60), "2") +
        object("3", repeat("y", 49), "3") + object("4", repeat("速", 24), "4") + object("5", repeat("😀", 50), "5") + "</D>");
  ASSERT_EQ(parse(), 0);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(std::string(objects[0].Name), repeat("x", 49));
  EXPECT_EQ(std::string(objects[1].Name), repeat("速", 49)) << "49 whole characters, not 49 bytes";
  EXPECT_EQ(std::string(objects[2].Name), repeat("y", 49));
  EXPECT_EQ(std::string(objects[3].Name), repeat("速", 24));
  EXPECT_EQ(std::string(objects[4].Name), repeat("😀", 49)) << "four bytes each: the buffer's worst case";
}

// A dictionary file may hold its Chinese names in GBK, whether its declaration says so or not.
TEST_F(DictionaryFile, GbkFilesShowTheirChineseNames) {
  // Reads the GBK fixture byte for byte; it must open with the GBK declaration, which declared()
  // swaps for another one or drops.
  const std::string gbk = [] {
    std::ifstream in(std::string(TORVEXA_SOURCE_DIR) + "/tests/canopen/fixtures/gbk_dictionary.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"GBK\"?>";
  ASSERT_EQ(gbk.compare(0, declaration.size(), declaration), 0);
  auto declared = [&](const std::string& other) { return other + gbk.substr(declaration.size()); };
  std::string utf8;
  // A UTF-8 copy of the same fixture, for the case of a GBK file saved again as UTF-8.
  ASSERT_EQ(GbkToUtf8(gbk, &utf8), 0);

  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"declared GBK", gbk},
      {"not declared", declared("")},
      {"declared UTF-8, written in GBK", declared("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
      {"declared GBK, saved again as UTF-8", utf8},
  };
  // All four encodings and declarations must give the same names, so the reader decides between
  // UTF-8 and GBK from the bytes and not from the declaration alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.text);
    ASSERT_EQ(parse(kSimModel), 0) << allLines();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_STREQ(objects[0].Name, "速度环增益1");
    EXPECT_STREQ(objects[1].Name, "驱动器状态监视对象的全部子索引与说明文字测试") << "22 characters, whole";
    ASSERT_EQ(objects[1].SubItemNum, 1);
    EXPECT_STREQ(objects[1].SubItems[0].Name, "电机转速");
    EXPECT_EQ(lines.back(), "CANopen dictionary: Device 0x12 for the drive's model code (2 objects)");
  }

  // A byte that neither UTF-8 nor GBK can read (0xFF leads no GBK character), in the name on line 7.
  std::string broken = gbk;
  // find gives the first "</Name>", so the byte lands at the end of the first name.
  broken.insert(broken.find("</Name>"), "\xFF");
  write(broken);
  EXPECT_EQ(parse(kSimModel), -1);
  // Unlike a bad record, text that cannot be decoded refuses the whole file and keeps no objects.
  EXPECT_TRUE(objects.empty());
  EXPECT_NE(allLines().find("is not an XML file: line 7: neither UTF-8 nor GBK text"), std::string::npos) << allLines();
}

// Records whose register has no place in the register image are left out, each with a line;
// the rest of the file is read.
TEST_F(DictionaryFile, AddressesOutsideTheImageAreLeftOut) {
  struct Case {
    const char* addr;
    const char* type;
    bool kept;
    const char* why;
  } cases[] = {
      {"49999", "UInt16", true, ""},
      {"49998", "Int32", true, ""},
      {"50000", "UInt16", false, "ModbusAddr 50000 is a register past the last one, 49999"},
      {"49999", "UInt32", false, "ModbusAddr 49999 is a 32-bit value whose high word would lie past the last register"},
      {"abc", "UInt16", false, "ModbusAddr \"abc\" is not a register number"},
      {"", "UInt16", false, "ModbusAddr \"\" is not a register number"},
      {"Null", "UInt16", false, "ModbusAddr \"Null\" is not a register number"},
      {"-5", "UInt16", false, "ModbusAddr -5 is a negative register number"},
      {"99999999999", "UInt16", false, "is not a register number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.addr) + " " + c.type);
    write("<D>\n" + object("1", "before", "5") + "\n" + object("2", "odd", c.addr, c.type) + "\n" +
          object("3", "after", "6") + "\n</D>");
    ASSERT_EQ(parse(), 0);
    ASSERT_EQ(objects.size(), c.kept ? 3u : 2u);
    EXPECT_STREQ(objects.back().Name, "after");
    if (!c.kept) {
      // Two lines: the one for the record left out, then the summary.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_NE(lines[0].find("line 3: Object left out: "), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    }
  }

  // A sub-item alone is left out; its object and the other sub-items stay.
  write("<D>" + object("1", "o", "NULL", "UInt16", "R", "<SubItems>" + subItem("1", "s1", "1") +
                                                          subItem("2", "s2", "50000") + subItem("3", "s3", "3") +
                                                          "</SubItems>") + "</D>");
  ASSERT_EQ(parse(), 0);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0].SubItemNum, 2);
  EXPECT_STREQ(objects[0].SubItems[1].Name, "s3");
}

TEST_F(DictionaryFile, ManyBadRecordsAreCountedNotListed) {
  std::string body;
  for (int k = 0; k < 25; ++k) body += object("1", "bad", "60000");
  write("<D>" + body + object("2", "good", "1") + "</D>");
  ASSERT_EQ(parse(), 0);
  EXPECT_EQ(objects.size(), 1u);
  ASSERT_EQ(lines.size(), 12u) << allLines();
  EXPECT_EQ(lines[10], "15 more records of " + path + " left out");
}

// A file the program cannot use whole is reported, never passed over in silence; the complete
// objects before the fault are kept.
TEST_F(DictionaryFile, BrokenFilesAreReported) {
  struct Case {
    const char* what;
    // An empty text removes the file, so the parse finds nothing at the path.
    std::string text;  // "" : no file at all
    size_t objects;
    const char* line;
  } cases[] = {
      {"no file", "", 0, "cannot be opened"},
      {"not XML", "Index;Name;Address\n0x1000;Device type;1\n", 0, "is not an XML file"},
      {"not well formed", "<D><Object><Index>1</Index></D>", 0, "is not an XML file: line 1"},
      {"an Object without Name",
       "<D>\n" + object("1", "a", "1") + "\n<Object><Index>2</Index><ModbusAddr>2</ModbusAddr><DataType>UInt16</DataType>"
       "<Flag>R</Flag></Object>\n" + object("3", "c", "3") + "</D>",
       1, "is incomplete: line 3: an Object without Name; the dictionary stops before it"},
      {"a SubItem without SubIndex",
       "<D>" + object("1", "a", "1") + object("2", "b", "NULL", "UInt16", "R",
                                              "<SubItems><SubItem><Name>s</Name><ModbusAddr>1</ModbusAddr>"
                                              "<DataType>UInt16</DataType><Flag>R</Flag></SubItem></SubItems>") + "</D>",
       1, "a SubItem without SubIndex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is removed first each time so a case with no text does not read the file the
    // previous case wrote.
    fs::remove(path);
    if (!c.text.empty()) write(c.text);
    EXPECT_EQ(parse(), -1);
    EXPECT_EQ(objects.size(), c.objects);
    EXPECT_NE(allLines().find(c.line), std::string::npos) << allLines();
  }
}

// A name written in pieces reads as one text, and a record's line is the line it is written on
// however the lines before it end (in a tag, inside an attribute, CR LF).
TEST_F(DictionaryFile, TextsInPiecesAndLinesAsWritten) {
  write("<D>\r\n<Device Driver_ID=\"12\"\r\n  note=\"two\nlines\">\r\n<Object\n>"
        "<Index>1</Index><Name>a<![CDATA[<b>]]>&amp;c<!--x--><i>d</i>e</Name><ModbusAddr>1</ModbusAddr>"
        "<DataType>UInt16</DataType><Flag>R</Flag></Object>\r\n" +
        object("zz", "z", "2") + "\n</Device></D>");
  ASSERT_EQ(parse(0x12), 0) << allLines();
  ASSERT_EQ(objects.size(), 1u);
  // The name joins plain text, CDATA, a decoded &amp;, and the text of a child element, while the
  // comment adds nothing.
  EXPECT_STREQ(objects[0].Name, "a<b>&cde");
  EXPECT_NE(allLines().find(" line 7: Object left out: Index \"zz\""), std::string::npos) << allLines();
}

// Whatever is in the dictionary's place, the reader neither blocks nor takes it for a file.
TEST_F(DictionaryFile, WhatIsNotAFileIsReportedAndNothingBlocks) {
  // A directory at the path must be refused as not a regular file.
  fs::create_directory(path);
  EXPECT_EQ(parse(), -1);
  EXPECT_NE(allLines().find("cannot be opened: Not a regular file"), std::string::npos) << allLines();
  fs::remove(path);
  // Opening a FIFO that no process writes to would block, so this parse must refuse the FIFO
  // without waiting on it, or the test would hang.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(parse(), -1);
  EXPECT_NE(allLines().find("cannot be opened: Not a regular file"), std::string::npos) << allLines();
  EXPECT_TRUE(objects.empty());
}

// Every name handed on is UTF-8, or the file is refused: bytes of another encoding behind a
// malformed declaration, and character references to code points UTF-8 has no form for.
TEST_F(DictionaryFile, TextThatIsNotUtf8IsNeverHandedOn) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"Latin-1 behind a malformed declaration",
       "<?xmlX encoding=\"latin1\"?>\n<D>" + object("1", "caf\xE9", "1") + "</D>"},
      {"a surrogate by reference", "<D>" + object("1", "a&#xD800;b", "1") + "</D>"},
      {"a code point past U+10FFFF by reference", "<D>" + object("1", "a&#x110000;b", "1") + "</D>"},
      {"an attribute of Latin-1 bytes in a declared UTF-8 file",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D><Device Driver_ID=\"\xE9\">" + object("1", "a", "1") +
           "</Device></D>"},
  };
  // Either outcome is allowed for these inputs: a file that is read gives its one object, a file
  // that is refused gives none, and every name returned must be valid UTF-8.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.text);
    const int result = parse();
    for (const CanOpenObject& o : objects) EXPECT_TRUE(IsValidUtf8(o.Name)) << o.Name;
    if (result == 0) {
      EXPECT_EQ(objects.size(), 1u);
    } else {
      EXPECT_TRUE(objects.empty()) << allLines();
    }
  }
  write("<D>" + object("1", "a&#xD800;b", "1") + "</D>");
  EXPECT_EQ(parse(), -1);
  EXPECT_NE(allLines().find("line 1: text that is not UTF-8"), std::string::npos) << allLines();
}

// A record left out is quoted in one short line, whatever its text holds.
TEST_F(DictionaryFile, ALeftOutRecordIsQuotedInOneShortLine) {
  std::string multiLine;
  for (int k = 0; k < 20; ++k) multiLine += "x\n";
  // Three bad texts: an address of twenty lines, an address of 100000 digits followed by a letter,
  // and an Index holding CR LF.
  write("<D>" + object("1", "a", multiLine) + object("2", "b", std::string(100000, '9') + "z") +
        object("zz\r\nzz", "c", "1") + "</D>");
  ASSERT_EQ(parse(), 0);
  ASSERT_EQ(lines.size(), 4u) << allLines();
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k].find_first_of("\r\n"), std::string::npos) << lines[k];
    // Each quote stays within path length plus 150 characters, so the 100000-digit address must be
    // cut short.
    EXPECT_LT(lines[k].size(), path.size() + 150) << lines[k];
  }
  // Line breaks in the quoted text become single spaces.
  EXPECT_NE(lines[0].find("ModbusAddr \"x x x "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("...\" is not a register number"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Index \"zz zz\" is not"), std::string::npos) << lines[2];
}

// The document type may declare entities that name other files; none of them is ever read.
TEST_F(DictionaryFile, ExternalEntitiesAreNotFollowed) {
  const std::string secret = (dir / "secret.txt").string();
  std::ofstream(secret) << "SECRET";
  // The entity names a file in the test directory; the parse must still succeed, and the name must
  // not hold that file's contents.
  write("<?xml version=\"1.0\"?>\n<!DOCTYPE D [<!ENTITY leak SYSTEM \"file://" + secret + "\">]>\n<D>" +
        object("1", "&leak;", "1") + "</D>");
  ASSERT_EQ(parse(), 0) << allLines();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(std::string(objects[0].Name).find("SECRET"), std::string::npos) << objects[0].Name;
}

TEST_F(DictionaryFile, HundredThousandObjects) {
  std::string body = "<D><Device Driver_ID='12'>";
  // Room for roughly 12 MB of text, so the loop does not keep growing the string.
  body.reserve(12'000'000);
  for (int k = 0; k < 100000; ++k)
    body += object(std::to_string(k), "Object " + std::to_string(k), std::to_string(k % 49000), k % 2 ? "Int32" : "UInt16",
                   "RW");
  write(body + "</Device></D>");
  ASSERT_EQ(parse(kSimModel), 0) << allLines();
  ASSERT_EQ(objects.size(), 100000u);
  EXPECT_EQ(objects.back().Index, 0x99999u);
  EXPECT_STREQ(objects.back().Name, "Object 99999");
  EXPECT_EQ(objects.back().ModbusAddr, 99999 % 49000);
  EXPECT_EQ(objects.back().DataType, CO_INT32);
}

}  // namespace
