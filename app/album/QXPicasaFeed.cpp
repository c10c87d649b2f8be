/*
 * Turns a parsed Atom feed into page entries, one kind for albums and one for photos. Both feed
 * readers select the entry nodes by path, then pass once over each entry's direct children and
 * fill a fresh QXWebAnswerEntry by element name, so the order of the children does not matter.
 * Picture addresses go through PicasaSizedPictureURL before they are stored. The photo reader also
 * appends one size per entry and looks for the next page's address. Results are added to what the
 * caller passes in, and nothing but the constant namespace table outlives a call.
 */
#include "app/album/QXPicasaFeed.h"

#include "app/album/QXWebAnswerReading.h"
#include "framework/core/QXDateTime.h"

#include <cstring>
#include <limits>

namespace {

// In a path an unprefixed name matches only elements in no namespace, so Atom's elements need a
// prefix bound here. The "x" belongs to our paths alone; the document may write another prefix or
// none.
const std::vector<QXXMLNamespace>& AtomNamespace() {
    static const std::vector<QXXMLNamespace> atom{{L"x", L"http://www.w3.org/2005/Atom"}};
    return atom;
}

// An element named `name`; with `prefix`, only one written with that prefix.
bool Is(const xmlNode* node, const char* name, const char* prefix = nullptr) {
    if (!node || node->type != XML_ELEMENT_NODE || !node->name ||
        std::strcmp(reinterpret_cast<const char*>(node->name), name) != 0)
        return false;
    // Without a prefix asked for, a prefixed element of the same name matches too.
    if (!prefix)
        return true;
    return node->ns && node->ns->prefix &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->prefix), prefix) == 0;
}

std::wstring TextOf(const xmlNode* node) {
    std::wstring text;
    (void)GetXMLText(node, text); // what could be read is kept; an exploding entity is cut short
    return text;
}

std::wstring Attribute(const xmlNode* node, const wchar_t* name) {
    std::wstring value;
    (void)GetXMLAttribute(node, name, value); // a missing attribute reads as empty
    return value;
}

// A text that does not parse leaves `out` as it was, so a bad date stays unset instead of becoming
// a default time.
void ReadTime(const xmlNode* node, std::optional<QXDateTime>& out) {
    QXDateTime time;
    if (ParseDateTime(TextOf(node), time))
        out = time;
}

// A positive size of an int; false for anything else.
bool ReadDimension(const xmlNode* node, int& out) {
    // Read unsigned and checked before narrowing: 2147483648 fits 32 bits but not an int, and is
    // refused with `out` untouched.
    std::uint32_t value = 0;
    if (!ParseDecimalUInt32(TextOf(node), value) ||
        value > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return false;
    out = static_cast<int>(value);
    return true;
}

// The alternate link of an entry: its address when rel is "alternate" and
// href is given.
void ReadAlternateLink(const xmlNode* node, std::wstring& link) {
    // Called for each link of an entry, so with several alternate links the last one stays.
    const std::wstring href = Attribute(node, L"href");
    if (Attribute(node, L"rel") == L"alternate" && !href.empty())
        link = href;
}

QXWebAnswerEntry ReadAlbum(const xmlNode* entry) {
    QXWebAnswerEntry album;
    album.isAlbum = true;
    for (const xmlNode* child = entry->children; child; child = child->next) {
        // The prefix keeps Atom's own id element out; that one matches no branch and is passed
        // over.
        if (Is(child, "id", "gphoto")) {
            album.id = TextOf(child);
        } else if (Is(child, "title")) {
            album.title = TextOf(child);
        } else if (Is(child, "description")) {
            album.description = TextOf(child);
        } else if (Is(child, "published")) {
            ReadTime(child, album.created);
        } else if (Is(child, "updated")) {
            ReadTime(child, album.updated);
        } else if (Is(child, "numphotos", "gphoto")) {
            int count = 0;
            if (ReadDimension(child, count))
                album.itemCount = count;
        } else if (Is(child, "group", "media")) {
            for (const xmlNode* inner = child->children; inner; inner = inner->next)
                if (Is(inner, "content", "media")) {
                    const std::wstring url = Attribute(inner, L"url");
                    if (!url.empty())
                        album.thumbnailUrl = PicasaSizedPictureURL(url, L"/s300");
                    // Only the first media content counts, even when its url is empty.
                    break;
                }
        } else if (Is(child, "link")) {
            ReadAlternateLink(child, album.link);
        }
    }
    return album;
}

QXWebAnswerEntry ReadPhoto(const xmlNode* entry, const std::wstring& contentSizeText,
                           QXPicasaPhotoSize& size) {
    QXWebAnswerEntry photo;
    // Gathered apart from `size`, since the two elements may come in either order and one may be
    // missing.
    int width = 0, height = 0;
    for (const xmlNode* child = entry->children; child; child = child->next) {
        if (Is(child, "id", "gphoto")) {
            photo.id = TextOf(child);
        } else if (Is(child, "title")) {
            photo.title = TextOf(child);
        } else if (Is(child, "summary")) {
            photo.description = TextOf(child);
        } else if (Is(child, "published")) {
            ReadTime(child, photo.created);
        } else if (Is(child, "updated")) {
            ReadTime(child, photo.updated);
        } else if (Is(child, "content")) {
            const std::wstring source = Attribute(child, L"src");
            if (!source.empty()) {
                photo.thumbnailUrl = PicasaSizedPictureURL(source, L"/s300");
                photo.contentUrl = PicasaSizedPictureURL(source, contentSizeText);
            }
        } else if (Is(child, "width", "gphoto")) {
            (void)ReadDimension(child, width); // an unreadable width is no width
        } else if (Is(child, "height", "gphoto")) {
            (void)ReadDimension(child, height); // likewise
        } else if (Is(child, "size", "gphoto")) {
            std::uint64_t bytes = 0;
            if (ParseDecimalUInt64(TextOf(child), bytes))
                photo.fileSize = bytes;
        } else if (Is(child, "timestamp", "gphoto")) {
            // Milliseconds become whole seconds: 1500 gives 1. After the division even the largest
            // 64-bit value fits the signed type, so the cast cannot turn negative.
            std::uint64_t milliseconds = 0;
            QXDateTime taken;
            if (ParseDecimalUInt64(TextOf(child), milliseconds) &&
                UnixTimeToDateTime(static_cast<std::int64_t>(milliseconds / 1000), taken))
                photo.taken = taken;
        } else if (Is(child, "link")) {
            ReadAlternateLink(child, photo.link);
        }
    }
    // Half a size is no size: a width of 640 without a height leaves the caller's 0 × 0.
    if (width > 0 && height > 0)
        size = {width, height};
    return photo;
}

} // namespace

