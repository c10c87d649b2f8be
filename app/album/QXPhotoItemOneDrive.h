#pragma once

#include "app/album/QXPhotoItemCache.h"

// A photo of a OneDrive account: its thumbnail address is asked of the
// OneDrive API (the host is a setting) each time it is wanted and the
// thumbnail is not cached yet.
class QXPhotoItemOneDrive : public QXPhotoItemCache {
public:
    // The address FetchThumbnailUrl stored; False (out unchanged) when none
    // was fetched.
    QXResult GetThumbnailUrl(std::wstring& url) override;

    // Asks for the large thumbnail and stores its address and size. Ok when
    // all three came; False without an account, when the thumbnail is cached
    // already (no request), or the request or answer failed; NotAvailable
    // when the account holds no OAuth 2.0 token.
    QXResult FetchThumbnailUrl();
};
