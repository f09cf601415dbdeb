// The English language file against the panel file: every Chinese text a person can see on a
// panel or in the menu bar has its English entry, every entry names something the panel file
// has, and the English texts are English.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <map>
#include <string>

namespace {

const std::string kUi = std::string(TORVEXA_SOURCE_DIR) + "/ui/";

// Whether a UTF-8 text holds a CJK character (ideographs, CJK punctuation, full-width forms).
bool hasCjk(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int length = b < 0x80 ? 1 : b >> 5 == 0x6 ? 2 : b >> 4 == 0xE ? 3 : 4;
    char32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < length && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    i += length;
  }
  return false;
}

// What the panel file shows, by the key a language file gives it: NAME, NAME[i] for item i,
// NAME#c for table column c.
std::map<std::string, std::string> shownTexts() {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((kUi + "Torvexa.uir").c_str()));
  std::map<std::string, std::string> texts;
  auto addControls = [&](auto& self, pugi::xml_node parent) -> void {
    for (pugi::xml_node c : parent.children("control")) {
      std::string name = c.attribute("name").as_string();
      std::string kind = c.attribute("kind").as_string();
      texts[name] = kind == "textmsg" && *c.attribute("value").as_string() ? c.attribute("value").as_string()
                                                                            : c.attribute("label").as_string();
      int i = 0;
      for (pugi::xml_node item : c.children("item")) texts[name + "[" + std::to_string(i++) + "]"] = item.attribute("label").as_string();
      if (kind == "table") {
        int column = 1;
        for (pugi::xml_node col : c.children("column"))
          texts[name + "#" + std::to_string(column++)] = col.attribute("title").as_string();
      }
      if (kind == "tree") {
        texts[name + "#0"] = c.attribute("labeltitle").as_string();
        int column = 1;
        for (pugi::xml_node col : c.children("column"))
          texts[name + "#" + std::to_string(column++)] = col.attribute("title").as_string();
      }
      for (pugi::xml_node page : c.children("page")) {
        texts[page.attribute("name").as_string()] = page.attribute("label").as_string();
        self(self, page);
      }
    }
  };
  for (pugi::xml_node panel : doc.child("panelfile").children("panel")) {
    texts[panel.attribute("name").as_string()] = panel.attribute("title").as_string();
    addControls(addControls, panel);
  }
  for (pugi::xml_node bar : doc.child("panelfile").children("menubar"))
    for (pugi::xml_node menu : bar.children("menu")) {
      texts[menu.attribute("name").as_string()] = menu.attribute("label").as_string();
      for (pugi::xml_node item : menu.children("item")) texts[item.attribute("name").as_string()] = item.attribute("label").as_string();
    }
  return texts;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::map<std::string, std::string> englishTexts() {
  std::ifstream in(kUi + "Torvexa_ENUS.lwl");
  EXPECT_TRUE(in.good());
  std::map<std::string, std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    auto eq = t.find('=');
    EXPECT_NE(eq, std::string::npos) << "not an entry: " << t;
    if (eq == std::string::npos) continue;
    std::string key = trim(t.substr(0, eq));
    EXPECT_FALSE(texts.count(key)) << key << " is given twice";
    texts[key] = trim(t.substr(eq + 1));
  }
  return texts;
}

TEST(LanguageFile, EveryChineseTextOfThePanelFileHasItsEnglishEntry) {
  const auto english = englishTexts();
  std::string missing;
  for (const auto& [key, text] : shownTexts())
    if (hasCjk(text) && !english.count(key)) missing += "\n  " + key + " (" + text + ")";
  EXPECT_TRUE(missing.empty()) << "no English text in Torvexa_ENUS.lwl for:" << missing;
}

TEST(LanguageFile, EveryEntryNamesWhatThePanelFileShowsAndIsEnglish) {
  const auto shown = shownTexts();
  for (const auto& [key, text] : englishTexts()) {
    EXPECT_TRUE(shown.count(key)) << key << " names nothing in the panel file";
    EXPECT_FALSE(text.empty()) << key;
    // The Chinese language item is offered under its own name.
    if (key != "MENU_LANG_CN") {
      EXPECT_FALSE(hasCjk(text)) << key << " = " << text;
    }
  }
}

}  // namespace
