// The driver-state panel: the drive's status block, read once per tick of the main window's
// driver-state timer and shown as values, input and output LEDs, encoder alarm LEDs and the
// alarm ring. The toolbar switches the timer on; closing the panel and every failed tick switch
// it off. What the panel shows is dimmed whenever it is not the drive's state just read: before
// the first good tick, and from a failed tick (or a tick without a link) to the next good one.
#include <cstdint>
#include <cstdio>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "status/status.h"

int DrvInfoPanel = 0;

namespace {

// Firmware newer than this has input bits 7 and 8 and output bits 3 to 5.
constexpr int kGateVersion = 200;

// The LED of each bit of the input word (1319) and of the output word (1320). The bits after
// the first kUngatedInputs / kUngatedOutputs are the ones older firmware lacks.
constexpr int kInputLeds[] = {DRVINFO_DI_BIT0, DRVINFO_DI_BIT1, DRVINFO_DI_BIT2, DRVINFO_DI_BIT3, DRVINFO_DI_BIT4,
                              DRVINFO_DI_BIT5, DRVINFO_DI_BIT6, DRVINFO_DI_BIT7, DRVINFO_DI_BIT8};
constexpr int kOutputLeds[] = {DRVINFO_DO_BIT0, DRVINFO_DO_BIT1, DRVINFO_DO_BIT2,
                               DRVINFO_DO_BIT3, DRVINFO_DO_BIT4, DRVINFO_DO_BIT5};
constexpr int kUngatedInputs = 7;
constexpr int kUngatedOutputs = 3;
// The drive's firmware and the panel file agree on these numbers; older panels are laid out
// around them.
static_assert(DRVINFO_DI_BIT0 == 2 && DRVINFO_DI_BIT5 == 7 && DRVINFO_DI_BIT6 == 10 && DRVINFO_DI_BIT7 == 9 &&
              DRVINFO_DI_BIT8 == 8);
static_assert(DRVINFO_DO_BIT0 == 11 && DRVINFO_DO_BIT1 == 12 && DRVINFO_DO_BIT2 == 16 && DRVINFO_DO_BIT3 == 15 &&
              DRVINFO_DO_BIT4 == 14 && DRVINFO_DO_BIT5 == 13);

// The LEDs of the encoder status word, by bit; bits 20, 21 and 23..31 have none.
struct EncoderLed {
  int bit;
  int led;
};
constexpr EncoderLed kEncoderLeds[] = {
    {0, DRVINFO_ENC_BIT0},   {1, DRVINFO_ENC_BIT1},   {2, DRVINFO_ENC_BIT2},   {3, DRVINFO_ENC_BIT3},
    {4, DRVINFO_ENC_BIT4},   {5, DRVINFO_ENC_BIT5},   {6, DRVINFO_ENC_BIT6},   {7, DRVINFO_ENC_BIT7},
    {8, DRVINFO_ENC_BIT8},   {9, DRVINFO_ENC_BIT9},   {10, DRVINFO_ENC_BIT10}, {11, DRVINFO_ENC_BIT11},
    {12, DRVINFO_ENC_BIT12}, {13, DRVINFO_ENC_BIT13}, {14, DRVINFO_ENC_BIT14}, {15, DRVINFO_ENC_BIT15},
    {16, DRVINFO_ENC_BIT16}, {17, DRVINFO_ENC_BIT17}, {18, DRVINFO_ENC_BIT18}, {19, DRVINFO_ENC_BIT19},
    {22, DRVINFO_ENC_BIT22}};
static_assert(DRVINFO_ENC_BIT0 == 58 && DRVINFO_ENC_BIT18 == 40 && DRVINFO_ENC_BIT19 == 39 && DRVINFO_ENC_BIT22 == 38);

// How a register of the status block reaches its value indicator.
enum class Taken { Unsigned16, Signed16, Joined32 };
struct ShownValue {
  int control;
  int reg;
  Taken taken;
};
// In the order the panel is updated: these first, then the signal LEDs, then kLaterValues.
constexpr ShownValue kFirstValues[] = {
    {DRVINFO_RUN_STATE, REG_RUN_STATE, Taken::Unsigned16},
    {DRVINFO_MOTOR_SPEED, REG_MOTOR_SPEED, Taken::Signed16},
    {DRVINFO_COMMAND_SPEED, REG_COMMAND_SPEED, Taken::Signed16},
    {DRVINFO_MOTOR_TORQUE, REG_MOTOR_TORQUE, Taken::Signed16},
    {DRVINFO_COMMAND_TORQUE, REG_COMMAND_TORQUE, Taken::Signed16},
    {DRVINFO_RUN_CURRENT, REG_RUN_CURRENT, Taken::Signed16},
    {DRVINFO_POS_CMD_COUNT, REG_POS_CMD_COUNT, Taken::Joined32},
    {DRVINFO_FEEDBACK_PULSES, REG_FEEDBACK_PULSES, Taken::Joined32},
    {DRVINFO_POS_DEVIATION, REG_POS_DEVIATION, Taken::Joined32},
    {DRVINFO_POS_CMD_SPEED, REG_POS_CMD_SPEED, Taken::Signed16},
    {DRVINFO_POS_CMD_FREQ, REG_POS_CMD_FREQ, Taken::Signed16},
};
constexpr ShownValue kLaterValues[] = {
    {DRVINFO_MECH_ANGLE, REG_MECH_ANGLE, Taken::Joined32},
    {DRVINFO_ELEC_ANGLE, REG_ELEC_ANGLE, Taken::Unsigned16},
};

constexpr int kAlarmColour = 0xFF0000;
constexpr int kNoAlarmColour = 0xC0C0C0;

const char* const kLinkLostLine = "通讯中断";

// A 32-bit value of two registers, low word first, joined without signed overflow and passed on
// as the 32-bit integer whose bits it is.
int32_t joined(uint16_t low, uint16_t high) {
  return static_cast<int32_t>(static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16);
}

// Words of the block by register number.
class StatusBlock {
 public:
  explicit StatusBlock(const uint16_t* words) : words_(words) {}
  uint16_t operator[](int reg) const { return words_[reg - REG_DRIVE_STATE]; }