std::wstring PicasaSizedPictureURL(const std::wstring& url, const std::wstring& sizeText) {
    std::wstring sized = url;
    // With "/s300", "h/a//b.jpg" first becomes "h/a/b.jpg", then "h/a/s300/b.jpg". Only the last
    // doubled slash is looked at, and the test against 0 must come before the look at the
    // character in front of it.
    const auto doubled = sized.rfind(L"//");
    if (doubled != std::wstring::npos && doubled != 0 && sized[doubled - 1] != L':')
        sized.erase(doubled, 1);
    const auto slash = sized.rfind(L'/');
    if (slash == std::wstring::npos)
        return sized;
    sized.insert(slash, sizeText);
    return sized;
}

QXResult ReadPicasaAlbumFeed(xmlDoc* document, QXWebAnswerPage& page) {
    std::vector<xmlNode*> entries;
    if (!SelectXMLNodes(document, L"/x:feed/x:entry", entries, AtomNamespace()))
        return QXResult::False;
    for (const xmlNode* entry : entries)
        if (Is(entry, "entry"))
            page.entries.push_back(ReadAlbum(entry));
    return QXResult::Ok;
}

QXResult ReadPicasaPhotoFeed(xmlDoc* document, const std::wstring& contentSizeText, QXWebAnswerPage& page,
                             std::vector<QXPicasaPhotoSize>& pictureSizes) {
    std::vector<xmlNode*> nodes;
    if (!SelectXMLNodes(document, L"/x:feed/x:entry", nodes, AtomNamespace()))
        return QXResult::False;
    for (const xmlNode* entry : nodes)
        if (Is(entry, "entry")) {
            // Fresh for each entry and pushed even when unknown, so sizes and entries stay in
            // step; they share indexes only if both lists were equally long at the call.
            QXPicasaPhotoSize size;
            page.entries.push_back(ReadPhoto(entry, contentSizeText, size));
            pictureSizes.push_back(size);
        }
    // When this second search fails, the entries and sizes added above remain in the caller's
    // lists.
    if (!SelectXMLNodes(document, L"/x:feed/x:link", nodes, AtomNamespace()))
        return QXResult::False;
    for (const xmlNode* link : nodes) {
        std::wstring href;
        // A next link without an href is passed over and the search goes on; if none fits,
        // `page.next` keeps what it held.
        if (Is(link, "link") && Attribute(link, L"rel") == L"next" && GetXMLAttribute(link, L"href", href)) {
            page.next = href;
            break;
        }
    }
    return QXResult::Ok;
}
