#include "tools/drivesim/drivesim.h"
#include "tools/drivesim/eeprom.h"

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;


modbus_t* asCtx(void* p) { return static_cast<modbus_t*>(p); }
modbus_mapping_t* asMap(void* p) { return static_cast<modbus_mapping_t*>(p); }

void appendCrc(std::vector<uint8_t>& frame) {
  uint16_t crc = crc16(frame.data(), frame.size());
  frame.push_back(crc & 0xFF);
  frame.push_back(crc >> 8);
}

// Bytes of no meaning, the same each time.
std::vector<uint8_t> noise(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(0xA5 ^ (k * 37));
  return bytes;
}

}  // namespace

uint16_t crc16(const uint8_t* bytes, size_t length) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (int n = 0; n < 256; ++n) {
      uint16_t c = static_cast<uint16_t>(n);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[n] = c;
    }
    return t;
  }();
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

DriveSim::DriveSim(Options options) : options_(std::move(options)) {
  step_.configure(options_.stepBusySeconds, options_.stepBusyPolls);
  mapping_ = modbus_mapping_new(0, 0, kCount, 0);
  presetRegisters();
}

DriveSim::~DriveSim() {
  stop();
  if (mapping_) modbus_mapping_free(asMap(mapping_));
}

void DriveSim::presetRegisters() {
  uint16_t* regs = asMap(mapping_)->tab_registers;
  std::fill(regs, regs + kCount, 0);
  if (options_.parameterDefaults.empty()) options_.parameterDefaults = TableDefaults();
  size_t n = std::min<size_t>(options_.parameterDefaults.size(), kParamCount);
  std::copy_n(options_.parameterDefaults.begin(), n, regs);
  regs[1] = options_.modelCode;
  regs[2] = options_.firmware;
  memory_.init(regs, options_.parameterDefaults);
  regs[kBusVoltage] = 3110;  // DC bus 311.0 V
  presetFaultHistory();
}

bool DriveSim::start() {
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
    error_ = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(masterFd_, name, sizeof name) != 0) {
    error_ = "cannot name the pseudo-terminal";
    return false;
  }
  ptyPath_ = name;
  slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveFd_ < 0) {
    error_ = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // Raw from the start, so that nothing a client sends is echoed before it sets its own mode.
  termios tio{};
  tcgetattr(slaveFd_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slaveFd_, TCSANOW, &tio);
  fcntl(masterFd_, F_SETFL, fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0 || pipe2(capture_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(requestPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = "cannot create the drive's internal pipes";
    return false;
  }
  if (!options_.linkPath.empty()) {
    ::unlink(options_.linkPath.c_str());
    if (::symlink(name, options_.linkPath.c_str()) != 0) {
      error_ = "cannot create the link " + options_.linkPath + ": " + std::strerror(errno);
      return false;
    }
  }
  ctx_ = modbus_new_rtu(name, static_cast<int>(options_.baud), 'N', 8, 1);
  if (!ctx_) {
    error_ = "libmodbus refused the line settings";
    return false;
  }
  modbus_set_slave(asCtx(ctx_), options_.station);
  modbus_set_socket(asCtx(ctx_), requestPipe_[0]);
  modbus_set_byte_timeout(asCtx(ctx_), 0, 100000);
  // libmodbus waits this long before an exception reply for a bad count; a drive answers at once.
  modbus_set_response_timeout(asCtx(ctx_), 0, 1);
  lastTick_ = startedAt_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] { serve(); });
  return true;
}

