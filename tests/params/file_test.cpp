// Parameter files: saving the register image, loading a file into the image and the drive (with
// the requests the drive receives), and the files that are refused without touching anything.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "params/pa_compare.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a directory named after the process and the test, and it is emptied before use.
// The directory listings below can then count only what the code under test leaves behind.
class ParamFile : public ParamPanel {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("params_files_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The base fixture is torn down before the directory is removed.
  void TearDown() override {
    ParamPanel::TearDown();
    fs::remove_all(dir);
  }
  static std::vector<unsigned char> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const fs::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A file of the 2200-byte layout whose word r is `word(r)`.
  template <typename F>
  static std::vector<unsigned char> fileOf(F word) {
    // Each word goes in low byte first; register 300 holding 2, for example, becomes bytes 600 = 2
    // and 601 = 0.
    std::vector<unsigned char> bytes;
    for (int r = 0; r < PARAM_REG_COUNT; ++r) {
      bytes.push_back(static_cast<unsigned char>(word(r) & 0xFF));
      bytes.push_back(static_cast<unsigned char>(word(r) >> 8));
    }
    return bytes;
  }
  // The dialog is answered as a newly selected file, which is the kind of answer a save dialog
  // gives.
  int save(const fs::path& p) {
    view->AnswerFile(p.string(), VAL_NEW_FILE_SELECTED);
    return hl::Press(ParaPanel, PARA_SAVE_FILE);
  }
  int load(const fs::path& p) {
    view->AnswerFile(p.string());
    return hl::Press(ParaPanel, PARA_LOAD_FILE);
  }
  // Only message popups are kept, so the file dialogs that save and load open are not counted as
  // complaints.
  std::vector<tvx::headless::ShownPopup> messages() {
    std::vector<tvx::headless::ShownPopup> out;
    for (const auto& p : view->Popups())
      if (p.request.kind == tvx::ui::PopupRequest::Kind::Message) out.push_back(p);
    return out;
  }

  fs::path dir;
};

TEST_F(ParamFile, SaveThenLoadOnlineWritesEverythingButTheIdentityIn56Requests) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  sim.setReg(300, 2);
  // 0x0A0D puts an LF byte and a CR byte into the file, so a text-mode write or read would change
  // the file's length or this word.
  sim.setReg(1099, 0x0A0D);  // bytes a line-end translation would touch
  ShowParaPanel();
  const fs::path file = dir / "drive.qvcfg";
  ASSERT_EQ(save(file), 0);
  EXPECT_TRUE(messages().empty()) << "success is silent";
  const auto bytes = bytesOf(file);
  ASSERT_EQ(bytes.size(), 2200u);
  EXPECT_EQ(bytes[600], 2);
  EXPECT_EQ(bytes[601], 0);
  EXPECT_EQ(bytes[1], 0) << "register 0 low byte first";
  EXPECT_EQ(bytes[2], 18) << "the model code, as the image holds it";
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path(), file) << "no temporary file left";

  // The drive changes, then the file goes back into it.
  sim.setReg(300, 1);
  sim.setReg(1099, 5);
  sim.setReg(REG_DRIVER_ID, 18);
  clearConsole();
  const int selected = PaGroupIndex;
  ASSERT_EQ(load(file), 0);
  EXPECT_EQ(sim.reg(300), 2);
  EXPECT_EQ(sim.reg(1099), 0x0A0D);
  const auto requests = sentRequests();
  // The count traces as follows: register 0 alone (1 word), then 6..19 (14 words), then 54 blocks
  // of 20 from register 20 through 1099. That makes 1 + 1 + 54 = 56 requests, with registers 1..5,
  // the identity words, never sent. Each block uses function 16, the Modbus write of multiple
  // registers.
  ASSERT_EQ(requests.size(), 56u);
  EXPECT_EQ(requests[0].reg, 0);
  EXPECT_EQ(requests[0].word, 1);
  EXPECT_EQ(requests[1].reg, 6);
  EXPECT_EQ(requests[1].word, 14);
  for (size_t k = 2; k < requests.size(); ++k) {
    EXPECT_EQ(requests[k].function, 16);
    EXPECT_EQ(requests[k].reg, 20 + 20 * int(k - 2));
    EXPECT_EQ(requests[k].word, 20);
  }
  EXPECT_EQ(progress(), 100.0);
  EXPECT_FALSE(progressShown());
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_EQ(PABUF[300].value, 2) << "the image is copied into the table";
  // The group shown before the load stays selected afterwards.
  EXPECT_EQ(PaGroupIndex, selected);
}

