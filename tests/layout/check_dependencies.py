#!/usr/bin/env python3
"""Dependencies point down: platform, then common, then modbus, then the subsystems, then shell.

Lists every include of a folder above the includer. Subsystems include one another only through
the headers they offer each other (the parameter tables, the monitor's rows, the parameter set's
transfers)."""
import pathlib
import re
import sys

LEVEL = {"platform": 0, "common": 1, "modbus": 2,
         "params": 3, "status": 3, "scope": 3, "canopen": 3, "profile": 3, "shell": 4}
SHARED_BETWEEN_SUBSYSTEMS = {"params/pa_table.h", "params/pa_enum.h", "params/params.h", "status/status.h"}
INCLUDE = re.compile(r'^#include "(([a-z]+)/[^"]+)"', re.M)

root = pathlib.Path(sys.argv[1])
bad = []
for folder, mine in LEVEL.items():
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8", errors="replace")):
            header, target = match.group(1), match.group(2)
            theirs = LEVEL.get(target)
            if theirs is None or target == folder:
                continue
            if theirs > mine or (theirs == mine == 3 and header not in SHARED_BETWEEN_SUBSYSTEMS):
                bad.append(f"{path.relative_to(root)}: {folder} includes {header}")
print("\n".join(bad))
sys.exit(1 if bad else 0)
