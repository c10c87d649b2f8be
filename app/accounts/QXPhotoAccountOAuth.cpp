/*
 * Keeps the tokens of OAuth accounts as secure properties and renews them. GetAccessToken notes
 * which token the calling thread received; after a refused request, RefreshAccessToken compares
 * that note with the stored token and asks the service for a new one only when no other thread has
 * stored one meanwhile. The Facebook account also exchanges its token inside GetAccessToken, once
 * the time in its LastRefreshTime property is a day old. The two free functions at the end write
 * and read the text of that property.
 */
#include "app/accounts/QXPhotoAccountOAuth.h"

#include "app/accounts/QXPhotoAccountOthers.h"
#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuth20Sites.h"

#include <array>
#include <cstdio>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

constexpr const wchar_t* kAccessToken = L"AccessToken";
constexpr const wchar_t* kAccessTokenSecret = L"AccessTokenSecret";
constexpr const wchar_t* kRefreshToken = L"RefreshToken";
constexpr const wchar_t* kLastRefreshTime = L"LastRefreshTime";
constexpr std::array<const wchar_t*, 12> kMonths{L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                 L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

} // namespace

QXResult QXPhotoAccountOAuthBase::SetAccessToken(const std::wstring& token) {
    return SetCData(kAccessToken, token);
}
QXResult QXPhotoAccountOAuthBase::GetAccessToken(std::wstring& token) {
    const QXResult result = GetCData(kAccessToken, token);
    // A failed read notes nothing, so the thread's earlier note, if there is one, stays in place.
    if (result == QXResult::Ok)
        NoteTokenGiven(token);
    return result;
}

// Overwrites the calling thread's earlier note: a refused request is judged by the token the
// thread read last.
void QXPhotoAccountOAuthBase::NoteTokenGiven(const std::wstring& token) {
    std::lock_guard guard(m_givenLock);
    m_given.insert_or_assign(std::this_thread::get_id(), token);
}

// Each note serves once. A second call without a fresh read in between returns false, which sends
// RefreshAccessToken to the service.
bool QXPhotoAccountOAuthBase::TakeTokenGiven(std::wstring& token) {
    std::lock_guard guard(m_givenLock);
    auto found = m_given.find(std::this_thread::get_id());
    if (found == m_given.end())
        return false;
    token = std::move(found->second);
    m_given.erase(found);
    return true;
}

QXResult QXPhotoAccountOAuth10::SetAccessTokenSecret(const std::wstring& secret) {
    return SetCData(kAccessTokenSecret, secret);
}
QXResult QXPhotoAccountOAuth10::GetAccessTokenSecret(std::wstring& secret) {
    return GetCData(kAccessTokenSecret, secret);
}

QXResult QXPhotoAccountOAuth20::SetRefreshToken(const std::wstring& token) {
    return SetCData(kRefreshToken, token);
}
QXResult QXPhotoAccountOAuth20::GetRefreshToken(std::wstring& token) {
    return GetCData(kRefreshToken, token);
}

QXResult QXPhotoAccountOAuth20::RefreshAccessToken(bool& signInRequired) {
    signInRequired = false;
    // Held through the request and the save, so a waiting thread finds the outcome stored. Threads
    // A and B both read "T1"; A renews it to "T2"; B then enters with note "T1", sees "T2" stored
    // and returns without a request.
    std::lock_guard refresh(m_refreshLock);
    std::wstring given, stored;
    if (TakeTokenGiven(given) && GetCData(kAccessToken, stored) == QXResult::Ok && stored != given)
        return QXResult::Ok; // renewed since this thread read its token: the stored one is the new one
    std::wstring refreshToken;
    QXResult result = GetRefreshToken(refreshToken);
    // Only a missing token asks for sign-in here; other failures are returned with signInRequired
    // still false.
    if (result == QXResult::NotFound) {
        signInRequired = true;
        return QXResult::Ok;
    }
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXPhotoSite> site;
    std::wstring siteName;
    std::shared_ptr<IQXOAuth20Service> service;
    if (GetPhotoSite(site) != QXResult::Ok || !site || site->GetUniqueName(siteName) != QXResult::Ok ||
        GetOAuth20Service(service) != QXResult::Ok || !service)
        return QXResult::False;
    // The service may replace refreshToken in the call below, so the old value is kept to compare
    // with.
    const std::wstring previousRefreshToken = refreshToken;
    std::wstring accessToken;
    bool needsSignIn = false;
    result = service->RefreshAccessToken(siteName, refreshToken, accessToken, needsSignIn);
    // Nothing has been stored yet, so both tokens stay as they were. A refusal can come back as Ok
    // with the flag set: callers must check signInRequired as well as the result.
    if (result != QXResult::Ok || needsSignIn) {
        signInRequired = needsSignIn;
        return result;
    }
    (void)SetAccessToken(accessToken); // storing a property always succeeds
    // A service that rotates refresh tokens takes the old one back: keep the
    // new one, or the next renewal would fail.
    if (!refreshToken.empty() && refreshToken != previousRefreshToken)
        (void)SetRefreshToken(refreshToken); // as above
    // The new tokens are already set in the account, so when Save fails the caller sees an error
    // although GetAccessToken now gives the renewed token.
    return Save();
}

