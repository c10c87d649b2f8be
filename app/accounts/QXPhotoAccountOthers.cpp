/*
 * Represents another person's account by keeping that person's name and link itself and passing
 * site and token calls to the owner it holds. The owner's site name, read once at construction,
 * places the account's folder and goes into its file. Without an owner, the forwarded calls and
 * the file write return an error or False.
 */
#include "app/accounts/QXPhotoAccountOthers.h"

#include "app/accounts/QXAccountFile.h"
#include "app/accounts/QXAccountFolders.h"
#include "app/photosite/IQXPhotoSite.h"

QXPhotoAccountOAuth20Others::QXPhotoAccountOAuth20Others(const std::wstring& userId,
                                                         const std::wstring& displayName,
                                                         const std::wstring& linkURL,
                                                         std::shared_ptr<IQXPhotoAccount> owner)
    : m_owner(std::move(owner)) {
    (void)SetUniqueName(userId);       // storing a field always succeeds
    (void)SetDisplayName(displayName); // as above
    (void)SetLinkURL(linkURL);         // as above
    std::shared_ptr<IQXPhotoSite> site;
    if (m_owner && m_owner->GetPhotoSite(site) == QXResult::Ok && site)
        (void)site->GetUniqueName(m_ownerSite); // left empty, the account cannot be saved
}

QXResult QXPhotoAccountOAuth20Others::GetData(const std::wstring&, std::wstring&) {
    return QXResult::NotImplemented;
}
QXResult QXPhotoAccountOAuth20Others::SetData(const std::wstring&, const std::wstring&) {
    return QXResult::NotImplemented;
}
QXResult QXPhotoAccountOAuth20Others::GetCData(const std::wstring&, std::wstring&) {
    return QXResult::NotImplemented;
}
// The inherited token methods store through SetCData, so they would fail on this class; that is
// why each of them is overridden below to forward to the owner.
QXResult QXPhotoAccountOAuth20Others::SetCData(const std::wstring&, const std::wstring&) {
    return QXResult::NotImplemented;
}

QXResult QXPhotoAccountOAuth20Others::GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) {
    return m_owner ? m_owner->GetPhotoSite(site) : QXResult::False;
}

QXResult QXPhotoAccountOAuth20Others::AppendRelativeFolder(LQXPath& path) {
    // Only the owner's site and this person's name form the folder; the owner's own name is not
    // part of it.
    std::wstring name;
    (void)GetUniqueName(name); // always Ok
    return AppendAccountFolders(path, m_ownerSite, name) ? QXResult::Ok : QXResult::False;
}

// Leaves the list untouched, so removing an account of this kind removes just that one.
QXResult QXPhotoAccountOAuth20Others::GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) {
    return QXResult::Ok;
}

QXResult QXPhotoAccountOAuth20Others::SetAccessToken(const std::wstring& token) {
    return m_owner ? m_owner->SetAccessToken(token) : QXResult::NullArgument;
}
// The owner runs its own override and notes the token for the calling thread. RefreshAccessToken
// must go to the same owner, because that is where the note is kept.
QXResult QXPhotoAccountOAuth20Others::GetAccessToken(std::wstring& token) {
    return m_owner ? m_owner->GetAccessToken(token) : QXResult::NullArgument;
}
QXResult QXPhotoAccountOAuth20Others::SetRefreshToken(const std::wstring& token) {
    return m_owner ? m_owner->SetRefreshToken(token) : QXResult::NullArgument;
}
QXResult QXPhotoAccountOAuth20Others::GetRefreshToken(std::wstring& token) {
    return m_owner ? m_owner->GetRefreshToken(token) : QXResult::NullArgument;
}
QXResult QXPhotoAccountOAuth20Others::RefreshAccessToken(bool& signInRequired) {
    return m_owner ? m_owner->RefreshAccessToken(signInRequired) : QXResult::NullArgument;
}

QXResult QXPhotoAccountOAuth20Others::GetOwnerAccount(std::shared_ptr<IQXPhotoAccount>& owner) {
    // Assigned before the check, so the caller's pointer is cleared when there is no owner.
    owner = m_owner;
    return m_owner ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAccountOAuth20Others::WriteFile(const LQXPath& file) {
    // The owner's name is asked for at every write, unlike its site name, which stays as it was at
    // construction.
    std::wstring ownerName;
    if (!m_owner || m_owner->GetUniqueName(ownerName) != QXResult::Ok)
        return QXResult::False;
    return WriteOthersAccountFile(CopyFields(), m_ownerSite, ownerName, file);
}
