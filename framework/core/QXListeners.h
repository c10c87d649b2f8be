#pragma once

#include "framework/core/IQXEvent.h"
#include "framework/core/QXRect.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>

class IQXView;

// The listener interfaces of the system. A sender fires an event by copying
// the listener list from the event service and calling each entry in order
// on its own thread (see FireEvent in QXEventService.h).

class EQXApplication : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXApplication";
    virtual QXResult OnApplicationStarted() = 0;
    virtual QXResult OnApplicationResized() = 0;
    // True when the desktop is locked or the main window minimised.
    virtual QXResult OnApplicationSuspended(bool suspended) = 0;
    virtual QXResult OnApplicationDestroying() = 0;
};

enum class QXDisplayOrientation : int {
    Landscape = 0,
    Portrait = 1,
    LandscapeFlipped = 2,
    PortraitFlipped = 3
};

class EQXApplicationClient : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXApplicationClient";
    virtual QXResult OnFullScreenChanged(bool fullScreen) = 0;
    virtual QXResult OnClientLayoutChanged() = 0;
    virtual QXResult OnDisplayOrientationChanged(QXDisplayOrientation orientation) = 0;
};

class EQXApplicationCaption : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXApplicationCaption";
    virtual QXResult OnCaptionChanged(const std::wstring& caption) = 0;
};

// A pointer motion of the main window.
class IQXMotionEvent : public IQXObject {
public:
    virtual QXResult GetPosition(QXPoint& position) = 0;
    virtual QXResult GetAction(int& action) = 0;
    virtual QXResult GetButton(int& button) = 0;
};

class EQXApplicationMotion : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXApplicationMotion";
    // A listener that consumes the motion sets `handled`; the sender stops there.
    virtual QXResult OnMotion(const std::shared_ptr<IQXMotionEvent>& motion, bool& handled) = 0;
};

class EQXView : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXView";
    virtual QXResult OnViewCreated(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnViewDestroying(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnViewShown(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnViewDeactivated(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>& view) = 0;
    virtual QXResult OnActiveViewReplaced() = 0;
};

class EQXTheme : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXTheme";
    virtual QXResult OnThemeChanged() = 0;
};

class EQXToolbar : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXToolbar";
    virtual QXResult OnToolbarVisibilityChanged(bool visible) = 0;
};

// Platform notifications. On this desktop a "message" is the toolkit event
// that the main frame or an input hook saw, passed as an opaque pointer to
// the toolkit's event structure.
struct QXPlatformMessage {
    const void* nativeEvent = nullptr;
    int kind = 0;
};

class EQXWinMFCPreTranslateMessage : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXWinMFCPreTranslateMessage";
    virtual QXResult OnPreTranslateMessage(const QXPlatformMessage& message, bool& handled) = 0;
};

class EQXWinMFCHookInputKeyboard : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXWinMFCHookInputKeyboard";
    virtual QXResult OnHookInputKeyboard(const QXPlatformMessage& message, bool& handled) = 0;
};

class EQXWinMFCHookInputMouse : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXWinMFCHookInputMouse";
    virtual QXResult OnHookInputMouse(const QXPlatformMessage& message, bool& handled) = 0;
};

class EQXWinMFCHookGetMessage : public IQXEvent {
public:
    static constexpr const char* kInterfaceName = "EQXWinMFCHookGetMessage";
    virtual QXResult OnHookGetMessage(const QXPlatformMessage& message) = 0;
};