 private:
  const uint16_t* words_;
};

void showValues(const StatusBlock& block, const ShownValue* values, int count) {
  for (int i = 0; i < count; ++i) {
    const ShownValue& v = values[i];
    int value = 0;
    switch (v.taken) {
      case Taken::Unsigned16: value = block[v.reg]; break;
      case Taken::Signed16: value = static_cast<int16_t>(block[v.reg]); break;
      case Taken::Joined32: value = joined(block[v.reg], block[v.reg + 1]); break;
    }
    SetCtrlVal(DrvInfoPanel, v.control, value);
  }
}

void showBits(uint32_t word, const int* leds, int count) {
  for (int bit = 0; bit < count; ++bit) SetCtrlVal(DrvInfoPanel, leds[bit], static_cast<int>(word >> bit & 1));
}

bool newFirmware() { return MBReg[REG_DSP_VERSION] > kGateVersion; }

// Whether the panel shows the state of the last tick, which succeeded.
bool showsReading = false;

// Dims every value, LED and the alarm ring while the panel shows no reading; the LEDs of signals
// the firmware lacks stay dimmed either way.
void showReadingState(bool reading) {
  showsReading = reading;
  const int dimmed = reading ? 0 : 1;
  for (const ShownValue& v : kFirstValues) SetCtrlAttribute(DrvInfoPanel, v.control, ATTR_DIMMED, dimmed);
  for (const ShownValue& v : kLaterValues) SetCtrlAttribute(DrvInfoPanel, v.control, ATTR_DIMMED, dimmed);
  for (const EncoderLed& e : kEncoderLeds) SetCtrlAttribute(DrvInfoPanel, e.led, ATTR_DIMMED, dimmed);
  for (int control : {DRVINFO_BUS_VOLTAGE, DRVINFO_ALARM}) SetCtrlAttribute(DrvInfoPanel, control, ATTR_DIMMED, dimmed);
  const int gated = reading && newFirmware() ? 0 : 1;
  for (int bit = 0; bit < static_cast<int>(std::size(kInputLeds)); ++bit)
    SetCtrlAttribute(DrvInfoPanel, kInputLeds[bit], ATTR_DIMMED, bit < kUngatedInputs ? dimmed : gated);
  for (int bit = 0; bit < static_cast<int>(std::size(kOutputLeds)); ++bit)
    SetCtrlAttribute(DrvInfoPanel, kOutputLeds[bit], ATTR_DIMMED, bit < kUngatedOutputs ? dimmed : gated);
}

// A code the ring does not list gets an item of its own, once; it stays until the program ends.
void showAlarm(uint16_t code) {
  if (code == 0) {
    SetCtrlAttribute(DrvInfoPanel, DRVINFO_ALARM, ATTR_TEXT_BGCOLOR, kNoAlarmColour);
    SetCtrlVal(DrvInfoPanel, DRVINFO_ALARM, 0);
    return;
  }
  SetCtrlAttribute(DrvInfoPanel, DRVINFO_ALARM, ATTR_TEXT_BGCOLOR, kAlarmColour);
  int index = -1;
  GetIndexFromValue(DrvInfoPanel, DRVINFO_ALARM, &index, static_cast<int>(code));
  if (index < 0) {
    char label[16];
    std::snprintf(label, sizeof label, "AL.%d", code);
    InsertListItem(DrvInfoPanel, DRVINFO_ALARM, -1, label, static_cast<int>(code));
  }
  SetCtrlVal(DrvInfoPanel, DRVINFO_ALARM, static_cast<int>(code));
}

void showState(const StatusBlock& block) {
  showValues(block, kFirstValues, std::size(kFirstValues));
  // The gated LEDs stay as SetupInfoPanel left them while the firmware lacks their signals.
  const bool all = newFirmware();
  showBits(block[REG_DI_STATE], kInputLeds, all ? std::size(kInputLeds) : kUngatedInputs);
  showBits(block[REG_DO_STATE], kOutputLeds, all ? std::size(kOutputLeds) : kUngatedOutputs);
  showValues(block, kLaterValues, std::size(kLaterValues));
  SetCtrlVal(DrvInfoPanel, DRVINFO_BUS_VOLTAGE, block[REG_BUS_VOLTAGE] * 0.1);
  const uint32_t encoder = static_cast<uint32_t>(joined(block[REG_ENCODER_STATUS], block[REG_ENCODER_STATUS + 1]));
  for (const EncoderLed& e : kEncoderLeds) SetCtrlVal(DrvInfoPanel, e.led, static_cast<int>(encoder >> e.bit & 1));
  showAlarm(block[REG_ALARM_CODE]);
  if (!showsReading) showReadingState(true);
}

void timerOff() { SetCtrlAttribute(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED, 0); }

// Ends the refresh after a failed tick.
int stopRefresh(const char* line) {
  if (line) ConsoleLine(line);
  timerOff();
  showReadingState(false);
  return -1;
}

void closePanel() {
  timerOff();
  HidePanel(DrvInfoPanel);
}

}  // namespace

