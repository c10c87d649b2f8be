#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <string>
#include <vector>

class IQXPhotoService;
class QXTextTemplate;

// What the home page shows of one linked account.
struct QXHomeAccount {
    std::int32_t index = 0; // its place in the photo service's order
    std::wstring uniqueName;
    std::wstring displayName;
    std::wstring siteUniqueName;
    std::wstring siteDisplayName;
    LQXPath picture; // empty when the account has no picture file
    // The display names of the "others" accounts that go with it.
    std::vector<std::wstring> othersDisplayNames;
};

// The accounts of the photo service in its order. An index without an
// account, or whose account has no site, is left out.
std::vector<QXHomeAccount> CollectHomeAccounts(IQXPhotoService& service);

// The home page's snippets are filled here, every value in the form in
// which it can stand in a script: numbers in decimal, texts as complete
// script string literals, names that are not the program's own escaped for
// HTML first (the page puts them into markup), action links built field by
// field and picture addresses fully percent-encoded.

// "js/addPhotoAccounts.js", or in edit mode "js/addEditPhotoAccounts.js".
void FillHomeAccountScript(QXTextTemplate& script, const QXHomeAccount& account, bool editMode);
// "js/addPhotoAccountsComplete.js" (edit mode "js/addEditPhotoAccountsComplete.js").
void FillHomeAccountsCompleteScript(QXTextTemplate& script, bool hasAccount, bool editMode);
// "js/addCreatePhotoAccount.js".
void FillHomeCreateAccountScript(QXTextTemplate& script);
// "js/addFoundUpdate.js": the localised notice with the application's name.
void FillHomeUpdateScript(QXTextTemplate& script, const std::wstring& applicationDisplayName);

// `format` (a localised text such as "A new version of %1% is available.")
// filled with its one argument; the text unchanged when it is not a valid
// format with at most one argument.
std::wstring FormatWithOneArgument(const std::wstring& format, const std::wstring& argument);