// A path of thousands of bytes (within the system's limit) is saved to and loaded from whole; one
// beyond the limit is named as too long, and nothing is written.
TEST_F(ParamFile, LongPathsAreUsedWholeAndOneTooLongIsNamed) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN, false));
  fs::path deep = dir;
  while (deep.string().size() < 3500) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  const fs::path file = deep / "drive.qvcfg", copy = deep / "copy.qvcfg";
  write(file, fileOf([](int r) { return r; }));
  ASSERT_EQ(load(file), 0);
  // gtest evaluates the streamed text only on failure, so front() is never called on an empty
  // list.
  EXPECT_TRUE(messages().empty()) << messages().front().request.text;
  ASSERT_EQ(save(copy), 0);
  EXPECT_TRUE(messages().empty()) << messages().front().request.text;
  EXPECT_EQ(bytesOf(copy), bytesOf(file));

  // Three more components of 200 characters each push the path past PATH_MAX, which the assertion
  // below checks. The save still returns 0 and reports the problem in one message.
  const fs::path tooLong = deep / std::string(200, 'e') / std::string(200, 'e') / std::string(200, 'e') / "x.qvcfg";
  ASSERT_GT(tooLong.string().size(), size_t(PATH_MAX));
  ASSERT_EQ(save(tooLong), 0);
  ASSERT_EQ(messages().size(), 1u);
  const std::string text = messages()[0].request.text;
  EXPECT_NE(text.find("too long"), std::string::npos) << text;
  EXPECT_NE(text.find("/x.qvcfg"), std::string::npos) << "names the file: " << text;
}

TEST_F(ParamFile, LoadingOfflineShowsTheFileAtOnceAndOnlineWaitsForTheNextDisplay) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN, false));
  const fs::path file = dir / "set.qvcfg";
  write(file, fileOf([](int r) { return r == 18 ? 321 : r == 1 ? 38 : 0; }));
  ASSERT_EQ(load(file), 0);
  // Offline, the load rebuilds the shown group at once, and the image holds the file's words,
  // identity included.
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), 321) << "offline the shown group is rebuilt";
  EXPECT_EQ(cellText(PARA_COL_VALUE, rowOf(1)), "QZ3000") << "the file's words 1..5 are in the image";
  EXPECT_EQ(MBReg[18].load(), 321);
  EXPECT_TRUE(ParamImageFilled()) << "a loaded file may be written with write-all";

  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  write(file, fileOf([](int r) { return r == 18 ? 322 : 0; }));
  ASSERT_EQ(load(file), 0);
  EXPECT_EQ(sim.reg(18), 322);
  // Online, the drive and the image take the file, but the table keeps the value it showed when
  // the panel was displayed until the group is chosen again in the tree.
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), ParamDefault(18)) << "online the table is not rebuilt";
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 1), 0);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), 322);
}

TEST_F(ParamFile, AFileFromALineEndTranslatingSystemIsReadBack) {
  std::vector<unsigned char> translated;
  // Word 5 (0x0A0A) holds two LF bytes, and word 7 is stored as 0A 0D. Every LF gets a CR put
  // before it, so word 5's bytes become 0D 0A 0D 0A and the file grows past 2200 bytes. The reader
  // has to undo exactly this.
  const auto plain = fileOf([](int r) { return r == 5 ? 0x0A0A : r == 7 ? 0x0D0A : r; });
  for (unsigned char b : plain) {
    if (b == '\n') translated.push_back('\r');
    translated.push_back(b);
  }
  ASSERT_GT(translated.size(), 2200u);
  const fs::path file = dir / "translated.qvcfg";
  write(file, translated);
  uint16_t words[PARAM_REG_COUNT] = {};
  ASSERT_EQ(PA_ReadParamFile(file.c_str(), words), PAFILE_OK);
  EXPECT_EQ(words[5], 0x0A0A);
  EXPECT_EQ(words[7], 0x0D0A);
  EXPECT_EQ(words[1099], 1099);
}

