// The registers the simulated drive serves, in one list. The simulated drive keeps its own
// numbers rather than reading the program's register map, so that a wrong number in the program
// shows as a drive that does not answer as the program expects.
#pragma once

namespace drivesim::reg {

inline constexpr int kCount = 50000;  // registers 0..49999

// The parameter set, 0..1099, with the drive's identity at its start.
inline constexpr int kParamCount = 1100;
inline constexpr int kModel = 1, kFirmware = 2;
inline constexpr int kIdentityFirst = 1, kIdentityCount = 5;
// The motor's data and the loops' gains the motor model runs on.
inline constexpr int kRatedTorque = 22, kMaxTorque = 23, kInertia = 24, kPolePairs = 25;
inline constexpr int kPosCommand = 460, kDebugSpeed = 462, kAccTime = 463, kDecTime = 464, kTestMode = 465,
                     kStartDirection = 466, kMotionTimes = 467;
inline constexpr int kSpeedGain = 600, kPositionGain = 602;
inline constexpr int kCurLoopGain = 628, kCurLoopIntegral = 629;

// Commands: a write runs them.
inline constexpr int kCmdSave = 1200, kCmdFactoryReset = 1202, kCmdClearMultiturn = 1205, kCmdClearEncoderError = 1206,
                     kCmdSoftReset = 1207, kCmdClearFaults = 1208;
inline constexpr int kMotionCmd = 1210, kDemoDelay = 1212, kDemoFlag = 1213;
inline constexpr int kCurrentStep = 1215;
// The recorder: the signal of each channel, the sample period, the start and done flag.
inline constexpr int kScopeCh1 = 1216, kScopeCh2 = 1217, kScopeRate = 1218, kScopeFlag = 1219;

// The status block from 1300: running state, speeds, torque, deviation, signals, bus voltage.
inline constexpr int kStatus = 1300;
inline constexpr int kSpeed = 1301, kReference = 1302, kTorqueCommand = 1304, kPositionDeviation = 1315;
inline constexpr int kInputs = 1319, kOutputs = 1320, kBusVoltage = 1324;
inline constexpr int kEncoderStatus = 1325;  // 32-bit, low word first
inline constexpr int kRunTime = 1327;        // 32-bit, low word first: the block's spare words
inline constexpr int kAlarm = 1336;

// The fault history: ten records of ten words, newest first.
inline constexpr int kFaultHistory = 1400, kFaultRecords = 10, kFaultRecordWords = 10;
// The encoder's multi-turn count in the debug block: current and previous value, each 32-bit.
inline constexpr int kMultiturnData = 1552, kMultiturnWords = 4;

// Sample areas: the recorder's and the current step's (command at 1600, measurement at 2000),
// and the recorder's extended area of newer firmware.
inline constexpr int kSampleArea = 1600, kStepMeasuredArea = 2000, kSampleAreaExt = 30000;

}  // namespace drivesim::reg
