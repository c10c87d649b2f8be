#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include <filesystem>

namespace qxtesting {

// The program's libcurl clients, trusting the loopback servers' test
// certificate in place of the system's bundle (certificates are still
// checked: a server with another certificate is refused).
class QXTrustingHttpClientFactory : public IQXHttpClientFactoryService {
public:
    explicit QXTrustingHttpClientFactory(std::filesystem::path ca) : m_ca(std::move(ca)) {}
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXTrustingHttpClientFactory";
        return QXResult::Ok;
    }
    QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) override {
        QXResult made = m_real.CreateHttpClient(client);
        if (made == QXResult::Ok)
            made = client->SetCAFile(LQXPath(ToWide(m_ca.string())));
        return made;
    }

private:
    QXWinMFCHttpClientFactoryService m_real;
    std::filesystem::path m_ca;
};

} // namespace qxtesting
