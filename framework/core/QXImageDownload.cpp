/*
 * Fetches a URL in a fixed order: the abort predicate and the address limit are set on the client
 * before the request, and the body's first bytes must name a picture kind before the body is
 * saved.
 */
#include "framework/core/QXImageDownload.h"

#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/QXImageSize.h"

#include <istream>
#include <memory>

bool DownloadImageFile(const std::wstring& url, LQXPath& target, std::wstring& extension,
                       std::function<bool()> shouldAbort, bool publicAddressesOnly) {
    extension.clear();
    if (url.empty())
        return false;
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return false;
    if (shouldAbort && client->SetAbortPredicate(std::move(shouldAbort)) != QXResult::Ok)
        return false;
    if (publicAddressesOnly && client->SetPublicAddressesOnly(true) != QXResult::Ok)
        return false;
    if (!client->Get(url))
        return false;

    const wchar_t* kind = nullptr;
    {
        // Held in this block only, so this reference to the body is dropped before
        // SaveResponseBody runs.
        std::shared_ptr<std::istream> body;
        if (!client->OpenResponseBody(body) || !body)
            return false;
        QXImageType type = QXImageType::Unknown;
        // `kind` stays null for a stream that cannot be read as for Unknown.
        if (DetectImageType(*body, type))
            kind = ImageTypeExtension(type);
    }
    if (!kind)
        return false;
    extension = kind;
    if (!target.ReplaceExtension(extension))
        return false;
    return client->SaveResponseBody(target) == QXResult::Ok && target.Exists();
}
