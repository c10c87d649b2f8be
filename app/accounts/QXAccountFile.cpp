/*
 * Turns accounts into small XML documents and back again. Both writers build the whole document in
 * memory and pass it to one last step, which refuses a text too large to be read back. Loading
 * looks at the size first and then at the single site name, which alone decides the way: a legacy
 * name has its folders deleted, a name that starts with "Others|" is tied to an owner found
 * through the photo service, and any other name fills an account object made by its site. Secure
 * values pass through the user's secret, which only the writing of an own account asks to have
 * made.
 */
#include "app/accounts/QXAccountFile.h"

#include "app/accounts/QXAccountFolders.h"
#include "app/accounts/QXAccountSecret.h"
#include "app/album/QXLocalPaths.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXAtRestCipher.h"
#include "framework/core/QXXml.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

// LoadAccountFile cuts this prefix off with substr(7), the length of "Others|", so a change of the
// text needs a change there too. "Others|Picasa" gives the site "Picasa".
constexpr const wchar_t* kOthersPrefix = L"Others|";
// These are compared with the whole site name, so "Others|Instagram" is not caught here and is
// read as an others account. Adding a name means that loading an account file of that site deletes
// the site's folders.
constexpr std::array<const wchar_t*, 3> kLegacySites{L"WinOneDrive", L"WinDropbox", L"Instagram"};

// Stops at the first element that cannot be made. Both writers then return before saving, so half
// an identity does not reach the disk.
bool AddIdentity(xmlNode* root, const std::wstring& uniqueName, const std::wstring& displayName,
                 const std::wstring& linkURL, const std::wstring& siteName) {
    return AddXMLElement(root, L"UniqueName", uniqueName) &&
           AddXMLElement(root, L"DisplayName", displayName) && AddXMLElement(root, L"LinkURL", linkURL) &&
           AddXMLElement(root, L"PhotoSiteUniqueName", siteName);
}

// A property without its key would make ReadOwnAccount stop there and miss those after it, so a
// node whose attribute cannot be added is taken out again.
void AddProperty(xmlNode* root, const wchar_t* element, const std::wstring& key, const std::wstring& text) {
    xmlNode* node = AddXMLElement(root, element, text);
    if (node && !AddXMLAttribute(node, L"key", key)) {
        // xmlFreeNode does not detach the node; without this the document would still point to
        // freed memory.
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
}

// Writes the file, unless it would be larger than an account file that is
// read back: the file as it was then stays.
QXResult Save(QXXMLDocumentPtr& document, const LQXPath& file) {
    // The text is made only to learn its length and is freed unused. If libxml2 cannot make it,
    // size stays 0 and the check below fails the save.
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document.get(), &text, &size, "UTF-8", 1);
    xmlFree(text);
    // The bound is inclusive, as in LoadAccountFile: 1048576 bytes are saved and can be read back,
    // 1048577 are refused before the file is touched.
    if (size <= 0 || static_cast<std::uintmax_t>(size) > kQXMaxAccountFileBytes)
        return QXResult::Failed;
    return SaveXMLDocument(document.get(), file) ? QXResult::Ok : QXResult::False;
}

// Deletes the folders of a site the program no longer offers.
void PurgeLegacySite(const std::wstring& siteName) {
    // Only whether the service can be had matters here: without it nothing is deleted.
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) != QXResult::Ok || !directories)
        return;
    const std::wstring name = AccountFolderName(siteName);
    LQXPath photos, accounts;
    if (GetPhotosFolder(photos) == QXResult::Ok && photos.IsDirectory()) {
        LQXPath folder = photos;
        // The order of the conditions matters: if Append fails, folder may still name the whole
        // photos folder, and the removal must not be reached with that.
        if (folder.Append(name) && folder.IsDirectory())
            (void)RemoveFolderInside(folder, photos); // gone or not, loading goes on
    }
    if (GetAccountsFolder(accounts) && accounts.IsDirectory()) {
        LQXPath folder = accounts;
        if (folder.Append(name) && folder.IsDirectory())
            (void)RemoveFolderInside(folder, accounts); // as above
    }
}

// Hands back the service too, because ReadOthersAccount needs it to look up the owner. After Ok
// both pointers are set; an unknown site gives Failed, whatever code the service answered.
QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXPhotoService>& service,
                  std::shared_ptr<IQXPhotoSite>& site) {
    const QXResult result = GetPhotoService(service);
    if (result != QXResult::Ok)
        return result;
    if (!service)
        return QXResult::Failed;
    if (service->FindSite(siteName, site) != QXResult::Ok || !site)
        return QXResult::Failed;
    return QXResult::Ok;
}

