#pragma once

#include "framework/core/IQXHttpClient.h"
#include "framework/core/LQXPath.h"
#include "framework/core/win/LQXTemporaryFileStream.h"

#include <memory>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;
struct QXOutsideAddressRule;

// Starts libcurl's global state once per process; true when it is up. Every
// client calls it before its first transfer; the factory service calls it
// when made, on the UI thread, before workers run.
bool EnsureCurlGlobalInit();

// The HTTP client over libcurl's easy interface, driven through a private
// multi handle so that the abort predicate is asked while a transfer waits.
// Certificates are verified against the system's bundle (or SetCAFile).
class QXcURLHttpClient final : public IQXHttpClient {
public:
    QXcURLHttpClient();
    ~QXcURLHttpClient() override;
    QXcURLHttpClient(const QXcURLHttpClient&) = delete;
    QXcURLHttpClient& operator=(const QXcURLHttpClient&) = delete;

    QXResult SetFollowLocation(bool follow) override;
    QXResult AddRequestHeader(const std::wstring& name, const std::wstring& value) override;
    bool Head(const std::wstring& url) override;
    bool Get(const std::wstring& url) override;
    bool Post(const std::wstring& url, const std::uint8_t* body, std::uint32_t size) override;
    QXResult GetResponseCode(std::int32_t& code) override;
    QXResult GetResponseHeaderStream(std::shared_ptr<std::stringstream>& stream) override;
    QXResult GetResponseHeaders(std::shared_ptr<QXHttpHeaderMap>& headers) override;
    bool OpenResponseBody(std::shared_ptr<std::istream>& stream) override;
    QXResult SaveResponseBody(const LQXPath& destination) override;
    bool GetResponseBodyPath(LQXPath& path) override;
    bool ReadResponseBody(std::vector<std::uint8_t>& bytes) override;

    QXResult SetTimeouts(const QXHttpTimeouts& timeouts) override;
    QXResult SetMaxBodySize(std::uint64_t bytes) override;
    QXResult SetAbortPredicate(std::function<bool()> shouldAbort) override;
    QXResult SetPublicAddressesOnly(bool only) override;
    QXResult SetCAFile(const LQXPath& file) override;
    QXResult SetLocalFileURLAllowed(bool allowed) override;
    bool GetLocalFile(const LQXPath& file) override;

    // The folder under which the body file is made, instead of the user's
    // temporary folder. Set before the request.
    void SetTemporaryFolder(const LQXPath& folder) { m_temporaryFolder = folder; }

    const QXHttpTimeouts& GetTimeouts() const { return m_timeouts; }
    std::uint64_t GetMaxBodySize() const { return m_maxBodyBytes; }

    // Where the response's blocks go, with what may still come.
    struct Sink {
        std::ostream* stream = nullptr;
        std::uint64_t written = 0;
        std::uint64_t limit = 0; // zero: none
    };

private:
    struct CurlDeleter {
        void operator()(CURL* curl) const;
    };
    struct SlistDeleter {
        void operator()(curl_slist* list) const;
    };

    bool PrepareRequest(const std::wstring& url);
    bool PerformRequest();
    // Frees the handle and header list and closes the body file; false when
    // some body byte did not reach the file.
    bool ReleaseTransfer();
    bool RunTransfer(int& curlCode);
    bool UseLocalFileAsBody(const LQXPath& file);
    bool Used() const;
    LQXPath TemporaryFolder() const;

    bool m_followLocation = true;
    std::vector<std::string> m_requestHeaders;
    std::shared_ptr<std::stringstream> m_headerText;
    std::shared_ptr<QXHttpHeaderMap> m_headers;
    std::shared_ptr<LQXTemporaryFileStream> m_body;
    std::int32_t m_responseCode = -1;
    std::unique_ptr<CURL, CurlDeleter> m_curl;
    std::unique_ptr<curl_slist, SlistDeleter> m_headerList;

    std::shared_ptr<std::ofstream> m_bodyOutput;
    QXHttpTimeouts m_timeouts;
    std::uint64_t m_maxBodyBytes = kQXDefaultMaxHttpBodyBytes;
    Sink m_headerSink;
    Sink m_bodySink;
    std::function<bool()> m_shouldAbort;
    LQXPath m_caFile;
    LQXPath m_temporaryFolder;
    bool m_localFileURLAllowed = false;
    bool m_publicAddressesOnly = false;
    // The rule's state while a request kept to public addresses runs.
    std::shared_ptr<QXOutsideAddressRule> m_outsideRule;
    bool m_used = false;
};
