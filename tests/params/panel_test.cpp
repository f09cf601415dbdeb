// The parameter panel against the simulated drive: reading and writing the whole set, the group
// table's rows and cells in both languages, and edits of single cells with the words they send.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "drive/pa_enum.h"

namespace {

// --- Reading the whole set --------------------------------------------------------------------

struct ReadCase {
  // regsPerRead is the requested block size; requests, lastStart and lastCount are the expected
  // request count and last block.
  int regsPerRead;
  int requests;
  int lastStart, lastCount;
};

class ReadAll : public ParamPanel, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadAll, ReadsEveryRegisterInBlocksAndFillsTheTable) {
  const ReadCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  sim.setReg(18, 230);
  sim.setReg(1099, 77);
  setRegsPerRead(c.regsPerRead);
  ASSERT_EQ(ReadAllRegFromDRV(), 0);

  const auto requests = sentRequests();
  ASSERT_EQ(static_cast<int>(requests.size()), c.requests);
  // next is where the following block must start; each block begins where the previous one ended.
  int next = 0;
  for (const auto& r : requests) {
    EXPECT_EQ(r.function, 3);
    EXPECT_EQ(r.reg, next) << "blocks follow each other";
    next += r.word;
  }
  EXPECT_EQ(next, PARAM_REG_COUNT);
  EXPECT_EQ(requests.back().reg, c.lastStart);
  EXPECT_EQ(requests.back().word, c.lastCount);
  EXPECT_EQ(console().front(), "All parameters were read successfully");
  EXPECT_EQ(PABUF_EN[18].value, 230);
  EXPECT_EQ(PABUF_EN[1099].value, 77);
  // The test never sets register 1, so 18 comes from the simulated drive.
  EXPECT_EQ(PABUF_EN[1].value, 18) << "the model code the drive reports";
  EXPECT_FALSE(progressShown());
  // progressShown is false yet the value stays at exactly 100.
  EXPECT_EQ(progress(), 100.0) << "the progress ends at 100% and never passes it";
  char title[64] = "";
  GetPanelAttribute(ProgressPopup, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Please Wait") << "the pop-up speaks the interface's language";
}

// With 1100 registers: 100 per read gives 11 blocks ending at 1000+100; 64 gives 17 full blocks
// (1088) and a last one of 12; 200 is held to 125, giving 9 blocks with 100 left at 1000; 0 is
// raised to 1, giving 1100 one-register reads.
INSTANTIATE_TEST_SUITE_P(BlockSizes, ReadAll,
                         ::testing::Values(ReadCase{100, 11, 1000, 100}, ReadCase{64, 18, 1088, 12},
                                           // outside what one request may ask: kept within 1..125
                                           ReadCase{200, 9, 1000, 100}, ReadCase{0, 1100, 1099, 1}));

TEST_F(ParamPanel, AFailedReadReportsItKeepsTheTableAndLinkDownDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  sim.setReg(18, 231);
  // With no after set, the first request goes unanswered.
  sim.inject({drivesim::FaultKind::Silence});
  EXPECT_EQ(ReadAllRegFromDRV(), -1);
  EXPECT_EQ(PABUF_EN[18].value, 220) << "the table keeps its values";
  EXPECT_FALSE(progressShown());
  EXPECT_EQ(sentRequests().size(), 1u) << "the read stops at the failed block";
  const std::string top = console().front();
  // A result line starts with "(" before the time stamp.
  EXPECT_EQ(top.front(), '(') << "a time-stamped result line: " << top;
  EXPECT_NE(top.find(MbError(MBERR_TIMEOUT)), std::string::npos) << top;
  // A failed read leaves no image for write-all to send.
  EXPECT_FALSE(ParamImageFilled());

  // Closing the port and clearing ComConnected makes the read return 0 without sending, printing
  // or showing progress.
  CloseCom(kPort);
  ComConnected = 0;
  clearConsole();
  EXPECT_EQ(ReadAllRegFromDRV(), 0);
  EXPECT_TRUE(console().empty());
  EXPECT_FALSE(progressShown());
}

// A failure at the third block: the two blocks before it are in the image, the table keeps its
// values, and a rebuilt group shows them.
TEST_F(ParamPanel, AReadThatFailsAtTheThirdBlockKeepsWhatCameBefore) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  setRegsPerRead(100);
  sim.setReg(150, 151);  // second block
  sim.setReg(250, 251);  // third block
  const auto tableBefore = PABUF_EN[150].value;
  // after = 2 answers the first two requests and silences the third, which with 100 per read is
  // the block at 200.
  sim.inject({.kind = drivesim::FaultKind::Silence, .after = 2});
  EXPECT_EQ(ReadAllRegFromDRV(), -1);
  const auto requests = sentRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].reg, 200);
  // MBReg is the image and PABUF_EN the table; they are filled at different points.
  EXPECT_EQ(MBReg[150].load(), 151) << "blocks read before the failure stay in the image";
  EXPECT_EQ(MBReg[250].load(), 0) << "the failed block and the later ones are not";
  EXPECT_EQ(PABUF_EN[150].value, tableBefore) << "the table is not updated";
  EXPECT_EQ(console().front().front(), '(');
  EXPECT_NE(console().front().find(MbError(MBERR_TIMEOUT)), std::string::npos);
  EXPECT_FALSE(progressShown());
  EXPECT_FALSE(ParamImageFilled()) << "a partial read is no parameter set to download";
}

