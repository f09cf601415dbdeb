// The CANopen dictionary file: from any bytes the reader keeps only records that the tree, the
// read and the release can use as they stand: counts that match the records, names that end
// inside their buffer and are whole UTF-8, known types and flags, registers inside the image; and
// it tells what it left out in single lines of bounded length.
#include <cstring>
#include <string>

#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "fuzz/fuzz_support.h"
#include "modbus/modbus.h"
#include "drive/regmap.h"
#include "drive/pa_table.h"
#include "platform/text.h"

namespace {

size_t characterCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

template <typename Record>
void checkRecord(const Record& r) {
  const void* end = std::memchr(r.Name, '\0', CO_NAME_SIZE);
  if (!end) fuzz::Fail("a name runs past its buffer");
  const std::string name = r.Name;
  if (!IsValidUtf8(name)) fuzz::Fail("a name is not whole UTF-8");
  if (characterCount(name) > CO_TEXT_LEN - 1) fuzz::Fail("a name of more than 49 characters");
  if (r.DataType > CO_INT32) fuzz::Fail("a data type outside the four");
  if (r.Flag > 1) fuzz::Fail("an access flag other than 0 and 1");
  if (r.ModbusAddr != CO_ADDR_NONE && !CoAddressFault(r.ModbusAddr, r.DataType).empty())
    fuzz::Fail("a register outside the image is kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::TempPath("CanOpenObject.XML");
  fuzz::WriteFile(path, data, size);
  CanOpenXmlFile = path.c_str();
  // The simulated drive's model, so that the sample's own device is the one matched.
  PABUF[REG_DRIVER_ID].value = 0x12;

  // What the engineer is told quotes the file in single, bounded lines of UTF-8.
  std::vector<CanOpenObject> objects;
  std::vector<std::string> lines;
  CoParseFile(0x12, &objects, &lines);
  for (const std::string& line : lines) {
    if (!IsValidUtf8(line)) fuzz::Fail("a console line is not UTF-8");
    if (line.find_first_of("\r\n") != std::string::npos) fuzz::Fail("a console line spreads over several");
    if (line.size() > path.size() + 400) fuzz::Fail("a console line quotes too much");
  }

  int result = CanOpen_XMLFileParse(nullptr);
  if (result != 0 && result != -1) fuzz::Fail("a result other than 0 and -1");
  if (CanOpenObjectNum != static_cast<int>(CanOpenObjects.size())) fuzz::Fail("the count differs from the records");
  for (const CanOpenObject& o : CanOpenObjects) {
    checkRecord(o);
    if (o.SubItemNum != o.SubItems.size()) fuzz::Fail("a sub-item count differs from the sub-items");
    for (const CanOpenSubItem& s : o.SubItems) checkRecord(s);
  }
  CanOpen_ObjectFree();
  if (CanOpenObjectNum != 0 || !CanOpenObjects.empty()) fuzz::Fail("the records outlive their release");
  return 0;
}
