// The dictionary file: one Device per drive model, its Objects with their SubItems, each naming
// the holding register through which the program reaches its value.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "drive/pa_table.h"
#include "platform/cmt.h"
#include "platform/text.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "platform/xml.h"

std::vector<CanOpenObject> CanOpenObjects;
int CanOpenObjectNum = 0;
const char* CanOpenXmlFile = "CanOpenObject.XML";

namespace {

// The model code the records were chosen for, and what the parse has to tell the engineer.
int chosenModelCode = -1;
std::vector<std::string> parseLines;
// What the last parse found of the file, for choosing again without reading it again.
CoFileDevices lastDevices;

// A file with thousands of bad records would bury the console: the first few are named, the
// rest counted.
constexpr int kNamedSkips = 10;

// What a console line quotes of a record's text: one line, and short.
constexpr std::size_t kQuotedBytes = 40;
std::string quoted(const std::string& text) { return "\"" + OneLineExcerpt(text, kQuotedBytes) + "\""; }

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Leading blanks, an optional 0x or 0X, hexadecimal digits; the rest of the text is ignored.
// False when there is no digit or the number does not fit 32 bits.
bool CoScanHex(const std::string& text, uint32_t* value) {
  size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) at += 2;
  uint64_t v = 0;
  size_t first = at;
  for (; at < text.size() && hexDigit(text[at]) >= 0; ++at) {
    v = v * 16 + static_cast<uint64_t>(hexDigit(text[at]));
    if (v > UINT32_MAX) return false;
  }
  if (at == first) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Leading blanks, an optional sign, decimal digits; the rest of the text is ignored. False when
// there is no digit or the number does not fit 32 bits.
bool CoScanDec(const std::string& text, int64_t* value) {
  size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t v = 0;
  size_t first = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    v = v * 10 + (text[at] - '0');
    if (v > UINT32_MAX) return false;
  }
  if (at == first) return false;
  *value = negative ? -v : v;
  return true;
}

// Copies a name into its record: its first CO_TEXT_LEN - 1 characters.
static void CoCopyName(const std::string& text, char (&name)[CO_NAME_SIZE]) {
  size_t end = 0;
  for (int characters = 0; characters < CO_TEXT_LEN - 1 && end < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[end]);
    end += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  }
  CopyUtf8ToBuffer(std::string_view(text).substr(0, end), name, sizeof name);
}

bool CoIs32Bit(uint16_t dataType) { return dataType == CO_UINT32 || dataType == CO_INT32; }

std::string CoAddressFault(int64_t address, uint16_t dataType) {
  if (address < 0) return "a negative register number";
  if (address >= MBREG_COUNT) return "a register past the last one, " + std::to_string(MBREG_COUNT - 1);
  if (CoIs32Bit(dataType) && address + 1 >= MBREG_COUNT)
    return "a 32-bit value whose high word would lie past the last register, " + std::to_string(MBREG_COUNT - 1);
  return "";
}

namespace {

struct Parser {
  CVIXMLDocument doc = nullptr;
  std::string file;
  std::vector<std::string> lines;
  int skipped = 0;

  int lineOf(CVIXMLElement e) const { return CVIXMLGetElementLine(doc, e); }

  void skip(CVIXMLElement e, const char* what, const std::string& why) {
    if (skipped++ < kNamedSkips)
      lines.push_back(file + " line " + std::to_string(lineOf(e)) + ": " + what + " left out: " + why);
  }

  bool text(CVIXMLElement parent, const char* tag, std::string* value, std::string* missing) {
    CVIXMLElement child = nullptr;
    if (CVIXMLGetChildElementByTag(parent, tag, &child) != 0) {
      *missing = tag;
      return false;
    }
    CVIXMLGetElementValue(child, value);
    return true;
  }

  // The fields every record has. Returns false with `missing` set when a required child is
  // absent, and false with `fault` set when the record cannot be used.
  template <typename Record>
  bool common(CVIXMLElement e, Record* r, std::string* missing, std::string* fault) {
    std::string name, addr, type, flag;
    if (!text(e, "Name", &name, missing) || !text(e, "ModbusAddr", &addr, missing) ||
        !text(e, "DataType", &type, missing) || !text(e, "Flag", &flag, missing))
      return false;
    CoCopyName(name, r->Name);
    r->DataType = type == "UInt16" ? CO_UINT16
                  : type == "Int16" ? CO_INT16
                  : type == "UInt32" ? CO_UINT32
                  : type == "Int32" ? CO_INT32
                                    : CO_UINT16;
    r->Flag = flag == "RW" ? 1 : 0;
    int64_t a = 0;
    if (addr == "NULL" || addr == "null") {
      r->ModbusAddr = CO_ADDR_NONE;
    } else if (!CoScanDec(addr, &a)) {
      *fault = "ModbusAddr " + quoted(addr) + " is not a register number";
      return false;
    } else if (a == CO_ADDR_NONE) {
      r->ModbusAddr = CO_ADDR_NONE;
    } else if (std::string why = CoAddressFault(a, r->DataType); !why.empty()) {
      *fault = "ModbusAddr " + std::to_string(a) + " is " + why;
      return false;
    } else {
      r->ModbusAddr = static_cast<int32_t>(a);
    }
    return true;
  }

