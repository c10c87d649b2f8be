#pragma once

#include "app/album/IQXPhotoItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// What the photo slider page is told about its photos, and what it tells
// back: the item text of the queued photos, the caption of a photo, and the
// index of the page's "photo shown" event.

using QXSliderItemQueue = std::map<std::uint32_t, std::shared_ptr<IQXPhotoItem>>;

// The queued photos in index order as comma-separated script objects
//   {"index":N,"thumb":{"path":U,"width":W,"height":H},
//    "content":{"path":U,"width":W,"height":H},"dsc":S,"ori":T}
// The thumb picture is the thumbnail when cached, else the preview; its
// size is the picture's own size when known, else the thumbnail's or the
// preview's; the fallback picture that stands in for a local file that gave
// no thumbnail keeps its own size. "content" is there only when the full
// picture is cached, its header gives a size the program decodes
// (IsDecodablePictureSize) and the thumb is not that fallback picture; a
// JPEG cut short or in the colours of print is given as the program's own
// decode of it, at the size the slider shows photos (CheckPhotoContent). U is
// the percent-encoded file URL, S the description and T the CSS transform
// of the EXIF orientation ("" for none), all as script string literals.
// A photo without thumbnail or preview, without a size, or whose cached
// picture cannot be told is left out. False when nothing was written.
bool BuildSliderItemsText(const QXSliderItemQueue& queue, std::wstring& text);

// "YYYY/MM/DD hh:mm - title" of the photo: the date taken, else created,
// in the machine's local time (UtcToLocalDateTime); either part alone when
// the other is missing; empty without both.
std::wstring FormatSliderCaption(IQXPhotoItem& item);

// The page's report of the photo it shows:
inline constexpr const wchar_t* kSliderIndexEventPrefix =
    L"http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=";

// Whether `url` is the page's report (the exact prefix above); `valid` and
// `index` tell whether the rest is a plain decimal number of 32 bits
// (digits only, '+' allowed in front) and which.
bool IsSliderIndexEvent(const std::wstring& url, bool& valid, std::uint32_t& index);
