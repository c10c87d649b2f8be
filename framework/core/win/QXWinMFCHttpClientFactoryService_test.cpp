#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXcURLHttpClient.h"

#include <gtest/gtest.h>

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
