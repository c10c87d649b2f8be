#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXHttpHeaders.h"
#include "framework/core/QXResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class LQXPath;

// Limits of one transfer. A connection not made within `connect` fails it; so
// does a transfer that moves fewer than `lowSpeedBytesPerSecond` bytes a
// second for `lowSpeedTime`, and one that is not over within `total` (the
// whole request, redirects included). Zero switches a limit off. The
// defaults end a server that drips its answer a few bytes a second.
struct QXHttpTimeouts {
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    long lowSpeedBytesPerSecond = 512;
    std::chrono::seconds lowSpeedTime{30};
    std::chrono::milliseconds total{std::chrono::minutes(10)};
};

// The largest body a client takes by default, counted as it is stored (after
// any decoding of the transfer): room for the largest original photos the
// services hand out.
inline constexpr std::uint64_t kQXDefaultMaxHttpBodyBytes = std::uint64_t{256} << 20;

// One HTTP request and its answer. A client serves exactly one request (Head,
// Get, Post or a local-file copy); the answer can then be read any number of
// times, the body stream once. The body lives in a temporary file of the
// client's own, deleted when the client goes away (close any body stream
// first). Only http and https are spoken, also on redirects.
//
// Success: with follow-location on (the default) status 200 only; with it
// off 200 and every 3xx. A failed transfer (no connection, certificate,
// timeout, abort, body cut short, too long or not stored completely) gives
// false with response code -1 and no body: whatever arrived is dropped.
class IQXHttpClient : public IQXObject {
public:
    virtual QXResult SetFollowLocation(bool follow) = 0;
    // Appends the line name + ": " + value in UTF-8. InvalidArgument when
    // either contains CR, LF or NUL (it would forge further lines) or is not
    // convertible; Ok otherwise.
    virtual QXResult AddRequestHeader(const std::wstring& name, const std::wstring& value) = 0;
    virtual bool Head(const std::wstring& url) = 0;
    // A "file:///" URL is copied as a local file only after
    // SetLocalFileURLAllowed(true); otherwise it is refused like any other
    // scheme but http and https.
    virtual bool Get(const std::wstring& url) = 0;
    // `body` must stay valid until the call returns.
    virtual bool Post(const std::wstring& url, const std::uint8_t* body, std::uint32_t size) = 0;
    virtual QXResult GetResponseCode(std::int32_t& code) = 0;
    // The raw header lines as they arrived; null before a request.
    virtual QXResult GetResponseHeaderStream(std::shared_ptr<std::stringstream>& stream) = 0;
    // The last response's headers (ParseHttpResponseHeaders), parsed once.
    // Ok; False when no request was made; Failed when the map cannot be made.
    virtual QXResult GetResponseHeaders(std::shared_ptr<QXHttpHeaderMap>& headers) = 0;
    // The body file opened for reading; false when there is none, it is still
    // being written, or it was opened before.
    virtual bool OpenResponseBody(std::shared_ptr<std::istream>& stream) = 0;
    // Copies the body to `destination`, replacing a file there only once the
    // copy is complete. Ok when copied; False when there is no finished body
    // or the copy fails (an old file at the destination is then untouched).
    virtual QXResult SaveResponseBody(const LQXPath& destination) = 0;
    // `path` is emptied, then set to the body file's path when it exists.
    virtual bool GetResponseBodyPath(LQXPath& path) = 0;
    virtual bool ReadResponseBody(std::vector<std::uint8_t>& bytes) = 0;

    // Set before the request.
    virtual QXResult SetTimeouts(const QXHttpTimeouts& timeouts) = 0;
    // The largest body the request may bring (kQXDefaultMaxHttpBodyBytes
    // until set; zero: no limit). A longer answer fails the request.
    virtual QXResult SetMaxBodySize(std::uint64_t bytes) = 0;
    // Asked between steps of the transfer (at least every 100 ms); true ends
    // the transfer as failed. Called on the requesting thread. Empty: never.
    // A QXAbortScope of the requesting thread is asked as well.
    virtual QXResult SetAbortPredicate(std::function<bool()> shouldAbort) = 0;
    // Refuses every connection to a non-public address (loopback, local
    // networks, link-local: IsNonPublicAddress) or to one of this machine's
    // own addresses (IsRefusedOutsideAddress), judged on the address each
    // connection is made to after the name is resolved, redirects included;
    // such a request fails as if nothing answered. Through a proxy (the
    // proxy variables libcurl reads) the proxy is reached wherever it is, and
    // the host of the URL and of each redirect is judged by name before it
    // is asked for (IsRefusedOutsideHost). For addresses that come from
    // outside, so they cannot reach services of this machine or its network.
    // Off until set; set before the request.
    virtual QXResult SetPublicAddressesOnly(bool only) = 0;
    // Certificates to trust instead of the system's bundle (PEM file).
    virtual QXResult SetCAFile(const LQXPath& file) = 0;
    // Lets Get take a "file:///" URL as a local file. Only for URLs the
    // program made itself from a local path, never for text from outside.
    virtual QXResult SetLocalFileURLAllowed(bool allowed) = 0;
    // Copies a local file into the body, as a GET of its file URL would.
    virtual bool GetLocalFile(const LQXPath& file) = 0;
};
