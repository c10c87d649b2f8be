/*
 * Runs the resource check on the shipped resources, which must be complete, and on temporary trees
 * with known gaps. The expected names repeat the table's order, so the comparisons pin that order
 * too.
 */
#include "shell/win/QXWinMFCResourceCheck.h"

#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using qxtesting::TemporaryFolder;

TEST(QXWinMFCResourceCheck, TheShippedFolderIsComplete) {
    std::vector<std::wstring> missing;
    EXPECT_TRUE(CheckResourceFolder(LQXPath(ToWide(GLIMMERBOX_SOURCE_DIR "/resources")), missing));
    EXPECT_TRUE(missing.empty());
}

TEST(QXWinMFCResourceCheck, NamesWhatIsMissing) {
    const std::vector<std::wstring> all = {
        L"templates",
        L"themes",
        L"locales",
        L"settings",
        L"settings/Vantile/Prefs.xml",
        L"settings/Glimmerbox/Prefs.xml",
        L"templates/Vantile/Strings.xml",
        L"templates/Glimmerbox/Strings.xml",
        L"themes/default/theme.xml",
    };
    std::vector<std::wstring> missing;

    TemporaryFolder empty{"qxresources"};
    EXPECT_FALSE(CheckResourceFolder(LQXPath(ToWide(empty.String())), missing));
    EXPECT_EQ(missing, all);
    // The vector still holds nine names from the call before; a check that did not clear it would
    // report eighteen.
    EXPECT_FALSE(CheckResourceFolder(LQXPath(ToWide(empty.String() + "/absent")), missing));
    EXPECT_EQ(missing, all);

    // A complete tree, then one entry taken away (or a folder where a file
    // belongs) at a time.
    for (std::size_t gone = 4; gone < all.size(); ++gone) {
        TemporaryFolder folder{"qxresources"};
        for (std::size_t i = 0; i < 4; ++i)
            std::filesystem::create_directories(folder.Path() / ToUTF8(all[i]));
        for (std::size_t i = 4; i < all.size(); ++i) {
            std::filesystem::path file = folder.Path() / ToUTF8(all[i]);
            std::filesystem::create_directories(file.parent_path());
            // A directory at the file's path exists but is of the wrong kind, so that one name
            // must be reported while its parent folders still count as present.
            if (i == gone)
                std::filesystem::create_directories(file);
            else
                std::ofstream(file) << "<x/>";
        }
        EXPECT_FALSE(CheckResourceFolder(LQXPath(ToWide(folder.String())), missing));
        EXPECT_EQ(missing, std::vector<std::wstring>{all[gone]});
    }
}

} // namespace
