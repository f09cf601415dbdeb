// The Qt view against a small panel file: what the model holds shows in the widgets, what a
// person does with the widgets becomes the model's events, worker changes are drawn on the main
// thread, and pop-ups are real modal dialogs whose answers come back.
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QValueAxis>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "tests/support/drive_port.h"
#include "tests/support/title_bar.h"
#include "tools/drivesim/drivesim.h"

namespace {

struct Seen {
  int panel, control, event, d1, d2;
};
std::vector<Seen> seen;
int discardOnCommit = 0;
std::function<void(int control, int event)> alsoInCallback;  // what a test's callback does besides

int TestCtrlCB(int panel, int control, int event, void*, int d1, int d2) {
  seen.push_back({panel, control, event, d1, d2});
  if (event == EVENT_COMMIT && discardOnCommit == control) DiscardPanel(panel);
  if (alsoInCallback) alsoInCallback(control, event);
  return 0;
}
TORVEXA_CALLBACK(TestCtrlCB);

bool quitOnClose = false;
int TestPanelCB(int panel, int event, void*, int d1, int d2) {
  seen.push_back({panel, 0, event, d1, d2});
  if (event == EVENT_CLOSE && quitOnClose) QuitUserInterface(7);
  return 0;
}
TORVEXA_CALLBACK(TestPanelCB);

std::vector<int> menuChoices;
void TestMenuCB(int, int item, void*, int) { menuChoices.push_back(item); }
TORVEXA_CALLBACK(TestMenuCB);

int ticks = 0;
int TestTimerCB(int, int, int event, void*, int, int) {
  if (event == EVENT_TIMER_TICK && ++ticks == 3) QuitUserInterface(3);
  return 0;
}
TORVEXA_CALLBACK(TestTimerCB);

constexpr const char* kPanelFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<panelfile>
  <panel number="1" name="P" title="Test panel" width="520" height="460" minwidth="300" minheight="200" callback="TestPanelCB" menubar="BAR">
    <control number="1" name="P_GO" kind="command" label="Go" left="10" top="10" width="80" height="26" callback="TestCtrlCB"/>
    <control number="2" name="P_NUM" kind="numeric" datatype="int" label="Count" value="3" min="0" max="100" left="200" top="10" width="80" height="22" callback="TestCtrlCB"/>
    <control number="3" name="P_NAME" kind="string" label="Name" left="200" top="40" width="140" height="22" callback="TestCtrlCB"/>
    <control number="4" name="P_RUN" kind="toggle" label="Run" left="10" top="44" width="80" height="26" callback="TestCtrlCB"/>
    <control number="5" name="P_MODE" kind="ring" label="Mode" left="200" top="70" width="100" height="22" callback="TestCtrlCB">
      <item label="Speed" value="0"/><item label="Torque" value="1"/>
    </control>
    <control number="6" name="P_LOG" kind="textbox" mode="indicator" left="10" top="100" width="320" height="90"/>
    <control number="7" name="P_TABLE" kind="table" rows="12" left="10" top="200" width="260" height="110" callback="TestCtrlCB">
      <column title="Reg" width="60" celltype="0" datatype="int" mode="indicator"/>
      <column title="Value" width="80" celltype="0" datatype="int"/>
      <column title="Unit" width="80" celltype="1"/>
    </control>
    <control number="8" name="P_GRAPH" kind="graph" left="10" top="320" width="320" height="130" callback="TestCtrlCB">
      <cursor x="0" y="0" color="0xFF0000"/>
    </control>
    <control number="9" name="P_TIMER" kind="timer" interval="0.01" enabled="0" callback="TestTimerCB"/>
    <control number="10" name="P_TREE" kind="tree" labeltitle="Object" left="350" top="100" width="160" height="200" callback="TestCtrlCB">
      <column title="Value"/>
    </control>
    <control number="11" name="P_TABS" kind="tab" left="350" top="310" width="160" height="120" callback="TestCtrlCB">
      <page name="SERIAL" label="Serial">
        <control number="1" name="SERIAL_BAUD" kind="numeric" datatype="int" label="Baud" value="9600" left="60" top="10" width="80" height="22"/>
      </page>
      <page name="TCP" label="TCP"/>
    </control>
  </panel>
  <panel number="2" name="Q" title="Progress" width="200" height="80" sizable="0">
    <control number="1" name="Q_TEXT" kind="textmsg" value="Working" left="10" top="10" width="150" height="22"/>
  </panel>
  <panel number="3" name="C" title="Child" left="40" top="20" width="200" height="120" callback="TestPanelCB">
    <control number="1" name="C_GO" kind="command" label="Child go" left="10" top="10" width="80" height="26" callback="TestCtrlCB"/>
  </panel>
  <panel number="4" name="K" title="Keys" left="40" top="200" width="260" height="150" callback="TestPanelCB"
         entercommand="K_GO">
    <control number="3" name="K_SPEED" kind="numeric" datatype="int" label="Speed" value="0" min="0" max="1000" left="80" top="10" width="80" height="22" callback="TestCtrlCB"/>
    <control number="1" name="K_NAME" kind="string" label="Name" left="80" top="40" width="120" height="22" callback="TestCtrlCB"/>
    <control number="4" name="K_RATE" kind="numeric" datatype="int" label="Rate" value="1" left="80" top="70" width="80" height="22"/>
    <control number="2" name="K_GO" kind="command" label="Go" left="10" top="110" width="80" height="26" callback="TestCtrlCB"/>
  </panel>
  <panel number="5" name="L" title="Large" left="30" top="60" width="600" height="500" callback="TestPanelCB">
    <control number="1" name="L_GO" kind="command" label="Far" left="500" top="460" width="80" height="26" callback="TestCtrlCB"/>
  </panel>
  <menubar name="BAR">
    <menu number="1" name="BAR_FILE" label="File">
      <item number="2" name="BAR_OPEN" label="Open" callback="TestMenuCB"/>
      <separator/>
      <item number="3" name="BAR_ENGLISH" label="English" checked="1" callback="TestMenuCB"/>
    </menu>
  </menubar>
</panelfile>
)";

template <typename W>
W* widget(int panel, int control) {
  return qobject_cast<W*>(tvx::qtview::WidgetOf(panel, control));
}

tvx::qtview::TextBoxWidget* textBox(int panel, int control) {
  return dynamic_cast<tvx::qtview::TextBoxWidget*>(tvx::qtview::WidgetOf(panel, control));
}

// What a text box shows, its rows from the top, one line each.
QString shownText(int panel, int control) {
  const auto* box = textBox(panel, control);
  QStringList rows;
  for (int r = 0; box && r < box->rowCount(); ++r) rows << box->rowText(r);
  return rows.join('\n');
}

// Lets the event loop run until `done` holds; gives up after five seconds (a loaded machine).
bool runUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < limit) DelayWithEventProcessing(0.005);
  return done();
}

// Runs `act` on the first modal dialog that shows up (from the event loop of the dialog).
void onModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      poll->stop();
      poll->deleteLater();
      act(w);
    }
  });
  poll->start(5);
}

class QtViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("qtview_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "test.uir") << kPanelFile;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  void SetUp() override {
    tvx::ui::ResetModel();
    tvx::ui::UseQtView();
    SetProgramDirectory(dir_.string());
    static char name[] = "qtview_test";
    static char* argv[] = {name, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    seen.clear();
    menuChoices.clear();
    discardOnCommit = 0;
    alsoInCallback = nullptr;
    quitOnClose = false;
    panel_ = LoadPanel(0, "test.uir", 1);
    ASSERT_GT(panel_, 0) << GetLastPanelFileError();
    DisplayPanel(panel_);
    tvx::qtview::DrawNow();
  }

  void TearDown() override {
    tvx::ui::ResetModel();
    tvx::ui::InstallView(nullptr);
    QApplication::processEvents();
  }

  bool sawEvent(int control, int event) const {
    for (const Seen& s : seen)
      if (s.control == control && s.event == event) return true;
    return false;
  }

  static std::filesystem::path dir_;
  int panel_ = 0;
};
std::filesystem::path QtViewTest::dir_;

TEST_F(QtViewTest, ModelValuesShowInTheirWidgets) {
  ASSERT_NE(tvx::qtview::WindowOf(panel_), nullptr);
  EXPECT_TRUE(tvx::qtview::WindowOf(panel_)->isVisible());
  SetPanelAttribute(panel_, ATTR_TITLE, "Drive 1 — 参数");
  SetCtrlVal(panel_, 2, 42);
  SetCtrlVal(panel_, 3, "伺服 drive");
  SetCtrlIndex(panel_, 5, 1);
  SetCtrlVal(panel_, 4, 1);
  SetTableCellVal(panel_, 7, MakePoint(2, 3), 77);
  SetTableCellVal(panel_, 7, MakePoint(3, 3), "rpm");
  SetTableCellAttribute(panel_, 7, MakePoint(3, 3), ATTR_DIMMED, 1);
  SetCtrlAttribute(panel_, 1, ATTR_DIMMED, 1);
  SetCtrlToolTipAttribute(panel_, 1, ATTR_TOOLTIP_TEXT, "Starts it");
  tvx::qtview::DrawNow();

  EXPECT_EQ(tvx::qtview::WindowOf(panel_)->windowTitle(), QString::fromUtf8("Drive 1 — 参数"));
  EXPECT_EQ(widget<QDoubleSpinBox>(panel_, 2)->text(), "42");
  EXPECT_EQ(widget<QLineEdit>(panel_, 3)->text(), QString::fromUtf8("伺服 drive"));
  EXPECT_EQ(widget<QComboBox>(panel_, 5)->currentText(), "Torque");
  EXPECT_TRUE(widget<QPushButton>(panel_, 4)->isChecked());
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  EXPECT_EQ(table->item(2, 1)->text(), "77");
  EXPECT_EQ(table->item(2, 2)->text(), "rpm");
  // A dimmed cell is drawn in the grey of disabled text, whatever its own text colour.
  EXPECT_EQ(table->item(2, 2)->foreground().color(), table->palette().color(QPalette::Disabled, QPalette::Text));
  EXPECT_NE(table->item(2, 1)->foreground().color(), table->item(2, 2)->foreground().color());
  EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable) << "an indicator column cannot be edited";
  EXPECT_TRUE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(widget<QPushButton>(panel_, 1)->isEnabled());
  EXPECT_EQ(widget<QPushButton>(panel_, 1)->toolTip(), "Starts it");

  // A change of format redraws the same value in the new form; hiding hides.
  SetCtrlVal(panel_, 2, 75);
  SetCtrlAttribute(panel_, 2, ATTR_FORMAT, VAL_HEX_FORMAT);
  SetCtrlAttribute(panel_, 3, ATTR_VISIBLE, 0);
  tvx::qtview::DrawNow();
  EXPECT_EQ(widget<QDoubleSpinBox>(panel_, 2)->text(), "4B");
  EXPECT_FALSE(widget<QLineEdit>(panel_, 3)->isVisible());
}

TEST_F(QtViewTest, ConsoleShowsNewestLineOnTopAndFollowsResets) {
  auto text = [&] { return shownText(panel_, 6); };
  InsertTextBoxLine(panel_, 6, 0, "first");
  tvx::qtview::DrawNow();
  InsertTextBoxLine(panel_, 6, 0, "second");
  InsertTextBoxLine(panel_, 6, 0, "third");
  tvx::qtview::DrawNow();
  EXPECT_EQ(text(), "third\nsecond\nfirst");
  InsertTextBoxLine(panel_, 6, -1, "appended");
  tvx::qtview::DrawNow();
  EXPECT_EQ(text(), "third\nsecond\nfirst\nappended");
  // A reset followed by as many lines as before must not look like lines added on top.
  ResetTextBox(panel_, 6, "");
  InsertTextBoxLine(panel_, 6, 0, "x");
  InsertTextBoxLine(panel_, 6, 0, "third");
  InsertTextBoxLine(panel_, 6, 0, "y");
  InsertTextBoxLine(panel_, 6, 0, "z");
  InsertTextBoxLine(panel_, 6, 0, "w");
  tvx::qtview::DrawNow();
  EXPECT_EQ(text(), "w\nz\ny\nthird\nx");
  ResetTextBox(panel_, 6, "");
  tvx::qtview::DrawNow();
  EXPECT_EQ(text(), "");
  InsertTextBoxLine(panel_, 6, 0, "only");
  tvx::qtview::DrawNow();
  EXPECT_EQ(text(), "only");
}

