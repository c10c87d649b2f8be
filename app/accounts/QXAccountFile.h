#pragma once

#include "app/accounts/QXPhotoAccount.h"

#include <libxml/tree.h>

#include <cstdint>

// The account files. "account.xml" holds an own account: UniqueName,
// DisplayName, LinkURL and PhotoSiteUniqueName, then a Data element per
// plain property and a CData element per secure one (each with its key
// attribute), both in key order. A CData text is the value enciphered under
// the user's secret, as lower-case hexadecimal. "account_others.xml" holds
// another person's account seen through an own one.

// Writes "account.xml" (replaced in one step). False when the site name is
// empty or an identity element cannot be made; Failed when there are secure
// properties and the user's secret cannot be had (nothing is ever written
// in clear). A property that cannot be written is left out. The sealed
// properties (those this run could not decipher) are written as they were
// read, unless a property of the same key replaced them.
QXResult WriteAccountFile(const QXAccountFields& fields, const LQXPath& file);

// Writes "account_others.xml": the person's identity, "Others|" and the
// owner's site name, and the owner's unique name. False when the unique
// name, display name, owner site or owner name is empty.
QXResult WriteOthersAccountFile(const QXAccountFields& person, const std::wstring& ownerSite,
                                const std::wstring& ownerName, const LQXPath& file);

// The largest account file that is read: a few tokens (each within the
// bound of a token answer, enciphered) and the account's fields fit many
// times over. A larger file is left as it is, unread, with a message.
inline constexpr std::uintmax_t kQXMaxAccountFileBytes = 1024 * 1024;

// Reads one account file into a new account of its site (own or others, by
// the PhotoSiteUniqueName text). Ok with an account, or Ok without one for
// a legacy site (whose folders are deleted) or an others file with an
// identity left empty; False for a file that is missing or unreadable;
// otherwise the failure of finding the site, the owner or making the
// account. Secure properties that cannot be deciphered with the user's
// secret read as missing (the account then asks for a sign-in again) but
// are kept sealed, so that no save of this run loses them.
QXResult LoadAccountFile(const LQXPath& file, std::shared_ptr<IQXPhotoAccount>& account);

// Deciphers a secure property's stored text with the user's secret (none is
// made); false when there is no secret or it does not decipher the text.
bool OpenSealedProperty(const std::wstring& stored, std::wstring& plain);
