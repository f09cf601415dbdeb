// The test panel's tuning parameters: loading the panel, refreshing it from the drive when the
// toolbar opens it, writing one parameter with a read-back, writing the 32-bit position command,
// reading the command block, and hiding the panel.
#include <cstdint>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/params.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/motion.h"
#include "scope/scope.h"

int ScopePanel = 0;

const ScopeParam ScopeParamMap[SCOPE_PARAM_COUNT] = {
    {SCOPE_MOTION_ALGORITHM, REG_MOTION_ALGORITHM}, {SCOPE_CONTROL_MODE, REG_CONTROL_MODE},
    {SCOPE_DI1_LOGIC, REG_DI1_LOGIC},               {SCOPE_CUR_LOOP_KP, REG_CUR_LOOP_KP},
    {SCOPE_CUR_LOOP_TI, REG_CUR_LOOP_TI},           {SCOPE_TORQUE_SET, REG_TORQUE_SET},
    {SCOPE_CUR_CMD_FILTER1, REG_CUR_CMD_FILTER1},   {SCOPE_CUR_FB_FILTER1, REG_CUR_FB_FILTER1},
    {SCOPE_VEL_LOOP_GAIN1, REG_VEL_LOOP_GAIN1},     {SCOPE_VEL_LOOP_INT1, REG_VEL_LOOP_INT1},
    {SCOPE_VEL_LOOP_GAIN2, REG_VEL_LOOP_GAIN2},     {SCOPE_VEL_ANTISAT_KC1, REG_VEL_ANTISAT_KC1},
    {SCOPE_VEL_LOOP_INT2, REG_VEL_LOOP_INT2},       {SCOPE_START_DIRECTION, REG_START_DIRECTION},
    {SCOPE_MOTION_TEST_ACTIVE, REG_MOTION_TEST_ACTIVE}, {SCOPE_SPEED_CMD_SOURCE, REG_SPEED_CMD_SOURCE},
    {SCOPE_VEL_FF_GAIN, REG_VEL_FF_GAIN},           {SCOPE_VEL_FF_FILTER, REG_VEL_FF_FILTER},
    {SCOPE_VEL_ANTISAT_KC2, REG_VEL_ANTISAT_KC2},   {SCOPE_VEL_FB_LPF1, REG_VEL_FB_LPF1},
    {SCOPE_VEL_FB_LPF2, REG_VEL_FB_LPF2},           {SCOPE_POS_LOOP_GAIN1, REG_POS_LOOP_GAIN1},
    {SCOPE_POS_LOOP_GAIN2, REG_POS_LOOP_GAIN2},     {SCOPE_TORQUE_FF_GAIN, REG_TORQUE_FF_GAIN},
    {SCOPE_TORQUE_FF_FILTER, REG_TORQUE_FF_FILTER}, {SCOPE_POS_CMD_SOURCE, REG_POS_CMD_SOURCE},
    {SCOPE_DEBUG_SPEED, REG_DEBUG_SPEED},           {SCOPE_DEBUG_ACC_TIME, REG_DEBUG_ACC_TIME},
    {SCOPE_DEBUG_DEC_TIME, REG_DEBUG_DEC_TIME},     {SCOPE_MOTION_TIMES, REG_MOTION_TIMES},
    {SCOPE_DEMO_DELAY, REG_DEMO_DELAY},
};

int ScopeParamRegister(int control) {
  for (const ScopeParam& p : ScopeParamMap)
    if (p.control == control) return p.reg;
  return -1;
}

namespace {

// The anti-saturation gains and the choice of algorithm exist only up to this firmware.
constexpr int kLastFirmwareWithAntiSaturation = 200;
constexpr int kFirmwareRuleControls[] = {SCOPE_MOTION_ALGORITHM, SCOPE_VEL_ANTISAT_KC1, SCOPE_VEL_ANTISAT_KC2};

// Built-in items of the graph's context menu that the scope does without.
constexpr int kHiddenGraphMenuItems[] = {-9, -10, -11, -18};

// A signed 32-bit drive value from its two words, joined without signed overflow.
int32_t JoinWords(uint16_t low, uint16_t high) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
}

