/*
 * Tests icon loading on the shipped resource folder and on temporary folders with spoiled files,
 * then the default icon list GTK holds. The shipped folder is named by an environment variable or,
 * when that is unset, is "resources" below the working directory, so real icon files must be
 * there.
 */
#include "shell/win/ApplicationIcon.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "shell/win/GlimmerboxApplicationId.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

LQXPath ShippedResources() {
    const char* folder = std::getenv("GLIMMERBOX_RESOURCES");
    return LQXPath(fs::path(folder ? folder : "resources").wstring());
}

fs::path IconPath(const fs::path& root, int size) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return root / "icons" / "hicolor" / folder / "apps" / (std::string(kGlimmerboxApplicationId) + ".png");
}

TEST(ApplicationIconTest, TheResourceFolderShipsEveryWindowIconSize) {
    EXPECT_EQ(LoadableApplicationIconSizes(ShippedResources(), kGlimmerboxApplicationId),
              (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

// A damaged or mislabelled file is left out; the others still serve.
TEST(ApplicationIconTest, UnreadableOrWrongSizedFilesAreLeftOut) {
    qxtesting::TemporaryFolder folder;
    const LQXPath shipped = ShippedResources();
    for (int size : {16, 32, 48}) {
        fs::create_directories(IconPath(folder.Path(), size).parent_path());
        fs::copy_file(IconPath(shipped.GetPath(), size), IconPath(folder.Path(), size));
    }
    // Truncating leaves a file at the expected path, so this covers a failed decode and not a
    // missing file.
    std::ofstream(IconPath(folder.Path(), 32), std::ios::trunc) << "not a picture";
    // The old file goes first because copy_file without options fails on an existing target.
    fs::remove(IconPath(folder.Path(), 48));
    fs::copy_file(IconPath(shipped.GetPath(), 64), IconPath(folder.Path(), 48));

    const LQXPath resources(folder.Path().wstring());
    EXPECT_EQ(LoadableApplicationIconSizes(resources, kGlimmerboxApplicationId), (std::vector<int>{16}));
    EXPECT_EQ(LoadableApplicationIconSizes(resources, "some.other.App"), (std::vector<int>{}));
}

TEST(ApplicationIconTest, WindowsGetTheIconAndAFolderWithoutOneChangesNothing) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    qxtesting::TemporaryFolder empty;
    // The failing call has to come first: the default list belongs to the whole process, and the
    // null check below holds only while no icon has been set.
    EXPECT_FALSE(SetDefaultWindowIcon(LQXPath(empty.Path().wstring()), kGlimmerboxApplicationId));
    EXPECT_EQ(gtk_window_get_default_icon_list(), nullptr);

    ASSERT_TRUE(SetDefaultWindowIcon(ShippedResources(), kGlimmerboxApplicationId));
    GList* icons = gtk_window_get_default_icon_list();
    EXPECT_EQ(g_list_length(icons), 7u);
    // The caller owns the list nodes but not the pictures in them.
    g_list_free(icons);
}

} // namespace