// --- Writing the whole set ----------------------------------------------------------------------

TEST_F(ParamPanel, WriteAllIsRefusedUntilTheImageHoldsAParameterSet) {
  // Without a completed read, pressing write-all must send nothing.
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  const auto before = sim.requestCount();
  EXPECT_EQ(hl::Press(ParaPanel, PARA_WRITE_ALL), 0);
  EXPECT_EQ(sim.requestCount(), before) << "zeros must never reach the drive";
  EXPECT_NE(console().front().find("No parameters to write"), std::string::npos) << console().front();
  // The drive still holds its default for register 20.
  EXPECT_EQ(sim.reg(20), ParamDefault(20));
  EXPECT_EQ(BusBusy.load(), 0);
}

TEST_F(ParamPanel, WriteAllSendsEveryRegisterAndStopsAtAFailure) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  // A full read fills the image, which write-all needs.
  ASSERT_EQ(ReadAllRegFromDRV(), 0);
  MBReg[20] = 4321;
  MBReg[1099] = 9;
  clearConsole();
  EXPECT_EQ(hl::Press(ParaPanel, PARA_WRITE_ALL), 0);
  const auto requests = sentRequests();
  // One function-6 write per register, in order from 0.
  ASSERT_EQ(requests.size(), static_cast<size_t>(PARAM_REG_COUNT));
  for (int r = 0; r < PARAM_REG_COUNT; ++r) {
    ASSERT_EQ(requests[r].function, 6);
    ASSERT_EQ(requests[r].reg, r);
  }
  EXPECT_EQ(sim.reg(20), 4321);
  EXPECT_EQ(sim.reg(1099), 9);
  // MBReg[1] still holds the 18 read from the drive, so writing it back leaves it as it was.
  EXPECT_EQ(sim.reg(1), 18) << "the drive keeps its identity";
  EXPECT_EQ(PABUF_EN[20].value, 4321) << "the image is copied into the table";
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_FALSE(progressShown());

  // A failure ends the writing with the result and the download error line.
  MBReg[0] = 5;
  MBReg[20] = 1234;
  clearConsole();
  sim.inject({drivesim::FaultKind::Silence});
  EXPECT_EQ(hl::Press(ParaPanel, PARA_WRITE_ALL), 0);
  EXPECT_EQ(sentRequests().size(), 1u);
  const auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Parameter download error!");
  EXPECT_EQ(lines[1], MbError(MBERR_TIMEOUT));
  EXPECT_EQ(sim.reg(20), 4321) << "nothing after the failure was written";
  // The table takes the image even when writing failed.
  EXPECT_EQ(PABUF_EN[20].value, 1234) << "the image is still copied into the table";
  EXPECT_EQ(BusBusy.load(), 0);
}

