#pragma once

#include "framework/core/IQXApplicationService.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// The portable activity: registers the framework's services and actions,
// and starts and ends the service manager. The application derives from it
// and fills in the *Application slots.
class QXCommonApplicationActivity : public IQXApplicationActivity {
public:
    using ServiceMaker = std::function<std::shared_ptr<IQXService>()>;

    QXResult OnCreate() override;
    QXResult OnStart() override;
    QXResult OnResume() override { return QXResult::Ok; }
    QXResult OnPause() override;
    QXResult OnDestroy() override;

    // Framework services that live above the core (the view and theme
    // services of framework/view) are handed in as makers before OnCreate,
    // under their interface's name; OnCreate makes and registers each in its
    // fixed place and skips a place without a maker.
    void SetServiceMaker(std::string_view interfaceName, ServiceMaker maker);

private:
    void RegisterFromMaker(std::string_view interfaceName);

    std::map<std::string, ServiceMaker, std::less<>> m_makers;
};