TEST_F(QtViewTest, LongConsoleTakesNewLinesOnTopAndKeepsTheRest) {
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 20000; ++i) InsertTextBoxLine(panel_, 6, 0, ("line " + std::to_string(i)).c_str());
  tvx::qtview::DrawNow();
  InsertTextBoxLine(panel_, 6, 0, "new 1");
  InsertTextBoxLine(panel_, 6, 0, "new 2");
  tvx::qtview::DrawNow();
  ASSERT_EQ(box->rowCount(), 20002);
  EXPECT_EQ(box->rowText(0), "new 2");
  EXPECT_EQ(box->rowText(1), "new 1");
  EXPECT_EQ(box->rowText(2), "line 19999");
  EXPECT_EQ(box->rowText(20001), "line 0");
  // Lines written since the last draw are not shown yet: the rows drawn keep their lines.
  InsertTextBoxLine(panel_, 6, 0, "not drawn yet");
  EXPECT_EQ(box->rowText(0), "new 2");
  EXPECT_EQ(box->rowText(20001), "line 0");
  // A line removed from the middle is a rewrite: the whole text follows the model.
  DeleteTextBoxLines(panel_, 6, 2, 1);
  tvx::qtview::DrawNow();
  ASSERT_EQ(box->rowCount(), 20002);
  EXPECT_EQ(box->rowText(0), "not drawn yet");
  EXPECT_EQ(box->rowText(2), "line 19999");
}

TEST_F(QtViewTest, ConsoleTextIsSelectedAndCopiedAsAPersonDoes) {
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  InsertTextBoxLine(panel_, 6, 0, "(10:00:01.000) TX:01 03 00 10");
  InsertTextBoxLine(panel_, 6, 0, "(10:00:01.020) RX:01 03 02 00 2A");
  tvx::qtview::DrawNow();
  box->show();
  QWidget* area = box->viewport();
  // A drag from the start of the reply down into the request's time stamp.
  const QRect reply = box->rowRect(0), request = box->rowRect(1);
  const QPoint from(reply.left() + 1, reply.center().y());
  const int stampEnd = box->fontMetrics().horizontalAdvance("(10:00:01.000)");
  const QPoint to(request.left() + stampEnd, request.center().y());
  QTest::mousePress(area, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QTest::mouseRelease(area, Qt::LeftButton, {}, to);
  EXPECT_EQ(box->selectedText(), "(10:00:01.020) RX:01 03 02 00 2A\n(10:00:01.000)");
  // New lines on top move the text down; the selection stays on the same characters.
  InsertTextBoxLine(panel_, 6, 0, "(10:00:02.000) TX:01 06 04 B0 00 01");
  tvx::qtview::DrawNow();
  EXPECT_EQ(box->selectedText(), "(10:00:01.020) RX:01 03 02 00 2A\n(10:00:01.000)");
  // The copy key puts it on the clipboard.
  QApplication::clipboard()->clear();
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "(10:00:01.020) RX:01 03 02 00 2A\n(10:00:01.000)");
  // A double click takes the word under the pointer.
  const QRect top = box->rowRect(0);
  const QPoint onWord(top.left() + box->fontMetrics().horizontalAdvance("(10:00:02.000) TX:01 0"), top.center().y());
  QTest::mouseDClick(area, Qt::LeftButton, {}, onWord);
  EXPECT_EQ(box->selectedText(), "06");
  // Select all takes every line, the newest first; a clear leaves nothing selected.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->selectedText(), QStringLiteral("(10:00:02.000) TX:01 06 04 B0 00 01\n"
                                                "(10:00:01.020) RX:01 03 02 00 2A\n(10:00:01.000) TX:01 03 00 10"));
  ResetTextBox(panel_, 6, "");
  tvx::qtview::DrawNow();
  EXPECT_FALSE(box->hasSelection());
}

// The threads of the process that Qt's shared pool runs.
int pooledThreads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name.rfind("Thread (pooled)", 0) == 0) ++n;
  }
  return n;
}

TEST_F(QtViewTest, PaintingALargeConsoleWakesNoMoreThanOneHelperThread) {
  // Each fill of the viewport's background would go to a thread a slice; waking them costs more
  // than the fill. On one core the pool has a single thread anyway.
  if (QThread::idealThreadCount() < 2) GTEST_SKIP() << "one processor";
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  for (int k = 0; k < 100; ++k) InsertTextBoxLine(panel_, 6, 0, "(10:00:01.000) RX:01 03 02 00 2A");
  tvx::qtview::DrawNow();
  box->resize(1200, 900);
  box->show();
  for (int k = 0; k < 20; ++k) box->viewport()->repaint();
  EXPECT_LE(pooledThreads(), 1);
}

// Where a scroll bar's slider lies as the style draws it now.
QRect sliderRect(const QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

TEST_F(QtViewTest, ALineArrivingRepaintsTheConsolesScrollBarsOnlyWhenTheirSliderMoves) {
  // Lines arrive many times a second while the engineer watches the drive; the tall scroll bar
  // beside them changes its look only while its slider still shrinks.
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  QWidget* window = box->window();
  window->show();
  ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
  struct PaintWatch : QObject {
    std::map<QObject*, int> paints;
    std::map<QObject*, QRect> sliderPainted;
    bool eventFilter(QObject* to, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++paints[to];
        if (auto* bar = qobject_cast<QScrollBar*>(to)) sliderPainted[to] = sliderRect(bar);
      }
      return false;
    }
  } watch;
  QScrollBar* bars[] = {box->verticalScrollBar(), box->horizontalScrollBar()};
  for (QWidget* w : {static_cast<QWidget*>(bars[0]), static_cast<QWidget*>(bars[1]), box->viewport()})
    w->installEventFilter(&watch);
  // A line wider than the box, so that both bars show.
  const std::string line = "(10:00:01.000) RX:01 03 14 00 2A 00 2B 00 2C 00 2D 00 2E 00 2F 00 30 00 31 00 32 00 33";
  auto addLine = [&] {
    InsertTextBoxLine(panel_, 6, 0, line.c_str());
    tvx::qtview::DrawNow();
    QApplication::processEvents();
  };
  // While the slider shrinks line by line, what is painted follows it.
  for (int k = 0; k < 40; ++k) {
    addLine();
    for (QScrollBar* bar : bars) {
      if (!bar->isVisible()) continue;
      EXPECT_EQ(watch.sliderPainted[bar], sliderRect(bar)) << "line " << k;
    }
  }
  ASSERT_TRUE(bars[0]->isVisible() && bars[1]->isVisible());
  // Once at its shortest, the slider stays on top and neither bar is painted again.
  for (int k = 0; k < 400; ++k) InsertTextBoxLine(panel_, 6, 0, line.c_str());
  addLine();
  watch.paints.clear();
  for (int k = 0; k < 10; ++k) addLine();
  EXPECT_GE(watch.paints[box->viewport()], 10);
  EXPECT_EQ(watch.paints[bars[0]], 0);
  EXPECT_EQ(watch.paints[bars[1]], 0);
  for (QScrollBar* bar : bars) EXPECT_EQ(watch.sliderPainted[bar], sliderRect(bar));
}

// A worker thread puts "line <first>" ... on top of a text box, `apart` after one another, while
// the main thread idles in the event loop, as the program does.
void writeLinesFromAWorker(int panel, int box, int first, int lines, std::chrono::milliseconds apart) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int k = first; k < first + lines; ++k) {
      InsertTextBoxLine(panel, box, 0, ("line " + std::to_string(k)).c_str());
      std::this_thread::sleep_for(apart);
    }
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(1);
  loop.exec();
  worker.join();
}

TEST_F(QtViewTest, AnotherThreadsLinesAreDrawnAtMostOnceAFrameEveryOneInOrder) {
  // A worker tracing its requests writes a line every millisecond or so. Drawn each at once, it
  // would wake the main thread right after every reply; drawn a frame at a time, every line still
  // shows, newest on top.
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  QWidget* window = box->window();
  window->show();
  ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
  tvx::qtview::DrawNow();
  QApplication::processEvents();
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } count;
  box->viewport()->installEventFilter(&count);
  constexpr int kLines = 80;
  const auto start = std::chrono::steady_clock::now();
  writeLinesFromAWorker(panel_, 6, 0, kLines, std::chrono::milliseconds(1));
  const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const int paintsWhileWriting = count.paints;
  QStringList expected;
  for (int k = kLines - 1; k >= 0; --k) expected << QString("line %1").arg(k);
  EXPECT_TRUE(runUntil([&] { return shownText(panel_, 6) == expected.join('\n'); })) << shownText(panel_, 6).toStdString();
  EXPECT_LE(paintsWhileWriting, int(elapsedMs / 16) + 2) << "over " << elapsedMs << " ms";
  box->viewport()->removeEventFilter(&count);
}

TEST_F(QtViewTest, AWorkerWritingALineEveryFewFramesWakesTheMainThreadOnlyAfterAQuietSpell) {
  // A worker reading long replies writes a line every couple of frames. Each line is drawn at a
  // frame's end, and the frames go on between its lines: the worker's lines do not wake the main
  // thread, which it would do right after a reply, before its next request. Once the worker has
  // been quiet for a while the frames stop, and its next line wakes the main thread again.
  auto* box = textBox(panel_, 6);
  ASSERT_NE(box, nullptr);
  box->window()->show();
  ASSERT_TRUE(runUntil([&] { return box->window()->isVisible(); }));
  tvx::qtview::DrawNow();
  QApplication::processEvents();
  // A wake of the view is a call queued to the main thread.
  struct WakeCount : QObject {
    std::atomic<int> wakes{0};
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MetaCall) ++wakes;
      return false;
    }
  } count;
  QCoreApplication::instance()->installEventFilter(&count);
  constexpr int kLines = 8;
  writeLinesFromAWorker(panel_, 6, 0, kLines, std::chrono::milliseconds(30));
  const int wakesWhileWriting = count.wakes;
  QStringList expected;
  for (int k = kLines - 1; k >= 0; --k) expected << QString("line %1").arg(k);
  EXPECT_TRUE(runUntil([&] { return shownText(panel_, 6) == expected.join('\n'); })) << shownText(panel_, 6).toStdString();
  EXPECT_LE(wakesWhileWriting, 3) << "for " << kLines << " lines";
  // Quiet for longer than the frames go on: the next line wakes the main thread and is drawn.
  DelayWithEventProcessing(0.3);
  count.wakes = 0;
  writeLinesFromAWorker(panel_, 6, kLines, 1, std::chrono::milliseconds(0));
  expected.prepend(QString("line %1").arg(kLines));
  EXPECT_TRUE(runUntil([&] { return shownText(panel_, 6) == expected.join('\n'); })) << shownText(panel_, 6).toStdString();
  EXPECT_GE(count.wakes, 1);
  QCoreApplication::instance()->removeEventFilter(&count);
}

TEST_F(QtViewTest, ConsoleIsPaintedWhileTheMainThreadIsBusy) {
  // Nothing returns to the event loop here, as in a long callback.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  InsertTextBoxLine(panel_, 6, 0, "reading block 1");
  EXPECT_EQ(shownText(panel_, 6), "reading block 1");
}

TEST_F(QtViewTest, ABusyMainThreadDrawsWhileItWaitsForAReplyOnceTheDriveHasTheRequest) {
  // A callback reading from a drive: it writes its request, notes it in the console and waits
  // for the reply without returning to the event loop. The line is drawn during that wait
  // rather than in the gap after the reply, where drawing would delay the next request; and not
  // at the very start of the wait either, where it would hold up the request on its way to the
  // drive: this drive answers late, so the line is drawn once it surely has the request.
  using Clock = std::chrono::steady_clock;
  constexpr int kPort = 43;
  drivesim::DriveSim sim;
  ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort, kLoadedReplyTimeout));
  sim.inject({drivesim::FaultKind::LateBytes, 1, 300});
  auto* console = textBox(panel_, 6);
  ASSERT_NE(console, nullptr);
  tvx::qtview::DrawNow();
  // The line is drawn when the console paints it.
  Clock::time_point drawnAt{};
  struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) onPaint();
      return false;
    }
  } watch;
  watch.onPaint = [&] {
    if (drawnAt == Clock::time_point{} && console->rowCount() == 1) drawnAt = Clock::now();
  };
  console->viewport()->installEventFilter(&watch);
  const unsigned char readOne[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
  ASSERT_EQ(ComWrt(kPort, readOne, 8), 8);
  const Clock::time_point written = Clock::now();
  InsertTextBoxLine(panel_, 6, 0, "request sent");
  unsigned char reply[7] = {};
  EXPECT_EQ(ComRd(kPort, reply, 7), 7);
  const Clock::time_point replied = Clock::now();
  console->viewport()->removeEventFilter(&watch);
  EXPECT_EQ(shownText(panel_, 6), "request sent");
  ASSERT_NE(drawnAt, Clock::time_point{});
  EXPECT_GE(drawnAt - written, std::chrono::milliseconds(10)) << "drawn while the request was on its way";
  EXPECT_LT(drawnAt, replied);
  CloseCom(kPort);
}

