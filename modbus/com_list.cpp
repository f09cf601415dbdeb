// The serial ports for the connection dialog's port ring.
#include <cstdio>
#include <cstring>
#include <string>

#include "modbus/modbus.h"
#include "platform/serialports.h"

namespace {

// "COM<n> (<device>)", the device shortened from the front when the whole does not fit,
// so that the name still begins with the number and ends with the device's own name.
std::string portLabel(int number, const std::string& device) {
  std::string head = "COM" + std::to_string(number) + " (";
  size_t room = COM_NAME_SIZE - 1 - head.size() - 1;
  std::string shown = device.size() <= room ? device : "..." + device.substr(device.size() - (room - 3));
  return head + shown + ")";
}

}  // namespace

int GetComNum(char names[][COM_NAME_SIZE], int* numbers, int* count) {
  int found = 0;
  for (const SerialPortEntry& port : ScanSerialPorts()) {
    if (found == COM_LIST_MAX) break;  // the arrays hold no more; the rest are not offered
    std::snprintf(names[found], COM_NAME_SIZE, "%s", portLabel(port.number, port.device).c_str());
    numbers[found] = port.number;
    ++found;
  }
  *count = found;
  return 0;
}
