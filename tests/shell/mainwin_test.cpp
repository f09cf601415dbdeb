// The main window on the headless view: the layout of its lower part for several sizes, the
// link poll of the parameter panel's drive-command buttons, clearing the console, and the
// window's size, title and tooltips in both languages.
#include <algorithm>
#include <string>

#include "mainwin_fixture.h"
#include "modbus/modbus.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "common/common.h"
#include "shell/mainwin.h"

namespace {

struct Box {
  int left, top, width, height;
};

Box boxOf(int control) {
  Box b{};
  GetCtrlAttribute(MainPanel, control, ATTR_LEFT, &b.left);
  GetCtrlAttribute(MainPanel, control, ATTR_TOP, &b.top);
  GetCtrlAttribute(MainPanel, control, ATTR_WIDTH, &b.width);
  GetCtrlAttribute(MainPanel, control, ATTR_HEIGHT, &b.height);
  return b;
}

using Layout = MainWindow;

TEST_F(Layout, LowerPartFollowsTheWindowSize) {
  const Box toolbarBefore = boxOf(MAIN_TB_MBWRITE);
  const Box stationBefore = boxOf(MAIN_SLAVE_ADDR);
  struct Size {
    int height, width;
  };
  // Larger and smaller than the panel file's 720 x 1024, the size start-up gives a full-HD
  // screen, and the smallest the window takes.
  for (Size s : {Size{980, 1860}, Size{720, 1024}, Size{600, 940}, Size{1400, 2500}, Size{580, 932}}) {
    SCOPED_TRACE(std::to_string(s.height) + " x " + std::to_string(s.width));
    ASSERT_EQ(SetPanelSize(MainPanel, s.height, s.width), 0);
    RefreshPanel();

    const Box bar = boxOf(MAIN_STATUS_BAR), item = boxOf(MAIN_STATUS_ITEM), console = boxOf(MAIN_CONSOLE),
              rule = boxOf(MAIN_CONSOLE_RULE), header = boxOf(MAIN_CONSOLE_HEADER);
    EXPECT_EQ(bar.top, s.height - 30) << "the status bar's top is 30 above the bottom";
    EXPECT_EQ(StatusTop, bar.top);
    EXPECT_EQ(ConsoleLeft, 0);
    EXPECT_EQ(console.height, 400);
    EXPECT_EQ(console.top + console.height, bar.top) << "the console ends where the status bar begins";
    for (const Box& full : {bar, console, rule}) {
      EXPECT_EQ(full.left, 0);
      EXPECT_EQ(full.width, s.width);
    }
    EXPECT_EQ(bar.height, 32);
    EXPECT_EQ(item.left, 100);
    EXPECT_TRUE(item.top > bar.top && item.top < bar.top + bar.height) << "the status item lies in the bar";
    const Box line = boxOf(MAIN_STATUS_LINE);
    EXPECT_EQ(line.top, item.top) << "the status line lies in the bar beside the item";
    EXPECT_GT(line.left, item.left + item.width);
    EXPECT_EQ(line.left + line.width, s.width - 8) << "and runs to the window's right edge";
    int keptClear = 0;
    GetPanelAttribute(MainPanel, ATTR_CHILD_AREA_BOTTOM_MARGIN, &keptClear);
    EXPECT_EQ(keptClear, s.height - bar.top) << "child panels keep clear of the status bar";
    EXPECT_EQ(rule.top, console.top - 5);
    EXPECT_EQ(header.left, 0);
    EXPECT_EQ(header.top, console.top - 30) << "the header sits above the rule";
  }
  // The upper part keeps its places from the panel file.
  const Box toolbarAfter = boxOf(MAIN_TB_MBWRITE), stationAfter = boxOf(MAIN_SLAVE_ADDR);
  EXPECT_EQ(toolbarAfter.left, toolbarBefore.left);
  EXPECT_EQ(toolbarAfter.top, toolbarBefore.top);
  EXPECT_EQ(stationAfter.top, stationBefore.top);
}

// A person dragging the window's edge: the main panel's callback lays it out again, while
// sizing and once the size has changed.
TEST_F(Layout, APersonResizingTheWindowMovesTheLowerPart) {
  ASSERT_EQ(hl::Resize(MainPanel, 700, 950), 0);
  EXPECT_EQ(boxOf(MAIN_STATUS_BAR).top, 670);
  EXPECT_EQ(boxOf(MAIN_CONSOLE).width, 950);
  ASSERT_EQ(hl::Resize(MainPanel, 1000, 1500), 0);
  EXPECT_EQ(boxOf(MAIN_STATUS_BAR).top, 970);
  EXPECT_EQ(boxOf(MAIN_CONSOLE).top + 400, 970);
  EXPECT_EQ(boxOf(MAIN_CONSOLE_RULE).width, 1500);
}

// Shrunk as far as it goes, by a person or by the program (a small screen), the window keeps
// its smallest size: every control lies whole inside it, none on another, and the lower part
// follows its rule.
TEST_F(Layout, SmallestWindowKeepsEveryControlWholeAndApart) {
  struct Size {
    int height, width;
  };
  for (bool byPerson : {true, false})
    for (Size s : {Size{580, 932}, Size{579, 931}, Size{400, 1200}, Size{900, 600}, Size{1, 1}}) {
      SCOPED_TRACE(std::string(byPerson ? "a person's " : "the program's ") + std::to_string(s.height) + " x " +
                   std::to_string(s.width));
      if (byPerson) {
        ASSERT_EQ(hl::Resize(MainPanel, s.height, s.width), 0);
      } else {
        ASSERT_EQ(SetPanelSize(MainPanel, s.height, s.width), 0);
        RefreshPanel();
      }
      int height = 0, width = 0;
      GetPanelAttribute(MainPanel, ATTR_HEIGHT, &height);
      GetPanelAttribute(MainPanel, ATTR_WIDTH, &width);
      EXPECT_EQ(height, std::max(s.height, 580));
      EXPECT_EQ(width, std::max(s.width, 932));
      EXPECT_EQ(boxOf(MAIN_STATUS_BAR).top, height - 30);

      // Every visible control but the rules, whose length does not matter, and the timers.
      std::vector<std::pair<int, Box>> boxes;
      int control = 0;
      GetPanelAttribute(MainPanel, ATTR_PANEL_FIRST_CTRL, &control);
      for (; control > 0; GetCtrlAttribute(MainPanel, control, ATTR_NEXT_CTRL, &control)) {
        const int kind = attr(MainPanel, control, ATTR_CTRL_KIND);
        if (kind == CTRL_TIMER || kind == CTRL_DECORATION) continue;
        boxes.emplace_back(control, boxOf(control));
      }
      ASSERT_GE(boxes.size(), 15u);
      for (const auto& [c, b] : boxes) {
        EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.left + b.width <= width && b.top + b.height <= height + 2)
            << "control " << c << " at " << b.left << ", " << b.top << " is not whole inside";
      }
      // The status item and line lie in the status bar on purpose; no other two touch.
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const auto& [c1, a] = boxes[i];
          const auto& [c2, b] = boxes[j];
          auto inBar = [](int c) { return c == MAIN_STATUS_ITEM || c == MAIN_STATUS_LINE; };
          const bool statusPair = (c1 == MAIN_STATUS_BAR && inBar(c2)) || (c2 == MAIN_STATUS_BAR && inBar(c1));
          const bool overlap = a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
                               b.top < a.top + a.height;
          EXPECT_TRUE(statusPair || !overlap) << "controls " << c1 << " and " << c2 << " overlap";
        }
    }
}

