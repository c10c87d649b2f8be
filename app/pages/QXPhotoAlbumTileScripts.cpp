/*
 * Turns photos and albums into the script texts that draw their tiles. For an item, a picture is
 * chosen and styled first, and the template is filled only when that succeeds. The two Write
 * functions append the finished text and reset their template, so one loaded template serves a
 * whole run of tiles. The Fill functions leave the filled script with the caller, who takes its
 * text. Numbers, flags and group texts go in as they are, while links, styles, URLs and titles go
 * in as string literals.
 */
#include "app/pages/QXPhotoAlbumTileScripts.h"

#include "app/album/IQXPhotoAlbum.h"
#include "app/album/IQXPhotoItem.h"
#include "app/pages/QXPhotoAlbumTileStyle.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"

namespace {

// The exact number does not matter: equal sides of whatever length give a style of 100% by 100%.
constexpr int kUnknownSide = 1000;

// The size of a picture, a square of 1000 when it is not known.
void KnownSizeOrSquare(QXResult result, int& width, int& height) {
    // One bad side replaces both, since a real side beside a made-up one would give a false
    // proportion: 400 by 0 becomes 1000 by 1000. This also keeps negative values from the callers'
    // casts to unsigned.
    if (result != QXResult::Ok || width <= 0 || height <= 0)
        width = height = kUnknownSide;
}

const wchar_t* Flag(bool value) {
    return value ? L"true" : L"false";
}

} // namespace

std::wstring MakePhotoAlbumActionLink(const std::wstring& site, const std::wstring& account,
                                      const std::wstring& albumId) {
    return MakeActionLink(L"ShowView", {L"PhotoAlbum", site, account, albumId});
}

std::wstring MakePhotoSliderActionLink(const std::wstring& site, const std::wstring& account,
                                       const std::wstring& albumId, std::uint32_t index) {
    return MakeActionLink(L"ShowView", {L"PhotoSlider", site, account, albumId, std::to_wstring(index)});
}

// The picture is settled before its size is looked at: a missing path or URL fails the call, but
// an unreadable size only makes the style square. On false, `out` is not to be used.
bool GetTilePicture(IQXPhotoBase& photo, bool allowPreview, bool withTurn, QXTilePicture& out) {
    bool cached = false;
    LQXPath path;
    int width = 0;
    int height = 0;
    QXResult sized = QXResult::False;
    if (photo.IsThumbnailCached(cached) == QXResult::Ok && cached) {
        // A cached thumbnail without a path ends the search; the preview is not tried in its
        // place.
        if (photo.GetThumbnailPath(path) != QXResult::Ok)
            return false;
        sized = photo.GetThumbnailSize(width, height);
    } else if (allowPreview && photo.IsPreviewCached(cached) == QXResult::Ok && cached) {
        if (photo.GetPreviewPath(path) != QXResult::Ok)
            return false;
        sized = photo.GetPreviewSize(width, height);
    } else {
        return false;
    }
    if (!MakeOwnPictureURL(path, out.url))
        return false;
    KnownSizeOrSquare(sized, width, height);
    GetThumbnailStyle(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), out.style);
    int orientation = 0;
    // Values of 0 or less are dropped before the cast, where -1 would become a huge unsigned
    // number. An orientation that cannot be read leaves the picture unturned.
    if (withTurn && photo.GetOrientation(orientation) == QXResult::Ok && orientation > 0) {
        std::wstring turn;
        (void)GetOrientationTransformStyle(static_cast<std::uint32_t>(orientation), turn); // always true
        // The size style ends with a semicolon, so the turn can follow it directly.
        out.style += turn;
    }
    return true;
}

