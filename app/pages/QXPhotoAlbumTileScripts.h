#pragma once

#include "framework/core/LQXPath.h"

#include <cstdint>
#include <string>

class IQXPhotoAlbum;
class IQXPhotoBase;
class IQXPhotoItem;
class QXTextTemplate;

// The texts that the album page's tile scripts receive. Every text that is
// not the program's own (names, ids, titles, paths) reaches a script as a
// script string literal, so it cannot end the string or the script; the
// page script puts titles in with textContent, so they are never read as
// markup. Numbers are written in decimal.

// The page's action links ShowView(PhotoAlbum|site|account|album) and
// ShowView(PhotoSlider|site|account|album|index), each field encoded on its
// own (MakeActionLink), so after the browser handler decodes the link once,
// the action splits exactly the fields that were written.
std::wstring MakePhotoAlbumActionLink(const std::wstring& site, const std::wstring& account,
                                      const std::wstring& albumId);
std::wstring MakePhotoSliderActionLink(const std::wstring& site, const std::wstring& account,
                                       const std::wstring& albumId, std::uint32_t index);

// Which picture a tile shows and how.
struct QXTilePicture {
    // The picture's file URL as the browser loads it (fully percent-encoded).
    std::wstring url;
    // GetThumbnailStyle of its size (a square when unknown), then the turn
    // of its orientation when `withTurn`.
    std::wstring style;
};

// The tile picture of `photo`: its thumbnail when cached, else (with
// `allowPreview`) its preview when cached. False when neither is there or
// its file URL cannot be made.
bool GetTilePicture(IQXPhotoBase& photo, bool allowPreview, bool withTurn, QXTilePicture& out);

// Fills the tile template ("<%QXItemIndex%>", "<%QXItemThumbnail%>",
// "<%QXStyle%>", "<%QXItemAction%>"), appends its single-line text to `out`
// and resets the template. False (nothing appended) without an item or a
// cached picture.
bool WriteItemTileScript(QXTextTemplate& tile, const std::wstring& site, const std::wstring& account,
                         std::uint32_t index, IQXPhotoItem* item, std::wstring& out);

// Fills the update template ("<%QXAlbumIndex%>", "<%QXAlbumThumbnail%>",
// "<%QXStyle%>") from the item's thumbnail, appends it and resets the
// template. False when the thumbnail is not cached.
bool WriteThumbnailUpdateScript(QXTextTemplate& update, std::uint32_t index, IQXPhotoItem* item,
                                std::wstring& out);

// Fills the album tile script ("<%QXAlbumIndex%>", "<%QXAlbumThumbnail%>",
// "<%QXAlbumAction%>", "<%QXStyle%>", "<%QXAlbumTitle%>"). An album tile
// never carries a turn. False when the album's thumbnail path cannot be had.
bool FillAlbumTileScript(QXTextTemplate& script, const std::wstring& site, const std::wstring& account,
                         std::uint32_t index, IQXPhotoAlbum& album);

// Fills "<%QXStartIndex%>" and "<%QXAlbumCount%>".
void FillEmptyAlbumsScript(QXTextTemplate& script, std::uint32_t start, std::uint32_t count);

// Fills "<%QXAddEmptyItemsJSON%>" with the group text and the three flags
// "<%QXAlbumIsEnableAutoFilter%>", "<%QXAlbumSortIsOrderAscending%>" and
// "<%QXHasNext%>".
void FillEmptyItemsScript(QXTextTemplate& script, const std::wstring& groups, bool grouping, bool ascending,
                          bool hasNext);

// Fills "<%QXMovedItemsJSON%>" of the script that moves tiles to other date
// groups with the group text of their new groups.
void FillMovedItemsScript(QXTextTemplate& script, const std::wstring& groups);