// Calls `take` with each child element of `element` and its text (an
// unreadable text reads as empty), in document order, until it gives false.
template <typename Take> void ForEachChildElement(xmlNode* element, Take&& take) {
    for (xmlNode* child = element->children; child; child = child->next) {
        // Comments and the white space between elements are siblings as well and carry no field.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Made anew for each child, so that an unreadable text cannot take over the text of the
        // element before it.
        std::wstring text;
        (void)GetXMLText(child, text); // an unreadable text reads as empty
        if (!take(child, text))
            return;
    }
}

// The site makes the account and so chooses its class; the elements are then set on it one by one,
// and unknown ones are passed over. The out pointer is assigned only at the end, so a failure
// leaves it as it was.
QXResult ReadOwnAccount(xmlNode* element, const std::wstring& siteName,
                        std::shared_ptr<IQXPhotoAccount>& out) {
    std::shared_ptr<IQXPhotoService> service;
    std::shared_ptr<IQXPhotoSite> site;
    QXResult result = FindSite(siteName, service, site);
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXPhotoAccount> account;
    result = site->CreateAccount(account);
    if (result != QXResult::Ok)
        return result;
    if (!account)
        return QXResult::Failed;
    // Null if the site's account is not a QXPhotoAccount; an undecipherable text then has nowhere
    // to be kept and is dropped.
    auto own = std::dynamic_pointer_cast<QXPhotoAccount>(account);
    std::wstring secret;
    // The secret is fetched at the first CData element and at most once, even if that fails: three
    // CData elements cause one attempt, a file without them none.
    bool haveSecret = false, secretAsked = false;
    ForEachChildElement(element, [&](xmlNode* child, const std::wstring& text) {
        QXResult set = QXResult::Ok;
        if (IsXMLNameEqual(child, L"UniqueName"))
            set = account->SetUniqueName(text);
        else if (IsXMLNameEqual(child, L"DisplayName"))
            set = account->SetDisplayName(text);
        else if (IsXMLNameEqual(child, L"LinkURL"))
            set = account->SetLinkURL(text);
        else if (IsXMLNameEqual(child, L"PhotoSiteUniqueName"))
            set = account->SetPhotoSiteUniqueName(text);
        else if (IsXMLNameEqual(child, L"Data") || IsXMLNameEqual(child, L"CData")) {
            std::wstring key;
            if (!GetXMLAttribute(child, L"key", key))
                return false;
            if (IsXMLNameEqual(child, L"Data")) {
                set = account->SetData(key, text);
            } else {
                if (!secretAsked) {
                    secretAsked = true;
                    // Passing false asks only for an existing secret, since one made now could not
                    // decipher a text written earlier.
                    haveSecret = GetAccountSecret(false, secret) == QXResult::Ok;
                }
                std::wstring plain;
                // Without the secret, or under another user's, the token is
                // missing: the account asks for a sign-in again, and the
                // stored text stays for the saves of this run.
                if (haveSecret && DecryptString(secret, text, plain))
                    set = account->SetCData(key, plain);
                else if (own)
                    own->KeepSealed(key, text);
            }
        }
        (void)set; // the account's setters store whatever they are given
        return true;
    });
    out = account;
    return QXResult::Ok;
}

QXResult ReadOthersAccount(xmlNode* element, const std::wstring& siteName,
                           std::shared_ptr<IQXPhotoAccount>& out) {
    std::shared_ptr<IQXPhotoService> service;
    std::shared_ptr<IQXPhotoSite> site;
    QXResult result = FindSite(siteName, service, site);
    if (result != QXResult::Ok)
        return result;
    std::wstring uniqueName, displayName, linkURL, ownerName;
    ForEachChildElement(element, [&](xmlNode* child, const std::wstring& text) {
        if (IsXMLNameEqual(child, L"UniqueName"))
            uniqueName = text;
        else if (IsXMLNameEqual(child, L"DisplayName"))
            displayName = text;
        else if (IsXMLNameEqual(child, L"LinkURL"))
            linkURL = text;
        else if (IsXMLNameEqual(child, L"OthersAccountUniqueName"))
            ownerName = text;
        return true;
    });
    // The link is not demanded: a person without one is still complete.
    if (uniqueName.empty() || displayName.empty() || ownerName.empty())
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoAccount> owner;
    // The owner is sought under the site name without its prefix, as both belong to the same site.
    // If the service does not find the owner, that result ends the load, so the owner has to be
    // known before this file is read.
    result = service->FindAccount(siteName, ownerName, owner);
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
    result = site->CreateOthersSite(others);
    if (result != QXResult::Ok)
        return result;
    if (!others || !owner)
        return QXResult::Failed;
    std::shared_ptr<IQXPhotoAccount> account;
    result = others->CreateAccount(uniqueName, displayName, linkURL, owner, account);
    if (result != QXResult::Ok)
        return result;
    if (!account)
        return QXResult::Failed;
    out = account;
    return QXResult::Ok;
}

} // namespace