TEST_F(QtViewTest, ClickingAButtonCallsItsCallbackWithCommit) {
  QTest::mouseClick(widget<QPushButton>(panel_, 1), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return sawEvent(1, EVENT_COMMIT); }));
  EXPECT_TRUE(sawEvent(1, EVENT_LEFT_CLICK));

  // A button held down has clicked and not committed; letting it go commits, also with the
  // pointer moved off it (a jog motion must always be stopped).
  for (QPoint letGo : {QPoint(5, 5), QPoint(-30, -30)}) {
    seen.clear();
    QPushButton* go = widget<QPushButton>(panel_, 1);
    QTest::mousePress(go, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(runUntil([&] { return sawEvent(1, EVENT_LEFT_CLICK); }));
    DelayWithEventProcessing(0.02);
    EXPECT_FALSE(sawEvent(1, EVENT_COMMIT)) << "committed while still held";
    QTest::mouseRelease(go, Qt::LeftButton, {}, letGo);
    EXPECT_TRUE(runUntil([&] { return sawEvent(1, EVENT_COMMIT); })) << "released at " << letGo.x();
  }

  // A toggle flips the model's value.
  QTest::mouseClick(widget<QPushButton>(panel_, 4), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return sawEvent(4, EVENT_COMMIT); }));
  int on = 0;
  GetCtrlVal(panel_, 4, &on);
  EXPECT_EQ(on, 1);

  // A dimmed button takes no click.
  seen.clear();
  SetCtrlAttribute(panel_, 1, ATTR_DIMMED, 1);
  tvx::qtview::DrawNow();
  QTest::mouseClick(widget<QPushButton>(panel_, 1), Qt::LeftButton);
  DelayWithEventProcessing(0.02);
  EXPECT_FALSE(sawEvent(1, EVENT_COMMIT));
}

// A click made while a callback waits with event processing reaches its callback at once, within
// the wait (a second press of a command meets the first one's claim of the bus). One made while a
// callback works without waiting is dropped, never run once the callback has ended: delivered at
// once, held until the loop looks again, or made behind a modal pop-up. Text typed meanwhile is
// kept; the key that would commit it is a press like a click, and a release still lets go.
TEST_F(QtViewTest, AClickDuringACallbacksWaitRunsAtOnceAndOneDuringItsWorkIsDropped) {
  enum class Click { InTheWait, DuringWork, HeldUntilTheEnd, BehindAPopUp };
  struct Case {
    const char* name;
    Click click;
    std::vector<std::string> order;
  };
  const int popup = LoadPanel(0, "test.uir", 2);
  ASSERT_GT(popup, 0);
  QPushButton* go = widget<QPushButton>(panel_, 1);
  QLineEdit* name = widget<QLineEdit>(panel_, 3);
  // As the window system hands over the input it held: taken when the loop next looks.
  auto postClick = [go] {
    const QPointF at(5, 5);
    QCoreApplication::postEvent(go, new QMouseEvent(QEvent::MouseButtonPress, at, go->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(go, new QMouseEvent(QEvent::MouseButtonRelease, at, go->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  };
  for (const Case& c : {Case{"in the wait", Click::InTheWait, {"begin 1", "begin 2", "end 2", "end 1"}},
                        Case{"during the work", Click::DuringWork, {"begin 1", "end 1"}},
                        Case{"held until the end", Click::HeldUntilTheEnd, {"begin 1", "end 1"}},
                        Case{"behind a pop-up", Click::BehindAPopUp, {"begin 1", "end 1"}}}) {
    SCOPED_TRACE(c.name);
    seen.clear();
    std::vector<std::string> order;
    int commits = 0;
    bool handedOver = false;   // all the input made during the first callback has reached the view
    alsoInCallback = [&](int control, int event) {
      if (control != 1 || event != EVENT_COMMIT) return;
      const int n = ++commits;
      order.push_back("begin " + std::to_string(n));
      if (n == 1) {
        switch (c.click) {
          case Click::InTheWait:
            // The person clicks again a moment later, while this callback waits.
            QTimer::singleShot(30, go, [go] { QTest::mouseClick(go, Qt::LeftButton); });
            for (int k = 0; k < 300 && commits < 2; ++k) DelayWithEventProcessing(0.01);
            break;
          case Click::DuringWork:
            QTest::mouseClick(go, Qt::LeftButton);
            QTest::keyClicks(name, "ab");
            QTest::keyClick(name, Qt::Key_Return);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            break;
          case Click::HeldUntilTheEnd:
            postClick();
            break;
          case Click::BehindAPopUp:
            InstallPopup(popup);
            postClick();
            tvx::qtview::DrawNow();
            RemovePopup(popup);
            break;
        }
        QMetaObject::invokeMethod(go, [&handedOver] { handedOver = true; }, Qt::QueuedConnection);
      }
      order.push_back("end " + std::to_string(n));
    };
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return handedOver && order.size() >= 2 && !tvx::qtview::InputPending(); }));
    EXPECT_EQ(order, c.order);
    alsoInCallback = nullptr;
    if (c.click != Click::DuringWork) continue;
    EXPECT_EQ(name->text(), "ab") << "typed text is kept";
    EXPECT_FALSE(sawEvent(3, EVENT_COMMIT)) << "the Enter pressed during the work committed the field";
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return sawEvent(3, EVENT_COMMIT); }));
    char text[8] = "";
    GetCtrlVal(panel_, 3, text);
    EXPECT_STREQ(text, "ab");
  }

  // A button held down from before is let go while its click's callback works: the release ends
  // the press (as a jog motion must always be stopped) and commits.
  seen.clear();
  alsoInCallback = [go](int control, int event) {
    if (control == 1 && event == EVENT_LEFT_CLICK) QTest::mouseRelease(go, Qt::LeftButton, {}, QPoint(5, 5));
  };
  QTest::mousePress(go, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(runUntil([&] { return sawEvent(1, EVENT_COMMIT); }));
  alsoInCallback = nullptr;
}

TEST_F(QtViewTest, TypedValuesCommitHeldToTheControlsRange) {
  QDoubleSpinBox* box = widget<QDoubleSpinBox>(panel_, 2);
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "250");
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sawEvent(2, EVENT_COMMIT); }));
  int v = 0;
  GetCtrlVal(panel_, 2, &v);
  EXPECT_EQ(v, 100);
  tvx::qtview::DrawNow();
  EXPECT_EQ(box->text(), "100");

  QLineEdit* name = widget<QLineEdit>(panel_, 3);
  name->setFocus();
  QTest::keyClicks(name, "axis 2");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sawEvent(3, EVENT_COMMIT); }));
  char text[32] = "";
  GetCtrlVal(panel_, 3, text);
  EXPECT_STREQ(text, "axis 2");

  QComboBox* ring = widget<QComboBox>(panel_, 5);
  ring->setFocus();
  QTest::keyClick(ring, Qt::Key_Down);
  ASSERT_TRUE(runUntil([&] { return sawEvent(5, EVENT_COMMIT); }));
  int index = -1;
  GetCtrlIndex(panel_, 5, &index);
  EXPECT_EQ(index, 1);
}

// A wheel turned over the middle of `field`, one notch per 120.
void TurnWheelOver(QWidget* field, int notches) {
  const QPointF centre = field->rect().center();
  QWheelEvent wheel(centre, field->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(field, &wheel);
  QApplication::processEvents();
}

TEST_F(QtViewTest, TheWheelChangesAFieldOnlyOnceThePersonIsInIt) {
  SetCtrlVal(panel_, 2, 50);
  tvx::qtview::DrawNow();
  QDoubleSpinBox* box = widget<QDoubleSpinBox>(panel_, 2);
  QComboBox* ring = widget<QComboBox>(panel_, 5);
  QPushButton* elsewhere = widget<QPushButton>(panel_, 4);
  elsewhere->setFocus();
  auto value = [&] { int v = 0; GetCtrlVal(panel_, 2, &v); return v; };
  auto index = [&] { int i = -1; GetCtrlIndex(panel_, 5, &i); return i; };

  // Passing over the fields: nothing changes and no field takes the focus.
  TurnWheelOver(box, -3);
  TurnWheelOver(ring, -1);
  tvx::qtview::DrawNow();
  EXPECT_EQ(value(), 50);
  EXPECT_EQ(index(), 0);
  EXPECT_FALSE(sawEvent(2, EVENT_COMMIT));
  EXPECT_FALSE(sawEvent(5, EVENT_COMMIT));
  EXPECT_EQ(box->text(), "50");
  EXPECT_TRUE(elsewhere->hasFocus());
  // The window system gives the wheel's target the focus first when its policy asks for it.
  EXPECT_NE(box->focusPolicy(), Qt::WheelFocus);
  EXPECT_NE(ring->focusPolicy(), Qt::WheelFocus);

  // In the field, the wheel steps it as before.
  QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
  ASSERT_TRUE(box->hasFocus());
  TurnWheelOver(box, 1);
  ASSERT_TRUE(runUntil([&] { return sawEvent(2, EVENT_COMMIT); }));
  EXPECT_EQ(value(), 51);
  ring->setFocus();
  TurnWheelOver(ring, -1);
  ASSERT_TRUE(runUntil([&] { return sawEvent(5, EVENT_COMMIT); }));
  EXPECT_EQ(index(), 1);
}

TEST_F(QtViewTest, EditedTableCellCommitsWithItsRowAndColumn) {
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  table->editItem(table->item(4, 1));
  auto* editor = table->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("55");
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sawEvent(7, EVENT_COMMIT); }));
  int v = 0;
  GetTableCellVal(panel_, 7, MakePoint(2, 5), &v);
  EXPECT_EQ(v, 55);
  const Seen& commit = seen.back();
  EXPECT_EQ(commit.event, EVENT_COMMIT);
  EXPECT_EQ(commit.d1, 5) << "event data 1 is the row";
  EXPECT_EQ(commit.d2, 2) << "event data 2 is the column";
}

// A numeric cell takes the number typed, or refuses the text whole when it is not a number the
// cell's data type holds: 3000000000 is no 32-bit integer, and never becomes another one.
TEST_F(QtViewTest, NumericCellTakesTheNumberTypedOrRefusesTheTextWhole) {
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  auto enter = [&](int row, const QString& text) {
    table->editItem(table->item(row, 1));
    QLineEdit* editor = nullptr;   // the open one: closed editors go later
    for (auto* e : table->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QPointer<QLineEdit> closing = editor;
    ASSERT_TRUE(runUntil([&] { return !closing; })) << "the editor stays open";
  };
  constexpr int kOld = 7;
  for (const auto& [typed, held] : {std::pair{"3000000000", kOld}, std::pair{"-2147483649", kOld},
                                    std::pair{"4.7", kOld}, std::pair{"0x10", kOld}, std::pair{"1,5", kOld},
                                    std::pair{"-2147483648", INT_MIN}, std::pair{" 1e3 ", 1000}}) {
    SCOPED_TRACE(typed);
    SetTableCellVal(panel_, 7, MakePoint(2, 5), kOld);
    SetTableCellVal(panel_, 7, MakePoint(2, 1), 0);
    tvx::qtview::DrawNow();
    seen.clear();
    enter(4, QString::fromUtf8(typed));
    // A mark: the first row's commit comes once the entry above has been handled.
    enter(0, "8");
    ASSERT_TRUE(runUntil([&] {
      for (const Seen& e : seen)
        if (e.control == 7 && e.event == EVENT_COMMIT && e.d1 == 1) return true;
      return false;
    }));
    int v = 0;
    GetTableCellVal(panel_, 7, MakePoint(2, 5), &v);
    EXPECT_EQ(v, held);
  }
}

TEST_F(QtViewTest, RightClickOnAScrolledCellNamesThatCellAndOpensItsMenu) {
  static std::vector<int> chosen;
  chosen.clear();
  auto onChoose = [](int, int, int item, void*) { chosen.push_back(item); };
  const int item = NewCtrlMenuItem(panel_, 7, "Add to monitor", -1, onChoose, nullptr);
  tvx::qtview::DrawNow();
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  table->scrollToBottom();
  QApplication::processEvents();
  const QRect cell = table->visualRect(table->model()->index(9, 1));
  ASSERT_TRUE(cell.isValid());

  // The context menu opens from the event loop; choose its item when it shows.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      poll->stop();
      poll->deleteLater();
      ASSERT_EQ(menu->actions().size(), 1);
      EXPECT_EQ(menu->actions()[0]->text(), "Add to monitor");
      menu->setActiveAction(menu->actions()[0]);
      QTest::keyClick(menu, Qt::Key_Return);
    }
  });
  poll->start(5);
  emit table->customContextMenuRequested(cell.center());
  ASSERT_TRUE(runUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen[0], item);

  ASSERT_TRUE(sawEvent(7, EVENT_RIGHT_CLICK));
  Seen click{};
  for (const Seen& s : seen)
    if (s.event == EVENT_RIGHT_CLICK) click = s;
  Point found{};
  GetTableCellFromPoint(panel_, 7, MakePoint(click.d2, click.d1), &found, nullptr);
  EXPECT_EQ(found.x, 2);
  EXPECT_EQ(found.y, 10);
}

