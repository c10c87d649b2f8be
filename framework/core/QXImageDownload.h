#pragma once

#include "framework/core/LQXPath.h"

#include <string>

// Downloads `url` with a new HTTP client and, when the body is a PNG, JPEG,
// GIF or BMP picture, saves it as `target` with the extension of its kind
// ("png", "jpg", "gif", "bmp"), which is also given in `extension`. True when
// the file exists afterwards. Anything else (an empty URL, a failed request,
// a body of another kind) gives false, an empty extension and no file.
bool DownloadImageFile(const std::wstring& url, LQXPath& target, std::wstring& extension);
