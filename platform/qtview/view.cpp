// The Qt view: the Qt event loop waits for the model, a person's input becomes the model's
// events, and the model's changes are drawn on the main thread.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/device_wait.h"
#include "platform/qtview/internal.h"
#include "platform/qtview/qtview.h"

namespace tvx::qtview {

namespace {

QtView* current = nullptr;

const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

// Draws made while the main thread is busy in a callback are spaced at least this far apart,
// so that a callback that changes thousands of cells is not slowed down by drawing each one.
constexpr double kBusyDrawInterval = 0.05;

// A draw during a wait for a device is made only when the reply still to come leaves this many
// times the last such draw's time: a draw that outlasts the reply holds up the next request. A
// callback whose replies are all too short for that draws once this long has passed regardless.
constexpr double kDrawRoom = 2;
constexpr double kOverdueDraw = 0.25;

// Another thread's changes are drawn at most once in this many milliseconds (a frame). A worker
// that writes a trace line after each reply would otherwise wake the main thread right then, in
// the short gap before its next request, where the two compete for a processor.
constexpr int kWorkerDrawMs = 16;
// A frame with nothing to draw is followed by another until this many have passed so: a worker
// tracing a request every few frames (a long reply at a low baud rate) then finds a frame open
// after each reply, rather than a closed one that its line would wake the main thread to open.
constexpr int kIdleWorkerFrames = 4;

// How long a flush waits for the window system to map a window it has just shown.
constexpr double kExposeWait = 0.5;

// On X, the first window or text shown starts the accessibility bridge, which asks for the
// session bus on the main thread and waits for it: where no bus runs, for an attempt to launch
// one (a fork and a search of the path), all before the splash could be painted. The bus is asked
// for on a thread of its own as soon as the application exists, so that the wait overlaps the
// loading of the panels; the bridge then finds the answer ready. The bus's own bookkeeping is set
// up first, on the main thread, so that at the end it is torn down only after the thread is joined.
std::thread busRequest;

void joinBusRequest() {
  if (busRequest.joinable()) busRequest.join();
}

void askForTheSessionBusEarly() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || busRequest.joinable()) return;
  QDBusConnection::disconnectFromBus(QStringLiteral("torvexa-none"));
  std::atexit(joinBusRequest);
  busRequest = std::thread([] { QDBusConnection::sessionBus(); });
}

bool onMainThread(QObject* bridge) { return bridge && QThread::currentThread() == bridge->thread(); }

// Without a display the xcb platform would abort the process; say what is missing instead.
bool displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// "*.qvcfg;*.txt" -> "Files (*.qvcfg *.txt)".
QStringList nameFilters(const std::string& typeList, bool restrict) {
  QString patterns = Utf8(typeList);
  patterns.replace(';', ' ');
  patterns = patterns.simplified();
  QStringList filters;
  if (!patterns.isEmpty()) filters << QStringLiteral("%1 (%2)").arg(patterns, patterns);
  if (!restrict || filters.isEmpty()) filters << QStringLiteral("All files (*)");
  return filters;
}

// How long the loop may take to hand over the input the window system held for it.
constexpr int kHeldInputMs = 50;

bool isTextEntry(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         dynamic_cast<const TextBoxWidget*>(w);
}

// A key that types into a field, rather than one that commits it, leaves it or acts on a button, a
// list or a menu. `to` is the widget it goes to, or the window that passes it to its focus.
bool typesText(QObject* to, const QKeyEvent* k) {
  const QWidget* target = to->isWidgetType() ? static_cast<QWidget*>(to) : QApplication::focusWidget();
  if (!isTextEntry(target) || (k->modifiers() & Qt::AltModifier)) return false;
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Menu:
      return false;
    default:
      return true;
  }
}

// What a person does to make something happen: a mouse button or a key going down, a turn of the
// wheel, a context menu, a shortcut. Typed text is not, nor is a release: a button held down from
// before must still be let go (a jog motion stops when it is).
bool isPress(QObject* to, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
      return true;
    case QEvent::KeyPress:
      return !typesText(to, static_cast<QKeyEvent*>(e));
    default:
      return false;
  }
}

