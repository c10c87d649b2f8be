/*
 * Turns a menu file into a tree of menu entries. ReadMenuFile has the locale service's loader
 * parse the file, checks the document element and starts the walk; ReadMenuFolder goes through the
 * children, calling itself for nested folders and ReadMenuItem for items, which chooses the
 * entry's class from the action. The tree is built apart from the caller's pointer, which is set
 * only once the walk is done.
 */
#include "framework/core/QXMenuFile.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXXml.h"

#include <new>

namespace {

// Built at the first call and kept, so comparing many nodes does not build the name again; the two
// functions below do the same.
const QXXMLName& RootName() {
    static const QXXMLName name(L"Root");
    return name;
}
const QXXMLName& FolderName() {
    static const QXXMLName name(L"Folder");
    return name;
}
const QXXMLName& ItemName() {
    static const QXXMLName name(L"Item");
    return name;
}

// The attribute's value; empty when absent.
std::wstring AttributeOf(const xmlNode* element, const wchar_t* name) {
    std::wstring value;
    if (!GetXMLAttribute(element, std::wstring(name), value))
        value.clear();
    return value;
}

} // namespace

bool ReadMenuFile(const std::wstring& path, std::shared_ptr<IQXMenuFolder>& root) {
    std::shared_ptr<IQXLocaleService> locale;
    if (GetLocaleService(locale) != QXResult::Ok)
        return false;
    std::shared_ptr<IQXLocaleXMLLoader> loader;
    if (locale->CreateXMLLoader(loader) != QXResult::Ok || !loader)
        return false;
    xmlDocPtr document = nullptr;
    if (loader->Load(path) != QXResult::Ok || loader->GetDocument(document) != QXResult::Ok || !document)
        return false;
    // Nothing here frees the document; the loader stays alive until the walk is over.
    const xmlNode* element = xmlDocGetRootElement(document);
    if (!IsXMLNameEqual(element, RootName()))
        return false;
    // Running out of memory during the walk drops the partial tree and leaves root untouched.
    try {
        auto folder = std::make_shared<QXMenuFolder>(std::wstring());
        (void)ReadMenuFolder(element, *folder); // always true: a short folder is no error
        root = std::move(folder);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ReadMenuFolder(const xmlNode* element, IQXMenuFolder& folder) {
    for (const xmlNode* node = element->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (IsXMLNameEqual(node, ItemName())) {
            // An entry that could not be added ends the folder too, which keeps what it has so
            // far.
            if (!ReadMenuItem(node, folder))
                break;
        } else if (IsXMLNameEqual(node, FolderName())) {
            // The subfolder is filled before it is added. If its reading stops early, this loop
            // does not notice and goes on with the next node.
            auto sub = std::make_shared<QXMenuFolder>(AttributeOf(node, L"name"));
            (void)ReadMenuFolder(node, *sub); // always true
            // Only an empty pointer is refused, and this one is not.
            (void)folder.AddItem(std::move(sub));
        }
    }
    return true;
}

bool ReadMenuItem(const xmlNode* element, IQXMenuFolder& folder) {
    const std::wstring action = AttributeOf(element, L"action");
    // AttributeOf gives an empty string for a missing attribute, so both cases end here.
    if (action.empty())
        return false;
    std::shared_ptr<IQXMenuBase> entry;
    // A label on a separator or break is not even read; only the last branch asks for it.
    if (action == L"Separator")
        entry = std::make_shared<QXMenuSeparator>();
    else if (action == L"Break")
        entry = std::make_shared<QXMenuBreak>();
    else
        entry = std::make_shared<QXMenuItem>(action, AttributeOf(element, L"label"));
    return folder.AddItem(std::move(entry)) == QXResult::Ok;
}