  // -1 and the reason when a required element is missing; 0 otherwise (a record that cannot be
  // used is left out with a line and the rest goes on).
  int object(CVIXMLElement e, std::vector<CanOpenObject>* objects, std::string* stop) {
    CanOpenObject o;
    std::string missing, fault, index;
    bool usable = text(e, "Index", &index, &missing);
    if (usable && !CoScanHex(index, &o.Index)) fault = "Index " + quoted(index) + " is not a hexadecimal number";
    usable = usable && fault.empty() && common(e, &o, &missing, &fault);
    if (!missing.empty()) {
      *stop = "line " + std::to_string(lineOf(e)) + ": an Object without " + missing;
      return -1;
    }
    CVIXMLElement subItems = nullptr;
    if (CVIXMLGetChildElementByTag(e, "SubItems", &subItems) == 0) {
      std::vector<CVIXMLElement> found;
      CVIXMLFindElements(subItems, "SubItem", &found);
      for (CVIXMLElement s : found) {
        CanOpenSubItem item;
        std::string subMissing, subFault, subIndex;
        int64_t v = 0;
        bool ok = text(s, "SubIndex", &subIndex, &subMissing);
        if (ok && (!CoScanDec(subIndex, &v) || v < 0))
          subFault = "SubIndex " + quoted(subIndex) + " is not a sub-index";
        ok = ok && subFault.empty() && common(s, &item, &subMissing, &subFault);
        if (!subMissing.empty()) {
          *stop = "line " + std::to_string(lineOf(s)) + ": a SubItem without " + subMissing;
          return -1;
        }
        if (!ok) {
          skip(s, "SubItem", subFault);
          continue;
        }
        if (o.SubItems.size() == UINT16_MAX) {
          skip(s, "SubItem", "an object holds at most 65535 sub-items");
          continue;
        }
        item.SubIndex = static_cast<uint32_t>(v);
        o.SubItems.push_back(item);
      }
    }
    if (!usable) {
      skip(e, "Object", fault);
      return 0;
    }
    o.SubItemNum = static_cast<uint16_t>(o.SubItems.size());
    objects->push_back(std::move(o));
    return 0;
  }
};

// The file in the working directory, else the one beside the program.
std::string dictionaryPath() {
  if (FileExists(CanOpenXmlFile, nullptr) || CanOpenXmlFile[0] == '/') return CanOpenXmlFile;
  std::string besideProgram = GetProgramDirectory() + "/" + CanOpenXmlFile;
  return FileExists(besideProgram.c_str(), nullptr) ? besideProgram : CanOpenXmlFile;
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%" PRIX32, v);
  return text;
}

// The device shown for `modelCode`: the first of its code, else the last; -1 when the file has
// no Device and shows all its objects.
int deviceFor(const std::vector<uint32_t>& codes, uint16_t modelCode) {
  for (std::size_t k = 0; k < codes.size(); ++k)
    if (codes[k] == modelCode) return static_cast<int>(k);
  return static_cast<int>(codes.size()) - 1;
}

// The line that says which device is shown, in the engineer's language; the file's own faults
// quote the file and stay as they are.
std::string deviceLine(const CoFileDevices& file, uint16_t modelCode, std::size_t objects) {
  const bool cn = LangIsChinese();
  const std::string n = std::to_string(objects);
  const std::string count = cn ? "（" + n + " 个对象）" : " (" + n + " objects)";
  if (file.codes.empty()) return (cn ? "CANopen 对象字典：" : "CANopen dictionary: ") + std::string(CanOpenXmlFile) + count;
  const uint32_t deviceCode = file.codes[static_cast<std::size_t>(file.chosen)];
  if (deviceCode == modelCode)
    return cn ? "CANopen 对象字典：驱动器型号对应的 Device " + hex(deviceCode) + count
              : "CANopen dictionary: Device " + hex(deviceCode) + " for the drive's model code" + count;
  if (modelCode == 0)
    return cn ? "CANopen 对象字典：尚未读到驱动器型号，显示最后一个 Device " + hex(deviceCode) + count
              : "CANopen dictionary: the drive's model is not known yet; shown is the last Device, " + hex(deviceCode) +
                    count;
  return cn ? "CANopen 对象字典：没有驱动器型号 " + hex(modelCode) + " 的 Device，显示最后一个 Device " +
                  hex(deviceCode) + count
            : "CANopen dictionary: no Device for the drive's model code " + hex(modelCode) +
                  "; shown is the last Device, " + hex(deviceCode) + count;
}

}  // namespace

