// The parameter comparison on the headless view: the table built at start-up in each language,
// files chosen through the dialog, comparisons with their highlighted rows and the steps through
// them, and the comparison against the drive's values after a read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "params/pa_compare.h"
#include "params/pa_private.h"  // PaImageFrom
#include "drive/pa_table.h"
#include "params/params.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "tests/support/program_side_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace hl = tvx::headless;

constexpr int kPairLow = 35;  // a 32-bit pair shown in the Chinese table only

// Scans every row of the comparison table and returns the first whose register column equals
// `reg`, or 0 when no row shows it, so that a 0 passed on to the cell helpers fails the
// expectation rather than reading a real row.
int rowOf(int reg) {
  int rows = 0;
  GetNumTableRows(PaComPanel, PACOM_TABLE, &rows);
  for (int row = 1; row <= rows; ++row) {
    unsigned short r = 0;
    GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row), &r);
    if (r == reg) return row;
  }
  return 0;
}
std::string cellText(int column, int row) {
  char text[256] = "";
  GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(column, row), text);
  return text;
}
// A row's highlight is read from its name column alone, so a difference is expected to colour that
// cell.
int background(int row) {
  int colour = 0;
  GetTableCellAttribute(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_NAME, row), ATTR_TEXT_BGCOLOR, &colour);
  return colour;
}
int intValue(int control) {
  int v = -1;
  GetCtrlVal(PaComPanel, control, &v);
  return v;
}
Rect selection() {
  Rect r{};
  GetTableSelection(PaComPanel, PACOM_TABLE, &r);
  return r;
}

class Compare : public ProgramSideTest {
 protected:
  // The file buffers, paths and difference state are shared globals, so they are cleared before
  // InitPAComparePanel each time; loops that call start once per case therefore never see an
  // earlier case's files or differences. The table descriptor follows the language, as the
  // start-up would choose it.
  void start(int langId) {
    ASSERT_NO_FATAL_FAILURE(startProgram(langId));
    PABUF = langId == LANGID_EN ? PABUF_EN : PABUF_CN;
    for (uint16_t& w : PaFile1Buf) w = 0;
    for (uint16_t& w : PaFile2Buf) w = 0;
    PaFile1Path[0] = PaFile2Path[0] = '\0';
    DiffRows.clear();
    DiffCount = PrevDiffCount = DiffIndex = 0;
    InitPAComparePanel();
    ASSERT_GT(PaComPanel, 0) << GetLastPanelFileError();
    DisplayPanel(MainPanel);
    DisplayPanel(PaComPanel);
    dir = fs::temp_directory_path() / ("torvexa-compare-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ProgramSideTest::TearDown();
  }

  // A parameter file of the drive's defaults with `changes` applied.
  std::string file(const std::string& name, std::vector<std::pair<int, uint16_t>> changes = {}, size_t bytes = 2200) {
    // Every register starts at the drive's default, so a comparison of two such files differs only
    // in `changes`. Exactly 2200 bytes are taken and then resized: with bytes = 2000 the file is
    // cut short, and with 2201 one zero byte is appended after the image.
    std::vector<uint16_t> words(PARAM_REG_COUNT);
    for (int r = 0; r < PARAM_REG_COUNT; ++r) words[r] = ParamDefault(r);
    for (auto [reg, value] : changes) words[reg] = value;
    std::string data(reinterpret_cast<const char*>(words.data()), 2200);
    data.resize(bytes, '\0');
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << data;
    return path.string();
  }
  // The answer is queued before the press because pressing the select button opens the file
  // dialog, which takes that answer.
  void choose(int button, const std::string& path) {
    view->AnswerFile(path);
    ASSERT_EQ(hl::Press(PaComPanel, button), 0);
  }
  // Mode 0 compares file 1 with file 2; mode 1 compares file 1 with the drive's image, as the
  // column titles below show.
  void compare(int mode) {
    SetCtrlVal(PaComPanel, PACOM_MODE, mode);
    ASSERT_EQ(hl::Press(PaComPanel, PACOM_COMPARE), 0);
  }

  fs::path dir;
};

TEST_F(Compare, TheTableHasOneRowPerShownParameterInEachLanguage) {
  struct Case {
    int langId;
    int rows;
  };
  // The Chinese table has one row more than the English one, which matches kPairLow appearing only
  // in the Chinese table.
  for (Case c : {Case{LANGID_EN, 481}, Case{LANGID_CN, 482}}) {
    SCOPED_TRACE(c.langId);
    start(c.langId);
    int rows = 0;
    GetNumTableRows(PaComPanel, PACOM_TABLE, &rows);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(rowOf(0), 1);
    for (int row = 1; row <= rows; ++row) {
      unsigned short reg = 0;
      GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row), &reg);
      // Each 32-bit pair takes one row, under its low word, so no row may name a register whose
      // type is PA_INT32_H.
      EXPECT_NE(PABUF[reg].type, PA_INT32_H) << "row " << row << " holds a high word";
    }
    // Nothing differs before the first comparison.
    EXPECT_EQ(cellText(PACOM_COL_VALUE1, rowOf(100)), cellText(PACOM_COL_VALUE2, rowOf(100)));
  }
}

