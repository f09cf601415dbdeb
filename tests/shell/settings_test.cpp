// The settings file and the language, through the whole program started headless: what a file
// puts on screen, what the menu and the dialog put into the file, and what is written at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "drive/pa_table.h"
#include "platform/ini.h"
#include "platform/serialports.h"
#include "profile/profile.h"
#include "common/common.h"
#include "shell/settings.h"
#include "tests/support/program.h"

namespace {

using namespace shelltest;

// An item of the settings file as written at exit; `missing` when there is none.
constexpr int missing = -999999;
int storedInt(const fs::path& file, const char* section, const char* item) {
  IniSettings* ini = Ini_New(0);
  int value = missing;
  if (Ini_ReadFromFile(ini, file.c_str()) == 0 && Ini_GetInt(ini, section, item, &value) != 1) value = missing;
  Ini_Dispose(ini);
  return value;
}

// ---------------------------------------------------------------------------------------------
// Serial settings
// ---------------------------------------------------------------------------------------------

struct SerialCase {
  const char* name;
  const char* file;
  int baud, stopBits, parity, timeoutMs;
};

// Before the file is read the dialog is set to 9600 baud, 2 stop bits, even parity and 500 ms,
// so that a value the file leaves alone is told apart from one that falls back.
const SerialCase kSerialCases[] = {
    {"integers_are_applied", "[ComPort]\nComBaud = 115200\nComStopBit = 1\nComCheck = 1\nComTimeOut = 250\n",
     115200, 1, 1, 250},
    {"non_integers_take_their_fallbacks", "[ComPort]\nComBaud = fast\nComStopBit = one\nComCheck = none\nComTimeOut = 1.5\n",
     38400, 1, 0, 100},
    {"absent_items_keep_the_dialog_values", "[ComPort]\nComCheck = 1\n", 9600, 2, 1, 500},
    {"names_are_matched_exactly", "[comport]\nComBaud = 115200\n[ComPort]\ncombaud = 57600\n", 9600, 2, 2, 500},
    // Held to the dialog: the time-out to its field's range (an hour against a silent drive
    // would block the program for an hour), the rings to their items.
    {"an_hour_long_time_out_is_held_to_the_longest", "[ComPort]\nComTimeOut = 3600000\n", 9600, 2, 2, 10000},
    {"a_negative_time_out_is_held_to_the_shortest", "[ComPort]\nComTimeOut = -5\n", 9600, 2, 2, 10},
    {"values_no_ring_offers_keep_the_dialog_values", "[ComPort]\nComBaud = 12345\nComStopBit = 7\nComCheck = -1\n",
     9600, 2, 2, 500},
};

class SerialSettings : public ProgramTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialSettings, FromTheFileOntoTheDialog) {
  const SerialCase& c = GetParam();
  writeSettings(c.file);
  Program program;
  program.beforeStep = [](StartupStep step) {
    if (step != StartupStep::ReadSettings) return;
    SetCtrlVal(ComSetupPage, COMSETUP_BAUD, 9600);
    SetCtrlVal(ComSetupPage, COMSETUP_STOPBITS, 2);
    SetCtrlVal(ComSetupPage, COMSETUP_PARITY, 2);
    SetCtrlVal(ComSetupPage, COMSETUP_TIMEOUT, 500);
  };
  program.start();
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_BAUD), c.baud);
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_STOPBITS), c.stopBits);
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_PARITY), c.parity);
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_TIMEOUT), c.timeoutMs);
  program.close();
  // What the file says after the run is what the dialog showed.
  for (auto [item, shown] : {std::pair{"ComBaud", c.baud}, {"ComStopBit", c.stopBits}, {"ComCheck", c.parity},
                             {"ComTimeOut", c.timeoutMs}}) {
    const int stored = storedInt(dir / "Torvexa.ini", "ComPort", item);
    if (stored != missing) {
      EXPECT_EQ(stored, shown) << item;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialSettings, ::testing::ValuesIn(kSerialCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------------------------

struct LanguageCase {
  const char* name;
  const char* locale;     // the system's installation language comes from it
  const char* language;   // the file's Language part; nullptr: no settings file at all
  int langId;
  bool english;
};

const LanguageCase kLanguageCases[] = {
    {"lang_1033", "zh_CN.UTF-8", "[Language]\nLang = 1033\n", 1033, true},
    {"lang_2052", "en_US.UTF-8", "[Language]\nLang = 2052\n", 2052, false},
    {"lang_1028_counts_as_chinese", "C", "[Language]\nLang = 1028\n", 1028, false},
    {"empty_language_section_takes_the_system_language", "zh_CN.UTF-8", "[Language]\n", 2052, false},
    {"non_integer_lang_takes_the_system_language", "zh_TW.UTF-8", "[Language]\nLang = english\n", 1028, false},
    {"no_language_section_takes_the_system_language", "zh_HK.UTF-8", "[ComPort]\nComBaud = 19200\n", 3076, false},
    {"another_language_code_gets_english", "zh_CN.UTF-8", "[Language]\nLang = 1031\n", 1031, true},
    {"no_settings_file", "zh_HK.UTF-8", nullptr, 3076, false},
};

class Language : public ProgramTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Language, ChosenAtStartAndStoredBackAtExit) {
  const LanguageCase& c = GetParam();
  setenv("LC_ALL", c.locale, 1);
  // A file's other content is kept as it stands.
  if (c.language) writeSettings(std::string("; kept comment\n[Other]\nKey = value\n") + c.language);
  Program program;
  program.start();

  EXPECT_EQ(LangID, c.langId);
  EXPECT_EQ(PABUF, c.english ? &PABUF_EN[0] : &PABUF_CN[0]);
  EXPECT_EQ(menuChecked(MenuBar, MENU_LANG_EN), c.english);
  EXPECT_EQ(menuChecked(MenuBar, MENU_LANG_CN), !c.english);
  char tools[64] = "";
  GetMenuBarAttribute(MenuBar, MENU_TOOLS, ATTR_LABEL_TEXT, tools, sizeof tools);
  EXPECT_EQ(std::string(tools), c.english ? "Tools" : "工具");
  EXPECT_EQ(label(MainPanel, MAIN_TB_CONNECT), c.english ? "Connection" : "通信设置");
  EXPECT_EQ(label(MainPanel, MAIN_TB_MONITOR), c.english ? "Monitor" : "实时监控");
  EXPECT_EQ(label(MainPanel, MAIN_SLAVE_ADDR), c.english ? "Station" : "站号");
  // The status bar tells the link's state in the language.
  EXPECT_NE(hl::CtrlText(MainPanel, MAIN_STATUS_ITEM).find(c.english ? "baud    not connected" : "波特    未连接"),
            std::string::npos)
      << hl::CtrlText(MainPanel, MAIN_STATUS_ITEM);
  // The panels inside the main window: the dialog with its tab page, and a subsystem's panel.
  EXPECT_EQ(title(ConnectPanel), c.english ? "Communication Settings" : "通信设置");
  EXPECT_EQ(label(ComSetupPage, COMSETUP_BAUD), c.english ? "Baud rate" : "波特率");
  EXPECT_EQ(title(ProfilePanel), c.english ? "Trajectory Calculator" : "运动轨迹计算器");

  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(hl::Choose(ComSetupPage, COMSETUP_BAUD, 4), 0);   // 115200, stored if there is a file
  program.close();

  if (!c.language) {
    EXPECT_FALSE(fs::exists(dir / "Torvexa.ini")) << "the program never creates the settings file";
    return;
  }
  EXPECT_EQ(storedInt(dir / "Torvexa.ini", "Language", "Lang"), c.langId);
  EXPECT_EQ(storedInt(dir / "Torvexa.ini", "ComPort", "ComBaud"), 115200);
  EXPECT_EQ(settings().rfind("; kept comment\n[Other]\nKey = value\n", 0), 0u) << settings();
}

INSTANTIATE_TEST_SUITE_P(Cases, Language, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ALanguageChosenFromTheMenuTakesEffectAtTheNextStart) {
  writeSettings("[Language]\nLang = 1033\n");
  {
    Program program;
    program.start();
    ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_LANG_CN), 0);
    EXPECT_TRUE(menuChecked(MenuBar, MENU_LANG_CN));
    EXPECT_FALSE(menuChecked(MenuBar, MENU_LANG_EN));
    // This run keeps its language.
    EXPECT_EQ(LangID, LANGID_EN);
    EXPECT_EQ(PABUF, &PABUF_EN[0]);
    EXPECT_EQ(label(MainPanel, MAIN_TB_CONNECT), "Connection");
    program.close();
  }
  EXPECT_EQ(storedInt(dir / "Torvexa.ini", "Language", "Lang"), LANGID_CN);
  {
    Program program;
    program.start();
    EXPECT_EQ(LangID, LANGID_CN);
    EXPECT_EQ(PABUF, &PABUF_CN[0]);
    EXPECT_EQ(label(MainPanel, MAIN_TB_CONNECT), "通信设置");
    EXPECT_TRUE(menuChecked(MenuBar, MENU_LANG_CN));
    // And back again.
    ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_LANG_EN), 0);
    EXPECT_TRUE(menuChecked(MenuBar, MENU_LANG_EN));
    EXPECT_FALSE(menuChecked(MenuBar, MENU_LANG_CN));
    program.close();
  }
  EXPECT_EQ(storedInt(dir / "Torvexa.ini", "Language", "Lang"), LANGID_EN);
}

