#pragma once

#include "framework/core/QXResult.h"

#include <string>

// OAuth 1.0a request signing (RFC 5849, HMAC-SHA1).
//
// A parameter string is name=value pieces joined by '&'. Values should be
// percent-encoded; for signing every piece is decoded and encoded again the
// RFC's way, so a value given with a raw '@' or '+' signs the same as its
// encoded form. Empty pieces ("&&", a leading '&') are skipped.

// The signature base string of a request: "GET&" or "POST&", the encoded
// base URL (scheme and host in lower case, no default port, no query), '&',
// and the encoded, sorted parameters, including those of the URL's query.
// False when the URL is not an http(s) URL or a text cannot be encoded.
bool BuildOAuth10SignatureBaseString(const std::wstring& url, const std::wstring& parameters, bool usePost,
                                     std::wstring& base);

// The oauth_signature value (Base64, not yet percent-encoded) of a request,
// keyed with the consumer secret and the token secret (empty for none). Ok;
// InvalidArgument when the base string cannot be made.
QXResult ComputeOAuth10Signature(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                                 const std::wstring& url, const std::wstring& parameters, bool usePost,
                                 std::wstring& signature);

// `parameters` with every piece encoded the RFC's way and empty pieces
// dropped, in their order: what is sent is then exactly what was signed.
std::wstring NormalizeOAuth10Pieces(const std::wstring& parameters);

// Appends "&oauth_nonce=<16 random letters and digits>&oauth_timestamp=<now>".
// False when no random text could be made.
bool AppendOAuth10NonceAndTimestamp(std::wstring& parameters);

// Percent-encodes the way OAuth wants (RFC 3986 unreserved kept, UTF-8
// bytes of everything else as %XX). False for text that is not valid.
bool OAuth10Encode(const std::wstring& text, std::wstring& out);
