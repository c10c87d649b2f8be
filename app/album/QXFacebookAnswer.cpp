/*
 * Turns parsed JSON answers into album and photo entries, finds the picture for a cover, and
 * prepares a document for storage as text. The two list readers look up the "data" array, fill a
 * fresh entry for each element and append it once its required fields have been read, so a
 * rejected element leaves no trace in the page. Photos also pass through ChooseImages for their
 * picture addresses. StripAccessTokens edits the document in place, so it has to run before
 * WriteJSONText if the text is to hold no token.
 */
#include "app/album/QXFacebookAnswer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// Looked for as a substring of an image's source address, both for photo thumbnails and for
// covers.
constexpr const wchar_t* kSmallPicture = L"p75x225";

bool ReadAlbum(const QXJSONValue& element, QXWebAnswerEntry& album) {
    QXDateTime created, updated;
    album.isAlbum = true;
    // The first field that fails ends the chain and can leave the entry half filled; the caller
    // then drops it.
    if (!GetJSONString(element, L"id", album.id) || !GetJSONString(element, L"name", album.title) ||
        !GetJSONString(element, L"link", album.link) || !ReadJSONDate(element, L"created_time", created) ||
        !ReadJSONDate(element, L"updated_time", updated))
        return false;
    album.created = created;
    album.updated = updated;
    int count = 0;
    // A missing or unreadable count becomes 0 and does not cost the album its place in the list.
    album.itemCount = ReadJSONCount(element, L"count", count) ? count : 0;
    const QXJSONValue* cover = nullptr;
    if (GetJSONObject(element, L"cover_photo", cover))
        (void)GetJSONString(*cover, L"id", album.coverPhotoId); // an album may have no cover
    return true;
}

// One image of a photo that may be chosen: a source and its size.
struct Image {
    std::wstring source;
    int width = 0, height = 0;
};

bool ReadImage(const QXJSONValue& element, Image& image) {
    return GetJSONString(element, L"source", image.source) && !image.source.empty() &&
           ReadJSONCount(element, L"width", image.width) && ReadJSONCount(element, L"height", image.height);
}

// Picks both pictures in one pass. Without a "p75x225" source, widths 720, 130 and 320 give 720 as
// content and 130 as thumbnail; between equal widths the earlier image stays.
void ChooseImages(const QXJSONValue& images, QXWebAnswerEntry& photo) {
    const Image none;
    const Image* content = nullptr;
    const Image* thumbnail = nullptr;
    bool small = false;
    // The two choices are pointers into this vector, so it must not change between the first
    // choice and the last copy into the photo.
    std::vector<Image> candidates;
    candidates.reserve(images.Size());
    for (const QXJSONValue& element : images.GetArray()) {
        Image image;
        if (ReadImage(element, image))
            candidates.push_back(std::move(image));
    }
    for (const Image& image : candidates) {
        if (image.width > 0 && (!content || image.width > content->width))
            content = &image;
        // A marked source replaces whatever was chosen so far, even an earlier marked one; the
        // flag then keeps narrower unmarked images from taking its place.
        if (image.source.find(kSmallPicture) != std::wstring::npos) {
            thumbnail = &image;
            small = true;
        } else if (!small && (!thumbnail || image.width < thumbnail->width)) {
            thumbnail = &image;
        }
    }
    // A photo without a usable image is still kept, with an empty address and a size of 0 x 0.
    if (!content)
        content = &none;
    if (!thumbnail)
        thumbnail = &none;
    photo.contentUrl = content->source;
    photo.contentSize = std::make_pair(content->width, content->height);
    photo.thumbnailUrl = thumbnail->source;
    photo.thumbnailSize = std::make_pair(thumbnail->width, thumbnail->height);
}

