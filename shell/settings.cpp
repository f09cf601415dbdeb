// The settings file, the language choice and the main window's panel callback.
#include "shell/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Torvexa.h"
#include "drive/pa_table.h"
#include "platform/ini.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/connect.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "common/common.h"
#include "shell/mainwin.h"
#include "shell/shell.h"

IniSettings* IniHandle = nullptr;
const char* IniPath = INI_FILE;
int IniDirty = 0;
char PacfgSavePath[PACFG_PATH_SIZE] = "c:\\";
char PacfgLoadPath[PACFG_PATH_SIZE] = "c:\\";

namespace {

constexpr const char* kComPort = "ComPort";
constexpr const char* kLanguage = "Language";
constexpr const char* kLang = "Lang";

// Whether this start's settings came from a file that was read; only then is the language in
// effect stored back.
bool settingsRead = false;
// Whether the language has been chosen in this start.
bool languageChosen = false;

// The serial settings: item name, the control on the serial page, and the value used when the
// item is there but does not hold an integer.
struct ComSetting {
  const char* item;
  int control;
  int fallback;
};
constexpr ComSetting kComSettings[] = {
    {"ComNum", COMSETUP_PORT, 1},
    {"ComBaud", COMSETUP_BAUD, 38400},
    {"ComStopBit", COMSETUP_STOPBITS, 1},
    {"ComCheck", COMSETUP_PARITY, 0},
    {"ComTimeOut", COMSETUP_TIMEOUT, 100},
};

const ComSetting* comSettingNamed(const std::string& item) {
  for (const ComSetting& s : kComSettings)
    if (item == s.item) return &s;
  return nullptr;
}

const ComSetting* comSettingOf(int control) {
  for (const ComSetting& s : kComSettings)
    if (control == s.control) return &s;
  return nullptr;
}

// The system's installation language as a Windows language code; false when it cannot be read.
bool installLanguage(int* id) {
  const char* code = ReadInstallLanguage();
  char* end = nullptr;
  long value = code ? std::strtol(code, &end, 16) : 0;
  if (!code || std::strlen(code) != 4 || *end != '\0') return false;
  *id = int(value);
  return true;
}

void checkLanguageMenu(bool chinese) {
  SetMenuBarAttributeAnsi(MenuBar, MENU_LANG_CN, ATTR_CHECKED, chinese ? 1 : 0);
  SetMenuBarAttributeAnsi(MenuBar, MENU_LANG_EN, ATTR_CHECKED, chinese ? 0 : 1);
}

// The language step: menu marks, panel texts and descriptor table for LangID. A code that is
// neither Chinese nor English gets the English user interface, as the menu then shows English.
void applyLanguage() {
  languageChosen = true;
  if (LangCountsAsChinese()) {
    checkLanguageMenu(true);
    PABUF = PABUF_CN;   // the panel file's own texts are the Chinese ones
  } else {
    checkLanguageMenu(false);
    LocalizePanelAnsi(MainPanel, LWL_FILE_EN);
    LocalizeMenuBarAnsi(MenuBar, LWL_FILE_EN);
    // The subsystems' panels lie inside the main window and took their texts with it; they are
    // named once more all the same. A subsystem that has no panel yet (0) is skipped.
    for (int panel : {ScopePanel, ProfilePanel, ParaPanel, ErrPanel, DrvInfoPanel, ConnectPanel})
      if (panel > 0) LocalizePanelAnsi(panel, LWL_FILE_EN);
    PABUF = PABUF_EN;
  }
  if (settingsRead) {
    Ini_PutIntAnsi(IniHandle, kLanguage, kLang, LangID);
    IniDirty = 1;
  }
}

// The file's value as the dialog can hold it: a number within the field's range (a time-out of
// an hour would block the program for an hour against a silent drive), an item of a ring or
// the ring's current one. Returns the value the dialog now shows.
int heldToTheDialog(int control, int value) {
  int kind = 0;
  GetCtrlAttribute(ComSetupPage, control, ATTR_CTRL_KIND, &kind);
  if (kind == CTRL_NUMERIC) {
    int lo = 0, hi = 0;
    GetCtrlAttribute(ComSetupPage, control, ATTR_MIN_VALUE, &lo);
    GetCtrlAttribute(ComSetupPage, control, ATTR_MAX_VALUE, &hi);
    value = std::clamp(value, lo, hi);
  }
  int index = -1;
  if (kind == CTRL_RING && (GetIndexFromValue(ComSetupPage, control, &index, value) < 0 || index < 0)) {
    GetCtrlValAnsi(ComSetupPage, control, &value);
    return value;
  }
  SetCtrlValAnsi(ComSetupPage, control, value);
  return value;
}

void applyComPortSection() {
  int count = Ini_NumberOfItemsAnsi(IniHandle, kComPort);
  for (int i = 1; i <= count; ++i) {
    const char* name = nullptr;
    if (!Ini_NthItemNameAnsi(IniHandle, kComPort, i, &name)) continue;
    const ComSetting* setting = comSettingNamed(name);
    if (!setting) continue;
    int value = 0;
    if (Ini_GetIntAnsi(IniHandle, kComPort, setting->item, &value) != 1) value = setting->fallback;
    // The port ring is still empty at start-up: the scan that fills it selects this port.
    if (setting->control == COMSETUP_PORT) {
      SetWantedComPort(value);
      SetCtrlValAnsi(ComSetupPage, setting->control, value);
      continue;
    }
    const int held = heldToTheDialog(setting->control, value);
    // A value the dialog could not offer is put right in the file too, so it is not read again.
    if (held != value) {
      Ini_PutIntAnsi(IniHandle, kComPort, setting->item, held);
      IniDirty = 1;
    }
  }
}

void applyLanguageSection() {
  int lang = 0;
  LangID = Ini_GetIntAnsi(IniHandle, kLanguage, kLang, &lang) == 1 ? lang : ReadSysLangID();
  applyLanguage();
}

}  // namespace