TEST_F(ParamFile, AFileThatIsNotAParameterFileChangesNothingAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  const auto good = fileOf([](int r) { return 7; });
  // Word 3 puts an LF after a zero byte. The extra CR makes the file 2201 bytes long, like a
  // translated one, yet that LF has no CR before it.
  auto bareLf = fileOf([](int r) { return r == 3 ? 0x0A00 : 0; });
  bareLf.push_back('\r');  // one byte more, yet its LF has no CR before it
  // longer holds no LF at all, so its one extra byte cannot come from a line-end translation.
  auto longer = good;
  longer.push_back(0);
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* says;
  } cases[] = {
      {"short.qvcfg", std::vector<unsigned char>(good.begin(), good.begin() + 100), "is not a parameter file"},
      {"empty.qvcfg", {}, "is not a parameter file"},
      {"longer.qvcfg", longer, "is not a parameter file"},
      {"bare-lf.qvcfg", bareLf, "is not a parameter file"},
      {"missing.qvcfg", {}, "Cannot read"},
      {"folder.qvcfg", {}, "Cannot read"},
  };
  // The folder case creates a directory in the file's place; the missing case writes nothing, so
  // the path does not exist.
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    if (std::string(c.name) == "folder.qvcfg") fs::create_directory(file);
    else if (std::string(c.name) != "missing.qvcfg") write(file, c.bytes);
    const auto requests = sim.requestCount();
    const auto image = MBReg[18].load();
    ASSERT_EQ(load(file), 0);
    // The request count and register 18 in the image are checked to prove that a refused file
    // reaches neither the drive nor the image.
    EXPECT_EQ(sim.requestCount(), requests) << c.name << ": the drive is left alone";
    EXPECT_EQ(MBReg[18].load(), image) << c.name;
    const auto shown = messages();
    ASSERT_FALSE(shown.empty()) << c.name;
    EXPECT_NE(shown.back().request.text.find(c.says), std::string::npos) << shown.back().request.text;
    EXPECT_NE(shown.back().request.text.find(file.string()), std::string::npos) << shown.back().request.text;
  }
  // Exactly one message per case, so no file was reported twice.
  EXPECT_EQ(messages().size(), std::size(cases));
}

TEST_F(ParamFile, AFileThatCannotBeWrittenIsToldAndTheOldFileStaysWhole) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_CN, false));
  const fs::path old = dir / "old.qvcfg";
  const auto oldBytes = fileOf([](int r) { return 1; });
  write(old, oldBytes);
  // The load gives the image a whole parameter set; without it the save would refuse before
  // opening the dialog.
  ASSERT_EQ(load(old), 0);  // a parameter set to save
  const fs::path notDir = dir / "plain-file";
  write(notDir, {1});
  // A path below a plain file cannot be created, so the save has to report that it cannot write.
  ASSERT_EQ(save(notDir / "x.qvcfg"), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].request.text.find("无法写入参数文件"), std::string::npos) << messages()[0].request.text;

  // A folder in the file's place: the rename fails, the temporary file goes.
  fs::create_directory(dir / "folder.qvcfg");
  ASSERT_EQ(save(dir / "folder.qvcfg"), 0);
  EXPECT_EQ(messages().size(), 2u);
  // The three entries expected are old.qvcfg, plain-file and the folder; a temporary file left by
  // the failed rename would make a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3) << "no temporary file left";
  EXPECT_EQ(bytesOf(old), oldBytes);

  // Cancelling the dialog must neither save anything nor show a message.
  view->CancelFile();
  EXPECT_EQ(hl::Press(ParaPanel, PARA_SAVE_FILE), 0);
  EXPECT_EQ(messages().size(), 2u) << "a cancelled dialog does nothing";
}

