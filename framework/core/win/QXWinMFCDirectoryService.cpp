/*
 * Finds the resource and user roots by asking the environment, /proc/self/exe and the password
 * database, and hands them on as LQXPath values. The free functions each settle one question and
 * write their output only when they answer Ok. GetResourceDirectory gathers the candidates, lets
 * ChooseResourceDirectory pick one, and on the way reports them to AddOwnFileFolder.
 * GetUserDirectory joins the data home with the two names of the application service. No folder is
 * created here.
 */
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

// The installed resource folder relative to the installed program's folder.
#ifndef GLIMMERBOX_INSTALLED_RESOURCES_FROM_PROGRAM
#define GLIMMERBOX_INSTALLED_RESOURCES_FROM_PROGRAM "../share/glimmerbox/resources"
#endif

namespace {

// An environment value as a wide text; false when unset, empty or not
// UTF-8 (a file name that LQXPath could not hold).
bool ReadVariable(const char* name, std::wstring& out) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return false;
    return UTF8ToWideString(value, std::char_traits<char>::length(value), out);
}

bool IsAbsolute(const std::wstring& text) {
    return !text.empty() && text[0] == L'/';
}

// A name that stays one folder below its parent.
bool IsFolderName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos;
}

// Looks up the account of the effective user id. found->pw_dir points into the local buffer, so
// the text has to be converted into a string of its own before the function returns.
bool HomeFromPasswordDatabase(std::wstring& out) {
    // sysconf answers -1 when the system names no limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return false;
    std::wstring home;
    if (!UTF8ToWideString(found->pw_dir, std::char_traits<char>::length(found->pw_dir), home) ||
        !IsAbsolute(home))
        return false;
    out = home;
    return true;
}

} // namespace

QXResult GetExecutableDirectory(LQXPath& path) {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return QXResult::NotAvailable;
        // readlink cuts a long target without an error and adds no terminating zero. Only a length
        // below the buffer size proves that the whole target arrived; at exactly 4096 bytes the
        // loop tries again with 8192.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string file(buffer.data(), static_cast<size_t>(length));
            size_t slash = file.rfind('/');
            if (slash == std::string::npos)
                return QXResult::NotAvailable;
            std::wstring folder;
            // A program directly in the root keeps the slash: "/tool" gives "/", while
            // "/usr/bin/tool" gives "/usr/bin".
            if (!UTF8ToWideString(file.substr(0, slash == 0 ? 1 : slash), folder))
                return QXResult::NotAvailable;
            path = LQXPath(folder);
            return QXResult::Ok;
        }
        buffer.resize(buffer.size() * 2);
    }
}

QXResult GetInstalledResourceDirectory(const LQXPath& executableDirectory, LQXPath& path) {
    // The ".." is resolved on the text alone, so the folder need not exist and links are not
    // followed: "/usr/bin" becomes "/usr/share/glimmerbox/resources".
    std::filesystem::path folder =
        (executableDirectory.GetPath() / GLIMMERBOX_INSTALLED_RESOURCES_FROM_PROGRAM).lexically_normal();
    std::wstring text;
    // With an empty program folder the joined path would be relative and depend on the current
    // directory.
    if (executableDirectory.GetPath().empty() || !UTF8ToWideString(folder.native(), text))
        return QXResult::NotAvailable;
    // The macro can be defined with a closing slash, which normalizing keeps. It is dropped here,
    // except for the root itself.
    if (text.size() > 1 && text.back() == L'/')
        text.pop_back();
    path = LQXPath(text);
    return QXResult::Ok;
}

QXResult ChooseResourceDirectory(const std::wstring& overrideFolder, const LQXPath& executableDirectory,
                                 const LQXPath& installedFolder, LQXPath& path) {
    if (!overrideFolder.empty()) {
        path = LQXPath(overrideFolder);
        return QXResult::Ok;
    }
    LQXPath beside(executableDirectory);
    beside.Append(L"resources");
    // The installed folder is taken only when it exists and the one beside the program does not.
    path = !beside.IsDirectory() && installedFolder.IsDirectory() ? installedFolder : beside;
    return QXResult::Ok;
}

QXResult GetUserDataHome(LQXPath& path) {
    std::wstring folder;
    // A relative value counts as unset, since it would move with the current directory.
    if (ReadVariable("XDG_DATA_HOME", folder) && IsAbsolute(folder)) {
        path = LQXPath(folder);
        return QXResult::Ok;
    }
    std::wstring home;
    // The password database is asked only after HOME proves unset, empty, not UTF-8 or relative.
    if (!(ReadVariable("HOME", home) && IsAbsolute(home)) && !HomeFromPasswordDatabase(home))
        return QXResult::NotAvailable;
    path = LQXPath(home);
    path.Append(L".local/share");
    return QXResult::Ok;
}

QXResult QXWinMFCDirectoryService::GetResourceDirectory(LQXPath& path) {
    // Each candidate that cannot be had stays empty and is passed over.
    std::wstring overrideFolder;
    (void)ReadVariable(kQXResourcesVariable, overrideFolder);
    LQXPath executableDirectory;
    (void)GetExecutableDirectory(executableDirectory);
    LQXPath installed;
    (void)GetInstalledResourceDirectory(executableDirectory, installed); // left empty: not a folder
    // Every candidate holds the program's own shipped files, which the UI
    // thread looks at and reads as the program starts.
    LQXPath beside(executableDirectory);
    // Without the check an unknown program folder would register a bare relative "resources".
    if (!executableDirectory.GetPath().empty() && beside.Append(L"resources"))
        AddOwnFileFolder(beside.GetPath().native());
    AddOwnFileFolder(installed.GetPath().native());
    const QXResult chosen = ChooseResourceDirectory(overrideFolder, executableDirectory, installed, path);
    AddOwnFileFolder(path.GetPath().native());
    // A link to the folder (a build tree's) is read where it leads.
    std::error_code error;
    // canonical fails for a folder that does not exist. The error_code form keeps that from
    // throwing, and then only the path as chosen is registered.
    const std::filesystem::path resolved = std::filesystem::canonical(path.GetPath(), error);
    if (!error)
        AddOwnFileFolder(resolved.native());
    return chosen;
}

QXResult QXWinMFCDirectoryService::GetUserDirectory(LQXPath& path) {
    std::shared_ptr<IQXApplicationService> application;
    if (GetApplicationService(application) != QXResult::Ok)
        return QXResult::NotAvailable;
    std::wstring vendor;
    std::wstring name;
    // Both names become single path components: ".." would climb out of the data home and "a/b"
    // would add a level.
    if (application->GetVendorName(vendor) != QXResult::Ok ||
        application->GetApplicationName(name) != QXResult::Ok || !IsFolderName(vendor) || !IsFolderName(name))
        return QXResult::NotAvailable;
    // Built in a local, so a failure leaves the caller's path as it was.
    LQXPath folder;
    QXResult result = GetUserDataHome(folder);
    if (result != QXResult::Ok)
        return result;
    folder.Append(vendor);
    folder.Append(name);
    path = folder;
    return QXResult::Ok;
}
