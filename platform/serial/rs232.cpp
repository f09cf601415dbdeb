#include "platform/rs232.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device_wait.h"
#include "platform/serialports.h"

namespace {

using Clock = std::chrono::steady_clock;

// An open port. The descriptors are closed only when the last user has let go of the port, so
// a CloseCom on one thread never pulls a descriptor from under a read on another: it marks the
// port closed and wakes that read through wakeFd.
struct Port {
  int fd = -1;
  int wakeFd = -1;
  std::atomic<bool> closed{false};
  std::atomic<long long> timeoutUs{1'000'000};  // until SetComTime says otherwise
  double byteSeconds = 0;  // a character's time on the line: start bit, data, parity, stop bits

  ~Port() {
    if (fd >= 0) ::close(fd);
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

std::mutex portsGuard;
std::map<int, std::shared_ptr<Port>>& openPorts() {
  static auto* ports = new std::map<int, std::shared_ptr<Port>>;  // outlives pool threads at exit
  return *ports;
}

std::shared_ptr<Port> findPort(int port) {
  std::lock_guard g(portsGuard);
  auto it = openPorts().find(port);
  return it == openPorts().end() ? nullptr : it->second;
}

void closePort(const std::shared_ptr<Port>& p) {
  p->closed = true;
  uint64_t one = 1;
  (void)!::write(p->wakeFd, &one, sizeof one);
}

speed_t speedFor(long baud) {
  static const std::map<long, speed_t> speeds = {
      {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000}};
  auto it = speeds.find(baud);
  return it == speeds.end() ? B0 : it->second;
}

int applyLineSettings(int fd, long baud, int parity, int dataBits, int stopBits) {
  speed_t speed = speedFor(baud);
  if (speed == B0) return RS232_ERR_BAD_BAUD;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  if (dataBits < 5 || dataBits > 8) return RS232_ERR_BAD_DATA_BITS;
  if (stopBits != 1 && stopBits != 2) return RS232_ERR_BAD_STOP_BITS;
  tcflag_t parityFlags;
  switch (parity) {
    case RS232_PARITY_NONE: parityFlags = 0; break;
    case RS232_PARITY_ODD: parityFlags = PARENB | PARODD; break;
    case RS232_PARITY_EVEN: parityFlags = PARENB; break;
    case RS232_PARITY_MARK: parityFlags = PARENB | CMSPAR | PARODD; break;
    case RS232_PARITY_SPACE: parityFlags = PARENB | CMSPAR; break;
    default: return RS232_ERR_BAD_PARITY;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return RS232_ERR_CANNOT_OPEN;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | sizes[dataBits - 5] | parityFlags | (stopBits == 2 ? CSTOPB : 0);
  // VMIN 1 makes a non-blocking read say EAGAIN when nothing is there, so that a read of 0
  // bytes means only one thing: the line has hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return RS232_ERR_CANNOT_OPEN;
  return 0;
}

int openErrorFor(int err) {
  switch (err) {
    case ENOENT: case ENXIO: case ENODEV: return RS232_ERR_NO_DEVICE;
    case EBUSY: return RS232_ERR_IN_USE;
    default: return RS232_ERR_CANNOT_OPEN;
  }
}

// A device that has not begun to answer within this time after a read began has the request: it
// is slow to answer, and its whole reply's line time lies ahead.
constexpr auto kAnswerGrace = std::chrono::milliseconds(10);

// What a wait knows of the time ahead of it (platform/device_wait.h): from `sure` on, the bytes
// still to come take at least `lineSeconds`; before, nothing is sure. Until `gather`, the bytes
// of a reply already under way are left to gather in the port's buffer, where they come one
// character time after another: waking for each would cost a wake-up a byte.
struct Ahead {
  double lineSeconds = 0;
  Clock::time_point sure = Clock::time_point::max();
  Clock::time_point gather = Clock::time_point::min();
};

// Waits until fd is ready for `events` or the deadline passes. Returns 1 when ready, 0 on
// time-out, RS232_ERR_NOT_OPEN when the port was closed meanwhile. The time the user interface
// spends drawing at the start of a wait is added to the deadline: it is not the device's time.
int waitFor(const Port& p, short events, Clock::time_point& deadline, const Ahead& ahead = {}) {
  // The line time ahead holds from the moment it is first sure; each later look in the same wait
  // (after the bytes gathered, or a draw) has that much less ahead of it.
  auto sureSince = Clock::time_point::max();
  for (;;) {
    if (p.closed) return RS232_ERR_NOT_OPEN;
    auto now = Clock::now();
    const bool sure = now >= ahead.sure;
    double secondsAhead = 0;
    if (sure) {
      sureSince = std::min(sureSince, now);
      secondsAhead = std::max(0.0, ahead.lineSeconds - std::chrono::duration<double>(now - sureSince).count());
    }
    if (tvx::platform::DeviceWaitStarts(secondsAhead)) {
      const auto drawn = Clock::now();
      deadline += drawn - now;
      now = drawn;
    }
    // Until the time ahead is sure, the wait also ends when it becomes so, to say it; while the
    // bytes gather, only a close ends it early.
    const bool gathering = now < ahead.gather;
    auto until = sure ? deadline : std::min(deadline, ahead.sure);
    if (gathering) until = std::min(until, ahead.gather);
    auto left = until - now;
    if (deadline <= now) return 0;
    if (left <= Clock::duration::zero()) continue;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd fds[2] = {{gathering ? -1 : p.fd, events, 0}, {p.wakeFd, POLLIN, 0}};
    int r = ::ppoll(fds, 2, &ts, nullptr);
    tvx::platform::DeviceWaitEnded();
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return RS232_ERR_SYSTEM;
    if (fds[1].revents) return RS232_ERR_NOT_OPEN;
    // Hang-up and errors count as ready: the read or write that follows reports them.
    if (fds[0].revents) return 1;
  }
}

Clock::time_point deadlineOf(const Port& p) {
  return Clock::now() + std::chrono::microseconds(p.timeoutUs.load());
}

}  // namespace

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int /*inputQueueSize*/, int /*outputQueueSize*/) {
  std::string path = deviceName && *deviceName ? deviceName : SerialPortDevice(port);
  if (path.empty()) return RS232_ERR_INVALID_PORT;
  CloseCom(port);

  auto p = std::make_shared<Port>();
  p->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->fd < 0) return openErrorFor(errno);
  if (!::isatty(p->fd)) return RS232_ERR_CANNOT_OPEN;
  // Keep other programs (and other opens in this one) off the line while we own it.
  if (::flock(p->fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? RS232_ERR_IN_USE : RS232_ERR_CANNOT_OPEN;
  ::ioctl(p->fd, TIOCEXCL);
  if (int err = applyLineSettings(p->fd, baudRate, parity, dataBits, stopBits)) return err;
  p->byteSeconds = (1.0 + dataBits + (parity == RS232_PARITY_NONE ? 0 : 1) + stopBits) / static_cast<double>(baudRate);
  ::tcflush(p->fd, TCIOFLUSH);
  p->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (p->wakeFd < 0) return RS232_ERR_SYSTEM;

  std::lock_guard g(portsGuard);
  openPorts()[port] = std::move(p);
  return 0;
}

int CloseCom(int port) {
  std::shared_ptr<Port> p;
  {
    std::lock_guard g(portsGuard);
    auto it = openPorts().find(port);
    if (it == openPorts().end()) return RS232_ERR_NOT_OPEN;
    p = std::move(it->second);
    openPorts().erase(it);
  }
  closePort(p);
  return 0;
}

int SetComTime(int port, double seconds) {
  if (!(seconds >= 0) || seconds > 1e6) return RS232_ERR_BAD_ARGUMENT;
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  p->timeoutUs = static_cast<long long>(seconds * 1e6 + 0.5);
  return 0;
}

int GetComTime(int port, double* seconds) {
  if (!seconds) return RS232_ERR_BAD_ARGUMENT;
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  *seconds = p->timeoutUs.load() / 1e6;
  return 0;
}

int ComWrt(int port, const void* buffer, int count) {
  if (!buffer || count < 0) return RS232_ERR_BAD_ARGUMENT;
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  auto bytes = static_cast<const unsigned char*>(buffer);
  auto deadline = deadlineOf(*p);
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(p->fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<int>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      int ready = waitFor(*p, POLLOUT, deadline);
      if (ready < 0) return ready;
      if (ready == 0) return RS232_ERR_WRITE_TIMEOUT;
    } else {
      return RS232_ERR_IO;
    }
  }
  return done;
}

int ComRd(int port, void* buffer, int count) {
  if (!buffer || count < 0) return RS232_ERR_BAD_ARGUMENT;
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  auto bytes = static_cast<unsigned char*>(buffer);
  auto deadline = deadlineOf(*p);
  const auto answerLate = Clock::now() + kAnswerGrace;
  auto gather = Clock::time_point::min();
  int got = 0;
  // Every read follows a wait that found bytes: a read usually comes right after its request was
  // written, or right after it took all there was, when nothing can be there yet, and on a
  // terminal a read that finds nothing costs a wait of its own. Bytes already there end the wait
  // at once.
  while (got < count) {
    const Ahead ahead{(count - got) * p->byteSeconds, got > 0 ? Clock::time_point::min() : answerLate, gather};
    const int ready = waitFor(*p, POLLIN, deadline, ahead);
    if (ready < 0) return ready;
    ssize_t n;
    do n = ::read(p->fd, bytes + got, count - got);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
      const bool restWasDue = gather != Clock::time_point::min();
      got += static_cast<int>(n);
      // The rest of a reply under way comes at the line's pace: look again when all but its last
      // byte must have come, so that the last one still ends the wait as it arrives. Bytes that
      // had not come when they were due are late, held up on their way (an adapter or the
      // terminal's own buffering), and then come all at once: the next wait ends as they arrive.
      const bool late = restWasDue && got < count - 1;
      gather = late ? Clock::time_point::min()
                    : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>((count - got - 1) * p->byteSeconds));
    } else if (n == 0 || errno != EAGAIN) {
      // End of file or an I/O error on a terminal: the device has gone.
      return RS232_ERR_IO;
    }
    // After a time-out, the read above took what gathered while the wait ran out; no more.
    if (ready == 0) break;
  }
  return got;
}

