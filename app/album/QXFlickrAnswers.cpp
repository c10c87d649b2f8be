/*
 * Builds the request parameters for photo sets and photos, and reads the answers into page
 * entries. A context supplies the user, the album and the hosts; its album id decides both which
 * method is requested and under which key the photos are looked for, so a request and the reading
 * of its answer must use the same id. ReadFlickrPhotos closes the circle by building the next
 * page's address with FlickrPhotosParameters.
 */
#include "app/album/QXFlickrAnswers.h"

#include "app/album/QXWebAnswerReading.h"

namespace {

// Already percent-encoded (%2C is the comma), so it is appended as it stands. ReadPhoto rejects a
// photo that lacks the description, dates or picture addresses asked for here, so the two must
// change together.
constexpr const wchar_t* kExtras =
    L"&extras=description%2Curl_o%2Curl_n%2Cdate_upload%2Clast_update%2Cdate_taken";

// False when the service says the call failed (stat "fail").
bool CallSucceeded(const QXJSONValue& document) {
    std::wstring stat;
    // An answer without "stat" passes; the search for its list then decides whether it is usable.
    return !GetJSONString(document, L"stat", stat) || stat == L"ok";
}

// Ends without a slash, so callers append "/sets/" and a set id, or "/" and a photo id.
std::wstring Path(const QXFlickrContext& context) {
    return L"https://" + context.webHost + L"/photos/" + EncodeURLComponent(context.userId);
}

bool ReadSet(const QXJSONValue& set, const QXFlickrContext& context, const std::wstring& folderPicture,
             QXWebAnswerEntry& album) {
    QXDateTime created, updated;
    if (!GetJSONString(set, L"id", album.id) || !GetJSONContent(set, L"title", album.title) ||
        !GetJSONContent(set, L"description", album.description) ||
        !GetJSONUnixTime(set, L"date_create", created) || !GetJSONUnixTime(set, L"date_update", updated))
        return false;
    album.isAlbum = true;
    album.created = created;
    album.updated = updated;
    album.link = Path(context) + L"/sets/" + EncodeURLComponent(album.id);
    // The set's own pictures are not consulted: each album gets the same picture from the caller.
    album.thumbnailUrl = folderPicture;
    return true;
}

// The full-size picture's size in the orientation of the small one: a
// service that turned the small picture reports the original unturned.
using Size = std::pair<int, int>;
Size ContentSize(const Size& original, const Size& small) {
    // An original of 4000 x 3000 with a small picture of 240 x 320 becomes 3000 x 4000. A square
    // small picture shows no orientation, so the original size is then kept.
    const bool landscape = original.first > original.second;
    if ((landscape && small.second > small.first) || (!landscape && small.first > small.second))
        return {original.second, original.first};
    return original;
}

bool ReadPhoto(const QXJSONValue& photo, const QXFlickrContext& context, QXWebAnswerEntry& entry) {
    Size original, small;
    QXDateTime created, updated, taken;
    // Every member is required here, the title and description included; one that cannot be read
    // drops the photo.
    if (!GetJSONString(photo, L"id", entry.id) || !GetJSONString(photo, L"title", entry.title) ||
        !GetJSONContent(photo, L"description", entry.description) ||
        !GetJSONUnixTime(photo, L"dateupload", created) || !GetJSONUnixTime(photo, L"lastupdate", updated) ||
        !ReadJSONDate(photo, L"datetaken", taken) || !GetJSONString(photo, L"url_o", entry.contentUrl) ||
        !GetJSONSize(photo, L"width_o", original.first) ||
        !GetJSONSize(photo, L"height_o", original.second) ||
        !GetJSONString(photo, L"url_n", entry.thumbnailUrl) || !GetJSONSize(photo, L"width_n", small.first) ||
        !GetJSONSize(photo, L"height_n", small.second))
        return false;
    entry.created = created;
    entry.updated = updated;
    entry.taken = taken;
    entry.thumbnailSize = small;
    entry.contentSize = ContentSize(original, small);
    entry.link = Path(context) + L"/" + EncodeURLComponent(entry.id);
    return true;
}

} // namespace

