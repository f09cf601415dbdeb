// The serial-port list: which device paths the system offers and their stable port numbers.
//
// The list holds the real serial devices (/dev/ttyS* that are real UARTs, /dev/ttyUSB*,
// /dev/ttyACM*) and the paths named in the environment variable TORVEXA_PORTS, separated by
// ':' (pseudo-terminals, for example a simulated drive). Each device path keeps its port
// number across rescans and restarts: the numbers are kept in a small state file,
// $TORVEXA_PORTS_STATE if set, else $XDG_STATE_HOME/torvexa/ports, else
// ~/.local/state/torvexa/ports. When the file cannot be written the numbers still hold for
// the life of the process.
#pragma once

#include <string>
#include <vector>

struct SerialPortEntry {
  int number;          // 1..999
  std::string device;  // for example /dev/ttyUSB0
};

// Scans the system; entries sorted by number. Assigns and stores numbers for new devices.
std::vector<SerialPortEntry> ScanSerialPorts();

// The device path of a port number from the assignments (without a rescan); empty when the
// number has never been given to a device.
std::string SerialPortDevice(int number);