using Console = MainWindow;

TEST_F(Console, EitherClearButtonEmptiesItAndTheNextLineIsTheOnlyOne) {
  for (int button : {MAIN_CLEAR_CONSOLE, MAIN_CONSOLE_HEADER}) {
    SCOPED_TRACE(button);
    InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "older");
    InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "newer");
    ASSERT_EQ(console().size(), 2u);
    ASSERT_EQ(hl::Press(MainPanel, button), 0);
    EXPECT_TRUE(console().empty());
    InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, "after");
    EXPECT_EQ(console(), std::vector<std::string>{"after"});
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
  }
}

using LinkPoll = MainWindow;

constexpr int kDriveCommands[] = {PARA_READ,        PARA_WRITE_ALL,     PARA_SAVE_EEPROM, PARA_FACTORY_RESET,
                                  PARA_CLR_ENC_ERR, PARA_CLR_MULTITURN, PARA_SOFT_RESET};
constexpr int kOfflineButtons[] = {PARA_SAVE_FILE, PARA_LOAD_FILE, PARA_COMPARE};

TEST_F(LinkPoll, DriveCommandsFollowTheLinkWithinOneTick) {
  double interval = 0;
  ASSERT_EQ(GetCtrlAttribute(MainPanel, MAIN_LINK_TIMER, ATTR_INTERVAL, &interval), 0);
  ASSERT_GT(interval, 0);
  char callback[32] = "";
  GetCtrlAttribute(MainPanel, MAIN_LINK_TIMER, ATTR_CALLBACK_NAME, callback);
  ASSERT_STREQ(callback, "TimerPoll");

  // The panel file leaves every button usable; the first tick with the link down dims the seven.
  DisplayPanel(ParaPanel);
  ComConnected = 0;
  for (int b : kDriveCommands) ASSERT_EQ(attr(ParaPanel, b, ATTR_DIMMED), 0);
  ASSERT_EQ(hl::Advance(interval), 0);
  for (int b : kDriveCommands) EXPECT_EQ(attr(ParaPanel, b, ATTR_DIMMED), 1) << b;

  ComConnected = 1;
  ASSERT_EQ(hl::Advance(interval), 0);
  for (int b : kDriveCommands) EXPECT_EQ(attr(ParaPanel, b, ATTR_DIMMED), 0) << b;
  EXPECT_EQ(hl::Press(ParaPanel, PARA_READ), 0) << "a person can use it again";

  // The link dropping (a port error clears ComConnected) dims them again at the next tick.
  ComConnected = 0;
  ASSERT_EQ(hl::Advance(interval), 0);
  for (int b : kDriveCommands) EXPECT_EQ(attr(ParaPanel, b, ATTR_DIMMED), 1) << b;
  EXPECT_EQ(hl::Press(ParaPanel, PARA_READ), UIE_NOT_OPERABLE);

  // The buttons that work without a drive are never touched.
  for (int b : kOfflineButtons) EXPECT_EQ(attr(ParaPanel, b, ATTR_DIMMED), 0) << b;
  SetCtrlAttribute(ParaPanel, PARA_COMPARE, ATTR_DIMMED, 1);
  ComConnected = 1;
  hl::Tick(MainPanel, MAIN_LINK_TIMER);
  EXPECT_EQ(attr(ParaPanel, PARA_COMPARE, ATTR_DIMMED), 1);
}

