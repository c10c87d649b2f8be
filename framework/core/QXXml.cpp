#include "framework/core/QXXml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXUtf.h"

namespace {

// Compact text nodes and nothing that reaches outside the text: no network
// (XML_PARSE_NONET), no DTD loading, no entity substitution, no XInclude;
// libxml2's limits stay on (no XML_PARSE_HUGE). Errors are reported by the
// result, not printed.
constexpr int kReadOptions = XML_PARSE_COMPACT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Entity references followed by GetXMLText and GetXMLAttribute: per call,
// and for all calls on one document together (a file with many small
// attributes that each expand a large entity must not cost more than one
// large text).
constexpr int kMaxEntityDepth = 16;
constexpr size_t kMaxEntityWork = 1u << 20;
constexpr size_t kMaxDocumentEntityWork = 4u << 20;

// The entity work spent on a document so far, kept in its _private field,
// which nothing else of the program or of libxml2 uses.
size_t SpentEntityWork(const xmlDoc* document) {
    return document ? reinterpret_cast<std::uintptr_t>(document->_private) : 0;
}

void SetSpentEntityWork(xmlDoc* document, size_t spent) {
    if (document)
        document->_private = reinterpret_cast<void*>(static_cast<std::uintptr_t>(spent));
}

// Swallows libxml2's error reports; results tell the callers.
void IgnoreError(void*, xmlError*) {}

void InitializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

const xmlChar* AsXML(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

} // namespace

bool CanXMLCarryText(std::wstring_view text) {
    for (size_t i = 0; i < text.size() && text[i] != L'\0'; ++i) {
        auto v = static_cast<std::uint32_t>(text[i]);
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i; // a surrogate pair held as two units: one character
            continue;
        }
        bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                       (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

namespace {

// The UTF-8 form of a text that an XML file can hold; false otherwise.
bool ToXMLText(const std::wstring& text, std::string& out) {
    return CanXMLCarryText(text) && WideStringToUTF8(text, out);
}

// The UTF-8 form of a valid XML name; false otherwise.
bool ToXMLName(const std::wstring& name, std::string& out) {
    return ToXMLText(name, out) && !out.empty() && xmlValidateName(AsXML(out), 0) == 0;
}

// Collects text children, following entity references, within a budget:
// each reference followed and each character it yields costs one unit.
class TextCollector {
public:
    TextCollector(std::wstring& out, xmlDoc* document)
        : m_out(out), m_document(document),
          m_budget(std::min(kMaxEntityWork, kMaxDocumentEntityWork -
                                                std::min(kMaxDocumentEntityWork, SpentEntityWork(document)))),
          m_start(m_budget) {}
    ~TextCollector() { SetSpentEntityWork(m_document, SpentEntityWork(m_document) + (m_start - m_budget)); }
    TextCollector(const TextCollector&) = delete;
    TextCollector& operator=(const TextCollector&) = delete;

    // False when the budget ran out or references nest too deeply.
    bool CollectChildren(const xmlNode* first, int depth) {
        for (const xmlNode* child = first; child; child = child->next) {
            if (child->type == XML_TEXT_NODE) {
                if (!Append(child->content, depth))
                    return false;
            } else if (child->type == XML_ENTITY_REF_NODE) {
                // The reference's one child is the entity's declaration,
                // whose children are the entity's parsed content. (The
                // declaration's siblings are the DTD's other declarations.)
                const xmlNode* declaration = child->children;
                if (!declaration || declaration->type != XML_ENTITY_DECL)
                    continue;
                if (depth >= kMaxEntityDepth || m_budget == 0)
                    return false;
                --m_budget;
                if (!CollectChildren(declaration->children, depth + 1))
                    return false;
            }
        }
        return true;
    }

private:
    bool Append(const xmlChar* content, int depth) {
        std::wstring chunk;
        if (!content || !XMLStringToWide(content, chunk))
            return true; // skipped
        if (depth > 0) {
            if (chunk.size() > m_budget)
                return false;
            m_budget -= chunk.size();
        }
        m_out += chunk;
        return true;
    }

    std::wstring& m_out;
    xmlDoc* m_document;
    size_t m_budget;
    const size_t m_start;
};

// The most attributes one element may carry. libxml2 (2.9) compares each
// attribute of a start tag with every earlier one, so one element with a
// hundred thousand attributes (a 1 MB file) took minutes to parse.
constexpr size_t kMaxAttributesPerElement = 1024;

// False when some start tag of the text has more than
// kMaxAttributesPerElement attributes. A quick look at the bytes: every '='
// outside quotes in a start tag counts; comments, declarations and
// processing instructions are skipped. Zero bytes are passed over, so a
// UTF-16 text is looked at the same way.
bool HasFewAttributesPerElement(const char* bytes, size_t size) {
    const char* end = bytes + size;
    auto next = [&](const char* p) {
        while (p < end && *p == '\0')
            ++p;
        return p;
    };
    for (const char* p = static_cast<const char*>(std::memchr(bytes, '<', size)); p;
         p = p < end ? static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))
                     : nullptr) {
        const char* q = next(p + 1);
        if (q >= end)
            break;
        if (*q == '!' && next(q + 1) < end && *next(q + 1) == '-') {
            // A comment, found by its UTF-8 end; in another encoding it is
            // skipped like a declaration, up to its first '>'.
            if (const void* close = memmem(q, static_cast<size_t>(end - q), "-->", 3)) {
                p = static_cast<const char*>(close) + 3;
                continue;
            }
        }
        const bool counted = *q != '!' && *q != '?' && *q != '/';
        size_t attributes = 0;
        char quote = 0;
        for (; q < end; ++q) {
            const char c = *q;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '=' && counted && ++attributes > kMaxAttributesPerElement) {
                return false;
            }
        }
        p = q < end ? q + 1 : end;
    }
    return true;
}

} // namespace