// The first register written, the second one fails: nothing further is sent, the image still
// goes into the table, the bus and the pop-up are given back.
TEST_F(ParamPanel, WriteAllThatFailsAtRegisterOneStopsThere) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ASSERT_EQ(ReadAllRegFromDRV(), 0);
  MBReg[0] = 7;
  MBReg[20] = 2468;
  clearConsole();
  sim.clearRequestLog();
  // after = 1: register 0 is answered, register 1 is silenced.
  sim.inject({.kind = drivesim::FaultKind::Silence, .after = 1});
  EXPECT_EQ(hl::Press(ParaPanel, PARA_WRITE_ALL), 0);
  const auto log = sim.requestLog();
  ASSERT_EQ(log.size(), 2u) << "register 0, then the failed register 1";
  EXPECT_EQ(log[0].first, 0);
  EXPECT_EQ(log[1].first, 1);
  EXPECT_EQ(sim.reg(0), 7);
  EXPECT_EQ(sim.reg(20), ParamDefault(20)) << "nothing after the failure was written";
  const auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Parameter download error!");
  EXPECT_EQ(lines[1], MbError(MBERR_TIMEOUT));
  EXPECT_EQ(PABUF_EN[20].value, 2468);
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_FALSE(progressShown());
}

// The test holds BusBusy at 1, so write-all waits, gives up and sends nothing.
TEST_F(ParamPanel, WriteAllGivesUpWhileTheBusStaysBusy) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ASSERT_EQ(ReadAllRegFromDRV(), 0);
  clearConsole();
  BusBusy = 1;
  const auto before = sim.requestCount();
  EXPECT_EQ(hl::Press(ParaPanel, PARA_WRITE_ALL), 0);
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_EQ(console().front(), "Bus busy, wait timeout");
  EXPECT_EQ(BusBusy.load(), 1) << "another operation's claim is left alone";
}

// --- The group table ----------------------------------------------------------------------------

struct GroupRows {
  // Tree index 0 is the root showing P00 and index k shows group k-1, so indexes 0 and 1 match;
  // index 8 (P07, no rows) is left out.
  int treeIndex;
  int rowsEn, rowsCn;
};

class GroupTable : public ParamPanel, public ::testing::WithParamInterface<GroupRows> {};

