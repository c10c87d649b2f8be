/*
 * Turns mixi's parsed JSON into page entries or a list of album ids. The two page readers find the
 * "entry" array and hand its elements to a helper that fills a fresh local entry. An entry is
 * moved into the page only when its helper gives true, so a half-filled one is dropped with the
 * local. Results are appended: what the page or list held before stays.
 */
#include "app/album/QXMixiAnswer.h"

#include <climits>

namespace {

bool ReadAlbum(const QXJSONValue& element, QXWebAnswerEntry& album) {
    QXDateTime created;
    std::wstring count;
    int items = 0;
    album.isAlbum = true;
    // The count comes as a JSON string, so it is fetched as text and then parsed. The chain stops
    // at the first field that fails, with the earlier ones already written to the album.
    if (!GetJSONString(element, L"id", album.id) || !GetJSONString(element, L"title", album.title) ||
        !GetJSONString(element, L"description", album.description) ||
        !GetJSONString(element, L"viewPageUrl", album.link) ||
        !ReadJSONDateWithOffset(element, L"created", created) ||
        !GetJSONString(element, L"mediaItemCount", count) || !ParseMixiCount(count, items) ||
        !GetJSONString(element, L"thumbnailUrl", album.thumbnailUrl))
        return false;
    album.created = created;
    // Just one date is read for an album, so it stands for the update time too.
    album.updated = created;
    album.itemCount = items;
    return true;
}

bool ReadPhoto(const QXJSONValue& element, QXWebAnswerEntry& photo) {
    QXDateTime created, taken;
    std::wstring exif;
    if (!GetJSONString(element, L"id", photo.id) || !GetJSONString(element, L"viewPageUrl", photo.link) ||
        !ReadJSONDateWithOffset(element, L"created", created) ||
        !GetJSONString(element, L"thumbnailUrl", photo.thumbnailUrl) ||
        !GetJSONString(element, L"largeImageUrl", photo.contentUrl))
        return false;
    // A date taken that is there must read.
    if (GetJSONString(element, L"exifCreated", exif)) {
        if (!ParseDateTimeWithOffset(exif, taken))
            return false;
        // Set only here, so a photo without a string "exifCreated" keeps the entry's initial
        // value.
        photo.taken = taken;
    }
    (void)GetJSONString(element, L"title", photo.description); // a photo may have no title
    photo.created = created;
    photo.updated = created;
    return true;
}

} // namespace

bool ParseMixiCount(const std::wstring& text, int& count) {
    // Ten digits hold INT_MAX (2147483647) and cannot overflow the long long below. Leading zeros
    // count towards the length, so "00000000001" is refused.
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    // Ten digits can still be too many for an int: "4294967296" gets this far and is refused, with
    // count left untouched.
    if (value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}

QXResult ReadMixiAlbums(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* entries = nullptr;
    if (!GetJSONArray(document, L"entry", entries))
        return QXResult::False;
    for (const QXJSONValue& element : entries->GetArray()) {
        QXWebAnswerEntry album;
        if (element.IsObject() && ReadAlbum(element, album))
            page.entries.push_back(std::move(album));
    }
    return QXResult::Ok;
}

bool ReadMixiAlbumIds(const QXJSONValue& document, std::vector<std::wstring>& ids) {
    const QXJSONValue* entries = nullptr;
    if (!GetJSONArray(document, L"entry", entries))
        return false;
    for (const QXJSONValue& element : entries->GetArray()) {
        std::wstring id;
        if (GetJSONString(element, L"id", id) && !id.empty())
            ids.push_back(id);
    }
    return true;
}

QXResult ReadMixiPhotos(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* entries = nullptr;
    if (!GetJSONArray(document, L"entry", entries))
        return QXResult::False;
    for (const QXJSONValue& element : entries->GetArray()) {
        // Leaving here also skips the read of "next" below, so the page gets no further address
        // from this document.
        if (!element.IsObject())
            return QXResult::False;
        QXWebAnswerEntry photo;
        if (ReadPhoto(element, photo))
            page.entries.push_back(std::move(photo));
    }
    (void)GetJSONString(document, L"next", page.next); // the last page has none
    return QXResult::Ok;
}
