/*
 * Turns preference entries into XML text and back through a libxml2 document. Reading goes from a
 * check of the path to a parsed document, then to the selected elements and their attributes.
 * Formatting goes the other way: it builds a tree in memory, one element for each entry, and dumps
 * it to bytes, leaving the writing of the file to the caller. The size estimate works on an entry
 * alone, without building a tree.
 */
#include "framework/core/QXPreferenceFile.h"

#include "framework/core/QXXml.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include <sys/stat.h>

const char kQXEmptyPreferenceFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Prefs></Prefs>\r\n";

namespace {

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// Adds one Pref element; false (nothing added) when a value cannot be
// written to a file that reads back.
bool AddEntry(xmlNode* root, const QXPreferenceFileEntry& entry) {
    xmlNode* element = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("Pref"), nullptr);
    if (!element)
        return false;
    // The element already hangs in the tree when its attributes are tried, so the first one
    // refused means the whole element has to come out again.
    if (AddXMLAttribute(element, L"key", entry.key) && AddXMLAttribute(element, L"value", entry.value) &&
        AddXMLAttribute(element, L"kind", entry.kind) &&
        AddXMLAttribute(element, L"description", entry.description))
        return true;
    // xmlFreeNode does not detach a node; without the unlink first, the root would keep a pointer
    // to freed memory.
    xmlUnlinkNode(element);
    xmlFreeNode(element);
    return false;
}

// The bytes of one attribute value in the file.
size_t AttributeFileSize(const std::wstring& text) {
    size_t size = 0;
    for (wchar_t c : text) {
        switch (c) {
        case L'"':
            size += 6; // &quot;
            break;
        case L'&':
        case L'\n':
        case L'\r':
            size += 5; // &amp; &#10; &#13;
            break;
        case L'<':
        case L'>':
        case L'\t':
            size += 4; // &lt; &gt; &#9;
            break;
        default: {
            auto v = static_cast<std::uint32_t>(c);
            // The UTF-8 length of the code point. The text "a<é" thus counts 1 + 4 + 2 = 7 bytes.
            size += v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        }
        }
    }
    return size;
}

} // namespace

size_t PreferenceEntryFileSize(const QXPreferenceFileEntry& entry) {
    // Two blanks, <Pref key="" value="" kind="" description=""/> and a line feed.
    constexpr size_t kMarkup = 64;
    // The markup itself takes 49 bytes, so 64 leaves some to spare. Key "a", value "1<", kind
    // "integer" and no description give 64 + 1 + 5 + 7 + 0 = 77.
    return kMarkup + AttributeFileSize(entry.key) + AttributeFileSize(entry.value) +
           AttributeFileSize(entry.kind) + AttributeFileSize(entry.description);
}

QXPreferenceFileRead ReadPreferenceFile(const LQXPath& path, std::vector<QXPreferenceFileEntry>& entries,
                                        bool requirePrefsRoot) {
    entries.clear();
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link whose target is gone does not count as
    // Missing. ENOTDIR means that a parent in the path is not a directory, so nothing can be there
    // either.
    if (::lstat(path.GetPath().c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QXPreferenceFileRead::Missing
                                                   : QXPreferenceFileRead::Unreadable;
    QXXMLDocumentPtr document;
    if (!ReadXMLFile(path, document))
        return QXPreferenceFileRead::Unreadable;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // A root in a namespace is refused too: the unprefixed names in the XPath below match only
    // elements without one.
    if (requirePrefsRoot && (!IsXMLNameEqual(root, L"Prefs") || root->ns))
        return QXPreferenceFileRead::Unreadable;
    std::vector<xmlNode*> elements;
    if (!SelectXMLNodes(document.get(), L"/Prefs/Pref", elements))
        return QXPreferenceFileRead::Unreadable;
    try {
        static const QXXMLName kKey(L"key"), kKind(L"kind"), kValue(L"value"), kDescription(L"description");
        entries.reserve(elements.size());
        for (const xmlNode* element : elements) {
            QXPreferenceFileEntry entry;
            // A bad element is passed over and the rest still load. Entries with the same key are
            // all kept, in order.
            if (!GetXMLAttribute(element, kKey, entry.key) || entry.key.empty() ||
                !GetXMLAttribute(element, kKind, entry.kind) ||
                !GetXMLAttribute(element, kValue, entry.value))
                continue;
            GetXMLAttribute(element, kDescription, entry.description); // optional
            entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        // Drops what was read so far, so that a caller never takes part of the list for the whole.
        entries.clear();
        return QXPreferenceFileRead::Unreadable;
    }
    return QXPreferenceFileRead::Ok;
}

bool FormatPreferenceFile(const std::vector<QXPreferenceFileEntry>& entries, std::string& bytes,
                          size_t& skipped) {
    bytes.clear();
    skipped = 0;
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    if (!NewXMLDocument(L"Prefs", document, root))
        return false;
    for (const auto& entry : entries) {
        if (!AddEntry(root, entry))
            ++skipped;
    }
    xmlChar* text = nullptr;
    int size = 0;
    // The dump returns no status; a text still null afterwards is the sign of failure.
    xmlDocDumpFormatMemoryEnc(document.get(), &text, &size, "UTF-8", 1);
    if (!text)
        return false;
    // Owned before the copy below, which may throw; the buffer comes from libxml2 and must go back
    // through xmlFree.
    std::unique_ptr<xmlChar, XmlFree> owned(text);
    try {
        bytes.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
