#pragma once

#include "app/photosite/IQXPhotoAccount.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// How long the profile refreshes of one "Remove cache" or "Remove all
// caches" may take together: a request still running then ends as failed.
// Each request is also bounded by the HTTP client's own timeouts.
inline constexpr std::chrono::seconds kQXCacheRemovalBudget{20};

// Clears the caches of `accounts` as the photo service's RemoveCache and
// RemoveAllCaches do, without holding the UI thread: each account's site
// refreshes its profile on a worker thread, all of them within `budget`;
// then, back on the UI thread, every account's cache is cleared (the first
// account without a site ends the walk with False) and `done` is called
// with the result. Called on the UI thread; NotAvailable without the thread
// service (nothing done, `done` not called).
QXResult StartRemovingCaches(std::vector<std::shared_ptr<IQXPhotoAccount>> accounts,
                             std::chrono::milliseconds budget, std::function<void(QXResult)> done);
