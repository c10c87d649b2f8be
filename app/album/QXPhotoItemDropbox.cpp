/*
 * Fetches the thumbnail and picture of a Dropbox photo by requests that carry their JSON argument
 * in a header. Both downloads name a temporary file, store its file URL as the item's URL, let
 * Request save the answer there and then hand the file to the cache. That order matters, since the
 * cache step reads the saved file, which is removed on return.
 */
#include "app/album/QXPhotoItemDropbox.h"

#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXTemporaryFile.h"

#include <cwchar>

namespace {

// Both closings begin with the quote that ends the id string opened by BuildArgument.
constexpr const wchar_t* kThumbnailClosing = L"\", \"format\": \"jpeg\", \"size\": \"w640h480\"}";
constexpr const wchar_t* kDownloadClosing = L"\"}";

void AppendEscapedUnit(std::wstring& out, unsigned unit) {
    wchar_t escaped[8];
    std::swprintf(escaped, 8, L"\\u%04x", unit);
    out += escaped;
}

// A temporary file that is removed however the download ends.
struct TemporaryFile {
    LQXPath path;
    ~TemporaryFile() { (void)path.RemoveFile(); } // gone already when nothing was written
};

} // namespace

std::wstring QXPhotoItemDropbox::BuildArgument(const std::wstring& id, const std::wstring& closing) {
    std::wstring out = L"{ \"path\": \"";
    for (wchar_t c : id) {
        const auto code = static_cast<std::uint32_t>(c);
        // Unescaped, a quote would end the JSON string early and a backslash would start an
        // escape.
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (code < 0x20 || (code >= 0x7f && code < 0x10000)) {
            AppendEscapedUnit(out, code);
        } else if (code >= 0x10000) {
            const std::uint32_t v = code - 0x10000;
            AppendEscapedUnit(out, 0xd800 + (v >> 10));
            AppendEscapedUnit(out, 0xdc00 + (v & 0x3ff));
        } else {
            out += c;
        }
    }
    return out + closing;
}

std::wstring QXPhotoItemDropbox::MapContentExtension(const std::wstring& title) {
    std::size_t dot = title.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    // The dot stays in the extension: "Trip.JPEG" gives ".JPEG", then ".jpeg", and is kept as
    // ".jpg".
    std::wstring extension = title.substr(dot);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    if (extension == L".jpeg" || extension == L".jpg")
        return L".jpg";
    if (extension == L".tiff" || extension == L".tif")
        return L".tif";
    if (extension == L".png" || extension == L".gif" || extension == L".bmp")
        return extension;
    return {};
}

QXResult QXPhotoItemDropbox::Request(const wchar_t* path, const std::wstring& closing,
                                     const LQXPath& target) {
    std::shared_ptr<IQXPhotoAccount> account;
    std::wstring id, token;
    (void)GetAccount(account); // always Ok
    (void)GetId(id);           // likewise
    if (!account)
        return QXResult::False;
    // Just the result is used here; the client is given the account, not this token.
    if (account->GetAccessToken(token) == QXResult::NotImplemented)
        return QXResult::NotAvailable;
    QXHttpClientOAuth20 request(account, true);
    // An empty value keeps the client from sending a Content-Type of its own
    // with the empty body.
    if (request.AddRequestHeader(L"Content-Type", L"") != QXResult::Ok ||
        request.AddRequestHeader(L"Dropbox-API-Arg", BuildArgument(id, closing)) != QXResult::Ok)
        return QXResult::False;
    // The body is empty because the argument travels in the header. The client is tested before
    // its response is saved through it.
    if (request.SendWithHeaderToken(OAuthHttpsURL(L"dropboxContent", path), L"Authorization", L"Bearer ",
                                    true, nullptr, 0) != QXOAuth20RequestResult::Done ||
        !request.GetClient())
        return QXResult::False;
    return request.GetClient()->SaveResponseBody(target) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoItemDropbox::RequestThumbnail(const LQXPath& target) {
    return Request(L"/2/files/get_thumbnail", kThumbnailClosing, target);
}

QXResult QXPhotoItemDropbox::RequestDownload(const LQXPath& target) {
    return Request(L"/2/files/download", kDownloadClosing, target);
}

QXResult QXPhotoItemDropbox::DownloadThumbnail() {
    TemporaryFile answer;
    std::wstring url;
    // The extension matches the jpeg format that kThumbnailClosing asks for.
    if (!GetTemporaryFilePath(answer.path, L".jpg") || !answer.path.GetFileURL(url))
        return QXResult::False;
    (void)SetThumbnailUrl(url); // always Ok; the answer is taken from that file
    QXResult requested = RequestThumbnail(answer.path);
    // Handed on as it is, so NotAvailable stays distinct from False.
    if (requested != QXResult::Ok)
        return requested;
    return m_base.StoreThumbnailFile(answer.path);
}

QXResult QXPhotoItemDropbox::DownloadContent() {
    std::wstring title;
    (void)GetTitle(title); // always Ok
    const std::wstring extension = MapContentExtension(title);
    // Tested before the content URL is replaced or a request is sent.
    if (extension.empty())
        return QXResult::False;
    TemporaryFile answer;
    std::wstring url;
    if (!GetTemporaryFilePath(answer.path, extension) || !answer.path.GetFileURL(url))
        return QXResult::False;
    (void)SetContentUrl(url); // always Ok; the answer is taken from that file
    QXResult requested = RequestDownload(answer.path);
    if (requested != QXResult::Ok)
        return requested;
    // Runs while `answer` is still in scope, as its destructor removes the file; this call also
    // records the extension for GetContentPath.
    return StoreContentFile(answer.path);
}
