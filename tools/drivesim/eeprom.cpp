/*
 * Keeps the drive's parameter memory: a factory set and an EEPROM copy held beside the live
 * register image. presetRegisters calls init once to take both snapshots. afterWrite puts the
 * identity words back whenever a write touches them. runCommand serves the save, factory-reset,
 * multiturn-clear, encoder-error-clear and soft-reset commands, clearing each command register
 * once it has run. load copies the EEPROM set over the working registers, as restart and both
 * resets do.
 */
#include "tools/drivesim/eeprom.h"

#include <algorithm>

#include "drive/pa_table.h"
#include "tools/drivesim/drivesim.h"
#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;

constexpr uint16_t kMultiturnErrorBit = 1u << 8;

}  // namespace

std::vector<uint16_t> TableDefaults() {
  std::vector<uint16_t> words(kParamCount);
  for (int r = 0; r < kParamCount; ++r) words[r] = ParamDefault(r);
  return words;
}

void ParameterMemory::init(uint16_t* regs, const std::vector<uint16_t>& defaults) {
  // The identity words come from regs, where presetRegisters has already put the model code and
  // firmware, so the factory set keeps them too.
  std::copy_n(regs + kIdentityFirst, kIdentityCount, identity_);
  factory_.assign(kParamCount, 0);
  std::copy_n(defaults.begin(), std::min<size_t>(defaults.size(), kParamCount), factory_.begin());
  putIdentity(factory_.data());
  eeprom_.assign(regs, regs + kParamCount);
  regs[kMultiturnData] = 3;  // the motor has turned a few times since the encoder was set
}

void ParameterMemory::putIdentity(uint16_t* regs) const { std::copy_n(identity_, kIdentityCount, regs + kIdentityFirst); }

void ParameterMemory::afterWrite(uint16_t* regs, int first, int count) const {
  // Any overlap restores the whole identity block, so the identity words read back unchanged after
  // a write.
  if (first < kIdentityFirst + kIdentityCount && first + count > kIdentityFirst) putIdentity(regs);
}

void ParameterMemory::load(uint16_t* regs) const {
  if (!eeprom_.empty()) std::copy(eeprom_.begin(), eeprom_.end(), regs);
}

uint16_t ParameterMemory::eepromWord(int reg) const {
  return reg >= 0 && reg < static_cast<int>(eeprom_.size()) ? eeprom_[reg] : 0;
}

bool ParameterMemory::runCommand(uint16_t* regs, int reg) {
  constexpr int kCommands[] = {kCmdSave, kCmdFactoryReset, kCmdClearMultiturn, kCmdClearEncoderError, kCmdSoftReset};
  if (std::find(std::begin(kCommands), std::end(kCommands), reg) == std::end(kCommands)) return false;
  // Other values still return true, so DriveSim::runCommand takes no further action for this
  // register.
  if (regs[reg] != 1) return true;  // a command runs when 1 is written to it
  switch (reg) {
    case kCmdSave:
      eeprom_.assign(regs, regs + kParamCount);
      break;
    case kCmdFactoryReset:
      // The EEPROM copy and the working set both become the factory defaults, identity words
      // included.
      eeprom_ = factory_;
      load(regs);
      break;
    case kCmdClearMultiturn:
      std::fill_n(regs + kMultiturnData, kMultiturnWords, 0);
      regs[kEncoderStatus] &= static_cast<uint16_t>(~kMultiturnErrorBit);
      break;
    case kCmdClearEncoderError:
      regs[kEncoderStatus] = regs[kEncoderStatus + 1] = 0;
      break;
    default:  // kCmdSoftReset
      load(regs);
      break;
  }
  regs[reg] = 0;  // the command has run
  return true;
}

void DriveSim::restart() {
  std::lock_guard g(mutex_);
  memory_.load(registers());
}

}  // namespace drivesim
