/*
 * Builds at compile time two per-language tables of drive parameter records, indexed directly by
 * register number, from one bilingual list, kParams. Each kParams entry starts as a plain record
 * made by P() or Named(), and its chain of modifiers changes only the fields that differ from
 * those defaults. A static_assert checks that the list is in order and in range. BuildTables then
 * puts a reserved record in every slot first and overwrites the listed registers with each
 * language's flattened record. The exported references, the working pointer and the helpers for
 * rows, 32-bit register pairs and defaults all read or write these same two arrays.
 */
#include "drive/pa_table.h"

namespace {

// Indices of the two language slots in each per-language field of Param: EN is 0 and CN is 1.
// Record(EN) reads the first slot and Record(CN) the second, while MinIn, MaxIn, ReadOnlyIn and
// HiddenIn change only the slot they are given. P() fills name[0] with the English text, so that
// slot order must match this enum.
enum Lang { EN = 0, CN = 1 };

// One register as documented: its names in both languages and everything else, with the few
// fields in which the two tables differ kept per language. The modifiers name only what differs
// from a plain writable, shown, unsigned 16-bit parameter without unit, limits 0..65535, default 0.
struct Param {
  // Register number, which is also the record's index in both tables. This is why
  // EachRegisterOnceInOrder requires it to be below PABUF_NUM.
  unsigned short reg;
  // English name at EN and Chinese name at CN, as P() fills them. The one-text form of Named()
  // puts the same text into both slots.
  const char* name[2];
  // Unit text per language, where "-" stands for no unit. Unit() writes one text into both slots
  // and Units() writes two: register 1, for example, ends with "0.1" in English and "-" in
  // Chinese.
  const char* unit[2] = {"-", "-"};
  // Lower bound per language. It is an int rather than an unsigned short so that signed parameters
  // can hold negative bounds, such as -6000 for register 401.
  int min[2] = {0, 0};
  // Upper bound per language. The default of 65535 lets a plain parameter take any unsigned 16-bit
  // word.
  int max[2] = {65535, 65535};
  // Factory default, kept once for both languages. Both tables therefore carry the same default,
  // which is what lets ParamDefault read only the English one.
  unsigned short dflt = 0;
  // Def() sets this together with dflt, so the two differ only when Init() comes after Def().
  unsigned short init = 0;  // value before the first read
  // 1 for writable, 0 for read-only, per language. Register 622 uses ReadOnlyIn(EN), so it is
  // read-only in the English table but writable in the Chinese one.
  unsigned short rw[2] = {1, 1};
  // One type shared by both languages. Signed, Low32 and High32 replace it through Typed(), and
  // the last such call in a chain wins.
  unsigned short type = PA_UINT16;
  // 1 marks an enumerated parameter and is set only by Enum(). It is the same in both languages,
  // and Enum() leaves the limits as they were, so an entry gives its range separately with Lim().
  unsigned short ring = 0;
  // 1 for shown, 0 for hidden, per language, as tested by PA_IsRow. Named() hides a register in
  // both languages. Register 35 uses HiddenIn(EN), so it is hidden in the English table but shown
  // in the Chinese one.
  unsigned short show[2] = {1, 1};

  // Every modifier is const and returns a changed copy, so calls chain from left to right and a
  // later call overwrites any field that an earlier one set. Unit is simply Units with the same
  // text passed twice.
  constexpr Param Unit(const char* u) const { return Units(u, u); }
  // Writes both unit slots at once, leaving every other field as it was.
  constexpr Param Units(const char* en, const char* cn) const {
    Param p = *this;
    p.unit[EN] = en;
    p.unit[CN] = cn;
    return p;
  }
  // Sets the same range in both languages. It overwrites any earlier MinIn or MaxIn, and also the
  // 0..16384 range that High32 sets. Register 902 uses Lim(0, 1).MaxIn(CN, 65535) to end with 0..1
  // in English and 0..65535 in Chinese; putting the two calls the other way round would give 0..1
  // in both.
  constexpr Param Lim(int lo, int hi) const {
    Param p = *this;
    p.min[EN] = p.min[CN] = lo;
    p.max[EN] = p.max[CN] = hi;
    return p;
  }
  // Changes the lower bound of one language only. Register 629 gets MinIn(CN, 1), so its range is
  // 1..65535 in Chinese while English keeps 0..65535.
  constexpr Param MinIn(Lang lang, int lo) const {
    Param p = *this;
    p.min[lang] = lo;
    return p;
  }
  // Changes the upper bound of one language only, leaving the other language and both lower bounds
  // untouched. A Lim() later in the chain would undo it.
  constexpr Param MaxIn(Lang lang, int hi) const {
    Param p = *this;
    p.max[lang] = hi;
    return p;
  }
  // The initial value follows the default unless Init() gives another.
  constexpr Param Def(unsigned short d) const {
    // Because Def writes init as well as dflt, Init must follow Def in a chain. Register 18's
    // Def(200).Init(220) ends with default 200 and initial value 220, whereas Init(220).Def(200)
    // would leave both at 200.
    Param p = *this;
    p.dflt = p.init = d;
    return p;
  }
  // Overrides only the initial value. Several torque registers between 503 and 522 use Init(0) so
  // that they start at 0 while keeping their own defaults; register 504, for example, keeps
  // default 3000.
  constexpr Param Init(unsigned short v) const {
    Param p = *this;
    p.init = v;
    return p;
  }
  // Clears the rw slot of each language in turn, making the register read-only in both tables.
  constexpr Param ReadOnly() const { return ReadOnlyIn(EN).ReadOnlyIn(CN); }
  // Read-only in one table only, leaving the other language's rw slot as it was.
  constexpr Param ReadOnlyIn(Lang lang) const {
    Param p = *this;
    p.rw[lang] = 0;
    return p;
  }
  // Clears the show slot of each language in turn, so PA_IsRow rejects the register in both
  // tables.
  constexpr Param Hidden() const { return HiddenIn(EN).HiddenIn(CN); }
  // Hidden in one language only. The other table still shows the register, as with register 35,
  // which only the Chinese table shows.
  constexpr Param HiddenIn(Lang lang) const {
    Param p = *this;
    p.show[lang] = 0;
    return p;
  }
  // This call, and the two pair markers, change only the type, never the limits. That is why
  // signed entries such as 401 or 665 add an explicit Lim with a negative lower bound.
  constexpr Param Signed() const { return Typed(PA_INT16); }
  // Marks the low word of a 32-bit pair and leaves its range at 0..65535, since the low half can
  // take any 16-bit pattern. The following register carries High32, because PA_PairValue reads reg
  // and reg + 1 together.
  constexpr Param Low32() const { return Typed(PA_INT32_L); }
  // The high word of most pairs is limited to 0..16384; Lim() after it widens the few others.
  constexpr Param High32() const { return Typed(PA_INT32_H).Lim(0, 16384); }
  // Sets only the enumerated flag. For register 472, which has no Lim, the range therefore stays
  // at 0..65535.
  constexpr Param Enum() const {
    Param p = *this;
    p.ring = 1;
    return p;
  }
  // Shared setter behind Signed, Low32 and High32. Since it simply replaces type, a chain such as
  // High32().Signed() would end as a plain signed 16-bit parameter.
  constexpr Param Typed(PA_TYPE t) const {
    Param p = *this;
    p.type = t;
    return p;
  }