TEST_F(QtViewTest, AScrollBarOnScreenIsTheStylesOwnAfterEveryChange) {
  // A table's and a tree's bars keep their pictures between paints (the tree's under the style
  // sheet that sets its rows' height); on screen each must show what a bar painted afresh shows,
  // whatever changed since it last drew.
  for (int k = 0; k < 30; ++k) InsertTreeItem(panel_, 10, VAL_SIBLING, -1, VAL_LAST, "0x6040");
  tvx::qtview::DrawNow();
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  QTreeView* tree = widget<QTreeView>(panel_, 10);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(tree, nullptr);
  table->window()->resize(600, 400);
  // Each case: the view, and how to give it fewer or more rows.
  const std::vector<std::pair<QAbstractScrollArea*, std::function<void(int)>>> views = {
      {table, [&](int rows) { table->setRowCount(rows); }},
      {tree, [&](int rows) {
         for (int r = 0; r < 30; ++r) tree->setRowHidden(r, QModelIndex(), r >= rows);
       }},
  };
  for (const auto& [view, rows] : views) {
    SCOPED_TRACE(view->metaObject()->className());
    const QSize tall = view->size();
    // Each step changes the bar, then the window is painted and its picture taken.
    const std::vector<std::function<void(QScrollBar*)>> steps = {
        [](QScrollBar*) {},
        [](QScrollBar* bar) { bar->setValue(bar->maximum()); },
        [](QScrollBar* bar) { bar->setValue(bar->maximum() / 2); },
        [&](QScrollBar*) { view->resize(tall.width(), tall.height() - 30); },
        [&](QScrollBar*) { rows(40); },
        [&](QScrollBar*) { view->setEnabled(false); },
        [&](QScrollBar*) { view->setEnabled(true); },
        [](QScrollBar* bar) { bar->setValue(bar->minimum()); },
    };
    auto pictures = [&] {
      view->resize(tall);
      rows(12);
      std::vector<QImage> out;
      for (const auto& step : steps) {
        step(view->verticalScrollBar());
        QApplication::processEvents();
        EXPECT_TRUE(view->verticalScrollBar()->isVisible());
        out.push_back(view->window()->grab().toImage());
      }
      return out;
    };
    const std::vector<QImage> kept = pictures();
    view->setVerticalScrollBar(new QScrollBar(Qt::Vertical));
    const std::vector<QImage> fresh = pictures();
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(kept[k] == fresh[k]) << "after step " << k;
    // The steps did change the bar: a picture kept too long would show.
    EXPECT_FALSE(fresh[0] == fresh[1]);
    EXPECT_FALSE(fresh[1] == fresh[2]);
  }
}

TEST_F(QtViewTest, ACommandButtonOnScreenIsTheStylesOwnAfterEveryChange) {
  // A command button keeps its picture between paints; it must show what a button painted afresh
  // shows, whatever changed since it last drew. A plain button beside it takes each change too.
  tvx::qtview::DrawNow();
  auto* kept = widget<QPushButton>(panel_, 1);
  ASSERT_NE(kept, nullptr);
  QWidget* window = kept->window();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
  QPushButton plain(kept->parentWidget());
  plain.setGeometry(kept->geometry().translated(0, 300));
  plain.show();
  // Each step changes a button, then both are painted and their pictures taken.
  const std::vector<std::pair<const char*, std::function<void(QPushButton*)>>> steps = {
      {"as made", [](QPushButton* b) { b->setText("Go"); }},
      {"painted again", [](QPushButton*) {}},
      {"new text", [](QPushButton* b) { b->setText("全部读取"); }},
      {"disabled", [](QPushButton* b) { b->setEnabled(false); }},
      {"enabled", [](QPushButton* b) { b->setEnabled(true); }},
      {"focused from the keyboard", [](QPushButton* b) {
         b->window()->setAttribute(Qt::WA_KeyboardFocusChange);
         b->setFocus(Qt::TabFocusReason);
       }},
      {"default", [](QPushButton* b) {
         b->clearFocus();
         b->setDefault(true);
       }},
      {"resized", [](QPushButton* b) { b->resize(b->width() + 30, b->height() + 6); }},
      {"checked", [](QPushButton* b) {
         b->setCheckable(true);
         b->setChecked(true);
       }},
      {"bold", [](QPushButton* b) {
         QFont f = b->font();
         f.setBold(true);
         b->setFont(f);
       }},
      {"red text", [](QPushButton* b) {
         QPalette p = b->palette();
         p.setColor(QPalette::ButtonText, Qt::red);
         b->setPalette(p);
       }},
  };
  std::vector<QImage> before;
  for (const auto& [what, step] : steps) {
    for (QPushButton* b : {kept, &plain}) step(b);
    QImage pictures[2];
    int k = 0;
    for (QPushButton* b : {kept, &plain}) {
      // Each with the focus in turn where a step gave it.
      if (kept->hasFocus() || plain.hasFocus()) b->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      pictures[k++] = b->grab().toImage();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << what;
    // The step did change the button (but the second, which paints it again): a picture kept too
    // long would show.
    if (!before.empty() && std::string(what) != "painted again") {
      EXPECT_FALSE(before.back() == pictures[1]) << what;
    }
    before.push_back(pictures[1]);
  }
}

// Runs `steps` twice over `view`: drawn by its own delegate, then, after `reset` has undone them,
// by a plain one (the style's own paint); each step's picture must match, and each step must have
// changed the picture, or one kept too long would not show. A look is kept once painted twice, so
// each step is painted twice before its picture is taken.
void expectKeptCellsAsTheStylesOwn(QAbstractItemView* view, const std::vector<std::function<void()>>& steps,
                                   const std::function<void()>& reset) {
  auto pictures = [&] {
    std::vector<QImage> out;
    for (const auto& step : steps) {
      step();
      tvx::qtview::DrawNow();
      for (int paint = 0; paint < 2; ++paint) view->grab();
      out.push_back(view->grab().toImage());
    }
    return out;
  };
  const std::vector<QImage> kept = pictures();
  reset();
  QStyledItemDelegate plain;
  QAbstractItemDelegate* ours = view->itemDelegate();
  view->setItemDelegate(&plain);
  const std::vector<QImage> fresh = pictures();
  view->setItemDelegate(ours);
  ASSERT_EQ(kept.size(), fresh.size());
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(kept[k] == fresh[k]) << "after step " << k;
  for (std::size_t k = 1; k < fresh.size(); ++k) EXPECT_FALSE(fresh[k - 1] == fresh[k]) << "step " << k;
}

TEST_F(QtViewTest, ATablesCellsOnScreenAreTheStylesOwnAfterEveryChange) {
  // Cells painted before are drawn from kept pictures; whatever changed since, the table must
  // show what the style paints afresh.
  for (int row = 1; row <= 12; ++row) {
    SetTableCellVal(panel_, 7, MakePoint(1, row), row);
    SetTableCellVal(panel_, 7, MakePoint(2, row), row * 100);
    SetTableCellVal(panel_, 7, MakePoint(3, row), "rpm");
  }
  tvx::qtview::DrawNow();
  QTableWidget* table = widget<QTableWidget>(panel_, 7);
  ASSERT_NE(table, nullptr);
  const Point cell = MakePoint(2, 3);
  // Each step changes what a cell shows or how, and is drawn.
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { SetTableCellVal(panel_, 7, cell, 999); },
      [&] { SetTableCellAttribute(panel_, 7, cell, ATTR_TEXT_COLOR, VAL_RED); },
      [&] { SetTableCellAttribute(panel_, 7, cell, ATTR_TEXT_BGCOLOR, VAL_YELLOW); },
      [&] { SetTableCellAttribute(panel_, 7, cell, ATTR_DIMMED, 1); },
      [&] { SetTableSelection(panel_, 7, MakeRect(3, 2, 2, 2)); },
      [&] { SetTableSelection(panel_, 7, VAL_EMPTY_RECT); },
      [&] { SetTableCellVal(panel_, 7, MakePoint(3, 2), "revolutions a minute"); },
      [&] { SetTableColumnAttribute(panel_, 7, 3, ATTR_COLUMN_WIDTH, 50); },
      [&] { SetCtrlAttribute(panel_, 7, ATTR_DIMMED, 1); },
      [&] { SetCtrlAttribute(panel_, 7, ATTR_DIMMED, 0); },
      [&] { table->setFocus(); },
      [&] { table->setCurrentCell(1, 2, QItemSelectionModel::NoUpdate); },
  };
  expectKeptCellsAsTheStylesOwn(table, steps, [&] {
    SetTableCellAttribute(panel_, 7, cell, ATTR_TEXT_COLOR, VAL_BLACK);
    SetTableCellAttribute(panel_, 7, cell, ATTR_TEXT_BGCOLOR, VAL_WHITE);
    SetTableCellAttribute(panel_, 7, cell, ATTR_DIMMED, 0);
    SetTableCellVal(panel_, 7, cell, 300);
    SetTableCellVal(panel_, 7, MakePoint(3, 2), "rpm");
    SetTableColumnAttribute(panel_, 7, 3, ATTR_COLUMN_WIDTH, 80);
    table->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    table->clearFocus();
  });
}

TEST_F(QtViewTest, ATreesCellsOnScreenAreTheStylesOwnAfterEveryChange) {
  // A tree's cells are drawn from kept pictures too, beside its branches and over the row's panel
  // the tree draws without the selection; whatever changed since, it must show what the style
  // paints afresh.
  const int first = InsertTreeItem(panel_, 10, VAL_SIBLING, -1, VAL_LAST, "参数组");
  for (int k = 0; k < 6; ++k) InsertTreeItem(panel_, 10, VAL_CHILD, first, VAL_LAST, "P0 电机");
  const int last = InsertTreeItem(panel_, 10, VAL_SIBLING, first, VAL_LAST, "0x6041");
  SetTreeCellAttribute(panel_, 10, last, 1, ATTR_LABEL_TEXT, "RW");
  tvx::qtview::DrawNow();
  QTreeView* tree = widget<QTreeView>(panel_, 10);
  ASSERT_NE(tree, nullptr);
  const int item = first + 2;
  // Each step changes what a cell shows or how, and is drawn.
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { SetTreeCellAttribute(panel_, 10, item, 0, ATTR_LABEL_TEXT, "P09 多段位置"); },
      [&] { SetTreeCellAttribute(panel_, 10, item, 0, ATTR_TEXT_COLOR, VAL_RED); },
      [&] { SetTreeCellAttribute(panel_, 10, item, 0, ATTR_TEXT_BGCOLOR, VAL_YELLOW); },
      [&] { SetCtrlIndex(panel_, 10, item); },
      [&] { SetCtrlIndex(panel_, 10, last); },
      [&] { SetTreeCellAttribute(panel_, 10, last, 1, ATTR_LABEL_TEXT, "R"); },
      [&] { SetTreeItemAttribute(panel_, 10, first, ATTR_COLLAPSED, 1); },
      [&] { SetTreeItemAttribute(panel_, 10, first, ATTR_COLLAPSED, 0); },
      [&] { SetCtrlAttribute(panel_, 10, ATTR_DIMMED, 1); },
      [&] { SetCtrlAttribute(panel_, 10, ATTR_DIMMED, 0); },
      [&] { tree->setFocus(); },
  };
  expectKeptCellsAsTheStylesOwn(tree, steps, [&] {
    SetTreeCellAttribute(panel_, 10, item, 0, ATTR_LABEL_TEXT, "P0 电机");
    SetTreeCellAttribute(panel_, 10, item, 0, ATTR_TEXT_COLOR, VAL_BLACK);
    SetTreeCellAttribute(panel_, 10, item, 0, ATTR_TEXT_BGCOLOR, VAL_WHITE);
    SetTreeCellAttribute(panel_, 10, last, 1, ATTR_LABEL_TEXT, "RW");
    SetCtrlIndex(panel_, 10, first);
    tree->clearFocus();
  });
}

