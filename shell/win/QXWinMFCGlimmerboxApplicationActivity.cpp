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

// Registered in this order: directory, application bar, message callbacks,
// update, menu, HTTP client factory, input hooks. Each joins as it is built.
// Then pages get their browser windows, and canvases their canvas windows,
// in the main frame, the slideshow keeps the display awake through the
// desktop, and the photo cache learns the size of the monitors.
QXResult QXWinMFCGlimmerboxApplicationActivity::OnStart() {
    // Registration results are not looked at: a name filed twice keeps its
    // first service.
    auto& manager = GetServiceManager();
    (void)manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>());
    (void)manager.RegisterService<IQXApplicationBarService>(
        std::make_shared<QXWinMFCApplicationBarService>(m_frame.lock()));
    (void)manager.RegisterService<IQXMessageCallbackService>(
        std::make_shared<QXWinMFCMessageCallbackService>());
    (void)manager.RegisterService<IQXUpdateService>(std::make_shared<QXWinMFCUpdateService>());
    (void)manager.RegisterService<IQXMenuService>(std::make_shared<QXWinMFCMenuService>(m_frame));
    (void)manager.RegisterService<IQXHttpClientFactoryService>(
        std::make_shared<QXWinMFCHttpClientFactoryService>());
    (void)manager.RegisterService<IQXWinMFCHookInputService>(std::make_shared<QXWinMFCHookInputService>());
    InstallWinMFCBrowserView(m_frame);
    InstallWinMFCCanvasView(m_frame);
    InstallSleepPreventer();
    // Downloaded pictures are fitted to the largest monitor; workers read
    // the value the UI thread measured.
    platform::WatchLargestMonitorDimension([](int dimension) { SetLargestMonitorDimension(dimension); });
    return QXResult::Ok;
}
