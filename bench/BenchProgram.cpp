/*
 * Prepares on disk what a user would have left behind, then starts the program on it. The first
 * step runs the application's own services inside the benchmark's process, adds a folder account
 * through them and shuts them down; the second hands a child process its folders through
 * environment variables. The two meet in the data folder: the child gets the account only when the
 * first step wrote into `data` under the root given to the second. A step checked by BenchRequire
 * aborts the benchmark when it fails.
 */
#include "bench/BenchProgram.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

std::string LinkFolder(const fs::path& data, const fs::path& pictures, int intervalSeconds) {
    // Copied because setenv may invalidate the pointer getenv gave; afterwards `previous` only
    // tells whether the variable was set.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    auto& manager = GetServiceManager();
    auto preferences = std::make_shared<QXXMLPreferenceService>();
    auto photos = std::make_shared<QXPhotoService>();
    BenchRequire(manager.RegisterService<IQXApplicationService>(
                     std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                 "application service");
    BenchRequire(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
                 "directories");
    BenchRequire(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), "events");
    BenchRequire(manager.RegisterService<IQXPreferenceService>(preferences), "preferences");
    BenchRequire(manager.RegisterService<IQXPhotoService>(photos), "photos");
    BenchRequire(manager.InitializeAll(), "services");
    BenchRequire(photos->OnApplicationStarted(), "sites");
    const std::wstring folder = ToWide(pictures.string());
    // Answers the folder choice in place of a user while StartAddAccount runs; the chooser is
    // taken away again once the account is added.
    QXPhotoSiteFolder::SetChooser([folder](const LQXPath&, LQXPath& chosen) {
        chosen = LQXPath(folder);
        return true;
    });
    std::shared_ptr<IQXPhotoSite> site;
    BenchRequire(photos->FindSite(L"Folder", site), "folder site");
    BenchRequire(site->StartAddAccount(nullptr), "folder account");
    QXPhotoSiteFolder::SetChooser({});
    std::shared_ptr<IQXPhotoAccount> account;
    BenchRequire(photos->GetAccount(0, account), "account");
    std::wstring name;
    BenchRequire(account->GetUniqueName(name), "account name");
    // Lets go of the account and the site before TerminateAll shuts down the services they came
    // from.
    account.reset();
    site.reset();
    if (intervalSeconds != 0) {
        BenchRequire(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", intervalSeconds),
                     "interval");
        BenchRequire(preferences->Save(), "preferences saved");
    }
    (void)manager.TerminateAll(); // always Ok
    // A variable that was unset is removed again, not left empty; one set to an empty text comes
    // back empty.
    if (previous)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    return ToUTF8(name);
}

// The caller owns the returned reference and must end the process and unref it.
GSubprocess* StartNewUserProgram(const std::string& program, const fs::path& root,
                                 const std::string& display) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    std::vector<std::pair<const char*, std::string>> environment = {
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"GLIMMERBOX_ACTION_REQUESTS", "1"},
        {"NO_AT_BRIDGE", "1"},
    };
    if (!display.empty())
        environment.emplace_back("DISPLAY", display);
    for (const auto& [name, value] : environment)
        g_subprocess_launcher_setenv(launcher, name, value.c_str(), TRUE);
    // The child inherits the rest of the environment, so a Wayland session's display is removed to
    // keep its window on the X display.
    g_subprocess_launcher_unsetenv(launcher, "WAYLAND_DISPLAY");
    g_subprocess_launcher_set_stdout_file_path(launcher, (root / "program.log").c_str());
    g_subprocess_launcher_set_stderr_file_path(launcher, (root / "program.log").c_str());
    GSubprocess* started = g_subprocess_launcher_spawn(launcher, nullptr, program.c_str(), nullptr);
    g_object_unref(launcher);
    BenchRequire(started != nullptr, "program");
    return started;
}
