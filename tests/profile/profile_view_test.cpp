// The calculator in the real window (Qt, offscreen): the trace is drawn, the engineer drags the
// cursor with the mouse and the readout follows, a right click on the graph shows the whole
// profile. A picture of the panel is kept as profile.png in TORVEXA_SCREENSHOT_DIR (the working
// directory when unset).
#include <QAbstractSpinBox>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QPixmap>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"
#include "platform/userint.h"
#include "profile/profile.h"
#include "shell/shell.h"
#include "tests/support/program_side_fixture.h"

namespace {

// Polls up to 200 times, processing events for 0.005 s before each new check, so it waits about
// one second at most. The final call to done() lets a condition that turns true during the last
// wait still count as success.
bool runUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) DelayWithEventProcessing(0.005);
  return done();
}

double numberIn(int control) {
  // Starting at NaN makes a read that never writes v fail every comparison. Each runUntil
  // condition below then keeps waiting instead of passing on a leftover value.
  double v = NAN;
  GetCtrlVal(ProfilePanel, control, &v);
  return v;
}

class CalculatorWindow : public ProgramSideTest {
 protected:
  // Resets the model and selects the Qt view, so the panels built in SetUp are real widgets that
  // can take mouse and context-menu events.
  void installView() override {
    tvx::ui::ResetModel();
    tvx::ui::UseQtView();
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    DisplayPanel(MainPanel);
    ProfPlotted = 0;
    InitProfilePanel();
    ASSERT_GT(ProfilePanel, 0) << GetLastPanelFileError();
    // Calls the toolbar button's handler the way a commit on MAIN_TB_PROFILE would, so the panel
    // opens as it does for the engineer.
    ShowProfilePanel(MainPanel, MAIN_TB_PROFILE, EVENT_COMMIT, nullptr, 0, 0);
    tvx::qtview::DrawNow();
    // qobject_cast yields null when the control's widget is not a QChartView; the assertion that
    // follows stops the test in that case.
    graph = qobject_cast<QChartView*>(tvx::qtview::WidgetOf(ProfilePanel, PROFILE_GRAPH));
    ASSERT_NE(graph, nullptr);
  }

  void TearDown() override {
    // Runs the program's own teardown before the model is reset and the view removed. The final
    // processEvents lets queued Qt events run before the next test starts.
    ProgramSideTest::TearDown();
    tvx::ui::ResetModel();
    tvx::ui::InstallView(nullptr);
    QApplication::processEvents();
  }

  // Where a point of the profile lies in the graph's viewport.
  QPoint at(double t, double speed) const {
    QAbstractSeries* series = graph->chart()->series().value(0);
    // mapToPosition converts data coordinates through the series' axes into scene coordinates.
    // mapFromScene then turns those into viewport pixels, which are the coordinates the mouse
    // events below are sent in.
    return graph->mapFromScene(graph->chart()->mapToPosition(QPointF(t, speed), series));
  }

  QChartView* graph = nullptr;
};

TEST_F(CalculatorWindow, DrawsTheTraceOfTheComputedProfile) {
  ASSERT_EQ(graph->chart()->series().size(), 1);
  auto* line = qobject_cast<QLineSeries*>(graph->chart()->series().first());
  ASSERT_NE(line, nullptr);
  // The trace has five points; the third one (index 2) sits at t = 1.0 s on the top speed of 10.
  ASSERT_EQ(line->count(), 5);
  EXPECT_NEAR(line->at(2).x(), 1.0, 1e-9);
  EXPECT_NEAR(line->at(2).y(), 10, 1e-9);
  EXPECT_EQ(line->name(), "time-velocity");
  EXPECT_EQ(line->pen().color(), QColor(255, 0, 0));
}

TEST_F(CalculatorWindow, DraggingTheCursorUpdatesTheReadout) {
  QWidget* vp = graph->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, at(0.05, 0));
  QTest::mouseMove(vp, at(0.3, 5));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(0.5, 5));
  // The readout is updated through the event loop, so the test waits until a positive time
  // appears.
  ASSERT_TRUE(runUntil([] { return numberIn(PROFILE_CURSOR_TIME) > 0; }));
  // A pixel of the 1.2 s axis is a few milliseconds; the top speed holds all around 0.5 s.
  EXPECT_NEAR(numberIn(PROFILE_CURSOR_TIME), 0.5, 0.02);
  EXPECT_DOUBLE_EQ(numberIn(PROFILE_CURSOR_SPEED), 10);
}

TEST_F(CalculatorWindow, TheReadoutFollowsTheCursorWhileItIsDragged) {
  QWidget* vp = graph->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, at(0.05, 0));
  QTest::mouseMove(vp, at(0.5, 5));
  // Still held: the readout already shows the top speed around 0.5 s.
  ASSERT_TRUE(runUntil([] { return numberIn(PROFILE_CURSOR_TIME) > 0.3; }));
  EXPECT_NEAR(numberIn(PROFILE_CURSOR_TIME), 0.5, 0.02);
  EXPECT_DOUBLE_EQ(numberIn(PROFILE_CURSOR_SPEED), 10);
  // At 1.15 s the trace is back at speed 0.
  QTest::mouseMove(vp, at(1.15, 0));
  ASSERT_TRUE(runUntil([] { return numberIn(PROFILE_CURSOR_TIME) > 1.1; }));
  EXPECT_DOUBLE_EQ(numberIn(PROFILE_CURSOR_SPEED), 0);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(1.15, 0));
}