TEST_P(GroupTable, ShowsEveryShownRecordOfTheGroupInRegisterOrder) {
  const GroupRows c = GetParam();
  for (int lang : {LANGID_EN, LANGID_CN}) {
    ASSERT_NO_FATAL_FAILURE(start(lang, false));
    DisplayGroupReg(c.treeIndex);
    const PA_ITEM* table = lang == LANGID_EN ? PABUF_EN : PABUF_CN;
    ASSERT_EQ(rows(), lang == LANGID_EN ? c.rowsEn : c.rowsCn) << lang;
    // Root and index 1 both start at register 0; index k starts at 100(k-1).
    const int first = c.treeIndex == 0 ? 0 : 100 * (c.treeIndex - 1);
    int row = 1;
    for (int reg = first; reg < first + 100; ++reg) {
      if (!PA_IsRow(table[reg])) continue;
      const PA_ITEM& item = table[reg];
      ASSERT_EQ(cellInt(PARA_COL_REG, row), reg);
      EXPECT_EQ(cellText(PARA_COL_NAME, row), item.name);
      EXPECT_EQ(cellText(PARA_COL_UNIT, row), item.unit);
      EXPECT_EQ(cellInt(PARA_COL_DEFAULT, row), item.dflt);
      EXPECT_EQ(cellText(PARA_COL_ACCESS, row), item.rw ? "RW" : "R") << reg;
      EXPECT_EQ(ringTexts(PARA_COL_ACCESS, row), (std::vector<std::string>{"R", "RW"})) << reg;
      // Writable rows get an editable value cell, read-only rows an indicator.
      EXPECT_EQ(cellAttr(PARA_COL_VALUE, row, ATTR_CELL_MODE), item.rw ? VAL_HOT : VAL_INDICATOR) << reg;
      const bool pair = item.type == PA_INT32_L;
      // A pair row shows the fixed pair limits, not the low word's 0..65535.
      EXPECT_EQ(cellInt(PARA_COL_MIN, row), pair ? PA_PAIR_MIN : item.min) << reg;
      EXPECT_EQ(cellInt(PARA_COL_MAX, row), pair ? PA_PAIR_MAX : item.max) << reg;
      if (item.ring) {
        EXPECT_EQ(cellAttr(PARA_COL_VALUE, row, ATTR_CELL_TYPE), VAL_CELL_RING) << reg;
        const PA_ENUM* list = PA_FindEnum(reg, lang);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ringTexts(PARA_COL_VALUE, row).size(), size_t{list->num}) << reg;
        // A value past the list has no text to compare, so only in-range values are checked.
        if (item.value < list->num) {
          EXPECT_EQ(cellText(PARA_COL_VALUE, row), list->text[item.value]) << reg;
        }
      } else if (reg != REG_DRIVER_ID) {
        const int dataType = pair ? VAL_INTEGER : item.type == PA_INT16 ? VAL_SHORT_INTEGER : VAL_UNSIGNED_SHORT_INTEGER;
        EXPECT_EQ(cellAttr(PARA_COL_VALUE, row, ATTR_DATA_TYPE), dataType) << reg;
        EXPECT_EQ(cellAttr(PARA_COL_MIN, row, ATTR_DATA_TYPE), dataType) << reg;
        double lo = 0, hi = 0;
        GetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, row), ATTR_MIN_VALUE, &lo);
        GetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, row), ATTR_MAX_VALUE, &hi);
        EXPECT_EQ(lo, pair ? PA_PAIR_MIN : item.min) << reg;
        EXPECT_EQ(hi, pair ? PA_PAIR_MAX : item.max) << reg;
        // A pair shows its signed 32-bit value, PA_INT16 the word as short, any other row the
        // unsigned word.
        const long long shown = pair ? PA_PairValue(table, reg) : item.type == PA_INT16 ? short(item.value) : item.value;
        EXPECT_EQ(cellInt(PARA_COL_VALUE, row), shown) << reg;
      }
      ++row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupTable,
                         ::testing::Values(GroupRows{0, 42, 43}, GroupRows{1, 42, 43}, GroupRows{2, 43, 43},
                                           GroupRows{3, 65, 65}, GroupRows{4, 30, 30}, GroupRows{5, 47, 47},
                                           GroupRows{6, 37, 37}, GroupRows{7, 67, 67}, GroupRows{9, 17, 17},
                                           GroupRows{10, 68, 68}, GroupRows{11, 65, 65}));

TEST_F(ParamPanel, PairsAndSignedWordsShowTheirSignedValues) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_CN, false));
  // Traces: 35/36 both 0xFFFF give -1; 50 = 0 with 51 = 0x8000 gives -2147483648; unsigned 20 =
  // 0xFFFF gives 65535; signed 503 = 0xFFFF gives -1.
  PABUF_CN[35].value = PABUF_CN[36].value = 0xFFFF;  // the Chinese table shows the 35/36 pair
  PABUF_CN[50].value = 0;
  PABUF_CN[51].value = 0x8000;
  PABUF_CN[20].value = 0xFFFF;
  DisplayGroupReg(1);
  ASSERT_GT(rowOf(35), 0);
  EXPECT_EQ(rowOf(36), 0) << "the high word has no row";
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(35)), -1);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(50)), -2147483648LL);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(20)), 65535) << "an unsigned row reads the word unsigned";
  PABUF_CN[503].value = 0xFFFF;
  DisplayGroupReg(6);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(503)), -1);
}