void DriveSim::stop() {
  stopping_ = true;
  if (wakeFd_ >= 0) {
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (ctx_) {
    modbus_set_socket(asCtx(ctx_), -1);
    modbus_free(asCtx(ctx_));
    ctx_ = nullptr;
  }
  for (int* fd : {&masterFd_, &slaveFd_, &wakeFd_, &capture_[0], &capture_[1], &requestPipe_[0], &requestPipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!options_.linkPath.empty()) ::unlink(options_.linkPath.c_str());
}

void DriveSim::dropDevice() {
  std::lock_guard g(mutex_);
  ::close(masterFd_);
  ::close(slaveFd_);
  masterFd_ = slaveFd_ = -1;
  if (!options_.linkPath.empty()) ::unlink(options_.linkPath.c_str());
}

void DriveSim::inject(const Fault& fault) {
  std::lock_guard g(mutex_);
  faults_.push_back({fault, answered_ + static_cast<uint64_t>(std::max(fault.after, 0))});
}

void DriveSim::clearFaults() {
  std::lock_guard g(mutex_);
  faults_.clear();
}

uint16_t DriveSim::reg(int n) const {
  std::lock_guard g(mutex_);
  return n >= 0 && n < kCount ? asMap(mapping_)->tab_registers[n] : 0;
}

void DriveSim::setReg(int n, uint16_t value) { setRegs(n, {value}); }

void DriveSim::setRegs(int first, const std::vector<uint16_t>& values) {
  std::lock_guard g(mutex_);
  for (size_t k = 0; k < values.size(); ++k)
    if (first + static_cast<int>(k) >= 0 && first + static_cast<int>(k) < kCount)
      asMap(mapping_)->tab_registers[first + k] = values[k];
}

std::vector<LoggedRequest> DriveSim::requestLog() const {
  std::lock_guard g(mutex_);
  return {log_.begin(), log_.end()};
}

void DriveSim::clearRequestLog() {
  std::lock_guard g(mutex_);
  log_.clear();
}

uint16_t* DriveSim::registers() { return asMap(mapping_)->tab_registers; }

std::vector<uint8_t> DriveSim::lastRequest() const {
  std::lock_guard g(mutex_);
  return lastRequest_;
}

bool DriveSim::waitForLateReplies(uint64_t count, int timeoutMs) {
  std::unique_lock g(lateMutex_);
  return lateSent_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return lateReplies_ >= count; });
}

bool DriveSim::sleepMs(int ms) {
  pollfd wake{wakeFd_, POLLIN, 0};
  return ::poll(&wake, 1, ms) == 0 && !stopping_;
}

// Writes bytes to the line. Paced, byte k leaves when its time on the wire has come, the
// request's own wire time (extraWireBytes) counted first, as a real drive cannot answer
// before the request has reached it.
bool DriveSim::sendBytes(const std::vector<uint8_t>& bytes, bool paced, double extraWireBytes) {
  using namespace std::chrono;
  auto start = steady_clock::now();
  double byteTime = 10.0 / static_cast<double>(options_.baud);  // seconds, 1 start + 8 data + 1 stop
  size_t sent = 0;
  while (sent < bytes.size()) {
    size_t upTo = bytes.size();
    if (paced) {
      double elapsed = duration<double>(steady_clock::now() - start).count();
      double due = elapsed / byteTime - extraWireBytes;  // bytes whose time has come
      upTo = std::min(bytes.size(), static_cast<size_t>(std::max(0.0, due)));
      if (upTo <= sent) {
        auto next = start + duration_cast<steady_clock::duration>(duration<double>((extraWireBytes + sent + 1) * byteTime));
        std::this_thread::sleep_until(next);
        continue;
      }
    }
    ssize_t n = ::write(masterFd_, bytes.data() + sent, upTo - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd fds[2] = {{masterFd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, 100) > 0 && fds[1].revents) return false;
    } else {
      return false;
    }
  }
  return true;
}

void DriveSim::lateReplySent() {
  replies_++;
  {
    std::lock_guard g(lateMutex_);
    ++lateReplies_;
  }
  lateSent_.notify_all();
}

