// The dates of a folder's photos read eight at a time, as the folder's
// listing and the tiles' workers read them side by side: every photo gets
// the date taken its EXIF data gives, turned to UTC in the machine's zone,
// and nothing the readers share (the zone the C library keeps among them)
// is touched by two at once. Run under ThreadSanitizer (scripts/test).

#include "app/album/LQXExif.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXTestPhotoAccount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPhotoCount = 48;
constexpr int kReaders = 8;

class PhotoDatesConcurrency : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(nullptr);
        RegisterPreferenceService();
        ASSERT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", 1), QXResult::Ok);
        (void)m_account->SetData(L"RootFolder", ToWide(Root())); // always Ok
        fs::create_directories(Root());
        // Photos taken over a year, in the machine's zone (no offset tag):
        // summer and winter time where the zone has them.
        for (int i = 0; i < kPhotoCount; ++i) {
            char name[32], date[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            std::snprintf(date, sizeof date, "2016:%02d:%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24,
                          (7 * i) % 60);
            QXExifFileBuilder builder(i % 2 == 0);
            builder.exif = {QXExifFileBuilder::Ascii(0x9003, date)};
            ASSERT_TRUE(albumtesting::WriteBytes(Root() + "/" + name, builder.File()));
            LQXExif exif;
            ASSERT_TRUE(exif.Read(LQXPath(ToWide(Root() + "/" + name))));
            ASSERT_TRUE(exif.GetDateTime(m_taken[ToWide(name)])) << name;
            m_names.push_back(name);
        }
    }

    std::string Root() const { return m_folder.Root() + "/root"; }

    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::vector<std::string> m_names;
    std::map<std::wstring, QXDateTime> m_taken;
};

TEST_F(PhotoDatesConcurrency, EightReadersReadAFolderOfDatesTogether) {
    // Eight workers, each asking the dates of its share of the folder's
    // photos (fresh objects each round, so each round reads them anew).
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> readers;
        std::vector<int> wrong(kReaders, 0);
        for (int r = 0; r < kReaders; ++r)
            readers.emplace_back([&, r] {
                for (int i = r; i < kPhotoCount; i += kReaders) {
                    auto photo =
                        std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(Root() + "/" + m_names[i])));
                    (void)photo->SetAccount(m_account); // always Ok
                    QXDateTime taken;
                    if (photo->GetTakenTime(taken) != QXResult::Ok || taken != m_taken[ToWide(m_names[i])])
                        ++wrong[r];
                }
            });
        for (auto& reader : readers)
            reader.join();
        for (int r = 0; r < kReaders; ++r)
            EXPECT_EQ(wrong[r], 0) << "reader " << r << ", round " << round;
    }

    // The folder's listing, where the page groups the photos by day, with
    // nothing known of the files: it reads them all, several at a time.
    ForgetPictureFacts();
    QXPhotoItemList items;
    std::thread listing([&] {
        QXPhotoAlbumDataLoaderFolder loader;
        QXPhotoAlbumList albums;
        std::wstring token;
        bool done = false;
        EXPECT_EQ(loader.ParsePage(LQXPath(), L"", m_account, albums, items, token, done), QXResult::Ok);
    });
    listing.join();
    ASSERT_EQ(items.size(), std::size_t{kPhotoCount});
    for (const auto& item : items) {
        std::wstring title;
        ASSERT_EQ(item->GetTitle(title), QXResult::Ok);
        QXDateTime taken;
        EXPECT_EQ(item->GetTakenTime(taken), QXResult::Ok) << ToUTF8(title);
        EXPECT_EQ(taken, m_taken[title]) << ToUTF8(title);
    }
}

} // namespace
