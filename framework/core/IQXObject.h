#pragma once

// Root of every framework interface and every listener interface.
class IQXObject {
public:
    virtual ~IQXObject() = default;
};