TEST_F(Compare, TheComparisonHasListsOfItsOwn) {
  EXPECT_EQ(PACOMENUM_EN().size(), 42u);
  EXPECT_EQ(PACOMENUM_CN().size(), 80u);
  start(LANGID_EN);
  const int row139 = rowOf(139);
  ASSERT_GT(row139, 0);
  // Each value column may take its own list: at value 0, register 139 reads differently in the two
  // columns.
  EXPECT_EQ(cellText(PACOM_COL_VALUE1, row139), "0-Detect");
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, row139), "0-Detection");
  EXPECT_EQ(PACOM_FindEnum(200, LANGID_EN, PACOM_COL_VALUE1)->num, 24);
  EXPECT_STREQ(PACOM_FindEnum(200, LANGID_EN, PACOM_COL_VALUE1)->text[9], "9-Retain");
  EXPECT_STREQ(PACOM_FindEnum(502, LANGID_EN, PACOM_COL_VALUE1)->text[2], "2-Torque Source A or B");
  EXPECT_STREQ(PACOM_FindEnum(502, LANGID_CN, PACOM_COL_VALUE1)->text[3], "3-通讯指令");
  EXPECT_STREQ(PACOM_FindEnum(216, LANGID_CN, PACOM_COL_VALUE1)->text[29], "29-USER6");
  // PACOM_FindEnum returns nullptr when the register has no list in that language, and also for a
  // language id it does not know.
  EXPECT_EQ(PACOM_FindEnum(280, LANGID_CN, PACOM_COL_VALUE1), nullptr);
  EXPECT_EQ(PACOM_FindEnum(214, LANGID_EN, PACOM_COL_VALUE1), nullptr);
  EXPECT_EQ(PACOM_FindEnum(100, 1028, PACOM_COL_VALUE1), nullptr);
}

// Marked as the group table marks it, so that a bare number is never taken for a list's text.
TEST_F(Compare, AnEnumeratedWordWithoutATextShowsItsNumberMarkedAsHavingNone) {
  // File 1 sets 502 to 2, which is inside its list; file 2 sets it to 9, beyond its four texts.
  // Register 214 shows bare numbers in both columns because it has no English list.
  start(LANGID_EN);
  // 502 has four texts; 214 has no English list at all.
  choose(PACOM_FILE1_SELECT, file("a.qvcfg", {{502, 2}, {214, 7}}));
  choose(PACOM_FILE2_SELECT, file("b.qvcfg", {{502, 9}, {214, 8}}));
  compare(0);
  EXPECT_EQ(cellText(PACOM_COL_VALUE1, rowOf(502)), "2-Torque Source A or B");
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, rowOf(502)), "9 (no text)");
  EXPECT_EQ(cellText(PACOM_COL_VALUE1, rowOf(214)), "7 (no text)");
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, rowOf(214)), "8 (no text)");
  // Back within the list, the cell shows the text again.
  choose(PACOM_FILE2_SELECT, file("c.qvcfg", {{502, 3}}));
  compare(0);
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, rowOf(502)), "3-Communication");
}

