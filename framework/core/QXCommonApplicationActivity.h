#pragma once

#include "framework/core/IQXAction.h"
#include "framework/core/IQXApplicationService.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The portable activity: registers the framework's services and actions,
// and starts and ends the service manager. The application derives from it
// and fills in the *Application slots.
class QXCommonApplicationActivity : public IQXApplicationActivity {
public:
    using ServiceMaker = std::function<std::shared_ptr<IQXService>()>;
    using ActionMaker = std::function<std::shared_ptr<IQXAction>()>;

    // Hands in the makers of the framework's actions that the core holds.
    QXCommonApplicationActivity();

    QXResult OnCreate() override;
    QXResult OnStart() override;
    QXResult OnResume() override { return QXResult::Ok; }
    QXResult OnPause() override;
    QXResult OnDestroy() override;

    // Framework services that live above the core (the view and theme
    // services of framework/view, the OAuth services of app/photosite) are handed in as makers before
    // OnCreate, under their interface's name; OnCreate makes and registers each in its fixed place and skips
    // a place without a maker.
    void SetServiceMaker(std::string_view interfaceName, ServiceMaker maker);

    // The same for the framework's actions, by their place in the fixed
    // registration order (1 to 16): after the services, OnCreate adds them in
    // the order of their places, each from its maker, and skips an empty
    // place. Each action knows its own name. The core fills places 1 and 11
    // to 15; the view layer hands in the actions that work on views, the
    // theme and the application bar (2 to 10 and 16).
    void SetActionMaker(int place, ActionMaker maker);
    // A maker that makes a new Action.
    template <typename Action> void SetActionMaker(int place) {
        SetActionMaker(place, [] { return std::shared_ptr<IQXAction>(std::make_shared<Action>()); });
    }

private:
    void RegisterFromMaker(std::string_view interfaceName);

    std::map<std::string, ServiceMaker, std::less<>> m_makers;
    std::map<int, ActionMaker> m_actionMakers;
};
