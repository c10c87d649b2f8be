#include "app/slideshow/QXHalftoneDots.h"

#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qxfilter {

namespace {

// Dots up to this radius are stamped: a cell of 12 pixels (192 dpi) gives
// radii up to 9. The tables of one radius take a few megabytes.
constexpr int kLargestStampedRadius = 9;

// What cv::circle does to the pixels around the centre of one radius.
struct DotStamp {
    // Pixels set to the dot's value, as (dx, dy) from the centre.
    std::vector<cv::Point> solid;
    // Pixels blended with the dot's edge, and for each a 256 × 256 table:
    // new value = table[value × 256 + old value].
    std::vector<cv::Point> blended;
    std::vector<std::uint8_t> tables;
};

// The margin around a stamp's centre that the learning patch covers: the
// dot, its anti-aliased rim, and room so that nothing is clipped.
int Margin(int radius) {
    return radius + 4;
}

std::unique_ptr<DotStamp> LearnStamp(int radius) {
    const int side = 2 * Margin(radius);
    const int pixels = side * side;
    const cv::Point centre(Margin(radius), Margin(radius));
    // Every pixel of the patch after drawing each value over each background:
    // results[(value × 256 + old) × pixels + pixel].
    std::vector<std::uint8_t> results(static_cast<std::size_t>(65536) * pixels);
    std::atomic<bool> failed{false};
    cv::parallel_for_(cv::Range(0, 256), [&](const cv::Range& values) {
        try {
            cv::Mat patch(side, side, CV_8U);
            for (int value = values.start; value < values.end; ++value)
                for (int old = 0; old < 256; ++old) {
                    patch.setTo(cv::Scalar(old));
                    cv::circle(patch, centre, radius, cv::Scalar(value), cv::FILLED, cv::LINE_AA);
                    std::copy(patch.data, patch.data + pixels,
                              results.begin() + static_cast<std::ptrdiff_t>(value * 256 + old) * pixels);
                }
        } catch (const std::exception&) {
            failed = true;
        }
    });
    if (failed)
        return nullptr;

    // Which pixels the dot leaves alone, and which it sets to its value
    // whatever lay beneath; the rest are blended.
    std::vector<std::uint8_t> untouched(static_cast<std::size_t>(pixels), 1), solid(untouched);
    for (int i = 0; i < 65536; ++i) {
        const std::uint8_t* after = results.data() + static_cast<std::size_t>(i) * pixels;
        const auto value = static_cast<std::uint8_t>(i >> 8), old = static_cast<std::uint8_t>(i & 255);
        for (int pixel = 0; pixel < pixels; ++pixel) {
            untouched[pixel] &= after[pixel] == old;
            solid[pixel] &= after[pixel] == value;
        }
    }
    auto stamp = std::make_unique<DotStamp>();
    for (int pixel = 0; pixel < pixels; ++pixel) {
        if (untouched[pixel])
            continue;
        // A changed pixel on the patch's border would mean the dot reaches
        // past the margin, and stamping could miss pixels beyond it.
        const int column = pixel % side, row = pixel / side;
        if (column == 0 || row == 0 || column == side - 1 || row == side - 1)
            return nullptr;
        const cv::Point offset(column - centre.x, row - centre.y);
        if (solid[pixel]) {
            stamp->solid.push_back(offset);
            continue;
        }
        stamp->blended.push_back(offset);
        const std::size_t at = stamp->tables.size();
        stamp->tables.resize(at + 65536);
        for (int i = 0; i < 65536; ++i)
            stamp->tables[at + static_cast<std::size_t>(i)] =
                results[static_cast<std::size_t>(i) * pixels + pixel];
    }
    return stamp;
}

// The stamp of a radius, learnt on first use; null when it cannot be had.
const DotStamp* StampFor(int radius) {
    struct Entry {
        std::once_flag once;
        std::unique_ptr<DotStamp> stamp;
    };
    static std::array<Entry, kLargestStampedRadius + 1> entries;
    Entry& entry = entries[static_cast<std::size_t>(radius)];
    std::call_once(entry.once, [&] {
        try {
            entry.stamp = LearnStamp(radius);
        } catch (const std::exception&) {
            // Out of memory or the library refused: draw these dots instead.
            entry.stamp.reset();
        }
    });
    return entry.stamp.get();
}

} // namespace

int WarmHalftoneDots(float dpi) {
    // A cell's dot radius is 0.8 of the cell's mean brightness times its
    // size, so at most 0.8 of the cell size.
    const int largest =
        std::min(kLargestStampedRadius,
                 std::max(1, static_cast<int>(static_cast<float>(HalftoneCellSize(dpi)) * 0.8f)));
    for (int radius = 1; radius <= largest; ++radius)
        (void)StampFor(radius); // a radius that cannot be learnt is drawn instead
    return largest;
}

void DrawHalftoneDot(cv::Mat& plane, int x, int y, int radius, int value) {
    const int margin = Margin(radius);
    const bool inside = radius >= 1 && radius <= kLargestStampedRadius && value >= 0 && value <= 255 &&
                        plane.type() == CV_8U && x - margin >= 0 && y - margin >= 0 &&
                        x + margin <= plane.cols && y + margin <= plane.rows;
    const DotStamp* stamp = inside ? StampFor(radius) : nullptr;
    if (!stamp) {
        cv::circle(plane, cv::Point(x, y), radius, cv::Scalar(value), cv::FILLED, cv::LINE_AA);
        return;
    }
    const auto v = static_cast<std::uint8_t>(value);
    for (const cv::Point& offset : stamp->solid)
        plane.ptr<std::uint8_t>(y + offset.y)[x + offset.x] = v;
    const std::uint8_t* tables = stamp->tables.data() + static_cast<std::size_t>(value) * 256;
    for (const cv::Point& offset : stamp->blended) {
        std::uint8_t& pixel = plane.ptr<std::uint8_t>(y + offset.y)[x + offset.x];
        pixel = tables[pixel];
        tables += 65536;
    }
}

} // namespace qxfilter
