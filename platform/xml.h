// XML documents for the files the program reads (the CANopen dictionary): load a file, walk its
// elements by exact tag, read element texts and attributes.
//
// Behind it is pugixml, which reads the document type declaration without acting on it: no
// entity is expanded from outside the file and no other file or address is ever opened. An
// entity the document does not define stays in the text as it was written ("&name;").
// Only a regular file is read (a FIFO or a device in its place neither blocks nor fills the memory).
// Texts come out in UTF-8, checked: a document holding anything else is refused. A file whose
// texts are GBK (declared so, or not valid UTF-8) is read as GBK; a file that is neither UTF-8
// nor GBK is refused.
// Element handles stay valid until their document is discarded; they need no discarding of
// their own. A document is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

struct CVIXMLDocumentRec;
using CVIXMLDocument = CVIXMLDocumentRec*;
using CVIXMLElement = pugi::xml_node_struct*;

constexpr int XML_ERR_FILE_NOT_FOUND = -1;  // missing, unreadable, not a regular file, or over 64 MiB
constexpr int XML_ERR_NOT_XML = -2;         // not well formed, or no root element
constexpr int XML_ERR_NOT_FOUND = 1;        // no such child or attribute (not an error of the file)

// Loads the file. 0 and the document, or a negative XML_ERR_ code; `*where`, when given, then
// receives what went wrong and where ("line 3: ...").
int CVIXMLLoadDocument(const char* fileName, CVIXMLDocument* document, std::string* where = nullptr);
void CVIXMLDiscardDocument(CVIXMLDocument document);
int CVIXMLGetRootElement(CVIXMLDocument document, CVIXMLElement* element);

// Every descendant of `element` whose tag is exactly `tag`, in document order.
int CVIXMLFindElements(CVIXMLElement element, const char* tag, std::vector<CVIXMLElement>* found);
// The first direct child whose tag is exactly `tag`: 0, or XML_ERR_NOT_FOUND when there is none.
int CVIXMLGetChildElementByTag(CVIXMLElement element, const char* tag, CVIXMLElement* child);
// The element's text content: the text of all its descendants in order ("" when none).
int CVIXMLGetElementValue(CVIXMLElement element, std::string* value);
// The attribute's text: 0, or XML_ERR_NOT_FOUND when the element has no such attribute.
int CVIXMLGetAttributeByName(CVIXMLElement element, const char* name, std::string* value);
// The line of the file (from 1) on which the element starts; 0 when unknown.
int CVIXMLGetElementLine(CVIXMLDocument document, CVIXMLElement element);