bool WriteItemTileScript(QXTextTemplate& tile, const std::wstring& site, const std::wstring& account,
                         std::uint32_t index, IQXPhotoItem* item, std::wstring& out) {
    QXTilePicture picture;
    // Comes before the first Replace, so a refused item leaves the template unfilled and ready for
    // the next one.
    if (item == nullptr || !GetTilePicture(*item, true, true, picture))
        return false;
    std::wstring albumId;
    (void)item->GetAlbumId(albumId); // a photo without an album id links to the account's first level
    tile.Replace(L"<%QXItemIndex%>", std::to_wstring(index));
    tile.ReplaceWithJavaScriptString(L"<%QXItemThumbnail%>", picture.url);
    tile.ReplaceWithJavaScriptString(L"<%QXStyle%>", picture.style);
    tile.ReplaceWithJavaScriptString(L"<%QXItemAction%>",
                                     MakePhotoSliderActionLink(site, account, albumId, index));
    out += tile.GetSingleLineText();
    // Brings the placeholders back; without it the next tile would find none to fill and repeat
    // this one's text.
    tile.Reset();
    return true;
}

bool WriteThumbnailUpdateScript(QXTextTemplate& update, std::uint32_t index, IQXPhotoItem* item,
                                std::wstring& out) {
    QXTilePicture picture;
    // With previews not allowed, an item that has only a preview cached gives no update.
    if (item == nullptr || !GetTilePicture(*item, false, true, picture))
        return false;
    update.Replace(L"<%QXAlbumIndex%>", std::to_wstring(index));
    update.ReplaceWithJavaScriptString(L"<%QXAlbumThumbnail%>", picture.url);
    update.ReplaceWithJavaScriptString(L"<%QXStyle%>", picture.style);
    out += update.GetSingleLineText();
    update.Reset();
    return true;
}

bool FillAlbumTileScript(QXTextTemplate& script, const std::wstring& site, const std::wstring& account,
                         std::uint32_t index, IQXPhotoAlbum& album) {
    LQXPath path;
    std::wstring url;
    // Checked before anything is filled in, so a false return leaves the script as it was loaded.
    if (album.GetThumbnailPath(path) != QXResult::Ok || !MakeOwnPictureURL(path, url))
        return false;
    std::wstring id;
    std::wstring title;
    (void)album.GetId(id);       // the album list's own entries always have one
    (void)album.GetTitle(title); // an untitled album shows an empty caption
    int width = 0;
    int height = 0;
    // Both sides are passed by reference, so the function sees the values that the inner call has
    // just written.
    KnownSizeOrSquare(album.GetThumbnailSize(width, height), width, height);
    std::wstring style;
    GetThumbnailStyle(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), style);
    script.Replace(L"<%QXAlbumIndex%>", std::to_wstring(index));
    script.ReplaceWithJavaScriptString(L"<%QXAlbumThumbnail%>", url);
    script.ReplaceWithJavaScriptString(L"<%QXAlbumAction%>", MakePhotoAlbumActionLink(site, account, id));
    script.ReplaceWithJavaScriptString(L"<%QXStyle%>", style);
    script.ReplaceWithJavaScriptString(L"<%QXAlbumTitle%>", title);
    return true;
}

void FillEmptyAlbumsScript(QXTextTemplate& script, std::uint32_t start, std::uint32_t count) {
    script.Replace(L"<%QXStartIndex%>", std::to_wstring(start));
    script.Replace(L"<%QXAlbumCount%>", std::to_wstring(count));
}

void FillEmptyItemsScript(QXTextTemplate& script, const std::wstring& groups, bool grouping, bool ascending,
                          bool hasNext) {
    // Goes in without quotes or escaping, so `groups` must already be valid script text, with any
    // names in it escaped by whoever built it.
    script.Replace(L"<%QXAddEmptyItemsJSON%>", groups);
    script.Replace(L"<%QXAlbumIsEnableAutoFilter%>", Flag(grouping));
    script.Replace(L"<%QXAlbumSortIsOrderAscending%>", Flag(ascending));
    script.Replace(L"<%QXHasNext%>", Flag(hasNext));
}

void FillMovedItemsScript(QXTextTemplate& script, const std::wstring& groups) {
    // Inserted unescaped, under the same condition as the groups of the empty items.
    script.Replace(L"<%QXMovedItemsJSON%>", groups);
}
