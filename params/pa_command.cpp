// The drive commands of the parameter panel: each writes 1 to one command register, then, after
// the drive has had time to act, the whole parameter set is read again.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_private.h"
#include "params/params.h"
#include "platform/userint.h"

namespace {

struct DriveCommand {
  int control;
  int reg;
  const char* line;  // console line, English in both languages
};

constexpr DriveCommand kCommands[] = {
    {PARA_SAVE_EEPROM, REG_CMD_SAVE, "Save the parameters to the driver"},
    {PARA_FACTORY_RESET, REG_CMD_FACTORY_RESET, "Restore factory Settings and save to EEPROM"},
    {PARA_CLR_MULTITURN, REG_CMD_CLR_MULTITURN, "Clear multi - turn values and Error"},
    {PARA_CLR_ENC_ERR, REG_CMD_CLR_ENC_ERR, "Clear multi - turn Error"},
    {PARA_SOFT_RESET, REG_CMD_SOFT_RESET, "Software reset"},
};

// The time the drive needs to carry out a command before its parameters are read again.
constexpr double kCommandSettleSeconds = 4.0;

// The Yes/No question before a command that cannot be undone.
bool Confirmed(const char* english, const char* chinese) {
  const char* title = LangText("Tips", "提示信息");
  return MessageBoxA(nullptr, LangText(english, chinese), title, MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

bool ConfirmedIfAsked(int control) {
  if (control == PARA_SOFT_RESET) return Confirmed("Whether to reset the drive software？", "确认对驱动器进行软件复位？");
  // A factory reset wipes every tuned parameter: it is asked like the reset.
  if (control == PARA_FACTORY_RESET)
    return Confirmed("Whether to restore the factory settings? Every parameter of the drive is set back to its default.",
                     "确认恢复出厂设置？驱动器的全部参数将恢复为默认值。");
  return true;
}

}  // namespace

int EEPROM_CB(int, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [control](const DriveCommand& c) { return c.control == control; });
  if (command == std::end(kCommands)) return 0;
  // Held until the re-read has ended, so that no other operation of the panel interleaves.
  BusClaim bus("Bus busy, wait timeout,parameter not saved");
  if (!bus) return -1;
  RefreshSlaveAddr();
  if (!ConfirmedIfAsked(control)) return 0;
  const MbResult result =
      MB_WriteSigle(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(command->reg), 1);
  MbErrCode = result;
  ConsoleLine(command->line);
  // A command the drive never got needs no wait and no re-read.
  if (MbReportResult(result) != MBERR_OK) return 0;
  DelayWithEventProcessing(kCommandSettleSeconds);
  ShowParaPanel();
  return 0;
}
TORVEXA_CALLBACK(EEPROM_CB);
