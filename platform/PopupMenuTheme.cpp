/*
 * Keeps one process-wide theme behind one mutex; each accessor takes the lock once, so a reader
 * never meets a half-written theme.
 */
#include "platform/PopupMenuTheme.h"

#include <mutex>

namespace {

std::mutex& ThemeLock() {
    static std::mutex lock;
    return lock;
}

MenuTheme& CurrentTheme() {
    static MenuTheme theme;
    return theme;
}

} // namespace

MenuTheme GetMenuTheme() {
    std::lock_guard<std::mutex> hold(ThemeLock());
    // The returned copy, font family string included, is made before `hold` releases the lock.
    return CurrentTheme();
}

void StoreMenuTheme(const MenuTheme& theme) {
    std::lock_guard<std::mutex> hold(ThemeLock());
    CurrentTheme() = theme;
}

bool AreCustomMenusEnabled() {
    std::lock_guard<std::mutex> hold(ThemeLock());
    return CurrentTheme().custom;
}

int GetMenuRowHeight() {
    std::lock_guard<std::mutex> hold(ThemeLock());
    return CurrentTheme().itemHeight;
}
