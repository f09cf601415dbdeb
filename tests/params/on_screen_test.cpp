// The group table in the real Qt window after a read-all that shows the same group again: what the
// drive changed between the two reads is on screen, and the table looks as one built afresh
// with the same values does.
#include <QImage>
#include <QTableWidget>

#include <algorithm>
#include <string>

#include "drive/pa_enum.h"
#include "qt_fixture.h"

namespace {

class OnScreen : public ParamPanelInQt {
 protected:
  static QTableWidget* table() { return qobject_cast<QTableWidget*>(tvx::qtview::WidgetOf(ParaPanel, PARA_TABLE)); }
  // The text the widget shows in the value cell of register `reg`.
  static std::string shown(int reg) {
    const QTableWidgetItem* item = table()->item(rowOf(reg) - 1, PARA_COL_VALUE - 1);
    return item ? item->text().toStdString() : std::string();
  }
  // The first registers of P01 after the list of control modes that show a number and a list.
  static void pickRows(int* number, int* list) {
    *number = *list = 0;
    for (int reg = REG_CONTROL_MODE + 1; reg < 200 && !(*number && *list); ++reg) {
      const PA_ITEM& item = PABUF[reg];
      if (!PA_IsRow(item)) continue;
      if (item.ring == 1 && !*list && PA_EnumTextCount(reg) > 2) *list = reg;
      if (item.ring != 1 && item.type == PA_UINT16 && item.max > item.min + 10 && !*number) *number = reg;
    }
  }
};

TEST_F(OnScreen, ASecondReadShowsWhatTheDriveChangedAsATableBuiltAfreshDoes) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  int number = 0, list = 0;
  pickRows(&number, &list);
  ASSERT_TRUE(number && list);
  SetCtrlIndex(ParaPanel, PARA_TREE, 2);
  ASSERT_EQ(ShowParaPanel(), 0);
  ASSERT_TRUE(table());
  ASSERT_LT(std::max({rowOf(REG_CONTROL_MODE), rowOf(number), rowOf(list)}), 12) << "the rows are on screen";

  const int listTexts = PA_EnumTextCount(list);
  const PA_ENUM* listEnum = PA_FindEnum(list, LangID);
  const PA_ENUM* modes = PA_FindEnum(REG_CONTROL_MODE, LangID);
  struct Step {
    const char* what;
    uint16_t mode, numberValue, listValue;
    std::string modeShown;
  };
  const uint16_t numberValue = PABUF[number].min + 7;
  for (const Step& s : {Step{"a number, a text and a value without text", 2001, numberValue, uint16_t(listTexts - 1),
                             "2001 (no text)"},
                        Step{"back to a text", 2, uint16_t(numberValue + 1), 1, modes->text[2]},
                        Step{"nothing changed", 2, uint16_t(numberValue + 1), 1, modes->text[2]}}) {
    SCOPED_TRACE(s.what);
    SetTableSelection(ParaPanel, PARA_TABLE, MakeRect(rowOf(number), PARA_COL_VALUE, 1, 1));
    tvx::qtview::DrawNow();
    ASSERT_FALSE(table()->selectedRanges().isEmpty());
    sim.setReg(REG_CONTROL_MODE, s.mode);
    sim.setReg(number, s.numberValue);
    sim.setReg(list, s.listValue);

    ASSERT_EQ(ShowParaPanel(), 0);
    tvx::qtview::DrawNow();
    EXPECT_EQ(shown(REG_CONTROL_MODE), s.modeShown);
    EXPECT_EQ(shown(number), std::to_string(s.numberValue));
    EXPECT_EQ(shown(list), std::string(listEnum->text[s.listValue]));
    EXPECT_TRUE(table()->selectedRanges().isEmpty()) << "a read leaves no cell selected";
    const QImage afterRead = table()->grab().toImage();

    DisplayGroupReg(3);
    tvx::qtview::DrawNow();
    DisplayGroupReg(2);
    tvx::qtview::DrawNow();
    EXPECT_EQ(shown(number), std::to_string(s.numberValue));
    EXPECT_TRUE(table()->grab().toImage() == afterRead) << "the table after the read differs from one built afresh";
  }
}

}  // namespace
