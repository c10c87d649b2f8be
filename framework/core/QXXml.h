#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "framework/core/LQXPath.h"

// The program's layer over libxml2. Documents, names, texts and attribute
// values inside libxml2 are UTF-8; everything handed in or out here is wide.
//
// Reading is safe for files and web answers alike: the network is never
// used, external entities and DTDs are never loaded, entity references are
// not substituted while parsing (GetXMLText and GetXMLAttribute expand the
// internal ones, within a budget), libxml2's size limits stay on (no
// XML_PARSE_HUGE) and so does its nesting limit (256 elements deep).
// Nothing here throws. A document belongs to its caller and is used by one
// thread at a time; different documents may be used on different threads.

struct QXXMLDocumentDeleter {
    void operator()(xmlDoc* document) const {
        if (document)
            xmlFreeDoc(document);
    }
};
using QXXMLDocumentPtr = std::unique_ptr<xmlDoc, QXXMLDocumentDeleter>;

// ---- Reading ----------------------------------------------------------------

// Parses `size` bytes of XML text. `encoding` names the text's encoding
// ("UTF-8"); null lets the declaration or a byte-order mark tell. Text nodes
// are compact (libxml2's XML_PARSE_COMPACT). Out is reset first; true when
// the text is a well-formed document. A document with an element of more
// than 1024 attributes is refused unread (libxml2 takes time that grows with
// the square of their count).
bool ReadXMLMemory(const char* bytes, size_t size, QXXMLDocumentPtr& out, const char* encoding = nullptr);

// Reads the file's bytes (a regular file up to 2 GiB - 1) and parses them as
// ReadXMLMemory with no encoding given. The path text is never taken for a
// URL and a compressed file is not unpacked.
bool ReadXMLFile(const LQXPath& path, QXXMLDocumentPtr& out);

// A namespace prefix for XPath expressions, with its namespace name (URI).
struct QXXMLNamespace {
    std::wstring prefix;
    std::wstring uri;
};

// Evaluates an XPath 1.0 expression on the document, relative to `context`
// (the document node when null), with the namespace prefixes registered.
// Out is emptied first and gets the nodes of the resulting node set in
// document order. True when the expression gave a node set (also an empty
// one); false for a null document, an expression that does not compile or
// gives another type (number, text, boolean), or a prefix that cannot be
// registered.
bool SelectXMLNodes(xmlDoc* document, const std::wstring& expression, std::vector<xmlNode*>& out,
                    const std::vector<QXXMLNamespace>& namespaces = {}, xmlNode* context = nullptr);

// Decodes a UTF-8 string of libxml2 into out (replaced). False (out
// unchanged) for null or ill-formed text.
bool XMLStringToWide(const xmlChar* text, std::wstring& out);

// Appends the text of the element's text children, in order, descending
// into entity references (CDATA, comments, elements and other children are
// skipped); a child that is not valid UTF-8 is skipped. False when the
// element is null, and also when entity references nest deeper than 16 or
// expand past 1 Mi characters in this call, or past 4 Mi characters in all
// the calls on this document together (what was collected until then is
// kept): a document built to explode cannot exhaust memory or time.
bool GetXMLText(const xmlNode* element, std::wstring& out);

// An element or attribute name encoded once for the look-ups below, so a
// loop over many elements does not encode the same name again and again:
//     static const QXXMLName kKey(L"key");
// A name that no document can hold (one with U+0000, a surrogate or a value
// past U+10FFFF) is kept as not valid and never matches.
class QXXMLName {
public:
    explicit QXXMLName(const std::wstring& name);
    bool Valid() const { return m_valid; }
    // The UTF-8 form, null-terminated; empty when not valid.
    const std::string& UTF8() const { return m_utf8; }

private:
    std::string m_utf8;
    bool m_valid = false;
};

// The value of the element's attribute `name` (any namespace), with entity
// references expanded as GetXMLText does. False when the element is null or
// has no such attribute (or its value cannot be read); otherwise true, and
// out is set to the value when it is non-empty (an empty value leaves out
// unchanged).
bool GetXMLAttribute(const xmlNode* element, const QXXMLName& name, std::wstring& out);
bool GetXMLAttribute(const xmlNode* element, const std::wstring& name, std::wstring& out);

// True when the UTF-8 name is non-empty, decodes and equals the wide text
// exactly (case-sensitive).
bool IsXMLNameEqual(const xmlChar* name, const QXXMLName& text);
bool IsXMLNameEqual(const xmlChar* name, const std::wstring& text);
// The same for the node's name; false for a null node.
bool IsXMLNameEqual(const xmlNode* node, const QXXMLName& text);
bool IsXMLNameEqual(const xmlNode* node, const std::wstring& text);

// ---- Writing ------------------------------------------------------------------

// True when every character of the text (up to a U+0000, which ends it) may
// stand in an XML 1.0 document: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF (also as a surrogate
// pair held in two units).
bool CanXMLCarryText(std::wstring_view text);

// A new document (version 1.0) with a root element of that name; the root
// is given in `root`. False (out empty, root null) when the name is not a
// valid XML name or libxml2 fails.
bool NewXMLDocument(const std::wstring& rootName, QXXMLDocumentPtr& out, xmlNode*& root);

// Each of the three below refuses (gives null, adding nothing) a null
// parent, a name that is not a valid XML name, and text that cannot be
// written to a file that reads back: text that does not convert to UTF-8 or
// holds a character XML 1.0 does not allow (controls other than tab, line
// feed and carriage return, U+FFFE, U+FFFF). U+0000 ends a text.

// A new text node added as the parent's last child. libxml2 merges it with a
// text node that is the parent's last child already; the node holding the
// text is returned.
xmlNode* AddXMLText(xmlNode* parent, const std::wstring& text);

// A new element of that name with one text child, added as the parent's
// last child.
xmlNode* AddXMLElement(xmlNode* parent, const std::wstring& name, const std::wstring& text);

// A new attribute added to the element. An attribute of the same name that
// is there already is neither looked for nor replaced.
xmlAttr* AddXMLAttribute(xmlNode* element, const std::wstring& name, const std::wstring& value);

// Writes the document to the file as indented UTF-8 with the declaration
// encoding="UTF-8". The text goes to a new file beside the target, which
// then replaces the target in one step, so a failed or interrupted write
// leaves the old file as it was. The new file is readable by the user only.
// True when everything was written and the file replaced.
bool SaveXMLDocument(xmlDoc* document, const LQXPath& path);