// One path is chosen for both sides, so the comparison finds nothing to highlight. Both step
// buttons must leave the index at 0 and the selection where it was before the comparison.
TEST_F(Compare, EqualFilesHaveNoDifferenceAndTheStepsDoNothing) {
  start(LANGID_EN);
  const std::string same = file("same.qvcfg");
  choose(PACOM_FILE1_SELECT, same);
  choose(PACOM_FILE2_SELECT, same);
  const Rect before = selection();
  compare(0);
  EXPECT_EQ(intValue(PACOM_DIFF_COUNT), 0);
  EXPECT_EQ(intValue(PACOM_DIFF_INDEX), 0);
  for (int control : {PACOM_NEXT_DIFF, PACOM_PREV_DIFF}) ASSERT_EQ(hl::Press(PaComPanel, control), 0);
  EXPECT_EQ(intValue(PACOM_DIFF_INDEX), 0);
  const Rect after = selection();
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(background(1), PACOM_PLAIN);
}

TEST_F(Compare, DifferencesAreHighlightedAndSteppedThroughBothWays) {
  // The Chinese table is needed because the pair at kPairLow appears only there.
  start(LANGID_CN);
  // A 32-bit pair differing only in its high word, an unsigned word, an enumerated word.
  choose(PACOM_FILE1_SELECT, file("one.qvcfg"));
  choose(PACOM_FILE2_SELECT, file("two.qvcfg", {{kPairLow + 1, 0x8001}, {100, 2}, {500, 1}}));
  compare(0);
  // DiffRows lists differing rows in table order, and a pair's difference in its high word is
  // reported at its low word's row.
  const std::vector<int> rows = {rowOf(kPairLow), rowOf(100), rowOf(500)};
  EXPECT_EQ(DiffRows, rows);
  EXPECT_EQ(intValue(PACOM_DIFF_COUNT), 3);
  for (int row : rows) EXPECT_EQ(background(row), PACOM_HIGHLIGHT);
  EXPECT_EQ(background(rowOf(0)), PACOM_PLAIN);
  EXPECT_EQ(selection().top, rows[0]);
  // The high word 0x8001 joined without overflow: 0x8001 * 65536 + low, read as signed.
  const int low = ParamDefault(kPairLow);
  // For example, with a low word of 0 the cell reads -2147418112, which is 0x80010000 taken as a
  // signed 32-bit value.
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, rows[0]), std::to_string(static_cast<int>(0x80010000u | unsigned(low))));

  struct Step {
    int button;
    int position;
  };
  // After the comparison, position 0 is selected. Previous wraps from 0 to the last difference, 2,
  // and Next then wraps from 2 back to 0; the three Next steps after it walk 1, 2 and wrap to 0
  // again.
  for (Step s : {Step{PACOM_PREV_DIFF, 2}, Step{PACOM_NEXT_DIFF, 0}, Step{PACOM_NEXT_DIFF, 1},
                 Step{PACOM_NEXT_DIFF, 2}, Step{PACOM_NEXT_DIFF, 0}}) {
    ASSERT_EQ(hl::Press(PaComPanel, s.button), 0);
    EXPECT_EQ(intValue(PACOM_DIFF_INDEX), s.position);
    EXPECT_EQ(selection().top, rows[s.position]);
  }

  // Only the low word of the pair differs now, and the other two rows are equal again.
  choose(PACOM_FILE2_SELECT, file("three.qvcfg", {{kPairLow, uint16_t(ParamDefault(kPairLow) + 1)}}));
  compare(0);
  EXPECT_EQ(DiffRows, std::vector<int>{rows[0]});
  EXPECT_EQ(background(rows[1]), PACOM_PLAIN);
  EXPECT_EQ(background(rows[2]), PACOM_PLAIN);
  EXPECT_EQ(background(rows[0]), PACOM_HIGHLIGHT);
}

TEST_F(Compare, TheSecondColumnIsTitledByModeAndLanguage) {
  struct Case {
    int langId;
    int mode;
    const char* title;
  };
  for (Case c : {Case{LANGID_EN, 0, "Parameter file 2"}, Case{LANGID_CN, 0, "Parameter file 2"},
                 Case{LANGID_EN, 1, "Current value of driver"}, Case{LANGID_CN, 1, "驱动器当前值"}}) {
    SCOPED_TRACE(c.title);
    start(c.langId);
    // Marking the image as coming from the drive lets the mode 1 comparison run instead of asking
    // for a read first, so the column title is set in both modes.
    PaImageFrom = PA_IMAGE_DRIVE;
    compare(c.mode);
    char title[64] = "";
    GetTableColumnAttribute(PaComPanel, PACOM_TABLE, PACOM_COL_VALUE2, ATTR_LABEL_TEXT, title, sizeof title);
    EXPECT_STREQ(title, c.title);
  }
}

