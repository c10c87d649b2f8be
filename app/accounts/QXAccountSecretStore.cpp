/*
 * Passes look-ups and stores of the account secret straight to the platform's secret functions. It
 * keeps no state or cache, so each call reaches the platform anew.
 */
#include "app/accounts/QXAccountSecretStore.h"

namespace {

class SecretServiceStore final : public IQXAccountSecretStore {
public:
    platform::SecretAnswer LookUp(const std::string& place, std::string& secret) override {
        return platform::LookUpSecret(place, secret);
    }
    bool Store(const std::string& place, const std::string& secret) override {
        return platform::StoreSecret(place, "Glimmerbox account tokens", secret);
    }
};

} // namespace

std::shared_ptr<IQXAccountSecretStore> MakeSessionSecretStore() {
    return std::make_shared<SecretServiceStore>();
}
