/*
 * Tests pinning against files and GSettings objects of the tests' own, never the user's. The
 * fixture holds a temporary folder, a schema source compiled into it and a settings backend; a
 * test loads a schema first, then hands source and backend to the code under test and reads the
 * outcome from the report, the disk and Favourites(). DescribePin is checked without the fixture,
 * over reports filled in by hand. The macro must come before gio/gsettingsbackend.h, which refuses
 * to be included without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include "shell/win/PinApplicationToTaskbar.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gsettingsbackend.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "com.vantile.Glimmerbox.desktop";

// GNOME Shell's favourites as a schema of the test's own, compiled into a
// folder of its own, over settings kept in memory.
class PinToLauncherTest : public ::testing::Test {
protected:
    // Releases the references but leaves the pointers set: after a call by hand, both members need
    // new objects before the framework calls this again at the test's end.
    void TearDown() override {
        if (m_schemas)
            g_settings_schema_source_unref(m_schemas);
        if (m_backend)
            g_object_unref(m_backend);
    }

    // Compiles a schema "org.gnome.shell" whose "favorite-apps" has `type`.
    void UseShellSchema(const std::string& type = "as") {
        // With the default type the key is an array of strings; passing s makes it a single
        // string, which Favourites() cannot read.
        const std::string folder = (m_root.Path() / "schemas").string();
        ASSERT_TRUE(
            shelltest::CompileSettingsSchema(folder, "org.gnome.shell", shelltest::ShellSchemaXml(type)));
        UseSchemaFolder(folder);
    }
    // A folder of compiled schemas without the shell's.
    void UseOtherSchemasOnly() {
        const std::string folder = (m_root.Path() / "other").string();
        ASSERT_TRUE(shelltest::CompileSettingsSchema(
            folder, "org.example.other",
            "<schemalist><schema id='org.example.other' path='/org/example/other/'>"
            "<key name='x' type='b'><default>true</default></key></schema></schemalist>\n"));
        UseSchemaFolder(folder);
    }
    void UseSchemaFolder(const std::string& folder) {
        GError* error = nullptr;
        // The null parent shuts out the schemas installed on the machine, so a lookup of
        // org.gnome.shell finds only what the test compiled, also on a GNOME desktop.
        m_schemas = g_settings_schema_source_new_from_directory(folder.c_str(), nullptr, FALSE, &error);
        ASSERT_NE(m_schemas, nullptr) << (error ? error->message : "?");
    }

    // Reads through a GSettings object of its own, so it sees what reached the backend, or the
    // schema's default while nothing has been written. GLib treats asking for a string array from
    // a key of another type as a programming error.
    std::vector<std::string> Favourites() {
        GSettingsSchema* schema = g_settings_schema_source_lookup(m_schemas, "org.gnome.shell", FALSE);
        if (!schema)
            return {"(no schema)"};
        GSettings* settings = g_settings_new_full(schema, m_backend, nullptr);
        g_settings_schema_unref(schema);
        gchar** list = g_settings_get_strv(settings, "favorite-apps");
        std::vector<std::string> favourites(list, list + g_strv_length(list));
        g_strfreev(list);
        g_object_unref(settings);
        return favourites;
    }

    // The applications folder lies two levels below the root and is not made here, so a first pin
    // has to create it.
    PinTarget Target() const {
        return PinTarget{(m_root.Path() / "data" / "applications").string(), kId,
                         DesktopEntryFields{"Glimmerbox", "/opt/my apps/glimmerbox", "/opt/my apps/icon.svg",
                                            "com.vantile.Glimmerbox"}};
    }

    qxtesting::TemporaryFolder m_root{"pin"};
    // Null would make the code under test use the system's schemas, so each test loads a source
    // before it pins.
    GSettingsSchemaSource* m_schemas = nullptr;
    // Handed over explicitly, since settings that live only in memory count as no list when the
    // backend is null.
    GSettingsBackend* m_backend = g_memory_settings_backend_new();
};

TEST_F(PinToLauncherTest, WritesTheEntryAndAddsItToTheFavouritesOnce) {
    UseShellSchema();
    const PinReport first = PinToLauncher(Target(), m_schemas, m_backend);
    ASSERT_TRUE(first.written) << first.error;
    EXPECT_EQ(first.entryPath, Target().applicationsFolder + "/" + kId);
    EXPECT_EQ(first.favourites, FavouritesResult::Added);
    EXPECT_EQ(Favourites(), (std::vector<std::string>{"org.gnome.Nautilus.desktop", kId}));
    EXPECT_EQ(fs::status(Target().applicationsFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ifstream written(first.entryPath);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, *MakeDesktopEntry(Target().fields));

    // A second pin writes the entry again but must find its id in the list, which stays at two
    // names.
    const PinReport again = PinToLauncher(Target(), m_schemas, m_backend);
    EXPECT_TRUE(again.written);
    EXPECT_EQ(again.favourites, FavouritesResult::AlreadyThere);
    EXPECT_EQ(Favourites(), (std::vector<std::string>{"org.gnome.Nautilus.desktop", kId}));
}

TEST_F(PinToLauncherTest, FavouritesOnlyWhereTheDesktopKeepsThem) {
    UseOtherSchemasOnly();
    EXPECT_EQ(AddToDesktopFavourites(kId, m_schemas, m_backend), FavouritesResult::NoList);
    TearDown();
    m_backend = g_memory_settings_backend_new();
    UseShellSchema("s"); // a key of another kind is no list
    EXPECT_EQ(AddToDesktopFavourites(kId, m_schemas, m_backend), FavouritesResult::NoList);
}

TEST_F(PinToLauncherTest, FavouritesThatMayNotBeWrittenAreReported) {
    UseShellSchema();
    g_object_unref(m_backend);
    m_backend = g_null_settings_backend_new(); // nothing in it is writable
    EXPECT_EQ(AddToDesktopFavourites(kId, m_schemas, m_backend), FavouritesResult::Failed);
}

TEST_F(PinToLauncherTest, AnEntryNotWrittenLeavesTheFavouritesAlone) {
    UseShellSchema();
    PinTarget blocked = Target();
    const fs::path file = m_root.Path() / "file";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // pin tries to make a folder beneath it.
    std::ofstream(file) << "x";
    blocked.applicationsFolder = (file / "applications").string(); // runs through a file
    const PinReport report = PinToLauncher(blocked, m_schemas, m_backend);
    EXPECT_FALSE(report.written);
    EXPECT_FALSE(report.error.empty());
    EXPECT_EQ(Favourites(), std::vector<std::string>{"org.gnome.Nautilus.desktop"});

    PinTarget unwritable = Target();
    unwritable.fields.program = "glimmerbox"; // not absolute
    EXPECT_FALSE(PinToLauncher(unwritable, m_schemas, m_backend).written);
    PinTarget escaping = Target();
    // Joined to data/applications this would name data/x.desktop, one level above the folder,
    // which is where the last check looks.
    escaping.desktopId = "../x.desktop";
    EXPECT_FALSE(PinToLauncher(escaping, m_schemas, m_backend).written);
    EXPECT_FALSE(fs::exists(m_root.Path() / "data" / "x.desktop"));
}

TEST_F(PinToLauncherTest, ALinkInTheEntrysPlaceIsReplacedNotFollowed) {
    UseShellSchema();
    const fs::path outside = m_root.Path() / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_directories(Target().applicationsFolder);
    fs::create_symlink(outside, fs::path(Target().applicationsFolder) / kId);
    ASSERT_TRUE(PinToLauncher(Target(), m_schemas, m_backend).written);
    // Looks at the name itself; fs::status would follow a link and report on outside.txt.
    EXPECT_FALSE(fs::is_symlink(fs::path(Target().applicationsFolder) / kId));
    std::ifstream kept(outside);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

TEST(PinReportText, SaysWhereTheEntryWentAndWhatBecameOfTheFavourites) {
    const struct {
        PinReport report;
        const char* says;
    } cases[] = {
        {{true, "/d/a.desktop", "", FavouritesResult::Added}, "pinned to the favourites in the dash too"},
        {{true, "/d/a.desktop", "", FavouritesResult::AlreadyThere},
         "pinned to the favourites in the dash already"},
        {{true, "/d/a.desktop", "", FavouritesResult::Failed}, "may not be changed"},
        {{true, "/d/a.desktop", "", FavouritesResult::NoList}, "keeps no favourites"},
        {{false, "/d/a.desktop", "No space left", FavouritesResult::NoList}, "could not be added"},
    };
    for (const auto& c : cases) {
        const std::string text = DescribePin(c.report, "Glimmerbox");
        EXPECT_NE(text.find("/d/a.desktop"), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // Where the error is empty, find returns 0, so this check can fail only in the last case,
        // with its "No space left".
        EXPECT_NE(text.find(c.report.error), std::string::npos) << text;
    }
}

} // namespace
