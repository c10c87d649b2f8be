#pragma once

#include "framework/core/LQXPath.h"

#include <functional>
#include <string>

// Downloads `url` with a new HTTP client and, when the body is a PNG, JPEG,
// GIF or BMP picture, saves it as `target` with the extension of its kind
// ("png", "jpg", "gif", "bmp"), which is also given in `extension`. True when
// the file exists afterwards. Anything else (an empty URL, a failed request,
// a body of another kind) gives false, an empty extension and no file.
// The client has the limits of every request (see the HTTP client factory);
// `shouldAbort`, when given, is asked while the transfer waits and true ends
// it (a worker passes its stop request). With `publicAddressesOnly` the
// request reaches no loopback, local-network or link-local address, neither
// directly nor through a redirect (IQXHttpClient::SetPublicAddressesOnly).
bool DownloadImageFile(const std::wstring& url, LQXPath& target, std::wstring& extension,
                       std::function<bool()> shouldAbort = {}, bool publicAddressesOnly = false);