TEST_F(QtViewTest, TreeDoubleClickNamesTheItemUnderIt) {
  const int first = InsertTreeItem(panel_, 10, VAL_SIBLING, -1, VAL_LAST, "0x6040");
  InsertTreeItem(panel_, 10, VAL_CHILD, first, VAL_LAST, "sub 1");
  const int second = InsertTreeItem(panel_, 10, VAL_SIBLING, first, VAL_LAST, "0x6041");
  SetTreeCellAttribute(panel_, 10, second, 1, ATTR_LABEL_TEXT, "RW");
  tvx::qtview::DrawNow();
  QTreeView* tree = widget<QTreeView>(panel_, 10);
  QAbstractItemModel* items = tree->model();
  ASSERT_EQ(items->rowCount(), 2);
  EXPECT_EQ(items->index(1, 1).data().toString(), "RW");
  ASSERT_EQ(items->rowCount(items->index(0, 0)), 1);
  EXPECT_EQ(items->index(0, 0, items->index(0, 0)).data().toString(), "sub 1");
  // Collapsing hides the child row, which moves the second object up a row in the model too.
  ASSERT_TRUE(tree->isExpanded(items->index(0, 0)));
  tree->setExpanded(items->index(0, 0), false);
  emit tree->doubleClicked(items->index(1, 0));
  ASSERT_TRUE(runUntil([&] { return sawEvent(10, EVENT_LEFT_DOUBLE_CLICK); }));
  Seen click{};
  for (const Seen& s : seen)
    if (s.event == EVENT_LEFT_DOUBLE_CLICK) click = s;
  int index = -1;
  GetIndexFromPoint(panel_, 10, MakePoint(click.d2, click.d1), &index, nullptr, nullptr);
  EXPECT_EQ(index, second);

  // An item added rebuilds the rows; the object the person folded stays folded, a value set
  // after the draw shows at the next one.
  InsertTreeItem(panel_, 10, VAL_CHILD, second, VAL_LAST, "sub 2");
  tvx::qtview::DrawNow();
  ASSERT_EQ(items->rowCount(items->index(1, 0)), 1);
  EXPECT_FALSE(tree->isExpanded(items->index(0, 0)));
  EXPECT_TRUE(tree->isExpanded(items->index(1, 0)));
  SetTreeItemAttribute(panel_, 10, first, ATTR_COLLAPSED, 0);
  SetTreeCellAttribute(panel_, 10, second, 1, ATTR_LABEL_TEXT, "R");
  tvx::qtview::DrawNow();
  EXPECT_TRUE(tree->isExpanded(items->index(0, 0)));
  EXPECT_EQ(items->index(1, 1).data().toString(), "R");
}

// Rows at every level, as the model nests them: a grandchild lies between two children of the
// same item, and each row's parent leads back to the row above it.
TEST_F(QtViewTest, TreeRowsNestAsTheModelsItemsAtEveryLevel) {
  const int a = InsertTreeItem(panel_, 10, VAL_SIBLING, -1, VAL_LAST, "a");
  const int a1 = InsertTreeItem(panel_, 10, VAL_CHILD, a, VAL_LAST, "a.1");
  InsertTreeItem(panel_, 10, VAL_CHILD, a1, VAL_LAST, "a.1.x");
  InsertTreeItem(panel_, 10, VAL_CHILD, a, VAL_LAST, "a.2");
  InsertTreeItem(panel_, 10, VAL_SIBLING, a, VAL_NEXT, "b");
  InsertTreeItem(panel_, 10, VAL_CHILD, a1, VAL_LAST, "a.1.y");
  tvx::qtview::DrawNow();
  const QAbstractItemModel* items = widget<QTreeView>(panel_, 10)->model();
  std::function<QString(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
    QStringList shown;
    for (int r = 0; r < items->rowCount(parent); ++r) {
      const QModelIndex row = items->index(r, 0, parent);
      EXPECT_EQ(items->parent(row), parent) << row.data().toString().toStdString();
      const QString below = rows(row);
      shown << row.data().toString() + (below.isEmpty() ? QString() : "(" + below + ")");
    }
    return shown.join(' ');
  };
  EXPECT_EQ(rows({}).toStdString(), "a(a.1(a.1.x a.1.y) a.2) b");
}

// A tree filled behind a closed panel is built when the panel is shown: every item with children
// shows unfolded at every level, but those the model holds folded.
TEST_F(QtViewTest, ATreeFilledWhileHiddenShowsUnfoldedButForTheItemsHeldFolded) {
  const int hidden = LoadPanel(0, "test.uir", 1);
  ASSERT_GT(hidden, 0);
  const int a = InsertTreeItem(hidden, 10, VAL_SIBLING, -1, VAL_LAST, "a");
  const int a1 = InsertTreeItem(hidden, 10, VAL_CHILD, a, VAL_LAST, "a.1");
  InsertTreeItem(hidden, 10, VAL_CHILD, a1, VAL_LAST, "a.1.x");
  const int a2 = InsertTreeItem(hidden, 10, VAL_CHILD, a, VAL_LAST, "a.2");
  InsertTreeItem(hidden, 10, VAL_CHILD, a2, VAL_LAST, "a.2.x");
  const int b = InsertTreeItem(hidden, 10, VAL_SIBLING, a, VAL_NEXT, "b");
  const int b1 = InsertTreeItem(hidden, 10, VAL_CHILD, b, VAL_LAST, "b.1");
  InsertTreeItem(hidden, 10, VAL_CHILD, b1, VAL_LAST, "b.1.x");
  SetTreeItemAttribute(hidden, 10, a2, ATTR_COLLAPSED, 1);
  SetTreeItemAttribute(hidden, 10, b, ATTR_COLLAPSED, 1);
  tvx::qtview::DrawNow();
  DisplayPanel(hidden);
  tvx::qtview::DrawNow();
  QTreeView* tree = widget<QTreeView>(hidden, 10);
  ASSERT_TRUE(tree->isVisible());
  const QAbstractItemModel* items = tree->model();
  const QModelIndex ia = items->index(0, 0), ib = items->index(1, 0);
  const struct {
    const char* item;
    QModelIndex index;
    bool unfolded;
  } cases[] = {
      {"a", ia, true},
      {"a.1", items->index(0, 0, ia), true},
      {"a.2", items->index(1, 0, ia), false},
      {"b", ib, false},
      {"b.1", items->index(0, 0, ib), true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.index.data().toString().toStdString(), c.item);
    EXPECT_EQ(tree->isExpanded(c.index), c.unfolded) << c.item;
  }
  // The rows drawn: a's two children and a.1's own, b folded with all below it.
  int rows = 0;
  for (QModelIndex at = items->index(0, 0); at.isValid(); at = tree->indexBelow(at)) ++rows;
  EXPECT_EQ(rows, 5);
}

TEST_F(QtViewTest, TabPagesArePanelsAndChoosingOneReachesTheModel) {
  auto* tabs = widget<QTabWidget>(panel_, 11);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "TCP");
  int serial = 0;
  ASSERT_EQ(GetPanelHandleFromTabPage(panel_, 11, 0, &serial), 0);
  SetCtrlVal(serial, 1, 38400);
  tvx::qtview::DrawNow();
  EXPECT_EQ(widget<QDoubleSpinBox>(serial, 1)->text(), "38400");
  EXPECT_EQ(widget<QDoubleSpinBox>(serial, 1)->window(), tvx::qtview::WindowOf(panel_)) << "the page lies in its tab";

  tabs->setCurrentIndex(1);   // as a click on the tab
  ASSERT_TRUE(runUntil([&] { return sawEvent(11, EVENT_ACTIVE_TAB_CHANGE); }));
  int page = -1;
  GetCtrlAttribute(panel_, 11, ATTR_ACTIVE_PAGE, &page);
  EXPECT_EQ(page, 1);
  SetCtrlAttribute(panel_, 11, ATTR_ACTIVE_PAGE, 0);
  tvx::qtview::DrawNow();
  EXPECT_EQ(tabs->currentIndex(), 0);
}

// A panel's widgets are made when it is first shown, not when it is loaded: a hidden panel, its
// tab pages and its child panels cost no widgets. Shown, it looks as if it had been drawn all
// along, with every change made to it while it was hidden.
TEST_F(QtViewTest, AHiddenPanelIsDrawnWhenFirstShownWithWhatItGotMeanwhile) {
  const qsizetype widgetsBefore = QApplication::allWidgets().size();
  const int hidden = LoadPanel(0, "test.uir", 1);
  ASSERT_GT(hidden, 0);
  const int child = LoadPanel(hidden, "test.uir", 3);
  ASSERT_GT(child, 0);
  int serial = 0;
  ASSERT_EQ(GetPanelHandleFromTabPage(hidden, 11, 0, &serial), 0);
  SetPanelAttribute(hidden, ATTR_TITLE, "Made late");
  SetCtrlVal(hidden, 2, 42);
  SetTableCellVal(hidden, 7, MakePoint(3, 2), "rpm");
  SetCtrlVal(serial, 1, 38400);
  SetCtrlAttribute(hidden, 11, ATTR_ACTIVE_PAGE, 1);
  InsertTreeItem(hidden, 10, VAL_SIBLING, -1, VAL_LAST, "Object 1000");
  tvx::qtview::DrawNow();
  EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "widgets were made for panels nobody sees";

  DisplayPanel(hidden);
  tvx::qtview::DrawNow();
  QWidget* window = tvx::qtview::WindowOf(hidden);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Made late");
  EXPECT_EQ(widget<QDoubleSpinBox>(hidden, 2)->text(), "42");
  EXPECT_EQ(widget<QTableWidget>(hidden, 7)->item(1, 2)->text(), "rpm");
  auto* tabs = widget<QTabWidget>(hidden, 11);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(widget<QDoubleSpinBox>(serial, 1)->text(), "38400");
  EXPECT_EQ(widget<QDoubleSpinBox>(serial, 1)->window(), window) << "the page lies in its tab";
  auto* tree = widget<QTreeView>(hidden, 10);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->model()->rowCount(), 1);
  EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "Object 1000");

  // Its child, still hidden, is made when it is shown, inside the parent drawn before it.
  const qsizetype widgetsWithParent = QApplication::allWidgets().size();
  SetCtrlVal(hidden, 2, 43);
  tvx::qtview::DrawNow();
  EXPECT_EQ(QApplication::allWidgets().size(), widgetsWithParent);
  DisplayPanel(child);
  tvx::qtview::DrawNow();
  QWidget* childWindow = tvx::qtview::WindowOf(child);
  ASSERT_NE(childWindow, nullptr);
  EXPECT_TRUE(childWindow->isVisible());
  EXPECT_TRUE(window->isAncestorOf(childWindow));
  EXPECT_EQ(widget<QDoubleSpinBox>(hidden, 2)->text(), "43");
}

TEST_F(QtViewTest, WorkerChangesAreDrawnAfterTheLoopRuns) {
  std::thread worker([&] {
    SetCtrlVal(panel_, 2, 17);
    InsertTextBoxLine(panel_, 6, 0, "from the worker");
  });
  worker.join();
  EXPECT_TRUE(runUntil([&] {
    return widget<QDoubleSpinBox>(panel_, 2)->text() == "17" &&
           shownText(panel_, 6) == "from the worker";
  }));
}

