#pragma once

#include <string>

// Random identifiers. Both functions may run on any thread at once.

// Sets out to a new random (version 4, RFC 4122 variant) UUID in its
// 36-character form: lower-case hexadecimal digits in groups of 8, 4, 4, 4
// and 12 joined by '-', such as "1b4e28ba-2fa1-4d2e-883f-0016d3cca427".
// True; false (out empty) only when the system gives no random bytes.
bool CreateUUIDString(std::wstring& out);

// Sets out to 16 characters drawn uniformly and independently from a-z, A-Z
// and 0-9 with the system's cryptographic random source (getrandom), fit
// for OAuth nonces. True; false (out empty) only when the system gives no
// random bytes.
bool CreateRandomString(std::wstring& out);