TEST_F(Compare, EachFileHasADialogOfItsOwnStartingInTheWorkingDirectory) {
  start(LANGID_CN);
  choose(PACOM_FILE1_SELECT, file("1.qvcfg"));
  choose(PACOM_FILE2_SELECT, file("2.qvcfg"));
  const std::vector<hl::ShownPopup> shown = view->Popups();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].request.title, "Read parameter file 1 from hard disk");
  EXPECT_EQ(shown[1].request.title, "Read parameter file 2 from hard disk");
  for (const hl::ShownPopup& p : shown) {
    EXPECT_EQ(p.request.defaultDirectory, "") << "the working directory";
    EXPECT_EQ(p.request.defaultFileSpec, "*.qvcfg");
  }
  // Choosing a file changes neither the table nor the difference count.
  EXPECT_EQ(intValue(PACOM_DIFF_COUNT), 0);
}

TEST_F(Compare, AgainstTheDriveOnlyAfterItsParametersWereRead) {
  start(LANGID_EN);
  ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort, kLoadedReplyTimeout));
  // The file holds the drive's parameters, identity words included, but for the control mode.
  choose(PACOM_FILE1_SELECT, file("drive.qvcfg", {{1, sim.reg(1)}, {2, sim.reg(2)}}));
  sim.setReg(100, 2);
  PaImageFrom = PA_IMAGE_EMPTY;

  // Before any read the image holds zeros: the engineer is asked to read first, nothing changes.
  compare(1);
  const std::vector<hl::ShownPopup> asked = view->Popups();
  ASSERT_EQ(asked.back().request.kind, tvx::ui::PopupRequest::Kind::Message);
  EXPECT_EQ(asked.back().request.text, "Read the parameters from the drive first.");
  EXPECT_EQ(DiffCount, 0);
  EXPECT_EQ(background(rowOf(100)), PACOM_PLAIN);

  // ReadAllRegFromDRV uses the global port number and connection flag, so both are set before the
  // read. The port is closed before the result is checked so that a failed assertion cannot leave
  // it open for the next test.
  ComPortNum = kPort;
  ComConnected = 1;
  const int read = hl::OnMain([] { return ReadAllRegFromDRV(); });
  CloseCom(kPort);
  ComConnected = 0;
  ASSERT_EQ(read, 0);
  compare(1);
  EXPECT_EQ(DiffRows, std::vector<int>{rowOf(100)});
  EXPECT_EQ(cellText(PACOM_COL_VALUE2, rowOf(100)), "2-Torque mode");
}

TEST_F(Compare, AFileThatCannotBeUsedChangesNothing) {
  start(LANGID_EN);
  const std::string good = file("good.qvcfg", {{100, 3}});
  choose(PACOM_FILE1_SELECT, good);
  ASSERT_EQ(PaFile1Buf[100], 3);
  // The four refused inputs are a file cut to 2000 bytes, one padded to 2201, the directory
  // itself, and a path that does not exist. Each of them also sets register 100 to 5, so an
  // accepted load would show up in PaFile1Buf.
  for (const std::string& bad : {file("short.qvcfg", {{100, 5}}, 2000), file("long.qvcfg", {{100, 5}}, 2201),
                                  dir.string(), (dir / "missing.qvcfg").string()}) {
    SCOPED_TRACE(bad);
    const size_t popups = view->Popups().size();
    choose(PACOM_FILE1_SELECT, bad);
    const std::vector<hl::ShownPopup> shown = view->Popups();
    // The popups are counted as a pair because the dialog itself is also recorded, and the message
    // that follows it must name the refused path.
    ASSERT_EQ(shown.size(), popups + 2) << "the dialog, then a message";
    EXPECT_EQ(shown.back().request.kind, tvx::ui::PopupRequest::Kind::Message);
    EXPECT_NE(shown.back().request.text.find(bad), std::string::npos) << shown.back().request.text;
    EXPECT_EQ(PaFile1Buf[100], 3);
    EXPECT_EQ(std::string(PaFile1Path), good);
    EXPECT_EQ(hl::CtrlText(PaComPanel, PACOM_FILE1_PATH), good);
  }
}

}  // namespace