// Codes with a name show it; other codes, 0 included, show the plain number.
TEST_F(ParamPanel, RegisterOneShowsTheModelNameWhenTheCodeHasOne) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN, false));
  const struct {
    unsigned short code;
    std::string shown;
  } cases[] = {{16, "QZ100E"}, {38, "QZ3000"}, {102, "MXD3000C"}, {0, "0"}, {23, "23"}, {39, "39"}, {103, "103"}};
  for (const auto& c : cases) {
    PABUF_EN[1].value = c.code;
    DisplayGroupReg(1);
    // Register 0 is row 1, so register 1 is row 2.
    ASSERT_EQ(rowOf(1), 2);
    EXPECT_EQ(cellText(PARA_COL_VALUE, 2), c.shown) << c.code;
    EXPECT_EQ(PABUF_EN[1].value, c.code) << "the record keeps the number";
  }
}

// A language without texts shows each list's value as its number, marked as having no text.
TEST_F(ParamPanel, EnumerationTextsFollowTheLanguageAndNoneForAnother) {
  // Language 1028 has no list, so the cell shows the number with a no-text marker and the ring
  // holds only that item.
  const struct {
    int lang;
    std::string shown;
    size_t texts;
  } cases[] = {{LANGID_EN, "2-Torque mode", 8}, {LANGID_CN, "2-转矩模式", 8}, {1028, "2（无对应文本）", 1}};
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(start(c.lang, false));
    PABUF[REG_CONTROL_MODE].value = 2;
    DisplayGroupReg(2);
    const int row = rowOf(REG_CONTROL_MODE);
    ASSERT_EQ(row, 1);
    EXPECT_EQ(cellText(PARA_COL_VALUE, row), c.shown) << c.lang;
    EXPECT_EQ(ringTexts(PARA_COL_VALUE, row).size(), c.texts) << c.lang;
    EXPECT_EQ(cellText(PARA_COL_NAME, row), PABUF[REG_CONTROL_MODE].name) << "the other columns are filled";
  }
}

// The drive may hold a number that its list has no text for: the cell shows the number and says
// so, in an item after the texts; choosing that item sends nothing, choosing a text sends its
// position as ever.
TEST_F(ParamPanel, AListValueWithoutATextShowsTheNumberTheDriveHolds) {
  // Value 2001 has no text, so the ring holds the eight texts plus a ninth item for the number;
  // choosing item 8 sends nothing, choosing 3 writes 3.
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  for (const auto& [lang, shown, chosen] : {std::tuple{LANGID_EN, "2001 (no text)", "3-EtherCAT"},
                                            std::tuple{LANGID_CN, "2001（无对应文本）", "3-EtherCAT"}}) {
    SCOPED_TRACE(shown);
    // Sets LangID and PABUF directly, as if the program had started in that language.
    LangID = lang;  // the language the program started in
    PABUF = lang == LANGID_EN ? PABUF_EN : PABUF_CN;
    sim.setReg(REG_CONTROL_MODE, 2001);
    ASSERT_EQ(ShowParaPanel(), 0);
    ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 2), 0);
    const int row = rowOf(REG_CONTROL_MODE);
    ASSERT_GT(row, 0);
    EXPECT_EQ(cellText(PARA_COL_VALUE, row), shown);
    const auto texts = ringTexts(PARA_COL_VALUE, row);
    ASSERT_EQ(texts.size(), 9u) << "the eight texts, then the number";
    EXPECT_EQ(texts.back(), shown);

    const Point cell = MakePoint(PARA_COL_VALUE, row);
    sim.clearRequestLog();
    ASSERT_EQ(hl::ChooseCellItem(ParaPanel, PARA_TABLE, cell, 8), 0);
    EXPECT_TRUE(sim.requestLog().empty()) << "the number is no position to write";
    EXPECT_EQ(cellText(PARA_COL_VALUE, row), shown);
    ASSERT_EQ(hl::ChooseCellItem(ParaPanel, PARA_TABLE, cell, 3), 0);
    EXPECT_EQ(sim.reg(REG_CONTROL_MODE), 3);
    EXPECT_EQ(cellText(PARA_COL_VALUE, row).rfind(chosen, 0), 0u) << cellText(PARA_COL_VALUE, row);
  }
}

