// The comparison table's own value texts. Most of them are the group table's lists; the others
// differ from those in a few texts or in length, as the comparison table has always shown them.
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/common.h"
#include "params/pa_compare.h"
#include "drive/pa_enum.h"

namespace {

struct Patch {
  int index;
  const char* text;
};

// One language's lists: texts that outlive the records pointing at them.
class Lists {
 public:
  // Register `reg` keeps the group table's list, with `patches` applied and cut to `length`
  // texts when that is given.
  void derive(int reg, int langId, std::initializer_list<Patch> patches = {}, int length = -1) {
    const PA_ENUM* base = PA_FindEnum(reg, langId);
    std::vector<const char*> texts(base->text, base->text + base->num);
    if (length >= 0) texts.resize(length);
    for (const Patch& p : patches) texts[p.index] = p.text;
    add(reg, std::move(texts));
  }
  void add(int reg, std::vector<const char*> texts) { texts_.push_back({reg, std::move(texts)}); }

  // The records, sorted by register as they were added. Built once, after the last add.
  const std::vector<PA_ENUM>& records() {
    if (records_.empty())
      for (const auto& [reg, texts] : texts_)
        records_.push_back({static_cast<unsigned short>(reg), static_cast<unsigned short>(texts.size()), texts.data()});
    return records_;
  }

 private:
  std::vector<std::pair<int, std::vector<const char*>>> texts_;
  std::vector<PA_ENUM> records_;
};

constexpr Patch kReservedDiEn[] = {{9, "9-Retain"}, {10, "10-Retain"}, {11, "11-Retain"}, {18, "18-Retain"}, {19, "19-Retain"}};

Lists buildEnglish() {
  Lists lists;
  for (int reg : {34, 54, 57, 100, 101, 107, 128, 139, 140, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210,
                  211, 212, 213, 215, 217, 232, 233, 234, 235, 236, 237, 300, 302, 323, 324, 400, 500, 501, 502, 512,
                  513, 640}) {
    switch (reg) {
      case 34: lists.derive(reg, LANGID_EN, {{0, "0-Tamagawa ABZ  "}}); break;
      case 100: lists.derive(reg, LANGID_EN, {{0, "0-Location model"}, {5, "5-Position - "}}); break;
      case 128: lists.derive(reg, LANGID_EN, {{1, "1-Don't detect"}}); break;
      case 200: case 202: case 204: case 206: case 208: case 210: case 212:
        lists.derive(reg, LANGID_EN,
                     {kReservedDiEn[0], kReservedDiEn[1], kReservedDiEn[2], kReservedDiEn[3], kReservedDiEn[4]}, 24);
        break;
      case 232: case 234: case 236:
        lists.add(reg, {"0-The brake output", "1-Alarm output", "2-Position to output", "3-Speed to output",
                        "4-Servo ready for output", "5-Retain", "6-Back to zero to complete"});
        break;
      case 502:
        lists.add(reg, {"0-Torque Source A", "1-Torque Source B", "2-Torque Source A or B", "3-Communication"});
        break;
      default: lists.derive(reg, LANGID_EN); break;
    }
  }
  return lists;
}

Lists buildChinese() {
  constexpr int kWithoutList[] = {280, 281, 282, 284, 340, 341, 348, 349, 402, 524, 525, 526, 669, 677};
  Lists lists;
  for (const PA_ENUM& e : PAENUM_CN) {
    const int reg = e.reg;
    bool listed = true;
    for (int r : kWithoutList) listed = listed && r != reg;
    if (!listed) continue;
    if (reg >= 200 && reg <= 216 && reg % 2 == 0) {
      lists.derive(reg, LANGID_CN,
                   {{9, "9-保留"}, {10, "10-保留"}, {11, "11-保留"}, {18, "18-保留"}, {19, "19-保留"}, {29, "29-USER6"}});
    } else if (reg >= 232 && reg <= 242 && reg % 2 == 0) {
      lists.derive(reg, LANGID_CN, {{15, "15-保留"}});
    } else if (reg == 502) {
      lists.add(reg, {"0-指令源 A", "1-指令源 B", "2-指令源 A or B", "3-通讯指令"});
    } else {
      lists.derive(reg, LANGID_CN);
    }
  }
  return lists;
}

// The one English register whose second column has a list of its own.
constexpr const char* kWireBreakColumn4En[] = {"0-Detection", "1-Don't detect"};
constexpr PA_ENUM kWireBreakColumn4{139, 2, kWireBreakColumn4En};

}  // namespace

const std::vector<PA_ENUM>& PACOMENUM_EN() {
  static Lists lists = buildEnglish();
  return lists.records();
}

const std::vector<PA_ENUM>& PACOMENUM_CN() {
  static Lists lists = buildChinese();
  return lists.records();
}

const PA_ENUM* PACOM_FindEnum(int reg, int langId, int column) {
  if (LangIsEnglish(langId) && reg == 139 && column == PACOM_COL_VALUE2) return &kWireBreakColumn4;
  const std::vector<PA_ENUM>* lists = LangIsEnglish(langId)   ? &PACOMENUM_EN()
                                      : LangIsChinese(langId) ? &PACOMENUM_CN()
                                                              : nullptr;
  if (lists == nullptr) return nullptr;
  for (const PA_ENUM& e : *lists)
    if (e.reg == reg) return &e;
  return nullptr;
}
