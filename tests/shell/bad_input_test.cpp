// Absurd text typed into every numeric field of every panel, in the real Qt view, with the program
// linked to the simulated drive: each field takes the number typed, held to its limits, or refuses
// the text whole (a number its data type cannot hold too: it is never cut to digits that fit), no
// other value reaches the model or the drive, and nothing hangs or crashes.
//
// Every wait here is for a condition (the typed input has reached the model and its callback has
// returned), with a generous limit: the machine may be loaded.
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QTimerEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/model.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/qt_program.h"
#include "tools/drivesim/drivesim.h"

namespace {

constexpr int kPort = 14;

const std::vector<QString> kInputs = {
    "",
    "-",
    "1e309",
    "-1e309",
    "nan",
    "inf",
    "-inf",
    "-0",
    "-5",
    "1e30",
    "99999999999999999999999999999999",
    "-99999999999999999999999999999999",
    "0x10",
    "  12  ",
    "1,5",
    "4.7",
    "abc",
    QString::fromUtf8("一二三"),
    QString(300, '9'),
    "3000000000",
    "-3000000000",
    "4294967296",
    "70000",
    "1e3",
    "1.23456",
};

struct Field {
  int panel = 0, control = 0;
  std::string name;
  int dataType = VAL_INTEGER;
  double lo = 0, hi = 0;   // the field's limits within its data type's
  double initial = 0;
};

void typeRange(int dataType, double* lo, double* hi) {
  switch (dataType) {
    case VAL_CHAR: *lo = -128; *hi = 127; return;
    case VAL_UNSIGNED_CHAR: *lo = 0; *hi = 255; return;
    case VAL_SHORT_INTEGER: *lo = -32768; *hi = 32767; return;
    case VAL_UNSIGNED_SHORT_INTEGER: *lo = 0; *hi = 65535; return;
    case VAL_INTEGER: *lo = -2147483648.0; *hi = 2147483647.0; return;
    case VAL_UNSIGNED_INTEGER: *lo = 0; *hi = 4294967295.0; return;
    case VAL_FLOAT: *lo = -std::numeric_limits<float>::max(); *hi = std::numeric_limits<float>::max(); return;
    default: *lo = -std::numeric_limits<double>::max(); *hi = std::numeric_limits<double>::max(); return;
  }
}

bool isInteger(int dataType) { return dataType != VAL_FLOAT && dataType != VAL_DOUBLE; }

// What a field holds once `input` has been typed and committed: the number typed, held to the
// field's limits; or, for a text that is not a number its data type holds (or the number the
// field holds already), what it held before. Never a number made of a part of what was typed.
double expectedValue(const Field& f, const QString& input, double before) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  double v = c.toDouble(input.trimmed(), &ok);
  double lo = 0, hi = 0;
  typeRange(f.dataType, &lo, &hi);
  if (!ok || !std::isfinite(v) || v < lo || v > hi || (isInteger(f.dataType) && v != std::floor(v))) return before;
  return v == before ? before : std::clamp(v, f.lo, f.hi);
}

// Every field a person can type a number into: numeric controls that are not indicators.
std::vector<Field> numericFields() {
  std::vector<Field> fields;
  for (int handle : tvx::ui::PanelHandles()) {
    if (handle == SplashPanel) continue;
    tvx::ui::ReadPanel(handle, [&](const tvx::ui::Panel& p) {
      for (const auto& c : p.controls) {
        if (c->kind != CTRL_NUMERIC || c->mode == VAL_INDICATOR || !c->visible || c->dimmed) continue;
        Field f;
        f.panel = handle;
        f.control = c->number;
        f.name = c->constantName;
        f.dataType = c->dataType;
        typeRange(c->dataType, &f.lo, &f.hi);
        if (c->min) f.lo = std::max(f.lo, *c->min);
        if (c->max) f.hi = std::min(f.hi, *c->max);
        f.initial = c->value.number;
        fields.push_back(f);
      }
    });
  }
  return fields;
}

// Shows the panel and every panel it lies in (a tab page shows with its panel).
void showWithParents(int panel) {
  std::vector<int> chain;
  for (int h = panel; h > 0;) {
    chain.push_back(h);
    int parent = 0;
    bool page = false;
    tvx::ui::ReadPanel(h, [&](const tvx::ui::Panel& p) {
      parent = p.parent;
      page = p.isTabPage;
    });
    if (page) chain.pop_back();
    h = parent;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) DisplayPanel(*it);
  tvx::qtview::DrawNow();
}

// Lets the program run until what a person did has been handled. False when it is still at it
// after the limit: the program hangs.
bool settle() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    if (!tvx::qtview::InputPending()) return true;
    DelayWithEventProcessing(0.005);
  }
  return false;
}

// Answers every pop-up that comes up (a callback waits in it, below the test's own loop) and
// notes its text.
class PopupAnswerer : public QObject {
 public:
  explicit PopupAnswerer(std::vector<std::string>* seen) : seen_(seen) { startTimer(10); }

 protected:
  void timerEvent(QTimerEvent*) override {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    seen_->push_back(box ? box->text().toStdString() : modal->metaObject()->className());
    if (box) box->reject();
    else modal->close();
  }

 private:
  std::vector<std::string>* seen_;
};

void typeText(QWidget* w, const QString& text) {
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Backspace);
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

