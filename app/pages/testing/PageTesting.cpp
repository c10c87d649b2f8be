/*
 * Provides the services, window and resource folder in which the application's pages run in a real
 * browser view, and puts questions to those pages through script. PageFixture shows a frame,
 * installs a maker that ties new browser views to it, then builds PageWorld; TearDown undoes this
 * in reverse order, running the main loop in between. The waits poll: WaitForScript and
 * WaitForDocument ask the page through Evaluate again and again, inside RunUntilPageAnswers, until
 * the condition holds or time is up.
 */
#include "app/pages/testing/PageTesting.h"
#include "app/slideshow/QXCVMainLoopView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/pages/QXGlimmerboxApplicationService.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/QXWinMFCBrowserView.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#ifndef GLIMMERBOX_SCREENSHOT_DIR
#define GLIMMERBOX_SCREENSHOT_DIR "screenshots"
#endif

namespace pagetest {

namespace fs = std::filesystem;

namespace {

// The application's own names, so the locale service reads the
// application's texts as in the program, and a client whose full-screen
// state the test sets.
class PageApplicationService final : public QXGlimmerboxApplicationService {
public:
    explicit PageApplicationService(std::shared_ptr<IQXApplicationClient> client)
        : QXGlimmerboxApplicationService(nullptr, nullptr, std::move(client)) {}
    QXResult GetVersionString(std::wstring& version) override {
        version = L"0";
        return QXResult::Ok;
    }
};

} // namespace

// A variable that is set but empty counts as unset, since an empty path would make the folders
// below it relative to the working directory.
fs::path ShippedResources() {
    const char* variable = std::getenv("GLIMMERBOX_RESOURCES");
    if (variable && *variable)
        return variable;
    return fs::path(GLIMMERBOX_SOURCE_DIR) / "resources";
}

// Searches the raw text instead of parsing it, so the file must have the key, a colon, one space
// and the value, which ends at the next double quote. With the key title found at 4, the quoted
// form is 10 characters long and the value starts at 14; a closing quote at 18 gives 4 characters.
// A file that cannot be opened reads as empty text and gives an empty result.
std::wstring ShippedPageText(const char* language, const std::string& page, const std::string& key) {
    std::ifstream file(ShippedResources() / "locales" / language / "templates/Glimmerbox/views" / page /
                       "index.json");
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string quoted = "\"" + key + "\": \"";
    const std::size_t at = json.find(quoted);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + quoted.size();
    return ToWide(json.substr(from, json.find('"', from) - from));
}

ResourceFolder::ResourceFolder() {
    // Copies, not links: files are only read below the real resource folder.
    const fs::path shipped = ShippedResources();
    std::error_code error;
    for (const char* copied : {"templates", "settings", "themes", "locales"}) {
        // This form of copy does not throw for file errors, so a folder that fails is reported and
        // the others are still tried; each call sets `error` anew.
        fs::copy(shipped / copied, m_folder.Path() / copied, fs::copy_options::recursive, error);
        EXPECT_FALSE(error) << "cannot copy " << copied << ": " << error.message();
    }
}

std::shared_ptr<QXPhotoService>
StartApplicationPhotoService(std::shared_ptr<IQXHttpClientFactoryService> http) {
    auto& manager = GetServiceManager();
    std::shared_ptr<IQXDirectoryService> directories;
    EXPECT_EQ(GetDirectoryService(directories), QXResult::Ok);
    EXPECT_EQ(directories->AddDirectory(std::make_shared<QXGlimmerboxDirectory>()), QXResult::Ok);
    if (!http)
        http = std::make_shared<QXWinMFCHttpClientFactoryService>();
    EXPECT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(http), QXResult::Ok);
    auto photos = std::make_shared<QXPhotoService>();
    EXPECT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
    EXPECT_EQ(photos->Initialize(), QXResult::Ok);
    EXPECT_EQ(photos->OnApplicationStarted(), QXResult::Ok); // makes the sites
    return photos;
}

