#pragma once

#include "app/pages/QXGlimmerboxApplicationService.h"
#include "framework/core/QXListeners.h"

#include <memory>

// The application service of the desktop program: the application's names
// and the version text, and a theme change repaints the whole main window
// and lays it out again. Made shared: it listens to the theme from its
// Initialize to its Terminate.
class QXWinMFCGlimmerboxApplicationService final
    : public QXGlimmerboxApplicationService,
      public EQXTheme,
      public std::enable_shared_from_this<QXWinMFCGlimmerboxApplicationService> {
public:
    using QXGlimmerboxApplicationService::QXGlimmerboxApplicationService;

    QXResult Initialize() override;
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;
    QXResult GetVersionString(std::wstring& version) override;

    // UI thread.
    QXResult OnThemeChanged() override;
};
