#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"

#include "app/album/QXPhotoContentBound.h"
#include "app/slideshow/win/LQXMFCSleepPreventer.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/core/win/QXWinMFCUpdateService.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "platform/MonitorWatch.h"
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/QXWinMFCMenuService.h"

#include <array>

namespace {

using Frame = std::weak_ptr<platform::MainFrameWindow>;
using Row = QXWinMFCGlimmerboxApplicationActivity::ServiceRow;

template <typename Service> std::shared_ptr<IQXService> Make(const Frame&) {
    return std::make_shared<Service>();
}

// The directory service starts first and stops last; the others start after
// the preference service, in the order of their interface names.
constexpr std::array kServices = {
    Row{IQXDirectoryService::kInterfaceName, Make<QXWinMFCDirectoryService>},
    Row{IQXApplicationBarService::kInterfaceName,
        [](const Frame& frame) -> std::shared_ptr<IQXService> {
            return std::make_shared<QXWinMFCApplicationBarService>(frame.lock());
        }},
    Row{IQXMessageCallbackService::kInterfaceName, Make<QXWinMFCMessageCallbackService>},
    Row{IQXUpdateService::kInterfaceName, Make<QXWinMFCUpdateService>},
    Row{IQXMenuService::kInterfaceName,
        [](const Frame& frame) -> std::shared_ptr<IQXService> {
            return std::make_shared<QXWinMFCMenuService>(frame);
        }},
    Row{IQXHttpClientFactoryService::kInterfaceName, Make<QXWinMFCHttpClientFactoryService>},
    Row{IQXWinMFCHookInputService::kInterfaceName, Make<QXWinMFCHookInputService>},
};

} // namespace

std::span<const Row> QXWinMFCGlimmerboxApplicationActivity::ServiceTable() {
    return kServices;
}

QXResult QXWinMFCGlimmerboxApplicationActivity::OnStart() {
    // Registration results are not looked at: a name filed twice keeps its
    // first service.
    for (const Row& row : kServices)
        (void)GetServiceManager().RegisterService(row.interfaceName, row.make(m_frame));
    // Pages get their browser windows, and canvases their canvas windows,
    // in the main frame; the slideshow keeps the display awake through the
    // desktop.
    InstallWinMFCBrowserView(m_frame);
    InstallWinMFCCanvasView(m_frame);
    InstallSleepPreventer();
    // Downloaded pictures are fitted to the largest monitor; workers read
    // the value the UI thread measured.
    platform::WatchLargestMonitorDimension([](int dimension) { SetLargestMonitorDimension(dimension); });
    return QXResult::Ok;
}
