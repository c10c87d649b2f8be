// Each web site hands the album loader a data loader of its own kind.
#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/album/QXPhotoAlbumDataLoader500px.h"
#include "app/album/QXPhotoAlbumDataLoaderFlickr.h"
#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"
#include "app/album/QXPhotoAlbumDataLoaderTumblr.h"

#include <functional>

namespace {

using QXPhotoSiteLoadersTest = QXAccountsTest;

// A null loader gives false too, so this check also covers a site that reports Ok without making
// one. Each instance is a plain function and fits the std::function in the table.
template <typename Loader> bool IsA(const std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) {
    return std::dynamic_pointer_cast<Loader>(loader) != nullptr;
}

TEST_F(QXPhotoSiteLoadersTest, EachWebSiteMakesItsOwnLoaderEveryTime) {
    const std::pair<const wchar_t*, std::function<bool(const std::shared_ptr<IQXPhotoAlbumDataLoader>&)>>
        cases[] = {
            {L"500px", IsA<QXPhotoAlbumDataLoader500px>},
            {L"Flickr", IsA<QXPhotoAlbumDataLoaderFlickr>},
            {L"Picasa", IsA<QXPhotoAlbumDataLoaderPicasa>},
            {L"Tumblr", IsA<QXPhotoAlbumDataLoaderTumblr>},
        };
    // The sites are taken straight from the function that makes them and not from the running
    // service, so the test does not depend on how the service looks names up.
    QXPhotoService::SiteList sites;
    ASSERT_EQ(CreatePhotoSites(sites), QXResult::Ok);
    for (const auto& [name, isItsOwn] : cases) {
        SCOPED_TRACE(ToUTF8(name));
        std::shared_ptr<IQXPhotoSite> site;
        for (const auto& candidate : sites) {
            std::wstring unique;
            if (candidate->GetUniqueName(unique) == QXResult::Ok && unique == name)
                site = candidate;
        }
        // Stops the test when no site has the name, since the pointer is used right after.
        ASSERT_TRUE(site);
        // Both stay alive until compared, so different addresses do mean different objects.
        std::shared_ptr<IQXPhotoAlbumDataLoader> first, second;
        ASSERT_EQ(site->CreateAlbumDataLoader(first), QXResult::Ok);
        ASSERT_EQ(site->CreateAlbumDataLoader(second), QXResult::Ok);
        EXPECT_TRUE(isItsOwn(first));
        EXPECT_NE(first, second);
    }
}

} // namespace