// Lives on the main thread: queued calls to the view go through it, and it drops the presses a
// person makes while an action works without listening (see runInput).
class Bridge : public QObject {
 protected:
  bool eventFilter(QObject* to, QEvent* e) override { return current && current->dropsPresses() && isPress(to, e); }
};

// Set when the process ends. The view is destroyed with the static objects then, after parts
// of Qt it would need to close its windows: it leaves them to the end of the process.
std::atomic<bool> processEnding{false};
void noteProcessEnding() { processEnding = true; }

// An icon of the style's that reads its picture when it is first drawn or measured.
class IconReadWhenDrawn : public QIconEngine {
 public:
  IconReadWhenDrawn(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return icon().isNull(); }
  QIconEngine* clone() const override { return new IconReadWhenDrawn(*this); }

 private:
  QIcon& icon() {
    if (!read_) icon_ = style_->standardIcon(which_);
    read_ = true;
    return icon_;
  }
  const QStyle* style_;
  QStyle::StandardPixmap which_;
  bool read_ = false;
  QIcon icon_;
};

// The platform's own style, but for the icon of a menu bar's overflow button, which every menu
// bar asks for when it is made: reading that picture makes Qt try every image format it has a
// plugin for, which loads them all, a few milliseconds of the start-up for a button that shows
// only when the menus do not fit. The icon is read when the button is drawn.
class Style : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new IconReadWhenDrawn(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

QtView* Current() { return current; }

void QtView::closeWindows() {
  screen_.dropAll();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete bridge_;   // and the frame's timer with it
  bridge_ = nullptr;
  workerFrame_ = nullptr;
}

void Later(std::function<void()> action) {
  if (current) current->later(std::move(action));
}

void Redraw(int panel, int control) {
  if (current) current->redraw(panel, control);
}

QtView::QtView() { current = this; }

QtView::~QtView() {
  if (current == this) platform::ClearDeviceWaitHooks();
  if (QCoreApplication::instance() && !processEnding) closeWindows();
  if (current == this) current = nullptr;
}

// The hooks run on the main thread only (they are set for it), with this view current.
bool QtView::deviceWaitStarts(double secondsAhead) {
  // Drawn here, the changes of a callback that talks to a drive cost nothing: the main thread
  // would only wait for the reply. Never before the device surely has the request.
  if (drawing_ || !bridge_ || !(secondsAhead > 0)) return false;
  const double sinceDrawn = Now() - lastDeviceDraw_;
  if (sinceDrawn < kBusyDrawInterval) return false;
  if (secondsAhead < kDrawRoom * deviceDrawSeconds_ && sinceDrawn < kOverdueDraw) return false;
  for (const ui::Change& c : ui::TakeChanges()) pending_.insert(c);
  if (pending_.empty()) return false;
  const double start = Now();
  flush();
  lastDeviceDraw_ = lastDraw_;
  deviceDrawSeconds_ = lastDraw_ - start;
  return true;
}

void QtView::deviceWaitEnded() {
  // A reply has come: what the callback changes next is drawn during its next wait, not in the
  // gap before its next request, unless it keeps working for a whole interval without one.
  if (!drawing_) lastDraw_ = Now();
}

bool QtView::Start(int argc, char** argv) {
  if (!QCoreApplication::instance()) {
    if (!displayAvailable()) {
      std::fprintf(stderr,
                   "Cannot open a window: no display. Set DISPLAY, or QT_QPA_PLATFORM=offscreen to run "
                   "without one.\n");
      return false;
    }
    // Qt keeps references to the argument count and vector for the life of the application.
    static int appArgc = 0;
    static std::vector<std::string> appArgs;
    static std::vector<char*> appArgv;
    appArgs.clear();
    for (int i = 0; i < argc && argv && argv[i]; ++i) appArgs.emplace_back(argv[i]);
    if (appArgs.empty()) appArgs.emplace_back("torvexa");
    appArgv.clear();
    for (auto& a : appArgs) appArgv.push_back(a.data());
    appArgv.push_back(nullptr);
    appArgc = int(appArgs.size());
    new QApplication(appArgc, appArgv.data());
    std::atexit(noteProcessEnding);
    askForTheSessionBusEarly();
    QApplication::setStyle(new Style);
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "Cannot open a window: the Qt application is not a widget application.\n");
    return false;
  }
  // Qt's raster drawing hands each fill taller than about a hundred rows to the shared thread
  // pool in slices, a thread a slice. The console, the table and the graph are filled many times
  // a second while the monitor polls beside a running scope, and waking a thread for each slice
  // costs more processor time than the slice's drawing: one pooled thread takes them all.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  // The program ends when its main panel's callback says so, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // Latin texts in the sans font, Chinese ones from the CJK font the setup installs.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
  if (font.pointSizeF() < 9) font.setPointSizeF(9);
  QApplication::setFont(font);
  if (!bridge_) {
    bridge_ = new Bridge;
    QCoreApplication::instance()->installEventFilter(bridge_);
    workerFrame_ = new QTimer(bridge_);
    workerFrame_->setSingleShot(true);
    QObject::connect(workerFrame_, &QTimer::timeout, bridge_, [this] {
      // The frame is over: what other threads changed meanwhile is drawn now, which opens the
      // next frame. With nothing to draw, another frame follows until a few have passed idle.
      if (!workerChangeOwed_ && ++idleWorkerFrames_ < kIdleWorkerFrames) {
        workerFrame_->start(kWorkerDrawMs);
        return;
      }
      idleWorkerFrames_ = 0;
      // Closed before looking, so that a change made meanwhile either is seen here or wakes the
      // view itself.
      workerFrameOpen_ = false;
      if (workerChangeOwed_) onWake();
    });
  }
  platform::SetDeviceWaitHooks(
      std::this_thread::get_id(), [](double secondsAhead) { return current && current->deviceWaitStarts(secondsAhead); },
      [] {
        if (current) current->deviceWaitEnded();
      });
  // Changes made before the start are drawn at the first turn of the loop; taking them lets the
  // model wake the view for the next ones.
  for (const ui::Change& c : ui::TakeChanges()) pending_.insert(c);
  if (!pending_.empty()) postWake();
  return true;
}

