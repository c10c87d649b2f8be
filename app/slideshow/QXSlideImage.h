#pragma once

#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXPhotoSlideshowFilter.h"
#include "framework/core/LQXPath.h"

#include <cstdint>
#include <memory>
#include <string>

// Turning a slide's photo into one image of exactly the canvas size: the
// picture (or its thumbnail while the picture is not cached yet) fitted for
// the screen, filtered, and centred on black. Runs on the frame thread; works
// only on its own copies and new images.

// The slide's files and picture size, copied out of the slide list.
struct QXSlideImageFiles {
    std::wstring thumbnailPath;
    std::wstring contentPath;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const QXSlideImageFiles&) const = default;
};

// What preparation reads of the screen and the theme.
struct QXSlideScreen {
    // Dots per inch, held to 48 ... 480.
    float dpi = 96;
    // The theme's stand-in for a photo that cannot be read; empty when the
    // theme has none.
    LQXPath fallbackPicture;
};

// The screen's resolution as the UI thread read it last, and the selected
// theme's "Glimmerbox/Application48.png".
QXSlideScreen CurrentSlideScreen();

// The picture at its size for the screen: as loaded below 144 dpi, enlarged
// by dpi / 96 from 144 dpi, shrunk into the canvas when that does not fit.
// An unreadable picture (or one that cannot be fitted) gives the fallback
// picture as it is; false only when that cannot be read either.
bool LoadSlideContentImage(const LQXPath& path, std::int32_t width, std::int32_t height,
                           const QXSlideScreen& screen, std::shared_ptr<LQXCVImage>& image);

// The thumbnail enlarged to the picture's size (its own size when that is
// unknown), or into the canvas when the picture is larger. False when the
// thumbnail cannot be read: the caller tries again later.
bool LoadSlidePreviewImage(const LQXPath& thumbnailPath, std::int32_t pictureWidth,
                           std::int32_t pictureHeight, std::int32_t width, std::int32_t height,
                           std::shared_ptr<LQXCVImage>& image);

// The slide's image of width × height: the picture when its file exists,
// else the preview; run through `filter` when there is one (a filter that
// fails leaves the picture as it is); centred on black, cut where it is
// larger than the canvas. False, with `image` untouched, for an empty canvas
// and when neither picture nor fallback can be had.
bool PrepareSlideImage(const QXSlideImageFiles& slide, const std::shared_ptr<IQXPhotoSlideshowFilter>& filter,
                       std::int32_t width, std::int32_t height, const QXSlideScreen& screen,
                       std::shared_ptr<LQXCVImage>& image);