// ---------------------------------------------------------------------------------------------
// The port
// ---------------------------------------------------------------------------------------------

int portNumberOf(const std::string& device) {
  for (const SerialPortEntry& e : ScanSerialPorts())
    if (e.device == device) return e.number;
  return 0;
}

int ringIndexOf(int port) {
  int index = -1;
  GetIndexFromValue(ComSetupPage, COMSETUP_PORT, &index, port);
  return index;
}

TEST_F(ProgramTest, TheStoredPortIsShownAndAChangedOneStoredWithoutConnecting) {
  std::string first = device("first"), second = device("second");
  configurePorts(first + ":" + second);
  int firstPort = portNumberOf(first), secondPort = portNumberOf(second);
  ASSERT_LT(firstPort, secondPort);   // the ring lists by number: the stored port is not its first item
  writeSettings("[ComPort]\nComNum = " + std::to_string(secondPort) + "\n");

  Program program;
  program.start();
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_PORT), secondPort);

  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(hl::Choose(ComSetupPage, COMSETUP_PORT, ringIndexOf(firstPort)), 0);
  program.close();

  EXPECT_EQ(ComConnected, 0);
  EXPECT_EQ(storedInt(dir / "Torvexa.ini", "ComPort", "ComNum"), firstPort);
}

// A FIFO in the settings file's place exists but is no file that can be read.
TEST_F(ProgramTest, ASettingsFileThatCannotBeReadIsToldAndNeverWrittenOver) {
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  ASSERT_EQ(::mkfifo((dir / "Torvexa.ini").c_str(), 0600), 0);

  Program program;
  program.beforeStep = [](StartupStep step) {
    if (step == StartupStep::ReadSettings) SetCtrlVal(ComSetupPage, COMSETUP_TIMEOUT, 500);
  };
  program.start();
  auto popups = hl::Current()->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "Inifile");
  EXPECT_EQ(popups[0].request.text, "Error reading Inifile");
  EXPECT_EQ(LangID, LANGID_CN) << "the language comes from the system";
  EXPECT_EQ(intValue(ComSetupPage, COMSETUP_TIMEOUT), 500) << "nothing of the file is applied";

  ASSERT_EQ(showConnectDialog(), 0);
  ASSERT_EQ(hl::Choose(ComSetupPage, COMSETUP_BAUD, 0), 0);
  ASSERT_EQ(hl::ChooseMenuItem(MenuBar, MENU_LANG_EN), 0);
  program.close();

  struct stat st {};
  ASSERT_EQ(::stat((dir / "Torvexa.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the unread file was replaced";
}

// A folder or a FIFO where the dictionary or the settings file should be: the program starts to
// a window that can be used, and says what it could not read.
TEST_F(ProgramTest, ADictionaryOrSettingsFileThatIsNoFileStillStartsAUsableWindow) {
  const struct {
    const char* name;
    bool fifo;
    const char* console;  // a console line that must be there, "" for none
  } cases[] = {
      {"CanOpenObject.XML", false, "CanOpenObject.XML cannot be opened: Not a regular file"},
      {"CanOpenObject.XML", true, "CanOpenObject.XML cannot be opened: Not a regular file"},
      {"Torvexa.ini", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " as a FIFO" : " as a folder"));
    const fs::path file = dir / c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directory(file);
    }
    Program program;
    ASSERT_NO_FATAL_FAILURE(program.start());
    const auto lines = hl::TextBoxLines(MainPanel, MAIN_CONSOLE);
    if (*c.console) {
      EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(c.console) != std::string::npos; }),
                lines.end())
          << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(showConnectDialog(), 0);
    EXPECT_TRUE(shown(ConnectPanel));
    program.close();
    fs::remove(file);
  }
}

}  // namespace
