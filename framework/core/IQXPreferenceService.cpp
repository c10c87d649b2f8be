/*
 * Lets callers read and write single preferences without holding the service. Each helper wraps
 * one service method in a lambda, and WithService has it run on the registered service, so the
 * lookup is not repeated per helper.
 */
#include "framework/core/IQXPreferenceService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetPreferenceService(std::shared_ptr<IQXPreferenceService>& service) {
    return GetTypedService(service);
}

namespace {
// The lambdas passed in capture their caller's arguments by reference, so they must run before the
// helper returns and must not be stored.
template <typename Call> QXResult WithService(Call&& call) {
    return CallService<IQXPreferenceService>(std::forward<Call>(call));
}
} // namespace

QXResult GetPreferenceBoolean(const wchar_t* key, bool& value) {
    return WithService([&](IQXPreferenceService& s) { return s.GetBoolean(key, value); });
}

QXResult SetPreferenceBoolean(const wchar_t* key, bool value) {
    return WithService([&](IQXPreferenceService& s) { return s.SetBoolean(key, value); });
}

QXResult GetPreferenceString(const wchar_t* key, std::wstring& value) {
    return WithService([&](IQXPreferenceService& s) { return s.GetString(key, value); });
}

QXResult SetPreferenceString(const wchar_t* key, const wchar_t* value) {
    return WithService([&](IQXPreferenceService& s) { return s.SetString(key, value); });
}

QXResult GetPreferenceInteger(const wchar_t* key, std::int32_t& value) {
    return WithService([&](IQXPreferenceService& s) { return s.GetInteger(key, value); });
}

QXResult SetPreferenceInteger(const wchar_t* key, std::int32_t value) {
    return WithService([&](IQXPreferenceService& s) { return s.SetInteger(key, value); });
}

QXResult HasTouchUIPreference(bool& exists) {
    // Asks for existence because the value alone cannot tell a stored false from an absent key.
    return WithService(
        [&](IQXPreferenceService& s) { return s.Exists(L"vantile.themeService.enableTouchUI", exists); });
}
