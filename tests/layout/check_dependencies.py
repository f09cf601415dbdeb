#!/usr/bin/env python3
"""Dependencies point down: each folder includes only its own headers and those of the folders it
uses, directly or through the folders below. USES is the same picture as the libraries' links in
cmake/system.cmake; the linker refuses a call upwards, this check refuses the include as well.

The generated panel header "Torvexa.h" holds the control ids of every panel of the panel file;
it counts as the folder "ui", which common/ uses for the main window's console, and so everything
above it. The platform and the drive's description stay free of panels."""
import pathlib
import re
import sys

USES = {
    "platform": set(),
    "common": {"platform", "ui"},
    "drive": {"common"},
    "modbus": {"common", "drive"},
    "status": {"modbus"},
    "params": {"status"},
    "canopen": {"status"},
    "scope": {"params"},
    "profile": {"common"},
    "shell": {"params", "status", "scope", "canopen", "profile"},
    # The simulated drive takes its parameter defaults from the drive's description and nothing
    # else of the program, so it can still catch the program's mistakes.
    "tools/drivesim": {"drive"},
}
INCLUDE = re.compile(r'^#include "(?:(Torvexa)\.h|((?:tools/)?[a-z]+)/[^"]+)"', re.M)


def reachable(folder):
    seen, todo = set(), [folder]
    while todo:
        for used in USES.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


root = pathlib.Path(sys.argv[1])
bad = []
for folder in USES:
    allowed = reachable(folder) | {folder}
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8", errors="replace")):
            target = "ui" if match.group(1) else match.group(2)
            if target in USES or target == "ui":
                if target not in allowed:
                    bad.append(f"{path.relative_to(root)}: {folder} includes {match.group(0)[10:-1]}")
print("\n".join(bad))
sys.exit(1 if bad else 0)
