#pragma once

#include "framework/core/IQXApplicationService.h"

#include <string>

// An application service that only knows its names, for tests of the
// framework core. Activities and client are absent (NotAvailable).
class QXTestApplicationService : public IQXApplicationService {
public:
    explicit QXTestApplicationService(std::wstring name) : m_name(std::move(name)) {}

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXTestApplicationService";
        return QXResult::Ok;
    }

    QXResult GetApplicationName(std::wstring& name) override { return Name(name); }
    QXResult GetApplicationDisplayName(std::wstring& name) override { return Name(name); }
    QXResult GetVendorName(std::wstring& name) override {
        name = L"Vantile";
        return QXResult::Ok;
    }
    QXResult GetVersionString(std::wstring& version) override {
        version = L"0";
        return QXResult::Ok;
    }
    QXResult GetCommonActivity(std::shared_ptr<IQXApplicationActivity>&) override {
        return QXResult::NotAvailable;
    }
    QXResult GetPlatformActivity(std::shared_ptr<IQXApplicationActivity>&) override {
        return QXResult::NotAvailable;
    }
    QXResult GetApplicationClient(std::shared_ptr<IQXApplicationClient>&) override {
        return QXResult::NotAvailable;
    }

private:
    QXResult Name(std::wstring& name) {
        name = m_name;
        return QXResult::Ok;
    }
    std::wstring m_name;
};