TEST_F(QtViewTest, YesNoQuestionIsAModalDialogThatReturnsTheAnswer) {
  for (bool yes : {true, false}) {
    QString shownText;
    bool modal = false;
    onModal([&, yes](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      shownText = box->text();
      modal = box->isModal();
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    EXPECT_EQ(ConfirmPopup("Reset", "Reset the drive?"), yes ? 1 : 0);
    EXPECT_EQ(shownText, "Reset the drive?");
    EXPECT_TRUE(modal);
  }
}

// Errors show the error icon, questions the question icon. Qt's own buttons speak the language of
// the program's panels, not the message's: some messages are fixed Chinese texts in every language.
TEST_F(QtViewTest, PopUpsShowTheirKindsIconAndSpeakThePanelsLanguage) {
  enum Panels { FileInEnglish, FileInChinese, LanguageFileApplied };
  struct Case {
    Panels panels;
    bool question;
    const char* title;
    const char* text;
    QMessageBox::Icon icon;
    const char* button;   // the text of the button clicked
  };
  const Case cases[] = {
      {FileInEnglish, false, "ERROR", "Failed to launch executable!", QMessageBox::Critical, "OK"},
      {FileInEnglish, false, "Note", "The file was saved.", QMessageBox::Information, "OK"},
      {FileInEnglish, false, "参数", "参数文件读取失败", QMessageBox::Critical, "OK"},
      {FileInEnglish, true, "Reset", "Reset the drive?", QMessageBox::Question, "Yes"},
      {FileInChinese, false, "Inifile", "Error reading Inifile", QMessageBox::Critical, "确定"},
      {FileInChinese, true, "复位", "确定要复位驱动器吗？", QMessageBox::Question, "是"},
      {LanguageFileApplied, false, "提示！", "表格中已存在该项", QMessageBox::Information, "OK"},
      {LanguageFileApplied, true, "复位", "确定要复位驱动器吗？", QMessageBox::Question, "Yes"},
  };
  std::ofstream(dir_ / "chinese.uir") << R"(<panelfile language="zh_CN">
      <panel number="1" name="Z" title="中文面板" width="100" height="60"/></panelfile>)";
  std::ofstream(dir_ / "english.lwl") << "Z = English panel\n";
  Panels now = FileInEnglish;
  for (const Case& c : cases) {
    if (c.panels == FileInChinese && now == FileInEnglish) {
      ASSERT_GT(LoadPanel(0, "chinese.uir", 1), 0) << GetLastPanelFileError();
    }
    // A panel loaded from the Chinese file after the language file keeps the language file's.
    if (c.panels == LanguageFileApplied && now != LanguageFileApplied) {
      ASSERT_EQ(LocalizePanel(panel_, "english.lwl"), 0);
      ASSERT_GT(LoadPanel(0, "chinese.uir", 1), 0);
    }
    now = c.panels;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool clicked = false;
    onModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      for (QAbstractButton* b : box->buttons()) {
        buttons << b->text().remove('&');
        if (b->text().remove('&').startsWith(QString::fromUtf8(c.button))) {
          b->click();
          clicked = true;
        }
      }
      if (!clicked) box->reject();
    });
    if (c.question) ConfirmPopup(c.title, c.text);
    else MessagePopup(c.title, c.text);
    EXPECT_EQ(icon, c.icon) << c.text;
    EXPECT_TRUE(clicked) << c.text << ": buttons " << buttons.join(", ").toStdString();
  }
}

TEST_F(QtViewTest, QuestionFromAWorkerIsAskedOnTheMainThread) {
  onModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO); });
  const bool answered = runUntil([&] { return answer != -1; });
  worker.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, IDYES);
}

TEST_F(QtViewTest, FileDialogReturnsTheChosenPath) {
  const std::string want = (std::filesystem::temp_directory_path() / "qtview_new_file.qvcfg").string();
  onModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(QString::fromStdString(want));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  char path[MAX_PATHNAME_LEN] = "";
  const int rc = FileSelectPopup(std::filesystem::temp_directory_path().c_str(), "*.qvcfg", "*.qvcfg", "Save",
                                 VAL_SAVE_BUTTON, 0, 1, 1, 1, path);
  EXPECT_EQ(rc, VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(std::string(path), want);

  onModal([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  EXPECT_EQ(FileSelectPopup("", "*.qvcfg", "*.qvcfg", "Load", VAL_LOAD_BUTTON, 0, 1, 1, 0, path),
            VAL_NO_FILE_SELECTED);
}

// A save dialog gives a name without the type's extension that extension, so that the open
// dialog, which lists the files of the type, finds the file again; a name with it is kept.
TEST_F(QtViewTest, SaveDialogAddsTheTypesExtensionToANameWithoutIt) {
  const std::filesystem::path folder = dir_ / "saves";
  std::filesystem::create_directories(folder);
  for (const auto& [typed, saved] : {std::pair{"motor", "motor.qvcfg"}, std::pair{"motor.v2", "motor.v2.qvcfg"},
                                     std::pair{"motor.qvcfg", "motor.qvcfg"}, std::pair{"MOTOR.QVCFG", "MOTOR.QVCFG"}}) {
    SCOPED_TRACE(typed);
    // Typed into the name field, as a person does, and taken with Enter.
    onModal([&, name = QString::fromUtf8(typed)](QWidget* w) {
      ASSERT_NE(qobject_cast<QFileDialog*>(w), nullptr);
      auto* field = qobject_cast<QLineEdit*>(w->focusWidget());
      ASSERT_NE(field, nullptr) << "the name field takes the keys";
      QApplication::setActiveWindow(w);
      field->setFocus();
      ASSERT_TRUE(field->hasFocus());
      QTest::keyClicks(field, name);
      QTest::keyClick(field, Qt::Key_Return);
    });
    char path[MAX_PATHNAME_LEN] = "";
    EXPECT_EQ(FileSelectPopup(folder.c_str(), "*.qvcfg", "datafile", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 0, path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(std::string(path), (folder / saved).string());
  }
  // An open dialog takes the name as it is.
  const std::filesystem::path plain = dir_ / "plain";
  std::ofstream(plain) << "x";
  onModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    dialog->selectFile(QString::fromStdString(plain.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  char path[MAX_PATHNAME_LEN] = "";
  EXPECT_EQ(FileSelectPopup(dir_.c_str(), "*.qvcfg", "datafile", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 0, path),
            VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(std::string(path), plain.string());
}

// The dialog lists a folder without opening a file in it: its icons and types come from names.
// A file whose reading never ends (a FIFO, the kernel's log under /proc) would otherwise freeze
// the dialog, and the program with it.
TEST_F(QtViewTest, FileDialogListsAFolderWithoutOpeningItsFiles) {
  const std::filesystem::path folder = dir_ / "listed";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "notes") << "text with a name that says nothing of its type\n";
  std::ofstream(folder / "drive.qvcfg") << std::string(2200, '\0');
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(inotify_add_watch(opens, folder.c_str(), IN_OPEN), 0);
  // A dialog stuck on a file never comes back: the test then ends with the reason.
  std::atomic<bool> closed{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (closed) return;
    std::fprintf(stderr, "the file dialog hangs on a file of the folder it lists\n");
    std::abort();
  });
  QStringList typed;
  onModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    if (!model) {
      ADD_FAILURE() << "not the file dialog";
      w->close();
      return;
    }
    // Listed whole: each file's type known and its icon drawn (a FIFO is not listed).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto listed = [&] {
      for (const char* name : {"notes", "drive.qvcfg"}) {
        const QModelIndex index = model->index(QString::fromStdString((folder / name).string()));
        if (!index.isValid() || model->type(index).isEmpty()) return false;
      }
      return true;
    };
    while (!listed() && std::chrono::steady_clock::now() < limit) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    dialog->grab();
    for (const char* name : {"notes", "drive.qvcfg"})
      typed << model->type(model->index(QString::fromStdString((folder / name).string())));
    dialog->reject();
  });
  char path[MAX_PATHNAME_LEN] = "";
  const int rc = FileSelectPopup(folder.c_str(), "*", "*", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
  closed = true;
  watchdog.join();
  EXPECT_EQ(rc, VAL_NO_FILE_SELECTED);
  EXPECT_EQ(typed.size(), 2);
  for (const QString& type : typed) EXPECT_FALSE(type.isEmpty()) << "the folder was not listed whole: " << typed.join(", ").toStdString();
  std::vector<std::string> opened;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(opens, events, sizeof events)) > 0;)
    for (char* at = events; at < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len > 0) opened.push_back(e->name);
      at += sizeof(inotify_event) + e->len;
    }
  close(opens);
  EXPECT_TRUE(opened.empty()) << "the dialog opened " << opened.front();
}

TEST_F(QtViewTest, MenuItemsCallBackAndShowTheirMarks) {
  const int bar = GetPanelMenuBar(panel_);
  ASSERT_GT(bar, 0);
  auto* menuBar = tvx::qtview::WindowOf(panel_)->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  ASSERT_EQ(menuBar->actions().size(), 1);
  QMenu* file = menuBar->actions()[0]->menu();
  ASSERT_EQ(file->actions().size(), 3);
  QAction* open = file->actions()[0];
  QAction* english = file->actions()[2];
  EXPECT_TRUE(english->isChecked());

  english->trigger();   // the program sets the marks: Qt's own toggle is undone
  ASSERT_TRUE(runUntil([&] { return !menuChoices.empty(); }));
  EXPECT_EQ(menuChoices[0], 3);
  tvx::qtview::DrawNow();
  EXPECT_TRUE(english->isChecked());

  SetMenuBarAttribute(bar, 3, ATTR_CHECKED, 0);
  SetMenuBarAttribute(bar, 2, ATTR_DIMMED, 1);
  tvx::qtview::DrawNow();
  EXPECT_FALSE(english->isChecked());
  EXPECT_FALSE(open->isEnabled());
}

// Whether an image format plugin has been loaded into this process (each test runs in its own).
bool imageFormatPluginLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/imageformats/") != std::string::npos) return true;
  return false;
}

// A menu bar's overflow button has the style's icon, but its picture is read only when asked
// for: reading it makes Qt load every image format plugin, which a start-up need not wait for.
TEST_F(QtViewTest, AMenuBarReadsItsOverflowIconOnlyWhenItIsDrawn) {
  auto* menuBar = tvx::qtview::WindowOf(panel_)->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(imageFormatPluginLoaded()) << "a shown menu bar loaded the image format plugins";

  auto* overflow = menuBar->findChild<QToolButton*>();
  ASSERT_NE(overflow, nullptr);
  std::unique_ptr<QStyle> platformStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QImage expected =
      platformStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage();
  const QImage drawn = overflow->icon().pixmap(16).toImage();
  ASSERT_FALSE(expected.isNull());
  EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(QtViewTest, ClosingAndResizingTheWindowReachThePanelCallback) {
  QWidget* window = tvx::qtview::WindowOf(panel_);
  window->close();
  ASSERT_TRUE(runUntil([&] { return sawEvent(0, EVENT_CLOSE); }));
  EXPECT_TRUE(window->isVisible()) << "the program decides what a close does";

  window->resize(600, window->height() + 40);
  ASSERT_TRUE(runUntil([&] { return sawEvent(0, EVENT_PANEL_SIZE); }));
  int width = 0, height = 0;
  GetPanelAttribute(panel_, ATTR_WIDTH, &width);
  GetPanelAttribute(panel_, ATTR_HEIGHT, &height);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 500);
}

// The window cannot be made smaller than the panel's smallest size, and the model hears the size
// it really has.
TEST_F(QtViewTest, WindowKeepsThePanelsSmallestSize) {
  QWidget* window = tvx::qtview::WindowOf(panel_);
  QWidget* canvas = widget<QPushButton>(panel_, 1)->parentWidget();
  window->resize(120, 90);
  int width = 0, height = 0;
  ASSERT_TRUE(runUntil([&] {
    GetPanelAttribute(panel_, ATTR_WIDTH, &width);
    GetPanelAttribute(panel_, ATTR_HEIGHT, &height);
    return width == 300;
  })) << width << " x " << height;
  EXPECT_EQ(height, 200);
  EXPECT_EQ(canvas->size(), QSize(300, 200));
  SetPanelSize(panel_, 100, 100);
  tvx::qtview::DrawNow();
  EXPECT_EQ(canvas->size(), QSize(300, 200));
}

