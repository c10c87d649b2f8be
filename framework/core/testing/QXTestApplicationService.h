#pragma once

#include "framework/core/QXApplicationService.h"

#include <memory>
#include <string>

// An application service for tests of the framework core: the given names
// (the application name is also the display name), version "0", and
// whatever activities and client the test hands in (none by default).
class QXTestApplicationService : public QXApplicationService {
public:
    explicit QXTestApplicationService(std::wstring name, std::wstring vendor = L"Vantile",
                                      std::shared_ptr<IQXApplicationActivity> common = nullptr,
                                      std::shared_ptr<IQXApplicationActivity> platform = nullptr,
                                      std::shared_ptr<IQXApplicationClient> client = nullptr)
        : QXApplicationService(std::move(common), std::move(platform), std::move(client)),
          m_name(std::move(name)), m_vendor(std::move(vendor)) {}

    QXResult GetApplicationName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetApplicationDisplayName(std::wstring& name) override { return GetApplicationName(name); }
    QXResult GetVendorName(std::wstring& name) override {
        name = m_vendor;
        return QXResult::Ok;
    }
    QXResult GetVersionString(std::wstring& version) override {
        version = L"0";
        return QXResult::Ok;
    }

private:
    std::wstring m_name;
    std::wstring m_vendor;
};
