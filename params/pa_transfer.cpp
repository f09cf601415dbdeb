// The whole parameter set between the drive, the register image and the descriptor table, and
// the progress pop-up that shows how far such a transfer has got.
#include <algorithm>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "drive/pa_table.h"
#include "params/pa_private.h"
#include "params/params.h"
#include "platform/userint.h"

int ProgressPopup = 0;

PaImageSource PaImageFrom = PA_IMAGE_EMPTY;

void ProgressShow() {
  // Loaded once and kept: the pop-up comes and goes with each transfer.
  if (ProgressPopup <= 0) {
    ProgressPopup = LoadPanel(0, UIR_FILE, PANEL_PROGRESS);
    if (ProgressPopup <= 0) return;
    // A top-level panel of its own: the English texts were not applied to it with the others.
    if (LangIsEnglish()) LocalizePanel(ProgressPopup, PA_LANGUAGE_FILE);
  }
  SetCtrlVal(ProgressPopup, PROGRESS_PERCENT, 0.0);
  InstallPopup(ProgressPopup);
}

void ProgressSet(double percent) {
  if (ProgressPopup > 0) SetCtrlVal(ProgressPopup, PROGRESS_PERCENT, std::clamp(percent, 0.0, 100.0));
}

void ProgressHide() {
  if (ProgressPopup > 0) RemovePopup(ProgressPopup);
}

PaImageSource ParamImageSource() { return PaImageFrom; }
bool ParamImageFilled() { return PaImageFrom == PA_IMAGE_DRIVE || PaImageFrom == PA_IMAGE_FILE; }

void MBRegToPABUFUpdate() {
  for (int r = 0; r < PARAM_REG_COUNT; ++r) PABUF[r].value = MBReg[r];
}

void PABUFToMBRegUpdate() {
  for (int r = 0; r < PARAM_REG_COUNT; ++r) MBReg[r] = PABUF[r].value;
}

int ReadAllRegFromDRV() {
  const int n = RegsPerRead();
  if (ComConnected != 1) return 0;
  RefreshSlaveAddr();
  ProgressShow();
  for (int start = 0; start < PARAM_REG_COUNT; start += n) {
    const int count = std::min(n, PARAM_REG_COUNT - start);
    const MbResult result = MB_Read(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(start),
                                     static_cast<uint16_t>(count));
    if (MbReportResult(result, true) != MBERR_OK) {
      if (start > 0) PaImageFrom = PA_IMAGE_MIXED;
      ProgressHide();
      return -1;
    }
    ProgressSet((start + n) * 100.0 / PARAM_REG_COUNT);
  }
  if (LangIsEnglish() || LangIsChinese()) ConsoleLine("All parameters were read successfully");
  ProgressHide();
  MBRegToPABUFUpdate();
  PaImageFrom = PA_IMAGE_DRIVE;
  return 0;
}

int ReadAllReg(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) ShowParaPanel();
  return 0;
}
TORVEXA_CALLBACK(ReadAllReg);

// An image of zeros would wipe the drive's parameters, or give a file that does so when loaded;
// one that a failed read left half new, half old is a set that no drive held.
std::string PA_NoWholeSetText(bool saving) {
  if (ParamImageFilled()) return {};
  std::string why = saving ? LangText("No parameters to save: ", "没有可保存的参数：")
                           : LangText("No parameters to write: ", "没有可写入的参数：");
  if (PaImageFrom == PA_IMAGE_MIXED)
    why += LangText("the last read from the drive failed part-way; read the parameters again first",
                    "上次从驱动器读取参数中途失败，请重新读取参数");
  else
    why += LangText("read them from the drive or load a parameter file first", "请先从驱动器读取参数或载入参数文件");
  return why;
}

int WriteAllReg(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  if (const std::string why = PA_NoWholeSetText(false); !why.empty()) {
    ConsoleLine(why.c_str());
    return 0;
  }
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return 0;
  ProgressShow();
  RefreshSlaveAddr();
  for (int r = 0; r < PARAM_REG_COUNT; ++r) {
    const MbResult result =
        MB_WriteSigle(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(r), MBReg[r]);
    if (MbReportResult(result) != MBERR_OK) {
      ConsoleLine("Parameter download error!");
      break;
    }
    ProgressSet((r + 1) * 100.0 / PARAM_REG_COUNT);
    DelayWithEventProcessing(0.001);
  }
  bus.release();
  MBRegToPABUFUpdate();
  ProgressHide();
  return 0;
}
TORVEXA_CALLBACK(WriteAllReg);
