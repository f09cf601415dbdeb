// The main window and the parameter panel on the headless view, with a simulated drive on a
// pseudo-terminal behind the link, as start-up and a connection leave them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "params/pa_private.h"
#include "drive/pa_table.h"
#include "params/params.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;

class ParamPanel : public ProgramSideTest {
 protected:
  // Starts the program's side in `langId`; the drive is connected when `connect`. The panels are
  // drawn by the view that `installView` installs: headless unless a suite draws them.
  void start(int langId, bool connect = true) {
    ASSERT_NO_FATAL_FAILURE(startProgram(langId));
    ProgressPopup = 0;
    InitParaPanel();
    ASSERT_GT(ParaPanel, 0) << GetLastPanelFileError();
    PABUF = PABUF_CN;  // start-up's table before the language is applied
    InitParaLang();
    DisplayPanel(MainPanel);
    DisplayPanel(ParaPanel);
    restoreStartState();
    if (connect) {
      ASSERT_NO_FATAL_FAILURE(linkDrive());
    }
  }

  // The descriptor tables' values and the drive-set flag as the program starts them (the shared
  // state, the image among it, is put back by the program's side).
  static void restoreStartState() {
    static const std::vector<unsigned short> en = values(PABUF_EN), cn = values(PABUF_CN);
    for (int r = 0; r < PABUF_NUM; ++r) {
      PABUF_EN[r].value = en[r];
      PABUF_CN[r].value = cn[r];
    }
    PaImageFrom = PA_IMAGE_EMPTY;
  }
  static std::vector<unsigned short> values(const PA_ITEM* table) {
    std::vector<unsigned short> v;
    for (int r = 0; r < PABUF_NUM; ++r) v.push_back(table[r].value);
    return v;
  }

  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  static bool consoleHas(const std::string& text) {
    for (const auto& line : console())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static void clearConsole() { ResetTextBox(MainPanel, MAIN_CONSOLE, ""); }
  // The requests the console's frame trace lists, oldest first: "01 03 00 00 00 64 ..." without
  // the time stamp and the "TX:".
  static std::vector<std::string> sentFrames() {
    std::vector<std::string> frames;
    for (const auto& line : console()) {
      const auto at = line.find("TX:");
      if (at != std::string::npos) frames.insert(frames.begin(), line.substr(at + 3));
    }
    return frames;
  }
  // Function, first register and count (or value) of a request frame's text.
  struct Request {
    int function, reg, word;
  };
  static std::vector<Request> sentRequests() {
    std::vector<Request> out;
    for (const auto& f : sentFrames()) {
      unsigned b[6] = {};
      if (std::sscanf(f.c_str(), "%x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6)
        out.push_back({int(b[1]), int(b[2] << 8 | b[3]), int(b[4] << 8 | b[5])});
    }
    return out;
  }

  static int rows() {
    int n = 0;
    GetNumTableRows(ParaPanel, PARA_TABLE, &n);
    return n;
  }
  // The row of register `reg` in the table shown, 0 when it has none.
  static int rowOf(int reg) {
    for (int row = 1; row <= rows(); ++row)
      if (cellInt(PARA_COL_REG, row) == reg) return row;
    return 0;
  }
  static long long cellInt(int column, int row) {
    long long v = 0;
    EXPECT_EQ(GetTableCellVal(ParaPanel, PARA_TABLE, MakePoint(column, row), &v), 0) << column << "," << row;
    return v;
  }
  static std::string cellText(int column, int row) {
    const Point cell = MakePoint(column, row);
    int type = -1;
    GetTableCellAttribute(ParaPanel, PARA_TABLE, cell, ATTR_CELL_TYPE, &type);
    if (type == VAL_CELL_NUMERIC) return std::to_string(cellInt(column, row));
    if (type == VAL_CELL_RING) {
      int index = -1;
      GetTableCellValIndex(ParaPanel, PARA_TABLE, cell, &index);
      char text[256] = "";
      if (index >= 0) GetTableCellRingValueFromIndex(ParaPanel, PARA_TABLE, cell, index, text, sizeof text);
      return text;
    }
    char text[256] = "";
    GetTableCellVal(ParaPanel, PARA_TABLE, cell, text);
    return text;
  }
  static int cellAttr(int column, int row, int attribute) {
    int v = -1;
    GetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(column, row), attribute, &v);
    return v;
  }
  static std::vector<std::string> ringTexts(int column, int row) {
    const Point cell = MakePoint(column, row);
    int n = 0;
    GetNumTableCellRingItems(ParaPanel, PARA_TABLE, cell, &n);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
      char text[256] = "";
      GetTableCellRingValueFromIndex(ParaPanel, PARA_TABLE, cell, i, text, sizeof text);
      texts.push_back(text);
    }
    return texts;
  }
  // Every cell of the table as text, row by row (for comparing two displays).
  static std::vector<std::string> tableDump() {
    std::vector<std::string> dump;
    for (int row = 1; row <= rows(); ++row) {
      std::string line;
      for (int col = PARA_COL_REG; col <= PARA_COL_ACCESS; ++col) line += cellText(col, row) + "|";
      for (const auto& t : ringTexts(PARA_COL_VALUE, row)) line += t + ";";
      for (const auto& t : ringTexts(PARA_COL_ACCESS, row)) line += t + ";";
      dump.push_back(line);
    }
    return dump;
  }
  static void setRegsPerRead(int n) { SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, static_cast<unsigned short>(n)); }
  static bool progressShown() {
    int active = 0;
    return ProgressPopup > 0 && GetPanelAttribute(ProgressPopup, ATTR_ACTIVE, &active) == 0 && active;
  }
  static double progress() {
    double v = -1;
    GetCtrlVal(ProgressPopup, PROGRESS_PERCENT, &v);
    return v;
  }

};
