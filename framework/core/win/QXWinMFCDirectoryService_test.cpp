/*
 * Checks the folder rules at two levels. The fixture tests point the three environment variables
 * into a temporary folder, and most of them reach the service through the registry after Start has
 * registered and initialized it. The QXWinMFCDirectoryRootsTest cases call the free functions
 * directly and need no service. Expected paths are compared as text, so a stray slash or an
 * unresolved ".." fails a test too.
 */
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

using qxtesting::ScopedEnvironment;
using qxtesting::TemporaryFolder;

std::string Text(const LQXPath& path) {
    return path.GetPath().string();
}

// The mask drops the file type bits but keeps setuid, setgid and sticky, so a folder with one of
// those set does not pass as 0700.
unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The desktop service in the registry, as the platform activity leaves it,
// over a temporary data folder and home.
class QXWinMFCDirectoryServiceTest : public ::testing::Test {
protected:
    // A null application leaves IQXApplicationService unregistered, which is how a test gets a
    // directory service without vendor and application names. Registration comes before
    // InitializeAll, and the lookup last.
    void Start(std::shared_ptr<IQXApplicationService> application) {
        auto& manager = GetServiceManager();
        if (application) {
            EXPECT_EQ(manager.RegisterService<IQXApplicationService>(application), QXResult::Ok);
        }
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_EQ(GetDirectoryService(m_service), QXResult::Ok);
    }
    // Runs for the tests that never call Start as well, so terminating must also answer Ok when
    // this fixture registered nothing.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // A failed lookup is recorded with its token but does not stop the test; the text of the still
    // empty path is returned then.
    std::string Resolve(const wchar_t* token, bool create = false) {
        LQXPath path;
        EXPECT_EQ(m_service->GetDirectory(token, path, create), QXResult::Ok) << ToUTF8(token);
        return Text(path);
    }

    // Members are made in the order they are declared: the strings read m_folder and the variables
    // take the strings, so this order must stay.
    TemporaryFolder m_folder{"qxwindirectory"};
    std::string m_data = m_folder.String() + "/data";
    std::string m_home = m_folder.String() + "/home";
    std::string m_resources = m_folder.String() + "/res";
    ScopedEnvironment m_dataVariable{"XDG_DATA_HOME", m_data};
    ScopedEnvironment m_homeVariable{"HOME", m_home};
    ScopedEnvironment m_resourcesVariable{kQXResourcesVariable, m_resources};
    std::shared_ptr<IQXDirectoryService> m_service;
};

TEST_F(QXWinMFCDirectoryServiceTest, UserFolderIsVendorAndNameBelowTheDataHome) {
    Start(std::make_shared<QXTestApplicationService>(L"Glimmerbox", L"Vantile"));
    const std::string user = m_data + "/Vantile/Glimmerbox";
    EXPECT_EQ(Resolve(L"_____QXDIR_User_____"), user);
    EXPECT_EQ(Resolve(L"_____QXDIR_UserSettings_____"), user + "/settings");
    // Resolving without create must leave the disk alone; not even the data home has appeared.
    EXPECT_FALSE(std::filesystem::exists(m_data));

    // With create each missing level is made, and the loop checks that the parents are owner-only
    // as well as the last folder.
    EXPECT_EQ(Resolve(L"_____QXDIR_UserTemporary_____", true), user + "/temporary");
    for (const std::string& folder : {m_data, m_data + "/Vantile", user, user + "/temporary"})
        EXPECT_EQ(Mode(folder), 0700u) << folder;
}

TEST_F(QXWinMFCDirectoryServiceTest, DataHomeFallsBackToTheHomeFolder) {
    // Unset, empty and relative must all lead to the same fallback below HOME.
    for (std::optional<std::string> data : {std::optional<std::string>(), std::optional<std::string>(""),
                                            std::optional<std::string>("relative/data")}) {
        ScopedEnvironment variable("XDG_DATA_HOME", data);
        LQXPath path;
        ASSERT_EQ(GetUserDataHome(path), QXResult::Ok);
        EXPECT_EQ(Text(path), m_home + "/.local/share") << data.value_or("(unset)");
    }
    // Without HOME the password database knows the home folder.
    ScopedEnvironment noData("XDG_DATA_HOME", std::nullopt);
    // The home folder now depends on the account that runs the tests, so only the last component
    // and absoluteness can be checked.
    ScopedEnvironment noHome("HOME", std::nullopt);
    LQXPath path;
    ASSERT_EQ(GetUserDataHome(path), QXResult::Ok);
    EXPECT_EQ(path.GetPath().filename(), "share");
    EXPECT_TRUE(path.GetPath().is_absolute());
}