std::wstring AddFolderAccount(QXPhotoService& photos, const fs::path& root) {
    // The folder site takes its folder from this static chooser, so one that answers `root` stands
    // in for the user and is removed right after the call.
    QXPhotoSiteFolder::SetChooser([root](const LQXPath&, LQXPath& chosen) {
        chosen = LQXPath(root.wstring());
        return true;
    });
    std::shared_ptr<IQXPhotoSite> site;
    EXPECT_EQ(photos.FindSite(L"Folder", site), QXResult::Ok);
    std::int32_t before = 0, after = 0;
    EXPECT_EQ(photos.GetAccountCount(before), QXResult::Ok);
    if (site) {
        EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
    }
    QXPhotoSiteFolder::SetChooser({});
    // Counted straight after StartAddAccount, so the account must have been added by the time that
    // call returns: 2 before must be 3 now.
    EXPECT_EQ(photos.GetAccountCount(after), QXResult::Ok);
    EXPECT_EQ(after, before + 1);
    // The account is recognised by its stored root folder and the first match wins, so `root`
    // should not already have an account.
    for (std::int32_t i = 0; i < after; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::wstring folder, name;
        EXPECT_EQ(photos.GetAccount(static_cast<unsigned>(i), account), QXResult::Ok);
        if (account && account->GetData(L"RootFolder", folder) == QXResult::Ok && folder == root.wstring() &&
            account->GetUniqueName(name) == QXResult::Ok)
            return name;
    }
    ADD_FAILURE() << "no account over " << root;
    return {};
}

void ResourceFolder::WriteTheme(const std::string& relative, const std::string& bytes) const {
    Write("themes", relative, bytes);
}

void ResourceFolder::WriteLocale(const std::string& relative, const std::string& bytes) const {
    Write("locales", relative, bytes);
}

void ResourceFolder::Write(const char* folder, const std::string& relative, const std::string& bytes) const {
    // `relative` must not be absolute, or joining it would drop the temporary folder in front. An
    // existing file of that name is replaced whole.
    const fs::path file = m_folder.Path() / folder / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << file;
}

// Client, bars and views are kept as members so that a test can reach the same objects the
// services work with. All registrations come before InitializeAll, so a service can find the
// others while it initializes. EXPECT is used because ASSERT cannot return from a constructor.
PageWorld::PageWorld(const std::string& resourceRoot, const std::string& userRoot) {
    SetUiThreadToCurrent();
    auto& manager = GetServiceManager();
    client = std::make_shared<viewtest::FullScreenClient>();
    client->fullScreen = false;
    bars = std::make_shared<FixedBars>();
    views = std::make_shared<QXViewService>([](std::uint32_t) { return true; });
    QXThemeSystem system{[] { return 96.0f; }, [] { return false; }};
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(
                  std::make_shared<QXTestDirectoryService>(resourceRoot, userRoot)),
              QXResult::Ok);
    EXPECT_EQ(
        manager.RegisterService<IQXApplicationService>(std::make_shared<PageApplicationService>(client)),
        QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXThemeService>(std::make_shared<QXThemeService>(system)),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                  std::make_shared<QXWinMFCMessageCallbackService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXViewService>(views), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXApplicationBarService>(bars), QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
}

// The body runs before the members are released, so client, bars and views still exist while the
// services terminate.
PageWorld::~PageWorld() {
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

void PageFixture::SetUp() {
    GtkFixture::SetUp();
    frame = std::make_shared<platform::MainFrameWindow>("Glimmerbox", frameWidth, frameHeight);
    frame->Show();
    std::weak_ptr<platform::MainFrameWindow> weakFrame = frame;
    // The maker stays installed after this function returns and captures `this`, so TearDown must
    // clear it before the fixture goes. It holds the frame weakly and remembers its views weakly,
    // so it does not decide how long either lives.
    SetPlatformBrowserViewMaker([this, weakFrame](std::shared_ptr<IQXView>& view) {
        auto made = std::make_shared<QXWinMFCBrowserView>(weakFrame);
        made->SetScriptTimeout(scriptTimeout);
        m_views.push_back(made);
        view = made;
        return QXResult::Ok;
    });
    world = std::make_unique<PageWorld>(resources.Root(), user.String());
}

void PageFixture::SetScriptTimeouts(std::chrono::milliseconds timeout) {
    for (const auto& weak : m_views)
        if (auto view = weak.lock())
            view->SetScriptTimeout(timeout);
}

// The short time goes only to views that exist when the wait begins; one made during it starts
// with scriptTimeout. With the defaults, a lost question costs 1 second rather than 10. Do not
// nest these waits: the inner one would put the long time back for the rest of the outer.
bool PageFixture::RunUntilPageAnswers(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // Long enough for an answer on a busy machine; a late one only means
    // one more question.
    SetScriptTimeouts(std::chrono::seconds(1));
    const bool reached = RunUntil(done, timeout);
    SetScriptTimeouts(scriptTimeout);
    return reached;
}

std::shared_ptr<QXPhotoService>
PageFixture::StartPhotoService(std::shared_ptr<IQXHttpClientFactoryService> http) {
    return StartApplicationPhotoService(std::move(http));
}

void PageFixture::TearDown() {
    // As the program's end does: a slideshow stopped just before may still be
    // in its last frame, and its end comes back through the services.
    EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(
        std::chrono::seconds(60), [] { (void)g_main_context_iteration(nullptr, FALSE); }));
    // The world goes while the frame is still up, and the idle run then handles what its end left
    // queued, before the maker and the frame go.
    world.reset();
    RunUntilIdle();
    SetPlatformBrowserViewMaker({});
    RunUntilIdle();
    frame.reset();
    GtkFixture::TearDown();
}

