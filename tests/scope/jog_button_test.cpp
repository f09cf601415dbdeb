// A jog button of the test panel in the Qt view, held and let go by mouse events as the window
// system delivers them, against the simulated drive: what the drive's request log shows.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <chrono>
#include <functional>

#include "fixture.h"
#include "platform/qtview/qtview.h"

namespace {

bool runUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < limit) DelayWithEventProcessing(0.005);
  return done();
}

class JogButton : public TestPanelFixture {
 protected:
  void installView() override {
    ui::ResetModel();
    ui::UseQtView();
  }
  void SetUp() override {
    TestPanelFixture::SetUp();
    tvx::qtview::DrawNow();
    jog = qobject_cast<QPushButton*>(tvx::qtview::WidgetOf(ScopePanel, SCOPE_MOTION_4));
    ASSERT_NE(jog, nullptr);
  }
  void TearDown() override {
    TestPanelFixture::TearDown();
    ui::ResetModel();
    ui::InstallView(nullptr);
    QApplication::processEvents();
  }

  // A mouse event at `at` (button coordinates) with the left button held or not.
  void mouse(QEvent::Type type, QPoint at, bool held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(jog->mapToGlobal(at)), button, held ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(jog, &e);
    // Each callback the view raised has run, with its request, before the next event comes.
    DelayWithEventProcessing(0.05);
    tvx::qtview::DrawNow();
  }

  // The motion commands the drive received, oldest first.
  std::vector<uint16_t> commands() const {
    std::vector<uint16_t> values;
    for (const drivesim::LoggedRequest& r : sim.requestLog())
      if (r.function == 0x06 && r.first == REG_MOTION_CMD && !r.values.empty()) values.push_back(r.values[0]);
    return values;
  }

  QPushButton* jog = nullptr;
};

// Once a held jog has stopped, whatever stopped it, only a new press starts it again: the pointer
// coming back onto the button with the mouse button still down does not.
TEST_F(JogButton, AStoppedJogStartsAgainOnlyOnANewPress) {
  const QPoint on(5, 5), off(-40, -40);
  const struct {
    const char* name;
    std::function<void()> stop;
  } stops[] = {
      {"pointer dragged off", [&] { mouse(QEvent::MouseMove, off, true); }},
      {"focus lost", [&] {
         auto* other = qobject_cast<QWidget*>(tvx::qtview::WidgetOf(MainPanel, MAIN_CONSOLE));
         ASSERT_NE(other, nullptr);
         other->setFocus(Qt::OtherFocusReason);
         DelayWithEventProcessing(0.05);
       }},
  };
  QWidget* window = jog->window();
  window->activateWindow();
  ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    sim.clearRequestLog();
    jog->setFocus(Qt::MouseFocusReason);  // as a click on it gives it
    mouse(QEvent::MouseButtonPress, on, true);
    ASSERT_TRUE(runUntil([&] { return commands().size() == 1; }));
    EXPECT_EQ(sim.reg(REG_MOTION_CMD), 4) << "running while held";
    s.stop();
    ASSERT_TRUE(runUntil([&] { return commands().size() == 2; }));
    EXPECT_EQ(sim.reg(REG_MOTION_CMD), 0);
    // Back onto the button, wandering on it, and let go there.
    mouse(QEvent::MouseMove, off, true);
    mouse(QEvent::MouseMove, on, true);
    mouse(QEvent::MouseMove, on + QPoint(2, 1), true);
    mouse(QEvent::MouseButtonRelease, on, false);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{4, 0})) << "no second start";
    EXPECT_EQ(sim.reg(REG_MOTION_CMD), 0);
    EXPECT_FALSE(jog->isDown());
  }
  // A new press starts it again, and its release stops it.
  sim.clearRequestLog();
  mouse(QEvent::MouseButtonPress, on, true);
  mouse(QEvent::MouseButtonRelease, on, false);
  ASSERT_TRUE(runUntil([&] { return commands().size() == 2; }));
  EXPECT_EQ(commands(), (std::vector<uint16_t>{4, 0}));
}

}  // namespace
