#pragma once

// Windows language code of the user interface. Set once during start-up (settings file, else the
// system's installation language) before any worker thread starts, and only read afterwards.
inline constexpr int LANGID_EN = 1033;
inline constexpr int LANGID_CN = 2052;

extern int LangID;  // 0 until start-up has chosen a language
