// The port-number state file: whatever it holds, the scan numbers every device, each number
// once, within 1..999, and finds the device again by its number.
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/serialports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string state = fuzz::TempPath("ports"), a = fuzz::TempPath("ttyA"), b = fuzz::TempPath("ttyB");
  static bool once = [] {
    fuzz::WriteFile(a, nullptr, 0);
    fuzz::WriteFile(b, nullptr, 0);
    setenv("TORVEXA_PORTS_STATE", state.c_str(), 1);
    setenv("TORVEXA_PORTS", (a + ":" + b).c_str(), 1);
    return true;
  }();
  (void)once;
  fuzz::WriteFile(state, data, size);
  std::set<int> numbers;
  for (const SerialPortEntry& e : ScanSerialPorts()) {
    if (e.number < 1 || e.number > 999) fuzz::Fail("a port number outside 1..999");
    if (!numbers.insert(e.number).second) fuzz::Fail("two devices share a port number");
    if (SerialPortDevice(e.number) != e.device) fuzz::Fail("a port number does not lead back to its device");
  }
  return 0;
}
