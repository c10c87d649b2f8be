#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXcURLHttpClient.h"
#include "platform/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(HttpClientFactoryTest, CreateHttpClientNeedsTheRegisteredFactory) {
    std::shared_ptr<IQXHttpClient> client;
    EXPECT_EQ(CreateHttpClient(client), QXResult::NotAvailable);
    EXPECT_FALSE(client);

    auto factory = std::make_shared<QXWinMFCHttpClientFactoryService>();
    std::wstring name;
    EXPECT_EQ(factory->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXWinMFCHttpClientFactoryService");
    GetServiceManager().RegisterService<IQXHttpClientFactoryService>(factory);

    std::shared_ptr<IQXHttpClientFactoryService> found;
    EXPECT_EQ(GetHttpClientFactoryService(found), QXResult::Ok);
    EXPECT_EQ(found, factory);

    std::shared_ptr<IQXHttpClient> first;
    std::shared_ptr<IQXHttpClient> second;
    EXPECT_EQ(CreateHttpClient(first), QXResult::Ok);
    EXPECT_EQ(CreateHttpClient(second), QXResult::Ok);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "one client per request";
    EXPECT_TRUE(std::dynamic_pointer_cast<QXcURLHttpClient>(first));

    GetServiceManager().TerminateAll();
    EXPECT_EQ(CreateHttpClient(client), QXResult::NotAvailable);
}

} // namespace

namespace {

// Bodies go to the user's temporary folder of the directory service, made
// when missing; without that folder no request can store its answer.
TEST(HttpClientFactoryTest, BodiesLiveInTheUsersTemporaryFolder) {
    platform::testing::TemporaryFolder root;
    LQXPath source(ToWide(root.String()));
    source.Append(L"picture.jpg");
    std::ofstream(source.GetPath(), std::ios::binary) << "jpeg bytes";

    auto without = std::make_shared<QXcURLHttpClient>();
    EXPECT_FALSE(without->GetLocalFile(source)) << "no directory service";

    auto& manager = GetServiceManager();
    std::string user = root.String() + "/Vantile/Glimmerbox";
    manager.RegisterService<IQXDirectoryService>(
        std::make_shared<QXTestDirectoryService>(root.String() + "/resources", user));
    manager.RegisterService<IQXHttpClientFactoryService>(
        std::make_shared<QXWinMFCHttpClientFactoryService>());
    manager.InitializeAll();

    std::shared_ptr<IQXHttpClient> client;
    ASSERT_EQ(CreateHttpClient(client), QXResult::Ok);
    ASSERT_TRUE(client->GetLocalFile(source));
    LQXPath body;
    ASSERT_TRUE(client->GetResponseBodyPath(body));
    EXPECT_EQ(body.GetPath().parent_path(), std::filesystem::path(user + "/temporary/Stream"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(client->ReadResponseBody(bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "jpeg bytes");
    client.reset();
    EXPECT_FALSE(body.Exists());

    manager.TerminateAll();
}

} // namespace