QXResult WriteAccountFile(const QXAccountFields& fields, const LQXPath& file) {
    if (fields.siteName.empty())
        return QXResult::False;
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    if (!NewXMLDocument(L"Account", document, root) ||
        !AddIdentity(root, fields.uniqueName, fields.displayName, fields.linkURL, fields.siteName))
        return QXResult::False;
    for (const auto& [key, value] : fields.data)
        AddProperty(root, L"Data", key, value);
    // Starts with the texts that could not be deciphered and lays the current values over them.
    // With A and B sealed and B set anew, A is written as it was read and B freshly enciphered.
    QXAccountProperties stored = fields.sealed;
    if (!fields.cdata.empty()) {
        std::wstring secret;
        // Reached only if there are secure values, so an account without them causes no secret to
        // be made. A failure returns before Save, and the existing file stays.
        if (GetAccountSecret(true, secret) != QXResult::Ok)
            return QXResult::Failed;
        for (const auto& [key, value] : fields.cdata) {
            std::wstring text;
            // If enciphering fails, the sealed text under that key goes too: it belongs to a value
            // that was since replaced and would come back at the next load.
            if (EncryptString(secret, value, text))
                stored.insert_or_assign(key, text);
            else
                stored.erase(key);
        }
    }
    for (const auto& [key, text] : stored)
        AddProperty(root, L"CData", key, text);
    return Save(document, file);
}

QXResult WriteOthersAccountFile(const QXAccountFields& person, const std::wstring& ownerSite,
                                const std::wstring& ownerName, const LQXPath& file) {
    if (person.uniqueName.empty() || person.displayName.empty() || ownerSite.empty() || ownerName.empty())
        return QXResult::False;
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    // Only the identity is written; the person's data, cdata and sealed properties are left aside.
    // The prefix in the site name is what sends the file to ReadOthersAccount later.
    if (!NewXMLDocument(L"Account", document, root) ||
        !AddIdentity(root, person.uniqueName, person.displayName, person.linkURL,
                     kOthersPrefix + ownerSite) ||
        !AddXMLElement(root, L"OthersAccountUniqueName", ownerName))
        return QXResult::False;
    return Save(document, file);
}

QXResult LoadAccountFile(const LQXPath& file, std::shared_ptr<IQXPhotoAccount>& account) {
    QXXMLDocumentPtr document;
    std::vector<xmlNode*> nodes;
    if (!file.Exists())
        return QXResult::False;
    std::error_code error;
    // Asked of the file system before parsing, so an oversized file costs no memory. The
    // error_code form reports a file that vanished after Exists() instead of throwing.
    const auto size = std::filesystem::file_size(file.GetPath(), error);
    if (error || size > kQXMaxAccountFileBytes) {
        std::fprintf(stderr, "glimmerbox: the account file %s is %s; it was not read\n",
                     file.GetPath().c_str(), error ? "unreadable" : "larger than an account file can be");
        return QXResult::False;
    }
    if (!ReadXMLFile(file, document) ||
        !SelectXMLNodes(document.get(), L"/Account/PhotoSiteUniqueName", nodes) || nodes.size() != 1 ||
        !IsXMLNameEqual(nodes[0], L"PhotoSiteUniqueName"))
        return QXResult::False;
    // The first child must be a text node, so an empty element, or one that begins with a comment,
    // counts as unreadable.
    xmlNode* first = nodes[0]->children;
    std::wstring siteName;
    if (!first || first->type != XML_TEXT_NODE || !XMLStringToWide(first->content, siteName) ||
        siteName.empty())
        return QXResult::False;
    for (const wchar_t* legacy : kLegacySites) {
        if (siteName == legacy) {
            PurgeLegacySite(siteName);
            return QXResult::Ok;
        }
    }
    if (!SelectXMLNodes(document.get(), L"/Account", nodes))
        return QXResult::False;
    for (xmlNode* node : nodes) {
        if (!IsXMLNameEqual(node, L"Account"))
            continue;
        // Searching backwards from position 0 can match only at the start, so this is a plain test
        // for the prefix.
        if (siteName.rfind(kOthersPrefix, 0) == 0)
            return ReadOthersAccount(node, siteName.substr(7), account);
        return ReadOwnAccount(node, siteName, account);
    }
    return QXResult::False;
}

// Fetches the secret anew at each call; without one, deciphering is not tried and plain stays as
// it was.
bool OpenSealedProperty(const std::wstring& stored, std::wstring& plain) {
    std::wstring secret;
    return GetAccountSecret(false, secret) == QXResult::Ok && DecryptString(secret, stored, plain);
}
