/*
 * Checks the per-register text lists that enumerated registers choose from, in the English and
 * Chinese sets. PA_FindEnum is the one lookup: a register and a language give a list or null.
 * Texts and Text wrap it so tests can compare whole lists or single entries. The tests tie each
 * list to a descriptor whose ring is 1 and require the two languages to agree in order, length and
 * numbering. They also fix which registers share one texts array and show that any other language
 * code gets no list.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drive/pa_enum.h"
#include "drive/pa_table.h"
#include "common/common.h"

namespace {

// Copies the list's num entries into strings so whole lists can be compared or collected in a set;
// a null list gives an empty vector.
std::vector<std::string> Texts(const PA_ENUM* list) {
  if (list == nullptr) return {};
  return std::vector<std::string>(list->text, list->text + list->num);
}

std::string Text(int reg, int lang, int value) {
  const PA_ENUM* list = PA_FindEnum(reg, lang);
  if (list == nullptr || value >= list->num) return "<none>";
  return list->text[value];
}

TEST(ParamEnums, AListExistsExactlyWhereTheDescriptorIsEnumerated) {
  // Starting at -1 and ending at PABUF_NUM probes both out-of-range indices, which must give null
  // in either language.
  for (int r = -1; r <= PABUF_NUM; ++r) {
    const bool enumerated = r >= 0 && r < PABUF_NUM && PABUF_EN[r].ring == 1;
    EXPECT_EQ(PA_FindEnum(r, LANGID_EN) != nullptr, enumerated) << r;
    EXPECT_EQ(PA_FindEnum(r, LANGID_CN) != nullptr, enumerated) << r;
  }
  // The two arrays run in parallel, entry i naming the same register in both, and registers
  // strictly rise, so no register holds two lists.
  for (int i = 0; i < PAENUM_NUM; ++i) {
    EXPECT_EQ(PAENUM_EN[i].reg, PAENUM_CN[i].reg);
    if (i > 0) {
      EXPECT_LT(PAENUM_EN[i - 1].reg, PAENUM_EN[i].reg);
    }
  }
}

TEST(ParamEnums, ListsHaveEqualLengthsAndNumberedTexts) {
  for (int i = 0; i < PAENUM_NUM; ++i) {
    const PA_ENUM& en = PAENUM_EN[i];
    const PA_ENUM& cn = PAENUM_CN[i];
    SCOPED_TRACE("register " + std::to_string(en.reg));
    EXPECT_EQ(en.num, cn.num);
    EXPECT_GE(en.num, 2);
    EXPECT_LE(en.num, 32);
    for (const PA_ENUM* list : {&en, &cn}) {
      for (int v = 0; v < list->num; ++v) {
        ASSERT_NE(list->text[v], nullptr);
        // For v = 7 the prefix is "7-"; rfind(prefix, 0) == 0 is a starts-with test.
        const std::string prefix = std::to_string(v) + "-";
        // Register 669 numbers only its first text.
        if (list->reg == 669 && v > 0) {
          EXPECT_NE(std::string(list->text[v]).rfind(prefix, 0), 0u) << list->text[v];
        } else {
          EXPECT_EQ(std::string(list->text[v]).rfind(prefix, 0), 0u) << list->text[v];
        }
      }
    }
  }
}

// Registers documented as sharing a list share one set of texts; no other two registers hold equal
// lists, so counting distinct texts arrays also catches a list copied where it should be shared.
TEST(ParamEnums, SharedListsAreSharedAndTheRestAreDistinct) {
  // English has 47 distinct arrays and Chinese 46, since 128 and 139 share one array only in
  // Chinese. Requiring equal counts of pointers and of contents means no two separate arrays hold
  // identical texts.
  for (const auto& [lists, expected] : {std::pair{PAENUM_EN, 47u}, std::pair{PAENUM_CN, 46u}}) {
    std::set<const char* const*> arrays;
    std::set<std::vector<std::string>> contents;
    for (int i = 0; i < PAENUM_NUM; ++i) {
      arrays.insert(lists[i].text);
      contents.insert(Texts(&lists[i]));
    }
    EXPECT_EQ(arrays.size(), expected);
    EXPECT_EQ(contents.size(), expected);
  }
  for (int lang : {LANGID_EN, LANGID_CN}) {
    // These pairs share one array in both languages.
    EXPECT_EQ(PA_FindEnum(217, lang)->text, PA_FindEnum(243, lang)->text);
    EXPECT_EQ(PA_FindEnum(200, lang)->text, PA_FindEnum(216, lang)->text);
    EXPECT_EQ(PA_FindEnum(1022, lang)->text, PA_FindEnum(1067, lang)->text);
    EXPECT_EQ(PA_FindEnum(900, lang)->text, PA_FindEnum(1000, lang)->text);
  }
  EXPECT_NE(PA_FindEnum(128, LANGID_EN)->text, PA_FindEnum(139, LANGID_EN)->text);
  EXPECT_EQ(PA_FindEnum(128, LANGID_CN)->text, PA_FindEnum(139, LANGID_CN)->text);
}

TEST(ParamEnums, TellingTexts) {
  struct Case {
    int reg;
    int value;
    const char* en;
    const char* cn;
  };
  const Case cases[] = {
      {34, 0, "0-ABZ-province line type  ", "0-ABZ省线"},
      {100, 7, "7-Position -Speed-Torque", "7-位置-速度-转矩"},
      {100, 2, "2-Torque mode", "2-转矩模式"},
      {128, 1, "1-Don't Detect", "1-不检测"},
      {139, 1, "1-Don't detect", "1-不检测"},
      {216, 31, "31-reserve", "31-保留"},
      {217, 1, "1-Normal close", "1-常闭"},
      {232, 5, "5-Motor stop", "5-保留"},
      {341, 15, "15-Negative-single turn position", "15-负向-单圈位置"},
      {502, 3, "3-Communication(P05.20)", "3-通讯源(P05.20)"},
      {513, 0, "0-AI1 Input", "0-AI1 通道"},
      {669, 1, "Instruction speed", "指令转速"},
      {669, 3, "position error", "位置误差"},
      {1002, 1, "1-Minute", "1-分"},
      {1067, 6, "6-Acc/Dec time 7", "6-加减速时间 7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.reg, LANGID_EN, c.value), c.en) << c.reg;
    EXPECT_EQ(Text(c.reg, LANGID_CN, c.value), c.cn) << c.reg;
  }
}

// The texts bound the choice, not the record's limits (which may be wider or narrower).
TEST(ParamEnums, ListLengthsIndependentOfRecordLimits) {
  struct Case {
    int reg;
    int texts;
  };
  const Case cases[] = {{34, 5}, {300, 6}, {341, 16}, {400, 5}, {472, 7}, {475, 3},
                        {500, 3}, {502, 7}, {900, 3}, {1002, 2}, {216, 32}, {806, 7}};
  // The count of texts is checked, not the record's min and max.
  for (const Case& c : cases) {
    EXPECT_EQ(PA_FindEnum(c.reg, LANGID_EN)->num, c.texts) << c.reg;
  }
  EXPECT_EQ(Text(341, LANGID_EN, 16), "<none>");
}

TEST(ParamEnums, NoListForOtherLanguages) {
  // Language 0 is included, so no fallback list is given for an unset language.
  for (int lang : {0, 1028, 3076, 1031}) {
    for (int i = 0; i < PAENUM_NUM; ++i) {
      EXPECT_EQ(PA_FindEnum(PAENUM_EN[i].reg, lang), nullptr) << lang << " " << PAENUM_EN[i].reg;
    }
  }
}

}  // namespace