bool ReadPhoto(const QXJSONValue& element, QXWebAnswerEntry& photo) {
    QXDateTime created, updated;
    const QXJSONValue* images = nullptr;
    if (!GetJSONString(element, L"id", photo.id) || !GetJSONString(element, L"link", photo.link) ||
        !ReadJSONDate(element, L"created_time", created) ||
        !ReadJSONDate(element, L"updated_time", updated) || !GetJSONArray(element, L"images", images))
        return false;
    (void)GetJSONString(element, L"name", photo.description); // a photo may have no caption
    photo.created = created;
    photo.taken = created;
    photo.updated = updated;
    ChooseImages(*images, photo);
    return true;
}

} // namespace

QXResult ReadFacebookAlbums(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* data = nullptr;
    if (!GetJSONArray(document, L"data", data))
        return QXResult::False;
    for (const QXJSONValue& element : data->GetArray()) {
        if (!element.IsObject())
            return QXResult::False;
        QXWebAnswerEntry album;
        if (ReadAlbum(element, album))
            page.entries.push_back(std::move(album));
    }
    return QXResult::Ok;
}

QXResult ReadFacebookPhotos(const QXJSONValue& document, QXWebAnswerPage& page) {
    const QXJSONValue* data = nullptr;
    if (!GetJSONArray(document, L"data", data))
        return QXResult::False;
    for (const QXJSONValue& element : data->GetArray()) {
        QXWebAnswerEntry photo;
        if (ReadPhoto(element, photo))
            page.entries.push_back(std::move(photo));
    }
    const QXJSONValue* paging = nullptr;
    std::wstring next;
    // Without a "next" link page.next stays as it was, and the result is still Ok.
    if (GetJSONObject(document, L"paging", paging) && GetJSONString(*paging, L"next", next))
        page.next = StripAccessToken(next);
    return QXResult::Ok;
}

QXResult ReadFacebookCover(const QXJSONValue& document, std::wstring& picture) {
    // Gathered in a local, so the caller's picture is unchanged when a member is missing.
    std::wstring url;
    const QXJSONValue* images = nullptr;
    if (!GetJSONString(document, L"picture", url) || !GetJSONArray(document, L"images", images))
        return QXResult::False;
    for (const QXJSONValue& element : images->GetArray()) {
        std::wstring source;
        // No width or height is asked for here, unlike in ReadImage, and the first match wins
        // where ChooseImages takes the last.
        if (GetJSONString(element, L"source", source) && source.find(kSmallPicture) != std::wstring::npos) {
            url = source;
            break;
        }
    }
    picture = url;
    return QXResult::Ok;
}

namespace {

void StripTokensOf(QXJSONValue& value, QXJSONDocument::AllocatorType& allocator) {
    // The parser bounds the depth, so the walk cannot run deep.
    if (value.IsArray()) {
        for (QXJSONValue& element : value.GetArray())
            StripTokensOf(element, allocator);
    } else if (value.IsObject()) {
        // By index: the member iterators' comparison is ambiguous in C++20.
        for (rapidjson::SizeType index = 0; index < value.MemberCount(); ++index)
            StripTokensOf((value.MemberBegin() + index)->value, allocator);
    } else if (value.IsString()) {
        // Built with the explicit length, because a JSON string may contain null characters.
        const std::wstring text(value.GetString(), value.GetStringLength());
        if (text.find(L"access_token") == std::wstring::npos)
            return;
        const std::wstring stripped = StripAccessToken(text);
        // The allocator overload copies the characters, which is needed because the stripped
        // string dies at the end of this block.
        value.SetString(stripped.data(), static_cast<rapidjson::SizeType>(stripped.size()), allocator);
    }
}

} // namespace

void StripAccessTokens(QXJSONDocument& document) {
    // The document is itself the root value; using its own allocator makes the new strings live as
    // long as it does.
    StripTokensOf(document, document.GetAllocator());
}

bool WriteJSONText(const QXJSONValue& document, std::string& text) {
    rapidjson::StringBuffer buffer;
    // Converts the document's wide strings to UTF-8 while writing. Output goes to the buffer
    // first, so a failed write leaves the caller's text unchanged.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF32<wchar_t>, rapidjson::UTF8<>> writer(buffer);
    if (!document.Accept(writer))
        return false;
    text.assign(buffer.GetString(), buffer.GetSize());
    return true;
}
