#pragma once

#include "framework/core/QXResult.h"

#include <cstdint>
#include <string>

// The argument texts of the application's pages, as the view builders read
// them: the text after the view name and its '|' in "ShowView(...)" or
// "ReplaceActiveView(...)". Fields are split at every '|' first and then
// each is decoded on its own (SplitActionFields), so a field may hold any
// text once its writer encoded it (MakeActionText). Nothing is trimmed;
// names are compared case-sensitively. The builders never look at whether
// the site, account or album exists: the page deals with that.

// "site|account" (the account's album list) or "site|account|album".
struct QXAlbumViewArguments {
    std::wstring siteName;
    std::wstring accountName;
    std::wstring albumId; // empty for the album list
};
// Ok, or InvalidArgument for any other number of fields.
QXResult ParseAlbumViewArguments(const std::wstring& text, QXAlbumViewArguments& out);

// "site|account|album" or "site|account|album|index": the photo slider and
// the slideshow, which start at the photo of that index (0 without one).
struct QXSlideViewArguments {
    std::wstring siteName;
    std::wstring accountName;
    std::wstring albumId;
    std::uint32_t startIndex = 0;
};
// Ok, or InvalidArgument for any other number of fields and for an index
// field that is not a number (ParseStartIndex).
QXResult ParseSlideViewArguments(const std::wstring& text, QXSlideViewArguments& out);

// The start index: decimal digits only, optionally after one '+' or '-' (a
// '-' negates the value modulo 2^32, so "-1" is 4294967295). False (index
// untouched) for no digits, any other character, or a value past
// 4294967295.
bool ParseStartIndex(const std::wstring& text, std::uint32_t& index);

// Which page of the add-account flow "ShowView(NewAccount|...)" opens.
enum class QXNewAccountPage {
    SiteList,      // "": the photo sites
    OthersList,    // "OthersList": the sites that follow other people
    SubscribeList, // "SubscribeList"
    SignIn,        // "<site>": the site's sign-in (any form for a site without others)
    OthersInput,   // "<site>|Others": the person still to be entered
    OthersPerson,  // "<site>|Others|<user id>|<user name>": a person chosen
    ErrorMessage,  // "<site>|ErrorMessage": a site that allows one account
};

struct QXNewAccountRoute {
    QXNewAccountPage page = QXNewAccountPage::SiteList;
    std::wstring siteName;        // SignIn, OthersInput, OthersPerson
    std::wstring siteDisplayName; // OthersInput, OthersPerson, ErrorMessage
    std::wstring personId;        // OthersPerson
    std::wstring personName;      // OthersPerson
};

// Finds the page for the argument text. A first field that is neither list
// names the site whose unique name equals it (the first such site of the
// photo service, in the service's order). Such a site that has no
// others-site opens its sign-in page whatever follows; one that has one
// opens, by the remaining fields: nothing, its sign-in page; "Others", the
// person input; "Others", an id and a name, that person; "ErrorMessage",
// the error page. Ok with the route, or Failed when no page fits (no such
// site, no photo service, or another form).
QXResult RouteNewAccount(const std::wstring& text, QXNewAccountRoute& route);
