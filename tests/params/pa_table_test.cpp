/*
 * Checks the English and Chinese descriptor tables, PABUF_EN and PABUF_CN, against counts and
 * register lists written out by hand rather than derived from the tables. Helpers walk a register
 * range with a predicate and collect the matches, so most tests compare whole sets of registers.
 * Register space is cut into groups of 100, group g spanning 100g to 100g+99. A 32-bit value is a
 * PA_INT32_L low word directly followed by its PA_INT32_H high word. Later tests cover pair
 * conversion, the choice of table from LangID by TableLanguage, and ParamDefault at out-of-range
 * registers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drive/pa_table.h"
#include "params/params.h"
#include "common/common.h"

namespace {

// Pairs a label for failure traces with one of the two tables.
struct Language {
  const char* label;
  PA_ITEM* table;
};

std::vector<Language> BothTables() { return {{"English", PABUF_EN}, {"Chinese", PABUF_CN}}; }

// Both ends are included when reachable: Steps(912, 987, 5) gives 912, 917, …, 987, which is 16
// registers.
std::vector<int> Steps(int first, int last, int step) {
  std::vector<int> regs;
  for (int r = first; r <= last; r += step) regs.push_back(r);
  return regs;
}

// The range is inclusive at both ends; pred is a plain function pointer, so only capture-free
// lambdas can be passed.
std::set<int> RegistersWhere(const PA_ITEM* table, int first, int last, bool (*pred)(const PA_ITEM&)) {
  std::set<int> regs;
  for (int r = first; r <= last; ++r) {
    if (pred(table[r])) regs.insert(r);
  }
  return regs;
}

// Every field must match exactly, so a record that keeps the "rsvd" name but has any other limit,
// flag or type is not counted as reserved.
bool IsReservedRecord(const PA_ITEM& p) {
  return std::strcmp(p.name, "rsvd") == 0 && std::strcmp(p.unit, "rsvd") == 0 && p.min == 0 && p.max == 65535 &&
         p.dflt == 0 && p.value == 0 && p.rw == 0 && p.type == PA_UINT16 && p.ring == 0 && p.show == 0;
}

// What the drive's documentation says of each group; counted independently of the tables.
struct GroupFacts {
  // Expected counts for group P<group>; rowsEn and rowsCn differ only for group 0, where register
  // 35 is a row in the Chinese table alone.
  int group;
  int rowsEn;
  int rowsCn;
  // Counts low words only, so a group with 5 pairs holds 10 pair registers.
  int pairs;
  int signed16;
  int enumerated;
  // Rows, not all records, with rw 0.
  std::set<int> readOnlyRows;
};

// Group 7 is all zeros: no rows, pairs, signed or enumerated registers.
const std::vector<GroupFacts> kGroups = {
    {0, 42, 43, 5, 0, 3, {1, 2, 5, 7, 8, 9, 49, 55}},
    {1, 43, 43, 3, 0, 6, {}},
    {2, 65, 65, 0, 0, 34, {254, 255}},
    {3, 30, 30, 8, 0, 8, {}},
    {4, 47, 47, 2, 1, 6, {}},
    {5, 37, 37, 0, 1, 8, {}},
    {6, 67, 67, 0, 3, 3, {}},
    {7, 0, 0, 0, 0, 0, {}},
    {8, 17, 17, 0, 0, 5, {808, 809}},
    {9, 68, 68, 16, 0, 3, {}},
    {10, 65, 65, 0, 17, 18, {}},
};

TEST(ParamTables, GroupsHaveTheDocumentedRowsPairsSignedEnumeratedAndReadOnlyRows) {
  for (const GroupFacts& g : kGroups) {
    SCOPED_TRACE("group P" + std::to_string(g.group));
    const int first = 100 * g.group;
    const int last = first + 99;
    for (const Language& lang : BothTables()) {
      SCOPED_TRACE(lang.label);
      const PA_ITEM* t = lang.table;
      const std::set<int> rows = RegistersWhere(t, first, last, PA_IsRow);
      // The row count is taken per language; the other counts must match in both tables.
      EXPECT_EQ(static_cast<int>(rows.size()), lang.table == PABUF_EN ? g.rowsEn : g.rowsCn);
      EXPECT_EQ(RegistersWhere(t, first, last, [](const PA_ITEM& p) { return p.type == PA_INT32_L; }).size(),
                static_cast<size_t>(g.pairs));
      EXPECT_EQ(RegistersWhere(t, first, last, [](const PA_ITEM& p) { return p.type == PA_INT16; }).size(),
                static_cast<size_t>(g.signed16));
      EXPECT_EQ(RegistersWhere(t, first, last, [](const PA_ITEM& p) { return p.ring == 1; }).size(),
                static_cast<size_t>(g.enumerated));
      std::set<int> readOnly;
      for (int r : rows) {
        if (t[r].rw == 0) readOnly.insert(r);
      }
      EXPECT_EQ(readOnly, g.readOnlyRows);
    }
  }
}

TEST(ParamTables, PairsAreExactlyTheDocumentedLowWordsEachFollowedByItsHighWord) {
  // 18 listed low words plus the 16 from Steps(912, 987, 5) make the 34 asserted below.
  std::vector<int> lows = {35, 45, 47, 50, 52, 193, 195, 197, 306, 308, 310, 312, 314, 325, 328, 346, 424, 460};
  for (int r : Steps(912, 987, 5)) lows.push_back(r);
  ASSERT_EQ(lows.size(), 34u);
  // High words whose max is 65535; every other high word has max 16384.
  const std::set<int> widerHigh = {36, 347, 425};

  for (const Language& lang : BothTables()) {
    SCOPED_TRACE(lang.label);
    const PA_ITEM* t = lang.table;
    const auto isLow = [](const PA_ITEM& p) { return p.type == PA_INT32_L; };
    // Spanning the whole parameter range ensures no unlisted low word exists.
    EXPECT_EQ(RegistersWhere(t, 0, PARAM_REG_COUNT - 1, isLow), std::set<int>(lows.begin(), lows.end()));
    for (int low : lows) {
      SCOPED_TRACE("low word " + std::to_string(low));
      EXPECT_EQ(t[low].min, 0);
      EXPECT_EQ(t[low].max, 65535);
      EXPECT_EQ(t[low].ring, 0);
      EXPECT_EQ(t[low + 1].type, PA_INT32_H);
      EXPECT_EQ(t[low + 1].min, 0);
      EXPECT_EQ(t[low + 1].max, widerHigh.count(low + 1) ? 65535 : 16384);
      EXPECT_EQ(t[low + 1].dflt, 0);
    }
  }
}

// Runs to PABUF_NUM, past the parameter set, so status and debug pairs obey the same layout.
TEST(ParamTables, EveryHighWordDirectlyFollowsALowWordAndIsShownOnlyWithIt) {
  for (const Language& lang : BothTables()) {
    SCOPED_TRACE(lang.label);
    const PA_ITEM* t = lang.table;
    for (int r = 0; r < PABUF_NUM; ++r) {
      SCOPED_TRACE("register " + std::to_string(r));
      if (t[r].type == PA_INT32_H) {
        // Guards the r - 1 index before it is read.
        ASSERT_GT(r, 0);
        EXPECT_EQ(t[r - 1].type, PA_INT32_L);
        if (t[r].show == 1) {
          EXPECT_EQ(t[r - 1].show, 1);
        }
      }
      if (t[r].type == PA_INT32_L) {
        // Guards the r + 1 index before it is read.
        ASSERT_LT(r + 1, PABUF_NUM);
        EXPECT_EQ(t[r + 1].type, PA_INT32_H);
      }
    }
  }
}

TEST(ParamTables, SignedRegistersAndTheirLimits) {
  // Register 1002 is PA_INT16 with limits 1..7; sign does not imply negative limits.
  std::map<int, std::pair<int, int>> expected = {
      {401, {-6000, 6000}}, {503, {-3000, 3000}}, {665, {-1000, 1000}},
      {666, {-1000, 1000}}, {668, {-1000, 1000}}, {1002, {1, 7}},
  };
  // Steps(1020, 1065, 3) adds 16 registers, each limited to ±6000.
  for (int r : Steps(1020, 1065, 3)) expected[r] = {-6000, 6000};

  for (const Language& lang : BothTables()) {
    SCOPED_TRACE(lang.label);
    std::map<int, std::pair<int, int>> actual;
    for (int r = 0; r < PARAM_REG_COUNT; ++r) {
      if (lang.table[r].type == PA_INT16) actual[r] = {lang.table[r].min, lang.table[r].max};
    }
    // Comparing maps also fails on any PA_INT16 register missing from expected.
    EXPECT_EQ(actual, expected);
  }
}

// 9 single registers, 18 from 200..217, 12 from 232..243, 39 more and 16 from Steps(1022, 1067, 3)
// make 94; the size assert also proves none is listed twice.
TEST(ParamTables, EnumeratedRegistersAreTheSameShownWritableOnesInBothTables) {
  std::vector<int> regs = {34, 54, 57, 100, 101, 107, 128, 139, 140};
  for (int r : Steps(200, 217, 1)) regs.push_back(r);
  for (int r : Steps(232, 243, 1)) regs.push_back(r);
  for (int r : {280, 281, 282, 284, 300, 302, 323, 324, 340, 341, 348, 349, 400, 402, 465, 466, 472, 475, 500,
                501, 502, 512, 513, 524, 525, 526, 640, 669, 677, 801, 802, 806, 831, 832, 900, 903, 904, 1000,
                1002}) {
    regs.push_back(r);
  }
  for (int r : Steps(1022, 1067, 3)) regs.push_back(r);
  const std::set<int> expected(regs.begin(), regs.end());
  ASSERT_EQ(expected.size(), 94u);

  for (const Language& lang : BothTables()) {
    SCOPED_TRACE(lang.label);
    // The whole table is scanned, so enumerated registers beyond the parameter set would also
    // fail.
    EXPECT_EQ(RegistersWhere(lang.table, 0, PABUF_NUM - 1, [](const PA_ITEM& p) { return p.ring == 1; }), expected);
    for (int r : expected) {
      EXPECT_TRUE(PA_IsRow(lang.table[r])) << r;
      EXPECT_EQ(lang.table[r].rw, 1) << r;
    }
  }
}

// Three full blocks of 100 plus scattered single registers.
TEST(ParamTables, ReservedBlocksHoldOnlyReservedRecords) {
  std::vector<int> regs = Steps(700, 799, 1);
  for (int r : Steps(1100, 1199, 1)) regs.push_back(r);
  for (int r : Steps(1400, 1499, 1)) regs.push_back(r);
  for (int r : {6, 10, 16, 1223, 1297, 1299, 1306, 1326, 1329, 1399, 1504, 1534, 1595, 1599}) regs.push_back(r);
  for (const Language& lang : BothTables()) {
    for (int r : regs) EXPECT_TRUE(IsReservedRecord(lang.table[r])) << lang.label << " register " << r;
  }
}

// Everything but names is equal in the two tables, except these documented fields.
TEST(ParamTables, TablesDifferOnlyWhereDocumented) {
  // Expected unit differences, English first, Chinese second.
  std::map<int, std::pair<std::string, std::string>> units = {
      {1, {"0.1", "-"}}, {2, {"0.1", "-"}},    {35, {"---", "-"}},      {36, {"---", "rsvd"}},
      {42, {"Bit", "-"}}, {43, {"0.1A", "-"}}, {305, {"---", "0.1ms"}}, {468, {"RPM", "-"}},
  };
  // Steps(916, 991, 5) and Steps(1021, 1066, 3) each add 16 registers.
  for (int r : Steps(916, 991, 5)) units[r] = {"ms", "ms(s)"};
  for (int r : Steps(1021, 1066, 3)) units[r] = {"ms", "0.1min(s)"};
  const std::map<int, std::pair<int, int>> show = {{35, {0, 1}}, {36, {0, 1}}};
  const std::map<int, std::pair<int, int>> min = {{629, {0, 1}}};
  const std::map<int, std::pair<int, int>> max = {{902, {1, 65535}}};
  const std::map<int, std::pair<int, int>> rw = {{622, {0, 1}}, {623, {0, 1}}, {902, {1, 0}}};

  std::map<int, std::pair<std::string, std::string>> unitDiffs;
  std::map<int, std::pair<int, int>> showDiffs, minDiffs, maxDiffs, rwDiffs;
  // Each differing field goes into a map keyed by register, so one comparison reports unexpected
  // and missing differences alike.
  for (int r = 0; r < PABUF_NUM; ++r) {
    SCOPED_TRACE("register " + std::to_string(r));
    const PA_ITEM& en = PABUF_EN[r];
    const PA_ITEM& cn = PABUF_CN[r];
    // Value, default, type and ring must match in every register.
    EXPECT_EQ(en.value, cn.value);
    EXPECT_EQ(en.dflt, cn.dflt);
    EXPECT_EQ(en.type, cn.type);
    EXPECT_EQ(en.ring, cn.ring);
    if (std::string(en.unit) != cn.unit) unitDiffs[r] = {en.unit, cn.unit};
    if (en.show != cn.show) showDiffs[r] = {en.show, cn.show};
    if (en.min != cn.min) minDiffs[r] = {en.min, cn.min};
    if (en.max != cn.max) maxDiffs[r] = {en.max, cn.max};
    if (en.rw != cn.rw) rwDiffs[r] = {en.rw, cn.rw};
  }
  EXPECT_EQ(unitDiffs, units);
  EXPECT_EQ(showDiffs, show);
  EXPECT_EQ(minDiffs, min);
  EXPECT_EQ(maxDiffs, max);
  EXPECT_EQ(rwDiffs, rw);
}

// shown is only checked when true; rows hidden in one table are checked separately below.
TEST(ParamTables, NamesThatTellTheTablesApart) {
  struct Case {
    int reg;
    const char* en;
    const char* cn;
    bool shown;
  };
  const Case cases[] = {
      {33, "rsvd", "保留", true},
      {35, "Offset of Absolute Encoder-Low16Bit", "绝对式编码器偏移L", false},
      {36, "Offset of Absolute Encoder-High16Bit", "绝对式编码器偏移H", false},
      {611, "rsvd", "等级Q20", false},
      {622, "rsvd", "Kp", false},
      {623, "rsvd", "Ki", false},
      {902, "Margin handling", "rsvd", false},
      {905, "Start segment selection", "顺序运行起始段选择", false},
      {1200, "Save Parameter", "保存参数", false},
      {1201, "Read Parameter", "读取参数", false},
      {1202, "Reset Paramet And Save", "复位参数并保存", false},
      {1300, "运行状态", "运行状态", false},
      {1501, "系统状态寄存器L", "系统状态寄存器L", false},
      {1502, "系统状态寄存器H", "系统状态寄存器H", false},
      {1523, "母线过压计数", "母线过压计数", false},
      {1582, "编码器故障记录4H", "编码器故障记录4H", false},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PABUF_EN[c.reg].name, c.en) << c.reg;
    EXPECT_STREQ(PABUF_CN[c.reg].name, c.cn) << c.reg;
    if (c.shown) {
      EXPECT_TRUE(PA_IsRow(PABUF_EN[c.reg]) && PA_IsRow(PABUF_CN[c.reg])) << c.reg;
    }
  }
  // 35/36 is a row only in the Chinese table; 1501 and 1502 are plain words, not a pair.
  EXPECT_FALSE(PA_IsRow(PABUF_EN[35]));
  // Register 35 is a row only in Chinese, matching group 0's 42 English and 43 Chinese rows.
  EXPECT_TRUE(PA_IsRow(PABUF_CN[35]));
  EXPECT_EQ(PABUF_CN[1501].type, PA_UINT16);
  EXPECT_EQ(PABUF_CN[1502].type, PA_UINT16);
}

TEST(ParamTables, StatusAndDebugPairsAboveTheParameterSet) {
  std::vector<int> lows = {1307, 1311, 1315, 1321, 1327};
  for (int r : Steps(1546, 1556, 2)) lows.push_back(r);
  for (int r : Steps(1573, 1581, 2)) lows.push_back(r);
  for (const Language& lang : BothTables()) {
    const auto isLow = [](const PA_ITEM& p) { return p.type == PA_INT32_L; };
    EXPECT_EQ(RegistersWhere(lang.table, PARAM_REG_COUNT, PABUF_NUM - 1, isLow),
              std::set<int>(lows.begin(), lows.end()))
        << lang.label;
  }
}

// A row passes only if its name has at least one lead byte from the set and differs from the
// English name.
TEST(ParamTables, EveryChineseRowHasAChineseName) {
  for (int r = 0; r < PARAM_REG_COUNT; ++r) {
    const PA_ITEM& p = PABUF_CN[r];
    if (!PA_IsRow(p)) continue;
    // Every CJK ideograph is three bytes in UTF-8 with a lead byte of 0xE3..0xE9.
    const bool hasIdeograph = std::string(p.name).find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9") != std::string::npos;
    EXPECT_TRUE(hasIdeograph) << r << " " << p.name;
    EXPECT_STRNE(p.name, PABUF_EN[r].name) << r;
  }
}

// Groups 0..10; set::insert returns false on a repeated name.
TEST(ParamTables, RowNamesAreUniqueWithinEachGroup) {
  for (const Language& lang : BothTables()) {
    for (int g = 0; g < 11; ++g) {
      std::set<std::string> seen;
      for (int r = 100 * g; r < 100 * g + 100; ++r) {
        if (!PA_IsRow(lang.table[r])) continue;
        EXPECT_TRUE(seen.insert(lang.table[r].name).second) << lang.label << " register " << r << " "
                                                            << lang.table[r].name;
      }
    }
  }
}

// Values differ from defaults before any read, so a test can tell which one a display used.
TEST(ParamTables, ValuesBeforeTheFirstRead) {
  for (const Language& lang : BothTables()) {
    SCOPED_TRACE(lang.label);
    EXPECT_EQ(lang.table[18].value, 220);  // rated voltage
    EXPECT_EQ(lang.table[18].dflt, 200);
    EXPECT_EQ(lang.table[503].value, 0);  // torque set value
    EXPECT_EQ(lang.table[503].dflt, 500);
    EXPECT_EQ(lang.table[1].value, 0);  // model code, read at start-up by the dictionary
  }
}

// Works on copies of registers 460 and 461, so the shared table is left alone.
TEST(ParamTables, PairValueIsSignedHighTimes65536PlusLow) {
  PA_ITEM pair[2] = {PABUF_EN[460], PABUF_EN[461]};
  struct Case {
    unsigned short low, high;
    int value;
  };
  // Traces: low 0x2710 with high 0 gives 10000; high 0x0001 gives 65536; high 0x8000 with low 0
  // gives the most negative int.
  const Case cases[] = {
      {0xFFFF, 0xFFFF, -1},
      {0x0000, 0x4000, 1073741824},
      {0x0000, 0x0001, 65536},
      {0x2710, 0x0000, 10000},
      {0x0000, 0x8000, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    pair[0].value = c.low;
    pair[1].value = c.high;
    EXPECT_EQ(PA_PairValue(pair, 0), c.value);

    // Both words are set to 0x1234 first, so a word PA_SetPairValue left untouched would show.
    pair[0].value = pair[1].value = 0x1234;
    PA_SetPairValue(pair, 0, c.value);
    EXPECT_EQ(pair[0].value, c.low) << c.value;
    EXPECT_EQ(pair[1].value, c.high) << c.value;
  }
  // A pair can hold more than the upper limit its row displays.
  EXPECT_GT(1073741824, PA_PAIR_MAX);  // above the row's fixed upper limit
  EXPECT_EQ(PA_PAIR_MIN, -1073741824);
}

// Saves PABUF and LangID because both are globals that other tests read.
TEST(ParamTables, TableLanguageFollowsOnlyTheTwoExactCodes) {
  PA_ITEM* const saved = PABUF;
  const int savedLang = LangID;
  struct Case {
    int lang;
    PA_ITEM* before;
    PA_ITEM* after;
  };
  // For each exact code, before and after differ so a switch is visible; other codes, 0 included,
  // leave whichever table was in force.
  const Case cases[] = {
      {LANGID_EN, PABUF_CN, PABUF_EN}, {LANGID_CN, PABUF_EN, PABUF_CN}, {1028, PABUF_EN, PABUF_EN},
      {3076, PABUF_EN, PABUF_EN},      {0, PABUF_CN, PABUF_CN},
  };
  for (const Case& c : cases) {
    LangID = c.lang;
    PABUF = c.before;
    TableLanguage();
    EXPECT_EQ(PABUF, c.after) << c.lang;
  }
  PABUF = saved;
  LangID = savedLang;
}

// ParamDefault gives 0 for -1 and for PABUF_NUM instead of reading outside the table.
TEST(ParamTables, TableInForceIsNeverNullAndDefaultsAreReadableForTheSimulatedDrive) {
  EXPECT_TRUE(PABUF == PABUF_EN || PABUF == PABUF_CN);
  EXPECT_EQ(ParamDefault(18), 200);
  EXPECT_EQ(ParamDefault(141), 1500);
  EXPECT_EQ(ParamDefault(801), 1);
  EXPECT_EQ(ParamDefault(-1), 0);
  EXPECT_EQ(ParamDefault(PABUF_NUM), 0);
}

}  // namespace
