/*
 * Fills a map from key to text out of two XML files and answers lookups from it. Initialize runs
 * LoadStrings once for the framework's folder and once for the application's; each run takes a new
 * loader for the user's current language, gathers the entries in a local list and files them under
 * the exclusive lock. GetString reads the same map under the shared lock.
 */
#include "framework/core/QXLocaleService.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXLocaleLanguage.h"
#include "framework/core/QXLocaleXMLLoader.h"
#include "framework/core/QXXml.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Has static storage, so the pointer that GetString gives for an unknown key stays valid after the
// call.
const wchar_t kEmptyText[] = L"";

} // namespace

QXResult QXLocaleService::Initialize() {
    QXResult result = LoadStrings(L"templates/Vantile");
    // Any result but Ok, False included, ends the work here, and the application's file is not
    // looked at.
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXApplicationService> application;
    if (GetApplicationService(application) != QXResult::Ok)
        return QXResult::NotAvailable;
    std::wstring name;
    result = application->GetApplicationName(name);
    if (result != QXResult::Ok)
        return result;
    return LoadStrings(L"templates/" + name);
}

QXResult QXLocaleService::GetName(std::wstring& name) {
    name = L"QXLocaleService";
    return QXResult::Ok;
}

QXResult QXLocaleService::GetLanguage(int& language) {
    language = GetUserLanguage();
    return QXResult::Ok;
}

QXResult QXLocaleService::GetLanguageCode(std::wstring& code) {
    code = GetLanguageCodeOf(GetUserLanguage());
    return QXResult::Ok;
}

QXResult QXLocaleService::CreateXMLLoader(std::shared_ptr<IQXLocaleXMLLoader>& loader) {
    try {
        loader = std::make_shared<QXLocaleXMLLoader>(GetUserLanguage());
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}

QXResult QXLocaleService::GetString(const std::wstring& key, const wchar_t*& text) {
    std::shared_lock lock(m_mutex);
    auto it = m_strings.find(key);
    if (it == m_strings.end()) {
        text = kEmptyText;
        return QXResult::NotFound;
    }
    // The pointer may outlive the lock: a std::map node stays in place when others are inserted.
    text = it->second.c_str();
    return QXResult::Ok;
}

QXResult QXLocaleService::LoadStrings(const std::wstring& folder) {
    std::shared_ptr<IQXLocaleXMLLoader> loader;
    QXResult result = CreateXMLLoader(loader);
    if (result != QXResult::Ok)
        return result;
    if (!loader)
        return QXResult::Failed;
    result = loader->Load(folder + L"/Strings.xml");
    if (result != QXResult::Ok)
        return result;
    xmlDocPtr document = nullptr;
    result = loader->GetDocument(document);
    if (result != QXResult::Ok)
        return result;
    // The loader owns the document; its nodes are used only in this method, while the loader is
    // alive.
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root || !IsXMLNameEqual(root, L"Root"))
        return QXResult::False;

    static const QXXMLName kStrings(L"Strings"), kString(L"String"), kKey(L"key");
    // Gathered before the lock is taken, so readers wait only for the filing and not for the walk
    // through the document.
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (xmlNode* strings = root->children; strings; strings = strings->next) {
        if (strings->type != XML_ELEMENT_NODE || !IsXMLNameEqual(strings, kStrings))
            continue;
        for (xmlNode* string = strings->children; string; string = string->next) {
            std::wstring key, text;
            if (string->type != XML_ELEMENT_NODE || !IsXMLNameEqual(string, kString) ||
                !GetXMLAttribute(string, kKey, key))
                continue;
            // The loader has put the entities' texts in place of their
            // references: the text children are the whole text.
            GetXMLText(string, text);
            entries.emplace_back(std::move(key), std::move(text));
        }
    }
    std::unique_lock lock(m_mutex);
    for (auto& [key, text] : entries)
        m_strings.emplace(std::move(key), std::move(text)); // the first filing wins
    return QXResult::Ok;
}
