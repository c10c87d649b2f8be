/*
 * Turns the children of a OneDrive folder into album and photo entries. The public reader picks a
 * helper by whether the child has a "folder" or a "file" object, and appends the entry only when
 * that helper gives true.
 */
#include "app/album/QXOneDriveAnswer.h"

namespace {

bool ReadFolder(const QXJSONValue& child, QXWebAnswerEntry& album) {
    QXDateTime created, updated;
    album.isAlbum = true;
    if (!GetJSONString(child, L"id", album.id) || !GetJSONString(child, L"name", album.title) ||
        !GetJSONString(child, L"webUrl", album.link) || !ReadJSONDate(child, L"createdDateTime", created) ||
        !ReadJSONDate(child, L"lastModifiedDateTime", updated))
        return false;
    album.created = created;
    album.updated = updated;
    return true;
}

bool IsPicture(const QXJSONValue& file) {
    std::wstring type;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "image/jpeg; q=1" passes, "image/gif" does not. The comparison is case-sensitive.
    return GetJSONString(file, L"mimeType", type) &&
           (type.rfind(L"image/jpeg", 0) == 0 || type.rfind(L"image/png", 0) == 0);
}

bool ReadPhoto(const QXJSONValue& child, QXWebAnswerEntry& photo) {
    QXDateTime updated, created;
    int size = 0;
    std::pair<int, int> dimensions;
    if (!GetJSONString(child, L"id", photo.id) || !GetJSONString(child, L"name", photo.title) ||
        !GetJSONString(child, L"webUrl", photo.link) ||
        !ReadJSONDate(child, L"lastModifiedDateTime", updated) ||
        !GetJSONString(child, L"@content.downloadUrl", photo.contentUrl) ||
        !ReadJSONCount(child, L"size", size) ||
        !ReadJSONSize(child, L"image", L"width", L"height", dimensions))
        return false;
    // The date the photo was taken is its created time; only a file that is
    // not a photo to OneDrive falls back on the file's own date.
    const QXJSONValue* facts = nullptr;
    // The presence of the "photo" object alone picks the branch. If it is there but its
    // "takenDateTime" does not read, the child is refused and "createdDateTime" is not tried.
    if (GetJSONObject(child, L"photo", facts) ? !ReadJSONDate(*facts, L"takenDateTime", created)
                                              : !ReadJSONDate(child, L"createdDateTime", created))
        return false;
    photo.updated = updated;
    photo.created = created;
    photo.fileSize = static_cast<std::uint64_t>(size);
    photo.contentSize = dimensions;
    return true;
}

} // namespace

QXResult ReadOneDriveChildren(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* children = nullptr;
    if (!GetJSONArray(document, L"children", children))
        return QXResult::False;
    for (const QXJSONValue& child : children->GetArray()) {
        const QXJSONValue* kind = nullptr;
        QXWebAnswerEntry read;
        // The folder test comes first and settles the matter: a child with a "folder" object that
        // ReadFolder refuses is not tried as a file. For a file, kind then points to the "file"
        // object, which holds the MIME type.
        if (GetJSONObject(child, L"folder", kind)
                ? ReadFolder(child, read)
                : GetJSONObject(child, L"file", kind) && IsPicture(*kind) && ReadPhoto(child, read))
            page.entries.push_back(std::move(read));
    }
    return QXResult::Ok;
}
