#include "framework/core/QXPreferenceFile.h"

#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXUtf.h"

#include <cerrno>
#include <memory>
#include <new>

#include <sys/stat.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

const char kQXEmptyPreferenceFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Prefs></Prefs>\r\n";

namespace {

// Preference files are small; anything far larger is not one.
constexpr size_t kMaxFileSize = 64 << 20;

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

const xmlChar* Name(const char* name) {
    return reinterpret_cast<const xmlChar*>(name);
}

// Reads a regular file whole; a FIFO or device is never waited on.
QXPreferenceFileRead ReadBytes(const std::string& path, std::string& bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QXPreferenceFileRead::Missing
                                                   : QXPreferenceFileRead::Unreadable;
    return QXReadRegularFile(path, bytes, kMaxFileSize) ? QXPreferenceFileRead::Ok
                                                        : QXPreferenceFileRead::Unreadable;
}

// The attribute's value decoded; false when absent or not UTF-8.
bool Attribute(xmlNode* element, const char* name, std::wstring& out) {
    XmlText value(xmlGetProp(element, Name(name)));
    if (!value)
        return false;
    const char* text = reinterpret_cast<const char*>(value.get());
    return UTF8ToWideString(text, std::char_traits<char>::length(text), out);
}

bool IsXmlChar(wchar_t c) {
    auto v = static_cast<std::uint32_t>(c);
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

bool IsXmlText(const std::wstring& text) {
    for (wchar_t c : text) {
        if (!IsXmlChar(c))
            return false;
    }
    return true;
}

bool AddAttribute(xmlNode* element, const char* name, const std::wstring& value) {
    std::string utf8;
    if (!WideStringToUTF8(value, utf8))
        return false;
    // xmlNewProp takes the value as plain text; the writer escapes it.
    return xmlNewProp(element, Name(name), Name(utf8.c_str())) != nullptr;
}

} // namespace

QXPreferenceFileRead ReadPreferenceFile(const LQXPath& path, std::vector<QXPreferenceFileEntry>& entries,
                                        bool requirePrefsRoot) {
    entries.clear();
    std::string bytes;
    QXPreferenceFileRead read = ReadBytes(path.GetPath().native(), bytes);
    if (read != QXPreferenceFileRead::Ok)
        return read;
    xmlInitParser();
    Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_COMPACT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return QXPreferenceFileRead::Unreadable;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (requirePrefsRoot && (!root || root->ns || xmlStrcmp(root->name, Name("Prefs")) != 0))
        return QXPreferenceFileRead::Unreadable;
    std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(doc.get()));
    if (!context)
        return QXPreferenceFileRead::Unreadable;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
        xmlXPathEvalExpression(Name("/Prefs/Pref"), context.get()));
    if (!result || result->type != XPATH_NODESET)
        return QXPreferenceFileRead::Unreadable;
    xmlNodeSet* nodes = result->nodesetval;
    int count = nodes ? nodes->nodeNr : 0;
    try {
        entries.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            xmlNode* element = nodes->nodeTab[i];
            QXPreferenceFileEntry entry;
            if (!element || element->type != XML_ELEMENT_NODE)
                continue;
            if (!Attribute(element, "key", entry.key) || entry.key.empty())
                continue;
            if (!Attribute(element, "kind", entry.kind) || !Attribute(element, "value", entry.value))
                continue;
            if (!Attribute(element, "description", entry.description))
                entry.description.clear();
            entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        entries.clear();
        return QXPreferenceFileRead::Unreadable;
    }
    return QXPreferenceFileRead::Ok;
}

bool FormatPreferenceFile(const std::vector<QXPreferenceFileEntry>& entries, std::string& bytes,
                          size_t& skipped) {
    bytes.clear();
    skipped = 0;
    xmlInitParser();
    Doc doc(xmlNewDoc(Name("1.0")));
    if (!doc)
        return false;
    xmlNode* root = xmlNewNode(nullptr, Name("Prefs"));
    if (!root)
        return false;
    xmlDocSetRootElement(doc.get(), root);
    for (const auto& entry : entries) {
        if (!IsXmlText(entry.key) || !IsXmlText(entry.value) || !IsXmlText(entry.description)) {
            ++skipped;
            continue;
        }
        xmlNode* element = xmlNewChild(root, nullptr, Name("Pref"), nullptr);
        if (!element || !AddAttribute(element, "key", entry.key) ||
            !AddAttribute(element, "value", entry.value) || !AddAttribute(element, "kind", entry.kind) ||
            !AddAttribute(element, "description", entry.description))
            return false;
    }
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    if (!text)
        return false;
    XmlText owned(text);
    try {
        bytes.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
