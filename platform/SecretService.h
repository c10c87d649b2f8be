#pragma once

#include <chrono>
#include <string>

namespace platform {

// What the desktop's Secret Service said about one of our secrets.
enum class SecretAnswer {
    Found,       // it holds the secret
    Absent,      // it answered and holds none
    Unavailable, // no bus, no service, a locked keyring, an error or no answer in time
};

// True when the process has a desktop session bus to ask (one is never
// started for us).
bool HasSessionBus();

// Our secrets are items of the session's Secret Service (through libsecret,
// on the bus of DBUS_SESSION_BUS_ADDRESS), one for each `place` (a
// folder of ours), with `label` shown in the desktop's keyring tools. Every
// call gives up after `limit`: the caller is never held longer than that,
// and a keyring that would first ask the user to unlock it counts as
// unavailable (nothing prompts).
inline constexpr std::chrono::milliseconds kSecretServiceLimit{5000};

SecretAnswer LookUpSecret(const std::string& place, std::string& secret,
                          std::chrono::milliseconds limit = kSecretServiceLimit);
// Stores (or replaces) the secret in the default collection; true when the
// Secret Service took it.
bool StoreSecret(const std::string& place, const std::string& label, const std::string& secret,
                 std::chrono::milliseconds limit = kSecretServiceLimit);

} // namespace platform