// ExecuteJavaScript hands back only a result code, so the expression is first wrapped in a
// function on window, and a second call brings its text back through the callback. It is placed
// inside parentheses and must be an expression, not statements: 1 + 1 gives the text 2. An
// exception in the page comes back as error text, not as a test failure.
std::wstring PageFixture::Evaluate(IQXBrowser& browser, const std::wstring& expression) {
    const std::wstring define = L"window.__qxTestEvaluate = function () { try { return String((" +
                                expression + L")); } catch (e) { return '<error> ' + e; } };";
    std::wstring value = L"<no callback>";
    const QXResult defined = browser.ExecuteJavaScript(define);
    if (defined != QXResult::Ok)
        return L"<error: the script did not run (" + std::to_wstring(static_cast<int>(defined)) + L")>";
    const QXResult called = browser.CallJavaScriptFunctionWithCallback(
        L"__qxTestEvaluate", [&](const std::wstring& text) { value = text; });
    if (called != QXResult::Ok)
        return L"<error: the call failed (" + std::to_wstring(static_cast<int>(called)) + L")>";
    return value;
}

bool PageFixture::WaitForScript(IQXBrowser& browser, const std::wstring& condition,
                                std::chrono::milliseconds timeout) {
    std::wstring last;
    const bool reached = RunUntilPageAnswers(
        [&] {
            last = Evaluate(browser, condition);
            // Only the text true ends the wait: a condition such as items.length may yield 3 and
            // goes on waiting, while items.length > 0 works. Error texts count as not yet.
            return last == L"true";
        },
        timeout);
    if (!reached)
        ADD_FAILURE() << "the page's last answer: " << ToUTF8(last);
    return reached;
}

bool PageFixture::WaitForDocument(IQXBrowser& browser, const std::wstring& suffix,
                                  std::chrono::milliseconds timeout) {
    return RunUntilPageAnswers(
        [&] {
            std::wstring url;
            // The length test comes first because a URL shorter than the suffix would make the
            // subtraction wrap; 30 characters with a suffix of 10 are compared from position 20.
            // The page is asked for its state only once the URL fits, so an earlier, completed
            // document at another URL does not end the wait. Unlike WaitForScript, a timeout adds
            // no failure here.
            return browser.GetLocationURL(url) == QXResult::Ok && url.size() >= suffix.size() &&
                   url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                   Evaluate(browser, L"document.readyState") == L"complete";
        },
        timeout);
}

std::string PageFixture::SaveScreenshot(const std::string& name) {
    // Held until the function returns, so the lock covers raising the window, its repaint and the
    // capture.
    platform::testing::ScreenLock screen;
    frame->Present();
    RunFor(std::chrono::milliseconds(300)); // the raised window repaints
    const std::string path = (fs::path(GLIMMERBOX_SCREENSHOT_DIR) / (name + ".png")).string();
    return platform::testing::SaveWindowScreenshot(frame->Native(), path) ? path : std::string();
}

} // namespace pagetest