// Saving refuses an image that holds no whole parameter set, saying why, with no file dialog and
// no file: before anything was read or loaded (zeros, which loaded into a drive would wipe its
// parameters) and after a read that failed part-way (half one set, half an older one).
TEST_F(ParamFile, SavingRefusesAnImageThatIsNoWholeParameterSet) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  const fs::path file = dir / "set.qvcfg";
  const struct {
    const char* what;
    bool readFailsPartWay;
    const char* says;
  } cases[] = {
      {"never read", false, "No parameters to save: read them from the drive or load a parameter file first"},
      {"read failed part-way", true,
       "No parameters to save: the last read from the drive failed part-way; read the parameters again first"},
  };
  // The cases run in order: the first sees the image as the start left it, and the second then
  // makes a read stop after two requests, so ShowParaPanel returns -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readFailsPartWay) {
      ASSERT_EQ(ShowParaPanel(), 0);
      sim.inject({.kind = drivesim::FaultKind::Silence, .after = 2});
      ASSERT_EQ(ShowParaPanel(), -1);
    }
    const size_t popups = view->Popups().size();
    ASSERT_EQ(save(file), 0);
    const auto shown = view->Popups();
    // The popup count rises by one only, which shows the refusal comes before any file dialog.
    ASSERT_EQ(shown.size(), popups + 1) << "no file dialog, one message";
    EXPECT_EQ(shown.back().request.kind, tvx::ui::PopupRequest::Kind::Message);
    EXPECT_EQ(shown.back().request.text, c.says);
    EXPECT_FALSE(fs::exists(file));
  }
  // A complete read is a parameter set again.
  ASSERT_EQ(ShowParaPanel(), 0);
  ASSERT_EQ(save(file), 0);
  EXPECT_EQ(bytesOf(file).size(), 2200u);
}

