#pragma once

#include <cstdint>
#include <vector>

// The tile sizes of the album page, in device-independent pixels: one size
// per number of columns, between 50 and 299, chosen so that a row of tiles
// fills the view's width with little left over. Zooming steps through the
// list.

// The sizes for a view `viewWidth` wide, ascending. A view 64 pixels wide
// or less (including one narrower than the 15 pixels kept for the scroll
// bar) gets none.
std::vector<std::uint32_t> BuildThumbnailSizeList(std::uint32_t viewWidth);

// The size the page starts with when none is stored: the middle of the list
// (the upper of the two middle ones). False for an empty list.
bool GetMiddleThumbnailSize(const std::vector<std::uint32_t>& sizes, std::uint32_t& size);

// Whether a zoom step is offered: the list has two sizes or more and one of
// its ends lies beyond the current size.
bool CanZoomInFrom(const std::vector<std::uint32_t>& sizes, std::uint32_t current);
bool CanZoomOutFrom(const std::vector<std::uint32_t>& sizes, std::uint32_t current);

// The smallest listed size above `current` / the largest below it. False when
// there is none.
bool FindZoomInSize(const std::vector<std::uint32_t>& sizes, std::uint32_t current, std::uint32_t& size);
bool FindZoomOutSize(const std::vector<std::uint32_t>& sizes, std::uint32_t current, std::uint32_t& size);
