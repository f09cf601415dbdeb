// XML documents over pugixml. The file is parsed in place, in the buffer it was read into, and
// each element's text is held in the element itself: a dictionary of a hundred thousand objects
// then costs one copy of the file and half the nodes. The parse writes into that buffer, so the
// places of its line ends are noted before it, for the line of a fault the caller reports.
#include "platform/xml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <pugixml.hpp>

#include "platform/text.h"
#include "platform/utility.h"

struct CVIXMLDocumentRec {
  std::string bytes;
  std::vector<uint32_t> lineEnds;   // the offsets of the file's line feeds, before the parse
  pugi::xml_document document;
};

namespace {

// pugixml takes the memory of its nodes some 32 KiB at a time. A dictionary of a hundred thousand
// objects fills tens of MB of them at once, and on fresh heap memory each 4 KiB touched first cost
// a page fault, more than parsing what it holds. While a document is loaded here its pieces are
// cut one after the other from blocks in large pages instead; a block is given back when the last
// piece cut from it is. Other documents (the panel file's) take theirs from the heap as before.
namespace nodeMemory {

constexpr std::size_t kBlockBytes = 4 * kLargePageBytes;
struct Block {
  std::size_t size, used, live;   // live: pieces given out and not yet given back
};
constexpr std::size_t kBlockHeader = 32;   // the Block, padded to keep pieces aligned
// Before each piece: the Block it was cut from, null for one from the heap; padded the same.
constexpr std::size_t kPieceHeader = 16;
static_assert(sizeof(Block) <= kBlockHeader && sizeof(Block*) <= kPieceHeader);

thread_local bool loading = false;   // a document is being loaded here on this thread
std::mutex mutex;
Block* current = nullptr;   // the block pieces are cut from

char* cut(std::size_t need) {
  std::lock_guard lock(mutex);
  if (!current || current->used + need > current->size) {
    // The block left behind is given back by its last piece.
    const std::size_t bytes = (std::max(kBlockBytes, kBlockHeader + need) + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    current = static_cast<Block*>(std::aligned_alloc(kLargePageBytes, bytes));
    if (!current) return nullptr;
    AdviseLargePages(current, bytes);
    *current = Block{bytes, kBlockHeader, 0};
  }
  char* piece = reinterpret_cast<char*>(current) + current->used;
  current->used += need;
  ++current->live;
  *reinterpret_cast<Block**>(piece) = current;
  return piece;
}

void* allocate(std::size_t size) {
  const std::size_t need = kPieceHeader + (size + 15) / 16 * 16;
  char* piece = loading ? cut(need) : static_cast<char*>(std::malloc(need));
  if (!piece) return nullptr;
  if (!loading) *reinterpret_cast<Block**>(piece) = nullptr;
  return piece + kPieceHeader;
}

void deallocate(void* memory) {
  if (!memory) return;
  char* piece = static_cast<char*>(memory) - kPieceHeader;
  Block* block = *reinterpret_cast<Block**>(piece);
  if (!block) {
    std::free(piece);
    return;
  }
  std::lock_guard lock(mutex);
  if (--block->live > 0) return;
  if (block == current) current = nullptr;
  std::free(block);
}

// Set before main, so before any document: what one allocator took, the other must give back.
[[maybe_unused]] const bool installed = (pugi::set_memory_management_functions(allocate, deallocate), true);

}  // namespace nodeMemory

// The largest document read: far above any dictionary, and a bound on what a file in its place
// can make the program take into memory.
constexpr std::size_t kMaxFileBytes = 64 << 20;

int lineAt(const std::string& bytes, std::ptrdiff_t offset) {
  if (offset < 0 || offset > static_cast<std::ptrdiff_t>(bytes.size())) return 0;
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// A file is far below 4 GiB (see kMaxFileBytes), so an offset fits 32 bits.
std::vector<uint32_t> lineEndsOf(const std::string& bytes) {
  std::vector<uint32_t> ends;
  for (const char* at = bytes.data(); (at = static_cast<const char*>(std::memchr(at, '\n', bytes.data() + bytes.size() - at)));
       ++at)
    ends.push_back(static_cast<uint32_t>(at - bytes.data()));
  return ends;
}

int lineAt(const CVIXMLDocumentRec& doc, std::ptrdiff_t offset) {
  if (offset < 0 || offset > static_cast<std::ptrdiff_t>(doc.bytes.size())) return 0;
  const auto before = std::lower_bound(doc.lineEnds.begin(), doc.lineEnds.end(), static_cast<uint32_t>(offset));
  return 1 + static_cast<int>(before - doc.lineEnds.begin());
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
enum class Text { AsItIs, Utf8, ValidUtf8, Refused };   // ValidUtf8: every byte checked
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
  if (IsValidUtf8(b)) return Text::ValidUtf8;
  size_t failedAt = 0;
  if (GbkToUtf8(b, &text, &failedAt) == 0) {
    *bytes = std::move(text);
    return Text::Utf8;
  }
  if (where) *where = "line " + std::to_string(lineAt(b, static_cast<std::ptrdiff_t>(failedAt))) + ": neither UTF-8 nor GBK text";
  return Text::Refused;
}

// Where a node's text begins, as an offset into the parsed buffer (-1 when unknown): an element
// holds the text before its first child as its own value.
std::ptrdiff_t textOffset(pugi::xml_node node) {
  const std::ptrdiff_t at = node.offset_debug();
  if (at < 0 || node.type() != pugi::node_element || !*node.value()) return at;
  return at + (node.value() - node.name());
}

// The offset of the first text, name or attribute that is not valid UTF-8; none when all are:
// pugixml passes bytes through as they stand and writes character references as given, so a
// text it hands over is checked here.
std::optional<std::ptrdiff_t> firstTextNotUtf8(const pugi::xml_document& document) {
  std::optional<std::ptrdiff_t> bad;
  forEachDescendant(document, [&](pugi::xml_node node) {
    if (bad) return;
    bool ok = IsValidUtf8(node.name());
    for (pugi::xml_attribute a : node.attributes()) ok = ok && IsValidUtf8(a.name()) && IsValidUtf8(a.value());
    if (!ok) bad = node.offset_debug();
    else if (!IsValidUtf8(node.value())) bad = textOffset(node);
  });
  return bad;
}

// The parse keeps what the file says: entities and character references turned into text, line
// ends made line feeds, CDATA kept; blanks between elements are no text.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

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
  doc->lineEnds = lineEndsOf(doc->bytes);
  // Checked bytes stay UTF-8 through the parse unless a character reference makes text of its own.
  const bool textsChecked = text == Text::ValidUtf8 && doc->bytes.find("&#") == std::string::npos;
  nodeMemory::loading = true;
  pugi::xml_parse_result result =
      doc->document.load_buffer_inplace(doc->bytes.data(), doc->bytes.size(), kParseOptions,
                                        text == Text::AsItIs ? pugi::encoding_auto : pugi::encoding_utf8);
  nodeMemory::loading = false;
  if (!result || !doc->document.document_element()) {
    if (where) {
      *where = result ? "no root element"
                      : "line " + std::to_string(lineAt(*doc, result.offset)) + ": " + result.description();
    }
    return XML_ERR_NOT_XML;
  }
  if (const std::optional<std::ptrdiff_t> bad = textsChecked ? std::nullopt : firstTextNotUtf8(doc->document)) {
    if (where) *where = "line " + std::to_string(lineAt(*doc, *bad)) + ": text that is not UTF-8";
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
  // An element's own value is its text before its first child; texts and the values of the
  // elements below follow in the file's order.
  const pugi::xml_node top(element);
  value->assign(top.value());
  forEachDescendant(top, [&](pugi::xml_node node) {
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element) value->append(node.value());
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
  return lineAt(*document, pugi::xml_node(element).offset_debug());
}
