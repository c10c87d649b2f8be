// Worker threads read preferences while the UI thread changes them (the
// album loaders read the sort preferences on their own threads). Built with
// -fsanitize=thread this test also shows that no read races a write.
#include "framework/core/LQXPath.h"
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXWriterFirstSharedMutex.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class QXPreferenceConcurrencyTest : public QXPreferenceTestEnvironment {
protected:
    // The service over the source tree's defaults, registered and started.
    std::shared_ptr<QXXMLPreferenceService> StartRegistered() {
        UseSourceResources();
        auto service = std::make_shared<QXXMLPreferenceService>();
        EXPECT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(service), QXResult::Ok);
        EXPECT_EQ(service->Initialize(), QXResult::Ok);
        return service;
    }

    // Two long texts: a read that saw half of one write would match neither.
    const std::wstring m_first = std::wstring(4000, L'a');
    const std::wstring m_second = std::wstring(3000, L'b');
};

TEST_F(QXPreferenceConcurrencyTest, WorkersReadWhileTheUiThreadWrites) {
    auto service = StartRegistered();
    const std::wstring& first = m_first;
    const std::wstring& second = m_second;
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<int> bad{0};
    // Each worker reads once per round of writes, while the next round is
    // under way: the reads meet the writes, and workers reading flat out do
    // not keep a busy two-core machine from the writes they should meet.
    std::atomic<unsigned> round{0};
    auto reader = [&] {
        unsigned seen = round.load();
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
            round.wait(seen);
            seen = round.load();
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
        ++round;
        round.notify_all();
    }
    stop = true;
    ++round;
    round.notify_all();
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
}

// The program's end saves on a thread of its own while the UI thread may
// still write (framework/core/QXBoundedEnd.h): saves on two other threads
// beside the UI thread's writes all go through, the file is whole whenever
// it is read, and a last save holds the last values.
TEST_F(QXPreferenceConcurrencyTest, SavesOnOtherThreadsWhileTheUiThreadWrites) {
    auto service = StartRegistered();
    const std::wstring& first = m_first;
    const std::wstring& second = m_second;
    std::atomic<bool> stop{false};
    std::atomic<int> failedSaves{0}, badFiles{0};
    std::atomic<long> saves{0}, looks{0};
    auto saver = [&] {
        while (!stop) {
            if (service->Save() != QXResult::Ok)
                ++failedSaves;
            ++saves;
        }
    };
    // Reads the file as the next start would: never cut, never missing once
    // it was written.
    auto reader = [&] {
        while (!stop) {
            std::vector<QXPreferenceFileEntry> entries;
            const auto read = ReadPreferenceFile(LQXPath(UserFile().wstring()), entries, true);
            if (read == QXPreferenceFileRead::Unreadable)
                ++badFiles;
            for (const auto& entry : entries) {
                if (entry.key == L"test.text" && entry.value != first && entry.value != second)
                    ++badFiles;
            }
            ++looks;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(saver);
    threads.emplace_back(saver);
    threads.emplace_back(reader);
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", i + 1), QXResult::Ok);
        EXPECT_EQ(SetPreferenceString(L"test.text", (i % 2 ? first : second).c_str()), QXResult::Ok);
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // let a save meet the writes
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(badFiles, 0);
    EXPECT_GT(saves, 0);
    EXPECT_GT(looks, 0);

    ASSERT_EQ(service->Save(), QXResult::Ok);
    std::vector<QXPreferenceFileEntry> entries;
    ASSERT_EQ(ReadPreferenceFile(LQXPath(UserFile().wstring()), entries, true), QXPreferenceFileRead::Ok);
    std::wstring interval, text;
    for (const auto& entry : entries) {
        if (entry.key == L"glimmerBox.qxPhotoSlideshow.interval")
            interval = entry.value;
        if (entry.key == L"test.text")
            text = entry.value;
    }
    EXPECT_EQ(interval, std::to_wstring(kRounds));
    EXPECT_EQ(text, (kRounds - 1) % 2 ? first : second);
}

// A hidden view's save is written by a thread of the service's own: the UI
// thread neither writes the file nor waits for it, also while that write is
// held (a disk flush that a parallel build made take a second), and goes on
// reading, changing and hiding views meanwhile. Once let go, the saves go
// through, the later one with the later values; the stop then saves what
// changed after them.
TEST_F(QXPreferenceConcurrencyTest, AHiddenViewsSaveIsWrittenOffTheUiThreadWhichNeverWaitsForIt) {
    SetUiThreadToCurrent();
    auto service = StartRegistered();
    std::promise<void> letGo;
    const std::shared_future<void> released = letGo.get_future().share();
    std::atomic<int> held{0};
    std::atomic<bool> onUiThread{false};
    service->SetBeforeHiddenViewSave([&, released] {
        onUiThread = onUiThread || IsUiThread();
        ++held;
        released.wait();
    });
    const auto interval = [&] {
        std::vector<QXPreferenceFileEntry> entries;
        (void)ReadPreferenceFile(LQXPath(UserFile().wstring()), entries, true); // none yet: empty
        for (const auto& entry : entries)
            if (entry.key == L"glimmerBox.qxPhotoSlideshow.interval")
                return entry.value;
        return std::wstring();
    };
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 7), QXResult::Ok);
    EXPECT_EQ(service->OnViewHidden(nullptr), QXResult::Ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (held == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(held, 1) << "the hidden view's save was not handed to a thread of its own";
    // The write is held: the UI thread goes on.
    std::int32_t read = 0;
    EXPECT_EQ(GetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", read), QXResult::Ok);
    EXPECT_EQ(read, 7);
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 8), QXResult::Ok);
    EXPECT_EQ(service->OnViewHidden(nullptr), QXResult::Ok);
    EXPECT_EQ(interval(), L"");
    letGo.set_value();
    service->WaitForHiddenViewSaves();
    EXPECT_EQ(interval(), L"8");
    EXPECT_FALSE(onUiThread);
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 9), QXResult::Ok);
    EXPECT_EQ(service->Stop(), QXResult::Ok);
    EXPECT_EQ(interval(), L"9");
    ForgetUiThread();
}

// The lock of the items: once a write waits, a new read waits behind it, so
// workers that read in a loop cannot keep the UI thread's write out.
TEST(QXPreferenceConcurrencyLock, AWaitingWriteKeepsNewReadsOut) {
    QXWriterFirstSharedMutex mutex;
    mutex.lock_shared(); // a read under way
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        written = true;
    });
    // Readers come and go until the write waits; then the next one is refused.
    bool refused = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!refused && std::chrono::steady_clock::now() < deadline) {
        if (mutex.try_lock_shared()) {
            mutex.unlock_shared();
            std::this_thread::yield();
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(written); // the read under way still holds it
    mutex.unlock_shared();
    writer.join();
    EXPECT_TRUE(written);
    // And shared it is: two reads at once.
    std::shared_lock first(mutex);
    EXPECT_TRUE(mutex.try_lock_shared());
    mutex.unlock_shared();
    EXPECT_FALSE(mutex.try_lock());
}

} // namespace