  // Flattens the Param into one table record for the given language, taking that language's slot
  // of every per-language field. The shared fields init, dflt, type and ring go into both records
  // alike. Brace initialisation fills PA_ITEM's members in the order they are declared, so the
  // order of this list must stay in step with that declaration.
  constexpr PA_ITEM Record(Lang lang) const {
    return {name[lang], init, dflt, unit[lang], min[lang], max[lang], rw[lang], type, ring, show[lang]};
  }
};

// Starts a plain entry with the register and its two names. All other fields take the defaults
// above: writable, shown, unsigned 16-bit, unit "-", range 0..65535, and default and initial value
// 0.
constexpr Param P(unsigned short reg, const char* en, const char* cn) { return Param{reg, {en, cn}}; }

// Registers above the parameter set carry only a name (the live monitor shows it).
constexpr Param Named(unsigned short reg, const char* en, const char* cn) { return P(reg, en, cn).Hidden(); }
// Single-name form for registers that have only one text. The same text fills both slots, so the
// English table also holds the Chinese name for these registers.
constexpr Param Named(unsigned short reg, const char* name) { return Named(reg, name, name); }

// Record for each register that kParams leaves out. Read in PA_ITEM order, it has name and unit
// "rsvd", value and default 0, range 0..65535, rw 0 (read-only), unsigned 16-bit, ring 0 and show
// 0 (hidden). BuildTables writes it into both languages before anything else.
constexpr PA_ITEM kReserved = {"rsvd", 0, 0, "rsvd", 0, 65535, 0, PA_UINT16, 0, 0};

// Every register not listed here is reserved.
constexpr Param kParams[] = {
    // P00 motor, encoder, identity
    P(0, "Motor No", "电机编号").Unit("NULL"),
    P(1, "Driver ID", "驱动器ID").Units("0.1", "-").ReadOnly(),
    P(2, "DSP Software version", "DSP软件版本号").Units("0.1", "-").ReadOnly(),
    P(3, "FPGA Software version", "FPGA软件版本号").ReadOnly().Hidden(),
    P(4, "ECAT Software version", "ECAT软件版本号").ReadOnly().Hidden(),
    P(5, "Hardware version", "硬件版本").ReadOnly(),
    P(7, "Non-standard ID", "非标ID").ReadOnly(),
    P(8, "Hardware ID", "硬件ID").ReadOnly(),
    P(9, "PWM mode", "PWM模式").ReadOnly(),
    P(17, "Rated power", "额定功率").Unit("0.01KW").Lim(1, 65535).Def(40),
    P(18, "Rated voltage", "额定电压").Unit("VAC").Lim(1, 380).Def(200).Init(220),
    P(19, "Rated current ", "额定电流").Unit("0.1A").Def(25),
    P(20, "Rated speed ", "额定转速").Unit("RPM").Lim(100, 6000).Def(3000),
    P(21, "Maximum speed", "最高转速").Unit("RPM").Lim(100, 6000).Def(3000),
    P(22, "Rated torque", "额定转矩").Unit("0.01NM").Lim(1, 65535).Def(140),
    P(23, "Maximum torque", "最大转矩").Unit("0.01NM").Lim(1, 65535).Def(140),
    P(24, "Moment of inertia-Jm", "转动惯量Jm").Unit("0.01kg.cm").Lim(1, 65535).Def(100),
    P(25, "Motor pole pair", "电机极对数").Unit("1").Lim(1, 50).Def(4),
    P(26, "Stator resistance", "定子电阻").Unit("mOhm").Lim(1, 65535).Def(1000),
    P(27, "Stator inductance-Lq", "定子电感Lq").Unit("0.01mH").Lim(1, 65535).Def(1000),
    P(28, "Stator inductance-Ld", "定子电感Ld").Unit("0.01mH").Lim(1, 65535).Def(1000),
    P(29, "Back emf coefficient-ke", "反电势系数Ke").Unit("0.01mv/RPM").Lim(1, 65535).Def(4),
    P(30, "Torque coefficient-Kt", "转矩系数Kt").Unit("0.01kg.cm").Lim(1, 65535).Def(4),
    P(31, "Electrical const.", "电气时间常数"),
    P(32, "Mechanical const.", "机械时间常数"),
    P(33, "rsvd", "保留"),
    P(34, "Encoder Type", "编码器类型").Lim(0, 1).Enum(),
    P(35, "Offset of Absolute Encoder-Low16Bit", "绝对式编码器偏移L").Units("---", "-").Low32().HiddenIn(EN),
    P(36, "Offset of Absolute Encoder-High16Bit", "绝对式编码器偏移H").Units("---", "rsvd").High32().Lim(0, 65535).HiddenIn(EN),
    P(37, "Absolute encoder resolution", "绝对式编码器位数").Unit("Bit").Lim(10, 23).Def(17),
    P(38, "Incremental encoder resolution", "增量式编码器分辨率").Unit("Pulse/rev").Lim(1000, 65535).Def(10000),
    P(39, "offset Of Z -Incremental encoder", "增量式编码器Z信号偏移").Unit("Pulse").Def(10000),
    P(40, "Ele angle of rasing edge of Phase U", "U相上升沿电角度"),
    P(41, "Disable Batt ALM", "屏蔽电池报警"),
    P(42, "Muli turn encoder resolution", "多圈编码器位数").Units("Bit", "-"),
    P(43, "Lock current of motor when power", "上电锁轴电流").Units("0.1A", "-"),
    P(44, "Set the encoder zero", "编码器零点设置"),
    P(45, "Offset of encoder zero - One turn", "编码器单圈零点偏移L").Unit("Pulse").Low32(),
    P(46, "Offset of encoder zero - One turn H", "编码器单圈零点偏移H").Unit("Pulse").High32(),
    P(47, "Offset of encoder zero - Muli turn", "编码器多圈零点偏移L").Unit("Pulse").Low32(),
    P(48, "Offset of encoder zero - Muli turn H", "编码器多圈零点偏移H").Unit("Pulse").High32(),
    P(49, "Diable update position cmd", "禁止更新位置指令").ReadOnly(),
    P(50, "A/B Output Num", "分频输出分子L").Unit("Pulse").Low32().Def(10000),
    P(51, "A/B Output NumH", "分频输出分子H").Unit("Pulse").High32(),
    P(52, "A/B Output Den", "分频输出分母L").Unit("Pulse").Low32(),
    P(53, "A/B Output DenH", "分频输出分母H").Unit("Pulse").High32(),
    P(54, "A/B Output Swap", "分频输出A/B相交换").Lim(0, 1).Enum(),
    P(55, "A/B OUT version", "分频输出版本").ReadOnly(),
    P(56, "Width of Z", "Z信号宽度"),
    P(57, "Polarity of Z", "Z信号极性").Lim(0, 1).Enum(),

    // P01 basic control
    P(100, "Control mode selection", "控制模式选择").Lim(0, 7).Enum(),
    P(101, "Direction selection", "旋转方向选择").Lim(0, 1).Enum(),
    P(107, "Positon limit Stop method", "限位停机方式").Lim(0, 2).Enum(),
    P(120, "Min resistance value", "制动电阻最小阻值"),
    P(121, "Power of Built-in brake resistance", "内置制动电阻功率"),
    P(122, "Value of Built-in brake resistance", "内置制动电阻阻值"),
    P(123, "Heat dissipation coefficient of resistance", "制动电阻散热系数"),
    P(124, "Resistance selection:0-IN/1-EX", "制动电阻选择:0-内置/1-外置"),
    P(125, "Power of external brake resistance", "外接制动电阻功率"),
    P(126, "Value of external brake resistance", "外接制动电阻阻值"),
    P(127, "Brake active voltage", "制动开通电压"),
    P(128, "Brake feedback", "抱闸反馈检测").Lim(0, 1).Enum(),
    P(129, "Max brake time", "最大抱闸时间").Unit("ms"),
    P(133, "Quick stop deceleration time", "快速停机减速时间").Unit("ms"),
    P(134, "User password", "用户密码"),
    P(135, "Panel default display function", "面板默认显示功能").Lim(0, 99),
    P(136, "Servo enables time-lapse shutdown", "伺服使能延时关断时间").Unit("ms"),
    P(137, "Speed loop saturation detection time", "速度环饱和检测时间").Unit("10ms"),
    P(139, "Encoder breakwire detection is invalid", "编码器断线检测无效").Lim(0, 1).Enum(),
    P(140, "Servo Over travel（limit） input is invalid", "伺服超程（限位）输入无效").Lim(0, 1).Enum(),
    P(141, "Maximum braking time", "最大刹车制动时间").Unit("1ms").Def(1500).Hidden(),
    P(142, "Detection point at the beginning of instruction overload", "指令过载起始检测点").Unit("%").Lim(1, 300).Def(100),
    P(143, "Instruction overload peak detection point", "指令过载峰值检测点").Unit("%").Lim(1, 300).Def(100),
    P(144, "Instruction overload detection time", "指令过载检测时间").Unit("10ms").Lim(1, 65535).Def(1000),
    P(145, "Initial test point of thermal overload", "热过载起始检测点").Unit("%").Lim(1, 300).Def(100),
    P(146, "Thermal overload peak detection point", "热过载峰值检测点").Unit("%").Lim(1, 300).Def(100),
    P(147, "Thermal overload detection time", "热过载检测时间").Unit("10ms").Lim(1, 65535).Def(1000),
    P(148, "Overvoltage alarm threshold", "过压报警阈值"),
    P(149, "Undervoltage alarm threshold", "欠压报警阈值"),
    P(150, "RSVD", "保留"),
    P(166, "Velocity feedback display value filter time constant", "速度反馈显示滤波时间常数").Unit("Hz").Lim(1, 65535).Def(1000).Hidden(),
    P(183, "USER_183", "用户参数183"),
    P(184, "USER_184", "用户参数184").Unit("ms"),
    P(185, "USER_185", "用户参数185").Unit("ms"),
    P(186, "USER_186", "用户参数186"),
    P(187, "USER_187", "用户参数187"),
    P(188, "USER_188", "用户参数188"),
    P(189, "USER_189", "用户参数189"),
    P(190, "USER_190", "用户参数190").Lim(0, 1),
    P(191, "USER_191", "用户参数191"),
    P(192, "USER_192", "用户参数192"),
    P(193, "USER_193_L", "用户参数193L").Unit("Pulse").Low32(),
    P(194, "USER_193_H", "用户参数193H").Unit("Pulse").High32(),
    P(195, "USER_195_L", "用户参数195L").Unit("Pulse").Low32(),
    P(196, "USER_195_H", "用户参数195H").Unit("Pulse").High32(),
    P(197, "USER_197_L", "用户参数197L").Unit("Pulse").Low32(),
    P(198, "USER_197_H", "用户参数197H").Unit("Pulse").High32(),
    P(199, "USER_199", "用户参数199"),

    // P02 inputs and outputs
    P(200, "DI1 function selection", "DI1功能选择").Lim(0, 31).Enum(),
    P(201, "DI1 logic selection", "DI1端子逻辑选择").Lim(0, 1).Enum(),
    P(202, "DI2 function selection", "DI2功能选择").Lim(0, 31).Enum(),
    P(203, "DI2 logic selection", "DI2端子逻辑选择").Lim(0, 1).Enum(),
    P(204, "DI3 function selection", "DI3功能选择").Lim(0, 31).Enum(),
    P(205, "DI3 logic selection", "DI3端子逻辑选择").Lim(0, 1).Enum(),
    P(206, "DI4 function selection", "DI4功能选择").Lim(0, 31).Enum(),
    P(207, "DI4 logic selection", "DI4端子逻辑选择").Lim(0, 1).Enum(),
    P(208, "DI5 function selection", "DI5功能选择").Lim(0, 31).Enum(),
    P(209, "DI5 logic selection", "DI5端子逻辑选择").Lim(0, 1).Enum(),
    P(210, "DI6 function selection", "DI6功能选择").Lim(0, 31).Enum(),
    P(211, "DI6 logic selection", "DI6端子逻辑选择").Lim(0, 1).Enum(),
    P(212, "DI7 function selection", "DI7功能选择").Lim(0, 31).Enum(),
    P(213, "DI7 logic selection", "DI7端子逻辑选择").Lim(0, 1).Enum(),
    P(214, "DI8 function selection", "DI8功能选择").Lim(0, 31).Enum(),
    P(215, "DI8 logic selection", "DI8端子逻辑选择").Lim(0, 1).Enum(),
    P(216, "DI9 function selection", "DI9功能选择").Lim(0, 31).Enum(),
    P(217, "DI9 logic selection", "DI9端子逻辑选择").Lim(0, 1).Enum(),
    P(232, "DO1 function selection", "DO1功能选择").Lim(0, 31).Enum(),
    P(233, "DO1 logic selection", "DO1端子逻辑选择").Lim(0, 1).Enum(),
    P(234, "DO2 function selection", "DO2功能选择").Lim(0, 31).Enum(),
    P(235, "DO2 logic selection", "DO2端子逻辑选择").Lim(0, 1).Enum(),
    P(236, "DO3 function selection", "DO3功能选择").Lim(0, 31).Enum(),
    P(237, "DO3 logic selection", "DO3端子逻辑选择").Lim(0, 1).Enum(),
    P(238, "DO4 function selection", "DO4功能选择").Lim(0, 31).Enum(),
    P(239, "DO4 logic selection", "DO4端子逻辑选择").Lim(0, 1).Enum(),
    P(240, "DO5 function selection", "DO5功能选择").Lim(0, 31).Enum(),
    P(241, "DO5 logic selection", "DO5端子逻辑选择").Lim(0, 1).Enum(),
    P(242, "DO6 function selection", "DO6功能选择").Lim(0, 31).Enum(),
    P(243, "DO6 logic selection", "DO6端子逻辑选择").Lim(0, 1).Enum(),
    P(252, "DI force active", "DI端子强制有效").Lim(0, 127),
    P(253, "DO force active", "DO端子强制有效").Lim(0, 7),
    P(254, "Input Function Flag L", "输入功能标志L").ReadOnly(),
    P(255, "Input Function Flag H", "输入功能标志H").ReadOnly(),
    P(256, "Input Function Rasing Edge Flag L", "输入功能上升沿标志L"),
    P(257, "Input Function Rasing Edge Flag H", "输入功能上升沿标志H"),
    P(258, "Input Function Falling Edge Flag L", "输入功能下降沿标志L"),
    P(259, "Input Function Falling Edge Flag H", "输入功能下降沿标志H"),
    P(260, "Output Function Flag L", "输出功能标志L"),
    P(261, "Output Function Flag H", "输出功能标志H"),
    P(262, "Output Port Enable", "输出端口使能"),
    P(263, "Output Port Value Set", "输出端口值设定"),
    P(264, "AI1 Offset", "AI1偏置").Unit("mV"),
    P(265, "AI1 Cutoff Frequency", "AI1滤波截止频率").Unit("Hz"),
    P(266, "AI1 Deadband", "AI1死区").Unit("mV"),
    P(267, "AI1 Zero Drift", "AI1零漂").Unit("mV"),
    P(268, "AI2 Offset", "AI2偏置").Unit("mV"),
    P(269, "AI2 Cutoff Frequency", "AI2滤波截止频率").Unit("Hz"),
    P(270, "AI2 Deadband", "AI2死区").Unit("mV"),
    P(271, "AI2 Zero Drift", "AI2零漂").Unit("mV"),
    P(272, "AI1 Sample Value", "AI1采样值").Unit("mV"),
    P(273, "AI2 Sample Value", "AI2采样值").Unit("mV"),
    P(274, "AI1 InputVoltage", "AI1输入电压").Unit("mV"),
    P(275, "AI2 InputVoltage", "AI2输入电压").Unit("mV"),
    P(276, "AI1 InputVoltage(deal)", "AI1输入电压(处理后)").Unit("mV"),
    P(277, "AI2 InputVoltage(deal)", "AI2输入电压(处理后)").Unit("mV"),
    P(278, "10V Corresponding Speed", "10V对应转速").Unit("RPM"),
    P(279, "10V Corresponding Torque", "10V对应转矩").Unit("0.1%"),
    P(280, "Offset Calibration", "模拟量偏置校准").Lim(0, 3).Enum(),
    P(281, "Deadband Handle Method", "模拟量死区处理方式").Lim(0, 3).Enum(),
    P(282, "60FD mapping selection", "60FD映射选择").Lim(0, 1).Enum(),
    P(283, "IN port filtering", "IN端口滤波时间").Unit("0.1ms").Lim(0, 512),
    P(284, "Return to zero automatically save zero", "回零后自动保存零点").Lim(0, 1).Enum(),
    P(285, "AI1 channel gain", "AI1通道增益").Unit("0.01").Lim(570, 750).Def(660),
    P(286, "AI2 channel gain", "AI2通道增益").Unit("0.01").Lim(570, 750).Def(660),

    // P03 position control, homing
    P(300, "Position command source ", "位置指令来源").Lim(0, 4).Enum(),
    P(302, "External impulse command type", "外部脉冲指令类型").Lim(0, 3).Enum(),
    P(303, "Pulse input port filtering time", "脉冲输入端口滤波时间").Lim(1, 1000).Def(1),
    P(304, "Pulse command  FIR filtering time", "脉冲指令FIR滤波时间").Lim(1, 10000).Def(1),
    P(305, "Pulse command Low Pass Filter Time", "脉冲指令低通滤波时间").Units("---", "0.1ms").Def(1),
    P(306, "The number of instructions per turn of the motor L", "电机每转指令脉冲数L").Unit("Pulse").Low32().Def(10000),
    P(307, "The number of instructions per turn of the motor H", "电机每转指令脉冲数H").Unit("Pulse").High32(),
    P(308, "Electronic gear ratio molecule1L", "电子齿轮比分子1L").Unit("Pulse").Low32().Def(10000),
    P(309, "Electronic gear ratio molecule1H", "电子齿轮比分子1H").Unit("Pulse").High32(),
    P(310, "Electronic gear ratio denominator1L", "电子齿轮比分母1L").Unit("Pulse").Low32().Def(10000),
    P(311, "Electronic gear ratio denominator1H", "电子齿轮比分母1H").Unit("Pulse").High32(),
    P(312, "Electronic gear ratio molecule2L", "电子齿轮比分子2L").Unit("Pulse").Low32().Def(10000),
    P(313, "Electronic gear ratio molecule2H", "电子齿轮比分子2H").Unit("Pulse").High32(),
    P(314, "Electronic gear ratio denominator2L", "电子齿轮比分母2L").Unit("Pulse").Low32().Def(10000),
    P(315, "Electronic gear ratio denominator2H", "电子齿轮比分母2H").Unit("Pulse").High32(),
    P(322, "Inposition threshold", "定位完成阈值").Unit("Pulse").Lim(1, 65535).Def(1000),
    P(323, "Clear position error action selection", "清除位置偏差动作选择").Unit("Pulse").Lim(0, 1).Enum(),
    P(324, "Position error alarm is invalid", "位置偏差过大报警无效").Unit("Pulse").Lim(0, 1).Enum(),
    P(325, "Position error alarm threshold L", "位置偏差过大报警阈值L").Unit("Pulse").Low32().Def(10000),
    P(326, "Position error alarm threshold H", "位置偏差过大报警阈值H").Unit("Pulse").High32(),
    P(327, "Position setting unit selection", "位置设定单位选择").Unit("Pulse").Lim(0, 1),
    P(328, "Positon command L", "位置指令L").Unit("Pulse").Low32().Def(10000),
    P(329, "Positon command H", "位置指令H").Unit("Pulse").High32(),
    P(330, "Maximum speed", "最高速度").Unit("RPM").Lim(0, 6000),
    P(331, "Acceleration time", "加速时间").Unit("ms").Lim(1, 1000).Def(100),
    P(332, "Deceleration time", "减速时间").Unit("ms").Lim(1, 1000).Def(100),
    P(340, "Home active", "回原点使能").Lim(0, 6).Def(1).Enum(),
    P(341, "Home method", "回原点方式").Lim(0, 20).Enum(),
    P(342, "Home speed - High", "回原点高速"),
    P(343, "Home speed - Low", "回原点低速"),
    P(344, "Home acc/dec tiem", "回原点加减速时间"),
    P(346, "Home offset", "原点偏移量L").Low32(),
    P(347, "Home offset H", "原点偏移量H").High32().Lim(0, 65535),
    P(348, "Home action mode selected", "回零动作模式选择").Lim(0, 2).Enum(),
    P(349, "Limit action when Homing", "回零时限位动作").Lim(0, 3).Enum(),
    P(350, "Time threshold in Hard home mode", "碰撞回零时间阈值"),
    P(351, "Speed threshold in Hard home mode", "碰撞回零速度阈值"),
    P(352, "Torque threshold in Hard home mode", "碰撞回零转矩阈值"),

    // P04 speed control, jog, debug run
    P(400, "Speed cmd source selection", "速度指令选择").Lim(0, 2).Enum(),
    P(401, "Speed cmd Digital set value", "速度指令数字设定值").Unit("RPM").Signed().Lim(-6000, 6000),
    P(402, "AI Channel Selection", "模拟量通道选择").Lim(0, 1).Enum(),
    P(404, "Speed - Jogmode", "点动速度").Unit("RPM").Lim(0, 6000),
    P(405, "Acc time - Jogmode", "点动加速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(406, "Dec time - Jogmode", "点动减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(407, "Zero-speed clamp threshold", "零速钳位阈值").Unit("RPM").Lim(0, 6000).Def(10),
    P(408, "Motor rotation threshold", "电机旋转检出阈值").Unit("RPM").Lim(0, 6000).Def(20),
    P(409, "Speed consistent threshold", "速度一致阈值").Unit("RPM").Lim(0, 6000).Def(20),
    P(410, "Speed achieved threshold", "速度达成阈值").Unit("RPM").Lim(0, 6000).Def(500),
    P(411, "Zero-speed output threshold", "零速输出阈值").Unit("RPM").Lim(0, 6000).Def(10),
    P(414, "Speed reaches signal threshold", "速度到达信号阈值").Unit("RPM").Lim(1, 65535).Def(100),
    P(415, "Overspeed threshold", "超速报警阈值").Unit("RPM").Lim(1, 65535).Def(3000),
    P(416, "Jog+ Speed in speed mode", "速度模式正向点动速度").Unit("rpm"),
    P(417, "Jog- Speed in speed mode", "速度模式反向点动速度").Unit("rpm"),
    P(418, "Acc time in speed mode", "速度模式点动加速时间").Unit("ms"),
    P(419, "Dec time in speed mode", "速度模式点动减速时间").Unit("ms"),
    P(420, "Jog+ Speed in position mode", "位置模式正向点动速度").Unit("rpm"),
    P(421, "Jog- Speed in position mode", "位置模式反向点动速度").Unit("rpm"),
    P(422, "Acc time in position mode", "位置模式点动加速时间").Unit("ms"),
    P(423, "Dec time in position mode", "位置模式点动减速时间").Unit("ms"),
    P(424, "Position cmd", "位置指令给定L").Low32(),
    P(425, "Position cmd H", "位置指令给定H").High32().Lim(0, 65535),
    P(460, "Position cmd - Debug mode", "调试指令脉冲数L").Unit("Pulse").Low32().Def(10000),
    P(461, "Position cmd - Debug mode H", "调试指令脉冲数H").Unit("Pulse").High32(),
    P(462, "Speed - Debug mode", "调试指令速度").Unit("RPM").Lim(1, 65535).Def(3000),
    P(463, "Acc time - Debug mode", "调试加速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(464, "Dec time - Debug mode", "调试减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(465, "Motion test active", "试运行方式").Lim(0, 1).Enum(),
    P(466, "Start direction", "起始方向").Lim(0, 1).Enum(),
    P(467, "Motion times", "运行次数"),
    P(468, "Speed - open loop", "开环速度").Units("RPM", "-"),
    P(469, "Acc - open loop", "开环加速度"),
    P(470, "Dec - open loop", "开环减速度"),
    P(471, "Torque - open loop", "开环转矩"),
    P(472, "Active - open loop", "开环运行命令").Enum(),
    P(473, "Elec angle when lock motor", "锁轴电角度"),
    P(474, "Torque - lock motor", "锁轴转矩"),
    P(475, "Lock motor active", "锁轴运行命令").Enum(),
    P(476, "Speed for encoder Calibration", "编码器校准速度"),
    P(477, "Acc for encoder Calibration", "编码器校准加速度"),
    P(478, "Dec for encoder Calibration", "编码器校准减速度"),
    P(479, "Torque for encoder Calibration", "编码器校准转矩"),
    P(480, "Start encoder Calibration", "启动编码器校准"),
    P(481, "Encoder error counter:Data miss", "编码器错误计数:数据丢失"),
    P(482, "Encoder error counter:Data Null", "编码器错误计数:数据为空"),
    P(483, "Encoder error counter:CRC error", "编码器错误计数:CRC错误"),
    P(484, "Encoder error counter:SCI error", "编码器错误计数:SCI错误"),
    P(485, "Encoder error counter:Consecutive errors", "编码器错误计数:连续错误"),

    // P05 torque control
    P(500, "Torque Cmd Source A", "力矩指令源A").Lim(0, 10).Enum(),
    P(501, "Torque Cmd Source B", "力矩指令源B").Lim(0, 10).Enum(),
    P(502, "Torque Cmd Source", "转矩指令源选择").Lim(0, 10).Enum(),
    P(503, "Torque Set Value From Panel", "转矩指令设定值").Unit("0.1%").Signed().Lim(-3000, 3000).Def(500).Init(0),
    P(504, "Max Torque Limit", "最大转矩限制").Unit("0.1%").Lim(500, 3000).Def(3000).Init(0),
    P(505, "Torque Profile Slop", "转矩指令斜率").Unit("0.1%").Def(200).Init(0),
    P(506, "Torque Limit Source", "转矩限制来源").Lim(0, 10),
    P(507, "T-LMT Limit Source", "T-LMT限制来源").Def(100).Init(0),
    P(508, "Inside Pos Torque Limit", "内部正向转矩限制").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(509, "Inside Neg Torque Limit", "内部反向转矩限制").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(510, "Outside Pos Torque Limit", "外部正向转矩限制").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(511, "Outside Neg Torque Limit", "外部反向转矩限制").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(512, "Speed Limit Source", "速度限制来源").Lim(0, 10).Enum(),
    P(513, "V-LMT Limit Source", "V-LMT限制来源").Lim(0, 10).Enum(),
    P(514, "Inside Pos Speed Limit", "内部正向速度限制").Unit("RPM").Lim(0, 3000).Def(3000).Init(0),
    P(515, "Inside Neg Speed Limit", "内部反向速度限制").Unit("RPM").Lim(0, 3000).Def(3000).Init(0),
    P(516, "Torque Arrive Base value", "转矩到达基准值").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(517, "Torque Arrive Valid value", "转矩到达有效值").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(518, "Torque Arrive Invalid value", "转矩到达无效值").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(519, "Torque Arrive Output Time", "转矩到达输出时间").Unit("ms").Def(65535).Init(0),
    P(520, "Torque Cmd from Communication", "通讯转矩指令").Unit("0.1%").Lim(0, 3000).Def(3000).Init(0),
    P(521, "Acc time", "转矩模式加速时间").Unit("ms").Def(65535).Init(0),
    P(522, "Dec time", "转矩模式减速时间").Unit("ms").Def(65535).Init(0),
    P(523, "Torque holding time", "转矩保持时间").Unit("ms").Def(500),
    P(524, "Torque stop mode", "转矩模式停机方式").Lim(0, 1).Enum(),
    P(525, "Torque communication start and stop", "通讯转矩启停").Lim(0, 2).Enum(),
    P(526, "Mode select", "转矩控制模式选择").Lim(0, 1).Enum(),
    P(531, "Torque output limited effective ratio", "转矩受限有效比例").Unit("%").Lim(0, 300).Def(93),
    P(532, "Torque output limited invalid ratio", "转矩受限无效比例").Unit("%").Lim(0, 300).Def(88),
    P(533, "Torque output is limited by effective detection time", "转矩受限有效检测时间").Unit("ms").Def(93),
    P(538, "Stall protection detects speed", "失速保护检测速度").Unit("rpm").Def(100),
    P(539, "Stall protection detection time", "失速保护检测时间").Unit("ms").Def(800),
    P(540, "Block protection detects command speed", "堵转保护检测指令速度").Unit("rpm").Def(100),
    P(541, "Feedback speed of blocking protection detection", "堵转保护检测反馈速度").Unit("rpm").Def(50),
    P(542, "Block protection detection time", "堵转保护检测时间").Unit("ms").Def(800),
    P(543, "Block protection 2 Detects feedback speed", "堵转保护2检测反馈速度").Unit("rpm").Def(15),
    P(544, "Block protection 2 Detection time", "堵转保护2检测时间").Unit("ms").Def(800),

    // P06 gains and filters
    P(600, "First velocity loop gain", "第一速度环增益").Unit("0.1Hz").Lim(0, 50000),
    P(601, "First velocity loop integral", "第一速度环积分时间常数").Unit("0.15ms").Lim(1, 30000),
    P(602, "First position loop gain", "第一位置环增益").Unit("0.1Hz").Lim(0, 5000),
    P(603, "Second velocity loop gain", "第二速度环增益").Unit("0.1Hz").Lim(0, 50000),
    P(604, "Second velocity loop integral", "第二速度环积分时间常数").Unit("0.15ms").Lim(1, 30000),
    P(605, "Second position loop gain", "第二位置环增益").Unit("0.1Hz").Lim(0, 5000),
    P(606, "sKd", "速度环微分系数sKd"),
    P(607, "sKr", "速度环系数sKr"),
    P(608, "sKm", "速度环系数sKm"),
    P(609, "pKi", "位置环积分系数pKi"),
    P(610, "pKd", "位置环微分系数pKd"),
    P(611, "rsvd", "等级Q20").Unit("rsvd").ReadOnly().Hidden(),
    P(614, "Velocity feedforward filtering time constant", "速度前馈滤波时间常数").Unit("0.5ms").Lim(1, 10000),
    P(615, "Velocity feedforward gain", "速度前馈增益").Unit("0.1%").Lim(0, 1000),
    P(616, "Torque feedforward filtering time constant", "转矩前馈滤波时间常数").Unit("0.5ms").Lim(1, 10000),
    P(617, "Torque feedforward gain", "转矩前馈增益").Unit("0.1%").Lim(0, 5000),
    P(619, "Velocity feedback low pass filter cutoff frequency1", "速度反馈低通滤波截止频率1").Unit("Hz").Lim(0, 10000),
    P(620, "Velocity feedback low pass filter cutoff frequency2", "速度反馈低通滤波截止频率2").Unit("Hz").Lim(1, 10000),
    P(621, "Velocity loop integral separation point", "速度环积分分离点").Unit("RPM").Lim(1, 6000),
    P(622, "rsvd", "Kp").ReadOnlyIn(EN).Hidden(),
    P(623, "rsvd", "Ki").ReadOnlyIn(EN).Hidden(),
    P(624, "Current is given a filtering time constant1", "转矩指令滤波时间常数1").Unit("0.5ms").Lim(1, 10000),
    P(625, "Current is given a filtering time constant2", "转矩指令滤波时间常数2").Unit("0.5ms").Lim(1, 10000),
    P(626, "Current feedback filtering time constant1", "电流反馈滤波时间常数1").Unit("0.5ms").Lim(1, 10000),
    P(627, "Current feedback filtering time constant2", "电流反馈滤波时间常数2").Unit("0.5ms").Lim(1, 10000),
    P(628, "Current loop proportional gain", "电流环比例增益").Lim(1, 50000),
    P(629, "Current loop integral time constant", "电流环积分时间常数").Unit("0.5ms").MinIn(CN, 1),
    P(630, "PVIA algorithm proportional gain Kp", "PVIA算法比例增益Kp"),
    P(631, "PVIA algorithm integral gain Ki", "PVIA算法积分增益Ki"),
    P(632, "PVIA algorithm feedback speed gain Kv1", "PVIA算法反馈速度增益Kv1"),
    P(633, "PVIA algorithm feedback speed gain Kv2", "PVIA算法反馈速度增益Kv2"),
    P(634, "PVIA algorithm feedback acceleration gain Ka", "PVIA算法反馈加速度增益Ka"),
    P(635, "PVIA algorithm speed feedforward gain Kvff", "PVIA算法速度前馈增益Kvff"),
    P(636, "PVIA algorithm acceleration feedforward gain Kaff", "PVIA算法加速度前馈增益Kaff"),
    P(637, "PVIA algorithm with given velocity filtering cut-off frequency", "PVIA算法给定速度滤波截止频率").Unit("Hz"),
    P(638, "PVIA algorithm gives the cutoff frequency of the acceleration filter", "PVIA算法给定加速度滤波截止频率").Unit("Hz"),
    P(639, "PVIA algorithm feedback acceleration filter cutoff frequency", "PVIA算法反馈加速度滤波截止频率").Unit("Hz"),
    P(640, "Motion control algorithm selection", "运动控制算法选择").Lim(0, 1).Enum(),
    P(641, "Average filter times for Current ", "电流平均滤波次数").Lim(1, 10000),
    P(642, "LED displays filter times", "LED显示滤波次数").Unit("Hz").Lim(1, 10000),
    P(643, "First Velocity anti-saturation gain KC1", "第一速度环抗饱和增益KC1").Lim(1, 1024),
    P(644, "Second Velocity anti-saturation gain KC2", "第二速度环抗饱和增益KC2").Lim(1, 1024),
    P(646, "Gravity compensation", "重力补偿"),
    P(649, "FiedWeak coefficient", "弱磁系数"),
    P(650, "Gain switch", "增益切换").Lim(0, 9),
    P(651, "Pulse Idle detect time", "脉冲空闲检测时间").Unit("0.1ms"),
    P(652, "Speed for Gain Switch", "增益切换速度").Unit("0.1rps"),
    P(653, "Position Gain switch delay", "位置增益切换延时").Unit("0.1ms"),
    P(660, "Vibration suppression enable", "振动抑制使能").Lim(0, 1),
    P(661, "Rotor inertia", "转动惯量比").Unit("%").Lim(0, 20000).Def(100),
    P(662, "Vibration frequency", "振动频率").Unit("0.1Hz").Lim(10, 20000).Def(2000),
    P(663, "Gain compensation coefficient", "增益补偿系数").Unit("0.01").Lim(1, 1000).Def(100),
    P(664, "Vibration suppression gain", "振动抑制增益").Unit("0.01").Lim(0, 300).Def(100),
    P(665, "Filter Time Compensation 1", "滤波时间补偿1").Unit("0.01ms").Signed().Lim(-1000, 1000),
    P(666, "Filter Time Compensation 2", "滤波时间补偿2").Unit("0.01ms").Signed().Lim(-1000, 1000),
    P(667, "Vibration suppression gain 2", "振动抑制增益2").Unit("0.01").Lim(0, 1000),
    P(668, "Vibration suppression frequency", "振动抑制频率").Unit("0.1Hz").Signed().Lim(-1000, 1000),
    P(669, "P-PI switching mode", "P-PI切换模式").Lim(0, 4).Enum(),
    P(670, "Switching torque setting", "切换转矩设定").Unit("1%").Lim(0, 800).Def(200),
    P(671, "Switching speed setting", "切换速度设定").Unit("1%").Lim(0, 10000).Def(500),
    P(672, "Reserve", "保留").Lim(0, 30000).Def(1000),
    P(673, "Switching position error", "切换位置偏差").Def(5000),
    P(674, "Integral hold enable", "积分保持使能").Lim(0, 1),
    P(675, "Integral filter time constant", "积分滤波时间常数").Unit("0.01ms").Def(2000),
    P(676, "Flux-weakening enable", "弱磁使能").Lim(0, 1).Def(1),
    P(677, "Velocity feedback source", "速度反馈来源").Lim(0, 1).Enum(),
    P(678, "Friction compensated torque", "摩擦补偿转矩").Unit("0.1%").Lim(0, 1000),
    P(679, "Friction compensation speed threshold", "摩擦补偿速度阈值").Unit("0.1rpm").Lim(0, 3000).Def(10),
    P(680, "Friction compensation time threshold", "摩擦补偿时间阈值").Unit("0.1ms").Def(10),
    P(681, "Friction compensation low pass filter constant", "摩擦补偿低通滤波时间常数").Unit("0.01ms").Def(100),

    // P08 communication
    P(800, "RS485 address", "RS485 地址").Lim(1, 247).Def(1),
    P(801, "RS485 Baud rate setting", "RS485 波特率设置").Lim(0, 5).Def(1).Enum(),
    P(802, "RS485 data format ", "RS485 数据格式").Lim(0, 5).Def(1).Enum(),
    P(805, "CAN Address", "CAN 地址").Lim(1, 127).Def(2),
    P(806, "CAN Baud rate setting", "CAN 波特率设置").Lim(0, 6).Def(4).Enum(),
    P(807, "CAN Time Out", "CAN 超时时间"),
    P(808, "EtherCAT Address", "EtherCAT 地址").ReadOnly(),
    P(809, "Alias Address", "EtherCAT 站别名").ReadOnly(),
    P(810, "EtherCAT Address Setting", "EtherCAT 地址设置"),
    P(830, "RS232 address", "RS232 地址").Lim(1, 247).Def(1),
    P(831, "RS232 Baud rate setting", "RS232 波特率设置").Lim(0, 5).Def(1).Enum(),
    P(832, "RS232 data format", "RS232 数据格式").Lim(0, 5).Def(1).Enum(),
    P(895, "Acc time", "加速时间"),
    P(896, "Dec time", "减速时间"),
    P(897, "Run time for speed2", "速度2运行时间"),
    P(898, "Speed1", "速度1"),
    P(899, "Speed2", "速度2"),

    // P09 multi-segment position
    P(900, "Multi-segment position operation mode", "多段位置运行方式").Lim(0, 3).Enum(),
    P(901, "End points of position", "多段位置终点段号").Lim(1, 16).Def(1),
    P(902, "Margin handling", "rsvd").Unit("---").Lim(0, 1).MaxIn(CN, 65535).ReadOnlyIn(CN).Hidden(),
    P(903, "Time units", "等待时间单位").Lim(0, 1).Enum(),
    P(904, "Displacement instruction type selection", "位移指令类型选择").Lim(0, 1).Enum(),
    P(905, "Start segment selection", "顺序运行起始段选择").Lim(0, 16).Hidden(),
    P(912, "Displacement in section 1", "第1段位移L").Unit("Pulse").Low32().Def(10000),
    P(913, "Displacement H in section 1", "第1段位移H").Unit("Pulse").High32(),
    P(914, "Speed in section 1", "第1段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(915, "Acc and Dec time in section 1", "第1段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(916, "Wait time in section 1", "第1段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(917, "Displacement in section 2", "第2段位移L").Unit("Pulse").Low32().Def(10000),
    P(918, "Displacement H in section 2", "第2段位移H").Unit("Pulse").High32(),
    P(919, "speed in section 2", "第2段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(920, "Acc and Dec time in section  2", "第2段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(921, "Wait time in section 2", "第2段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(922, "Displacement in section 3", "第3段位移L").Unit("Pulse").Low32().Def(10000),
    P(923, "Displacement H in section 3", "第3段位移H").Unit("Pulse").High32(),
    P(924, "speed in section 3", "第3段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(925, "Acc and Dec time in section  3", "第3段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(926, "Wait time in section 3", "第3段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(927, "Displacement in section 4", "第4段位移L").Unit("Pulse").Low32().Def(10000),
    P(928, "Displacement H in section 4", "第4段位移H").Unit("Pulse").High32(),
    P(929, "speed in section 4", "第4段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(930, "Acc and Dec time in section  4", "第4段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(931, "Wait time in section 4", "第4段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(932, "Displacement in section 5", "第5段位移L").Unit("Pulse").Low32().Def(10000),
    P(933, "Displacement H in section 5", "第5段位移H").Unit("Pulse").High32(),
    P(934, "speed in section 5", "第5段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(935, "Acc and Dec time in section  5", "第5段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(936, "Wait time in section 5", "第5段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(937, "Displacement in section 6", "第6段位移L").Unit("Pulse").Low32().Def(10000),
    P(938, "Displacement H in section 6", "第6段位移H").Unit("Pulse").High32(),
    P(939, "speed in section 6", "第6段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(940, "Acc and Dec time in section  6", "第6段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(941, "Wait time in section 6", "第6段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(942, "Displacement in section 7", "第7段位移L").Unit("Pulse").Low32().Def(10000),
    P(943, "Displacement H in section 7", "第7段位移H").Unit("Pulse").High32(),
    P(944, "speed in section 7", "第7段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(945, "Acc and Dec time in section 7", "第7段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(946, "Wait time in section 7", "第7段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(947, "Displacement in section 8", "第8段位移L").Unit("Pulse").Low32().Def(10000),
    P(948, "Displacement H in section 8", "第8段位移H").Unit("Pulse").High32(),
    P(949, "speed in section 8", "第8段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(950, "Acc and Dec time in section 8", "第8段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(951, "Wait time in section 8", "第8段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(952, "Displacement in section 9", "第9段位移L").Unit("Pulse").Low32().Def(10000),
    P(953, "Displacement H in section 9", "第9段位移H").Unit("Pulse").High32(),
    P(954, "speed in section 9", "第9段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(955, "Acc and Dec time in section 9", "第9段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(956, "Wait time in section 9", "第9段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(957, "Displacement in section 10", "第10段位移L").Unit("Pulse").Low32().Def(10000),
    P(958, "Displacement H in section 10", "第10段位移H").Unit("Pulse").High32(),
    P(959, "speed in section 10", "第10段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(960, "Acc and Dec time in section 10", "第10段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(961, "Wait time in section 10", "第10段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(962, "Displacement in section 11", "第11段位移L").Unit("Pulse").Low32().Def(10000),
    P(963, "Displacement H in section 11", "第11段位移H").Unit("Pulse").High32(),
    P(964, "speed in section 11", "第11段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(965, "Acc and Dec time in section 11", "第11段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(966, "Wait time in section 11", "第11段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(967, "Displacement in section 12", "第12段位移L").Unit("Pulse").Low32().Def(10000),
    P(968, "Displacement H in section 12", "第12段位移H").Unit("Pulse").High32(),
    P(969, "speed in section 12", "第12段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(970, "Acc and Dec time in section 12", "第12段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(971, "Wait time in section 12", "第12段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(972, "Displacement in section 13", "第13段位移L").Unit("Pulse").Low32().Def(10000),
    P(973, "Displacement H in section 13", "第13段位移H").Unit("Pulse").High32(),
    P(974, "speed in section 13", "第13段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(975, "Acc and Dec time in section 13", "第13段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(976, "Wait time in section 13", "第13段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(977, "Displacement in section 14", "第14段位移L").Unit("Pulse").Low32().Def(10000),
    P(978, "Displacement H in section 14", "第14段位移H").Unit("Pulse").High32(),
    P(979, "speed in section 14", "第14段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(980, "Acc and Dec time in section 14", "第14段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(981, "Wait time in section 14", "第14段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(982, "Displacement in section 15", "第15段位移L").Unit("Pulse").Low32().Def(10000),
    P(983, "Displacement H in section 15", "第15段位移H").Unit("Pulse").High32(),
    P(984, "speed in section 15", "第15段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(985, "Acc and Dec time in section 15", "第15段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(986, "Wait time in section 15", "第15段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),
    P(987, "Displacement in section 16", "第16段位移L").Unit("Pulse").Low32().Def(10000),
    P(988, "Displacement H in section 16", "第16段位移H").Unit("Pulse").High32(),
    P(989, "speed in section 16", "第16段运行速度").Unit("RPM").Lim(1, 6000).Def(1),
    P(990, "Acc and Dec time in section 16", "第16段加减速时间").Unit("ms").Lim(1, 65535).Def(100),
    P(991, "Wait time in section 16", "第16段位移完成后等待时间").Units("ms", "ms(s)").Lim(0, 10000).Def(100),

    // P10 multi-segment speed
    P(1000, "Multisegment speed command running mode", "多段速度运行方式").Lim(0, 2).Enum(),
    P(1001, "End poiont of speed command", "多段速度终点段号").Lim(0, 16),
    P(1002, "Running time unit", "运行时间单位选择").Signed().Lim(1, 7).Def(1).Enum(),
    P(1003, "Acceleration time 1", "加速时间1").Unit("ms").Lim(1, 65535).Def(100),
    P(1004, "Deceleration time 1", "减速时间1").Unit("ms").Lim(1, 65535).Def(100),
    P(1005, "Acceleration time 2", "加速时间2").Unit("ms").Lim(1, 65535).Def(100),
    P(1006, "Deceleration time 2", "减速时间2").Unit("ms").Lim(1, 65535).Def(100),
    P(1007, "Acceleration time 3", "加速时间3").Unit("ms").Lim(1, 65535).Def(100),
    P(1008, "Deceleration time 3", "减速时间3").Unit("ms").Lim(1, 65535).Def(100),
    P(1009, "Acceleration time 4", "加速时间4").Unit("ms").Lim(1, 65535).Def(100),
    P(1010, "Deceleration time 4", "减速时间4").Unit("ms").Lim(1, 65535).Def(100),
    P(1011, "Acceleration time 5", "加速时间5").Unit("ms").Lim(1, 65535).Def(100),
    P(1012, "Deceleration time 5", "减速时间5").Unit("ms").Lim(1, 65535).Def(100),
    P(1013, "Acceleration time 6", "加速时间6").Unit("ms").Lim(1, 65535).Def(100),
    P(1014, "Deceleration time 6", "减速时间6").Unit("ms").Lim(1, 65535).Def(100),
    P(1015, "Acceleration time 7", "加速时间7").Unit("ms").Lim(1, 65535).Def(100),
    P(1016, "Deceleration time 7", "减速时间7").Unit("ms").Lim(1, 65535).Def(100),
    P(1020, "Section 1 speed command", "第1段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1021, "Section 1 instruction running time", "第1段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1022, "Section 1 Acc/Dec time selection", "第1段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1023, "Section 2 speed command", "第2段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1024, "Section 2 instruction running time", "第2段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1025, "Section 2 Acc/Dec time selection", "第2段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1026, "Section 3 speed command", "第3段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1027, "Section 3 instruction running time", "第3段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1028, "Section 3 Acc/Dec time selection", "第3段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1029, "Section 4 speed command", "第4段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1030, "Section 4 instruction running time", "第4段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1031, "Section 4 Acc/Dec time selection", "第4段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1032, "Section 5 speed command", "第5段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1033, "Section 5 instruction running time", "第5段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1034, "Section 5 Acc/Dec time selection", "第5段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1035, "Section 6 speed command", "第6段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1036, "Section 6 instruction running time", "第6段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1037, "Section 6 Acc/Dec time selection", "第6段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1038, "Section 7 speed command", "第7段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1039, "Section 7 instruction running time", "第7段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1040, "Section 7 Acc/Dec time selection", "第7段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1041, "Section 8 speed command", "第8段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1042, "Section 8 instruction running time", "第8段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1043, "Section 8 Acc/Dec time selection", "第8段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1044, "Section 9 speed command", "第9段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1045, "Section 9 instruction running time", "第9段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1046, "Section 9 Acc/Dec time selection", "第9段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1047, "Section 10 speed command", "第10段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1048, "Section 10 instruction running time", "第10段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1049, "Section 10 Acc/Dec time selection", "第10段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1050, "Section 11 speed command", "第11段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1051, "Section 11 instruction running time", "第11段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1052, "Section 11 Acc/Dec time selection", "第11段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1053, "Section 12 speed command", "第12段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1054, "Section 12 instruction running time", "第12段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1055, "Section 12 Acc/Dec time selection", "第12段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1056, "Section 13 speed command", "第13段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1057, "Section 13 instruction running time", "第13段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1058, "Section 13 Acc/Dec time selection", "第13段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1059, "Section 14 speed command", "第14段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1060, "Section 14 instruction running time", "第14段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1061, "Section 14 Acc/Dec time selection", "第14段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1062, "Section 15 speed command", "第15段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1063, "Section 15 instruction running time", "第15段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1064, "Section 15 Acc/Dec time selection", "第15段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),
    P(1065, "Section 16 speed command", "第16段速度指令").Unit("RPM").Signed().Lim(-6000, 6000).Def(100),
    P(1066, "Section 16 instruction running time", "第16段指令运行时间").Units("ms", "0.1min(s)").Def(100),
    P(1067, "Section 16 Acc/Dec time selection", "第16段加减速时间选择").Unit("ms").Lim(0, 4).Enum(),

    // Command registers
    Named(1200, "Save Parameter", "保存参数"),
    Named(1201, "Read Parameter", "读取参数"),
    Named(1202, "Reset Paramet And Save", "复位参数并保存"),
    Named(1203, "故障复位"),
    Named(1204, "清编码器单圈数据"),
    Named(1205, "清编码器多圈数据"),
    Named(1206, "清编码器错误"),
    Named(1207, "复位CPU"),
    Named(1208, "清除驱动器故障记录"),
    Named(1209, "内部运动位置模式"),
    Named(1210, "运动命令"),
    Named(1211, "运动APP"),
    Named(1212, "演示延时"),
    Named(1213, "演示标志"),
    Named(1214, "清除位置误差"),
    Named(1215, "电流阶跃标志"),
    Named(1216, "采样通道1"),
    Named(1217, "采样通道2"),
    Named(1218, "采样深度"),
    Named(1219, "采样标志"),
    Named(1220, "保存电机参数1"),
    Named(1221, "能耗制动测试1"),
    Named(1222, "软复位1"),
    Named(1298, "清除EEPROM"),

    // Status registers
    Named(1300, "运行状态").Unit(""),
    Named(1301, "电机转速").Unit("RPM"),
    Named(1302, "指令转速").Unit("RPM"),
    Named(1303, "电机转矩").Unit("%"),
    Named(1304, "指令转矩").Unit("%"),
    Named(1305, "运行电流").Unit("%"),
    Named(1307, "位置指令计数L").Unit("").Low32(),
    Named(1308, "位置指令计数H").Unit("rsvd").High32().Lim(0, 65535),
    Named(1311, "反馈脉冲计数(编码器)L").Low32(),
    Named(1312, "反馈脉冲计数(编码器)H").High32().Lim(0, 65535),
    Named(1315, "位置偏差计数(编码器)L").Low32(),
    Named(1316, "位置偏差计数(编码器)H").High32().Lim(0, 65535),
    Named(1317, "输入位置指令对应转速").Unit("rpm"),
    Named(1318, "输入位置指令频率").Unit("KHz"),
    Named(1319, "输入信号监视"),
    Named(1320, "输出信号监视"),
    Named(1321, "机械角度L").Low32(),
    Named(1322, "机械角度H").High32().Lim(0, 65535),
    Named(1323, "电角度"),
    Named(1324, "母线电压"),
    Named(1325, "编码器状态"),
    Named(1327, "外部脉冲计数器L").Low32(),
    Named(1328, "外部脉冲计数器H").High32().Lim(0, 65535),

    // Drive debug values
    Named(1500, "系统状态模式"),
    Named(1501, "系统状态寄存器L"),
    Named(1502, "系统状态寄存器H"),
    Named(1503, "当前控制模式"),
    Named(1506, "当前运行辅助功能"),
    Named(1507, "当前辅助状态"),
    Named(1508, "清除故障状态"),
    Named(1509, "辅助计数器"),
    Named(1510, "辅助运行标志"),
    Named(1511, "辅助给定电角度"),
    Named(1512, "伺服运行"),
    Named(1513, "伺服使能"),
    Named(1514, "伺服准备好"),
    Named(1515, "伺服故障"),
    Named(1516, "伺服抱闸"),
    Named(1517, "Modbus通讯总线错误"),
    Named(1518, "Modbus通讯CRC错误"),
    Named(1519, "Modbus通讯数据个数错误"),
    Named(1521, "伺服使能延时关断计数"),
    Named(1522, "母线过压计数"),
    Named(1523, "母线过压计数"),
    Named(1526, "速度调节器饱和计数"),
    Named(1527, "EEPROM状态"),
    Named(1528, "编码器计数增量"),
    Named(1529, "编码器霍尔信号"),
    Named(1530, "当前Z信号锁存"),
    Named(1531, "上一时刻Z信号锁存"),
    Named(1532, "编码器复位计数"),
    Named(1533, "编码器错误次数计数"),
    Named(1535, "编码器CF"),
    Named(1536, "编码器SF"),
    Named(1537, "编码器ABS0"),
    Named(1538, "编码器ABS1"),
    Named(1539, "编码器ABS2"),
    Named(1540, "编码器ENID"),
    Named(1541, "编码器ABM0"),
    Named(1542, "编码器ABM1"),
    Named(1543, "编码器ABM2"),
    Named(1544, "编码器ALM"),
    Named(1545, "编码器CRC"),
    Named(1546, "当前单圈数据L").Low32(),
    Named(1547, "当前单圈数据H").High32().Lim(0, 65535),
    Named(1548, "上一单圈数据L").Low32(),
    Named(1549, "上一单圈数据H").High32().Lim(0, 65535),
    Named(1550, "上二单圈数据L").Low32(),
    Named(1551, "上二单圈数据H").High32().Lim(0, 65535),
    Named(1552, "当前多圈数据L").Low32(),
    Named(1553, "当前多圈数据H").High32().Lim(0, 65535),
    Named(1554, "上一多圈数据L").Low32(),
    Named(1555, "上一多圈数据H").High32().Lim(0, 65535),
    Named(1556, "编码器状态寄存器L").Low32(),
    Named(1557, "编码器状态寄存器H").High32().Lim(0, 65535),
    Named(1558, "编码器状态域"),
    Named(1559, "编码器报警域"),
    Named(1560, "编码器CRC域"),
    Named(1564, "输入脉冲增量：指令"),
    Named(1565, "输入脉冲增量：编码器"),
    Named(1566, "内部运动速度状态"),
    Named(1567, "内部运动状态"),
    Named(1568, "U相偏移量"),
    Named(1569, "V相偏移量"),
    Named(1570, "编码器接收数据个数"),
    Named(1571, "编码器超时命令"),
    Named(1572, "编码器超时串口状态"),
    Named(1573, "编码器故障记录0L").Low32(),
    Named(1574, "编码器故障记录0H").High32().Lim(0, 65535),
    Named(1575, "编码器故障记录1L").Low32(),
    Named(1576, "编码器故障记录1H").High32().Lim(0, 65535),
    Named(1577, "编码器故障记录2L").Low32(),
    Named(1578, "编码器故障记录2H").High32().Lim(0, 65535),
    Named(1579, "编码器故障记录3L").Low32(),
    Named(1580, "编码器故障记录3H").High32().Lim(0, 65535),
    Named(1581, "编码器故障记录4L").Low32(),
    Named(1582, "编码器故障记录4H").High32().Lim(0, 65535),
    Named(1583, "线断检测相"),
    Named(1584, "定制模式"),
    Named(1585, "定制状态"),
    Named(1590, "U相电流采样值"),
    Named(1591, "V相电流采样值"),
    Named(1592, "母线电压采样值"),
    Named(1593, "U相电流值"),
    Named(1594, "V相电流值"),
};

// Compile-time check over kParams: each register must be larger than the one before it and below
// PABUF_NUM. A strict rise rules out listing a register twice, which in BuildTables would let the
// later entry silently overwrite the earlier one. The upper bound keeps t.en[p.reg] and
// t.cn[p.reg] inside the arrays.
constexpr bool EachRegisterOnceInOrder() {
  // Starting at -1 lets register 0 pass as the first entry.
  int previous = -1;
  for (const Param& p : kParams) {
    // For example, listing 1203 after 1204 fails here because 1203 <= 1204, and so does any
    // register of PABUF_NUM or above.
    if (p.reg <= previous || p.reg >= PABUF_NUM) return false;
    previous = p.reg;
  }
  return true;
}
// A failing check stops the build instead of producing tables with a clash or an out-of-range
// write.
static_assert(EachRegisterOnceInOrder(), "parameter list must name each register once, in order");

// Both language tables in one object, so that a single constant-initialised variable holds them
// and the exported references can point into it. Each array is indexed directly by register
// number.
struct ParamTables {
  PA_ITEM en[PABUF_NUM];
  PA_ITEM cn[PABUF_NUM];
};

// Evaluated at compile time to initialise tables below, so it may use only constexpr operations.
constexpr ParamTables BuildTables() {
  ParamTables t{};
  // Every slot gets the reserved record first. Unlisted registers, such as 6 or 10 to 16,
  // therefore read as hidden, read-only "rsvd" records rather than value-initialised ones with
  // null name and unit pointers.
  for (int r = 0; r < PABUF_NUM; ++r) t.en[r] = t.cn[r] = kReserved;
  // Then the listed registers are overwritten with their per-language records. The order check
  // guarantees that each slot is written at most once here.
  for (const Param& p : kParams) {
    t.en[p.reg] = p.Record(EN);
    t.cn[p.reg] = p.Record(CN);
  }
  return t;
}

// Built by the compiler: the tables are complete before any code of the program runs.
constinit ParamTables tables = BuildTables();

}  // namespace

// Reference to the English array. The tables are not const, so their records, including the value
// fields, can be changed at run time through this name.
constinit PA_ITEM (&PABUF_EN)[PABUF_NUM] = tables.en;
// Reference to the Chinese array. It aliases the same storage that PABUF points at initially, so a
// write through either name is seen through the other.
constinit PA_ITEM (&PABUF_CN)[PABUF_NUM] = tables.cn;
// Working table pointer, set during constant initialisation to the Chinese array. As a plain
// pointer it can be aimed at either array, and code reading through it then sees that table's
// names, units, limits and values.
constinit PA_ITEM* PABUF = tables.cn;

// A register gets its own row when it is shown in the given table and is not the high word of a
// pair. A 32-bit value thus appears once, at its low register: 50 is a row while 51 is not. Hidden
// entries, reserved slots and all Named registers fail the show test.
bool PA_IsRow(const PA_ITEM& item) { return item.show == 1 && item.type != PA_INT32_H; }

// Joins the register pair starting at reg into one signed 32-bit value, with the low word at reg
// and the high word at reg + 1. The caller passes the low register, and reg + 1 must lie inside
// the table, since no bound is checked here.
int PA_PairValue(const PA_ITEM* table, int reg) {
  // Widening to unsigned before the shift keeps the arithmetic unsigned: a high word of 0x0001 and
  // a low word of 0x86A0 give 0x000186A0, which is 100000.
  const unsigned word = (unsigned{table[reg + 1].value} << 16) | table[reg].value;
  // Under C++20, which constinit already requires, this conversion is modular. So a high and low
  // word of 0xFFFF each give -1, and a high word of 0xFFFE with a low word of 0x7960 gives
  // -100000.
  return static_cast<int>(word);  // two's complement, as the drive holds it
}

// Inverse of PA_PairValue: it splits v into the low word at reg and the high word at reg + 1. Only
// the two value fields are written, and v is not compared with either register's limits. reg + 1
// must lie inside the table.
void PA_SetPairValue(PA_ITEM* table, int reg, int v) {
  // Casting to unsigned first gives the two's-complement bit pattern, which is well defined for
  // negative v: -100000 becomes 0xFFFE7960.
  const auto word = static_cast<unsigned>(v);
  // Low half, 0x7960 (31072) in that example.
  table[reg].value = static_cast<unsigned short>(word & 0xFFFFu);
  // High half shifted down, 0xFFFE (65534) in that example. Reading the pair back through
  // PA_PairValue returns -100000.
  table[reg + 1].value = static_cast<unsigned short>(word >> 16);
}

// Default of a register, or 0 for any reg outside 0 to PABUF_NUM - 1; reserved registers also give
// 0, from kReserved. It always reads the English table, which is enough because BuildTables copies
// the single shared dflt field into both tables. For example, ParamDefault(20) gives 3000, while
// ParamDefault(6) and ParamDefault(-1) both give 0.
unsigned short ParamDefault(int reg) { return reg >= 0 && reg < PABUF_NUM ? PABUF_EN[reg].dflt : 0; }
