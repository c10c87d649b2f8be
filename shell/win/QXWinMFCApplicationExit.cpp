/*
 * Ends a started run in a fixed order, listeners first, then DestroyApplication, whose result
 * becomes the answer.
 */
#include "shell/win/QXWinMFCApplicationExit.h"

#include "framework/core/QXApplicationLifecycle.h"
#include "framework/core/QXEventService.h"

QXResult EndApplication() {
    if (!IsApplicationStarted())
        return QXResult::Ok;
    FireEvent<EQXApplication>([](EQXApplication& listener) { return listener.OnApplicationDestroying(); });
    return DestroyApplication();
}
