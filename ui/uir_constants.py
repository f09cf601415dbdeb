#!/usr/bin/env python3
"""Writes the constants header for the panel file and checks the file's naming rules.

usage: uir_constants.py Torvexa.uir out/Torvexa.h

Every panel gives PANEL_<name> = its resource number; every control, tab page control and menu
item gives its own name = its number. A control's name starts with its panel's (or page's) name
and an underscore. Names are unique in the whole file; numbers are unique within their panel
(page) or menu bar. The header also lists every control with its kind, so the program can check
at start-up that the panel file beside it still offers what it was built for.
"""
import re
import sys
import xml.etree.ElementTree as ET

KINDS = {
    "command": "CTRL_COMMAND_BUTTON", "toggle": "CTRL_TOGGLE_BUTTON", "numeric": "CTRL_NUMERIC",
    "string": "CTRL_STRING", "textmsg": "CTRL_TEXT_MSG", "textbox": "CTRL_TEXT_BOX", "ring": "CTRL_RING",
    "listbox": "CTRL_LIST_BOX", "led": "CTRL_LED", "timer": "CTRL_TIMER", "tab": "CTRL_TAB",
    "table": "CTRL_TABLE", "tree": "CTRL_TREE", "graph": "CTRL_GRAPH", "decoration": "CTRL_DECORATION",
    "picture": "CTRL_PICTURE", "switch": "CTRL_BINARY_SWITCH",
}
IDENT = re.compile(r"^[A-Z][A-Z0-9_]*$")


class Checker:
    def __init__(self):
        self.errors = []
        self.names = {}

    def name(self, name, where):
        if not name or not IDENT.match(name):
            self.errors.append(f"{where}: name {name!r} is not an upper-case identifier")
            return False
        if name in self.names:
            self.errors.append(f"{where}: name {name} is already used by {self.names[name]}")
            return False
        self.names[name] = where
        return True

    def number(self, element, where, seen):
        text = element.get("number", "")
        try:
            n = int(text, 0)
        except ValueError:
            self.errors.append(f"{where}: number {text!r} is not a whole number")
            return None
        if n <= 0 or n in seen:
            self.errors.append(f"{where}: number {n} must be positive and unique")
            return None
        seen.add(n)
        return n


def controls(chk, parent, prefix, panel_number, page_name, where, out):
    seen = set()
    for c in parent.findall("control"):
        name = c.get("name", "")
        cwhere = f"{where}: control {name or '?'}"
        n = chk.number(c, cwhere, seen)
        kind = c.get("kind", "")
        if kind not in KINDS:
            chk.errors.append(f"{cwhere}: unknown kind {kind!r}")
            continue
        if not name.startswith(prefix + "_"):
            chk.errors.append(f"{cwhere}: the name must start with {prefix}_")
            continue
        if n is None or not chk.name(name, cwhere):
            continue
        out.append((panel_number, page_name, n, name, KINDS[kind]))
        if kind == "tab":
            for page in c.findall("page"):
                pname = page.get("name", "")
                pwhere = f"{cwhere}: page {pname or '?'}"
                if chk.name(pname, pwhere):
                    controls(chk, page, pname, panel_number, pname, pwhere, out)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, target = argv[1], argv[2]
    try:
        root = ET.parse(source).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"{source}: {e}", file=sys.stderr)
        return 1
    chk = Checker()
    panels, ctrls, menus = [], [], []
    seen_panels = set()
    if root.tag != "panelfile":
        chk.errors.append("the root element must be <panelfile>")
    for p in root.findall("panel"):
        name = p.get("name", "")
        where = f"panel {name or '?'}"
        n = chk.number(p, where, seen_panels)
        if n is None or not chk.name(name, where):
            continue
        panels.append((name, n))
        controls(chk, p, name, n, "", where, ctrls)
    for bar in root.findall("menubar"):
        where = f"menu bar {bar.get('name', '?')}"
        seen = set()
        for m in bar.findall("menu"):
            mwhere = f"{where}: menu {m.get('name', '?')}"
            n = chk.number(m, mwhere, seen)
            if n is not None and chk.name(m.get("name", ""), mwhere):
                menus.append((m.get("name"), n))
            for it in m.findall("item"):
                iwhere = f"{mwhere}: item {it.get('name', '?')}"
                n = chk.number(it, iwhere, seen)
                if n is not None and chk.name(it.get("name", ""), iwhere):
                    menus.append((it.get("name"), n))
    if chk.errors:
        for e in chk.errors:
            print(f"{source}: {e}", file=sys.stderr)
        return 1

    lines = [
        "// Generated from Torvexa.uir by ui/uir_constants.py; edit the panel file, not this header.",
        "#pragma once",
        "",
        "#include \"platform/userint.h\"",
        "",
        "// Panels by resource number.",
    ]
    lines += [f"constexpr int PANEL_{name} = {n};" for name, n in panels]
    lines += ["", "// Controls by number within their panel or tab page."]
    lines += [f"constexpr int {name} = {n};" for _, _, n, name, _ in ctrls]
    lines += ["", "// Menus and menu items by number within their menu bar."]
    lines += [f"constexpr int {name} = {n};" for name, n in menus]
    lines += [
        "",
        "// Every control the program was built for: panel number, tab page name (empty on the panel",
        "// itself), control number, name and kind.",
        "struct UirControl {",
        "  int panel;",
        "  const char* page;",
        "  int control;",
        "  const char* name;",
        "  int kind;",
        "};",
        "inline constexpr UirControl UIR_CONTROLS[] = {",
    ]
    lines += [f'    {{{p}, "{page}", {n}, "{name}", {kind}}},' for p, page, n, name, kind in ctrls]
    lines += ["};", ""]
    text = "\n".join(lines)
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    import os
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
