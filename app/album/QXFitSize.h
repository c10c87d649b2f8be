#pragma once

#include <cstdint>

// The sizes pictures are fitted to. Each helper is pure and gives false,
// with the outs untouched, for a source or box side that is not positive;
// every side it gives is at least 1, so a very long and thin picture still
// makes a picture (10000 x 1 into 300 x 300 gives 300 x 1).

// The largest size with the source's proportions inside the box: the factor
// is the smaller of boxWidth / width and boxHeight / height in double
// precision, both sides truncated. 301 x 200 into 300 x 300 gives 300 x 199;
// 800 x 600 into 1920 x 1080 gives 1440 x 1080 (enlarged).
bool FitSizeIntoBox(int width, int height, int boxWidth, int boxHeight, int& outWidth, int& outHeight);

// The thumbnail of a picture file that is not a JPEG: the longer side
// becomes 300 and the other (300000 / longer) x shorter / 1000 in integer
// arithmetic. 4000 x 3000 gives 300 x 225. (Pictures with both sides below
// 300 are copied, not resized: that test is the caller's.)
bool FileThumbnailSize(int width, int height, int& outWidth, int& outHeight);

// The thumbnail of a JPEG file: a picture with a side of 300 or more gets
// width x (300000 / longer) / 1000 by height x (300000 / longer) / 1000 in
// integer arithmetic; a smaller one keeps its size. 301 x 200 gives
// 299 x 199; 250 x 200 stays 250 x 200.
bool JpegThumbnailSize(int width, int height, int& outWidth, int& outHeight);

// The size a downloaded picture has once it is fitted to the screen: when
// the longer side exceeds `bound` both sides are scaled by bound / longer in
// single precision and truncated; otherwise the size is kept. 4000 x 3000
// with 1920 gives 1920 x 1440.
bool FitSizeToScreen(int width, int height, int bound, int& outWidth, int& outHeight);

// The largest of 8, 4 and 2 at which a JPEG decoder's scaled picture of a
// width x height file still covers wantedWidth x wantedHeight in both sides
// (counted with the sides rounded down); else 1. A large photo is never
// decoded whole to be made small.
int CoveringJpegReduction(std::uint32_t width, std::uint32_t height, int wantedWidth, int wantedHeight);