bool ReadXMLMemory(const char* bytes, size_t size, QXXMLDocumentPtr& out, const char* encoding) {
    out.reset();
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX) ||
        !HasFewAttributesPerElement(bytes, size))
        return false;
    InitializeLibrary();
    out.reset(xmlReadMemory(bytes, static_cast<int>(size), nullptr, encoding, kReadOptions));
    return out != nullptr;
}

bool ReadXMLFile(const LQXPath& path, QXXMLDocumentPtr& out) {
    out.reset();
    std::string bytes;
    if (!ReadBinaryFile(path, bytes))
        return false;
    return ReadXMLMemory(bytes.data(), bytes.size(), out);
}

bool SelectXMLNodes(xmlDoc* document, const std::wstring& expression, std::vector<xmlNode*>& out,
                    const std::vector<QXXMLNamespace>& namespaces, xmlNode* context) {
    out.clear();
    std::string expressionUTF8;
    if (!document || !WideStringToUTF8(expression, expressionUTF8) || expressionUTF8.empty())
        return false;
    InitializeLibrary();
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> xpath(xmlXPathNewContext(document),
                                                                           &xmlXPathFreeContext);
    if (!xpath)
        return false;
    xpath->error = &IgnoreError;
    if (context)
        xpath->node = context;
    for (const QXXMLNamespace& ns : namespaces) {
        std::string prefix, uri;
        if (!WideStringToUTF8(ns.prefix, prefix) || !WideStringToUTF8(ns.uri, uri) || prefix.empty() ||
            xmlXPathRegisterNs(xpath.get(), AsXML(prefix), AsXML(uri)) != 0)
            return false;
    }
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(AsXML(expressionUTF8), xpath.get()), &xmlXPathFreeObject);
    if (!result || result->type != XPATH_NODESET)
        return false;
    if (xmlNodeSet* nodes = result->nodesetval) {
        try {
            out.reserve(static_cast<size_t>(nodes->nodeNr));
        } catch (...) {
            return false;
        }
        for (int i = 0; i < nodes->nodeNr; ++i)
            out.push_back(nodes->nodeTab[i]);
    }
    return true;
}

bool XMLStringToWide(const xmlChar* text, std::wstring& out) {
    if (!text)
        return false;
    std::wstring decoded;
    if (!UTF8ToWideString(reinterpret_cast<const char*>(text),
                          std::strlen(reinterpret_cast<const char*>(text)), decoded))
        return false;
    out.swap(decoded);
    return true;
}

bool GetXMLText(const xmlNode* element, std::wstring& out) {
    if (!element)
        return false;
    try {
        return TextCollector(out, element->doc).CollectChildren(element->children, 0);
    } catch (...) {
        return false;
    }
}

QXXMLName::QXXMLName(const std::wstring& name) {
    // Values that no UTF-8 text decodes to cannot name anything in a document.
    for (wchar_t c : name) {
        auto v = static_cast<char32_t>(c);
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
            return;
    }
    m_valid = WideStringToUTF8(name, m_utf8);
    if (!m_valid)
        m_utf8.clear();
}