std::wstring FlickrAlbumListParameters() {
    return L"method=flickr.photosets.getList&format=json&nojsoncallback=1";
}

std::wstring FlickrPhotosParameters(const std::wstring& userId, const std::wstring& albumId,
                                    std::uint32_t page) {
    const std::wstring user = EncodeURLComponent(userId);
    const std::wstring number = std::to_wstring(page);
    // The all-photos id is only a marker within the program, so this branch searches by user and
    // sends no photoset_id.
    if (albumId == kFlickrAllPhotosId)
        return L"method=flickr.photos.search&format=json&nojsoncallback=1&user_id=" + user + L"&page=" +
               number + L"&sort=date-taken-desc" + kExtras;
    return L"method=flickr.photosets.getPhotos&format=json&nojsoncallback=1&user_id=" + user +
           L"&photoset_id=" + EncodeURLComponent(albumId) + L"&page=" + number + L"&sort=date-taken-desc" +
           kExtras;
}

std::wstring FlickrUserLink(const QXFlickrContext& context) {
    return Path(context);
}

QXResult ReadFlickrAlbumList(const QXJSONValue& document, const QXFlickrContext& context,
                             const std::wstring& folderPicture, QXWebAnswerPage& page) {
    const QXJSONValue* sets = nullptr;
    const QXJSONValue* list = nullptr;
    if (!CallSucceeded(document) || !GetJSONObject(document, L"photosets", sets) ||
        !GetJSONArray(*sets, L"photoset", list))
        return QXResult::False;
    QXResult result = QXResult::Ok;
    for (const auto& set : list->GetArray()) {
        // Set anew for each element, so a later object overrides an earlier failure: an object
        // followed by a number gives False, the reverse gives Ok. The readable set is kept in both
        // cases, and an empty list gives Ok.
        result = set.IsObject() ? QXResult::Ok : QXResult::False;
        QXWebAnswerEntry album;
        if (result == QXResult::Ok && ReadSet(set, context, folderPicture, album))
            page.entries.push_back(std::move(album));
    }
    return result;
}

QXResult ReadFlickrPhotos(const QXJSONValue& document, const QXFlickrContext& context,
                          QXWebAnswerPage& page) {
    const QXJSONValue* holder = nullptr;
    const QXJSONValue* list = nullptr;
    // The search for all photos answers under "photos", a single set under "photoset".
    const wchar_t* holderKey = context.albumId == kFlickrAllPhotosId ? L"photos" : L"photoset";
    if (!CallSucceeded(document) || !GetJSONObject(document, holderKey, holder) ||
        !GetJSONArray(*holder, L"photo", list))
        return QXResult::False;
    QXResult result = QXResult::Ok;
    for (const auto& photo : list->GetArray()) {
        result = photo.IsObject() ? QXResult::Ok : QXResult::False;
        QXWebAnswerEntry entry;
        if (result == QXResult::Ok && ReadPhoto(photo, context, entry))
            page.entries.push_back(std::move(entry));
    }
    // Leaves before the paging is read, so page.next is not set, though the photos already
    // appended remain.
    if (result != QXResult::Ok)
        return result;
    std::int32_t number = 0, count = 0;
    // Both numbers must be readable. Page 2 of 5 leads to a request for page 3, while page 5 of 5
    // leaves page.next as it was. Since number is below count, adding 1 cannot overflow.
    if (GetJSONSize(*holder, L"page", number) && GetJSONSize(*holder, L"pages", count) && number < count)
        page.next =
            context.restUrl + L"?" +
            FlickrPhotosParameters(context.userId, context.albumId, static_cast<std::uint32_t>(number) + 1);
    return QXResult::Ok;
}
