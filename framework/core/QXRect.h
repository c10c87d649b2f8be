#pragma once

#include <cstdint>

// A point in screen or window coordinates.
struct QXPoint {
    int x = 0;
    int y = 0;
    bool operator==(const QXPoint&) const = default;
};

// A rectangle in screen coordinates, right and bottom exclusive.
struct QXRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // True when the rectangle covers no pixel (zero or negative width or
    // height).
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const QXRect&) const = default;
};