QXResult QXPhotoAccountOAuth20::GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) {
    std::shared_ptr<IQXPhotoService> service;
    std::int32_t count = 0;
    if (GetPhotoService(service) != QXResult::Ok || !service ||
        service->GetAccountCount(count) != QXResult::Ok)
        return QXResult::Ok;
    // The count and each account are fetched in separate calls, so the list may shrink in between;
    // an index that no longer exists fails and is skipped.
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        if (service->GetAccount(static_cast<unsigned>(i), account) != QXResult::Ok)
            continue;
        // Owners are matched by object, not by name: an others account held by a different object
        // with the same name is not listed.
        auto others = std::dynamic_pointer_cast<QXPhotoAccountOAuth20Others>(account);
        std::shared_ptr<IQXPhotoAccount> owner;
        if (others && others->GetOwnerAccount(owner) == QXResult::Ok && owner.get() == this)
            accounts.push_back(account);
    }
    return QXResult::Ok;
}

void QXPhotoAccountFacebook::SetClock(Clock clock) {
    // Now reads m_clock under this same lock, so the clock cannot change during an exchange.
    std::lock_guard guard(m_exchangeLock);
    m_clock = std::move(clock);
}

// Call with m_exchangeLock held. It must not lock here, since GetAccessToken already holds that
// mutex and std::mutex is not recursive.
QXDateTime QXPhotoAccountFacebook::Now() {
    if (m_clock)
        return m_clock();
    const auto now = boost::posix_time::second_clock::local_time();
    return now;
}

QXResult QXPhotoAccountFacebook::GetAccessToken(std::wstring& token) {
    // One exchange at a time: a second caller finds the new token stored.
    std::lock_guard exchange(m_exchangeLock);
    QXDateTime last(boost::gregorian::date(1970, 1, 1));
    std::wstring lastText;
    // A missing or unreadable time counts as 1970, which makes the exchange due at once. The reset
    // discards whatever a failed parse left in last.
    if (GetData(kLastRefreshTime, lastText) != QXResult::Ok || !ParseLastRefreshTime(lastText, last))
        last = QXDateTime(boost::gregorian::date(1970, 1, 1));
    const QXDateTime now = Now();
    // With a last exchange at 2016-Mar-07 21:05:09, the stored token is returned up to 21:05:08
    // the next day; from 21:05:09 on it is exchanged.
    if (now < last + boost::posix_time::hours(24)) {
        const QXResult result = GetCData(kAccessToken, token);
        if (result == QXResult::Ok)
            NoteTokenGiven(token);
        return result;
    }
    std::shared_ptr<IQXOAuth20Service> service;
    std::shared_ptr<IQXOAuth20Site> site;
    if (GetOAuth20Service(service) != QXResult::Ok || !service ||
        service->FindSite(L"Facebook", site) != QXResult::Ok)
        return QXResult::NotAvailable;
    auto facebook = std::dynamic_pointer_cast<QXOAuth20SiteFacebook>(site);
    if (!facebook)
        return QXResult::NotAvailable;
    std::wstring stored, longLived;
    (void)GetCData(kAccessToken, stored); // an account without a token exchanges an empty one
    // On failure the old token and time stay stored, so the next call tries again.
    const QXResult result = facebook->ExchangeForLongLivedToken(stored, longLived);
    if (result != QXResult::Ok)
        return result;
    (void)SetAccessToken(longLived); // storing a property always succeeds
    token = longLived;
    NoteTokenGiven(token);
    (void)SetData(kLastRefreshTime, FormatLastRefreshTime(now)); // as above
    std::wstring uniqueName;
    (void)GetUniqueName(uniqueName); // always Ok
    // An account without a name is not saved here; its token and time wait in the properties for a
    // later Save. The token is handed out even if Save fails.
    return uniqueName.empty() ? QXResult::Ok : Save();
}

std::wstring FormatLastRefreshTime(const QXDateTime& time) {
    // Special values such as not-a-date-time have no calendar fields to print.
    if (time.is_special())
        return {};
    const auto date = time.date();
    const auto day = time.time_of_day();
    wchar_t text[32];
    // Months count from 1 and the table from 0: March is 3 and takes entry 2. The text is 20
    // characters for a four-digit year, and fractions of a second are dropped.
    std::swprintf(text, 32, L"%04d-%ls-%02d %02d:%02d:%02d", static_cast<int>(date.year()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.day()),
                  static_cast<int>(day.hours()), static_cast<int>(day.minutes()),
                  static_cast<int>(day.seconds()));
    return text;
}

bool ParseLastRefreshTime(const std::wstring& text, QXDateTime& time) {
    // "YYYY-Mon-DD ..." becomes "YYYY-MM-DD ..." for the numeric reader.
    std::wstring numeric = text;
    // The size check makes text[8] readable. In "2016-Mar-07 21:05:09" both positions hold dashes,
    // "Mar" is entry 2 and becomes "03", giving "2016-03-07 21:05:09". A numeric date has a digit
    // at position 8 and passes through unchanged, as does an unknown month name.
    if (text.size() > 8 && text[4] == L'-' && text[8] == L'-') {
        const std::wstring month = text.substr(5, 3);
        for (std::size_t i = 0; i < kMonths.size(); ++i) {
            if (month == kMonths[i]) {
                wchar_t digits[3];
                std::swprintf(digits, 3, L"%02u", static_cast<unsigned>(i + 1));
                numeric = text.substr(0, 5) + digits + text.substr(8);
                break;
            }
        }
    }
    return ParseDateTime(numeric, time);
}
