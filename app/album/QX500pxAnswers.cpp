/*
 * Turns a parsed JSON answer into page entries and the address of the request after it.
 * ReadPhotos500px gives each object in "photos" to ReadPhoto, which fills one entry and has
 * ReadImages pick its addresses; a failure in either drops that entry alone. The next address
 * comes from PhotosQuery500px, which keeps the order and image sizes the same.
 */
#include "app/album/QX500pxAnswers.h"

#include "app/album/QXWebAnswerReading.h"

namespace {

// The small (20) and large (2048) images, read in order up to the first
// element that lacks its address or size; a later one of a size replaces
// an earlier one.
bool ReadImages(const QXJSONValue& images, QXWebAnswerEntry& entry) {
    for (const auto& image : images.GetArray()) {
        std::wstring url;
        std::int32_t size = 0;
        if (!GetJSONString(image, L"url", url) || !GetJSONInteger(image, L"size", size))
            break;
        if (size == 20)
            entry.thumbnailUrl = url;
        else if (size == 2048)
            entry.contentUrl = url;
    }
    // Only the large image is required; the thumbnail address may stay empty.
    return !entry.contentUrl.empty();
}

bool ReadPhoto(const QXJSONValue& photo, QXWebAnswerEntry& entry) {
    std::int32_t id = 0;
    QXDateTime created, taken;
    const QXJSONValue* images = nullptr;
    if (!GetJSONInteger(photo, L"id", id) || !GetJSONString(photo, L"name", entry.title) ||
        !GetJSONString(photo, L"url", entry.link) || !ReadJSONDate(photo, L"created_at", created))
        return false;
    (void)GetJSONString(photo, L"description", entry.description); // optional
    std::wstring takenText;
    // Without a taken_at string the creation date stands in, but one that does not parse rejects
    // the photo.
    if (GetJSONString(photo, L"taken_at", takenText)) {
        if (!ParseDateTime(takenText, taken))
            return false;
    } else {
        taken = created;
    }
    if (!GetJSONArray(photo, L"images", images) || !ReadImages(*images, entry))
        return false;
    entry.id = std::to_wstring(id);
    entry.created = created;
    entry.taken = taken;
    return true;
}

} // namespace

std::wstring PhotosQuery500px(const std::wstring& userId, std::int64_t page) {
    // The sizes are the two ReadImages picks out, their comma already percent-encoded as %2C.
    return L"feature=user&user_id=" + EncodeURLComponent(userId) + L"&page=" + std::to_wstring(page) +
           L"&sort=taken_at&sort_direction=desc&image_size=20%2C2048";
}

QXResult ReadPhotos500px(const QXJSONValue& document, const std::wstring& userId,
                         const std::wstring& photosUrl, QXWebAnswerPage& page) {
    const QXJSONValue* photos = nullptr;
    if (!GetJSONArray(document, L"photos", photos))
        return QXResult::False;
    QXResult result = QXResult::Ok;
    for (const auto& photo : photos->GetArray()) {
        // Set anew for each element, so the last one decides: an object followed by a number gives
        // False with the first entry already appended, and an empty array stays Ok.
        result = photo.IsObject() ? QXResult::Ok : QXResult::False;
        QXWebAnswerEntry entry;
        if (result == QXResult::Ok && ReadPhoto(photo, entry))
            page.entries.push_back(std::move(entry));
    }
    if (result != QXResult::Ok)
        return result;
    std::int32_t current = 0, total = 0;
    // Page 3 of 5 asks for page 4; on page 5, or without either number, page.next is left
    // untouched.
    if (GetJSONInteger(document, L"current_page", current) &&
        GetJSONInteger(document, L"total_pages", total) && current < total)
        page.next = photosUrl + L"?" + PhotosQuery500px(userId, std::int64_t{current} + 1);
    return QXResult::Ok;
}