// Tree index 3 shows P02, whose first row is register 200.
TEST_F(ParamPanel, TheTreeChoosesTheGroupAndASecondDisplayIsIdentical) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN, false));
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 3), 0);
  EXPECT_EQ(PaGroupIndex, 3);
  EXPECT_EQ(cellInt(PARA_COL_REG, 1), 200);
  const auto first = tableDump();
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 1), 0);
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 3), 0);
  EXPECT_EQ(tableDump(), first) << "a reused row keeps no texts of the row it showed before";
  DisplayGroupReg(3);
  EXPECT_EQ(tableDump(), first);

  // Choosing P07, which has no rows, leaves the previous table on screen.
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 8), 0) << "P07 has no rows";
  EXPECT_EQ(tableDump(), first) << "the table stays as it was";
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 0), 0);
  const auto root = tableDump();
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 1), 0);
  EXPECT_EQ(tableDump(), root) << "the root shows P00 like item 1";

  // 12 items: the root plus groups P00..P10, so item 7 is P06.
  int texts = 0;
  GetNumListItems(ParaPanel, PARA_TREE, &texts);
  EXPECT_EQ(texts, 12);
  char label[64] = "";
  GetLabelFromIndex(ParaPanel, PARA_TREE, 7, label);
  EXPECT_STREQ(label, "P06 Gains and filters");
}

// --- Editing single cells -----------------------------------------------------------------------

struct EditCase {
  // what names the case; treeIndex selects the group, reg the row, and words the expected writes
  // in order.
  const char* what;
  int treeIndex, reg;
  double typed;  // a number, or the ring position to choose
  std::vector<uint16_t> words;
};

class CellEdit : public ParamPanel, public ::testing::WithParamInterface<EditCase> {};

TEST_P(CellEdit, SendsTheWordsOfTheTypedValue) {
  const EditCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, c.treeIndex), 0);
  const int row = rowOf(c.reg);
  ASSERT_GT(row, 0);
  clearConsole();
  const Point cell = MakePoint(PARA_COL_VALUE, row);
  // Enumerated rows are changed by choosing a ring position, others by typing a number.
  if (PABUF[c.reg].ring)
    ASSERT_EQ(hl::ChooseCellItem(ParaPanel, PARA_TABLE, cell, int(c.typed)), 0);
  else
    ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, cell, c.typed), 0);
  const auto requests = sentRequests();
  ASSERT_EQ(requests.size(), c.words.size());
  // Each word must reach the drive, the image MBReg and the record PABUF.
  for (size_t k = 0; k < c.words.size(); ++k) {
    EXPECT_EQ(requests[k].function, 6);
    EXPECT_EQ(requests[k].reg, c.reg + int(k));
    EXPECT_EQ(requests[k].word, c.words[k]);
    EXPECT_EQ(sim.reg(c.reg + int(k)), c.words[k]);
    EXPECT_EQ(MBReg[c.reg + k].load(), c.words[k]);
    EXPECT_EQ(PABUF[c.reg + k].value, c.words[k]);
  }
  // The trace prints two lines per word sent; any error line would make the count wrong.
  EXPECT_TRUE(console().size() == 2 * c.words.size()) << "only the trace, no error line";
}

