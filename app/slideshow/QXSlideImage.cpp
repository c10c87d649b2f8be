#include "app/slideshow/QXSlideImage.h"

#include "app/album/QXFallbackPicture.h"
#include "app/album/QXImageFile.h"
#include "app/slideshow/QXCVGraphics.h"
#include "app/slideshow/QXPhotoSlideshowFilters.h"
#include "framework/core/QXSystemQueries.h"

#include <algorithm>

namespace {

bool Fit(const LQXCVImage& source, std::int32_t boxWidth, std::int32_t boxHeight,
         std::shared_ptr<LQXCVImage>& image) {
    cv::Mat fitted;
    if (!ResizeImageToFit(source, fitted, std::max(1, boxWidth), std::max(1, boxHeight)))
        return false;
    image = std::make_shared<LQXCVImage>(fitted);
    return true;
}

// The filter's picture, or the unfiltered one when the filter refuses.
std::shared_ptr<LQXCVImage> Filtered(const std::shared_ptr<LQXCVImage>& image,
                                     const std::shared_ptr<IQXPhotoSlideshowFilter>& filter) {
    if (!filter)
        return image;
    std::shared_ptr<LQXCVImage> out;
    try {
        if (filter->Apply(image, out) == QXResult::Ok && out && !out->m_image.empty())
            return out;
    } catch (const std::exception&) {
        // A filter of elsewhere that lets the image library's error through.
    }
    return image;
}

} // namespace

QXSlideScreen CurrentSlideScreen() {
    QXSlideScreen screen;
    screen.dpi = qxfilter::ScreenDPI();
    LQXPath found;
    if (FindFallbackPicture(found))
        screen.fallbackPicture = found;
    return screen;
}

bool LoadSlideContentImage(const LQXPath& path, std::int32_t width, std::int32_t height,
                           const QXSlideScreen& screen, std::shared_ptr<LQXCVImage>& image) {
    // The size the picture is shown at, from its own size: the decoder
    // then makes a large photo small itself, and only the shown pixels are
    // turned into red-green-blue-alpha.
    const auto shownSize = [&](const cv::Size& picture) -> cv::Size {
        const std::int32_t scaledWidth = std::max(1, ScaleForDPIAt(picture.width, screen.dpi));
        const std::int32_t scaledHeight = std::max(1, ScaleForDPIAt(picture.height, screen.dpi));
        if (width >= scaledWidth && height >= scaledHeight) {
            if (ScaleForDPIAt(1, screen.dpi) == 1)
                return picture;
            return FitPictureIntoBox(picture, scaledWidth, scaledHeight);
        }
        return FitPictureIntoBox(picture, std::max(1, width), std::max(1, height));
    };
    if (LoadImageFileAtSize(path, shownSize, image, true))
        return true;
    // Unreadable, refused, or too odd to fit: the theme's picture, at its
    // own size.
    return !screen.fallbackPicture.GetPath().empty() && LoadFallbackPicture(screen.fallbackPicture, image);
}

bool LoadSlidePreviewImage(const LQXPath& thumbnailPath, std::int32_t pictureWidth,
                           std::int32_t pictureHeight, std::int32_t width, std::int32_t height,
                           std::shared_ptr<LQXCVImage>& image) {
    std::shared_ptr<LQXCVImage> thumbnail;
    if (!LoadImageFile(thumbnailPath, thumbnail, true))
        return false;
    std::int32_t targetWidth = pictureWidth, targetHeight = pictureHeight;
    if (targetWidth <= 0 || targetHeight <= 0) {
        targetWidth = thumbnail->m_image.cols;
        targetHeight = thumbnail->m_image.rows;
    }
    if (width < targetWidth || height < targetHeight) {
        targetWidth = width;
        targetHeight = height;
    }
    return Fit(*thumbnail, targetWidth, targetHeight, image);
}

bool PrepareSlideImage(const QXSlideImageFiles& slide, const std::shared_ptr<IQXPhotoSlideshowFilter>& filter,
                       std::int32_t width, std::int32_t height, const QXSlideScreen& screen,
                       std::shared_ptr<LQXCVImage>& image) {
    if (width <= 0 || height <= 0)
        return false;
    try {
        std::shared_ptr<LQXCVImage> picture;
        const LQXPath content(slide.contentPath);
        const bool loaded = !slide.contentPath.empty() && content.Exists()
                                ? LoadSlideContentImage(content, width, height, screen, picture)
                                : LoadSlidePreviewImage(LQXPath(slide.thumbnailPath), slide.width,
                                                        slide.height, width, height, picture);
        if (!loaded || !picture)
            return false;
        picture = Filtered(picture, filter);

        cv::Mat canvas(height, width, CV_8UC4);
        QXCVGraphics graphics(width, height, canvas.data);
        if (graphics.Clear() != QXResult::Ok)
            return false;
        const int cols = picture->m_image.cols, rows = picture->m_image.rows;
        QXRect place;
        place.left = width / 2 - cols / 2;
        place.top = height / 2 - rows / 2;
        place.right = place.left + cols;
        place.bottom = place.top + rows;
        // False only when nothing of the picture lands on the canvas, which a
        // centred picture always does; a black slide then.
        (void)graphics.DrawImage(picture, place);
        image = std::make_shared<LQXCVImage>(canvas);
        return true;
    } catch (const std::exception&) {
        // Memory ran short or the image library refused: no slide this time.
        return false;
    }
}