int ReadSysLangID() {
  int id = 0;
  if (!installLanguage(&id)) {
    ConsoleLine(GetGeneralErrorStringAnsi(UTIL_ERR_BAD_ARGUMENT));
    return LANGID_EN;
  }
  return id;
}

// The splash is up long before the settings are applied: it is given the language the settings
// will choose, read from the file without applying or keeping anything. Whatever goes wrong here
// is reported when the settings are read.
void LocalizeSplashPanel(int splash) {
  int lang = 0;
  bool fromFile = false;
  if (FileExistsAnsi(INI_FILE, nullptr)) {
    if (IniSettings* ini = Ini_New(0)) {
      fromFile = Ini_ReadFromFileAnsi(ini, INI_FILE) == 0 && Ini_GetIntAnsi(ini, kLanguage, kLang, &lang) == 1;
      Ini_Dispose(ini);
    }
  }
  if (!fromFile && !installLanguage(&lang)) lang = LANGID_EN;
  if (!LangCountsAsChinese(lang)) LocalizePanelAnsi(splash, LWL_FILE_EN);
}

int UpdateUIR() {
  int sections = Ini_NumberOfSections(IniHandle);
  for (int i = 1; i <= sections; ++i) {
    const char* name = nullptr;
    if (!Ini_NthSectionNameAnsi(IniHandle, i, &name)) continue;
    const std::string section = name;   // the object changes below; keep the name
    if (section == kComPort) {
      applyComPortSection();
    } else if (section == kLanguage) {
      applyLanguageSection();
    } else if (section == "SavePath") {
      Ini_GetStringIntoBufferAnsi(IniHandle, "SavePath", "PacfgFileSavePath", PacfgSavePath, sizeof PacfgSavePath);
    } else if (section == "LoadPath") {
      Ini_GetStringIntoBufferAnsi(IniHandle, "LoadPath", "PacfgFileLoadPath", PacfgLoadPath, sizeof PacfgLoadPath);
    }
  }
  return 0;
}

int ReadIniFile() {
  settingsRead = false;
  languageChosen = false;
  if (FileExistsAnsi(INI_FILE, nullptr)) {
    IniPath = INI_FILE;
    if (IniHandle) Ini_Dispose(IniHandle);
    IniDirty = 0;
    IniHandle = Ini_New(0);
    if (!IniHandle) {
      MessagePopupAnsi("Inifile", "Error allocating memory for Inifile");
    } else if (Ini_ReadFromFileAnsi(IniHandle, IniPath) != 0) {
      // The object stays, but it can never be written over this file (the INI layer refuses).
      MessagePopupAnsi("Inifile", "Error reading Inifile");
    } else {
      settingsRead = true;
      UpdateUIR();
    }
  }
  if (!languageChosen) {
    LangID = ReadSysLangID();
    applyLanguage();
  }
  return 0;
}

int IniChange(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (const ComSetting* setting = comSettingOf(control)) {
    int value = 0;
    if (GetCtrlValAnsi(ComSetupPage, control, &value) == 0) Ini_PutIntAnsi(IniHandle, kComPort, setting->item, value);
  }
  IniDirty = 1;
  return 0;
}
TORVEXA_CALLBACK(IniChange);

// The choice is stored for the next start; this run keeps its language.
void MenuIniChange(int, int menuItem, void*, int) {
  if (menuItem == MENU_LANG_EN || menuItem == MENU_LANG_CN) {
    bool chinese = menuItem == MENU_LANG_CN;
    checkLanguageMenu(chinese);
    Ini_PutIntAnsi(IniHandle, kLanguage, kLang, chinese ? LANGID_CN : LANGID_EN);
  }
  IniDirty = 1;
}
TORVEXA_CALLBACK(MenuIniChange);

int panelCB(int, int event, void*, int, int) {
  switch (event) {
    case EVENT_CLOSE:
      ProbeClose("asked");
      // A jog or a demo left running would go on with no one at the controls.
      StopTestMotion();
      ProbeClose("motion settled");
      // A failed write leaves the old file in place (written whole or not at all), and one that
      // was never read is refused; nothing is said, there is no one left to tell.
      if (IniHandle && IniDirty == 1) Ini_WriteToFileAnsi(IniHandle, IniPath);
      if (IniHandle) {
        Ini_Dispose(IniHandle);
        IniHandle = nullptr;
      }
      ProbeClose("settings written");
      QuitUserInterface(0);
      break;
    case EVENT_PANEL_SIZE:
    case EVENT_PANEL_SIZING:
      RefreshPanel();
      break;
    default:
      break;
  }
  return 0;
}
TORVEXA_CALLBACK(panelCB);
