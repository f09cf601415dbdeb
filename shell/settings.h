// The settings file and the language of the user interface.
//
// The settings file keeps the serial settings of the connection dialog and the language between
// runs. It is read at start-up, changed in memory by the dialog and the language menu, and written
// back when the main window closes if anything was put into it. The program never creates it: with
// no file, changes last only for the run. A file that exists but cannot be read is never written
// over, so a change made after such a read is lost rather than the user's file.
#pragma once

struct IniSettings;

inline constexpr const char* INI_FILE = "Torvexa.ini";           // in the working directory
inline constexpr const char* LWL_FILE_EN = "Torvexa_ENUS.lwl";   // beside the program
inline constexpr int PACFG_PATH_SIZE = 260;

extern IniSettings* IniHandle;   // the settings object; null until read and again after exit
extern const char* IniPath;      // the path it was read from
extern int IniDirty;             // 1 once something has been put into the object
// Folders of the parameter-file dialogs, as the settings file gives them.
extern char PacfgSavePath[PACFG_PATH_SIZE];
extern char PacfgLoadPath[PACFG_PATH_SIZE];

// Reads the settings file, applies it, and chooses the language. Returns 0.
int ReadIniFile();
// Applies the object that has been read: serial settings, language, file folders. Returns 0.
int UpdateUIR();
// The system's installation language as a Windows language code (1033, 2052, 1028, 3076).
int ReadSysLangID();
// Gives the splash, shown before the settings are read, the texts of the language they choose.
void LocalizeSplashPanel(int splash);

// Callbacks bound by the panel file.
int panelCB(int panel, int event, void* callbackData, int eventData1, int eventData2);
int IniChange(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void MenuIniChange(int menuBar, int menuItem, void* callbackData, int panel);