// Closing the main window ends the program at once: the loop does not sleep on until its next
// timer is due.
TEST_F(QtViewTest, AQuitFromACallbackEndsTheLoopWithoutWaitingForTheNextTimer) {
  quitOnClose = true;
  ticks = 0;
  SetCtrlAttribute(panel_, 9, ATTR_INTERVAL, 30.0);
  SetCtrlAttribute(panel_, 9, ATTR_ENABLED, 1);
  // Closed a while after the last drawing, as a person closes it.
  QWidget* window = tvx::qtview::WindowOf(panel_);
  QTimer::singleShot(200, window, [window] { window->close(); });
  EXPECT_EQ(RunUserInterface(), 7);
  EXPECT_EQ(ticks, 0) << "the loop waited for the timer";
}

TEST_F(QtViewTest, InstalledPopupIsAModalWindowUntilRemoved) {
  const int popup = LoadPanel(0, "test.uir", 2);
  ASSERT_GT(popup, 0);
  // Shown at once although the main thread does not return to the loop, as while the
  // parameter set is read behind the progress pop-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  InstallPopup(popup);
  QWidget* window = tvx::qtview::WindowOf(popup);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  RemovePopup(popup);
  tvx::qtview::DrawNow();
  EXPECT_FALSE(window->isVisible());
}

// A child panel lies inside its parent: its area at its position in the parent's canvas, in a
// frame of its own drawn over the parent's controls; the frame's close box reaches the panel's
// callback, a person's move reaches the model, and of two children the one in use is in front.
TEST_F(QtViewTest, ChildPanelsLieInsideTheirParentAboveItsControls) {
  const int first = LoadPanel(panel_, "test.uir", 3);
  const int second = LoadPanel(panel_, "test.uir", 3);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  SetPanelPos(second, 50, 70);
  DisplayPanel(first);
  DisplayPanel(second);
  tvx::qtview::DrawNow();
  QWidget* main = tvx::qtview::WindowOf(panel_);
  QWidget* canvas = widget<QPushButton>(panel_, 1)->parentWidget();
  QWidget* frame = tvx::qtview::WindowOf(first);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isWindow()) << "a child panel is not a window of its own";
  EXPECT_TRUE(main->isAncestorOf(frame));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), "Child");
  EXPECT_EQ(widget<QPushButton>(second, 1)->mapTo(canvas, QPoint(0, 0)), QPoint(80, 60))
      << "the panel's area lies at its position in the parent's canvas";
  EXPECT_LT(tvx::qtview::WindowOf(second)->geometry().top(), 50) << "its title bar lies above its area";
  // The first, 20 below the parent's top, has no room there for its title bar: it moves down
  // until its title bar (and close box) shows, and the model hears where it is.
  EXPECT_EQ(frame->geometry().top(), 0);
  const QPoint firstAt = widget<QPushButton>(first, 1)->mapTo(canvas, QPoint(0, 0)) - QPoint(10, 10);
  EXPECT_EQ(firstAt.x(), 40);
  EXPECT_GT(firstAt.y(), 20);
  ASSERT_TRUE(runUntil([&] {
    int top = 0;
    GetPanelAttribute(first, ATTR_TOP, &top);
    return top == firstAt.y();
  }));

  // The parent's button at (10..90, 10..36) lies under the first child; where the two children
  // overlap, the one opened last is in front.
  auto topAt = [&](QPoint p) {
    QWidget* w = canvas->childAt(p);
    if (tvx::qtview::WindowOf(second)->isAncestorOf(w)) return second;
    if (frame->isAncestorOf(w)) return first;
    return 0;
  };
  EXPECT_EQ(topAt(QPoint(60, 30)), first);
  EXPECT_EQ(topAt(QPoint(150, 100)), second);
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 8));   // its title bar
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 8));
  EXPECT_EQ(topAt(QPoint(150, 100)), first) << "the child a person clicks comes to the front";

  // A third one opened on the first's place steps aside, so the first's title bar still shows.
  const int third = LoadPanel(panel_, "test.uir", 3);
  DisplayPanel(third);
  tvx::qtview::DrawNow();
  const QRect thirdFrame = tvx::qtview::WindowOf(third)->geometry();
  EXPECT_FALSE(thirdFrame.contains(frame->geometry().topLeft() + QPoint(4, 4)));
  ASSERT_TRUE(runUntil([&] {
    int thirdLeft = 0;
    GetPanelAttribute(third, ATTR_LEFT, &thirdLeft);
    return thirdLeft > 40;
  })) << "the model holds where the panel is";
  DiscardPanel(third);

  // A child's close box is drawn, where the style puts it, and a click on it does what the
  // panel's own close handling does.
  QWidget* box = tvx::qtview::WindowOf(second);
  const QRect closeBox = CloseBoxOf(box);
  ASSERT_TRUE(closeBox.isValid() && !closeBox.isEmpty()) << "the title bar has a close box";
  seen.clear();
  // The frame takes a press for the control under the pointer, so the pointer comes first.
  const QPointF at(closeBox.center()), global(box->mapToGlobal(closeBox.center()));
  for (auto [type, button, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
                                    std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                                    std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton}}) {
    QMouseEvent e(type, at, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  }
  ASSERT_TRUE(runUntil([&] {
    for (const Seen& e : seen)
      if (e.panel == second && e.event == EVENT_CLOSE) return true;
    return false;
  }));
  EXPECT_TRUE(box->isVisible()) << "the program decides what a close does";

  // A person's move is the panel's new position.
  frame->move(frame->pos() + QPoint(30, 40));
  int left = 0, top = 0;
  ASSERT_TRUE(runUntil([&] {
    GetPanelAttribute(first, ATTR_LEFT, &left);
    GetPanelAttribute(first, ATTR_TOP, &top);
    return left == 70 && top == firstAt.y() + 40;
  })) << left << ", " << top;

  HidePanel(first);
  tvx::qtview::DrawNow();
  EXPECT_FALSE(frame->isVisible());
}

// A child panel is kept inside its parent's child area, the canvas less the band the parent keeps
// clear along its bottom: one larger than its room keeps its place and scrolls, every control in
// reach; one that fits moves in; both follow when the parent shrinks.
TEST_F(QtViewTest, ChildPanelsStayInsideTheirParentsChildAreaAndScrollWhenLarger) {
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_CHILD_AREA_BOTTOM_MARGIN, 40), 0);
  const int large = LoadPanel(panel_, "test.uir", 5);
  const int small = LoadPanel(panel_, "test.uir", 3);
  ASSERT_GT(large, 0);
  SetPanelPos(small, 400, 400);   // would lie past the parent's right and bottom edges
  DisplayPanel(large);
  DisplayPanel(small);
  tvx::qtview::DrawNow();
  QWidget* canvas = widget<QPushButton>(panel_, 1)->parentWidget();
  auto area = [&] { return QRect(0, 0, canvas->width(), canvas->height() - 40); };
  auto* frame = qobject_cast<QMdiSubWindow*>(tvx::qtview::WindowOf(large));
  auto* smallFrame = tvx::qtview::WindowOf(small);
  ASSERT_NE(frame, nullptr);
  auto* scroll = qobject_cast<QScrollArea*>(frame->widget());
  ASSERT_NE(scroll, nullptr);

  EXPECT_TRUE(area().contains(frame->geometry())) << "the large panel lies inside the area";
  EXPECT_EQ(frame->geometry().bottom(), area().bottom()) << "and ends at the band";
  EXPECT_EQ(widget<QPushButton>(large, 1)->parentWidget()->mapTo(canvas, QPoint(0, 0)).x(), 30)
      << "it keeps its place where it has room";
  EXPECT_TRUE(area().contains(smallFrame->geometry())) << "the small one moves in whole";
  EXPECT_EQ(qobject_cast<QScrollArea*>(qobject_cast<QMdiSubWindow*>(smallFrame)->widget())->viewport()->size(),
            QSize(200, 120))
      << "and shows whole, unscrolled";
  ASSERT_TRUE(runUntil([&] {
    int left = 0;
    GetPanelAttribute(small, ATTR_LEFT, &left);
    return left < 400;
  })) << "the model hears where it moved";

  // The far button is reached by scrolling; the panel keeps its own size.
  QPushButton* far = widget<QPushButton>(large, 1);
  const QRect view(scroll->viewport()->mapTo(canvas, QPoint(0, 0)), scroll->viewport()->size());
  auto shown = [&] { return view.contains(QRect(far->mapTo(canvas, QPoint(0, 0)), far->size())); };
  EXPECT_FALSE(shown());
  scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  EXPECT_TRUE(shown());
  int width = 0, height = 0;
  GetPanelAttribute(large, ATTR_WIDTH, &width);
  GetPanelAttribute(large, ATTR_HEIGHT, &height);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 500);

  // The parent made smaller: both are fitted into what is left of it.
  tvx::qtview::WindowOf(panel_)->resize(400, 360);
  tvx::qtview::DrawNow();
  EXPECT_TRUE(area().contains(frame->geometry()));
  EXPECT_TRUE(area().contains(smallFrame->geometry()));
}

// A child panel over the parent is not part of the parent's layout: a label placed again while
// one covers it stays beside its control instead of sliding off past the child's frame.
TEST_F(QtViewTest, ALabelPlacedAgainUnderAChildPanelStaysBesideItsControl) {
  QWidget* label = tvx::qtview::LabelOf(panel_, 3);
  ASSERT_NE(label, nullptr);
  const QRect before = label->geometry();
  const int child = LoadPanel(panel_, "test.uir", 3);
  ASSERT_GT(child, 0);
  DisplayPanel(child);
  tvx::qtview::DrawNow();
  ASSERT_TRUE(tvx::qtview::WindowOf(child)->geometry().intersects(before)) << "the child covers the label";

  for (const char* text : {"Name", "Nom"}) {
    SetCtrlAttribute(panel_, 3, ATTR_LABEL_TEXT, text);
    SetCtrlAttribute(panel_, 3, ATTR_LEFT, 200);
    tvx::qtview::DrawNow();
    EXPECT_EQ(label->geometry().right(), before.right()) << text;
    EXPECT_EQ(label->geometry().top(), before.top()) << text;
  }
}

// Labels are placed again when a control moves onto one, also when only that control is drawn;
// values drawn meanwhile leave them where they are.
TEST_F(QtViewTest, AControlMovedOntoAnothersLabelPushesTheLabelAsideAndBackAgain) {
  QWidget* label = tvx::qtview::LabelOf(panel_, 2);
  QWidget* go = tvx::qtview::WidgetOf(panel_, 1);
  ASSERT_TRUE(label && go);
  const QRect home = label->geometry();
  for (int k = 0; k < 3; ++k) {
    SetCtrlVal(panel_, 2, k);
    tvx::qtview::DrawNow();
    EXPECT_EQ(label->geometry(), home);
  }
  SetCtrlAttribute(panel_, 1, ATTR_LEFT, home.left());
  SetCtrlAttribute(panel_, 1, ATTR_TOP, home.top());
  tvx::qtview::DrawNow();
  ASSERT_TRUE(go->geometry().intersects(home)) << "the button lies where the label was";
  EXPECT_FALSE(label->geometry().intersects(go->geometry()));
  SetCtrlAttribute(panel_, 1, ATTR_LEFT, 10);
  SetCtrlAttribute(panel_, 1, ATTR_TOP, 10);
  tvx::qtview::DrawNow();
  EXPECT_EQ(label->geometry(), home);
}

// Keys in a child panel: Escape is its close box; Enter in a numeric field commits what was
// typed and then presses the panel's Enter command; Tab goes round its own controls.
class Keys : public QtViewTest {
 protected:
  void SetUp() override {
    QtViewTest::SetUp();
    keys_ = LoadPanel(panel_, "test.uir", 4);
    ASSERT_GT(keys_, 0) << GetLastPanelFileError();
    child_ = LoadPanel(panel_, "test.uir", 3);
    // The main window is in use when a person opens a panel in it.
    QWidget* main = tvx::qtview::WindowOf(panel_);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    DisplayPanel(child_);
    tvx::qtview::DrawNow();
    DisplayPanel(keys_);
    tvx::qtview::DrawNow();
    seen.clear();
  }
  // The events of the keys panel, in order.
  std::vector<std::pair<int, int>> keysEvents() const {
    std::vector<std::pair<int, int>> out;
    for (const Seen& e : seen)
      if (e.panel == keys_) out.emplace_back(e.control, e.event);
    return out;
  }
  int keys_ = 0, child_ = 0;
};