// The line is framed here, not by libmodbus: libmodbus, after ignoring a request for another
// station, takes the next frame for that station's reply and drops it, which on a line with
// no other station would swallow our own next request. Frames for this station go to
// libmodbus through a pipe; it checks their CRC and builds the answer.
void DriveSim::serve() {
  using Clock = std::chrono::steady_clock;
  std::vector<uint8_t> pending;
  Clock::time_point lastByte;
  uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
  while (!stopping_ && masterFd_ >= 0) {
    pollfd fds[2] = {{masterFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, kTickMs);
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents || stopping_) break;
    {
      std::lock_guard g(mutex_);
      tick();
    }
    // A frame left incomplete for 20 ms is noise: drop it and wait for the next one.
    if (!pending.empty() && Clock::now() - lastByte > std::chrono::milliseconds(20)) pending.clear();
    if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    uint8_t chunk[512];
    ssize_t n = ::read(masterFd_, chunk, sizeof chunk);
    if (n <= 0) continue;
    lastByte = Clock::now();
    pending.insert(pending.end(), chunk, chunk + n);
    size_t length;
    while (!pending.empty() && (length = frameLength(pending)) <= pending.size()) {
      if (pending[0] == options_.station && length <= sizeof request) {
        std::copy_n(pending.begin(), length, request);
        (void)!::write(requestPipe_[1], request, length);
        int received = modbus_receive(asCtx(ctx_), request);
        // Whatever libmodbus left of a frame it could not make sense of must not start the next.
        uint8_t rest[MODBUS_RTU_MAX_ADU_LENGTH];
        while (::read(requestPipe_[0], rest, sizeof rest) > 0) {
        }
        if (received > 0) handleRequest(request, received);
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
    }
  }
}

// The length of the request frame at the head of `bytes`, once enough of it has come to tell;
// SIZE_MAX before that. Functions other than 03, 06 and 16 are taken as all that has come.
size_t DriveSim::frameLength(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 2) return SIZE_MAX;
  switch (bytes[1]) {
    case 0x03:
    case 0x06: return 8;
    case 0x10: return bytes.size() < 7 ? SIZE_MAX : 9 + static_cast<size_t>(bytes[6]);
    default: return bytes.size();
  }
}

