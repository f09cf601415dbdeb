// Language files: texts of panels, controls and menus by their names in the panel file.
#include <sstream>
#include <map>
#include <string>

#include "platform/ui/internal.h"
#include "platform/utility.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace {

using Texts = std::map<std::string, std::string>;

constexpr std::size_t kMaxLanguageFileBytes = 4 << 20;

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

int readTexts(const char* file, Texts* out) {
  std::string path = file ? file : "";
  if (!path.empty() && path[0] != '/') {
    std::string dir = GetProgramDirectory();
    if (!dir.empty()) path = dir + "/" + path;
  }
  // Only a regular file of bounded size: a FIFO in its place must not stall the start-up.
  std::string content;
  if (ReadSmallRegularFile(path.c_str(), kMaxLanguageFileBytes, &content) != 0) return UIE_FILE_NOT_FOUND;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string text = trim(t.substr(eq + 1));
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
      text.replace(at, 2, "\n");
    (*out)[trim(t.substr(0, eq))] = text;
  }
  return 0;
}

bool lookup(const Texts& texts, const std::string& key, std::string* out) {
  auto it = texts.find(key);
  if (it == texts.end()) return false;
  *out = it->second;
  return true;
}

void localizeControl(const Texts& texts, Control& c) {
  const std::string& name = c.constantName;
  if (name.empty()) return;
  // A text message shows its value when it has one, so its text is the value to replace.
  if (lookup(texts, name, &c.label) && c.kind == CTRL_TEXT_MSG && !c.value.text.empty()) c.value.text = c.label;
  for (std::size_t i = 0; i < c.items.size(); ++i) lookup(texts, name + "[" + std::to_string(i) + "]", &c.items[i].label);
  if (c.table)
    for (std::size_t k = 0; k < c.table->columns.size(); ++k)
      lookup(texts, name + "#" + std::to_string(k + 1), &c.table->columns[k].title);
  // A tree's label column is #0, the columns after it #1, #2, ...
  for (std::size_t k = 0; k < c.treeColumnTitles.size(); ++k)
    lookup(texts, name + "#" + std::to_string(k), &c.treeColumnTitles[k]);
}

// The language files hold the English texts; once one is applied, the program speaks English and
// a panel loaded later (and localised after) does not change that back.
void nowSpeaksTheLanguageFiles(State& s) {
  s.languageFileApplied = true;
  s.textLanguage = "en";
}

}  // namespace

int LocalizePanel(int panel, const char* languageFile) {
  Texts texts;
  if (int rc = readTexts(languageFile, &texts); rc < 0) return rc;
  Lock l;
  if (!l.s.panels.count(panel)) return UIE_BAD_PANEL_HANDLE;
  nowSpeaksTheLanguageFiles(l.s);
  // The panel and everything inside it, in load order (children are loaded after their parent).
  std::vector<int> family{panel};
  for (int h : l.s.loadOrder)
    for (std::size_t k = 0; k < family.size(); ++k)
      if (l.s.panels.count(h) && l.s.panels[h]->parent == family[k]) {
        family.push_back(h);
        break;
      }
  for (int h : family) {
    Panel& p = *l.s.panels[h];
    if (!p.constantName.empty()) lookup(texts, p.constantName, &p.title);
    l.changed(h, 0);
    // Each control is marked on its own: a view redraws the controls it is told about.
    for (auto& c : p.controls) {
      localizeControl(texts, *c);
      l.changed(h, c->number);
    }
  }
  return 0;
}

int LocalizeMenuBar(int menuBar, const char* languageFile) {
  Texts texts;
  if (int rc = readTexts(languageFile, &texts); rc < 0) return rc;
  Lock l;
  auto it = l.s.menuBars.find(menuBar);
  if (it == l.s.menuBars.end()) return UIE_BAD_MENU_BAR;
  nowSpeaksTheLanguageFiles(l.s);
  for (Menu& m : it->second->menus) {
    lookup(texts, m.constantName, &m.label);
    for (MenuItem& item : m.items)
      if (!item.constantName.empty()) lookup(texts, item.constantName, &item.label);
  }
  l.changedMenuBar(menuBar);
  return 0;
}
