// The drive's holding registers that the program addresses by number.
// Every register is 16-bit; a 32-bit value takes two registers, low word at the lower number.
#pragma once

// Parameter set: groups P00..P10, group g at 100g..100g+99.
constexpr int PARAM_REG_COUNT = 1100;
constexpr int REG_DRIVER_ID = 1;    // drive model code 16 * series + power index
constexpr int REG_DSP_VERSION = 2;  // firmware version
constexpr int REG_CONTROL_MODE = 100;
constexpr int REG_DI1_LOGIC = 201;
constexpr int REG_POS_CMD_SOURCE = 300;
constexpr int REG_SPEED_CMD_SOURCE = 400;
constexpr int REG_DEBUG_POS_CMD = 460;  // 32-bit, 460 low word, 461 high word
constexpr int REG_DEBUG_SPEED = 462;
constexpr int REG_DEBUG_ACC_TIME = 463;
constexpr int REG_DEBUG_DEC_TIME = 464;
constexpr int REG_MOTION_TEST_ACTIVE = 465;
constexpr int REG_START_DIRECTION = 466;
constexpr int REG_MOTION_TIMES = 467;
constexpr int REG_TORQUE_SET = 503;
constexpr int REG_TUNING_GROUP = 600;  // group P06, 600..699
constexpr int REG_VEL_LOOP_GAIN1 = 600;
constexpr int REG_VEL_LOOP_INT1 = 601;
constexpr int REG_POS_LOOP_GAIN1 = 602;
constexpr int REG_VEL_LOOP_GAIN2 = 603;
constexpr int REG_VEL_LOOP_INT2 = 604;
constexpr int REG_POS_LOOP_GAIN2 = 605;
constexpr int REG_VEL_FF_FILTER = 614;
constexpr int REG_VEL_FF_GAIN = 615;
constexpr int REG_TORQUE_FF_FILTER = 616;
constexpr int REG_TORQUE_FF_GAIN = 617;
constexpr int REG_VEL_FB_LPF1 = 619;
constexpr int REG_VEL_FB_LPF2 = 620;
constexpr int REG_CUR_CMD_FILTER1 = 624;
constexpr int REG_CUR_FB_FILTER1 = 626;
constexpr int REG_CUR_LOOP_KP = 628;
constexpr int REG_CUR_LOOP_TI = 629;
constexpr int REG_MOTION_ALGORITHM = 640;
constexpr int REG_VEL_ANTISAT_KC1 = 643;
constexpr int REG_VEL_ANTISAT_KC2 = 644;

// Command block 1200..1219: a command runs when 1 is written to it.
constexpr int REG_CMD_BLOCK = 1200;
constexpr int REG_CMD_BLOCK_COUNT = 20;
constexpr int REG_CMD_SAVE = 1200;  // store the parameters in EEPROM
constexpr int REG_CMD_FACTORY_RESET = 1202;
constexpr int REG_CMD_CLR_MULTITURN = 1205;
constexpr int REG_CMD_CLR_ENC_ERR = 1206;
constexpr int REG_CMD_SOFT_RESET = 1207;
constexpr int REG_CMD_CLR_FAULT_HISTORY = 1208;
constexpr int REG_MOTION_CMD = 1210;  // 0 stop, 1..4 motions
constexpr int REG_DEMO_DELAY = 1212;
constexpr int REG_DEMO_FLAG = 1213;
constexpr int REG_CURRENT_STEP = 1215;  // written 1; reads 0 when the step is done
constexpr int REG_SCOPE_CH1_SEL = 1216;
constexpr int REG_SCOPE_CH2_SEL = 1217;
constexpr int REG_SCOPE_RATE = 1218;
constexpr int REG_SCOPE_FLAG = 1219;  // written 1; reads 2 when the recording is complete

// Status block 1300..1336.
constexpr int REG_DRIVE_STATE = 1300;
constexpr int REG_DRIVE_STATE_COUNT = 37;
constexpr int REG_RUN_STATE = 1300;
constexpr int REG_MOTOR_SPEED = 1301;
constexpr int REG_COMMAND_SPEED = 1302;
constexpr int REG_MOTOR_TORQUE = 1303;
constexpr int REG_COMMAND_TORQUE = 1304;
constexpr int REG_RUN_CURRENT = 1305;
constexpr int REG_POS_CMD_COUNT = 1307;    // 32-bit
constexpr int REG_FEEDBACK_PULSES = 1311;  // 32-bit
constexpr int REG_POS_DEVIATION = 1315;    // 32-bit
constexpr int REG_POS_CMD_SPEED = 1317;
constexpr int REG_POS_CMD_FREQ = 1318;
constexpr int REG_DI_STATE = 1319;
constexpr int REG_DO_STATE = 1320;
constexpr int REG_MECH_ANGLE = 1321;  // 32-bit
constexpr int REG_ELEC_ANGLE = 1323;
constexpr int REG_BUS_VOLTAGE = 1324;
constexpr int REG_ENCODER_STATUS = 1325;  // 32-bit bit set
constexpr int REG_ALARM_CODE = 1336;

// Fault history: 10 records of 10 registers.
constexpr int REG_FAULT_HISTORY = 1400;
constexpr int REG_FAULT_HISTORY_COUNT = 100;

constexpr int REG_DEBUG_BLOCK = 1500;

// Recorder sample areas.
constexpr int REG_SCOPE_DATA = 1600;       // legacy and standard layouts, up to 3199
constexpr int REG_SCOPE_DATA_EXT = 30000;  // extended layout, up to 45999
