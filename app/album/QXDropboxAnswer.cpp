/*
 * Turns a listing's entries into album and photo records: ReadDropboxListing picks a reader by the
 * entry's tag, and only a record whose reader succeeded joins the page.
 */
#include "app/album/QXDropboxAnswer.h"

namespace {

bool HasTag(const QXJSONValue& object, const wchar_t* key, const wchar_t* tag, const QXJSONValue*& member) {
    std::wstring text;
    return GetJSONObject(object, key, member) && GetJSONString(*member, L".tag", text) && text == tag;
}

// An album's id is its lower-case path, whereas a photo's is the entry's own id field.
bool ReadFolder(const QXJSONValue& entry, QXWebAnswerEntry& album) {
    album.isAlbum = true;
    return GetJSONString(entry, L"path_lower", album.id) && GetJSONString(entry, L"name", album.title);
}

bool ReadPhoto(const QXJSONValue& entry, QXWebAnswerEntry& photo) {
    const QXJSONValue* mediaInfo = nullptr;
    const QXJSONValue* metadata = nullptr;
    // Both levels must match: media_info tagged "metadata", holding a metadata object tagged
    // "photo". The order matters, as the second test dereferences the pointer the first one sets.
    if (!HasTag(entry, L"media_info", L"metadata", mediaInfo) ||
        !HasTag(*mediaInfo, L"metadata", L"photo", metadata))
        return false;
    QXDateTime updated, created, taken;
    int size = 0;
    std::pair<int, int> dimensions;
    // The id and title go straight into `photo`, so a later failure leaves it half filled and the
    // caller must drop it.
    if (!GetJSONString(entry, L"id", photo.id) || !GetJSONString(entry, L"name", photo.title) ||
        !ReadJSONDate(entry, L"server_modified", updated) ||
        !ReadJSONDate(entry, L"client_modified", created) || !ReadJSONCount(entry, L"size", size) ||
        !ReadJSONSize(*metadata, L"dimensions", L"width", L"height", dimensions))
        return false;
    photo.updated = updated;
    photo.created = created;
    photo.fileSize = static_cast<std::uint64_t>(size);
    photo.contentSize = dimensions;
    // A time taken that does not read is no time taken.
    if (ReadJSONDate(*metadata, L"time_taken", taken))
        photo.taken = taken;
    return true;
}

} // namespace

// Entries are appended to what `page` already holds; nothing is cleared here.
QXResult ReadDropboxListing(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* entries = nullptr;
    if (!GetJSONArray(document, L"entries", entries))
        return QXResult::False;
    for (const QXJSONValue& entry : entries->GetArray()) {
        std::wstring tag;
        if (!GetJSONString(entry, L".tag", tag))
            continue;
        // A fresh record each round keeps a failed entry's leftovers out of the next.
        QXWebAnswerEntry read;
        if ((tag == L"folder" && ReadFolder(entry, read)) || (tag == L"file" && ReadPhoto(entry, read)))
            page.entries.push_back(std::move(read));
    }
    return QXResult::Ok;
}
