#pragma once

#include "framework/core/QXResult.h"

#include <string>
#include <utility>
#include <vector>

// OAuth 1.0a request signing (RFC 5849, HMAC-SHA1).
//
// A parameter string is name=value fields joined by '&'. Values should be
// percent-encoded; for signing every field is decoded and encoded again the
// RFC's way, so a value given with a raw '@' or '+' signs the same as its
// encoded form. Empty fields ("&&", a leading '&') are skipped.

// The parameters of one request, kept in their encoded form.
class QXOAuth10Parameters {
public:
    using Pair = std::pair<std::wstring, std::wstring>;

    // Adds the fields of a parameter string (see above). False, nothing
    // added, for text that is not valid.
    bool AddFields(const std::wstring& parameters);
    // Adds one parameter given as plain text.
    bool Add(const std::wstring& name, const std::wstring& value);
    // Adds oauth_nonce (16 random letters and digits) and oauth_timestamp.
    bool AddNonceAndTimestamp();
    // name=value fields joined by '&' in the order added.
    std::wstring Join() const;
    // As BuildOAuth10SignatureBaseString and ComputeOAuth10Signature.
    bool BuildBaseString(const std::wstring& url, bool usePost, std::wstring& base) const;
    QXResult Sign(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                  const std::wstring& url, bool usePost, std::wstring& signature) const;

private:
    std::vector<Pair> m_pairs;
};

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

// Appends "&oauth_nonce=<16 random letters and digits>&oauth_timestamp=<now>".
// False when no random text could be made.
bool AppendOAuth10NonceAndTimestamp(std::wstring& parameters);

// Percent-encodes the way OAuth wants (RFC 3986 unreserved kept, UTF-8
// bytes of everything else as %XX). False for text that is not valid.
bool OAuth10Encode(const std::wstring& text, std::wstring& out);
