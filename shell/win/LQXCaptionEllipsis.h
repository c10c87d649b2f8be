#pragma once

#include <functional>
#include <string>

// Fits a one-line caption into `width` pixels the way a title bar does: a
// text that fits stays whole; a longer one is cut after its last whole word
// that still fits together with the ellipsis ("…"), blanks before the cut
// dropped. When not even the first word fits, that word is cut after its
// last fitting character; when not even the ellipsis fits, it stands alone.
// `measure` gives a text's width in pixels.
std::wstring EllipsizeAtWord(const std::wstring& text, int width,
                             const std::function<int(const std::wstring&)>& measure);
