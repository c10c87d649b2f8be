/*
 * Downloads images over real HTTP from a loopback test server and checks the file name, the
 * extension and what is left on disk. The fixture registers the directory and HTTP client
 * services, initializes them together and then starts the server; each test asks the server for a
 * URL whose query decides the reply. Every download aims at picture.dat under a temporary root, so
 * a leftover file shows up there.
 */
#include "framework/core/QXImageDownload.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

class ImageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no_proxy set to "*" libcurl goes around any proxy in the environment, so requests
        // reach the loopback server directly. The variable stays set for the rest of the process.
        setenv("no_proxy", "*", 1);
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>(
                      root.String() + "/resources", root.String() + "/user")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(
                      std::make_shared<QXWinMFCHttpClientFactoryService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // The reply is steered by the URL alone: `hex` gives the body bytes and `type` the content
    // type sent with them.
    std::wstring Served(const char* hex, const char* type) {
        return server.WideUrl(std::string("/hex?data=") + hex + "&type=" + type);
    }
    LQXPath Target() const { return LQXPath(ToWide(root.String() + "/picture.dat")); }

    qxtesting::TemporaryFolder root;
    qxtesting::QXTestHttpServer server;
};

TEST_F(ImageDownloadTest, SavesEachKindUnderItsExtension) {
    struct Case {
        const char* hex;
        const wchar_t* extension;
    };
    // All four are sent as application/octet-stream, so the content type cannot tell one case from
    // another.
    const Case cases[] = {
        {"89504e470d0a1a0a0000000d49484452000000100000001008060000", L"png"},
        {"ffd8ffe000104a464946000101", L"jpg"},
        {"474946383761800270010000", L"gif"},
        {"424d3a000000000000003600000028000000", L"bmp"},
    };
    for (const auto& c : cases) {
        // The target is made anew for each case because a download rewrites it: picture.dat comes
        // back as picture.png in the first one.
        LQXPath target = Target();
        std::wstring extension = L"stale";
        ASSERT_TRUE(DownloadImageFile(Served(c.hex, "application/octet-stream"), target, extension)) << c.hex;
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(target.GetPath().filename(), std::filesystem::path("picture." + ToUTF8(c.extension)));
        EXPECT_TRUE(target.Exists());
    }
}

TEST_F(ImageDownloadTest, AnythingButAPictureWritesNothing) {
    const std::wstring urls[] = {
        Served("3c68746d6c3e3c2f68746d6c3e", "text/html"), // "<html></html>"
        server.WideUrl("/status/404"),
        L"",
        L"ftp://127.0.0.1/picture.png",
    };
    for (const auto& url : urls) {
        LQXPath target = Target();
        // Starts non-empty so that the check below proves a failed download clears it.
        std::wstring extension = L"stale";
        EXPECT_FALSE(DownloadImageFile(url, target, extension)) << ToUTF8(url);
        EXPECT_TRUE(extension.empty());
    }
    // Folders may exist under the root, as the directory service is given paths there; a plain
    // file would be a leftover of a failed download.
    for (const auto& entry : std::filesystem::directory_iterator(root.String()))
        EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();
}

// A worker's stop request ends a download that the server stalls, long
// before the limits would.
TEST_F(ImageDownloadTest, TheStopHookEndsAStalledDownload) {
    // Atomic because the stopper thread writes it while the download's hook reads it.
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    LQXPath target = Target();
    std::wstring extension = L"old";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        DownloadImageFile(server.WideUrl("/stall?sent=10"), target, extension, [&] { return stop.load(); }));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Joined before the checks, and nothing above returns early: destroying a thread that is still
    // joinable would end the process.
    stopper.join();
    EXPECT_LT(elapsed, std::chrono::seconds(25)); // the low-speed rule alone takes 30 s
    EXPECT_TRUE(extension.empty());
    EXPECT_FALSE(std::filesystem::exists(root.Path() / "picture.dat"));
}

} // namespace
