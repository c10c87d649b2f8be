/*
 * Exercises the factory mainly through the service registry, the way callers reach it. The tests
 * cover when clients can be made, where a response body is stored and how long it lasts, and which
 * limits a new client carries. The registry outlives a single test, so the first two tests empty
 * it with TerminateAll; the settings test builds on QXPreferenceTestEnvironment. Bodies come from
 * a local file, so no network is needed.
 */
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXcURLHttpClient.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The same call is tried before registration, with the factory registered, and after TerminateAll,
// so both ends of the factory's time in the registry are covered.
TEST(HttpClientFactoryTest, CreateHttpClientNeedsTheRegisteredFactory) {
    std::shared_ptr<IQXHttpClient> client;
    EXPECT_EQ(CreateHttpClient(client), QXResult::NotAvailable);
    EXPECT_FALSE(client);

    auto factory = std::make_shared<QXWinMFCHttpClientFactoryService>();
    std::wstring name;
    EXPECT_EQ(factory->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXWinMFCHttpClientFactoryService");
    // InitializeAll is not called here: registering alone is enough for the factory to be found
    // and used.
    EXPECT_EQ(GetServiceManager().RegisterService<IQXHttpClientFactoryService>(factory), QXResult::Ok);

    std::shared_ptr<IQXHttpClientFactoryService> found;
    EXPECT_EQ(GetHttpClientFactoryService(found), QXResult::Ok);
    EXPECT_EQ(found, factory);

    std::shared_ptr<IQXHttpClient> first;
    std::shared_ptr<IQXHttpClient> second;
    EXPECT_EQ(CreateHttpClient(first), QXResult::Ok);
    EXPECT_EQ(CreateHttpClient(second), QXResult::Ok);
    // Needed before the comparison, since one null and one real client would also count as
    // different.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "one client per request";
    EXPECT_TRUE(std::dynamic_pointer_cast<QXcURLHttpClient>(first));

    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_EQ(CreateHttpClient(client), QXResult::NotAvailable);
}

} // namespace

namespace {

// Bodies go to the user's temporary folder of the directory service, made
// when missing; without that folder no request can store its answer.
TEST(HttpClientFactoryTest, BodiesLiveInTheUsersTemporaryFolder) {
    qxtesting::TemporaryFolder root;
    LQXPath source(ToWide(root.String()));
    source.Append(L"picture.jpg");
    std::ofstream(source.GetPath(), std::ios::binary) << "jpeg bytes";

    // Made directly, because no factory is registered yet. Creating the client works without a
    // directory service; storing a body is what fails.
    auto without = std::make_shared<QXcURLHttpClient>();
    EXPECT_FALSE(without->GetLocalFile(source)) << "no directory service";

    auto& manager = GetServiceManager();
    // Only the path is composed here. The folder does not exist yet, so the client's request has
    // to bring it into being.
    std::string user = root.String() + "/Vantile/Glimmerbox";
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(
                  std::make_shared<QXTestDirectoryService>(root.String() + "/resources", user)),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(
                  std::make_shared<QXWinMFCHttpClientFactoryService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);

    std::shared_ptr<IQXHttpClient> client;
    ASSERT_EQ(CreateHttpClient(client), QXResult::Ok);
    // Copies the picture into the client's body as if it were an answer, which lets the body calls
    // below run without a server.
    ASSERT_TRUE(client->GetLocalFile(source));
    LQXPath body;
    ASSERT_TRUE(client->GetResponseBodyPath(body));
    EXPECT_EQ(body.GetPath().parent_path(), std::filesystem::path(user + "/temporary/Stream"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(client->ReadResponseBody(bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "jpeg bytes");
    // This was the last reference to the client, and the body file must go with it. The path
    // copied into body stays usable for the check.
    client.reset();
    EXPECT_FALSE(body.Exists());

    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
}

} // namespace

namespace {

class HttpClientSettingsTest : public QXPreferenceTestEnvironment {};

// The limits of every client come from the settings where they are given;
// a missing or negative setting leaves the built-in limit.
TEST_F(HttpClientSettingsTest, ClientsTakeTheirLimitsFromTheSettings) {
    auto& manager = GetServiceManager();
    EXPECT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(
                  std::make_shared<QXWinMFCHttpClientFactoryService>()),
              QXResult::Ok);
    // A set of preference entries and the limits a client must then have; times are in whole
    // seconds, the body size in bytes.
    struct Case {
        std::string prefs;
        long lowSpeed;
        std::int64_t lowSpeedSeconds;
        std::int64_t totalSeconds;
        std::uint64_t maxBody;
    };
    // Writes one integer entry: pref("maxBodyMegabytes", 3) gives the key
    // "vantile.httpClient.maxBodyMegabytes" with the value "3".
    auto pref = [](const char* key, int value) {
        return "  <Pref key=\"vantile.httpClient." + std::string(key) + "\" value=\"" +
               std::to_string(value) + "\" kind=\"integer\"/>\n";
    };
    const QXHttpTimeouts builtIn;
    // The first case sets all four limits, and 3 megabytes must arrive as 3145728 bytes. The
    // second shows that zero is a real value and not a missing one, while the two low-speed limits
    // stay built in. The third shows that -1 is passed over and the default body size holds.
    const Case cases[] = {
        {pref("lowSpeedBytesPerSecond", 100) + pref("lowSpeedSeconds", 7) +
             pref("requestTimeoutSeconds", 90) + pref("maxBodyMegabytes", 3),
         100, 7, 90, 3u << 20},
        {pref("maxBodyMegabytes", 0) + pref("requestTimeoutSeconds", 0), builtIn.lowSpeedBytesPerSecond,
         builtIn.lowSpeedTime.count(), 0, 0},
        {pref("maxBodyMegabytes", -1), builtIn.lowSpeedBytesPerSecond, builtIn.lowSpeedTime.count(),
         std::chrono::duration_cast<std::chrono::seconds>(builtIn.total).count(), kQXDefaultMaxHttpBodyBytes},
    };
    // Kept in a variable because each case initializes this same registered service again.
    auto preferences = std::make_shared<QXXMLPreferenceService>();
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        WriteDefaults(c.prefs, "");
        // Without this the client would still see the entries of the case before; the last case
        // relies on the earlier zeros being gone.
        ASSERT_EQ(preferences->Initialize(), QXResult::Ok); // read anew
        std::shared_ptr<IQXHttpClient> made;
        ASSERT_EQ(CreateHttpClient(made), QXResult::Ok);
        // The limits are read back through the concrete client type.
        auto client = std::dynamic_pointer_cast<QXcURLHttpClient>(made);
        ASSERT_TRUE(client);
        EXPECT_EQ(client->GetTimeouts().lowSpeedBytesPerSecond, c.lowSpeed);
        EXPECT_EQ(client->GetTimeouts().lowSpeedTime.count(), c.lowSpeedSeconds);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(client->GetTimeouts().total).count(),
                  c.totalSeconds);
        EXPECT_EQ(client->GetMaxBodySize(), c.maxBody);
    }
}

} // namespace
