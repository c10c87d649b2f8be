/*
 * Makes a new page object for each view name the application can open. A builder that needs fields
 * hands its text to the parsers of QXViewArguments.h and passes the result to the page's
 * constructor; the others ignore the text or use it whole. On success the new page replaces
 * whatever the caller's pointer held, and on failure the pointer is cleared, so it holds a view
 * exactly when the result is Ok. MakeGlimmerboxViewBuilders gathers one instance of each builder.
 */
#include "app/pages/QXViewBuilders.h"

#include "app/pages/QXAboutView.h"
#include "app/pages/QXHomeView.h"
#include "app/pages/QXMessageView.h"
#include "app/pages/QXNewAccountErrorMessageView.h"
#include "app/pages/QXNewAccountListViews.h"
#include "app/pages/QXNewAccountOthersListView.h"
#include "app/pages/QXNewAccountOthersView.h"
#include "app/pages/QXNewAccountView.h"
#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/QXPhotoSliderView.h"
#include "app/pages/QXSettingSlideshowViews.h"
#include "app/pages/QXSettingViews.h"
#include "app/pages/QXViewArguments.h"
#include "app/slideshow/QXPhotoSlideshowView.h"

// Each builder checks its arguments first and then makes its page.

namespace {

// The answer to arguments of the wrong form.
QXResult Refused(std::shared_ptr<IQXView>& view) {
    // Drops a view the caller may still hold from an earlier call, so a refusal cannot be taken
    // for a page.
    view.reset();
    return QXResult::InvalidArgument;
}

} // namespace

QXResult QXViewBuilderAbout::CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) {
    view = std::make_shared<QXAboutView>();
    return QXResult::Ok;
}

QXResult QXViewBuilderNewAccount::CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) {
    QXNewAccountRoute route;
    // Every refused route becomes Failed, not InvalidArgument: the text may be well formed and
    // still name a site the photo service does not have.
    if (RouteNewAccount(parameters, route) != QXResult::Ok) {
        view.reset();
        return QXResult::Failed;
    }
    // Each case returns by itself and there is no default, so a page value added to the enum
    // without a case here ends in the Failed answer below the switch.
    switch (route.page) {
    case QXNewAccountPage::SiteList:
        view = std::make_shared<QXNewAccountListView>(QXNewAccountListView::List::Sites);
        return QXResult::Ok;
    case QXNewAccountPage::SubscribeList:
        view = std::make_shared<QXNewAccountListView>(QXNewAccountListView::List::Subscriptions);
        return QXResult::Ok;
    case QXNewAccountPage::OthersList:
        view = std::make_shared<QXNewAccountOthersListView>();
        return QXResult::Ok;
    case QXNewAccountPage::SignIn:
        // Only the unique name is passed on, although the route holds the display name too.
        view = std::make_shared<QXNewAccountView>(route.siteName);
        return QXResult::Ok;
    case QXNewAccountPage::ErrorMessage:
        // The reverse of the sign-in page: this one gets the display name and not the unique name.
        view = std::make_shared<QXNewAccountErrorMessageView>(route.siteDisplayName);
        return QXResult::Ok;
    case QXNewAccountPage::OthersInput:
        view = std::make_shared<QXNewAccountOthersView>(route.siteName, route.siteDisplayName);
        return QXResult::Ok;
    case QXNewAccountPage::OthersPerson:
        // The same class as for OthersInput, through the longer constructor: "<site>|Others" gives
        // a page without a person, and two more fields supply the id and the name.
        view = std::make_shared<QXNewAccountOthersView>(route.siteName, route.siteDisplayName, route.personId,
                                                        route.personName);
        return QXResult::Ok;
    }
    view.reset(); // a route this builder does not know
    return QXResult::Failed;
}

QXResult QXViewBuilderHome::CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) {
    // An exact comparison with the whole text: "edit" and "Edit|x" both open the normal mode.
    view = std::make_shared<QXHomeView>(parameters == L"Edit");
    return QXResult::Ok;
}

QXResult QXViewBuilderSetting::CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) {
    view = std::make_shared<QXSettingView>();
    return QXResult::Ok;
}