TEST_F(QXWinMFCDirectoryServiceTest, WithoutApplicationNamesThereIsNoUserFolder) {
    Start(nullptr);
    // The path starts with a recognizable value, so that a failed call that wrote to it would
    // show.
    LQXPath path(L"/kept");
    EXPECT_EQ(m_service->GetDirectory(L"_____QXDIR_User_____", path, true), QXResult::NotAvailable);
    EXPECT_EQ(m_service->GetDirectory(L"_____QXDIR_UserTemporary_____", path, true), QXResult::NotAvailable);
    EXPECT_EQ(Text(path), "/kept");
    EXPECT_EQ(m_service->GetUserDirectory(path), QXResult::NotAvailable);
    // The resource folder does not depend on them.
    EXPECT_EQ(Resolve(L"_____QXDIR_Templates_____"), m_resources + "/templates");
}

TEST_F(QXWinMFCDirectoryServiceTest, NamesThatWouldLeaveTheirFolderAreRefused) {
    Start(std::make_shared<QXTestApplicationService>(L"Glimmerbox", L".."));
    LQXPath path;
    EXPECT_EQ(m_service->GetUserDirectory(path), QXResult::NotAvailable);
    // The first pair of services has to go before Start registers another; TearDown ends the
    // second pair.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    Start(std::make_shared<QXTestApplicationService>(L"a/b", L"Vantile"));
    EXPECT_EQ(m_service->GetUserDirectory(path), QXResult::NotAvailable);
}

TEST_F(QXWinMFCDirectoryServiceTest, ResourceVariableNamesTheResourceFolder) {
    Start(std::make_shared<QXTestApplicationService>(L"Glimmerbox", L"Vantile"));
    // m_resources is never created, so this also shows that the override is taken without a look
    // at the disk.
    EXPECT_EQ(Resolve(L"_____QXDIR_Resources_____"), m_resources);
    EXPECT_EQ(Resolve(L"_____QXDIR_Themes_____"), m_resources + "/themes");
    EXPECT_EQ(Resolve(L"_____QXDIR_Locales_____"), m_resources + "/locales");
    EXPECT_EQ(Resolve(L"_____QXDIR_DefaultSettings_____"), m_resources + "/settings");
}

TEST(QXWinMFCDirectoryRootsTest, ExecutableDirectoryHoldsTheRunningProgram) {
    LQXPath folder;
    ASSERT_EQ(GetExecutableDirectory(folder), QXResult::Ok);
    EXPECT_TRUE(folder.GetPath().is_absolute());
    // Tied to the file name of the test program; renaming that target means changing it here.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.GetPath() / "qx_core_win_tests")) << Text(folder);
}

TEST(QXWinMFCDirectoryRootsTest, ResourceFolderBesideTheProgramThenInstalled) {
    TemporaryFolder folder{"qxresources"};
    const std::string program = folder.String() + "/bin";
    const std::string installed = folder.String() + "/share/glimmerbox/resources";
    std::filesystem::create_directories(program);
    // One set of paths serves all four steps, and each step adds to the folders left by the one
    // before. Reordering them would change what ChooseResourceDirectory finds.
    LQXPath programPath(ToWide(program)), installedPath(ToWide(installed)), path;

    // Neither exists: the folder beside the program.
    ASSERT_EQ(ChooseResourceDirectory(L"", programPath, installedPath, path), QXResult::Ok);
    EXPECT_EQ(Text(path), program + "/resources");
    // Only the installed one exists.
    std::filesystem::create_directories(installed);
    ASSERT_EQ(ChooseResourceDirectory(L"", programPath, installedPath, path), QXResult::Ok);
    EXPECT_EQ(Text(path), installed);
    // Beside the program wins over the installed one.
    std::filesystem::create_directories(program + "/resources");
    ASSERT_EQ(ChooseResourceDirectory(L"", programPath, installedPath, path), QXResult::Ok);
    EXPECT_EQ(Text(path), program + "/resources");
    // The variable wins over both.
    ASSERT_EQ(ChooseResourceDirectory(L"/source/resources", programPath, installedPath, path), QXResult::Ok);
    EXPECT_EQ(Text(path), "/source/resources");
}

TEST(QXWinMFCDirectoryRootsTest, InstalledFolderIsFoundFromTheProgramsPlace) {
    // Wherever the tree was installed: <prefix>/bin/glimmerbox reads
    // <prefix>/share/glimmerbox/resources.
    const struct {
        const wchar_t* program;
        const char* installed;
    } cases[] = {
        {L"/opt/glimmerbox/bin", "/opt/glimmerbox/share/glimmerbox/resources"},
        {L"/home/ann/Glimmer box ü/bin", "/home/ann/Glimmer box ü/share/glimmerbox/resources"},
        {L"/usr/bin", "/usr/share/glimmerbox/resources"},
        {L"/bin", "/share/glimmerbox/resources"},
    };
    // The space and the "ü" take the path through both UTF-8 conversions. From "/bin" the ".."
    // reaches the root, which gives "/share" and not "//share".
    for (const auto& c : cases) {
        LQXPath path;
        ASSERT_EQ(GetInstalledResourceDirectory(LQXPath(c.program), path), QXResult::Ok);
        EXPECT_EQ(Text(path), c.installed);
    }
    LQXPath path;
    // An unknown program folder must be refused rather than turned into a relative path.
    EXPECT_EQ(GetInstalledResourceDirectory(LQXPath(), path), QXResult::NotAvailable);
}

} // namespace
