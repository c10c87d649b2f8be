#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <string>

// A view that can reload itself in place; the RefreshView action finds it
// by this interface.
class IQXRefreshable : public IQXObject {
public:
    // `arguments` say what to reload; their meaning is the view's own.
    virtual QXResult Refresh(const std::wstring& arguments) = 0;
};
