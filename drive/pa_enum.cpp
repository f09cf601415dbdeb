#include "drive/pa_enum.h"

#include <cstddef>
#include <iterator>

#include "common/common.h"

namespace {

// Register 34, encoder type
constexpr const char* kEncoderTypeEn[] = {
    "0-ABZ-province line type  ", "1-Tamagawa Multi-turn", "2-Tamagawa Single-turn", "3-ABZ", "4-AB"
};
constexpr const char* kEncoderTypeCn[] = {"0-ABZ省线", "1-多摩川多圈绝对式", "2-多摩川单圈绝对式", "3-ABZ", "4-AB"};

// Register 54, swap of the A/B pulse outputs
constexpr const char* kAbSwapEn[] = {"0-A/B Normal", "1-A/B Swap"};
constexpr const char* kAbSwapCn[] = {"0-A/B 正常", "1-A/B 交换"};

// Register 57, polarity of the Z signal
constexpr const char* kZPolarityEn[] = {"0-Polarity Normal", "1-Polarity Invert"};
constexpr const char* kZPolarityCn[] = {"0-极性正常", "1-极性取反"};

// Register 100, control mode
constexpr const char* kControlModeEn[] = {
    "0-Location mode", "1-Speed mode", "2-Torque mode", "3-EtherCAT", "4-Speed-Torque",
    "5-Position - Speed", "6-Position - Torque", "7-Position -Speed-Torque"
};
constexpr const char* kControlModeCn[] = {
    "0-位置模式", "1-速度模式", "2-转矩模式", "3-EtherCAT", "4-速度-转矩", "5-位置-速度", "6-位置-转矩", "7-位置-速度-转矩"
};

// Register 101, direction
constexpr const char* kDirectionEn[] = {"0-Normal", "1-Direction take back"};
constexpr const char* kDirectionCn[] = {"0-正常", "1-方向取反"};

// Register 107, stop method at a position limit
constexpr const char* kLimitStopEn[] = {
    "0-Immediately turn off the power output", "1-Power output is closed after forced deceleration stops",
    "2-Maintain power output after forced deceleration stops"
};
constexpr const char* kLimitStopCn[] = {"0-立即关闭功率输出", "1-强制减速停止后关闭功率输出", "2-强制减速停止后保持功率输出"};

// Register 128, brake feedback detection
constexpr const char* kBrakeFeedbackEn[] = {"0-Detect", "1-Don't Detect"};
constexpr const char* kBrakeFeedbackCn[] = {"0-检测", "1-不检测"};

// Register 139, encoder wire-break detection (the same as register 128 but for the English text of value 1)
constexpr const char* kWireBreakEn[] = {"0-Detect", "1-Don't detect"};
// Its Chinese texts are those of register 128.

// Registers 140 and 324, over-travel (limit) inputs and position-error alarm
constexpr const char* kValidInvalidEn[] = {"0-Valid", "1-Invalid"};
constexpr const char* kValidInvalidCn[] = {"0-有效", "1-无效"};

// Registers 200, 202, 204, 206, 208, 210, 212, 214 and 216, function of the digital inputs DI1 to DI9
constexpr const char* kDiFunctionEn[] = {
    "0-Invalid", "1-Servo Enable", "2-Alarm clear", "3-Impulse command forbid", "4-Clear position error",
    "5-Positive limit", "6-Negative limit", "7-Gain switch", "8-Gear ratio switching",
    "9-Zero speed clamp", "10-Control mode 1", "11-Emergency stop", "12-Position command prohibition",
    "13-Step-by-step positional trigger", "14-Position/speed chart0", "15-Position/speed chart1",
    "16-Position/speed chart2", "17-Position/speed chart3", "18-Torque cmd direction",
    "19-Speed cmd direction", "20-Position the reverse", "21-Position table start",
    "22-Return to origin input", "23-Origin signal input", "24-USER1", "25-USER2", "26-USER3", "27-USER4",
    "28-USER5", "29-Control mode 2", "30-reserve", "31-reserve"
};
constexpr const char* kDiFunctionCn[] = {
    "0-无效", "1-伺服使能", "2-报警清除", "3-脉冲指令禁止", "4-清除位置误差", "5-正限位", "6-负限位", "7-增益切换", "8-齿轮比切换", "9-零速钳位",
    "10-控制模式选择1", "11-急停", "12-位置指令禁止", "13-步进位置量触发", "14-位置/速度表0", "15-位置/速度表1", "16-位置/速度表2",
    "17-位置/速度表3", "18-转矩指令反向", "19-速度指令反向", "20-位置反向", "21-位置表启动", "22-回原点输入", "23-原点信号输入", "24-USER1",
    "25-USER2", "26-USER3", "27-USER4", "28-USER5", "29-控制模式选择2", "30-保留", "31-保留"
};

// Registers 201, 203, 205, 207, 209, 211, 213, 215, 217 (logic of DI1 to DI9) and 233, 235, 237, 239, 241, 243 (logic of DO1 to DO6)
constexpr const char* kLogicEn[] = {"0-Normally open", "1-Normal close"};
constexpr const char* kLogicCn[] = {"0-常开", "1-常闭"};

// Registers 232, 234, 236, 238, 240 and 242, function of the digital outputs DO1 to DO6 (value 5 reads "5-Motor stop" in English but "5-保留", reserved, in Chinese)
constexpr const char* kDoFunctionEn[] = {
    "0-Brake output", "1-Alarm", "2-Position arrived output", "3-Speed arrived output", "4-Servo ready",
    "5-Motor stop", "6-Home complete", "7-reserve", "8-reserve", "9-reserve", "10-reserve", "11-reserve",
    "12-reserve", "13-Torque arrived output", "14-reserve", "15-Torque limited output", "16-reserve",
    "17-reserve", "18-reserve", "19-reserve", "20-reserve", "21-reserve", "22-reserve", "23-reserve",
    "24-reserve", "25-reserve", "26-reserve", "27-reserve", "28-reserve", "29-reserve", "30-reserve",
    "31-reserve"
};
constexpr const char* kDoFunctionCn[] = {
    "0-抱闸输出", "1-报警输出", "2-位置到达输出", "3-速度到达输出", "4-伺服准备好输出", "5-保留", "6-回零完成", "7-保留", "8-保留", "9-保留",
    "10-保留", "11-保留", "12-保留", "13-力矩到达输出", "14-保留", "15-转矩受限输出", "16-保留", "17-保留", "18-保留", "19-保留",
    "20-保留", "21-保留", "22-保留", "23-保留", "24-保留", "25-保留", "26-保留", "27-保留", "28-保留", "29-保留", "30-保留",
    "31-保留"
};

// Register 280, offset calibration of the analogue inputs
constexpr const char* kOffsetCalibrationEn[] = {
    "0-No calibration", "1-Calibration channel 1", "2-Calibration channel 2", "3-Calibration channel 1/2"
};
constexpr const char* kOffsetCalibrationCn[] = {"0-不校准", "1-校准通道1", "2-校准通道2", "3-校准通道1/2"};

// Register 281, dead-band handling of the analogue inputs
constexpr const char* kDeadbandEn[] = {
    "0-AI1 mode 0/AI2 mode 0", "1-AI1 mode 1/AI2 mode 0", "2-AI1 mode 0/AI2 mode 1",
    "3-AI1 mode 1/AI2 mode 1"
};
constexpr const char* kDeadbandCn[] = {
    "0-AI1方式0/AI2方式0", "1-AI1方式1/AI2方式0", "2-AI1方式0/AI2方式1", "3-AI1方式1/AI2方式1"
};

// Register 282, mapping of the limit inputs to bits 0 and 1 of CANopen object 60FD
constexpr const char* kLimitMappingEn[] = {
    "0-Bit0 P_limit/Bit1 N_limit", "1-Bit0 N_limit/Bit1 P_limit"
};
constexpr const char* kLimitMappingCn[] = {"0-Bit0正限位/Bit1负限位", "1-Bit0负限位/Bit1正限位"};

// Register 284, saving the zero point after homing
constexpr const char* kSaveZeroEn[] = {"0-Do not save", "1-save"};
constexpr const char* kSaveZeroCn[] = {"0-不保存", "1-保存"};

// Register 300, position command source
constexpr const char* kPosCmdSourceEn[] = {
    "0-Pulse command", "1-Step into the quantity", "2-Multisegment position instruction",
    "3-Debug position instruction", "4-Communication", "5-IO"
};
constexpr const char* kPosCmdSourceCn[] = {
    "0-脉冲指令", "1-步进量", "2-多段位置指令", "3-调试位置指令", "4-通讯指令", "5-IO"
};

// Register 302, external pulse command type
constexpr const char* kPulseTypeEn[] = {
    "0-Pulse rising edge", "1-Pulse falling edge", "2-CW/CCW", "3-QEP"
};
constexpr const char* kPulseTypeCn[] = {"0-脉冲上升沿", "1-脉冲下降沿", "2-CW/CCW", "3-QEP"};

// Register 323, position error while the servo is disabled
constexpr const char* kClearPosErrorEn[] = {
    "0-Disabled - clear position errors", "1-Disabled - position error not cleared"
};
constexpr const char* kClearPosErrorCn[] = {"0-不使能时-清除位置误差", "1-不使能时-不清除位置误差"};

// Register 340, homing enable
constexpr const char* kHomeActiveEn[] = {
    "0-Disables the return to the origin", "1-Input trigger a mechanical home move",
    "2-Input trigger a electrical home move", "3-The power-on automatic returns to zero",
    "4-Perform mechanical reset immediately", "5-Perform electrical reset immediately",
    "6-Take the current position as the origin"
};
constexpr const char* kHomeActiveCn[] = {
    "0-禁止原点复归", "1-通过IN端子触发机械回零", "2-通过IN端子触发电气回零", "3-上电自动机械回零", "4-立即进行机械回零", "5-立即进行电气回零", "6-以当前位置为原点"
};

// Register 341, homing method
constexpr const char* kHomeMethodEn[] = {
    "0-Forward-origin", "1-Negative-origin", "2-Forward-limit", "3-Negative-limit",
    "4-Forward-limiting position", "5-Negative-limiting position", "6-reserve", "7-reserve", "8-reserve",
    "9-reserve", "10-reserve", "11-reserve", "12-reserve", "13-reserve", "14-Forward-single turn position",
    "15-Negative-single turn position"
};
constexpr const char* kHomeMethodCn[] = {
    "0-正向-原点", "1-负向-原点", "2-正向-限位", "3-负向-限位", "4-正向-极限位置", "5-负向-极限位置", "6-保留", "7-保留", "8-保留", "9-保留",
    "10-保留", "11-保留", "12-保留", "13-保留", "14-正向-单圈位置", "15-负向-单圈位置"
};

// Register 348, homing action mode
constexpr const char* kHomeActionModeEn[] = {
    "0-mode0/null(Pulse)", "1-mode1/P_Home(Pulse)", "2-null/N_Home(Pulse)"
};
constexpr const char* kHomeActionModeCn[] = {"0-模式0/空(脉冲版)", "1-模式1/正向零点(脉冲版)", "2-空/负向零点(脉冲版)"};

// Register 349, home offset and limit handling during homing
constexpr const char* kHomeLimitActionEn[] = {
    "0-Coordinates.-Trigger again", "1-Offset-Trigger again", "2-Coordinates-Automatic reverse",
    "3-Offset-Automatic reverse"
};
constexpr const char* kHomeLimitActionCn[] = {"0-坐标-再次触发", "1-偏移-再次触发", "2-坐标-自动反向", "3-偏移-自动反向"};

// Register 400, speed command source
constexpr const char* kSpeedCmdSourceEn[] = {
    "0-Numbers given", "1-Speed table", "2-Debugging", "3-IO", "4-Analog control"
};
constexpr const char* kSpeedCmdSourceCn[] = {"0-数字给定", "1-速度表", "2-调试速度", "3-IO", "4-模拟量控制"};

// Register 402, analogue input channel of the speed command
constexpr const char* kAiChannelEn[] = {"0-AI1 channel", "1-AI2 channel"};
constexpr const char* kAiChannelCn[] = {"0-AI1通道", "1-AI2通道"};

// Register 465, motion test mode
constexpr const char* kMotionTestModeEn[] = {"0-reciprocating", "1-unidirectional operation"};
constexpr const char* kMotionTestModeCn[] = {"0-往复运行", "1-单向运行"};

// Register 466, start direction of the motion test
constexpr const char* kStartDirectionEn[] = {"0-Positive", "1-Negative"};
constexpr const char* kStartDirectionCn[] = {"0-正向", "1-反向"};

// Register 472, open-loop run command
constexpr const char* kOpenLoopRunEn[] = {
    "0-reserve", "1-reserve", "2-reserve", "3-Positive Run", "4-Negative Run", "5-reserve", "6-Stop"
};
constexpr const char* kOpenLoopRunCn[] = {"0-保留", "1-保留", "2-保留", "3-正转", "4-反转", "5-保留", "6-停止"};

// Register 475, locked-shaft run command
constexpr const char* kLockRunEn[] = {"0-Stop", "1-Start", "2-Runing"};
constexpr const char* kLockRunCn[] = {"0-停止", "1-启动", "2-运行"};

// Registers 500 and 501, torque command sources A and B
constexpr const char* kTorqueSourceABEn[] = {"0-Digital", "1-AI1", "2-AI2"};
constexpr const char* kTorqueSourceABCn[] = {"0-数字给定", "1-AI1", "2-AI2"};

// Register 502, torque command source
constexpr const char* kTorqueSourceEn[] = {
    "0-Torque Source A", "1-Torque Source B", "2-Torque Source A or B", "3-Communication(P05.20)",
    "4-USER1(P05.03)", "5-USER2(P05.04)", "6-USER3"
};
constexpr const char* kTorqueSourceCn[] = {
    "0-指令源A", "1-指令源B", "2-指令源A 或 B", "3-通讯源(P05.20)", "4-USER1(P05.03)", "5-USER2(P05.04)", "6-USER3"
};

// Register 512, speed limit source
constexpr const char* kSpeedLimitSourceEn[] = {"0-Inside Digital Setting", "1-External AI input"};
constexpr const char* kSpeedLimitSourceCn[] = {"0-内部设定", "1-外部模拟量"};

// Register 513, source of the V-LMT speed limit
constexpr const char* kVlmtSourceEn[] = {"0-AI1 Input", "1-AI2 Input"};
constexpr const char* kVlmtSourceCn[] = {"0-AI1 通道", "1-AI2 通道"};

// Register 524, stop mode in torque control
constexpr const char* kTorqueStopEn[] = {"0-freedom", "1-no processing"};
constexpr const char* kTorqueStopCn[] = {"0-自由", "1-不处理"};

// Register 525, start and stop of torque control by communication
constexpr const char* kTorqueCommStartStopEn[] = {
    "0-Shut down", "1-Positive turn", "2-Negative turn"
};
constexpr const char* kTorqueCommStartStopCn[] = {"0-停机", "1-正转", "2-反转"};

// Register 526, mode selection of torque control
constexpr const char* kTorqueModeEn[] = {"0-Mode0", "1-Mode1"};
constexpr const char* kTorqueModeCn[] = {"0-模式0", "1-模式1"};

// Register 640, motion control algorithm
constexpr const char* kMotionAlgorithmEn[] = {"0-Three-loop control", "1-PVIA"};
constexpr const char* kMotionAlgorithmCn[] = {"0-三环控制", "1-PVIA"};

// Register 669, P-PI switching mode (only value 0 carries its number)
constexpr const char* kPpiSwitchEn[] = {
    "0-Torque command", "Instruction speed", "reserve", "position error", "reserve"
};
constexpr const char* kPpiSwitchCn[] = {"0-转矩指令", "指令转速", "保留", "位置误差", "保留"};

// Register 677, velocity feedback source
constexpr const char* kVelocityFeedbackEn[] = {"0-Velocity observer", "1-Encoder feedback"};
constexpr const char* kVelocityFeedbackCn[] = {"0-速度观测器", "1-编码器反馈"};

// Registers 801 and 831, baud rates of the drive's RS485 and RS232 ports
constexpr const char* kBaudRateEn[] = {
    "0-4800", "1-9600", "2-19200", "3-38400", "4-57600", "5-115200"
};
constexpr const char* kBaudRateCn[] = {
    "0-4800", "1-9600", "2-19200", "3-38400", "4-57600", "5-115200"
};

// Registers 802 and 832, data formats of the drive's RS485 and RS232 ports (data bits, parity, stop bits)
constexpr const char* kDataFormatEn[] = {
    "0-8_N_1", "1-8_N_2", "2-8_E_1", "3-8_E_2", "4-8_O_1", "5-8_O_2"
};
constexpr const char* kDataFormatCn[] = {
    "0-8_N_1", "1-8_N_2", "2-8_E_1", "3-8_E_2", "4-8_O_1", "5-8_O_2"
};

// Register 806, CAN baud rate
constexpr const char* kCanBaudEn[] = {
    "0-20 Kbps", "1-50 Kbps", "2-100 Kbps", "3-125 Kbps", "4-250 Kbps", "5-500 Kbps", "6-1000 Kbps"
};
constexpr const char* kCanBaudCn[] = {
    "0-20 Kbps", "1-50 Kbps", "2-100 Kbps", "3-125 Kbps", "4-250 Kbps", "5-500 Kbps", "6-1000 Kbps"
};

// Registers 900 and 1000, run modes of the multi-segment position table and of the multi-segment speed table
constexpr const char* kSegmentRunModeEn[] = {"0-Single", "1-Repeat", "2-IN Port control"};
constexpr const char* kSegmentRunModeCn[] = {"0-单次运行", "1-循环运行", "2-IN 输入控制"};

// Register 903, time unit of the position table's wait times
constexpr const char* kWaitTimeUnitEn[] = {"0-Millsecond", "1-Second"};
constexpr const char* kWaitTimeUnitCn[] = {"0-毫秒", "1-秒"};

// Register 904, displacement type of the position table
constexpr const char* kDisplacementEn[] = {"0-Relative", "1-absolutely"};
constexpr const char* kDisplacementCn[] = {"0-相对位移", "1-绝对位移"};

// Register 1002, time unit of the speed table's running times (a signed 16-bit record whose limits are 1..7)
constexpr const char* kRunTimeUnitEn[] = {"0-Second", "1-Minute"};
constexpr const char* kRunTimeUnitCn[] = {"0-秒", "1-分"};

// Registers 1022, 1025, 1028, 1031, 1034, 1037, 1040, 1043, 1046, 1049, 1052, 1055, 1058, 1061, 1064 and 1067, acceleration and deceleration time of speed sections 1 to 16 (one of the seven pairs 1003..1016)
constexpr const char* kAccDecChoiceEn[] = {
    "0-Acc/Dec time 1", "1-Acc/Dec time 2", "2-Acc/Dec time 3", "3-Acc/Dec time 4", "4-Acc/Dec time 5",
    "5-Acc/Dec time 6", "6-Acc/Dec time 7"
};
constexpr const char* kAccDecChoiceCn[] = {
    "0-加减速时间 1", "1-加减速时间 2", "2-加减速时间 3", "3-加减速时间 4", "4-加减速时间 5", "5-加减速时间 6", "6-加减速时间 7"
};
// One register's list in both languages; the two must have the same length.
struct Bilingual {
  PA_ENUM en;
  PA_ENUM cn;
};

template <std::size_t N, std::size_t M>
constexpr Bilingual Both(unsigned short reg, const char* const (&en)[N], const char* const (&cn)[M]) {
  static_assert(N == M, "a register has as many texts in each language");
  static_assert(N >= 2 && N <= 32);
  return {{reg, static_cast<unsigned short>(N), en}, {reg, static_cast<unsigned short>(N), cn}};
}

// In register order.
constexpr Bilingual kLists[] = {
    Both(34, kEncoderTypeEn, kEncoderTypeCn), Both(54, kAbSwapEn, kAbSwapCn),
    Both(57, kZPolarityEn, kZPolarityCn), Both(100, kControlModeEn, kControlModeCn),
    Both(101, kDirectionEn, kDirectionCn), Both(107, kLimitStopEn, kLimitStopCn),
    Both(128, kBrakeFeedbackEn, kBrakeFeedbackCn), Both(139, kWireBreakEn, kBrakeFeedbackCn),
    Both(140, kValidInvalidEn, kValidInvalidCn), Both(200, kDiFunctionEn, kDiFunctionCn),
    Both(201, kLogicEn, kLogicCn), Both(202, kDiFunctionEn, kDiFunctionCn), Both(203, kLogicEn, kLogicCn),
    Both(204, kDiFunctionEn, kDiFunctionCn), Both(205, kLogicEn, kLogicCn),
    Both(206, kDiFunctionEn, kDiFunctionCn), Both(207, kLogicEn, kLogicCn),
    Both(208, kDiFunctionEn, kDiFunctionCn), Both(209, kLogicEn, kLogicCn),
    Both(210, kDiFunctionEn, kDiFunctionCn), Both(211, kLogicEn, kLogicCn),
    Both(212, kDiFunctionEn, kDiFunctionCn), Both(213, kLogicEn, kLogicCn),
    Both(214, kDiFunctionEn, kDiFunctionCn), Both(215, kLogicEn, kLogicCn),
    Both(216, kDiFunctionEn, kDiFunctionCn), Both(217, kLogicEn, kLogicCn),
    Both(232, kDoFunctionEn, kDoFunctionCn), Both(233, kLogicEn, kLogicCn),
    Both(234, kDoFunctionEn, kDoFunctionCn), Both(235, kLogicEn, kLogicCn),
    Both(236, kDoFunctionEn, kDoFunctionCn), Both(237, kLogicEn, kLogicCn),
    Both(238, kDoFunctionEn, kDoFunctionCn), Both(239, kLogicEn, kLogicCn),
    Both(240, kDoFunctionEn, kDoFunctionCn), Both(241, kLogicEn, kLogicCn),
    Both(242, kDoFunctionEn, kDoFunctionCn), Both(243, kLogicEn, kLogicCn),
    Both(280, kOffsetCalibrationEn, kOffsetCalibrationCn), Both(281, kDeadbandEn, kDeadbandCn),
    Both(282, kLimitMappingEn, kLimitMappingCn), Both(284, kSaveZeroEn, kSaveZeroCn),
    Both(300, kPosCmdSourceEn, kPosCmdSourceCn), Both(302, kPulseTypeEn, kPulseTypeCn),
    Both(323, kClearPosErrorEn, kClearPosErrorCn), Both(324, kValidInvalidEn, kValidInvalidCn),
    Both(340, kHomeActiveEn, kHomeActiveCn), Both(341, kHomeMethodEn, kHomeMethodCn),
    Both(348, kHomeActionModeEn, kHomeActionModeCn), Both(349, kHomeLimitActionEn, kHomeLimitActionCn),
    Both(400, kSpeedCmdSourceEn, kSpeedCmdSourceCn), Both(402, kAiChannelEn, kAiChannelCn),
    Both(465, kMotionTestModeEn, kMotionTestModeCn), Both(466, kStartDirectionEn, kStartDirectionCn),
    Both(472, kOpenLoopRunEn, kOpenLoopRunCn), Both(475, kLockRunEn, kLockRunCn),
    Both(500, kTorqueSourceABEn, kTorqueSourceABCn), Both(501, kTorqueSourceABEn, kTorqueSourceABCn),
    Both(502, kTorqueSourceEn, kTorqueSourceCn), Both(512, kSpeedLimitSourceEn, kSpeedLimitSourceCn),
    Both(513, kVlmtSourceEn, kVlmtSourceCn), Both(524, kTorqueStopEn, kTorqueStopCn),
    Both(525, kTorqueCommStartStopEn, kTorqueCommStartStopCn), Both(526, kTorqueModeEn, kTorqueModeCn),
    Both(640, kMotionAlgorithmEn, kMotionAlgorithmCn), Both(669, kPpiSwitchEn, kPpiSwitchCn),
    Both(677, kVelocityFeedbackEn, kVelocityFeedbackCn), Both(801, kBaudRateEn, kBaudRateCn),
    Both(802, kDataFormatEn, kDataFormatCn), Both(806, kCanBaudEn, kCanBaudCn),
    Both(831, kBaudRateEn, kBaudRateCn), Both(832, kDataFormatEn, kDataFormatCn),
    Both(900, kSegmentRunModeEn, kSegmentRunModeCn), Both(903, kWaitTimeUnitEn, kWaitTimeUnitCn),
    Both(904, kDisplacementEn, kDisplacementCn), Both(1000, kSegmentRunModeEn, kSegmentRunModeCn),
    Both(1002, kRunTimeUnitEn, kRunTimeUnitCn), Both(1022, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1025, kAccDecChoiceEn, kAccDecChoiceCn), Both(1028, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1031, kAccDecChoiceEn, kAccDecChoiceCn), Both(1034, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1037, kAccDecChoiceEn, kAccDecChoiceCn), Both(1040, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1043, kAccDecChoiceEn, kAccDecChoiceCn), Both(1046, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1049, kAccDecChoiceEn, kAccDecChoiceCn), Both(1052, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1055, kAccDecChoiceEn, kAccDecChoiceCn), Both(1058, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1061, kAccDecChoiceEn, kAccDecChoiceCn), Both(1064, kAccDecChoiceEn, kAccDecChoiceCn),
    Both(1067, kAccDecChoiceEn, kAccDecChoiceCn)
};
static_assert(std::size(kLists) == PAENUM_NUM);

struct EnumTables {
  PA_ENUM en[PAENUM_NUM];
  PA_ENUM cn[PAENUM_NUM];
};

constexpr EnumTables BuildEnumTables() {
  EnumTables t{};
  for (int i = 0; i < PAENUM_NUM; ++i) {
    t.en[i] = kLists[i].en;
    t.cn[i] = kLists[i].cn;
  }
  return t;
}

constinit const EnumTables enumTables = BuildEnumTables();

}  // namespace

constinit const PA_ENUM (&PAENUM_EN)[PAENUM_NUM] = enumTables.en;
constinit const PA_ENUM (&PAENUM_CN)[PAENUM_NUM] = enumTables.cn;

const PA_ENUM* PA_FindEnum(int reg, int langId) {
  const PA_ENUM* lists = LangIsEnglish(langId) ? PAENUM_EN : LangIsChinese(langId) ? PAENUM_CN : nullptr;
  if (lists == nullptr) return nullptr;
  for (int i = 0; i < PAENUM_NUM; ++i) {
    if (lists[i].reg == reg) return &lists[i];
  }
  return nullptr;
}
