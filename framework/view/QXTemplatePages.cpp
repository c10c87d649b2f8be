/*
 * Decides whether a URL names something below the templates folder and gives its path there. The
 * URL is decoded to a path, that path and the folder are normalized as text, without asking the
 * disk, and the page is then expressed relative to the folder.
 */
#include "framework/view/QXTemplatePages.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"

#include <filesystem>

namespace {

// The normalized absolute form of a path, without a trailing separator.
std::filesystem::path Normalized(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    // A trailing separator leaves the file name empty, so /t/a/ is cut to /t/a; a bare root stays
    // as it is.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

} // namespace

bool GetTemplatePagePath(const std::wstring& url, std::wstring& relative) {
    LQXPath page;
    if (!BrowserURLToPath(url, page))
        return false;
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath folder;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirTemplates, folder, false) != QXResult::Ok)
        return false;
    try {
        const std::filesystem::path base = Normalized(folder.GetPath());
        if (!base.is_absolute())
            return false;
        const std::filesystem::path below = Normalized(page.GetPath()).lexically_relative(base);
        // For base /t, the path /t itself gives "." and /x/a gives "../x/a"; empty means that no
        // relative form exists.
        if (below.empty() || below == "." || *below.begin() == "..")
            return false;
        std::wstring text;
        if (!UTF8ToWideString(below.generic_string(), text))
            return false;
        relative = std::move(text);
        return true;
    } catch (...) { // allocation only
        return false;
    }
}

bool IsTemplatePageURL(const std::wstring& url) {
    std::wstring relative;
    return GetTemplatePagePath(url, relative);
}
