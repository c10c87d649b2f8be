#include "framework/core/win/QXcURLHttpClient.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXNetworkAddress.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXOutsideAddressRule.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace {

constexpr long kMaxRedirects = 20;
constexpr int kAbortPollMs = 100;
// Larger than libcurl's 16 KiB default: fewer, larger writes into the body
// file on fast links.
constexpr long kReceiveBufferSize = 128 * 1024;

// The most header text one request keeps (all responses of its redirects).
constexpr std::uint64_t kMaxHeaderBytes = 1u << 20;

// Every block of a response's headers or body goes to a stream. A block that
// does not fit entirely, or would take the sink past its limit, reports a
// short count, which fails the transfer.
size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<QXcURLHttpClient::Sink*>(user);
    const size_t bytes = size * count;
    if (sink->limit != 0 && bytes > sink->limit - sink->written)
        return 0;
    sink->stream->write(data, static_cast<std::streamsize>(bytes));
    if (!sink->stream->good())
        return 0;
    sink->written += bytes;
    return bytes;
}

// Opens the socket of a connection only to an address the rule lets
// through: a configured proxy (wherever it is), else a public address that
// is not this machine's own. The check sees the address after resolution,
// for every connection of the request and its redirects.
curl_socket_t OpenCheckedSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    const auto* rule = static_cast<const QXOutsideAddressRule*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || (!rule->IsProxy(&address->addr, address->addrlen) &&
                                          IsRefusedOutsideAddress(&address->addr, address->addrlen)))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Through a proxy, the host of each redirect is judged as its Location
// arrives, before libcurl goes there: a refused one fails the transfer.
size_t WriteCheckedHeader(char* data, size_t size, size_t count, void* user) {
    auto* rule = static_cast<QXOutsideAddressRule*>(user);
    if (!rule->TakeHeaderLine(std::string_view(data, size * count)))
        return 0;
    return WriteToSink(data, size, count, rule->headers);
}

bool HasLineBreakOrNul(const std::wstring& text) {
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

} // namespace

bool EnsureCurlGlobalInit() {
    // Released only with the process: detached workers may still be inside a
    // transfer while static objects are torn down.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
    return started;
}

void QXcURLHttpClient::CurlDeleter::operator()(CURL* curl) const {
    curl_easy_cleanup(curl);
}

void QXcURLHttpClient::SlistDeleter::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

QXcURLHttpClient::QXcURLHttpClient() {
    EnsureCurlGlobalInit();
}

QXcURLHttpClient::~QXcURLHttpClient() = default;

QXResult QXcURLHttpClient::SetFollowLocation(bool follow) {
    m_followLocation = follow;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::AddRequestHeader(const std::wstring& name, const std::wstring& value) {
    if (HasLineBreakOrNul(name) || HasLineBreakOrNul(value))
        return QXResult::InvalidArgument;
    std::string line;
    std::string utf8;
    if (!WideStringToUTF8(name, utf8))
        return QXResult::InvalidArgument;
    line = utf8 + ": ";
    if (!WideStringToUTF8(value, utf8))
        return QXResult::InvalidArgument;
    line += utf8;
    m_requestHeaders.push_back(std::move(line));
    return QXResult::Ok;
}

bool QXcURLHttpClient::Used() const {
    return m_used || m_curl || m_headerList || m_headerText || m_body;
}

LQXPath QXcURLHttpClient::TemporaryFolder() const {
    if (!m_temporaryFolder.GetPath().empty())
        return m_temporaryFolder;
    // The user's temporary folder, made when missing; none leaves the path
    // empty, and the body file cannot be made.
    LQXPath folder;
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirUserTemporary, folder, true) != QXResult::Ok)
        folder.Clear();
    return folder;
}

