#pragma once

#include "framework/core/IQXApplicationService.h"

// The five steps that bring the application up and down, called on the UI
// thread in this order by the shell. Each step stops at the first activity
// operation that does not answer Ok and returns that result.
QXResult CreateApplication(std::shared_ptr<IQXApplicationService> service);
QXResult StartApplication();
QXResult ResumeApplication();
QXResult PostStartApplication();
QXResult DestroyApplication();

// Whether the resume step has succeeded in this process.
bool IsApplicationStarted();

// For tests only: forget that the application started.
void ResetApplicationStartedForTesting();
