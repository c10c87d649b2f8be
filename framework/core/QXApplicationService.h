/*
 * Ties the lifetime of the application's activities and client to that of the service that hands
 * them out. The three are set once, in the constructor, and none is replaced later. Initialize,
 * Stop and Terminate merely answer Ok, so the parts are given up in the destructor and not at
 * Terminate.
 */
#pragma once

#include "framework/core/IQXApplicationService.h"

// The framework's base of the application service: holds the two activities
// and the application client. The application supplies its names.
class QXApplicationService : public IQXApplicationService {
public:
    // Any of the three may be null: the matching getter then answers NotAvailable and leaves its
    // out pointer alone.
    QXApplicationService(std::shared_ptr<IQXApplicationActivity> commonActivity,
                         std::shared_ptr<IQXApplicationActivity> platformActivity,
                         std::shared_ptr<IQXApplicationClient> client);
    ~QXApplicationService() override;

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult GetCommonActivity(std::shared_ptr<IQXApplicationActivity>& activity) override;
    QXResult GetPlatformActivity(std::shared_ptr<IQXApplicationActivity>& activity) override;
    QXResult GetApplicationClient(std::shared_ptr<IQXApplicationClient>& client) override;

private:
    std::shared_ptr<IQXApplicationActivity> m_commonActivity;
    std::shared_ptr<IQXApplicationActivity> m_platformActivity;
    std::shared_ptr<IQXApplicationClient> m_client;
};