void QtView::Wake() {
  if (!bridge_) return;
  if (!onMainThread(bridge_)) {
    // Owed first, then the frame looked at: the frame's end looks at the debt the other way round.
    workerChangeOwed_ = true;
    if (workerFrameOpen_) return;
  } else {
    // A change made by the main thread itself. When it is busy in a callback it does not
    // come back to the event loop, so draw from here now and then (the console and the
    // progress pop-up must move while the main thread works).
    if (drawing_ == 0) {
      // Taken now, so that the model wakes the view again on its next change.
      for (const ui::Change& c : ui::TakeChanges()) pending_.insert(c);
      // A window shown, hidden, dimmed or undimmed is drawn at once: the splash must be on the
      // screen while the program starts, and the main window dimmed while it cannot be used.
      bool windowChanged = false;
      for (const ui::Change& c : pending_)
        if (c.control == 0 && c.menuBar == 0 && screen_.windowStateChanged(c.panel)) windowChanged = true;
      if (windowChanged || Now() - lastDraw_ >= kBusyDrawInterval) flush();
    }
  }
  // Also after a flush: the loop the model waits in must look again (a callback may have asked
  // the program to end; waiting for the next timer would keep a closed window's program alive).
  postWake();
}

void QtView::onWake() {
  wakePosted_.store(false);
  // Another thread's changes drawn now open a frame: the next ones wait for its end.
  if (workerChangeOwed_.exchange(false)) {
    idleWorkerFrames_ = 0;
    workerFrameOpen_ = true;
    workerFrame_->start(kWorkerDrawMs);
  }
  draw();
  if (!loops_.empty()) loops_.back()->quit();
}

