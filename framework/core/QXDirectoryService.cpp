#include "framework/core/QXDirectoryService.h"

#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXUiThreadFileAccess.h"

#include <climits>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct FrameworkEntry {
    const wchar_t* token;
    bool userRoot;            // under the user folder, else the resource folder
    const wchar_t* subFolder; // nullptr for the root itself
};

constexpr FrameworkEntry kFrameworkEntries[] = {
    {kQXDirResources, false, nullptr},
    {kQXDirThemes, false, L"themes"},
    {kQXDirTemplates, false, L"templates"},
    {kQXDirLocales, false, L"locales"},
    {kQXDirUser, true, nullptr},
    {kQXDirDefaultSettings, false, L"settings"},
    {kQXDirUserSettings, true, L"settings"},
    {kQXDirUserTemporary, true, L"temporary"},
};

constexpr int kFrameworkEntryCount = static_cast<int>(std::size(kFrameworkEntries));

} // namespace

QXResult QXDirectoryService::Initialize() {
    std::shared_ptr<QXDirectoryService> self = weak_from_this().lock();
    if (!self)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXDirectory> provider = self;
    return AddDirectory(std::move(provider));
}

QXResult QXDirectoryService::GetName(std::wstring& name) {
    name = L"QXDirectoryService";
    return QXResult::Ok;
}

QXResult QXDirectoryService::AddDirectory(std::shared_ptr<IQXDirectory> provider) {
    if (!provider)
        return QXResult::NullArgument;
    int count = 0;
    (void)provider->GetCount(count); // a failing provider files nothing: count stays 0
    // The entries are asked for before the table is locked: a provider may
    // itself resolve a token (the application's folders hang off the user
    // folder).
    std::vector<std::pair<std::wstring, LQXPath>> entries;
    for (int index = 0; index < count; ++index) {
        std::wstring name;
        LQXPath path;
        (void)provider->GetEntry(index, name, path); // filed whatever it says
        entries.emplace_back(std::move(name), std::move(path));
    }
    // Each named folder holds the program's own files, which the UI thread
    // may read (see QXUiThreadFileAccess.h); the user folder as a whole is
    // left out, since only its named folders are the program's; the user
    // folder itself (made and looked at as the program starts) is its own.
    for (const auto& [name, path] : entries) {
        if (name != kQXDirUser)
            AddOwnFileFolder(path.GetPath().native());
        else
            AddOwnFolderItself(path.GetPath().native());
    }
    std::unique_lock lock(m_mutex);
    for (auto& [name, path] : entries)
        m_directories.emplace(std::move(name), std::move(path)); // the first filing wins
    return QXResult::Ok;
}

QXResult QXDirectoryService::GetDirectory(const std::wstring& token, LQXPath& path, bool create) {
    {
        std::shared_lock lock(m_mutex);
        auto it = m_directories.find(token);
        if (it == m_directories.end())
            return QXResult::NotAvailable;
        path = it->second;
    }
    if (!create || path.IsDirectory())
        return QXResult::Ok;
    // Another caller may make the same folder at the same time; either way
    // it is there afterwards.
    return CreatePrivateDirectories(path) ? QXResult::Ok : QXResult::NotAvailable;
}

QXResult QXDirectoryService::GetStartPriority(int& priority) {
    priority = INT_MAX;
    return QXResult::Ok;
}

QXResult QXDirectoryService::GetStopPriority(int& priority) {
    priority = INT_MIN;
    return QXResult::Ok;
}

QXResult QXDirectoryService::GetCount(int& count) {
    count = kFrameworkEntryCount;
    return QXResult::Ok;
}

QXResult QXDirectoryService::GetEntry(int index, std::wstring& name, LQXPath& path) {
    name.clear();
    if (index < 0 || index >= kFrameworkEntryCount)
        return QXResult::InvalidArgument;
    const FrameworkEntry& entry = kFrameworkEntries[index];
    QXResult result = entry.userRoot ? GetUserDirectory(path) : GetResourceDirectory(path);
    if (result != QXResult::Ok)
        return result;
    name = entry.token;
    if (entry.subFolder)
        path.Append(entry.subFolder);
    return result;
}