bool GetXMLAttribute(const xmlNode* element, const QXXMLName& name, std::wstring& out) {
    if (!element || element->type != XML_ELEMENT_NODE || !name.Valid())
        return false;
    const std::string& nameUTF8 = name.UTF8();
    try {
        std::wstring value;
        bool found = false;
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            if (attribute->name && nameUTF8 == reinterpret_cast<const char*>(attribute->name)) {
                if (!TextCollector(value, element->doc).CollectChildren(attribute->children, 0))
                    return false;
                found = true;
                break;
            }
        }
        if (!found) {
            // A default or fixed value that the document's DTD declares.
            xmlChar* declared = xmlGetProp(element, AsXML(nameUTF8));
            if (!declared)
                return false;
            bool decoded = XMLStringToWide(declared, value);
            xmlFree(declared);
            if (!decoded)
                return false;
        }
        if (!value.empty())
            out.swap(value);
        return true;
    } catch (...) {
        return false;
    }
}

bool GetXMLAttribute(const xmlNode* element, const std::wstring& name, std::wstring& out) {
    try {
        return GetXMLAttribute(element, QXXMLName(name), out);
    } catch (...) {
        return false;
    }
}

bool IsXMLNameEqual(const xmlChar* name, const QXXMLName& text) {
    // The encoded name is the one UTF-8 text that decodes to the wide one.
    return name && *name && text.Valid() && text.UTF8() == reinterpret_cast<const char*>(name);
}

bool IsXMLNameEqual(const xmlChar* name, const std::wstring& text) {
    try {
        return IsXMLNameEqual(name, QXXMLName(text));
    } catch (...) {
        return false;
    }
}

bool IsXMLNameEqual(const xmlNode* node, const QXXMLName& text) {
    return node && IsXMLNameEqual(node->name, text);
}

bool IsXMLNameEqual(const xmlNode* node, const std::wstring& text) {
    return node && IsXMLNameEqual(node->name, text);
}

bool NewXMLDocument(const std::wstring& rootName, QXXMLDocumentPtr& out, xmlNode*& root) {
    out.reset();
    root = nullptr;
    std::string name;
    if (!ToXMLName(rootName, name))
        return false;
    InitializeLibrary();
    QXXMLDocumentPtr document(xmlNewDoc(AsXML("1.0")));
    if (!document)
        return false;
    xmlNode* element = xmlNewDocNode(document.get(), nullptr, AsXML(name), nullptr);
    if (!element)
        return false;
    xmlDocSetRootElement(document.get(), element);
    root = element;
    out = std::move(document);
    return true;
}

xmlNode* AddXMLText(xmlNode* parent, const std::wstring& text) {
    std::string content;
    if (!parent || !ToXMLText(text, content))
        return nullptr;
    xmlNode* node = xmlNewDocText(parent->doc, AsXML(content));
    if (!node)
        return nullptr;
    xmlNode* added = xmlAddChild(parent, node);
    if (!added)
        xmlFreeNode(node);
    return added;
}

xmlNode* AddXMLElement(xmlNode* parent, const std::wstring& name, const std::wstring& text) {
    std::string nameUTF8;
    if (!parent || !ToXMLName(name, nameUTF8))
        return nullptr;
    xmlNode* element = xmlNewDocNode(parent->doc, nullptr, AsXML(nameUTF8), nullptr);
    if (!element)
        return nullptr;
    if (!AddXMLText(element, text) || !xmlAddChild(parent, element)) {
        xmlFreeNode(element);
        return nullptr;
    }
    return element;
}

xmlAttr* AddXMLAttribute(xmlNode* element, const std::wstring& name, const std::wstring& value) {
    std::string nameUTF8, content;
    if (!element || element->type != XML_ELEMENT_NODE || !ToXMLName(name, nameUTF8) ||
        !ToXMLText(value, content))
        return nullptr;
    // xmlNewProp appends without looking for an attribute of the same name.
    return xmlNewProp(element, AsXML(nameUTF8), AsXML(content));
}

bool SaveXMLDocument(xmlDoc* document, const LQXPath& path) {
    const std::string& target = path.GetPath().native();
    if (!document || target.empty())
        return false;
    InitializeLibrary();
    std::string temporary = target + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = false;
    // No encoder: the document's own UTF-8 goes out as it is.
    if (xmlOutputBuffer* buffer = xmlOutputBufferCreateFile(file, nullptr))
        ok = xmlSaveFormatFileTo(buffer, document, "UTF-8", 1) >= 0; // frees the buffer
    ok = std::fflush(file) == 0 && ok;
    ok = ok && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
