/*
 * Reads Tumblr's parsed JSON answers into page entries: blogs become albums, and each readable
 * picture of a post becomes a photo. Readers fill a local entry and append it only once it is
 * complete, so a failed one leaves nothing on the page. The result follows the last element read,
 * not the worst, and entries appended earlier stay on the page even when it is False. A full page
 * of posts also gets the address of the next one, worked out from the number in the current page's
 * file name.
 */
#include "app/album/QXTumblrAnswers.h"

#include "app/album/QXWebAnswerReading.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Goes through a local time, so `out` stays unset when the member is missing or the seconds cannot
// be converted.
bool ReadTime(const QXJSONValue& object, const wchar_t* key, std::optional<QXDateTime>& out) {
    std::int32_t seconds = 0;
    QXDateTime time;
    if (!GetJSONInteger(object, key, seconds) || !UnixTimeToDateTime(seconds, time))
        return false;
    out = time;
    return true;
}

// Fills `album` member by member, so on false it may be half filled; the caller drops it then.
bool ReadBlog(const QXJSONValue& blog, const std::wstring& folderPicture, QXWebAnswerEntry& album) {
    if (!GetJSONString(blog, L"name", album.id) || !GetJSONString(blog, L"title", album.title) ||
        !GetJSONString(blog, L"url", album.link) || !GetJSONString(blog, L"description", album.description) ||
        !ReadTime(blog, L"updated", album.updated))
        return false;
    album.isAlbum = true;
    album.thumbnailUrl = folderPicture;
    return true;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::wstring url;
};

