#pragma once

#include "app/accounts/QXAccountSecretStore.h"

#include <map>
#include <string>

namespace accounttesting {

// A keyring of the tests: what it holds per place, how it answers, and what
// it was asked.
class StandInKeyring final : public IQXAccountSecretStore {
public:
    platform::SecretAnswer LookUp(const std::string& place, std::string& secret) override {
        ++lookUps;
        if (!answering)
            return platform::SecretAnswer::Unavailable;
        auto held = secrets.find(place);
        if (held == secrets.end())
            return platform::SecretAnswer::Absent;
        secret = held->second;
        return platform::SecretAnswer::Found;
    }
    bool Store(const std::string& place, const std::string& secret) override {
        if (!answering || !taking)
            return false;
        secrets[place] = secret;
        return true;
    }

    std::map<std::string, std::string> secrets;
    bool answering = true;
    bool taking = true;
    int lookUps = 0;
};

} // namespace accounttesting
