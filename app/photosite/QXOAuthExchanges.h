#pragma once

#include "app/photosite/IQXOAuthSites.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The token requests of the sign-ins. Each makes its own HTTP client; they
// run on the thread that calls them.

// Bounds on what a service's token answer may bring: the whole answer, and
// each token in it. Real tokens are a few hundred to a few thousand
// characters; an answer past the first bound fails as a transfer, a token
// past the second is refused like a malformed answer (False).
inline constexpr std::uint64_t kQXMaxTokenAnswerBytes = 64 * 1024;
inline constexpr std::size_t kQXMaxTokenLength = 16 * 1024;

// True when `token` is within kQXMaxTokenLength.
bool IsTokenWithinBound(const std::wstring& token);

// The OAuth 1.0a request token. `shouldAbort` ends the transfer early (the
// worker's stop request). Ok with the token and its secret; False for a
// refused or malformed answer (also one without
// oauth_callback_confirmed=true); NotAvailable without the credentials;
// Failed without an HTTP client and when no answer came at all (no
// connection, none in time, the transfer cut).
QXResult RequestOAuth10RequestToken(IQXOAuth10Site& site, const std::function<bool()>& shouldAbort,
                                    std::wstring& token, std::wstring& secret);

// The OAuth 1.0a access-token exchange. Ok with the token and its secret;
// other results as above.
QXResult RequestOAuth10AccessToken(IQXOAuth10Site& site, const std::wstring& requestToken,
                                   const std::wstring& verifier, const std::wstring& requestTokenSecret,
                                   std::wstring& accessToken, std::wstring& accessTokenSecret);

// The OAuth 2.0 code exchange. Ok with the tokens (the refresh token empty
// when the answer has none); NullArgument for an empty code; the site's
// result when it writes no request; Failed without an HTTP client; False
// for a failed request or an answer that is not JSON with a string
// "access_token"; NotAvailable (both emptied) for an empty access token.
QXResult ExchangeOAuth20AuthorizationCode(IQXOAuth20Site& site, const std::wstring& code,
                                          const QXOAuth20SignIn& signIn, std::wstring& accessToken,
                                          std::wstring& refreshToken);

// One refresh (see IQXOAuth20Service::RefreshAccessToken).
QXResult RefreshOAuth20AccessToken(IQXOAuth20Site& site, std::wstring& refreshToken,
                                   std::wstring& accessToken, bool& needsSignIn);
