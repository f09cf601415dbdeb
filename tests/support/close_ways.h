// The three ways a person closes a panel: its Close button, its close box and Escape. Suites that
// hold every panel to all three take them from here.
#pragma once

#include "platform/headless/headless.h"

namespace closeways {

struct CloseWay {
  const char* name;
  int (*close)(int panel, int closeButton);
};

inline const CloseWay kCloseWays[] = {
    {"Close button", [](int panel, int button) { return tvx::headless::Press(panel, button); }},
    {"close box", [](int panel, int) { return tvx::headless::Close(panel); }},
    {"Escape", [](int panel, int) { return tvx::headless::EscapeKey(panel); }},
};

}  // namespace closeways