TEST_F(Keys, EscapeClosesAChildPanelButNotTheMainWindow) {
  EXPECT_TRUE(tvx::qtview::WindowOf(keys_)->isAncestorOf(QApplication::focusWidget()))
      << "the panel just opened takes the keys";
  for (int control : {3, 1, 2}) {
    SCOPED_TRACE(control);
    seen.clear();
    QTest::keyClick(widget<QWidget>(keys_, control), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !keysEvents().empty(); }));
    EXPECT_EQ(keysEvents(), (std::vector<std::pair<int, int>>{{0, EVENT_CLOSE}}));
  }
  seen.clear();
  QTest::keyClick(widget<QPushButton>(panel_, 1), Qt::Key_Escape);
  QTest::keyClick(widget<QDoubleSpinBox>(panel_, 2), Qt::Key_Escape);
  DelayWithEventProcessing(0.05);
  EXPECT_TRUE(seen.empty()) << "Escape in the main window closed something";
}

TEST_F(Keys, EnterInANumericFieldCommitsItThenPressesThePanelsEnterCommand) {
  auto* speed = widget<QDoubleSpinBox>(keys_, 3);
  speed->setFocus();
  speed->selectAll();
  QTest::keyClicks(speed, "250");
  QTest::keyClick(speed, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return keysEvents().size() >= 4; }));
  const std::vector<std::pair<int, int>> typedThenPressed = {
      {3, EVENT_VAL_CHANGED}, {3, EVENT_COMMIT}, {2, EVENT_LEFT_CLICK}, {2, EVENT_COMMIT}};
  EXPECT_EQ(keysEvents(), typedThenPressed);
  int v = 0;
  GetCtrlVal(keys_, 3, &v);
  EXPECT_EQ(v, 250);

  // Unchanged, Enter still presses the command; the keypad's Enter too.
  seen.clear();
  auto* rate = widget<QDoubleSpinBox>(keys_, 4);
  rate->setFocus();
  QTest::keyClick(rate, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_TRUE(runUntil([&] { return keysEvents().size() >= 2; }));
  EXPECT_EQ(keysEvents(), (std::vector<std::pair<int, int>>{{2, EVENT_LEFT_CLICK}, {2, EVENT_COMMIT}}));

  // Not in a text field, nor in a panel that names no Enter command.
  seen.clear();
  widget<QLineEdit>(keys_, 1)->setFocus();
  QTest::keyClick(widget<QLineEdit>(keys_, 1), Qt::Key_Return);
  widget<QDoubleSpinBox>(panel_, 2)->setFocus();
  QTest::keyClick(widget<QDoubleSpinBox>(panel_, 2), Qt::Key_Return);
  DelayWithEventProcessing(0.05);
  for (const Seen& e : seen) EXPECT_NE(e.event, EVENT_LEFT_CLICK) << "panel " << e.panel << " control " << e.control;
}

TEST_F(Keys, TabGoesRoundThePanelsOwnControlsInFileOrder) {
  QWidget* const speed = widget<QWidget>(keys_, 3);
  QWidget* const name = widget<QWidget>(keys_, 1);
  QWidget* const rate = widget<QWidget>(keys_, 4);
  QWidget* const go = widget<QWidget>(keys_, 2);
  auto focused = [] { return QApplication::focusWidget(); };
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(focused(), key, mods);
    QApplication::processEvents();
    return focused();
  };
  // From the panel itself (as it was opened) into its first control, then round.
  EXPECT_EQ(press(Qt::Key_Tab), speed);
  EXPECT_EQ(press(Qt::Key_Tab), name);
  EXPECT_EQ(press(Qt::Key_Tab), rate);
  EXPECT_EQ(press(Qt::Key_Tab), go);
  EXPECT_EQ(press(Qt::Key_Tab), speed) << "past the last control it wraps within the panel";
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), go);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), rate);

  // The main window's round keeps to its own controls (a table is one stop: Tab does not run
  // round its cells): the child panels in it are not part of it.
  widget<QPushButton>(panel_, 1)->setFocus();
  QApplication::processEvents();
  QWidget* const main = tvx::qtview::WindowOf(panel_);
  std::vector<QWidget*> round;
  for (int i = 0; i < 200 && (round.empty() || focused() != round.front()); ++i) {
    round.push_back(focused());
    press(Qt::Key_Tab);
  }
  ASSERT_EQ(focused(), round.front()) << "Tab never came back to where it started";
  for (QWidget* w : round) {
    EXPECT_TRUE(main->isAncestorOf(w));
    EXPECT_FALSE(tvx::qtview::WindowOf(keys_)->isAncestorOf(w)) << "Tab went into a child panel";
    EXPECT_FALSE(tvx::qtview::WindowOf(child_)->isAncestorOf(w)) << "Tab went into a child panel";
  }
  EXPECT_EQ(round[1], widget<QWidget>(panel_, 2)) << "the second control of the file follows the first";
}

// A top-level panel whose place the panel file leaves open is centred over the main window.
TEST_F(QtViewTest, TopLevelPanelIsCentredOverTheMainWindow) {
  const int popup = LoadPanel(0, "test.uir", 2);
  ASSERT_GT(popup, 0);
  InstallPopup(popup);
  tvx::qtview::DrawNow();
  const QPoint offset =
      tvx::qtview::WindowOf(popup)->geometry().center() - tvx::qtview::WindowOf(panel_)->geometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
  RemovePopup(popup);
}

TEST_F(QtViewTest, PanelDiscardedByItsOwnButtonGoesAway) {
  discardOnCommit = 1;
  QTest::mouseClick(widget<QPushButton>(panel_, 1), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return tvx::qtview::WindowOf(panel_) == nullptr; }));
  QApplication::processEvents();
}

// A click places the cursor in the plots' own x units: with the axis reading the index times a
// gain, the cursor still lands on the index under the click.
TEST_F(QtViewTest, GraphShowsPlotsAndAClickPlacesTheCursor) {
  const double ys[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  ASSERT_GT(PlotY(panel_, 8, ys, 11, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, VAL_BLUE), 0);
  auto* view = widget<QChartView>(panel_, 8);
  ASSERT_NE(view, nullptr);
  for (const double gain : {1.0, 0.5}) {
    SCOPED_TRACE(gain);
    SetCtrlAttribute(panel_, 8, ATTR_XAXIS_GAIN, gain);
    tvx::qtview::DrawNow();
    ASSERT_EQ(view->chart()->series().size(), 1);
    EXPECT_EQ(static_cast<QLineSeries*>(view->chart()->series()[0])->count(), 11);

    seen.clear();
    const QRectF area = view->chart()->plotArea();
    const QPoint at = view->mapFromScene(QPointF(area.left() + area.width() * 0.7, area.center().y()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(runUntil([&] { return sawEvent(8, EVENT_COMMIT); }));
    double x = -1, y = -1;
    GetGraphCursor(panel_, 8, 1, &x, &y);
    EXPECT_NEAR(x, 7.0, 0.3);
    EXPECT_NEAR(y, 50.0, 3.0);
  }
}

// A point's two captions, one set above it and one below (as the scope labels a cursor with its
// two channels), read whole and apart wherever the point lies: in the middle, and at the plot
// area's top or bottom edge, which would push one onto the other.
TEST_F(QtViewTest, TwoCaptionsOfAPointStayApartAndInOrderAtThePlotAreasEdges) {
  SetAxisRange(panel_, 8, VAL_MANUAL, 0, 10, VAL_MANUAL, 0, 100);
  const int above = AddGraphAnnotation(panel_, 8, 5, 50, "(2206.965,-1234)", 6, -6);
  const int below = AddGraphAnnotation(panel_, 8, 5, 50, "(2206.965,5678)", 6, 16);
  ASSERT_GT(above, 0);
  ASSERT_GT(below, 0);
  auto* view = widget<QChartView>(panel_, 8);
  ASSERT_NE(view, nullptr);
  for (const double y : {50.0, 100.0, 99.0, 0.0, 1.0}) {
    SCOPED_TRACE(y);
    for (int annotation : {above, below}) SetAnnotationAttribute(panel_, 8, annotation, ATTR_ANNOTATION_YVALUE, y);
    tvx::qtview::DrawNow();
    const std::vector<QRectF> boxes = tvx::qtview::CaptionBoxesOf(panel_, 8);
    ASSERT_EQ(boxes.size(), 2u);
    const QRectF area = view->chart()->plotArea();
    for (const QRectF& box : boxes) EXPECT_TRUE(area.contains(box)) << "a caption is cut by the plot area's edge";
    EXPECT_FALSE(boxes[0].intersects(boxes[1])) << "the captions overlap";
    EXPECT_LT(boxes[0].top(), boxes[1].top()) << "the caption set above is drawn below the other";
  }
}

// Qt Charts makes a label for every tick an axis holds across its range: an axis that held a
// small tick spacing while it took a huge range (or the reverse) made millions of labels, and the
// program froze at full CPU. Whatever the numbers, at no moment may an axis hold more ticks than
// fit on the graph.
TEST_F(QtViewTest, GraphAxesNeverHoldMoreTicksThanTheyShowWhateverTheRange) {
  auto* view = widget<QChartView>(panel_, 8);
  ASSERT_NE(view, nullptr);
  double mostTicks = 0;
  for (QAbstractAxis* a : view->chart()->axes()) {
    auto* axis = qobject_cast<QValueAxis*>(a);
    ASSERT_NE(axis, nullptr);
    auto count = [axis, &mostTicks] {
      if (axis->tickType() != QValueAxis::TicksDynamic || !(axis->tickInterval() > 0)) return;
      const double ticks = (axis->max() - axis->min()) / axis->tickInterval();
      mostTicks = std::max(mostTicks, std::isfinite(ticks) ? ticks : HUGE_VAL);
      // Keeps a faulty view from freezing the test itself: it has been seen.
      if (!(ticks < 1000)) axis->setTickType(QValueAxis::TicksFixed);
    };
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, count);
    QObject::connect(axis, &QValueAxis::tickIntervalChanged, axis, count);
    QObject::connect(axis, &QValueAxis::tickTypeChanged, axis, count);
  }
  struct Range {
    double min, max;
  };
  // The first jumps are moderate, so that a faulty view fails here in seconds rather than
  // freezing on the far ones.
  const Range ranges[] = {{0, 10},    {0, 2000},   {0, 10},           {0, 1e9},      {0, 1e-3},
                          {-1e30, 1e30}, {0, 10},  {1e20, 1e20 + 65536}, {-5, 5}, {0, 2147483647.0}, {0, 1}};
  for (const Range& r : ranges) {
    for (int axis : {VAL_XAXIS, VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS})
      ASSERT_EQ(SetAxisScalingMode(panel_, 8, axis, VAL_MANUAL, r.min, r.max), 0);
    mostTicks = 0;
    tvx::qtview::DrawNow();
    ASSERT_LE(mostTicks, 50) << "range " << r.min << " .. " << r.max;
    for (QAbstractAxis* a : view->chart()->axes()) {
      auto* axis = static_cast<QValueAxis*>(a);
      EXPECT_EQ(axis->min(), r.min);
      EXPECT_EQ(axis->max(), r.max);
      EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic) << "round-number ticks";
    }
  }
  // Autoscaled axes span their data, however far it reaches.
  const double ys[] = {0, 1e30, -1e30, 5};
  ASSERT_GT(PlotY(panel_, 8, ys, 4, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, VAL_BLUE), 0);
  for (int axis : {VAL_XAXIS, VAL_LEFT_YAXIS}) SetAxisScalingMode(panel_, 8, axis, VAL_AUTOSCALE, 0, 0);
  mostTicks = 0;
  tvx::qtview::DrawNow();
  EXPECT_LE(mostTicks, 50);
}

TEST_F(QtViewTest, RunUserInterfaceTicksTimersUntilQuit) {
  ticks = 0;
  SetCtrlAttribute(panel_, 9, ATTR_ENABLED, 1);
  EXPECT_EQ(RunUserInterface(), 3);
  EXPECT_EQ(ticks, 3);

  // A quit from a worker thread wakes the loop waiting with nothing to do.
  SetCtrlAttribute(panel_, 9, ATTR_ENABLED, 0);
  static std::atomic<bool> looping;
  looping = false;
  PostDeferredCall([](void*) { looping = true; }, nullptr);
  std::thread worker([] {
    while (!looping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QuitUserInterface(5);
  });
  EXPECT_EQ(RunUserInterface(), 5);
  worker.join();
}

}  // namespace
