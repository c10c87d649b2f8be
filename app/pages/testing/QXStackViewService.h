/*
 * Answers questions about the open views from `stack`, which the test fills and changes directly.
 * No method here alters it: the calls that would show, replace or leave a view return
 * NotImplemented, so code under test sees the same stack until the test changes it. Captions given
 * to SetCaption are collected in `captions` for the test to read.
 */
#pragma once

#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A view service that only holds a stack of named views set by the test:
// the active view is the last one, FindView looks from the top down. It
// builds and shows nothing.
class QXStackViewService final : public IQXViewService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXStackViewService";
        return QXResult::Ok;
    }

    QXResult RegisterViewBuilder(std::shared_ptr<IQXViewBuilder>) override {
        return QXResult::NotImplemented;
    }
    QXResult ShowView(const std::wstring&, const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetActiveView(std::shared_ptr<IQXView>& view) override {
        // With no views the answer is False and `view` is not written.
        if (stack.empty())
            return QXResult::False;
        view = stack.back().second;
        return QXResult::Ok;
    }
    QXResult ReplaceActiveView(const std::wstring&, const std::wstring&) override {
        return QXResult::NotImplemented;
    }
    QXResult PreviousView() override { return QXResult::NotImplemented; }
    QXResult CanGoBack(bool& can) override {
        // The bottom view has nothing below it to go back to: one entry gives false, two give
        // true.
        can = stack.size() > 1;
        return QXResult::Ok;
    }
    QXResult ReturnRootView() override { return QXResult::NotImplemented; }
    QXResult FindView(const std::wstring& name, std::shared_ptr<IQXView>& view) override {
        // Starting at the top matters when a name occurs twice: with Album, Slider, Album the last
        // entry is found.
        for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry)
            if (entry->first == name) {
                view = entry->second;
                break;
            }
        // Also Ok when no entry has the name; `view` is then untouched, so a caller can tell only
        // by passing in a null pointer and testing it.
        return QXResult::Ok;
    }
    QXResult SetCaption(const std::shared_ptr<IQXView>& view, const std::wstring& text) override {
        // Appended, not replaced, so repeated captions for one view stay in order. The entry also
        // keeps the view alive as long as this service.
        captions.emplace_back(view, text);
        return QXResult::Ok;
    }
    QXResult StoreCaption(const std::shared_ptr<IQXView>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult PurgeViews() override { return QXResult::Ok; }

    // Bottom first.
    std::vector<std::pair<std::wstring, std::shared_ptr<IQXView>>> stack;
    std::vector<std::pair<std::shared_ptr<IQXView>, std::wstring>> captions;
};