// ---------------------------------------------------------------------------------------------
// Window size, title and tooltips
// ---------------------------------------------------------------------------------------------

using WindowSetUp = MainWindow;

TEST_F(WindowSetUp, SizeAndPlaceFollowTheScreen) {
  struct Case {
    int screenHeight, screenWidth;
  };
  for (Case c : {Case{1080, 1920}, Case{768, 1024}, Case{1440, 2560}}) {
    view->SetScreenSize(c.screenHeight, c.screenWidth);
    InitWindowPanel();
    int height = 0, width = 0, top = 0, left = 0;
    GetPanelAttribute(MainPanel, ATTR_HEIGHT, &height);
    GetPanelAttribute(MainPanel, ATTR_WIDTH, &width);
    GetPanelAttribute(MainPanel, ATTR_TOP, &top);
    GetPanelAttribute(MainPanel, ATTR_LEFT, &left);
    EXPECT_EQ(ScreenWidth, c.screenWidth);
    EXPECT_EQ(ScreenHeight, c.screenHeight);
    EXPECT_EQ(width, c.screenWidth - 60);
    EXPECT_EQ(height, c.screenHeight - 100);
    EXPECT_EQ(top, 60);
    EXPECT_EQ(left, 20);
    // And the lower part is laid out for that size.
    EXPECT_EQ(boxOf(MAIN_STATUS_BAR).top, height - 30);
    EXPECT_EQ(boxOf(MAIN_CONSOLE).width, width);
  }
  // The full-HD case in numbers.
  view->SetScreenSize(1080, 1920);
  InitWindowPanel();
  int height = 0, width = 0;
  GetPanelAttribute(MainPanel, ATTR_HEIGHT, &height);
  GetPanelAttribute(MainPanel, ATTR_WIDTH, &width);
  EXPECT_EQ(width, 1860);
  EXPECT_EQ(height, 980);
}

