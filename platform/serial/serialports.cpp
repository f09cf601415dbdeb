#include "platform/serialports.h"
#include "platform/utility.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPortNumber = 999;  // the port name carries at most three digits
// 999 lines of a number and a device path fit many times over.
constexpr std::size_t kMaxStateFileBytes = 1 << 20;

std::mutex guard;
std::map<std::string, int> assigned;  // device path -> port number, under guard

fs::path stateFile() {
  if (const char* explicitPath = std::getenv("TORVEXA_PORTS_STATE"); explicitPath && *explicitPath)
    return explicitPath;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return fs::path(xdg) / "torvexa" / "ports";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "state" / "torvexa" / "ports";
  return {};
}

// Lines "number path". Numbers already taken in memory win over the file, so that a number
// once shown in this process never changes. The file is read like the settings file: a regular
// file of a bounded size only, so a FIFO or a link to a device in its place neither stalls the
// port scan nor fills the memory; such a file is ignored (and replaced at the next save).
void loadAssignments() {
  fs::path file = stateFile();
  if (file.empty()) return;
  std::string content;
  if (ReadSmallRegularFile(file.c_str(), kMaxStateFileBytes, &content) != 0) return;
  std::istringstream in(content);
  std::string line;
  std::set<int> taken;
  for (auto& [path, number] : assigned) taken.insert(number);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int number = 0;
    std::string path;
    if (!(fields >> number) || !std::getline(fields >> std::ws, path) || path.empty()) continue;
    if (number < 1 || number > kMaxPortNumber || assigned.count(path) || taken.count(number)) continue;
    assigned[path] = number;
    taken.insert(number);
  }
}

void saveAssignments() {
  fs::path file = stateFile();
  if (file.empty()) return;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string text;
  for (auto& [path, number] : assigned) text += std::to_string(number) + ' ' + path + '\n';
  // The state file is the program's own: something other than a file in its place (a FIFO, a
  // link to a device), which the replacement leaves alone, is removed to make room for it.
  struct stat st;
  if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ::unlink(file.c_str());
  ReplaceFileContents(file.c_str(), text);  // whole or not at all; a failure keeps the numbers in memory only
}

std::string readFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// ttyS entries exist for every possible UART; only those the kernel found hardware for
// (a UART type other than 0, "unknown") are real ports.
std::vector<std::string> realSerialDevices() {
  std::vector<std::string> devices;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
    std::string name = entry.path().filename().string();
    if (startsWith(name, "ttyS")) {
      if (!fs::exists(entry.path() / "device", ec)) continue;
      if (fs::exists(entry.path() / "type", ec) && readFirstLine(entry.path() / "type") == "0") continue;
    } else if (!startsWith(name, "ttyUSB") && !startsWith(name, "ttyACM")) {
      continue;
    }
    fs::path dev = fs::path("/dev") / name;
    if (fs::exists(dev, ec)) devices.push_back(dev.string());
  }
  std::sort(devices.begin(), devices.end());
  return devices;
}

std::vector<std::string> configuredDevices() {
  std::vector<std::string> devices;
  const char* list = std::getenv("TORVEXA_PORTS");
  if (!list) return devices;
  std::stringstream paths(list);
  std::string path;
  std::error_code ec;
  while (std::getline(paths, path, ':'))
    if (!path.empty() && fs::exists(path, ec)) devices.push_back(path);
  return devices;
}

int firstFreeNumber() {
  std::set<int> taken;
  for (auto& [path, number] : assigned) taken.insert(number);
  for (int n = 1; n <= kMaxPortNumber; ++n)
    if (!taken.count(n)) return n;
  return 0;
}

}  // namespace

std::vector<SerialPortEntry> ScanSerialPorts() {
  std::vector<std::string> present = realSerialDevices();
  for (auto& path : configuredDevices())
    if (std::find(present.begin(), present.end(), path) == present.end()) present.push_back(path);

  std::lock_guard g(guard);
  loadAssignments();
  bool changed = false;
  std::vector<SerialPortEntry> entries;
  for (auto& path : present) {
    auto it = assigned.find(path);
    if (it == assigned.end()) {
      int number = firstFreeNumber();
      if (number == 0) continue;  // every number is taken: the device cannot be offered
      it = assigned.emplace(path, number).first;
      changed = true;
    }
    entries.push_back({it->second, path});
  }
  if (changed) saveAssignments();
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
  return entries;
}

std::string SerialPortDevice(int number) {
  std::lock_guard g(guard);
  loadAssignments();
  for (auto& [path, n] : assigned)
    if (n == number) return path;
  return {};
}