QXResult QXViewBuilderPhotoAlbum::CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) {
    QXAlbumViewArguments arguments;
    if (ParseAlbumViewArguments(parameters, arguments) != QXResult::Ok)
        return Refused(view);
    // One class serves both forms: "site|account" arrives with an empty albumId, which stands for
    // the account's album list.
    view = std::make_shared<QXPhotoAlbumView>(arguments.siteName, arguments.accountName, arguments.albumId);
    return QXResult::Ok;
}

QXResult QXViewBuilderPhotoSlider::CreateView(std::shared_ptr<IQXView>& view,
                                              const std::wstring& parameters) {
    QXSlideViewArguments arguments;
    if (ParseSlideViewArguments(parameters, arguments) != QXResult::Ok)
        return Refused(view);
    // The index stays unsigned here, so a field of "-1" reaches the slider as 4294967295, while
    // the slideshow below gets -1 from the same text.
    view = std::make_shared<QXPhotoSliderView>(arguments.siteName, arguments.accountName, arguments.albumId,
                                               arguments.startIndex);
    return QXResult::Ok;
}

QXResult QXViewBuilderPhotoSlideshow::CreateView(std::shared_ptr<IQXView>& view,
                                                 const std::wstring& parameters) {
    QXSlideViewArguments arguments;
    if (ParseSlideViewArguments(parameters, arguments) != QXResult::Ok)
        return Refused(view);
    // The slideshow counts its start in a signed index; a '-' index (taken
    // modulo 2^32) keeps its bits.
    view =
        std::make_shared<QXPhotoSlideshowView>(arguments.siteName, arguments.accountName, arguments.albumId,
                                               static_cast<std::int32_t>(arguments.startIndex));
    return QXResult::Ok;
}

QXResult QXViewBuilderSettingTheme::CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) {
    view = std::make_shared<QXSettingThemeView>();
    return QXResult::Ok;
}

QXResult QXViewBuilderSettingSlideshow::CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) {
    view = std::make_shared<QXSettingSlideshowView>();
    return QXResult::Ok;
}

QXResult QXViewBuilderSettingSlideshowFilter::CreateView(std::shared_ptr<IQXView>& view,
                                                         const std::wstring&) {
    // The filter and transition pages share one class; the Kind value alone tells them apart.
    view = std::make_shared<QXSettingSlideshowChoiceView>(QXSettingSlideshowChoiceView::Kind::Filter);
    return QXResult::Ok;
}

QXResult QXViewBuilderSettingSlideshowTransition::CreateView(std::shared_ptr<IQXView>& view,
                                                             const std::wstring&) {
    view = std::make_shared<QXSettingSlideshowChoiceView>(QXSettingSlideshowChoiceView::Kind::Transition);
    return QXResult::Ok;
}

QXResult QXViewBuilderMessage::CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) {
    // The text skips SplitActionFields, so "a|b" arrives as these three characters and "%7C" stays
    // encoded.
    view = std::make_shared<QXMessageView>(parameters);
    return QXResult::Ok;
}

std::vector<std::shared_ptr<IQXViewBuilder>> MakeGlimmerboxViewBuilders() {
    // Each call makes fresh builder objects. A further builder class is handed out only once it is
    // listed here, and the registration-order test compares names and order exactly, so it has to
    // change along with this list.
    return {
        std::make_shared<QXViewBuilderAbout>(),
        std::make_shared<QXViewBuilderNewAccount>(),
        std::make_shared<QXViewBuilderHome>(),
        std::make_shared<QXViewBuilderSetting>(),
        std::make_shared<QXViewBuilderPhotoAlbum>(),
        std::make_shared<QXViewBuilderPhotoSlider>(),
        std::make_shared<QXViewBuilderPhotoSlideshow>(),
        std::make_shared<QXViewBuilderSettingTheme>(),
        std::make_shared<QXViewBuilderSettingSlideshow>(),
        std::make_shared<QXViewBuilderSettingSlideshowFilter>(),
        std::make_shared<QXViewBuilderSettingSlideshowTransition>(),
        std::make_shared<QXViewBuilderMessage>(),
    };
}
