// Feeds arbitrary bytes to the readers of the web services' answers as a
// page file would reach them: every JSON reader when the bytes parse as
// JSON, the Atom feed readers when they parse as XML. The first byte picks
// the page number a Tumblr page file would carry (or none). What parsed is
// then stripped of access tokens, as Facebook answers are before they are
// stored, and must write out as JSON that parses again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/album/QX500pxAnswers.h"
#include "app/album/QXDropboxAnswer.h"
#include "app/album/QXFacebookAnswer.h"
#include "app/album/QXFlickrAnswers.h"
#include "app/album/QXMixiAnswer.h"
#include "app/album/QXOneDriveAnswer.h"
#include "app/album/QXPicasaFeed.h"
#include "app/album/QXTumblrAnswers.h"

namespace {

void ReadJSON(const QXJSONValue& document, std::uint8_t selector) {
    QXWebAnswerPage page;
    QXFlickrContext flickr{L"12345@N01", kFlickrAllPhotosId, L"flickr.test",
                           L"https://api.test/services/rest/"};
    (void)ReadFlickrAlbumList(document, flickr, L"file:///folder.png", page); // any result will do
    flickr.albumId = L"72157";
    (void)ReadFlickrPhotos(document, flickr, page);
    flickr.albumId = kFlickrAllPhotosId;
    (void)ReadFlickrPhotos(document, flickr, page);
    (void)ReadPhotos500px(document, L"4242", L"https://api.test/v1/photos", page);
    (void)ReadTumblrBlogs(document, L"file:///folder.png", page);
    QXTumblrPostsContext tumblr{L"https://api.test/v2/blog/b.test/posts/photo", L"key", std::nullopt};
    if (selector != 0xFF)
        tumblr.pageNumber = selector == 0xFE ? UINT32_MAX : selector;
    (void)ReadTumblrPosts(document, tumblr, page);
    (void)ReadDropboxListing(document, page);
    (void)ReadOneDriveChildren(document, page);
    (void)ReadFacebookAlbums(document, page);
    (void)ReadFacebookPhotos(document, page);
    (void)ReadMixiAlbums(document, page);
    (void)ReadMixiPhotos(document, page);
    std::wstring picture;
    (void)ReadFacebookCover(document, picture);
    std::vector<std::wstring> ids;
    (void)ReadMixiAlbumIds(document, ids);
    (void)StripAccessToken(page.next);
}

// What is stored in place of a Facebook answer must parse again.
void StripAndWrite(QXJSONDocument& document) {
    StripAccessTokens(document);
    std::string text;
    if (!WriteJSONText(document, text))
        return;
    auto again = std::make_shared<QXJSONDocument>();
    if (!ParseJSONUTF8(text.data(), text.size(), again))
        __builtin_trap();
}

void ReadFeed(xmlDoc* document) {
    QXWebAnswerPage page;
    std::vector<QXPicasaPhotoSize> sizes;
    (void)ReadPicasaAlbumFeed(document, page); // any result will do
    (void)ReadPicasaPhotoFeed(document, L"/s1920", page, sizes);
    for (const auto& entry : page.entries)
        (void)PicasaSizedPictureURL(entry.thumbnailUrl, L"/s300");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    auto document = std::make_shared<QXJSONDocument>();
    if (ParseJSONUTF8(text, length, document)) {
        ReadJSON(*document, selector);
        StripAndWrite(*document);
    }
    QXXMLDocumentPtr feed;
    if (ReadXMLMemory(text, length, feed))
        ReadFeed(feed.get());
    return 0;
}
