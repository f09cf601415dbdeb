// Monitor-list files through the panel's save and load buttons: the lines and their GBK bytes on
// disk, the files a load takes and the ones it refuses whole, and saves that fail without harming
// the file that was there. A load while the poll runs is checked against the simulated drive.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor_fixture.h"
#include "platform/text.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder, and the helpers drive the panel's save and load buttons by
// answering the file dialog in advance through the headless view.
class MonitorFile : public Monitor {
 protected:
  void SetUp() override {
    Monitor::SetUp();
    // The process id and the test's name keep parallel runs and different tests out of each
    // other's folders; the remove_all first clears anything a killed earlier run with the same
    // name left behind.
    dir = fs::path(::testing::TempDir()) / ("monitor_file_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    Monitor::TearDown();
    // remove_all also takes files a test made read-only, since deleting a file depends on the
    // folder's permissions, not the file's.
    fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  static void write(const std::string& file, const std::string& bytes) {
    // The temporary stream writes the bytes unchanged in binary mode and is closed at the end of
    // the statement, before the program under test opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    // The whole file as raw bytes, so tests compare the exact encoding on disk; a file that cannot
    // be opened gives an empty string.
    s << in.rdbuf();
    return s.str();
  }
  // Every row as (register, name, type).
  static std::vector<std::tuple<unsigned, std::string, std::string>> table() {
    std::vector<std::tuple<unsigned, std::string, std::string>> t;
    // Rows are numbered from 1, as the table's cells are.
    for (int r = 1; r <= rows(); ++r) t.emplace_back(reg(r), text(MONITOR_COL_NAME, r), text(MONITOR_COL_TYPE, r));
    return t;
  }
  void save(const std::string& file) {
    // A real dialog reports an existing file when the chosen one is already there, so the answer
    // says so too.
    view->AnswerFile(file, fs::exists(file) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED);
    hl::Press(MonitorPanel, MONITOR_SAVE);
  }
  void load(const std::string& file) {
    view->AnswerFile(file);
    hl::Press(MonitorPanel, MONITOR_LOAD);
  }
  // The pop-ups other than file dialogs, as "title|text".
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& p : view->Popups())
      if (!p.request.title.empty() && p.request.title.find("monitor parameter file") == std::string::npos)
        m.push_back(p.request.title + "|" + p.request.text);
    return m;
  }
  // Files left in the folder besides these.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    // The directory iterator has no fixed order, so the names are sorted before tests compare
    // them.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

using Rows = std::vector<std::tuple<unsigned, std::string, std::string>>;

TEST_F(MonitorFile, SaveWritesOneLinePerRowInGbkAndLoadRestoresTheRows) {
  Monitor_AddRow(1301, "N", "1-Int16");
  // Register 0 and the GBK-encoded name check the range's low end and the conversion; 65535 and
  // the blanks around the next name check the high end and that blanks are written as they are.
  Monitor_AddRow(0, "速度 反馈", "3-Int32");
  Monitor_AddRow(65535, "  two  blanks ", "0-UInt16");
  const Rows saved = table();
  const std::string file = path("list.qvmnt");
  save(file);
  EXPECT_EQ(messages(), std::vector<std::string>{"提示|保存成功!"});
  EXPECT_EQ(read(file),
            "ModbusAddr = 1301 Name = N DataType = 1-Int16\n"
            "ModbusAddr = 0 Name = \xCB\xD9\xB6\xC8 \xB7\xB4\xC0\xA1 DataType = 3-Int32\n"
            "ModbusAddr = 65535 Name =   two  blanks  DataType = 0-UInt16\n");
  EXPECT_EQ(files(), std::vector<std::string>{"list.qvmnt"});  // no temporary file left

  // Deleting row 2 and adding another row leaves a table unlike the saved one, so the load's
  // result can only come from the file.
  DisplayPanel(MonitorDeletePanel);
  hl::Enter(MonitorDeletePanel, MONDEL_ROW, 2);
  hl::Press(MonitorDeletePanel, MONDEL_OK);
  Monitor_AddRow(7, "other", "0-UInt16");
  load(file);
  EXPECT_EQ(table(), saved);
  // The single message is the save's success; the load added none.
  EXPECT_EQ(messages().size(), 1u);  // a good load says nothing
}

TEST_F(MonitorFile, SaveCleansLineBreaksAndNamesAnEmptyNameSoTheFileReadsBack) {
  // Both line-break characters become spaces, which is why the file shows two spaces before
  // DataType, and an empty name is written as rsvd so the line still has a name to read back.
  Monitor_AddRow(10, "two\nlines\r", "0-UInt16");
  Monitor_AddRow(11, "", "1-Int16");
  const std::string file = path("clean.qvmnt");
  save(file);
  EXPECT_EQ(read(file),
            "ModbusAddr = 10 Name = two lines  DataType = 0-UInt16\n"
            "ModbusAddr = 11 Name = rsvd DataType = 1-Int16\n");
  load(file);
  EXPECT_EQ(table(), (Rows{{10, "two lines ", "0-UInt16"}, {11, "rsvd", "1-Int16"}}));
}

TEST_F(MonitorFile, SaveOfAnEmptyTableOrACancelledDialogWritesNothing) {
  hl::Press(MonitorPanel, MONITOR_SAVE);
  EXPECT_EQ(messages(), std::vector<std::string>{"错误|表格中没有监视项!"});
  // The error is the only pop-up, so the save stopped before opening a file dialog.
  EXPECT_EQ(view->Popups().size(), 1u);  // no dialog was shown
  EXPECT_EQ(SaveMonitorParaToFile(), -1);

  Monitor_AddRow(1, "n", "0-UInt16");
  view->CancelFile();
  // A cancelled dialog is not an error: 0, no message and no file.
  EXPECT_EQ(SaveMonitorParaToFile(), 0);
  EXPECT_TRUE(files().empty());
}

TEST_F(MonitorFile, AFailedSaveIsToldAndLeavesTheOldFileWhole) {
  const std::string file = path("old.qvmnt");
  const std::string old = "ModbusAddr = 5 Name = old DataType = 0-UInt16\n";
  write(file, old);
  // Rows of roughly 100 bytes each fill the table, so the file would be far past the 4096-byte
  // limit set below.
  for (int r = 0; r < MONITOR_MAX_ROWS; ++r) Monitor_AddRow(uint16_t(r), std::string(60, 'x').c_str(), "0-UInt16");

  // The disk fills up halfway through the write.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // With SIGXFSZ ignored, a write past the size limit fails with EFBIG ("File too large") instead
  // of killing the test process; the limit and the handler are put back straight after the save.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  save(file);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);

  // A folder that does not exist.
  save(path("missing/new.qvmnt"));

  const auto m = messages();
  ASSERT_EQ(m.size(), 2u) << ::testing::PrintToString(m);
  EXPECT_EQ(m[0], "错误|无法写入监控列表文件 " + file + "：File too large");
  EXPECT_EQ(m[1], "错误|无法写入监控列表文件 " + path("missing/new.qvmnt") + "：No such file or directory");
  // The old bytes are intact and only the old file remains, so nothing the failed writes produced
  // was left behind.
  EXPECT_EQ(read(file), old);
  EXPECT_EQ(files(), std::vector<std::string>{"old.qvmnt"});
}

TEST_F(MonitorFile, TheSaveReplacesTheFileWholeWhateverIsInTheWay) {
  for (int r = 0; r < 20; ++r) Monitor_AddRow(uint16_t(r), "name", "0-UInt16");
  // The callback reports each save's outcome: an empty string for the success message, otherwise
  // the message text, or "no message" when no pop-up came.
  filefaults::ExpectSafeReplacement(dir, [&](const std::string& file) -> std::string {
    const size_t before = messages().size();
    save(file);
    const auto m = messages();
    if (m.size() != before + 1) return "no message";
    return m.back() == "提示|保存成功!" ? "" : m.back();
  }, "ModbusAddr = 5 Name = old DataType = 0-UInt16\nModbusAddr = 6 Name = old DataType = 0-UInt16\n");
}

// Every name comes back from a load and a save as it was: one-byte GBK characters that grow
// threefold in UTF-8 (0x80, the euro sign), and characters GBK cannot hold, which keep the file
// in UTF-8.
TEST_F(MonitorFile, NamesComeBackUnchangedWhateverTheirCharacters) {
  // The line is well under 1024 bytes on disk, yet its name is 683 × 3 = 2049 bytes in UTF-8; the
  // load takes it, so the line limit counts the file's bytes.
  const std::string euros = "ModbusAddr = 1 Name = " + std::string(683, '\x80') + " DataType = 0-UInt16\n";
  // U+1F600 has no GBK form, so this file is read as UTF-8 and must be written back in UTF-8, byte
  // for byte.
  const std::string smile = "ModbusAddr = 2000 Name = smile \xF0\x9F\x98\x80 DataType = 0-UInt16\n";
  for (const std::string& bytes : {euros, smile}) {
    write(path("in.qvmnt"), bytes);
    load(path("in.qvmnt"));
    ASSERT_EQ(rows(), 1);
    save(path("out.qvmnt"));
    EXPECT_EQ(read(path("out.qvmnt")), bytes);
    EXPECT_EQ(messages().back(), "提示|保存成功!");
  }
  // Names whose GBK bytes are also UTF-8 would read back as other characters: the file is UTF-8.
  std::string name;
  ASSERT_EQ(GbkToUtf8("\xC3\x80\xC3\x80", &name), 0);  // two characters, whose GBK reads as UTF-8 "ÀÀ"
  // Equal rows after the round trip show the save chose UTF-8 here, since GBK bytes would have
  // read back as "ÀÀ".
  MonitorReplaceRows({{7, name, "0-UInt16"}});
  save(path("out.qvmnt"));
  load(path("out.qvmnt"));
  EXPECT_EQ(table(), (Rows{{7, name, "0-UInt16"}}));
}

TEST_F(MonitorFile, LoadTakesEachFormOfAGoodFile) {
  const std::string gbkName = "\xB5\xE7\xBB\xFA";  // 电机
  struct Case {
    const char* what;
    std::string bytes;
    Rows rows;
  };
  const Case cases[] = {
      {"LF", "ModbusAddr = 1 Name = a DataType = 0-UInt16\nModbusAddr = 2 Name = b DataType = 1-Int16\n",
       {{1, "a", "0-UInt16"}, {2, "b", "1-Int16"}}},
      {"CR LF, no final line end", "ModbusAddr = 1 Name = a DataType = 0-UInt16\r\nModbusAddr = 2 Name = b DataType = 1-Int16",
       {{1, "a", "0-UInt16"}, {2, "b", "1-Int16"}}},
      {"GBK", "ModbusAddr = 1301 Name = " + gbkName + " DataType = 3-Int32\r\n", {{1301, "电机", "3-Int32"}}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFModbusAddr = 1301 Name = 电机 DataType = 3-Int32\n",
       {{1301, "电机", "3-Int32"}}},
      {"another first word, blanks and marks in the name, leading zeros",
       "X = 0065535 Name =  a Name = b DataType = c  DataType = 2-UInt32\n", {{65535, " a Name = b DataType = c ", "2-UInt32"}}},
      {"a register twice, a type that is not polled", "A = 9 Name = n DataType = 5-x\nA = 9 Name = n DataType = Word\n",
       {{9, "n", "5-x"}, {9, "n", "Word"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    // The row added before each load is gone afterwards, so a load replaces the table; an empty
    // file leaves it empty.
    Monitor_AddRow(4000, "before", "0-UInt16");
    const std::string file = path("good.qvmnt");
    write(file, c.bytes);
    load(file);
    EXPECT_EQ(table(), c.rows) << c.what;
  }
  EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
}

TEST_F(MonitorFile, ABadFileIsRefusedWholeAndTheTableStaysAsItWas) {
  const std::string good = "ModbusAddr = 1 Name = a DataType = 0-UInt16\n";
  std::string rows200, rows201;
  for (int r = 0; r < MONITOR_MAX_ROWS; ++r) rows200 += "ModbusAddr = " + std::to_string(r) + " Name = n DataType = 0-UInt16\n";
  // rows200 is exactly the largest list; one more good line makes it one too many.
  rows201 = rows200 + good;
  struct Case {
    const char* what;
    std::string bytes;
    const char* detail;  // what the second line of the message must hold
  };
  const Case cases[] = {
      {"an empty line", good + "\n" + good, "第 2 行"},
      {"a trailing empty line", good + good + "\r\n", "第 3 行"},
      {"no name mark", "ModbusAddr = 1 DataType = 0-UInt16\n", "第 1 行"},
      {"no type mark", "ModbusAddr = 1 Name = a\n", "第 1 行"},
      {"an empty name", "ModbusAddr = 1 Name =  DataType = 0-UInt16\n", "第 1 行"},
      {"an empty type", "ModbusAddr = 1 Name = a DataType = \n", "第 1 行"},
      {"no register", good + "ModbusAddr = Name = a DataType = 0-UInt16\n", "第 2 行：寄存器"},
      {"register too large", "ModbusAddr = 65536 Name = a DataType = 0-UInt16\n", "第 1 行：寄存器"},
      {"negative register", "ModbusAddr = -1 Name = a DataType = 0-UInt16\n", "第 1 行：寄存器"},
      {"register with a sign", "ModbusAddr = +1 Name = a DataType = 0-UInt16\n", "第 1 行：寄存器"},
      {"register followed by letters", "ModbusAddr = 12ab Name = a DataType = 0-UInt16\n", "第 1 行：寄存器"},
      {"a huge register", "ModbusAddr = 99999999999999999999999 Name = a DataType = 0-UInt16\n", "第 1 行：寄存器"},
      {"no equals sign", "ModbusAddr 1 Name  a DataType  b\n", "第 1 行"},
      {"a line over 1 KiB", good + "ModbusAddr = 1 Name = " + std::string(1000, 'n') + " DataType = 0-UInt16\n",
       "第 2 行超过 1024 字节"},
      {"201 rows", rows201, "超过 200 行"},
      {"far too large", std::string(300000, 'x'), "大于 200 行"},
      {"neither UTF-8 nor GBK", "ModbusAddr = 1 Name = \xFF\xFF DataType = 0-UInt16\n", "不是 GBK 或 UTF-8"},
      {"a NUL byte", std::string("ModbusAddr = 1 Name = a\0b DataType = 0-UInt16\n", 46), "不是 GBK 或 UTF-8"},
  };
  Monitor_AddRow(4000, "kept", "0-UInt16");
  Monitor_AddRow(4001, "kept too", "1-Int16");
  const Rows before = table();
  const std::string file = path("bad.qvmnt");
  for (const Case& c : cases) {
    write(file, c.bytes);
    view->AnswerFile(file);
    // Called directly rather than through the button, so the result code can be checked.
    EXPECT_EQ(LoadMonitorParaFromFile(), -1) << c.what;
    EXPECT_EQ(table(), before) << c.what;
    const auto m = messages();
    ASSERT_FALSE(m.empty()) << c.what;
    // An rfind from position 0 that returns 0 is a starts-with test: the title and first line of
    // the message.
    EXPECT_EQ(m.back().rfind("错误|文件格式错误!\n", 0), 0u) << c.what << ": " << m.back();
    EXPECT_NE(m.back().find(c.detail), std::string::npos) << c.what << ": " << m.back();
  }
  // Exactly one message per refused file.
  EXPECT_EQ(messages().size(), std::size(cases));

  // The largest list that fits loads.
  write(file, rows200);
  load(file);
  EXPECT_EQ(rows(), MONITOR_MAX_ROWS);
  // The full list loads without any new message.
  EXPECT_EQ(messages().size(), std::size(cases));
}

TEST_F(MonitorFile, AReadOnlyFileLoadsAndAFileThatIsNotThereIsTold) {
  const std::string file = path("read-only.qvmnt");
  write(file, "ModbusAddr = 3 Name = ro DataType = 0-UInt16\n");
  // Read-only means the load only reads; the bytes on disk stay as they were.
  chmod(file.c_str(), 0444);
  load(file);
  EXPECT_EQ(table(), (Rows{{3, "ro", "0-UInt16"}}));
  EXPECT_EQ(read(file), "ModbusAddr = 3 Name = ro DataType = 0-UInt16\n");

  // A name typed into the dialog that is no file, a folder, a cancelled dialog: the table stays.
  view->AnswerFile(path("typed.qvmnt"), VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(LoadMonitorParaFromFile(), -1);
  view->AnswerFile(dir.string());
  EXPECT_EQ(LoadMonitorParaFromFile(), -1);
  view->CancelFile();
  // Cancelling returns 0 with no message, unlike the two failures before it.
  EXPECT_EQ(LoadMonitorParaFromFile(), 0);
  EXPECT_EQ(table(), (Rows{{3, "ro", "0-UInt16"}}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"错误|无法读取监控列表文件 " + path("typed.qvmnt") + "：文件不存在",
                                                  "错误|无法读取监控列表文件 " + dir.string() + "：不是普通文件"}));
}

TEST_F(MonitorFile, EnglishMessagesKeepTheFormatErrorText) {
  LangID = LANGID_EN;
  const std::string file = path("bad.qvmnt");
  write(file, "ModbusAddr = 70000 Name = a DataType = 0-UInt16\n");
  load(file);
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  // The title and the first line stay in Chinese; only the detail follows the language.
  EXPECT_EQ(m[0], "错误|文件格式错误!\nLine 1: the register is not a number from 0 to 65535.\nThe monitor table was not changed.");
}

TEST_F(MonitorFile, ALoadWhilePollingShowsTheDrivesValuesInTheNewRows) {
  ASSERT_NO_FATAL_FAILURE(connect());
  sim.setRegs(3000, {11, 12});
  sim.setRegs(3100, {0xFFFE, 0xFFFF, 77});
  Monitor_AddRow(3000, "old a", "0-UInt16");
  Monitor_AddRow(3001, "old b", "0-UInt16");
  hl::Press(MonitorPanel, MONITOR_START);
  // The old rows' values show that polling runs before the load.
  ASSERT_TRUE(waitFor([] { return value(1) == 11 && value(2) == 12; }));

  const std::string file = path("new.qvmnt");
  write(file, "ModbusAddr = 3102 Name = c DataType = 0-UInt16\nModbusAddr = 3100 Name = d DataType = 3-Int32\n");
  load(file);
  EXPECT_EQ(table(), (Rows{{3102, "c", "0-UInt16"}, {3100, "d", "3-Int32"}}));
  // The new rows get their own registers' values, never the old rows' ones.
  ASSERT_TRUE(waitFor([] { return value(1) == 77 && value(2) == -2; }));
  EXPECT_EQ(running(), 1);
  // Polling goes on after the load with one poller, not a second one started beside it.
  EXPECT_EQ(MonitorPollersRunning(), 1);
  hl::Press(MonitorPanel, MONITOR_STOP);
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_TRUE(console().empty()) << ::testing::PrintToString(console());
}

}  // namespace