// Traces: -3000 is sent as 65536 - 3000 = 0xF448; a pair of -1 is 0xFFFF twice; 65536 is low 0,
// high 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CellEdit,
    ::testing::Values(EditCase{"enumerated", 2, 100, 3, {3}},
                      // 669's list holds the same text at 2 and 4: the chosen position is sent
                      EditCase{"repeated text", 7, 669, 4, {4}}, EditCase{"unsigned", 1, 18, 300, {300}},
                      EditCase{"signed", 6, 503, -3000, {0xF448}},
                      EditCase{"pair minus one", 1, 50, -1, {0xFFFF, 0xFFFF}},
                      EditCase{"pair 65536", 1, 50, 65536, {0, 1}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// A pair whose two writes do not both succeed: a write whose reply is lost may still have taken,
// so both words are read back and the cell shows what the drive holds, or, when even that fails,
// the value shown before; the console says which write failed.
TEST_F(ParamPanel, APairWhoseWritesDoNotBothSucceedShowsWhatTheDriveHolds) {
  // kOld is low 5, high 0x3FFF; kTyped is low 1, high 2, which is 131073.
  constexpr int kOld = 0x3FFF0005, kTyped = 0x00020001;
  const struct {
    const char* what;
    drivesim::Fault fault;
    std::vector<int> requests;  // function of each request, in order
    int shown;
    const char* line;
  } cases[] = {
      {"high word unconfirmed", {.kind = drivesim::FaultKind::Silence, .after = 1}, {6, 6, 3}, kTyped,
       "Register 50: the low word was written, the high word (register 51) was not confirmed; the drive holds 131073"},
      {"low word unconfirmed", {.kind = drivesim::FaultKind::Silence}, {6, 3}, 0x3FFF0001,
       "Register 50: the low word was not confirmed, the high word (register 51) was not sent; the drive holds "
       "1073676289"},
      {"nothing read back", {.kind = drivesim::FaultKind::Silence, .times = 2, .after = 1}, {6, 6, 3}, kOld,
       "Register 50: the low word was written, the high word (register 51) was not confirmed; what the drive "
       "holds could not be read back"},
  };
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.setReg(50, kOld & 0xFFFF);
    sim.setReg(51, kOld >> 16);
    ShowParaPanel();
    ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 1), 0);
    const int row = rowOf(50);
    ASSERT_EQ(cellInt(PARA_COL_VALUE, row), kOld);
    clearConsole();
    sim.clearRequestLog();
    sim.inject(c.fault);
    ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, row), kTyped), 0);
    std::vector<int> functions;
    for (const auto& r : sim.requestLog()) functions.push_back(r.function);
    EXPECT_EQ(functions, c.requests);
    EXPECT_EQ(console().front(), c.line);
    EXPECT_EQ(cellInt(PARA_COL_VALUE, row), c.shown);
    EXPECT_EQ(PA_PairValue(PABUF, 50), c.shown) << "the record holds what the cell shows";
    // The image words are joined as high << 16 | low and must give the same value.
    EXPECT_EQ(int(uint32_t{MBReg[51].load()} << 16 | MBReg[50].load()), c.shown) << "and so does the image";
  }
}

// With the link down the edit is neither sent nor printed, and the cell is put back to the
// record's value.
TEST_F(ParamPanel, AnEditThatIsNotSentPutsTheCellBackToTheDrivesValue) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, 1), 0);

  // Link down: nothing is sent, nothing printed, the cell is put back.
  const int row = rowOf(18);
  const auto value = PABUF[18].value;
  CloseCom(kPort);
  ComConnected = 0;
  clearConsole();
  ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, row), 333), 0);
  EXPECT_TRUE(console().empty());
  EXPECT_EQ(cellInt(PARA_COL_VALUE, row), value);
}

}  // namespace