// Reads the dictionary for `modelCode`. Fills `objects` with every complete record and `lines`
// with what the engineer must be told, oldest first.
int CoParseFile(uint16_t modelCode, std::vector<CanOpenObject>* objects, std::vector<std::string>* lines,
                CoFileDevices* devicesFound) {
  objects->clear();
  if (devicesFound) *devicesFound = {};
  Parser p;
  p.file = CanOpenXmlFile;
  std::string path = dictionaryPath(), where;
  int status = CVIXMLLoadDocument(path.c_str(), &p.doc, &where);
  if (status != 0) {
    lines->push_back(std::string("CANopen dictionary ") + CanOpenXmlFile +
                     (status == XML_ERR_FILE_NOT_FOUND ? " cannot be opened: " : " is not an XML file: ") + where +
                     "; the dictionary is empty");
    return -1;
  }
  CVIXMLElement scope = nullptr;
  CVIXMLGetRootElement(p.doc, &scope);
  CoFileDevices file;
  file.read = true;

  std::vector<CVIXMLElement> devices;
  CVIXMLFindElements(scope, "Device", &devices);
  for (CVIXMLElement device : devices) {
    std::string id;
    uint32_t deviceCode = 0;
    if (CVIXMLGetAttributeByName(device, "Driver_ID", &id) == 0 && !CoScanHex(id, &deviceCode)) deviceCode = 0;
    file.codes.push_back(deviceCode);
  }
  file.chosen = deviceFor(file.codes, modelCode);
  if (file.chosen >= 0) scope = devices[static_cast<std::size_t>(file.chosen)];

  std::vector<CVIXMLElement> found;
  CVIXMLFindElements(scope, "Object", &found);
  objects->reserve(found.size());
  AdviseLargePages(objects->data(), objects->capacity() * sizeof(CanOpenObject));
  std::string stop;
  int result = 0;
  for (CVIXMLElement e : found) {
    if (p.object(e, objects, &stop) != 0) {
      result = -1;
      break;
    }
  }
  CVIXMLDiscardDocument(p.doc);

  *lines = std::move(p.lines);
  if (p.skipped > kNamedSkips)
    lines->push_back(std::to_string(p.skipped - kNamedSkips) + " more records of " + p.file + " left out");
  if (result != 0)
    lines->push_back("CANopen dictionary " + p.file + " is incomplete: " + stop + "; the dictionary stops before it");
  file.fileLines = *lines;
  lines->push_back(deviceLine(file, modelCode, objects->size()));
  if (devicesFound) *devicesFound = std::move(file);
  return result;
}

int CanOpen_XMLFileParse(void*) {
  const uint16_t modelCode = PABUF[REG_DRIVER_ID].value;
  std::vector<CanOpenObject> objects;
  int result = CoParseFile(modelCode, &objects, &parseLines, &lastDevices);
  CanOpenObjects = std::move(objects);
  CanOpenObjectNum = static_cast<int>(CanOpenObjects.size());
  chosenModelCode = modelCode;
  return result;
}

int CanOpenTreeLoad() {
  int id = 0;
  if (CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, CanOpen_XMLFileParse, nullptr, &id) == 0) {
    CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0);  // releases the id too
  } else {
    CanOpen_XMLFileParse(nullptr);
  }
  for (const std::string& line : parseLines) ConsoleLine(line.c_str());
  parseLines.clear();
  return CanOpen_ObjectShowTree();
}

bool CoChooseDeviceAgain(uint16_t modelCode) {
  if (chosenModelCode == modelCode) return false;
  std::vector<std::string> lines;
  if (lastDevices.read && deviceFor(lastDevices.codes, modelCode) == lastDevices.chosen) {
    // The same device: the records stand as they are, and the file is not read again.
    lines = lastDevices.fileLines;
    lines.push_back(deviceLine(lastDevices, modelCode, CanOpenObjects.size()));
  } else {
    std::vector<CanOpenObject> objects;
    CoParseFile(modelCode, &objects, &lines, &lastDevices);
    CanOpenObjects = std::move(objects);
    CanOpenObjectNum = static_cast<int>(CanOpenObjects.size());
  }
  chosenModelCode = modelCode;
  for (const std::string& line : lines) ConsoleLine(line.c_str());
  CanOpen_ObjectShowTree();
  return true;
}

int CanOpen_ObjectFree() {
  CanOpenObjects.clear();
  CanOpenObjects.shrink_to_fit();
  CanOpenObjectNum = 0;
  chosenModelCode = -1;
  lastDevices = {};
  return 0;
}
