#pragma once

#include "app/album/LQXCVImage.h"
#include "framework/core/LQXPath.h"

#include <memory>

// The picture that stands in for a photo that cannot be shown (unreadable,
// damaged, or larger than the program decodes): the selected theme's
// "Glimmerbox/Application48.png". False when there is no theme service or
// the theme has no such file. Any thread.
bool FindFallbackPicture(LQXPath& path);

// Decodes the fallback picture at `path` as LoadImageFile does with `rgba`
// (red-green-blue-alpha, alpha 255, the stored colours where the file is
// transparent), but without the image library's file codecs: through the
// platform's own decoder, so the fallback shows even when those codecs
// cannot be loaded. False, with `image` empty, when it cannot be decoded.
bool LoadFallbackPicture(const LQXPath& path, std::shared_ptr<LQXCVImage>& image);