TEST_F(CalculatorWindow, RightClickOnTheGraphShowsTheWholeProfile) {
  // Zooms into 0.2..0.4 s and 4..6 so the restore is visible: the wait below ends once xMax
  // exceeds the zoomed 0.4.
  SetAxisRange(ProfilePanel, PROFILE_GRAPH, VAL_MANUAL, 0.2, 0.4, VAL_MANUAL, 4, 6);   // zoomed in
  tvx::qtview::DrawNow();
  const QPoint middle(graph->width() / 2, graph->height() / 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, middle, graph->viewport()->mapToGlobal(middle));
  // sendEvent delivers the context-menu event synchronously to the viewport, where the chart view
  // receives it.
  QApplication::sendEvent(graph->viewport(), &click);
  int xMode = -1, yMode = -1;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  ASSERT_TRUE(runUntil([&] {
    GetAxisRange(ProfilePanel, PROFILE_GRAPH, &xMode, &xMin, &xMax, &yMode, &yMin, &yMax);
    return xMax > 1;
  }));
  EXPECT_EQ(xMode, VAL_MANUAL);
  EXPECT_NEAR(xMin, 0, 1e-9);
  EXPECT_NEAR(xMax, 1.2, 1e-9);
  EXPECT_EQ(yMode, VAL_MANUAL);
  EXPECT_NEAR(yMin, 0, 1e-9);
  EXPECT_NEAR(yMax, 10, 1e-9);
  tvx::qtview::DrawNow();
  // After drawing again, the Qt axis must show the same 1.2 s that the model reports.
  auto* x = qobject_cast<QValueAxis*>(graph->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->max(), 1.2, 1e-9);
}

// Each result shows whole within its field, in scientific notation where the plain form does not
// fit or would show zero: never a number cut to the digits that fit, nor a small time as 0.
TEST_F(CalculatorWindow, ResultFieldsShowEveryResultWholeOrInScientificNotation) {
  struct Inputs {
    const char* what;
    double speed, acc, dec;
    unsigned short ppr;
    int distance;
  };
  // The cases run from an ordinary move to extremes: speed 0.0001, 1e7 r/s, and the largest int
  // distance, 2147483647.
  for (const Inputs& in : {Inputs{"ordinary", 10, 100, 100, 10000, 100000},
                           Inputs{"a slow long move: 6e10 s, ramps of a microsecond", 0.0001, 100, 100, 1, 6000000},
                           Inputs{"a fast move: 1e7 r/s", 10000000, 10000000, 10000000, 1, 2147483647},
                           Inputs{"the slowest move there is", 0.0001, 10000000, 0.0001, 1, 2147483647}}) {
    SCOPED_TRACE(in.what);
    SetCtrlVal(ProfilePanel, PROFILE_SPEED, in.speed);
    SetCtrlVal(ProfilePanel, PROFILE_ACC, in.acc);
    SetCtrlVal(ProfilePanel, PROFILE_DEC, in.dec);
    SetCtrlVal(ProfilePanel, PROFILE_PPR, in.ppr);
    SetCtrlVal(ProfilePanel, PROFILE_DISTANCE, in.distance);
    Profile_TCalc();
    tvx::qtview::DrawNow();
    for (int field : {PROFILE_ACC_DIST, PROFILE_DEC_DIST, PROFILE_MAX_SPEED, PROFILE_TOTAL_TIME, PROFILE_ACC_TIME,
                      PROFILE_DEC_TIME}) {
      auto* box = qobject_cast<QAbstractSpinBox*>(tvx::qtview::WidgetOf(ProfilePanel, field));
      ASSERT_NE(box, nullptr);
      // The text a spin box displays lives in its child QLineEdit.
      auto* edit = box->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      const QString text = edit->text();
      const double result = numberIn(field);
      SCOPED_TRACE(text.toStdString() + " for " + std::to_string(result));
      // Compares the text's width in pixels with the field's inner width.
      EXPECT_LE(edit->fontMetrics().horizontalAdvance(text), edit->contentsRect().width()) << "cut by the field";
      bool ok = false;
      const double shown = text.toDouble(&ok);
      ASSERT_TRUE(ok);
      // The tolerance is relative, 1e-3 of the result; for 6e10 the shown number may be off by up
      // to 6e7. The extra 1e-12 still lets a zero result pass while a shown 0 for a nonzero time
      // fails.
      EXPECT_LE(std::abs(shown - result), 1e-3 * std::abs(result) + 1e-12) << "another number than the result";
    }
  }
}

TEST_F(CalculatorWindow, PictureOfTheComputedProfile) {
  const char* dir = std::getenv("TORVEXA_SCREENSHOT_DIR");
  // Puts cursor 1 at 1.05 s and speed 5, then runs the graph's commit handler so the readout in
  // the picture matches the cursor.
  SetGraphCursor(ProfilePanel, PROFILE_GRAPH, 1, 1.05, 5);
  updatemaker(ProfilePanel, PROFILE_GRAPH, EVENT_COMMIT, nullptr, 0, 0);
  tvx::qtview::DrawNow();
  QWidget* window = tvx::qtview::WindowOf(ProfilePanel);
  ASSERT_NE(window, nullptr);
  // When TORVEXA_SCREENSHOT_DIR is unset, the picture goes to the working directory.
  const std::string path = std::string(dir ? dir : ".") + "/profile.png";
  const QPixmap picture = window->grab();
  EXPECT_GE(picture.width(), 820);
  EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

}  // namespace