void QtView::draw() {
  if (drawing_) return;
  ++drawing_;
  // Only a flush waits for the windows it shows; the loop paints the others in its own time.
  screen_.takeShownWindows();
  for (const ui::Change& c : ui::TakeChanges()) pending_.insert(c);
  std::vector<ui::Change> batch(pending_.begin(), pending_.end());
  pending_.clear();
  screen_.apply(batch);
  --drawing_;
  lastDraw_ = Now();
}

void QtView::flush() {
  if (drawing_) return;
  draw();
  // Paint what was drawn and let the window system show new windows, but leave a person's
  // input (and the actions queued from it) for the event loop.
  ++drawing_;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A window just shown is painted once the window system has mapped it (with a window manager
  // that takes a moment): Qt paints a window as its exposure arrives. The wait sleeps until the
  // window system's next event rather than spin: the window manager and the display server that
  // map the window need the processor meanwhile.
  for (const QPointer<QWidget>& w : screen_.takeShownWindows()) {
    auto unexposed = [&] { return w && w->isVisible() && w->windowHandle() && !w->windowHandle()->isExposed(); };
    if (!unexposed()) continue;
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(int(kExposeWait * 1000));
    while (unexposed() && limit.isActive())
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // Not mapped within the limit: painted now all the same, so that it is drawn once it is.
    if (unexposed()) w->repaint();
  }
  --drawing_;
  lastDraw_ = Now();
  postInput();
}

void QtView::later(std::function<void()> action) {
  input_.push_back(std::move(action));
  postInput();
}

// A person's actions run in the order they were made. One made while another's callback works
// waits for it to end; one made while that callback waits with event processing runs at once,
// inside the wait, as the callbacks expect: a second press of a command that holds the bus meets
// its claim and gives up. A press made while a callback works without waiting (the window system
// holds it meanwhile, also behind a modal pop-up) is dropped, never run once the callback has
// ended: the person pressed a button that was busy.
void QtView::runInput() {
  inputPosted_ = false;
  if (drawing_ || busyActions_) return;   // posted again when the drawing or the action is done
  ++running_;
  ++busyActions_;
  while (!input_.empty()) {
    std::function<void()> action = std::move(input_.front());
    input_.pop_front();
    action();
  }
  dropHeldPresses();
  --busyActions_;
  --running_;
  postInput();   // what typed text or a window event asked for while the presses were dropped
}

// Takes the input the window system held while an action worked, with the action still counted
// as working: its presses are dropped, typed text and window events go where they were meant to.
void QtView::dropHeldPresses() {
  QGuiApplication::sync();   // everything the window system has sent so far
  QCoreApplication::processEvents(QEventLoop::AllEvents, kHeldInputMs);
}

void QtView::modalLoopStarts() {
  if (dropsPresses()) dropHeldPresses();
  ++modalLoops_;
}

void QtView::postInput() {
  if (input_.empty() || inputPosted_ || !bridge_) return;
  inputPosted_ = true;
  QMetaObject::invokeMethod(bridge_, [this] { runInput(); }, Qt::QueuedConnection);
}

void QtView::postWake() {
  if (bridge_ && !wakePosted_.exchange(true))
    QMetaObject::invokeMethod(bridge_, [this] { onWake(); }, Qt::QueuedConnection);
}

void QtView::redraw(int panel, int control) {
  pending_.insert(ui::Change{panel, control, 0});
  postWake();
}

void QtView::redrawMenuBar(int menuBar) {
  pending_.insert(ui::Change{0, 0, menuBar});
  postWake();
}

void QtView::WaitForEvents(double seconds, ui::WaitKind kind) {
  if (!bridge_) return;
  draw();
  // A callback that waits with event processing lets a person's actions run meanwhile: the
  // actions below it are not busy but waiting, until the delay is over.
  const int busyBelow = busyActions_;
  if (kind == ui::WaitKind::Delay) {
    busyActions_ = 0;
    postInput();
  }
  if (!(seconds > 0)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    draw();
    busyActions_ = busyBelow;
    return;
  }
  QEventLoop loop;
  QTimer timer;
  if (std::isfinite(seconds)) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Rounded up: a timer that returned early would only make the model wait again.
    timer.start(int(std::min(std::ceil(seconds * 1000.0), 24.0 * 3600 * 1000)));
  }
  loops_.push_back(&loop);
  loop.exec();
  loops_.pop_back();
  busyActions_ = busyBelow;
  draw();
}

