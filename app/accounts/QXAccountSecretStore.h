#pragma once

#include "platform/SecretService.h"

#include <memory>
#include <string>

// A keyring that may keep the per-user secret of the account tokens: the
// desktop's Secret Service, or a stand-in of a test. `place` names the user
// folder the secret belongs to.
class IQXAccountSecretStore {
public:
    virtual ~IQXAccountSecretStore() = default;
    virtual platform::SecretAnswer LookUp(const std::string& place, std::string& secret) = 0;
    virtual bool Store(const std::string& place, const std::string& secret) = 0;
};

// The Secret Service of the desktop session, when there is a session bus.
std::shared_ptr<IQXAccountSecretStore> MakeSessionSecretStore();

// The keyring of the whole program; there is none until the application
// sets one (tests run with none unless they bring their own). Setting one
// forgets every secret learnt from the one before.
void SetAccountSecretStore(std::shared_ptr<IQXAccountSecretStore> store);
