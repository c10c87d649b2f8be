#include "app/album/QXFallbackPicture.h"

#include "framework/core/QXAbortScope.h"
#include "framework/view/IQXThemeService.h"
#include "platform/PixbufDecoder.h"

#include <cstdint>
#include <cstring>
#include <vector>

bool FindFallbackPicture(LQXPath& path) {
    std::shared_ptr<IQXThemeService> themes;
    if (GetThemeService(themes) != QXResult::Ok || !themes)
        return false;
    LQXPath found;
    if (themes->FindThemeFile(LQXPath(L"Glimmerbox/Application48.png"), found) != QXResult::Ok)
        return false;
    path = found;
    return true;
}

bool LoadFallbackPicture(const LQXPath& path, std::shared_ptr<LQXCVImage>& image) {
    image.reset();
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The theme's own small picture: decoded also for work that was stopped,
    // which hands it over in place of the picture it gave up.
    const QXAbortScope::Shield shield;
    if (!platform::DecodeFirstFrame(path.GetPath().native(), width, height, rgba) || width <= 0 ||
        height <= 0)
        return false;
    try {
        cv::Mat picture(height, width, CV_8UC4);
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            rgba[i + 3] = 255; // drawn as the decoders of photos give it: opaque
        std::memcpy(picture.data, rgba.data(), rgba.size());
        image = std::make_shared<LQXCVImage>(picture);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
