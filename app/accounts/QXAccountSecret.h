#pragma once

#include "framework/core/QXResult.h"

#include <string>

// The per-user secret under which the tokens of the account files are
// enciphered: 32 random bytes as 64 hexadecimal digits, made the first time
// a token is written. A copy of the account files without it cannot be read
// back. Where it is kept, looked at in this order:
//  1. the key file in the user's own folder (mode 0600), when there is one:
//     a secret once kept there stays there, so nobody's tokens are lost;
//  2. the desktop's keyring (see SetAccountSecretStore), under the user
//     folder's path;
//  3. a new secret goes to the keyring when it answers and takes it; a
//     small note file beside the key file's place then says that the secret
//     lives there. Otherwise the key file is made.
// While the noted keyring does not answer, no new secret is made (that
// would leave the tokens saved before unreadable): reading finds no secret
// and writing fails, until the keyring answers again.
inline constexpr const wchar_t* kQXAccountSecretFileName = L"account-secret";
inline constexpr const char* kQXAccountSecretKeyringNoteName = "account-secret-in-keyring";

// Sets `secret` to the user's secret. With `create`, a missing secret is made
// first. NotFound when there is none (and not `create`); NotAvailable when
// the keyring that keeps it does not answer and `create`; Failed when the
// key file cannot be read or made, or a kept secret is not of the right form
// (it is never overwritten).
QXResult GetAccountSecret(bool create, std::wstring& secret);
