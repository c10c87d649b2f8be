#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <string>

// What the authorised requests need of a linked account: the unique name of
// its site and its tokens. The OAuth account classes implement it.
class IQXOAuthTokenAccount : public IQXObject {
public:
    // Ok with the site's unique name; False when the account has no site.
    virtual QXResult GetPhotoSiteUniqueName(std::wstring& name) = 0;
    // Ok; NotFound when none is stored.
    virtual QXResult GetAccessToken(std::wstring& token) = 0;
    // The OAuth 1.0a token secret; Ok or NotFound.
    virtual QXResult GetAccessTokenSecret(std::wstring& secret) = 0;
    // OAuth 2.0: obtains and stores a new access token (and a new refresh
    // token when the service rotates it). Ok, with `signInRequired` set when
    // the user must sign in again; any other result leaves the tokens as
    // they were.
    virtual QXResult RefreshAccessToken(bool& signInRequired) = 0;
};
