// Every panel of the program's panel file, drawn by the Qt view with the real fonts in both
// languages (the Chinese base texts and the English language file): every text must be readable
// at the panel's size. A label cut short, a text wider than its control, a label or control
// drawn over another one or past the panel's edge is reported with the panel, the control and
// the text, so whoever lays out a panel can see what to move. Children of the main window must
// also lie in its work area (ui/README.md).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qtview/qtview.h"
#include "platform/ui/model.h"
#include "platform/ui/view.h"
#include "platform/userint.h"

namespace {

const std::string kUiDir = TORVEXA_SOURCE_DIR "/ui";

struct FilePanel {
  int number = 0;
  std::string name;
  std::string parent;   // the panel it is loaded into by the program, "" for top-level ones
};

// The panels of the file, and which ones the program loads into the main window. The file is
// read as text: the check must not depend on the loader it checks.
std::vector<FilePanel> panelsOfTheFile() {
  std::ifstream in(kUiDir + "/Torvexa.uir");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::vector<FilePanel> out;
  const std::regex panel(R"re(<panel\s+number="(\d+)"\s+name="([A-Z0-9_]+)")re");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), panel); it != std::sregex_iterator(); ++it)
    out.push_back({std::stoi((*it)[1]), (*it)[2], ""});
  return out;
}

struct ControlInfo {
  int number;
  int kind;
  std::string name;
  std::string label;
  bool visible;
};

std::vector<ControlInfo> controlsOf(int panel) {
  std::vector<ControlInfo> out;
  tvx::ui::ReadPanel(panel, [&](const tvx::ui::Panel& p) {
    for (const auto& c : p.controls) out.push_back({c->number, c->kind, c->constantName, c->label, c->visible});
  });
  return out;
}

int textWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

// The room a widget's style leaves for its text.
int textRoom(QWidget* w) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width() - 4;
  }
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(check);
    return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).width();
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width() - 4;
  }
  return w->width();
}

// The widgets that something drawn must keep clear of: control bodies and labels, but not
// decorations and empty text messages, which mark out an area for the controls on them.
bool isArea(const ControlInfo& c, QWidget* body) {
  if (c.kind == CTRL_DECORATION || c.kind == CTRL_PICTURE) return true;
  auto* text = qobject_cast<QLabel*>(body);
  return c.kind == CTRL_TEXT_MSG && text && text->text().isEmpty();
}

class PanelTexts {
 public:
  PanelTexts(const std::string& panelName, const char* language) : panel_(panelName), language_(language) {}

  void check(int handle) {
    struct Drawn {
      const ControlInfo* control;
      QWidget* widget;
      bool label;
    };
    const std::vector<ControlInfo> controls = controlsOf(handle);
    std::vector<Drawn> drawn;
    QWidget* canvas = nullptr;
    for (const ControlInfo& c : controls) {
      QWidget* body = tvx::qtview::WidgetOf(handle, c.number);
      if (!body || !c.visible) continue;
      canvas = body->parentWidget();
      if (!isArea(c, body)) drawn.push_back({&c, body, false});
      checkBodyText(c, body);
      if (auto* label = qobject_cast<QLabel*>(tvx::qtview::LabelOf(handle, c.number))) {
        drawn.push_back({&c, label, true});
        if (label->text() != QString::fromStdString(c.label))
          problem(c, c.label, "label is cut short to \"" + label->text().toStdString() + "\" (needs " +
                                  std::to_string(textWidth(label, QString::fromStdString(c.label))) + " px)");
      }
    }
    if (!canvas) return;
    // A rule (a decoration a few pixels high) is a line: no label may be struck through by it.
    for (const ControlInfo& c : controls) {
      QWidget* rule = tvx::qtview::WidgetOf(handle, c.number);
      if (c.kind != CTRL_DECORATION || !rule || !c.visible || rule->height() > 4) continue;
      for (const Drawn& d : drawn)
        if (d.label && d.widget->geometry().intersects(rule->geometry()))
          problem(*d.control, d.control->label, "label at (" + rect(d.widget->geometry()) + ") is struck through by the rule " +
                                                    c.name + " at (" + rect(rule->geometry()) + ")");
    }
    const QRect inside = canvas->rect();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Drawn& a = drawn[i];
      const QRect ra = a.widget->geometry();
      const std::string what = a.label ? "label" : "control";
      const std::string text = a.label ? a.control->label : shownText(a.widget);
      if (!inside.contains(ra))
        problem(*a.control, text, what + " at (" + rect(ra) + ") runs past the panel's edge (" + rect(inside) + ")");
      for (std::size_t j = i + 1; j < drawn.size(); ++j) {
        const Drawn& b = drawn[j];
        if (a.control == b.control || !ra.intersects(b.widget->geometry())) continue;
        problem(*a.control, text,
                what + " at (" + rect(ra) + ") lies over the " + (b.label ? "label" : "control") + " of " +
                    b.control->name + " at (" + rect(b.widget->geometry()) + ")");
      }
    }
  }

  const std::vector<std::string>& problems() const { return problems_; }

 private:
  static std::string rect(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  }

  static std::string shownText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    return "";
  }

  void checkBodyText(const ControlInfo& c, QWidget* body) {
    auto fits = [&](const QString& text) {
      const int need = textWidth(body, text), room = textRoom(body);
      if (need > room)
        problem(c, text.toStdString(), "text needs " + std::to_string(need) + " px, the control leaves " +
                                           std::to_string(room) + " px");
    };
    if (auto* b = qobject_cast<QAbstractButton*>(body)) fits(b->text());
    if (auto* l = qobject_cast<QLabel*>(body)) fits(l->text());
    if (auto* combo = qobject_cast<QComboBox*>(body))
      for (int i = 0; i < combo->count(); ++i) fits(combo->itemText(i));
    if (auto* tabs = qobject_cast<QTabWidget*>(body)) {
      const QTabBar* bar = tabs->tabBar();
      for (int i = 0; i < tabs->count(); ++i)
        if (bar->tabRect(i).right() >= tabs->width())
          problem(c, tabs->tabText(i).toStdString(), "tab lies past the tab control's edge");
    }
    if (auto* table = qobject_cast<QTableWidget*>(body))
      for (int col = 0; col < table->columnCount(); ++col) {
        const QString title = table->horizontalHeaderItem(col) ? table->horizontalHeaderItem(col)->text() : QString();
        if (textWidth(table->horizontalHeader(), title) + 8 > table->columnWidth(col))
          problem(c, title.toStdString(), "column title wider than its column (" +
                                              std::to_string(table->columnWidth(col)) + " px)");
      }
  }

  void problem(const ControlInfo& c, const std::string& text, const std::string& what) {
    problems_.push_back("panel " + panel_ + " (" + language_ + "), " + c.name + " \"" + text + "\": " + what);
  }

  std::string panel_;
  const char* language_;
  std::vector<std::string> problems_;
};

class PanelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tvx::ui::ResetModel();
    tvx::ui::UseQtView();
    SetProgramDirectory(kUiDir);
    static char name[] = "qtview_panelfile";
    static char* argv[] = {name, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
  }
  void TearDown() override {
    tvx::ui::ResetModel();
    tvx::ui::InstallView(nullptr);
    QApplication::processEvents();
  }
};

TEST_F(PanelFile, EveryTextIsReadableInBothLanguages) {
  const std::vector<FilePanel> panels = panelsOfTheFile();
  ASSERT_GT(panels.size(), 10u);
  std::vector<std::string> problems;
  for (const bool english : {false, true}) {
    for (const FilePanel& fp : panels) {
      const int handle = LoadPanel(0, "Torvexa.uir", fp.number);
      ASSERT_GT(handle, 0) << fp.name << ": " << GetLastPanelFileError();
      if (english) {
        ASSERT_EQ(LocalizePanel(handle, "Torvexa_ENUS.lwl"), 0) << fp.name;
      }
      DisplayPanel(handle);
      tvx::qtview::DrawNow();
      PanelTexts texts(fp.name, english ? "English" : "Chinese");
      texts.check(handle);
      // Tab pages are panels of their own, drawn inside their tab control.
      int child = 0;
      GetPanelAttribute(handle, ATTR_PANEL_FIRST_CHILD, &child);
      for (; child > 0; GetPanelAttribute(child, ATTR_NEXT_PANEL, &child)) texts.check(child);
      problems.insert(problems.end(), texts.problems().begin(), texts.problems().end());
      DiscardPanel(handle);
      tvx::qtview::DrawNow();
    }
  }
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << problems.size() << " texts are not readable:" << all;
}

// The panels the program opens inside the main window lie in its work area, under the toolbar
// and the station address, where their title bars do not cover the main window's controls.
TEST_F(PanelFile, ChildPanelsOfTheMainWindowLieInItsWorkArea) {
  const int main = LoadPanel(0, "Torvexa.uir", 14);
  ASSERT_GT(main, 0);
  for (const FilePanel& fp : panelsOfTheFile()) {
    if (fp.name == "MAIN" || fp.name == "SPLASH" || fp.name == "PROGRESS") continue;   // top-level ones
    const int handle = LoadPanel(main, "Torvexa.uir", fp.number);
    ASSERT_GT(handle, 0) << fp.name;
    int left = 0, top = 0, width = 0, height = 0;
    GetPanelAttribute(handle, ATTR_LEFT, &left);
    GetPanelAttribute(handle, ATTR_TOP, &top);
    GetPanelAttribute(handle, ATTR_WIDTH, &width);
    GetPanelAttribute(handle, ATTR_HEIGHT, &height);
    EXPECT_GE(left, 8) << fp.name;
    EXPECT_LE(left + width, 1850) << fp.name;
    // The dialogs inside a feature panel follow the rule within their own panel.
    if (fp.name == "MONADD" || fp.name == "MONDEL" || fp.name == "COWRITE") {
      EXPECT_GE(top, 24) << fp.name;
      continue;
    }
    EXPECT_GE(top, 140) << fp.name;
    EXPECT_LE(top + height, 940) << fp.name;
  }
}

}  // namespace
