/*
 * Turns the screen's resolution into sizes for the print filters and defines the eight filter
 * classes. Each class comes from one macro use: the constructor fixes its names, and Apply passes
 * its picture step to ApplyWith. Magazine and ColorHalftone ask for the resolution at each Apply,
 * so they follow the value stored at that moment.
 */
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXSystemQueries.h"

#include <algorithm>
#include <cmath>

namespace qxfilter {

float ClampDPI(float dpi) {
    // NaN compares false with both bounds, so std::clamp would let it through to the rounding
    // below.
    if (std::isnan(dpi))
        return 96.0f;
    return std::clamp(dpi, 48.0f, 480.0f);
}

float ScreenDPI() {
    // Off the UI thread this is the value the UI thread stored last.
    return ClampDPI(GetScreenDPI());
}

int MagazineDotSize(float dpi) {
    // lround takes halves away from zero: 144 / 96 = 1.5 gives 2, 120 / 96 = 1.25 gives 1.
    return std::max(1, static_cast<int>(std::lround(dpi / 96.0f)));
}

int HalftoneCellSize(float dpi) {
    // 120 dpi gives 7.5 and so 8. The minimum of 3 makes up for the up to 3 columns or rows that
    // ColorHalftone's rounding to multiples of 4 drops.
    return std::max(3, static_cast<int>(std::lround(dpi * 6.0f / 96.0f)));
}

} // namespace qxfilter

namespace {

// The filter's name as the user reads it: the text of "string.<class>.000000"
// in the user's language, or the English name without one.
std::wstring FilterDisplayName(const wchar_t* className, const wchar_t* english) {
    const std::wstring key = std::wstring(L"string.") + className + L".000000";
    const wchar_t* text = GetLocalizedString(key.c_str());
    // Falls back to English for no text, an empty text, or the key handed back as its own text.
    // `key != text` compares characters, not pointers, so the null test must come first.
    return text && *text && key != text ? std::wstring(text) : std::wstring(english);
}

} // namespace

// The class name is also part of the key for its display name, so renaming a class changes the key
// its translation is found under. The display name is read once, in the constructor.
#define QX_DEFINE_SLIDESHOW_FILTER(Class, name, displayName, ...)                                            \
    Class::Class() : QXPhotoSlideshowFilterBase(name, FilterDisplayName(L## #Class, displayName)) {}         \
    QXResult Class::Apply(const std::shared_ptr<LQXCVImage>& input, std::shared_ptr<LQXCVImage>& out) {      \
        return ApplyWith(input, out, [](const cv::Mat& rgba) { return __VA_ARGS__; });                       \
    }

QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterNormal, L"Normal", L"Normal", qxfilter::Normal(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterSepia, L"Sepia", L"Sepia", qxfilter::Sepia(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterGray, L"Gray", L"Grayscale", qxfilter::Grayscale(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterManga, L"Manga", L"Manga", qxfilter::Manga(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterMagazine, L"Magazine", L"Magazine",
                           qxfilter::Magazine(rgba, qxfilter::ScreenDPI()))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterHDR, L"HDR", L"HDR", qxfilter::HDR(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterHighContrast, L"HighContrast", L"High Contrast",
                           qxfilter::HighContrast(rgba))
QX_DEFINE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterColorHalftone, L"ColorHalftone", L"Color Halftone",
                           qxfilter::ColorHalftone(rgba, qxfilter::ScreenDPI()))
