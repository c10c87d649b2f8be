#pragma once

#include "framework/view/IQXViewBuilder.h"

#include <memory>
#include <string>
#include <vector>

// The application's view builders: every page, and the slideshow, is opened
// by name through one of them ("ShowView(<name>|<arguments>)"). Each checks
// its argument text (QXViewArguments.h) and makes a new page; a builder
// keeps no state and no reference to what it made.
//
// Results: Ok with the view; InvalidArgument (no view) for a wrong number of
// fields; Failed (no view) for a "NewAccount" form that opens no page.
// UI thread.

// A builder that answers to one fixed view name.
class QXNamedViewBuilder : public IQXViewBuilder {
public:
    explicit QXNamedViewBuilder(const wchar_t* viewName) : m_viewName(viewName) {}
    QXResult GetName(std::wstring& name) override {
        name = m_viewName;
        return QXResult::Ok;
    }

private:
    const wchar_t* m_viewName;
};

#define QX_DECLARE_VIEW_BUILDER(Class, ViewName)                                                             \
    class Class final : public QXNamedViewBuilder {                                                          \
    public:                                                                                                  \
        static constexpr const wchar_t* kViewName = ViewName;                                                \
        Class() : QXNamedViewBuilder(kViewName) {}                                                           \
        QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override;        \
    }

// Arguments ignored.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderAbout, L"About");
// See RouteNewAccount.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderNewAccount, L"NewAccount");
// "Edit" (exactly) opens the home page in its edit mode; anything else in
// its normal mode.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderHome, L"Home");
// Arguments ignored.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderSetting, L"Setting");
// ParseAlbumViewArguments.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderPhotoAlbum, L"PhotoAlbum");
// ParseSlideViewArguments.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderPhotoSlider, L"PhotoSlider");
// ParseSlideViewArguments.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderPhotoSlideshow, L"PhotoSlideshow");
// Arguments ignored.
QX_DECLARE_VIEW_BUILDER(QXViewBuilderSettingTheme, L"SettingTheme");
QX_DECLARE_VIEW_BUILDER(QXViewBuilderSettingSlideshow, L"SettingSlideshow");
QX_DECLARE_VIEW_BUILDER(QXViewBuilderSettingSlideshowFilter, L"SettingSlideshowFilter");
QX_DECLARE_VIEW_BUILDER(QXViewBuilderSettingSlideshowTransition, L"SettingSlideshowTransition");
// The whole argument text, '|' included and nothing decoded, is the
// message's locale file (see QXMessageView).
QX_DECLARE_VIEW_BUILDER(QXViewBuilderMessage, L"Message");

#undef QX_DECLARE_VIEW_BUILDER

// The twelve builders, in the order in which the application registers them.
std::vector<std::shared_ptr<IQXViewBuilder>> MakeGlimmerboxViewBuilders();