double QtView::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

void QtView::SleepOnWorker(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {

// A message that reports an error or a failure shows the error icon; others the information one.
bool namesAnError(const ui::PopupRequest& r) {
  const QString text = Utf8(r.title) + QLatin1Char(' ') + Utf8(r.text);
  for (const char* word : {"error", "fail", "cannot", "invalid", "错误", "失败", "无法", "不能"})
    if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return true;
  return false;
}

// Qt's own texts (standard buttons, the file dialog) in the language of the program's panels,
// which a message's text need not share (some are fixed Chinese texts whatever the language).
// Installed for the life of the dialog; Qt's own texts are English without one.
class StandardTexts {
 public:
  explicit StandardTexts(const ui::PopupRequest& r) {
    if (r.language.empty() || r.language.rfind("en", 0) == 0) return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator_.load(QStringLiteral("qtbase_") + Utf8(r.language), dir))
      QCoreApplication::installTranslator(&translator_);
  }
  ~StandardTexts() {
    if (!translator_.isEmpty()) QCoreApplication::removeTranslator(&translator_);
  }

 private:
  QTranslator translator_;
};

// A pop-up comes up above every window, the splash too: a window that stays on top would cover
// it, and the person would wait on a window nobody can see the question of. It stays on top as
// well, and belongs to that window (window managers keep a dialog above the window it belongs
// to; some put a dialog in the layer of its owner, whatever the dialog asks for itself).
void keepAboveStayingWindows(QWidget* dialog) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != dialog && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
      dialog->winId();   // the dialog's own window, to tie to the other one
      if (dialog->windowHandle() && w->windowHandle()) dialog->windowHandle()->setTransientParent(w->windowHandle());
      return;
    }
}

// Icons and type names from a file's name and kind alone. Qt's own provider reads a file whose
// name does not say its type, on the dialog's behalf; some files never finish a read (the
// kernel's log under /proc), and the dialog, and with it the program, would wait for ever.
class NameOnlyIcons : public QFileIconProvider {
 public:
  NameOnlyIcons() { setOptions(DontUseCustomDirectoryIcons); }
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::type(info);   // a folder is never read
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }
};

// The extension of the files a dialog is for ("qvcfg" for "*.qvcfg"); empty when its first
// pattern names no single extension.
QString typeExtension(const QString& patterns) {
  const QString first = patterns.section(QRegularExpression(QStringLiteral("[; ]")), 0, 0, QString::SectionSkipEmpty);
  if (!first.startsWith(QStringLiteral("*."))) return {};
  const QString extension = first.mid(2);
  return extension.contains(QRegularExpression(QStringLiteral("[*?.\\[]"))) ? QString() : extension;
}

// A save gives the file the type's extension when the name lacks it, so that the open dialog,
// which lists the files of that type, finds it again. Qt's default suffix completes a name
// without a dot; a name with another suffix ("motor.v2") is completed here, in the name field,
// before Qt's own accept, so that the question about replacing a file names the file written.
class FileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void setExtension(const QString& extension) {
    extension_ = extension;
    setDefaultSuffix(extension);
  }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (acceptMode() == AcceptSave && !extension_.isEmpty() && files.size() == 1 && name) {
      const QFileInfo chosen(files.first());
      if (!chosen.isDir() && chosen.suffix().compare(extension_, Qt::CaseInsensitive) != 0)
        name->setText(name->text() + QLatin1Char('.') + extension_);
    }
    QFileDialog::accept();
  }

 private:
  QString extension_;
};

