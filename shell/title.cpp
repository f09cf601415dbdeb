// The main window's size, position and title, and the tooltips of the toolbar, the parameter
// panel's buttons and the driver-state panel's encoder alarm LEDs in the language of the start.
#include <cstdio>

#include "Torvexa.h"
#include "platform/userint.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "common/common.h"
#include "shell/mainwin.h"
#include "shell/shell.h"

int ScreenWidth = 1024;
int ScreenHeight = 768;
#define TITLE_TEXT "Torvexa --- QUORVANTEX  Build Ver "
char WindowTitle[1024] = TITLE_TEXT;

namespace {

// The window leaves 60 pixels of the screen's width and 100 of its height free, and sits 20 from
// the left and 60 from the top, clear of a desktop's panels.
constexpr int kWidthMargin = 60;
constexpr int kHeightMargin = 100;
constexpr int kLeft = 20;
constexpr int kTop = 60;

struct ToolTip {
  int* panel;
  int control;
  const char* english;
  const char* chinese;
};

// The two clear buttons carry the tooltip of the command each one sends: 8 clears the encoder
// error, 9 the multi-turn data together with its error.
const ToolTip kToolTips[] = {
    {&MainPanel, MAIN_TB_CONNECT, "Communication Settings", "通信设置"},
    {&MainPanel, MAIN_TB_PARAMS, "Parameter Settings", "参数设置"},
    {&MainPanel, MAIN_TB_SCOPE, "Sports test", "运动测试"},
    {&MainPanel, MAIN_TB_PROFILE, "Trajectory calculator", "运动轨迹计算器"},
    {&MainPanel, MAIN_TB_FAULTS, "Fault information", "故障信息"},
    {&MainPanel, MAIN_TB_DRVINFO, "Driver state", "驱动器状态"},
    {&MainPanel, MAIN_TB_MBREAD, "Modbus read", "ModBus 读"},
    {&MainPanel, MAIN_TB_MBWRITE, "Modbus write", "Modbus 写"},
    {&ParaPanel, PARA_READ, "Read parameters", "上传"},
    {&ParaPanel, PARA_SAVE_EEPROM, "Save parameters", "保存至驱动器 EEPROM"},
    {&ParaPanel, PARA_COMPARE, "Compare config files", "比较参数"},
    {&ParaPanel, PARA_FACTORY_RESET, "Factory reset", "恢复出厂设置"},
    {&ParaPanel, PARA_SAVE_FILE, "Save to file", "保存至硬盘"},
    {&ParaPanel, PARA_LOAD_FILE, "Load from file", "从硬盘读取"},
    {&ParaPanel, PARA_SOFT_RESET, "Software reset", "软件复位"},
    {&ParaPanel, PARA_CLR_ENC_ERR, "Clear multiple turn failure", "清多圈故障"},
    {&ParaPanel, PARA_CLR_MULTITURN, "Clear multi-turn values and faults", "清多圈数值及故障"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT0, "Encoder failure", "编码器发生故障"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT1, "Command check bit error", "命令校验位错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT2, "Delimiter error", "界定符错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT3, "Speeding error", "超速错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT4, "Full state error", "全状态错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT5, "Miscount", "计数错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT6, "Counting overflow error", "计数溢出错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT7, "Overheating fault", "过热错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT8, "Multi-loop data error", "多圈数据错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT9, "The battery wrong", "电池错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT10, "Battery alarm", "电池报警"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT11, "Power on data receive timeout", "上电数据接收超时"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT12, "The data receive timed out during the run", "运行中数据接收超时"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT13, "CFCommand error", "命令错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT14, "CRC Check the error", "校验错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT15, "Command error", "命令错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT16, "SFState error", "状态存在错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT17, "Serial port receiving error", "串口接收错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT18, "Hall error", "霍尔信号错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT19, "Encoder disconnection error", "编码器断线错误"},
    {&DrvInfoPanel, DRVINFO_ENC_BIT22, "Encoder type error", "编码器类型错误"},
};

}  // namespace

void InitWindowPanel() {
  GetScreenSize(&ScreenHeight, &ScreenWidth);
  SetPanelSize(MainPanel, ScreenHeight - kHeightMargin, ScreenWidth - kWidthMargin);
  SetPanelPos(MainPanel, kTop, kLeft);

  // Built from the fixed text each time, so that setting the window up again cannot repeat
  // the version.
  std::snprintf(WindowTitle, sizeof WindowTitle, "%s%s", TITLE_TEXT, BUILD_VERSION);
  SetPanelAttribute(MainPanel, ATTR_TITLE, WindowTitle);

  RefreshPanel();

  // Only English takes the English texts; every other language, Chinese or unknown, the
  // panel file's own.
  const bool english = LangIsEnglish();
  for (const ToolTip& t : kToolTips)
    SetCtrlToolTipAttribute(*t.panel, t.control, ATTR_TOOLTIP_TEXT, english ? t.english : t.chinese);
}