// The pictures of "alt_sizes" up to the first that lacks a member (or has a
// negative side).
std::vector<Picture> WalkSizes(const QXJSONValue& sizes) {
    std::vector<Picture> pictures;
    // Stops at the first bad size instead of skipping it, so good sizes listed after it are not
    // used.
    for (const auto& size : sizes.GetArray()) {
        Picture picture;
        if (!GetJSONInteger(size, L"width", picture.width) ||
            !GetJSONInteger(size, L"height", picture.height) || !GetJSONString(size, L"url", picture.url) ||
            picture.width < 0 || picture.height < 0)
            break;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The widest picture as the content and the one nearest to 300 wide (at
// least 300 when there is one) as the thumbnail; false without either.
bool ReadPicture(const QXJSONValue& photo, QXWebAnswerEntry& entry) {
    const QXJSONValue* sizes = nullptr;
    if (!GetJSONString(photo, L"caption", entry.description) || !GetJSONArray(photo, L"alt_sizes", sizes))
        return false;
    // The three pointers below point into this vector, which must therefore stay alive and
    // unchanged until the entry is filled.
    const std::vector<Picture> pictures = WalkSizes(*sizes);
    const Picture* content = nullptr;
    const Picture* wide = nullptr; // nearest to 300 among those at least 300 wide
    const Picture* any = nullptr;  // nearest to 300 among all
    // With widths 1280, 500, 250 and 75 the content is 1280. The nearest to 300 among all is 250,
    // but 500 is the nearest that is wide enough, so it becomes the thumbnail. On a tie the
    // earlier picture stays, as the comparisons are strict.
    for (const Picture& picture : pictures) {
        if (picture.width > 0 && (!content || picture.width > content->width))
            content = &picture;
        const auto distance = [](const Picture* p) {
            return std::abs(static_cast<long long>(p->width) - 300);
        };
        if (picture.width >= 300 && (!wide || distance(&picture) < distance(wide)))
            wide = &picture;
        if (!any || distance(&picture) < distance(any))
            any = &picture;
    }
    const Picture* thumbnail = wide ? wide : any;
    // Pictures that are all 0 wide give a thumbnail but no content, and so no entry.
    if (!content || !thumbnail)
        return false;
    entry.contentUrl = content->url;
    entry.contentSize = std::make_pair(content->width, content->height);
    entry.thumbnailUrl = thumbnail->url;
    entry.thumbnailSize = std::make_pair(thumbnail->width, thumbnail->height);
    return true;
}

QXResult ReadPost(const QXJSONValue& post, QXWebAnswerPage& page) {
    if (!post.IsObject())
        return QXResult::False;
    std::int64_t id = 0;
    std::wstring link;
    std::optional<QXDateTime> created;
    const QXJSONValue* photos = nullptr;
    // A post that lacks one of these members adds nothing but still counts as Ok, unlike one whose
    // list of photos is empty.
    if (!GetJSONInteger64(post, L"id", id) || !GetJSONString(post, L"post_url", link) ||
        !ReadTime(post, L"timestamp", created) || !GetJSONArray(post, L"photos", photos))
        return QXResult::Ok;
    QXResult result = QXResult::False; // a post without pictures
    std::size_t index = 0;
    for (const auto& photo : photos->GetArray()) {
        QXWebAnswerEntry entry;
        // Overwritten for each picture, so the last one decides: a good picture followed by a bad
        // one gives False, with the good one's entry kept.
        result = ReadPicture(photo, entry) ? QXResult::Ok : QXResult::False;
        if (result == QXResult::Ok) {
            entry.id = std::to_wstring(id) + L"_" + std::to_wstring(index);
            entry.link = link;
            entry.created = created;
            page.entries.push_back(std::move(entry));
        }
        // Counts unreadable pictures too, so an id tells the picture's place in the post: if the
        // first of post 77 is bad, the second is still "77_1".
        ++index;
    }
    return result;
}

} // namespace

std::wstring TumblrPostsQuery(std::uint64_t offset, const std::wstring& apiKey) {
    return L"limit=" + std::to_wstring(kTumblrPostsPerPage) + L"&offset=" + std::to_wstring(offset) +
           L"&api_key=" + EncodeURLComponent(apiKey);
}

std::optional<std::uint32_t> TumblrPageNumber(const std::wstring& fileName) {
    static const std::wstring kStart = L"photos_";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (fileName.rfind(kStart, 0) != 0)
        return std::nullopt;
    // The search begins after the prefix, so the length taken below cannot go negative.
    // "photos_12.dat" gives "12"; "photos_.dat" gives an empty text, which the parser refuses.
    const auto end = fileName.find(L".dat", kStart.size());
    std::uint32_t number = 0;
    if (end == std::wstring::npos ||
        !ParseDecimalUInt32(std::wstring_view(fileName).substr(kStart.size(), end - kStart.size()), number))
        return std::nullopt;
    return number;
}

QXResult ReadTumblrBlogs(const QXJSONValue& document, const std::wstring& folderPicture,
                         QXWebAnswerPage& page) {
    const QXJSONValue* response = nullptr;
    const QXJSONValue* user = nullptr;
    const QXJSONValue* blogs = nullptr;
    if (!GetJSONObject(document, L"response", response) || !GetJSONObject(*response, L"user", user) ||
        !GetJSONArray(*user, L"blogs", blogs))
        return QXResult::False;
    QXResult result = QXResult::Ok;
    for (const auto& blog : blogs->GetArray()) {
        // Set anew for each blog. An object that lacks a member is left out with the result still
        // Ok.
        result = blog.IsObject() ? QXResult::Ok : QXResult::False;
        QXWebAnswerEntry album;
        if (result == QXResult::Ok && ReadBlog(blog, folderPicture, album))
            page.entries.push_back(std::move(album));
    }
    return result;
}

QXResult ReadTumblrPosts(const QXJSONValue& document, const QXTumblrPostsContext& context,
                         QXWebAnswerPage& page) {
    const QXJSONValue* response = nullptr;
    const QXJSONValue* posts = nullptr;
    if (!GetJSONObject(document, L"response", response) || !GetJSONArray(*response, L"posts", posts))
        return QXResult::False;
    QXResult result = QXResult::Ok;
    for (const auto& post : posts->GetArray())
        result = ReadPost(post, page);
    // The size counts the posts in the answer, not the entries made from them, so skipped posts do
    // not end the paging. Page 1 leads to offset 20 × 2 = 40; the 64-bit sum keeps the largest
    // page number from wrapping to 0.
    if (posts->Size() == kTumblrPostsPerPage && context.pageNumber)
        page.next =
            context.postsUrl + L"?" +
            TumblrPostsQuery(std::uint64_t{kTumblrPostsPerPage} * (std::uint64_t{*context.pageNumber} + 1),
                             context.apiKey);
    // With a next page the result is Ok even if the last post gave False.
    return page.next.empty() ? result : QXResult::Ok;
}