TEST_F(WindowSetUp, TitleCarriesTheBuildVersionOnce) {
  InitWindowPanel();
  InitWindowPanel();   // a second set-up must not repeat the version
  char title[256] = "";
  ASSERT_EQ(GetPanelAttribute(MainPanel, ATTR_TITLE, title), 0);
  EXPECT_STREQ(title, "Torvexa --- QUORVANTEX  Build Ver 1.0.0.249");
  EXPECT_STREQ(WindowTitle, title);
}

std::string tip(int panel, int control) {
  char text[256] = "";
  EXPECT_EQ(GetCtrlAttribute(panel, control, ATTR_TOOLTIP_TEXT, text), 0);
  return text;
}

bool ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every control of the three panels that carries a tooltip, and how many do.
int countTips(bool english) {
  int count = 0;
  for (int panel : {MainPanel, ParaPanel, DrvInfoPanel}) {
    int control = 0;
    GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
    for (; control > 0; GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control)) {
      const std::string text = tip(panel, control);
      if (text.empty()) continue;
      ++count;
      // The two Modbus buttons' Chinese tips keep the word "ModBus"/"Modbus": they still hold a
      // Chinese character, so a tip in the wrong language shows up here.
      EXPECT_EQ(ascii(text), english) << "panel " << panel << " control " << control << ": " << text;
    }
  }
  return count;
}

TEST_F(WindowSetUp, TooltipsAreEnglishOnlyForEnglish) {
  struct Case {
    int lang;
    bool english;
  };
  const Case cases[] = {{LANGID_EN, true}, {LANGID_CN, false}, {1028, false}, {3076, false}, {0, false}, {1031, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    LangID = c.lang;
    InitWindowPanel();
    EXPECT_EQ(countTips(c.english), 38);
    if (c.english) {
      EXPECT_EQ(tip(MainPanel, MAIN_TB_CONNECT), "Communication Settings");
      EXPECT_EQ(tip(MainPanel, MAIN_TB_SCOPE), "Sports test");
      EXPECT_EQ(tip(ParaPanel, PARA_SAVE_EEPROM), "Save parameters");
      EXPECT_EQ(tip(DrvInfoPanel, DRVINFO_ENC_BIT0), "Encoder failure");   // LED 58
      EXPECT_EQ(tip(DrvInfoPanel, DRVINFO_ENC_BIT22), "Encoder type error");   // LED 38
      // Two LEDs that share a Chinese text keep their own English ones.
      EXPECT_EQ(tip(DrvInfoPanel, 45), "CFCommand error");
      EXPECT_EQ(tip(DrvInfoPanel, 43), "Command error");
    } else {
      EXPECT_EQ(tip(MainPanel, MAIN_TB_MBREAD), "ModBus 读");
      EXPECT_EQ(tip(ParaPanel, PARA_SAVE_EEPROM), "保存至驱动器 EEPROM");
      EXPECT_EQ(tip(DrvInfoPanel, 45), "命令错误");
      EXPECT_EQ(tip(DrvInfoPanel, 43), "命令错误");
      EXPECT_EQ(tip(DrvInfoPanel, DRVINFO_ENC_BIT12), "运行中数据接收超时");
    }
  }
}

// Each clear button's tooltip names the command it sends: 8 clears the encoder error (as its
// label says), 9 the multi-turn data together with its error.
TEST_F(WindowSetUp, ClearButtonsTooltipsMatchTheirCommands) {
  for (int lang : {LANGID_EN, LANGID_CN}) {
    LangID = lang;
    InitWindowPanel();
    char label8[64] = "", label9[64] = "";
    GetCtrlAttribute(ParaPanel, PARA_CLR_ENC_ERR, ATTR_LABEL_TEXT, label8);
    GetCtrlAttribute(ParaPanel, PARA_CLR_MULTITURN, ATTR_LABEL_TEXT, label9);
    if (lang == LANGID_CN) {
      EXPECT_EQ(tip(ParaPanel, PARA_CLR_ENC_ERR), label8);
      EXPECT_EQ(tip(ParaPanel, PARA_CLR_MULTITURN), label9);
    } else {
      EXPECT_EQ(tip(ParaPanel, PARA_CLR_ENC_ERR), "Clear multiple turn failure");
      EXPECT_EQ(tip(ParaPanel, PARA_CLR_MULTITURN), "Clear multi-turn values and faults");
    }
  }
}

}  // namespace
