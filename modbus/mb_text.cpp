// Result texts and the frame trace.
#include <iterator>

#include "modbus/mb_console.h"
#include "modbus/modbus.h"
#include "platform/rs232.h"
#include "common/common.h"

namespace {

struct ResultText {
  const char* english;
  const char* chinese;
};

const ResultText kResultTexts[] = {
    {"successful", "成功"},
    {"sending failure", "发送失败"},
    {"invalid device address", "无效的设备地址"},
    {"CRC Check error", "CRC校验错误"},
    {"loss of data", "数据丢失"},
    {"communication timeout", "通讯超时"},
    {"Com read write error", "端口读写错误"},
    {"request outside the register image or the frame size", "请求超出寄存器范围或帧长度"},
};
const ResultText kUnknown = {"unknown error", "未知错误"};

// Two upper-case hex digits and a blank per byte, after the prefix. Written by hand: a
// formatted print per byte is the costliest part of tracing a long reply.
void printFrame(const char* prefix, const unsigned char* frame, char* text, int byteCount) {
  static const char kHex[] = "0123456789ABCDEF";
  char* out = text;
  for (const char* p = prefix; *p; ++p) *out++ = *p;
  for (int i = 0; i < byteCount; ++i) {
    *out++ = kHex[frame[i] >> 4];
    *out++ = kHex[frame[i] & 0x0F];
    *out++ = ' ';
  }
  *out = '\0';
}

}  // namespace

const char* MbError(MbResult code) {
  if (code == MBERR_COM_ERROR) {
    // The port failed mid-exchange: take the link down so that it can only be opened anew, and
    // end the threads that would go on sending into it.
    CloseCom(ComPortNum);
    ComConnected = 0;
    MbConsoleConnectToggleOff();
    StopLinkWorkers();
  }
  const ResultText& text = code < std::size(kResultTexts) ? kResultTexts[code] : kUnknown;
  return LangCountsAsChinese() ? text.chinese : text.english;
}

MbResult MbReportResult(MbResult result, bool stamped) {
  MbErrCode = result;
  if (result != MBERR_OK) {
    const char* text = MbError(result);
    stamped ? ConsoleResultLine(text) : ConsoleLine(text);
  }
  return result;
}

void PrintModbusTxMsg(const unsigned char* frame, char* text, int byteCount) { printFrame("TX:", frame, text, byteCount); }

void PrintModbusRxMsg(const unsigned char* frame, char* text, int byteCount) { printFrame("RX:", frame, text, byteCount); }