std::vector<uint8_t> DriveSim::buildReply(const uint8_t* request, int length) {
  // libmodbus answers into our capture pipe; we take its reply from there and send it ourselves,
  // so that faults and pacing can be applied to it.
  modbus_set_socket(asCtx(ctx_), capture_[1]);
  int replyLength = modbus_reply(asCtx(ctx_), request, length, asMap(mapping_));
  modbus_set_socket(asCtx(ctx_), requestPipe_[0]);
  std::vector<uint8_t> reply(std::max(replyLength, 0));
  if (replyLength > 0) {
    ssize_t got = ::read(capture_[0], reply.data(), reply.size());
    reply.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  return reply;
}

void DriveSim::handleRequest(const uint8_t* request, int length) {
  std::vector<uint8_t> reply;
  std::vector<uint8_t> held;
  Fault fault;
  bool faulty = false;
  {
    std::lock_guard g(mutex_);
    lastRequest_.assign(request, request + length);
    logRequest(request, length);
    faulty = takeFault(fault);
    // A request answered with an exception is refused: its write is not made, nor is a read
    // counted by the registers that watch their reads.
    const bool refused = faulty && fault.kind == FaultKind::ExceptionReply;
    // Before the time moves, so that a register held by pinRegister stays held.
    if (request[1] == 0x03 && !refused) step_.beforeRead(registers(), request[2] << 8 | request[3], request[4] << 8 | request[5]);
    tick();
    if (!refused) {
      reply = buildReply(request, length);
      uint8_t function = request[1];
      if (function == 0x06) afterWrite(request[2] << 8 | request[3], 1);
      if (function == 0x10) afterWrite(request[2] << 8 | request[3], request[4] << 8 | request[5]);
    }
    held.swap(heldReply_);
  }
  requests_++;
  if (!held.empty()) {
    if (!sendBytes(held, false, 0)) return;
    replies_++;
  }
  if (faulty) {
    switch (fault.kind) {
      case FaultKind::Silence: return;
      case FaultKind::DeviceGone: dropDevice(); return;
      case FaultKind::OtherStation:
        reply.resize(reply.size() - 2);
        reply[0] = static_cast<uint8_t>(reply[0] + 1);
        appendCrc(reply);
        break;
      case FaultKind::BadCrc: reply.back() ^= 0x5A; break;
      case FaultKind::ShortReply: reply.resize(reply.size() / 2); break;
      case FaultKind::ExceptionReply:
        reply = {request[0], static_cast<uint8_t>(request[1] | 0x80), 0x04};
        appendCrc(reply);
        break;
      case FaultKind::Garbage: reply = noise(reply.size()); break;
      case FaultKind::AlterByte:
        if (fault.byteIndex >= 0 && fault.byteIndex + 2 < static_cast<int>(reply.size())) {
          reply.resize(reply.size() - 2);
          reply[fault.byteIndex] ^= fault.xorMask;
          appendCrc(reply);
        }
        break;
      case FaultKind::SplitReply: {
        const auto half = reply.begin() + static_cast<long>(reply.size() / 2);
        if (!sendBytes({reply.begin(), half}, false, 0) || !sleepMs(fault.delayMs)) return;
        reply.erase(reply.begin(), half);
        break;
      }
      case FaultKind::StrayBytes: break;  // after the reply, below
      case FaultKind::LateBytes:
        if (fault.delayMs == 0) {
          std::lock_guard g(mutex_);
          heldReply_ = reply;
          return;
        }
        if (sleepMs(fault.delayMs) && sendBytes(reply, false, 0)) lateReplySent();
        return;
    }
  }
  if (!sendBytes(reply, options_.pace, options_.pace ? length : 0)) return;
  replies_++;
  {
    std::lock_guard g(mutex_);
    if (!log_.empty()) log_.back().replied = std::chrono::steady_clock::now();
  }
  if (faulty && fault.kind == FaultKind::StrayBytes && sleepMs(fault.delayMs)) sendBytes(noise(reply.size()), false, 0);
}

// Called under mutex_ for each request: the fault aimed at this reply, if any. Faults whose
// replies have all gone are dropped.
bool DriveSim::takeFault(Fault& fault) {
  uint64_t index = answered_++;
  std::erase_if(faults_, [&](const ArmedFault& a) { return a.firstReply + static_cast<uint64_t>(a.fault.times) <= index; });
  for (const ArmedFault& armed : faults_) {
    if (armed.firstReply <= index) {
      fault = armed.fault;
      return true;
    }
  }
  return false;
}

// Called under mutex_ for each request addressed to this station.
void DriveSim::logRequest(const uint8_t* request, int length) {
  LoggedRequest entry;
  entry.at = std::chrono::steady_clock::now();
  entry.function = request[1];
  auto word = [&](int at) { return static_cast<uint16_t>(request[at] << 8 | request[at + 1]); };
  if (length >= 6) entry.first = word(2);
  if (entry.function == 0x06 && length >= 6) {
    entry.count = 1;
    entry.values = {word(4)};
  } else if (length >= 6) {
    entry.count = word(4);
  }
  if (entry.function == 0x10)
    for (int k = 0; k < entry.count && 7 + 2 * k + 1 < length - 2; ++k) entry.values.push_back(word(7 + 2 * k));
  if (log_.size() >= kRequestLogLimit) log_.pop_front();
  log_.push_back(std::move(entry));
}

void DriveSim::tick() {
  auto now = std::chrono::steady_clock::now();
  double dt = std::chrono::duration<double>(now - lastTick_).count();
  lastTick_ = now;
  advance(dt);
}

// Called under mutex_ on every tick and before each request; see drivesim.h.
void DriveSim::advance(double dt) {
  motor_.advance(registers(), dt);
  step_.advance(registers(), dt);
  recorder_.advance(registers(), dt);
  moveFreeRegisters(dt);
  applyPins();
}

// Called under mutex_ after a write has been stored; see drivesim.h.
void DriveSim::afterWrite(int first, int count) {
  memory_.afterWrite(asMap(mapping_)->tab_registers, first, count);
  for (int r = first; r < first + count && r < kCount; ++r) runCommand(r);
}

void DriveSim::runCommand(int reg) {
  uint16_t* regs = asMap(mapping_)->tab_registers;
  if (memory_.runCommand(regs, reg)) return;
  uint16_t value = regs[reg];
  switch (reg) {
    case kCmdClearFaults:
      if (value == 1) {
        std::fill(regs + kFaultHistory, regs + kFaultHistory + kFaultRecords * kFaultRecordWords, 0);
        regs[kAlarm] = 0;
        regs[reg] = 0;
      }
      break;
    case kMotionCmd:
    case kDemoFlag:
      motor_.written(regs, reg);
      break;
    case kCurrentStep:
      step_.written(regs);
      break;
    case kScopeFlag:
      if (value == 1) recorder_.start(regs);
      break;
    default:
      break;
  }
}

void DriveSim::setRecorderNeverFinishes(bool never) {
  std::lock_guard g(mutex_);
  recorder_.setNeverFinishes(never);
}

}  // namespace drivesim
