#pragma once

#include "framework/view/IQXBrowser.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// A browser that keeps the scripts it is asked to run, and calls `onScript`
// (when set) with each, as the events that a real browser's script call lets
// run meanwhile.
class ScriptLog final : public IQXBrowser {
public:
    QXResult SetStartURL(const wchar_t*) override { return QXResult::Ok; }
    QXResult SetBackgroundColor(std::uint8_t, std::uint8_t, std::uint8_t) override { return QXResult::Ok; }
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler>) override { return QXResult::Ok; }
    QXResult Navigate(const wchar_t*) override { return QXResult::Ok; }
    QXResult Reserved1() override { return QXResult::NotImplemented; }
    QXResult GetLocationName(std::wstring&) override { return QXResult::Ok; }
    QXResult GetLocationURL(std::wstring&) override { return QXResult::Ok; }
    QXResult Reserved2() override { return QXResult::NotImplemented; }
    QXResult ExecuteJavaScript(const std::wstring& script) override {
        scripts.push_back(script);
        if (onScript)
            onScript(script);
        return QXResult::Ok;
    }
    QXResult ExecuteJavaScriptWithCallback(const std::wstring& script, std::function<void()>) override {
        return ExecuteJavaScript(script);
    }
    QXResult CallJavaScriptFunction(const std::wstring&,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult>) override {
        return QXResult::Ok;
    }
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring&,
                                                std::function<void(const std::wstring&)>) override {
        return QXResult::Ok;
    }
    // Whether a script that ran holds `text`.
    bool Ran(const std::wstring& text) const {
        for (const auto& script : scripts) {
            if (script.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }
    std::vector<std::wstring> scripts;
    std::function<void(const std::wstring&)> onScript;
};

} // namespace pagetest
