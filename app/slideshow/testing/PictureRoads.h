// The roads a picture file is read on, for the tests of the bounds on
// reading pictures: the thumbnail of a local file (named .jpg or not), the
// content check, the web cache (thumbnail and picture), the slide of a
// picture and the slide made from a thumbnail; and what one road costs the
// calling thread.
#pragma once

#include "app/album/QXImageFile.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXThreadReads.h"
#include "app/album/testing/QXThreadTime.h"
#include "app/slideshow/QXSlideImage.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/testing/QXTestFolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace slidetesting {

// What one road cost the calling thread: processor time, and bytes read
// and written.
struct RoadCost {
    double seconds = 0;
    std::uintmax_t bytes = 0;
    std::uintmax_t written = 0;
};

inline RoadCost Measure(const std::function<void()>& road) {
    const double start = albumtesting::ThreadSeconds();
    const std::uintmax_t read = albumtesting::ThreadBytesRead();
    EXPECT_GT(read, 0u) << "no rchar in /proc/thread-self/io";
    const std::uintmax_t written = albumtesting::ThreadBytesWritten();
    road();
    return {albumtesting::ThreadSeconds() - start, albumtesting::ThreadBytesRead() - read,
            albumtesting::ThreadBytesWritten() - written};
}

// One road of a picture file: `run` tells whether the road gave a picture
// (for a slide: a picture that is not the fallback one) and names the file
// it made, if any, in `made`, which the caller removes.
struct PictureRoad {
    const char* name;
    std::function<bool(const LQXPath& source, std::optional<LQXPath>& made)> run;
};

// The roads, making their files in `folder` (each road under names of its
// own) and their slides for `screen`; both must outlive the roads.
inline std::vector<PictureRoad> PictureRoads(const QXTestFolder& folder, const QXSlideScreen& screen) {
    const auto cache = [&folder](int bound) {
        return [&folder, bound](const LQXPath& source, std::optional<LQXPath>& made) {
            LQXPath target = folder.Path("cached-" + std::to_string(bound));
            std::wstring extension;
            if (!StorePictureFileToCache(source, target, extension, bound, ContentFitMutex()))
                return false;
            made = target;
            return true;
        };
    };
    return {
        {"local tile",
         [&folder](const LQXPath& source, std::optional<LQXPath>& made) {
             std::wstring name;
             if (!source.GetFileName(name))
                 return false;
             const LQXPath tile = folder.Path("tile-" + std::filesystem::path(name).string());
             if (!MakeLocalThumbnail(source, tile))
                 return false;
             made = tile;
             return true;
         }},
        {"content check",
         [](const LQXPath& source, std::optional<LQXPath>&) {
             std::uint32_t width = 0, height = 0;
             return ProbeDecodablePictureFile(source, width, height) &&
                    CheckJpegEnd(source) == QXJpegEnd::Whole;
         }},
        {"web cache thumbnail", cache(300)},
        {"web cache picture", cache(1920)},
        {"slide",
         [&screen](const LQXPath& source, std::optional<LQXPath>&) {
             std::shared_ptr<LQXCVImage> image;
             return PrepareSlideOfFile(source, screen, image) && image &&
                    PlacedBox(image->m_image) != kFallbackBox;
         }},
        {"slide from a thumbnail",
         [&screen](const LQXPath& source, std::optional<LQXPath>&) {
             QXSlideImageFiles fromThumbnail;
             fromThumbnail.thumbnailPath = source.GetPath().wstring();
             std::shared_ptr<LQXCVImage> image;
             return PrepareSlideImage(fromThumbnail, nullptr, 1920, 1080, screen, image);
         }},
    };
}

// What came of one road of a picture file.
struct RoadOutcome {
    const char* road = "";
    bool gave = false;
    const LQXPath* made = nullptr; // the file it made, removed after the check
    RoadCost cost;
};

// Runs every road of `source` in turn on the calling thread, each checked
// by `check`.
inline void RunEveryRoad(const QXTestFolder& folder, const QXSlideScreen& screen, const LQXPath& source,
                         const std::function<void(const RoadOutcome&)>& check) {
    for (const PictureRoad& road : PictureRoads(folder, screen)) {
        RoadOutcome outcome;
        outcome.road = road.name;
        std::optional<LQXPath> made;
        outcome.cost = Measure([&] { outcome.gave = road.run(source, made); });
        outcome.made = made ? &*made : nullptr;
        check(outcome);
        if (made)
            (void)made->RemoveFile();
    }
}

} // namespace slidetesting