bool QXcURLHttpClient::PrepareRequest(const std::wstring& url) {
    if (Used())
        return false;
    m_used = true;
    std::string utf8URL;
    if (!EnsureCurlGlobalInit() || !WideStringToUTF8(url, utf8URL) || utf8URL.empty())
        return false;

    m_curl.reset(curl_easy_init());
    if (!m_curl)
        return false;
    CURL* curl = m_curl.get();
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, utf8URL.c_str()) == CURLE_OK;
    // Nothing but http and https, whatever the URL or a redirect names.
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!m_caFile.GetPath().empty())
        ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.GetPath().c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, m_followLocation ? 1L : 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(m_timeouts.connect.count())) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_timeouts.lowSpeedBytesPerSecond) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                                static_cast<long>(m_timeouts.lowSpeedTime.count())) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeouts.total.count())) == CURLE_OK;
    if (m_publicAddressesOnly) {
        m_outsideRule = std::make_shared<QXOutsideAddressRule>();
        m_outsideRule->curl = curl;
        m_outsideRule->headers = &m_headerSink;
        m_outsideRule->TakeConfiguredProxies();
        // Through a proxy the sockets reach only the proxy: the URL's own
        // host is judged before anything is sent.
        if (m_outsideRule->throughProxy && !m_outsideRule->AllowsURL(utf8URL))
            return false;
        ok = ok && curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenCheckedSocket) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, m_outsideRule.get()) == CURLE_OK;
    }
    // An announced length past the limit ends the request before its body.
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBodyBytes)) ==
                   CURLE_OK;
    if (!ok)
        return false;

    m_headerText = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    m_headerSink = {m_headerText.get(), 0, kMaxHeaderBytes};
    if (m_outsideRule && m_outsideRule->throughProxy && m_followLocation) {
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, m_outsideRule.get());
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteCheckedHeader);
    } else {
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_headerSink);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteToSink);
    }

    m_body = std::make_shared<LQXTemporaryFileStream>(TemporaryFolder());
    if (!m_body->OpenForWrite(m_bodyOutput))
        return false;
    m_bodySink = {m_bodyOutput.get(), 0, m_maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_bodySink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);

    for (const std::string& line : m_requestHeaders) {
        curl_slist* longer = curl_slist_append(m_headerList.get(), line.c_str());
        if (!longer)
            return false;
        m_headerList.release();
        m_headerList.reset(longer);
    }
    m_requestHeaders.clear();
    if (m_headerList && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headerList.get()) != CURLE_OK)
        return false;
    return true;
}

bool QXcURLHttpClient::RunTransfer(int& curlCode) {
    curlCode = CURLE_OK;
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), m_curl.get()) != CURLM_OK) {
        curlCode = CURLE_OUT_OF_MEMORY;
        return false;
    }
    bool done = false;
    while (!done) {
        if ((m_shouldAbort && m_shouldAbort()) || QXAbortScope::IsAbortRequested()) {
            curlCode = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            curlCode = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl.get()) {
                curlCode = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0) {
            curlCode = CURLE_FAILED_INIT;
            break;
        }
        if (!done && curl_multi_poll(multi.get(), nullptr, 0, kAbortPollMs, nullptr) != CURLM_OK) {
            curlCode = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi.get(), m_curl.get());
    return curlCode == CURLE_OK;
}

bool QXcURLHttpClient::ReleaseTransfer() {
    m_headerList.reset();
    m_curl.reset();
    bool stored = !m_body || m_body->CloseWrite();
    m_bodyOutput.reset();
    return stored;
}

bool QXcURLHttpClient::PerformRequest() {
    int curlCode = CURLE_OK;
    bool transferred = RunTransfer(curlCode);
    long status = -1;
    if (transferred && curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        m_responseCode = static_cast<std::int32_t>(status);
    else
        transferred = false;
    // The whole body must have reached the file, or the answer is not trusted.
    bool stored = ReleaseTransfer();
    if (!transferred || !stored) {
        // Whatever arrived of a failed transfer is no answer: nothing of it
        // stays readable, and its file goes at once.
        m_responseCode = -1;
        m_body.reset();
        return false;
    }
    if (m_responseCode == 200)
        return true;
    return !m_followLocation && m_responseCode >= 300 && m_responseCode <= 399;
}

bool QXcURLHttpClient::Head(const std::wstring& url) {
    if (Used())
        return false; // the answer of the one request stays as it is
    if (!PrepareRequest(url) || curl_easy_setopt(m_curl.get(), CURLOPT_NOBODY, 1L) != CURLE_OK) {
        ReleaseTransfer();
        m_body.reset();
        return false;
    }
    return PerformRequest();
}

bool QXcURLHttpClient::Get(const std::wstring& url) {
    if (m_localFileURLAllowed && url.starts_with(L"file:///")) {
        LQXPath file;
        return FileURLToPath(url, file) && UseLocalFileAsBody(file);
    }
    if (Used())
        return false;
    if (!PrepareRequest(url)) {
        ReleaseTransfer();
        m_body.reset();
        return false;
    }
    return PerformRequest();
}

bool QXcURLHttpClient::Post(const std::wstring& url, const std::uint8_t* body, std::uint32_t size) {
    if (Used() || (!body && size > 0))
        return false;
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* bytes = body ? body : &kNothing;
    CURL* curl = PrepareRequest(url) ? m_curl.get() : nullptr;
    bool ok = curl && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(size)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes) == CURLE_OK;
    if (!ok) {
        ReleaseTransfer();
        m_body.reset();
        return false;
    }
    return PerformRequest();
}

