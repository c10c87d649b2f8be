#pragma once

#include "framework/core/QXResult.h"

#include <string>

// The per-user secret under which the tokens of the account files are
// enciphered. It lives in a key file in the user's own folder (mode 0600),
// made with 32 random bytes the first time a token is written; a copy of the
// account files without that key file cannot be read back.
inline constexpr const wchar_t* kQXAccountSecretFileName = L"account-secret";

// Sets `secret` to the user's secret (64 hexadecimal digits). With `create`,
// a missing key file is made first. NotFound without a key file (and
// without `create`), Failed when the file cannot be read or made, or does
// not hold a secret of the right form (it is never overwritten).
QXResult GetAccountSecret(bool create, std::wstring& secret);
