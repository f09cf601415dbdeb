// The drive's parameter memory: the working set in registers 0..1099, its EEPROM copy, and the
// identity words 1..5 that no write changes.
#pragma once

#include <cstdint>
#include <vector>

namespace drivesim {

// The parameter defaults of registers 0..1099 as the program's descriptor tables give them.
std::vector<uint16_t> TableDefaults();

class ParameterMemory {
 public:
  // The working set in `regs` holds the drive's parameters as it leaves the factory: they become
  // the EEPROM copy, and words 1..5 the identity. `defaults` is what a factory reset restores.
  void init(uint16_t* regs, const std::vector<uint16_t>& defaults);
  // After a write of registers first..first+count-1 has been stored: the identity stays.
  void afterWrite(uint16_t* regs, int first, int count) const;
  // Runs the parameter-memory command written to `reg` (save 1200, factory reset 1202, clear
  // multi-turn data 1205, clear encoder error 1206, reset 1207); false when `reg` is none.
  bool runCommand(uint16_t* regs, int reg);
  // Power-up and reset: the working set is loaded from the EEPROM copy.
  void load(uint16_t* regs) const;
  uint16_t eepromWord(int reg) const;

 private:
  void putIdentity(uint16_t* regs) const;
  std::vector<uint16_t> eeprom_;
  std::vector<uint16_t> factory_;
  uint16_t identity_[5] = {};
};

}  // namespace drivesim
