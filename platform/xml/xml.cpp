// XML documents over pugixml. The file's bytes are kept beside the parsed tree so that an
// element's line can be told when the caller reports a fault in it.
#include "platform/xml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <pugixml.hpp>

#include "platform/text.h"
#include "platform/utility.h"

struct CVIXMLDocumentRec {
  std::string bytes;
  pugi::xml_document document;
};

namespace {

// The largest document read: far above any dictionary, and a bound on what a file in its place
// can make the program take into memory.
constexpr std::size_t kMaxFileBytes = 64 << 20;

int lineAt(const std::string& bytes, std::ptrdiff_t offset) {
  if (offset < 0 || offset > static_cast<std::ptrdiff_t>(bytes.size())) return 0;
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Calls visit(node) for every node below `top` in document order. Without recursion, so a deeply
// nested file cannot exhaust the stack.
template <typename Visit>
void forEachDescendant(pugi::xml_node top, Visit visit) {
  pugi::xml_node node = top.first_child();
  while (node && node != top) {
    visit(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != top && !node.next_sibling()) node = node.parent();
    if (node != top) node = node.next_sibling();
  }
}

bool startsWith(const std::string& bytes, std::string_view start) { return bytes.compare(0, start.size(), start) == 0; }

// The encoding named by the XML declaration, in lower case; "" when there is none.
std::string declaredEncoding(const std::string& bytes) {
  const size_t open = startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  // "<?xml" and a blank: "<?xmlX ...?>" is no declaration, and names no encoding.
  if (bytes.compare(open, 5, "<?xml") != 0 || bytes.size() <= open + 5 ||
      std::strchr(" \t\r\n", bytes[open + 5]) == nullptr || bytes[open + 5] == '\0')
    return "";
  const size_t close = bytes.find("?>", open);
  size_t at = bytes.find("encoding", open);
  if (close == std::string::npos || at == std::string::npos || at > close) return "";
  at = bytes.find_first_not_of(" \t\r\n", at + 8);
  if (at >= close || bytes[at] != '=') return "";
  at = bytes.find_first_not_of(" \t\r\n", at + 1);
  if (at >= close || (bytes[at] != '"' && bytes[at] != '\'')) return "";
  const size_t end = bytes.find(bytes[at], at + 1);
  if (end == std::string::npos || end > close) return "";
  std::string name = bytes.substr(at + 1, end - at - 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A dictionary file may hold its Chinese names in GBK, declared as such or not declared at all; pugixml reads only the Unicode encodings and Latin-1.
// Such a file is turned into UTF-8 here. What pugixml reads itself is left to it: UTF-16 and
// UTF-32 (a byte-order mark or a NUL among the first bytes) and a file declared Latin-1. Any
// other file is UTF-8 when it is valid UTF-8, else GBK; a declared GBK file is GBK unless only
// UTF-8 reads it (it was saved again as UTF-8). A file that is neither is refused, with the line
// of the first byte that is not.
enum class Text { AsItIs, Utf8, Refused };
Text decodeToUtf8(std::string* bytes, std::string* where) {
  const std::string& b = *bytes;
  if (startsWith(b, "\xFE\xFF") || startsWith(b, "\xFF\xFE") || b.find('\0') < 4) return Text::AsItIs;
  const std::string declared = declaredEncoding(b);
  if (declared == "iso-8859-1" || declared == "latin1") return Text::AsItIs;
  const bool gbk = declared == "gbk" || declared == "gb2312" || declared == "gb18030" || declared == "cp936";
  std::string text;
  if (gbk && GbkToUtf8(b, &text) == 0) {
    *bytes = std::move(text);
    return Text::Utf8;
  }
  if (IsValidUtf8(b)) return Text::AsItIs;
  size_t failedAt = 0;
  if (GbkToUtf8(b, &text, &failedAt) == 0) {
    *bytes = std::move(text);
    return Text::Utf8;
  }
  if (where) *where = "line " + std::to_string(lineAt(b, static_cast<std::ptrdiff_t>(failedAt))) + ": neither UTF-8 nor GBK text";
  return Text::Refused;
}

// The first node whose name, text or attributes are not valid UTF-8 (null when there is none):
// pugixml passes bytes through as they stand and writes character references as given, so a
// text it hands over is checked here.
pugi::xml_node firstNodeNotUtf8(const pugi::xml_document& document) {
  pugi::xml_node bad;
  forEachDescendant(document, [&](pugi::xml_node node) {
    if (bad) return;
    bool ok = IsValidUtf8(node.name()) && IsValidUtf8(node.value());
    for (pugi::xml_attribute a : node.attributes()) ok = ok && IsValidUtf8(a.name()) && IsValidUtf8(a.value());
    if (!ok) bad = node;
  });
  return bad;
}

}  // namespace

int CVIXMLLoadDocument(const char* fileName, CVIXMLDocument* document, std::string* where) {
  *document = nullptr;
  auto doc = std::make_unique<CVIXMLDocumentRec>();
  if (const int rc = ReadSmallRegularFile(fileName, kMaxFileBytes, &doc->bytes); rc != 0) {
    if (where) *where = GetGeneralErrorString(rc);
    return XML_ERR_FILE_NOT_FOUND;
  }
  const Text text = decodeToUtf8(&doc->bytes, where);
  if (text == Text::Refused) return XML_ERR_NOT_XML;
  pugi::xml_parse_result result = doc->document.load_buffer(doc->bytes.data(), doc->bytes.size(), pugi::parse_default,
                                                            text == Text::Utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
  if (!result || !doc->document.document_element()) {
    if (where) {
      *where = result ? "no root element"
                      : "line " + std::to_string(lineAt(doc->bytes, result.offset)) + ": " + result.description();
    }
    return XML_ERR_NOT_XML;
  }
  if (pugi::xml_node bad = firstNodeNotUtf8(doc->document)) {
    if (where) *where = "line " + std::to_string(lineAt(doc->bytes, bad.offset_debug())) + ": text that is not UTF-8";
    return XML_ERR_NOT_XML;
  }
  *document = doc.release();
  return 0;
}

void CVIXMLDiscardDocument(CVIXMLDocument document) { delete document; }

int CVIXMLGetRootElement(CVIXMLDocument document, CVIXMLElement* element) {
  *element = document->document.document_element().internal_object();
  return 0;
}

int CVIXMLFindElements(CVIXMLElement element, const char* tag, std::vector<CVIXMLElement>* found) {
  found->clear();
  forEachDescendant(pugi::xml_node(element), [&](pugi::xml_node node) {
    if (node.type() == pugi::node_element && std::strcmp(node.name(), tag) == 0)
      found->push_back(node.internal_object());
  });
  return 0;
}

int CVIXMLGetChildElementByTag(CVIXMLElement element, const char* tag, CVIXMLElement* child) {
  pugi::xml_node found = pugi::xml_node(element).child(tag);
  *child = found.internal_object();
  return found ? 0 : XML_ERR_NOT_FOUND;
}

int CVIXMLGetElementValue(CVIXMLElement element, std::string* value) {
  value->clear();
  forEachDescendant(pugi::xml_node(element), [&](pugi::xml_node node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) value->append(node.value());
  });
  return 0;
}

int CVIXMLGetAttributeByName(CVIXMLElement element, const char* name, std::string* value) {
  pugi::xml_attribute attribute = pugi::xml_node(element).attribute(name);
  if (!attribute) return XML_ERR_NOT_FOUND;
  *value = attribute.value();
  return 0;
}

int CVIXMLGetElementLine(CVIXMLDocument document, CVIXMLElement element) {
  return lineAt(document->bytes, pugi::xml_node(element).offset_debug());
}