void InitDrvInfoPanel() {
  DrvInfoPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_DRVINFO);
  showReadingState(false);  // nothing has been read yet
}

void SetupInfoPanel() { showReadingState(showsReading); }

int GetDrvInfo(int, int, int event, void*, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  if (ComConnected != 1) return stopRefresh(NO_LINK_LINE);
  uint16_t words[REG_DRIVE_STATE_COUNT];
  MbResult result = MBERR_OK;
  {
    BusClaim bus(BUS_BUSY_LINE, BUS_WAIT_DELAY_TIMER);
    if (!bus) return stopRefresh(nullptr);
    // The wait for the bus processes events: the link may have been closed meanwhile.
    if (ComConnected != 1) return stopRefresh(NO_LINK_LINE);
    const uint16_t station = RefreshSlaveAddr();
    // The words come from this reply, not from MBReg, where the monitor's thread may store a
    // later reply's words between our two halves of a 32-bit value.
    result = MB_Read_Thread(ComPortNum, station, REG_DRIVE_STATE,
                            REG_DRIVE_STATE_COUNT, words);
  }
  // The error text first, so that the line below it stands above it.
  if (MbReportResult(result) != MBERR_OK) return stopRefresh(kLinkLostLine);
  showState(StatusBlock(words));
  return 0;
}
TORVEXA_CALLBACK(GetDrvInfo);

int closeDrvInfo(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) closePanel();
  return 0;
}
TORVEXA_CALLBACK(closeDrvInfo);

// The window's close box closes the panel as its close button does.
int DrvInfoPanelCB(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) closePanel();
  return 0;
}
TORVEXA_CALLBACK(DrvInfoPanelCB);
