// Worker threads read preferences while the UI thread changes them (the
// album loaders read the sort preferences on their own threads). Built with
// -fsanitize=thread this test also shows that no read races a write.
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class QXPreferenceConcurrencyTest : public QXPreferenceTestEnvironment {};

TEST_F(QXPreferenceConcurrencyTest, WorkersReadWhileTheUiThreadWrites) {
    UseSourceResources();
    auto service = std::make_shared<QXXMLPreferenceService>();
    EXPECT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(service), QXResult::Ok);
    ASSERT_EQ(service->Initialize(), QXResult::Ok);

    // Two long texts: a read that saw half of one write would match neither.
    const std::wstring first(4000, L'a');
    const std::wstring second(3000, L'b');
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<int> bad{0};
    auto reader = [&] {
        while (!stop) {
            std::int32_t kind = -1;
            if (GetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", kind) != QXResult::Ok ||
                kind < 0 || kind > 3)
                ++bad;
            std::wstring text;
            if (GetPreferenceString(L"test.text", text) == QXResult::Ok && text != first && text != second)
                ++bad;
            QXPreferenceChildItems children;
            if (service->GetChildItems(L"glimmerBox.qxPhotoAlbum", children) != QXResult::Ok ||
                children.size() < 6)
                ++bad;
            unsigned count = 0;
            if (service->GetCount(count) != QXResult::Ok)
                ++bad;
            std::wstring key;
            QXPreferenceKind itemKind;
            (void)service->GetItemAt(count / 2, key, itemKind); // may be gone meanwhile: InvalidArgument
            bool isDefault = false;
            if (service->IsDefault(L"glimmerBox.qxPhotoAlbum.sort.order", isDefault) != QXResult::Ok)
                ++bad;
            ++reads;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back(reader);

    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", i % 4), QXResult::Ok);
        EXPECT_EQ(SetPreferenceString(L"test.text", (i % 2 ? first : second).c_str()), QXResult::Ok);
        const std::wstring key = L"test.item" + std::to_wstring(i);
        EXPECT_EQ(SetPreferenceBoolean(key.c_str(), true), QXResult::Ok);
        if (i % 3 == 0) {
            EXPECT_EQ(service->RemoveItem(key.c_str()), QXResult::Ok);
        }
        if (i % 500 == 0) {
            EXPECT_EQ(service->Save(), QXResult::Ok);
        }
    }
    stop = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
}

} // namespace
