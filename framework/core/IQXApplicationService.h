#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/QXListeners.h"

#include <memory>
#include <string>

// One of the two activities that assemble the application (the portable
// common one and the platform one). Every slot returns Ok when it has
// nothing to do.
class IQXApplicationActivity : public IQXObject {
public:
    virtual QXResult OnCreate() = 0;
    virtual QXResult OnStart() = 0;
    virtual QXResult OnResume() = 0;
    virtual QXResult OnPause() = 0;
    virtual QXResult OnDestroy() = 0;
    virtual QXResult OnCreateApplication() = 0;
    virtual QXResult OnStartApplication() = 0;
    virtual QXResult OnResumeApplication() = 0;
    virtual QXResult OnPostStartApplication() = 0;
    virtual QXResult OnPauseApplication() = 0;
    virtual QXResult OnDestroyApplication() = 0;
};

struct QXSize {
    int width = 0;
    int height = 0;
};

// The main window as the portable code sees it.
class IQXApplicationClient : public IQXObject {
public:
    virtual QXResult Start() = 0;
    virtual QXResult Stop() = 0;
    virtual QXResult UpdateLayout() = 0;
    virtual QXResult IsFullScreen(bool& fullScreen) = 0;
    virtual QXResult SetFullScreen(bool fullScreen) = 0;
    virtual QXResult GetViewSizeDip(QXSize& size) = 0;
    virtual QXResult GetViewSize(QXSize& size) = 0;
    virtual QXResult GetDisplayOrientation(QXDisplayOrientation& orientation) = 0;
};

class IQXApplicationService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXApplicationService";
    virtual QXResult GetApplicationName(std::wstring& name) = 0;
    virtual QXResult GetApplicationDisplayName(std::wstring& name) = 0;
    virtual QXResult GetVendorName(std::wstring& name) = 0;
    virtual QXResult GetVersionString(std::wstring& version) = 0;
    virtual QXResult GetCommonActivity(std::shared_ptr<IQXApplicationActivity>& activity) = 0;
    virtual QXResult GetPlatformActivity(std::shared_ptr<IQXApplicationActivity>& activity) = 0;
    virtual QXResult GetApplicationClient(std::shared_ptr<IQXApplicationClient>& client) = 0;
};

QXResult GetApplicationService(std::shared_ptr<IQXApplicationService>& service);

// The main window of the registered application service; NotAvailable (out
// untouched) without a service or client.
QXResult GetApplicationClient(std::shared_ptr<IQXApplicationClient>& client);

// Whether the main window is full screen; false without a service or client.
bool IsFullScreen();