bool QXcURLHttpClient::UseLocalFileAsBody(const LQXPath& file) {
    if (Used())
        return false;
    m_used = true;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file.GetPath(), ec);
    if (ec || (m_maxBodyBytes != 0 && size > m_maxBodyBytes))
        return false;
    auto body = std::make_shared<LQXTemporaryFileStream>(TemporaryFolder());
    // A failed copy leaves nothing behind: CopyTo removes a partial file.
    if (!body->MakePath() || !file.CopyTo(body->GetPath()))
        return false;
    m_body = std::move(body);
    return true;
}

QXResult QXcURLHttpClient::GetResponseCode(std::int32_t& code) {
    code = m_responseCode;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::GetResponseHeaderStream(std::shared_ptr<std::stringstream>& stream) {
    stream = m_headerText;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::GetResponseHeaders(std::shared_ptr<QXHttpHeaderMap>& headers) {
    if (!m_headerText)
        return QXResult::False;
    if (!m_headers) {
        try {
            auto parsed = std::make_shared<QXHttpHeaderMap>();
            ParseHttpResponseHeaders(m_headerText->str(), *parsed);
            m_headers = std::move(parsed);
        } catch (const std::exception&) {
            return QXResult::Failed;
        }
    }
    headers = m_headers;
    return QXResult::Ok;
}

bool QXcURLHttpClient::OpenResponseBody(std::shared_ptr<std::istream>& stream) {
    std::shared_ptr<std::ifstream> input;
    if (!m_body || !m_body->OpenForRead(input))
        return false;
    stream = std::move(input);
    return true;
}

QXResult QXcURLHttpClient::SaveResponseBody(const LQXPath& destination) {
    std::wstring target;
    std::wstring bodyName;
    if (!m_body || m_body->IsWriting() || !m_body->Exists() || !destination.GetString(target) ||
        target.empty() || !m_body->GetPath().GetFileName(bodyName))
        return QXResult::False;
    // Copy beside the destination, then rename over it: an old file stays
    // whole until a complete copy takes its place. The body's own name is
    // unique, so saves of several clients do not collide.
    LQXPath partial(target + L"." + bodyName + L".part");
    if (!m_body->GetPath().CopyTo(partial))
        return QXResult::False;
    std::error_code ec;
    std::filesystem::rename(partial.GetPath(), destination.GetPath(), ec);
    if (ec) {
        partial.RemoveFile();
        return QXResult::False;
    }
    return QXResult::Ok;
}

bool QXcURLHttpClient::GetResponseBodyPath(LQXPath& path) {
    path.Clear();
    if (!m_body || !m_body->Exists())
        return false;
    path = m_body->GetPath();
    return path.Exists();
}

bool QXcURLHttpClient::ReadResponseBody(std::vector<std::uint8_t>& bytes) {
    return m_body && m_body->ReadAll(bytes);
}

QXResult QXcURLHttpClient::SetTimeouts(const QXHttpTimeouts& timeouts) {
    if (timeouts.connect.count() < 0 || timeouts.lowSpeedBytesPerSecond < 0 ||
        timeouts.lowSpeedTime.count() < 0 || timeouts.total.count() < 0)
        return QXResult::InvalidArgument;
    m_timeouts = timeouts;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::SetMaxBodySize(std::uint64_t bytes) {
    m_maxBodyBytes = bytes;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::SetAbortPredicate(std::function<bool()> shouldAbort) {
    m_shouldAbort = std::move(shouldAbort);
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::SetLocalFileURLAllowed(bool allowed) {
    m_localFileURLAllowed = allowed;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::SetPublicAddressesOnly(bool only) {
    m_publicAddressesOnly = only;
    return QXResult::Ok;
}

QXResult QXcURLHttpClient::SetCAFile(const LQXPath& file) {
    m_caFile = file;
    return QXResult::Ok;
}

bool QXcURLHttpClient::GetLocalFile(const LQXPath& file) {
    return UseLocalFileAsBody(file);
}
