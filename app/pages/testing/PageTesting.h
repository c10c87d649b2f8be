#pragma once

// For tests of the application's pages in a real WebKit view under Xvfb: a
// shown main frame with the browser host installed, the services the pages
// use over the shipped templates and locales (and a theme folder the test
// may change), script evaluation in a page, waits on page conditions, and
// PNG screenshots of the real window in the build folder.

#include "framework/core/QXResult.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXBrowser.h"
#include "framework/view/testing/ViewServiceWorld.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/WebTesting.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IQXHttpClientFactoryService;
class QXPhotoService;
class QXViewService;
class QXWinMFCBrowserView;

namespace pagetest {

// The shipped resource folder: $GLIMMERBOX_RESOURCES, else the source tree's.
std::filesystem::path ShippedResources();

// The shipped text of `key` in the locale file of the application's page
// `page` (its folder below Glimmerbox/views) in `language`; empty when there
// is none.
std::wstring ShippedPageText(const char* language, const std::string& page, const std::string& key);

// A resource folder for one test: copies of the shipped templates, settings,
// themes and locales; the test may change the themes and locales
// (WriteTheme, WriteLocale).
class ResourceFolder {
public:
    ResourceFolder();
    std::string Root() const { return m_folder.String(); }
    // Writes `bytes` to `relative` below the themes folder, making folders.
    void WriteTheme(const std::string& relative, const std::string& bytes) const;
    // The same below the locales folder.
    void WriteLocale(const std::string& relative, const std::string& bytes) const;

private:
    void Write(const char* folder, const std::string& relative, const std::string& bytes) const;
    qxtesting::TemporaryFolder m_folder{"qxpages"};
};

// Adds a folder account over `root` as the folder site does once the user
// has picked that folder; the new account's unique name (empty, with a test
// failure, when none was added).
std::wstring AddFolderAccount(QXPhotoService& photos, const std::filesystem::path& root);

// Registers and starts the real photo service with the application's sites,
// the application's named folders and an HTTP client factory (which folder
// accounts copy their picture through): `http`, or the desktop's. The
// directory service must be registered already.
std::shared_ptr<QXPhotoService>
StartApplicationPhotoService(std::shared_ptr<IQXHttpClientFactoryService> http = {});

// An application bar whose bars have heights the test sets (the top bar,
// 0, and the bottom bar, 1, each its own) and that shows or hides as asked.
class FixedBars final : public IQXApplicationBarService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"FixedBars";
        return QXResult::Ok;
    }
    QXResult SetVisible(bool value) override {
        visible = value;
        return QXResult::Ok;
    }
    QXResult IsVisible(bool& value) override {
        value = visible;
        return QXResult::Ok;
    }
    QXResult GetBarHeight(int bar, int& out) override {
        out = bar == 1 ? bottomHeight : height;
        return QXResult::Ok;
    }
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>&) override { return QXResult::Ok; }
    int height = 40;       // the top bar
    int bottomHeight = 40; // the bottom bar
    bool visible = true;
};

// Registers and starts the services that pages use: directory (over the
// resource root and a user folder), application service (the application's names, with a client
// whose full-screen state the test sets), events, preferences, locale,
// theme, message callbacks, actions, the view service and the bars.
// Terminates them all at its end.
class PageWorld {
public:
    PageWorld(const std::string& resourceRoot, const std::string& userRoot);
    ~PageWorld();
    PageWorld(const PageWorld&) = delete;
    PageWorld& operator=(const PageWorld&) = delete;

    std::shared_ptr<viewtest::FullScreenClient> client;
    std::shared_ptr<FixedBars> bars;
    std::shared_ptr<QXViewService> views;
};

// A shown main frame (1024 x 720) with the WebKit host and a PageWorld.
class PageFixture : public platform::testing::GtkFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates a script expression in the page and gives its value as text
    // (String(value)); "<error>" when the script cannot run.
    std::wstring Evaluate(IQXBrowser& browser, const std::wstring& expression);
    // Waits until the expression is true in the page.
    bool WaitForScript(IQXBrowser& browser, const std::wstring& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits until the page has completed a document whose URL ends with
    // `suffix` (the blank page does not count).
    bool WaitForDocument(IQXBrowser& browser, const std::wstring& suffix,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // RunUntil, with every page's script calls giving up after a short time
    // meanwhile: a question sent to a document that goes away while it is
    // asked (a page navigating) is never answered, and the wait asks again
    // that much sooner. For conditions that only read the page.
    bool RunUntilPageAnswers(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(90));
    // Writes the frame as it is shown on screen to
    // <build>/screenshots/<name>.png (a ScreenLock held meanwhile) and gives
    // the path; empty when the screen cannot be read.
    std::string SaveScreenshot(const std::string& name);

    // StartApplicationPhotoService.
    std::shared_ptr<QXPhotoService> StartPhotoService(std::shared_ptr<IQXHttpClientFactoryService> http = {});

    // How long a script call waits for the page's answer (one sent while the
    // page navigates is never answered, so the waits ask again after this
    // long); set before SetUp.
    std::chrono::milliseconds scriptTimeout{std::chrono::seconds(10)};
    // Makes the frame's window (default 1024 x 720) before SetUp when set.
    int frameWidth = 1024;
    int frameHeight = 720;

    ResourceFolder resources;
    qxtesting::TemporaryFolder user{"qxuser"};
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::unique_ptr<PageWorld> world;

private:
    void SetScriptTimeouts(std::chrono::milliseconds timeout);

    std::vector<std::weak_ptr<QXWinMFCBrowserView>> m_views; // every view the maker made
};

} // namespace pagetest