ui::PopupAnswer chooseFile(const ui::PopupRequest& r) {
  NameOnlyIcons icons;   // outlives the dialog, whose gatherer thread asks it until the end
  FileDialog dialog(nullptr, Utf8(r.title), Utf8(r.defaultDirectory));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
  dialog.setIconProvider(&icons);
  const bool save = r.buttonLabel == VAL_SAVE_BUTTON;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!r.allowMakeDirectory) dialog.setOption(QFileDialog::ReadOnly, !save);
  const QString fileName = Utf8(r.defaultFileSpec);
  const bool pattern = fileName.contains('*') || fileName.contains('?');
  // A pattern given as the default name filters the files unless the type list holds patterns
  // of its own: a list of plain words ("datafile") would match no file anyone has.
  const bool listHasPattern = r.fileTypeList.find_first_of("*?") != std::string::npos;
  const std::string& patterns = !listHasPattern && pattern ? r.defaultFileSpec : r.fileTypeList;
  dialog.setNameFilters(nameFilters(patterns, r.restrictExtension));
  if (save) dialog.setExtension(typeExtension(Utf8(patterns)));
  if (!fileName.isEmpty() && !pattern) dialog.selectFile(fileName);
  if (r.buttonLabel == VAL_LOAD_BUTTON) dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Load"));
  if (r.buttonLabel == VAL_OK_BUTTON) dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
  if (r.buttonLabel == VAL_SELECT_BUTTON) dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
  keepAboveStayingWindows(&dialog);
  ui::PopupAnswer answer;
  answer.result = VAL_NO_FILE_SELECTED;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString path = dialog.selectedFiles().first();
    answer.path = FromQString(path);
    answer.result = QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
  }
  return answer;
}

}  // namespace

ui::PopupAnswer QtView::ShowPopup(const ui::PopupRequest& r) {
  draw();
  ModalLoop listening;
  ui::PopupAnswer answer;
  StandardTexts language(r);
  // Dialogs have no parent window: a window discarded while the dialog is open must not take
  // the dialog with it. Shown with exec they are modal for the whole program.
  switch (r.kind) {
    case ui::PopupRequest::Kind::Message: {
      QMessageBox box(namesAnError(r) ? QMessageBox::Critical : QMessageBox::Information, Utf8(r.title),
                      Utf8(r.text), QMessageBox::Ok);
      keepAboveStayingWindows(&box);
      box.exec();
      break;
    }
    case ui::PopupRequest::Kind::YesNo: {
      QMessageBox box(QMessageBox::Question, Utf8(r.title), Utf8(r.text), QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::No);
      keepAboveStayingWindows(&box);
      answer.result = box.exec() == QMessageBox::Yes ? 1 : 0;
      break;
    }
    case ui::PopupRequest::Kind::FileSelect:
      answer = chooseFile(r);
      break;
  }
  return answer;
}

void QtView::SetWaitCursor(bool on) {
  if (!bridge_) return;
  if (!onMainThread(bridge_)) {
    QMetaObject::invokeMethod(bridge_, [this, on] { SetWaitCursor(on); }, Qt::QueuedConnection);
    return;
  }
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else QApplication::restoreOverrideCursor();
}

void QtView::GetScreenSize(int* height, int* width) {
  *height = 768;
  *width = 1024;
  if (!onMainThread(bridge_)) return;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    *height = s->geometry().height();
    *width = s->geometry().width();
  }
}

QWidget* WindowOf(int panel) {
  if (!current) return nullptr;
  PanelView* pv = current->screen().ensure(panel);
  return pv ? pv->window.data() : nullptr;
}

QWidget* WidgetOf(int panel, int control) {
  if (!current) return nullptr;
  PanelView* pv = current->screen().ensure(panel);
  if (!pv) return nullptr;
  auto it = pv->controls.find(control);
  return it == pv->controls.end() ? nullptr : it->second->body();
}

QWidget* LabelOf(int panel, int control) {
  if (!current) return nullptr;
  PanelView* pv = current->screen().ensure(panel);
  if (!pv) return nullptr;
  auto it = pv->controls.find(control);
  return it == pv->controls.end() ? nullptr : it->second->label();
}

void DrawNow() {
  if (current) current->flush();
}

bool InputPending() { return current && current->inputPending(); }

}  // namespace tvx::qtview

namespace tvx::ui {
void UseQtView() { InstallView(std::make_unique<qtview::QtView>()); }
}  // namespace tvx::ui
