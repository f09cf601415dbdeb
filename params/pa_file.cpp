// Parameter files (*.qvcfg): the 1100 words of registers 0..1099, little-endian, nothing else.
// Saving writes the register image; loading puts a file into the image and, with the link up,
// downloads it into the drive.
#include <cerrno>
#include <cstdio>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_private.h"
#include "params/params.h"
#include "platform/userint.h"
#include "platform/utility.h"

namespace {

char PaCfgPath[MAX_PATHNAME_LEN] = "";   // the path chosen in the last save or load dialog
thread_local const char* lastFileReason = "";  // why the last file operation of this thread failed

// The download sends registers 1..5 (model code and versions) never: they are the drive's own.
struct Block {
  int first, count;
};
constexpr Block kHeadBlocks[] = {{0, 1}, {6, 14}};
constexpr int kBlockStart = 20, kBlockSize = 20;

// Removes each CR that directly precedes an LF: the form a line-end translating library writes.
// False when some LF has no CR before it (then the file is not of that form).
bool UntranslateLineEnds(std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') continue;
    if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) return false;
    out.push_back(bytes[k]);
  }
  bytes.swap(out);
  return true;
}

bool Online() { return ComConnected == 1; }

void Tell(int result, const char* path) {
  char text[MAX_PATHNAME_LEN + 256];
  PA_FileResultText(result, path, text, sizeof text);
  MessagePopup(LangText("Parameter file", "参数文件"), text);
}

// Sends registers first..first+count-1 of the file's words (not of the image, which a poller may
// overwrite meanwhile); false (with the result in the console) on failure.
bool Download(const uint16_t* words, int first, int count) {
  const MbResult result = MB_WriteMulReg(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(first),
                                         static_cast<uint16_t>(count), words + first);
  if (MbReportResult(result) == MBERR_OK) return true;
  ConsoleLine("Parameter download error!");
  return false;
}

void DownloadFile(const uint16_t (&words)[PARAM_REG_COUNT]) {
  for (const Block& b : kHeadBlocks)
    if (!Download(words, b.first, b.count)) return;
  for (int start = kBlockStart; start < PARAM_REG_COUNT; start += kBlockSize) {
    if (!Download(words, start, kBlockSize)) return;
    ProgressSet((start + kBlockSize) * 100.0 / PARAM_REG_COUNT);
    DelayWithEventProcessing(0.001);
  }
}

}  // namespace

int PA_ReadParamFile(const char* path, uint16_t (&words)[PARAM_REG_COUNT]) {
  // The largest file of the translated form: every byte an LF written as CR LF.
  constexpr size_t kMaxBytes = 2 * PA_FILE_BYTES;
  std::string bytes;
  const int rc = ReadSmallRegularFile(path, kMaxBytes, &bytes);
  lastFileReason = "";
  if (rc == UTIL_ERR_TOO_LARGE) return PAFILE_BAD_LAYOUT;
  if (rc != 0) {
    lastFileReason = GetGeneralErrorString(rc);
    return PAFILE_CANNOT_READ;
  }
  if (bytes.size() != PA_FILE_BYTES && (bytes.size() < PA_FILE_BYTES || !UntranslateLineEnds(bytes) ||
                                        bytes.size() != PA_FILE_BYTES))
    return PAFILE_BAD_LAYOUT;
  for (int r = 0; r < PARAM_REG_COUNT; ++r)
    words[r] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * r]) |
                                     static_cast<unsigned char>(bytes[2 * r + 1]) << 8);
  return PAFILE_OK;
}

int PA_WriteParamFile(const char* path, const uint16_t (&words)[PARAM_REG_COUNT]) {
  std::string bytes(PA_FILE_BYTES, '\0');
  for (int r = 0; r < PARAM_REG_COUNT; ++r) {
    bytes[2 * r] = static_cast<char>(words[r] & 0xFF);
    bytes[2 * r + 1] = static_cast<char>(words[r] >> 8);
  }
  const int step = ReplaceFileContents(path, bytes);
  lastFileReason = step == 0 ? "" : FileReplaceErrorText(step, errno);
  return step == 0 ? PAFILE_OK : PAFILE_CANNOT_WRITE;
}

void PA_FileResultText(int result, const char* path, char* text, int size) {
  const char* reason = lastFileReason;
  switch (result) {
    case PAFILE_CANNOT_READ:
      std::snprintf(text, size, LangText("Cannot read the parameter file %s: %s", "无法读取参数文件 %s：%s"), path, reason);
      break;
    case PAFILE_BAD_LAYOUT:
      std::snprintf(text, size,
                    LangText("%s is not a parameter file: a parameter file holds 2200 bytes. Nothing was changed.",
                             "%s 不是参数文件：参数文件应为 2200 字节。未做任何更改。"),
                    path);
      break;
    case PAFILE_CANNOT_WRITE:
      std::snprintf(text, size, LangText("Cannot write the parameter file %s: %s", "无法写入参数文件 %s：%s"), path, reason);
      break;
    default:
      std::snprintf(text, size, "%s", path);
      break;
  }
}

int SaveToDisk(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Said in a pop-up, as the save's other failures are: the answer to a press.
  if (const std::string why = PA_NoWholeSetText(true); !why.empty()) {
    MessagePopup(LangText("Parameter file", "参数文件"), why.c_str());
    return 0;
  }
  if (FileSelectPopup("", "*.qvcfg", "datafile", "Save the parameters file to disk", VAL_SAVE_BUTTON, 0, 0, 1, 0,
                      PaCfgPath) == VAL_NO_FILE_SELECTED)
    return 0;
  uint16_t words[PARAM_REG_COUNT];
  for (int r = 0; r < PARAM_REG_COUNT; ++r) words[r] = MBReg[r];
  if (const int result = PA_WriteParamFile(PaCfgPath, words); result != PAFILE_OK) Tell(result, PaCfgPath);
  return 0;
}
TORVEXA_CALLBACK(SaveToDisk);

int LoadFromDisk(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (FileSelectPopup("", "*.qvcfg", "datafile", "Read the parameter file from the hard disk", VAL_LOAD_BUTTON, 0, 0,
                      1, 0, PaCfgPath) == VAL_NO_FILE_SELECTED)
    return 0;
  uint16_t words[PARAM_REG_COUNT];
  if (const int result = PA_ReadParamFile(PaCfgPath, words); result != PAFILE_OK) {
    Tell(result, PaCfgPath);
    return 0;
  }
  if (!Online()) {
    for (int r = 0; r < PARAM_REG_COUNT; ++r) MBReg[r] = words[r];
    PaImageFrom = PA_IMAGE_FILE;
    MBRegToPABUFUpdate();
    GetCtrlIndex(ParaPanel, PARA_TREE, &PaGroupIndex);
    if (PaGroupIndex >= 0 && PaGroupIndex <= 11 && PaGroupIndex != 8) DisplayGroupReg(PaGroupIndex);
    return 0;
  }
  // The bus is claimed before the image changes: a refused download leaves everything as it was.
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return 0;
  for (int r = 0; r < PARAM_REG_COUNT; ++r) MBReg[r] = words[r];
  PaImageFrom = PA_IMAGE_FILE;
  ProgressShow();
  RefreshSlaveAddr();
  DownloadFile(words);
  bus.release();
  MBRegToPABUFUpdate();
  ProgressHide();
  return 0;
}
TORVEXA_CALLBACK(LoadFromDisk);