int FlushInQ(int port) {
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  return ::tcflush(p->fd, TCIFLUSH) == 0 ? 0 : RS232_ERR_IO;
}

int FlushOutQ(int port) {
  auto p = findPort(port);
  if (!p) return RS232_ERR_NOT_OPEN;
  return ::tcflush(p->fd, TCOFLUSH) == 0 ? 0 : RS232_ERR_IO;
}

const char* GetRS232ErrorString(int errorCode) {
  switch (errorCode) {
    case 0: return "No error";
    case RS232_ERR_SYSTEM: return "Unexpected operating-system error on the serial port";
    case RS232_ERR_INVALID_PORT: return "Invalid port number: the port is not in the serial-port list";
    case RS232_ERR_NOT_OPEN: return "The serial port is not open";
    case RS232_ERR_CANNOT_OPEN: return "The serial port could not be opened (no permission or not a serial device)";
    case RS232_ERR_IN_USE: return "The serial port is in use by another program";
    case RS232_ERR_BAD_BAUD: return "Baud rate not supported";
    case RS232_ERR_BAD_PARITY: return "Invalid parity";
    case RS232_ERR_BAD_DATA_BITS: return "Invalid number of data bits";
    case RS232_ERR_BAD_STOP_BITS: return "Invalid number of stop bits";
    case RS232_ERR_BAD_ARGUMENT: return "Invalid argument to a serial-port operation";
    case RS232_ERR_IO: return "Serial port read/write error: the device has gone";
    case RS232_ERR_WRITE_TIMEOUT: return "Time-out while writing to the serial port";
    case RS232_ERR_NO_DEVICE: return "The serial device does not exist";
    default: return "Unknown serial-port error";
  }
}
