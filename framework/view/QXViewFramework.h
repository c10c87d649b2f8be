#pragma once

class QXCommonApplicationActivity;

// Hands the framework's view-layer services (the view service and the theme
// service) and actions (those over views, the theme and the application bar)
// to the common activity, which registers them in their places in OnCreate.
// The application's activity calls it when it is made.
void InstallViewFramework(QXCommonApplicationActivity& activity);
