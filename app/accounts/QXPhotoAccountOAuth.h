#pragma once

#include "app/accounts/QXPhotoAccount.h"
#include "framework/core/QXDateTime.h"

#include <functional>
#include <map>
#include <thread>

// An account signed in through OAuth: its access token is a secure property.
// The account remembers which token it last gave each thread, so a thread
// whose request was refused can tell whether the token has been renewed
// since it read it.
class QXPhotoAccountOAuthBase : public QXPhotoAccount {
public:
    QXResult SetAccessToken(const std::wstring& token) override;
    // NotFound when none is stored.
    QXResult GetAccessToken(std::wstring& token) override;

protected:
    void NoteTokenGiven(const std::wstring& token);
    // The token last given to this thread, forgotten here; false when none.
    bool TakeTokenGiven(std::wstring& token);

private:
    std::mutex m_givenLock;
    std::map<std::thread::id, std::wstring> m_given;
};

// OAuth 1.0a (500px, Flickr, Tumblr): adds the token secret.
class QXPhotoAccountOAuth10 : public QXPhotoAccountOAuthBase {
public:
    QXResult SetAccessTokenSecret(const std::wstring& secret) override;
    QXResult GetAccessTokenSecret(std::wstring& secret) override;
};

// OAuth 2.0 (Dropbox, mixi, OneDrive, Picasa): adds the refresh token and
// renews the access token with it, one renewal at a time: threads that meet
// an expired token together wait for the first one's renewal and use its
// token instead of renewing again.
class QXPhotoAccountOAuth20 : public QXPhotoAccountOAuthBase {
public:
    QXResult SetRefreshToken(const std::wstring& token) override;
    QXResult GetRefreshToken(std::wstring& token) override;
    // Ok with signInRequired when there is no refresh token or the service
    // refused it. On a renewal the new tokens are stored and the account
    // saved (Save's result); a failed request keeps the tokens as they were.
    QXResult RefreshAccessToken(bool& signInRequired) override;
    // The photo service's others accounts whose owner is this very account.
    QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) override;

private:
    std::mutex m_refreshLock;
};

// Facebook: the stored token is exchanged for a long-lived one at most once
// a day, when it is asked for.
class QXPhotoAccountFacebook : public QXPhotoAccountOAuth20 {
public:
    // The local time, in whole seconds; a test passes its own clock.
    using Clock = std::function<QXDateTime()>;
    void SetClock(Clock clock);

    QXResult GetAccessToken(std::wstring& token) override;

private:
    QXDateTime Now();

    std::mutex m_exchangeLock;
    Clock m_clock;
};

// The text of "LastRefreshTime": "2016-Mar-07 21:05:09".
std::wstring FormatLastRefreshTime(const QXDateTime& time);
// Reads that form, or "2016-03-07 21:05:09" with an optional fraction.
bool ParseLastRefreshTime(const std::wstring& text, QXDateTime& time);
