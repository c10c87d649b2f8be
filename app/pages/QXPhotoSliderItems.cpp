#include "app/pages/QXPhotoSliderItems.h"

#include "app/album/QXFallbackPicture.h"
#include "app/album/QXImageFile.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXDateTime.h"
#include "framework/view/QXPageEscaping.h"

#include <limits>

namespace {

// {"path":U,"width":W,"height":H}, U naming the file by its identity
// (MakePictureURL); false without a browser URL.
bool WritePicture(const std::wstring& url, int width, int height, std::wstring& out) {
    if (url.empty())
        return false;
    out = L"{\"path\":" + ScriptStringLiteral(url) + L",\"width\":" + std::to_wstring(width) +
          L",\"height\":" + std::to_wstring(height) + L"}";
    return true;
}

// A thumbnail or preview: a file of the program's own, looked at here.
std::wstring OwnPictureURL(const LQXPath& path) {
    std::wstring url;
    return MakeOwnPictureURL(path, url) ? url : std::wstring();
}

// The photo's picture as the worker found it.
std::wstring CheckedPictureURL(const QXContentCheck& check) {
    std::wstring url;
    return MakePictureURL(check.path, check.identity, url) ? url : std::wstring();
}

// The path of the fallback picture, which a local photo takes as its
// thumbnail when its own file gave none; empty without one. Looked up once
// for a whole queue: the lookup looks at the theme's folders.
std::wstring FallbackPictureText() {
    LQXPath fallback;
    std::wstring text;
    if (FindFallbackPicture(fallback))
        (void)fallback.GetString(text); // a path without text stays empty: nothing matches it
    return text;
}

// `standIn` tells whether the thumb is the fallback picture, whose path is
// `fallbackText`.
bool WriteThumb(IQXPhotoItem& item, const std::wstring& fallbackText, std::wstring& out, bool& standIn) {
    standIn = false;
    bool thumbnail = false;
    bool preview = false;
    LQXPath path;
    int width = 0;
    int height = 0;
    bool sized = false;
    if (item.IsThumbnailCached(thumbnail) == QXResult::Ok && thumbnail) {
        if (item.GetThumbnailPath(path) != QXResult::Ok)
            return false;
        sized = item.GetThumbnailSize(width, height) == QXResult::Ok;
    } else if (item.IsPreviewCached(preview) == QXResult::Ok && preview) {
        if (item.GetPreviewPath(path) != QXResult::Ok)
            return false;
        sized = item.GetPreviewSize(width, height) == QXResult::Ok;
    } else {
        return false;
    }
    // The page lays the picture out at the photo's own proportions: as its
    // file gave them, or as the photo's listing tells them while no file is
    // there (nothing to open then).
    // The picture that stands in for one that cannot be shown keeps its own
    // size: the page shows it so, not blown up to the photo's.
    std::wstring pathText;
    standIn = !fallbackText.empty() && path.GetString(pathText) && pathText == fallbackText;
    if (sized && standIn)
        return WritePicture(OwnPictureURL(path), width, height, out);
    QXContentCheck check;
    (void)item.GetCheckedContent(check); // stays unchecked when it cannot tell
    int contentWidth = check.width;
    int contentHeight = check.height;
    // A picture whose shown picture is not made yet is laid out at the size
    // it will have, so its place does not change when it comes.
    if (check.state == QXContentCheck::State::Ready || check.state == QXContentCheck::State::Unmade ||
        (check.state == QXContentCheck::State::NotCached &&
         item.GetContentSize(contentWidth, contentHeight) == QXResult::Ok)) {
        width = contentWidth;
        height = contentHeight;
        sized = true;
    }
    return sized && WritePicture(OwnPictureURL(path), width, height, out);
}

// From what a worker found when it last looked at the picture's file (no
// file is read here, on the UI thread). Empty `out` when the picture is not
// cached or not looked at yet, or when its file is there but gives no size
// the program would decode (empty, damaged, or declaring more than it
// decodes: the browser would try it whole), or when the program's decode
// that stands for it is not made yet: the page shows the thumbnail, or the
// fallback picture that stands in for it, instead. False when the
// picture is cached but its size or path cannot be told.
bool WriteContent(IQXPhotoItem& item, std::wstring& out) {
    out.clear();
    QXContentCheck check;
    if (item.GetCheckedContent(check) != QXResult::Ok)
        return true;
    switch (check.state) {
    case QXContentCheck::State::Ready:
        return WritePicture(CheckedPictureURL(check), check.width, check.height, out);
    case QXContentCheck::State::Unknown:
        return false;
    default:
        return true;
    }
}

bool WriteItem(std::uint32_t index, IQXPhotoItem& item, const std::wstring& fallbackText, std::wstring& out) {
    std::wstring thumb, content;
    bool standIn = false;
    // A file that gave no thumbnail gives the browser nothing to decode
    // either, even when its header passed the check (pixels damaged past a
    // whole header): the page shows the fallback picture alone.
    if (!WriteThumb(item, fallbackText, thumb, standIn) || (!standIn && !WriteContent(item, content)))
        return false;
    std::wstring description;
    (void)item.GetDescription(description); // none stays empty
    int orientation = 0;
    (void)item.GetOrientation(orientation); // unknown is 0: no transform
    std::wstring transform;
    OrientationToCssTransform(static_cast<unsigned>(orientation), transform);
    out = L"{\"index\":" + std::to_wstring(index) + L",\"thumb\":" + thumb;
    if (!content.empty())
        out += L",\"content\":" + content;
    out += L",\"dsc\":" + ScriptStringLiteral(description) + L",\"ori\":" + ScriptStringLiteral(transform) +
           L"}";
    return true;
}

} // namespace

bool BuildSliderItemsText(const QXSliderItemQueue& queue, std::wstring& text) {
    text.clear();
    const std::wstring fallbackText = FallbackPictureText();
    for (const auto& [index, item] : queue) {
        std::wstring object;
        if (!item || !WriteItem(index, *item, fallbackText, object))
            continue;
        if (!text.empty())
            text += L',';
        text += object;
    }
    return !text.empty();
}

std::wstring FormatSliderCaption(IQXPhotoItem& item) {
    QXDateTime time;
    if (item.GetTakenTime(time) != QXResult::Ok || time.is_not_a_date_time())
        (void)item.GetCreatedTime(time); // files have none: stays not-a-date-time
    // Told in local time, as the album's day headings tell it: a camera's
    // clock read without an offset shows again what it showed.
    QXDateTime local;
    std::wstring caption;
    if (UtcToLocalDateTime(time, local) && FormatDateTime(local, caption) && caption.size() >= 3)
        caption.resize(caption.size() - 3); // minutes are enough
    else
        caption.clear();
    std::wstring title;
    if (item.GetTitle(title) == QXResult::Ok && !title.empty())
        caption += (caption.empty() ? L"" : L" - ") + title;
    return caption;
}

bool IsSliderIndexEvent(const std::wstring& url, bool& valid, std::uint32_t& index) {
    valid = false;
    const std::wstring prefix(kSliderIndexEventPrefix);
    if (url.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::size_t at = prefix.size();
    if (at < url.size() && url[at] == L'+')
        ++at;
    if (at == url.size())
        return true;
    std::uint64_t value = 0;
    for (; at < url.size(); ++at) {
        if (url[at] < L'0' || url[at] > L'9')
            return true;
        value = value * 10 + static_cast<std::uint64_t>(url[at] - L'0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return true;
    }
    index = static_cast<std::uint32_t>(value);
    valid = true;
    return true;
}
