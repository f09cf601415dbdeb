// XML documents over pugixml. The file's bytes are kept beside the parsed tree so that an
// element's line can be told when the caller reports a fault in it.
#include "platform/xml.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <pugixml.hpp>

struct CVIXMLDocumentRec {
  std::string bytes;
  pugi::xml_document document;
};

namespace {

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

}  // namespace

int CVIXMLLoadDocument(const char* fileName, CVIXMLDocument* document, std::string* where) {
  *document = nullptr;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    if (where) *where = std::strerror(errno);
    return XML_ERR_FILE_NOT_FOUND;
  }
  auto doc = std::make_unique<CVIXMLDocumentRec>();
  // In one piece: a character-by-character read costs more than the parse.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size > 0) {
    doc->bytes.resize(static_cast<size_t>(size));
    in.read(doc->bytes.data(), size);
  }
  if (size < 0 || in.bad() || in.gcount() != std::max<std::streamoff>(size, 0)) {
    if (where) *where = "the file could not be read";
    return XML_ERR_FILE_NOT_FOUND;
  }
  pugi::xml_parse_result result = doc->document.load_buffer(doc->bytes.data(), doc->bytes.size());
  if (!result || !doc->document.document_element()) {
    if (where) {
      *where = result ? "no root element"
                      : "line " + std::to_string(lineAt(doc->bytes, result.offset)) + ": " + result.description();
    }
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
