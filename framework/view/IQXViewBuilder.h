#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>

class IQXView;

// Makes the views of one view name for the view service.
class IQXViewBuilder : public IQXObject {
public:
    // The view name the builder answers to.
    virtual QXResult GetName(std::wstring& name) = 0;
    // Makes a new, not yet created view for `parameters`: the '|'-separated
    // argument text that followed the view name in the action, empty when
    // there was none.
    virtual QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) = 0;
};