void ApplyFirmwareRule() {
  const bool offered = MBReg[REG_DSP_VERSION] <= kLastFirmwareWithAntiSaturation;
  for (int control : kFirmwareRuleControls) {
    SetCtrlAttribute(ScopePanel, control, ATTR_VISIBLE, offered ? 1 : 0);
    SetCtrlAttribute(ScopePanel, control, ATTR_DIMMED, offered ? 0 : 1);
  }
}

void HideTestPanel() {
  // A held jog or a running demo must not go on unseen behind a hidden panel.
  StopTestMotion();
  HidePanel(ScopePanel);
}

}  // namespace

void initTestPanel() {
  ScopePanel = LoadPanel(MainPanel, UIR_FILE, PANEL_SCOPE);
  for (int item : kHiddenGraphMenuItems) HideBuiltInCtrlMenuItem(ScopePanel, SCOPE_GRAPH, item);
  InitScopeCursors();
  ScopeKeepPanelAxisTitles();
  AddLinkWorker(Scope_StopSampling);
  if (ComConnected == 1) ReadAllRegFromDRV();
}

void UpdateScopePanel() {
  ReadAllRegFromDRV();
  ApplyFirmwareRule();
  if (ComConnected != 1) return;
  for (const ScopeParam& p : ScopeParamMap)
    if (p.control != SCOPE_DEMO_DELAY) SetCtrlVal(ScopePanel, p.control, MBReg[p.reg].load());
  SetCtrlVal(ScopePanel, SCOPE_POS_CMD, JoinWords(MBReg[REG_DEBUG_POS_CMD], MBReg[REG_DEBUG_POS_CMD + 1]));
  const bool commandBlockRead = Read1200Reg() == 0;
  SetCtrlVal(ScopePanel, SCOPE_DEMO_DELAY, MBReg[REG_DEMO_DELAY].load());
  // The toggle shows the drive's demo state only when it was just read from the drive.
  if (commandBlockRead) ShowDemoState(MBReg[REG_DEMO_FLAG] == 1 ? 1 : 0);
}

void ShowScopeParams(int first, int count) {
  for (const ScopeParam& p : ScopeParamMap)
    if (p.reg >= first && p.reg < first + count) SetCtrlVal(ScopePanel, p.control, MBReg[p.reg].load());
}

int Read1200Reg() {
  if (ComConnected != 1) return 0;
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  RefreshSlaveAddr();
  const MbResult result = MB_Read(ComPortNum, SlaveAddr, REG_CMD_BLOCK, REG_CMD_BLOCK_COUNT);
  return MbReportResult(result, true) == MBERR_OK ? 0 : -1;
}

int ParaSet(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  int shown = 0;
  GetCtrlVal(panel, control, &shown);
  const auto value = static_cast<uint16_t>(static_cast<uint32_t>(shown) & 0xFFFF);
  const int reg = ScopeParamRegister(control);
  if (reg < 0) return 0;
  RefreshSlaveAddr();
  if (MbReportResult(MB_WriteSigle(ComPortNum, SlaveAddr, reg, value)) != MBERR_OK) return 0;
  // Shows what the drive kept, which may differ from what was entered.
  if (MbReportResult(MB_Read(ComPortNum, SlaveAddr, reg, 1)) == MBERR_OK) SetCtrlVal(panel, control, MBReg[reg].load());
  return 0;
}
TORVEXA_CALLBACK(ParaSet);

int ParaSet32Bit(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  int shown = 0;
  GetCtrlVal(panel, control, &shown);
  if (control != SCOPE_POS_CMD) return 0;
  const auto value = static_cast<uint32_t>(shown);
  RefreshSlaveAddr();
  // A high word sent after a failed low word would pair it with whatever low word the drive
  // holds: stop at the first failure, whose text tells the engineer.
  if (MbReportResult(MB_WriteSigle(ComPortNum, SlaveAddr, REG_DEBUG_POS_CMD, value & 0xFFFF)) != MBERR_OK) return 0;
  MbReportResult(MB_WriteSigle(ComPortNum, SlaveAddr, REG_DEBUG_POS_CMD + 1, value >> 16));
  return 0;
}
TORVEXA_CALLBACK(ParaSet32Bit);

int closeScopepanel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HideTestPanel();
  return 0;
}
TORVEXA_CALLBACK(closeScopepanel);

int TEST_SCOPECB(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HideTestPanel();
  return 0;
}
TORVEXA_CALLBACK(TEST_SCOPECB);
