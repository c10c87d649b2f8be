#pragma once

#include <opencv2/core/mat.hpp>

namespace qxfilter {

// Draws a filled, anti-aliased circle of `radius` and `value`, centred at
// (x, y), on an 8-bit single-channel plane: byte for byte what
// cv::circle(plane, {x, y}, radius, value, cv::FILLED, cv::LINE_AA) draws.
// Small dots well inside the plane are stamped from tables learnt once per
// radius from cv::circle itself (each pixel's new value as a function of its
// old value and the dot's value), which is several times quicker than
// drawing; every other dot is drawn by cv::circle, whose errors pass through.
// Any thread.
void DrawHalftoneDot(cv::Mat& plane, int x, int y, int radius, int value);

// Learns the stamps of every radius a Color Halftone at `dpi` can draw, so
// that no slide pays for the learning (a fraction of a second to more than
// one second, once per process). Any thread; gives the largest radius
// stamped.
int WarmHalftoneDots(float dpi);

} // namespace qxfilter