// The low and high words of a field's value as it would go to the drive.
void addWords(double value, std::set<uint16_t>* words) {
  const auto v = static_cast<int64_t>(value);
  words->insert(static_cast<uint16_t>(v & 0xFFFF));
  words->insert(static_cast<uint16_t>((v >> 16) & 0xFFFF));
}

struct Audit {
  drivesim::DriveSim* sim = nullptr;
  bool linked = false;
  std::vector<std::string> faults;
  std::vector<std::string> popups;
  std::set<std::string> fieldsTried;
  int writesSeen = 0;
};

std::string describe(const Field& f, const QString& input) {
  std::string shown = input.toStdString();
  if (shown.size() > 24) shown = shown.substr(0, 24) + "...";
  return f.name + " <- \"" + shown + "\"";
}

void auditField(Audit& a, const Field& f, const std::vector<Field>& all) {
  showWithParents(f.panel);
  QWidget* box = tvx::qtview::WidgetOf(f.panel, f.control);
  if (!box || !box->isVisible()) {
    a.faults.push_back(f.name + ": no field drawn to type into");
    return;
  }
  for (const QString& input : kInputs) {
    double before = 0;
    GetCtrlVal(f.panel, f.control, &before);
    a.sim->clearRequestLog();
    box->window()->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
    typeText(box, input);
    QTest::keyClick(box, Qt::Key_Return);
    if (!settle()) {
      a.faults.push_back(describe(f, input) + ": still busy after 60 s");
      return;
    }
    // Refused, the field keeps what it held (the panel file's or the drive's value, which need
    // not lie within the limits of what may be typed); taken, the value lies within them.
    double value = 0;
    GetCtrlVal(f.panel, f.control, &value);
    const bool whole = !isInteger(f.dataType) || value == std::floor(value);
    if (value != before && (!std::isfinite(value) || value < f.lo || value > f.hi || !whole)) {
      std::ostringstream s;
      s << describe(f, input) << ": the field holds " << value << ", outside [" << f.lo << ", " << f.hi << "]";
      a.faults.push_back(s.str());
    }
    const double expected = expectedValue(f, input, before);
    if (!(std::abs(value - expected) <= 1e-9 * std::max(1.0, std::abs(expected)))) {
      std::ostringstream s;
      s.precision(17);
      s << describe(f, input) << ": the field holds " << value << " where " << expected
        << " was meant (the number typed within the limits, or the old value " << before << ")";
      a.faults.push_back(s.str());
    }
    // What went to the drive is what the panel's fields hold now, each within its limits.
    std::set<uint16_t> words;
    for (const Field& g : all)
      if (g.panel == f.panel) {
        double v = 0;
        GetCtrlVal(g.panel, g.control, &v);
        if (std::isfinite(v) && v >= g.lo && v <= g.hi) addWords(v, &words);
      }
    for (const drivesim::LoggedRequest& r : a.sim->requestLog())
      for (uint16_t w : r.values) {
        ++a.writesSeen;
        if (!words.count(w))
          a.faults.push_back(describe(f, input) + ": the drive was sent " + std::to_string(w) + " at register " +
                             std::to_string(r.first) + ", which no field of the panel holds");
      }
    a.fieldsTried.insert(f.name);
  }
  SetCtrlVal(f.panel, f.control, f.initial);
}

void runAudit(void* data) {
  Audit& a = *static_cast<Audit*>(data);
  a.linked = LinkProgramTo(kPort, a.sim->ptyPath());
  PopupAnswerer answerer(&a.popups);
  if (a.linked) {
    const std::vector<Field> fields = numericFields();
    for (const Field& f : fields) {
      auditField(a, f, fields);
      if (f.panel != MainPanel) HidePanel(f.panel);
    }
    UnlinkProgram(kPort);
  }
  QuitUserInterface(0);
}

class BadInput : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(sim.start()) << sim.error();
  }
  drivesim::DriveSim sim;
};

TEST_F(BadInput, AbsurdTextInEveryNumericFieldStaysWithinTheFieldsLimits) {
  Audit a;
  a.sim = &sim;
  ASSERT_EQ(RunInLanguage("1033", runAudit, &a), 0);
  ASSERT_TRUE(a.linked);
  for (const std::string& fault : a.faults) ADD_FAILURE() << fault;
  // The panels the program has: the connection dialog, both test panels, the monitor's dialogs,
  // the test panel, the dictionary's write dialog and the calculator, each with its fields.
  for (const char* name : {"COMSETUP_TIMEOUT", "MAIN_SLAVE_ADDR", "MBREAD_COUNT", "MBWRITE_VALUE", "MONADD_REG",
                           "MONDEL_ROW", "SCOPE_CUR_LOOP_KP", "SCOPE_POS_CMD", "SCOPE_TORQUE_SET", "COWRITE_VALUE",
                           "PROFILE_SPEED", "PROFILE_DISTANCE"})
    EXPECT_TRUE(a.fieldsTried.count(name)) << name << " was not tried";
  EXPECT_GT(a.writesSeen, 0) << "no typed value reached the drive: the drive side was not tried";
  for (const std::string& popup : a.popups) std::printf("pop-up: %s\n", popup.c_str());
  std::printf("%zu fields, %zu inputs each, %d words written to the drive\n", a.fieldsTried.size(), kInputs.size(),
              a.writesSeen);
}

}  // namespace