// After a load into the drive that failed part-way the image holds words the drive never got,
// and the file's identity words, which the drive never takes. Compared with the drive, the
// drive's side is what the drive holds: read first with the link up, refused with it down.
TEST_F(ParamFile, ACompareWithTheDriveAfterAFailedLoadShowsTheDrivesOwnWords) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ASSERT_EQ(ShowParaPanel(), 0);
  int lateReg = 200;  // a plain row beyond the block that fails
  // The search starts at register 200 and takes the first register shown as a row with no list and
  // an unsigned 16-bit type. Its value then reads back as a plain number in the compare table.
  while (lateReg < PARAM_REG_COUNT && !(PA_IsRow(PABUF[lateReg]) && PABUF[lateReg].ring == 0 && PABUF[lateReg].type == PA_UINT16))
    ++lateReg;
  ASSERT_LT(lateReg, PARAM_REG_COUNT);
  const uint16_t late = sim.reg(lateReg);
  const fs::path file = dir / "other-drive.qvcfg";
  // The file copies the drive except for two words: the driver id becomes 99 and lateReg becomes
  // one more than the drive holds. With silence after five requests, the load stops before lateReg
  // is written.
  write(file, fileOf([&](int r) { return r == REG_DRIVER_ID ? 99 : r == lateReg ? uint16_t(late + 1) : sim.reg(r); }));
  sim.inject({.kind = drivesim::FaultKind::Silence, .after = 5});
  ASSERT_EQ(load(file), 0);
  ASSERT_EQ(console().front(), "Parameter download error!");
  ASSERT_EQ(sim.reg(lateReg), late);

  DisplayPanel(PaComPanel);
  view->AnswerFile(file.string());
  ASSERT_EQ(hl::Press(PaComPanel, PACOM_FILE1_SELECT), 0);
  SetCtrlVal(PaComPanel, PACOM_MODE, 1);
  auto compareRow = [](int reg) {
    // The search stops at CompRowEnd, the compare table's end as the comparison code keeps it.
    for (int row = 1; row < CompRowEnd; ++row) {
      unsigned short r = 0;
      GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row), &r);
      if (r == reg) return row;
    }
    return 0;
  };
  auto driveColumn = [&](int reg) {
    unsigned short v = 0;
    GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_VALUE2, compareRow(reg)), &v);
    return v;
  };

  // With the link down, an image that came from a file is refused for a drive comparison, and
  // nothing is compared.
  ComConnected = 0;
  const size_t popups = view->Popups().size();
  ASSERT_EQ(hl::Press(PaComPanel, PACOM_COMPARE), 0);
  EXPECT_EQ(view->Popups().size(), popups + 1);
  EXPECT_EQ(view->Popups().back().request.text,
            "The parameters in memory come from a parameter file, not from the drive. Connect to the drive to "
            "compare with it.");
  EXPECT_EQ(DiffCount, 0) << "nothing compared";

  // With the link up but the drive silent, the read fails and nothing is compared either.
  ComConnected = 1;
  // The silence makes the read done before comparing fail, so the comparison is again refused with
  // its own message.
  sim.inject({drivesim::FaultKind::Silence});
  ASSERT_EQ(hl::Press(PaComPanel, PACOM_COMPARE), 0);
  EXPECT_EQ(view->Popups().back().request.text,
            "The parameters could not be read from the drive (see the messages): nothing was compared.");
  EXPECT_EQ(DiffCount, 0);

  sim.clearRequestLog();
  ASSERT_EQ(hl::Press(PaComPanel, PACOM_COMPARE), 0);
  EXPECT_FALSE(sim.requestLog().empty()) << "the drive was read first";
  // The third press reads the drive first. The drive column then shows the drive's own id and
  // lateReg's value, and only those two rows differ from the file.
  EXPECT_EQ(driveColumn(REG_DRIVER_ID), 18);
  EXPECT_EQ(driveColumn(lateReg), late);
  EXPECT_EQ(DiffRows, (std::vector<int>{compareRow(REG_DRIVER_ID), compareRow(lateReg)}));
  EXPECT_EQ(PABUF[REG_DRIVER_ID].value, 18) << "the parameter panel holds the drive's too";
  EXPECT_EQ(cellText(PARA_COL_VALUE, rowOf(REG_DRIVER_ID)), "QZ400E");
}

TEST_F(ParamFile, TheSaveReplacesTheFileWholeWhateverIsInTheWay) {
  uint16_t words[PARAM_REG_COUNT];
  for (int r = 0; r < PARAM_REG_COUNT; ++r) words[r] = static_cast<uint16_t>(r * 3);
  const auto old = fileOf([](int r) { return r; });
  // The writer gives an empty string on success and otherwise the message text for the result, so
  // ExpectSafeReplacement can check both outcomes against the old file's bytes.
  filefaults::ExpectSafeReplacement(dir, [&](const std::string& file) -> std::string {
    const int result = PA_WriteParamFile(file.c_str(), words);
    if (result == PAFILE_OK) return "";
    // The buffer leaves room for a whole path plus the message around it.
    char text[MAX_PATHNAME_LEN + 256];
    PA_FileResultText(result, file.c_str(), text, sizeof text);
    return text;
  }, std::string(old.begin(), old.end()));
}

TEST_F(ParamFile, ADownloadFailureStopsTheWritingAndKeepsTheFileInTheImage) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  const fs::path file = dir / "set.qvcfg";
  write(file, fileOf([](int r) { return r == 40 ? 4444 : r; }));
  // The drive is silent from the first request, so the download stops after one request with a
  // timeout. The image and the table still take the whole file, while register 40 on the drive
  // stays as it was.
  sim.inject({drivesim::FaultKind::Silence});
  clearConsole();
  ASSERT_EQ(load(file), 0);
  const auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Parameter download error!");
  EXPECT_EQ(lines[1], MbError(MBERR_TIMEOUT));
  EXPECT_EQ(sentRequests().size(), 1u);
  EXPECT_NE(sim.reg(40), 4444);
  EXPECT_EQ(PABUF[40].value, 4444) << "image and table hold the whole file";
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_FALSE(progressShown());
}

}  // namespace
