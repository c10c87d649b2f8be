/*
 * Serves code that needs a photo service from a single account fixed at construction. GetAccount
 * and FindAccount hand out the same object that a test reaches through `account`, so changes made
 * to it there are seen on both sides. No method changes the service's own members, so calls may
 * come in any order.
 */
#pragma once

// A photo service that knows one account of one site (and no sites).

#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"

#include <cstdint>
#include <memory>
#include <string>

// FindAccount finds the account by its site and unique name. Adding and
// removing accounts or caches change nothing and answer `changeAnswer`: some
// tests take them as done (Ok), others as not there (NotImplemented).
class QXOneAccountPhotoService final : public IQXPhotoService {
public:
    // `held` must not be null: FindAccount calls into it once the site matches.
    QXOneAccountPhotoService(std::shared_ptr<QXTestPhotoAccount> held, std::wstring site,
                             QXResult changeAnswer = QXResult::Ok)
        : account(std::move(held)), m_site(std::move(site)), m_changeAnswer(changeAnswer) {}

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"OneAccountPhotoService";
        return QXResult::Ok;
    }
    QXResult GetSiteCount(std::int32_t& count) override {
        count = 0;
        return QXResult::Ok;
    }
    // With a site count of 0, every index is out of range.
    QXResult GetSite(unsigned, std::shared_ptr<IQXPhotoSite>&) override { return QXResult::InvalidArgument; }
    QXResult FindSite(const std::wstring&, std::shared_ptr<IQXPhotoSite>&) override {
        return QXResult::False;
    }
    QXResult GetAccountCount(std::int32_t& count) override {
        count = 1;
        return QXResult::Ok;
    }
    QXResult GetAccount(unsigned index, std::shared_ptr<IQXPhotoAccount>& out) override {
        if (index != 0)
            return QXResult::InvalidArgument;
        out = account;
        return QXResult::Ok;
    }
    QXResult FindAccount(const std::wstring& site, const std::wstring& name,
                         std::shared_ptr<IQXPhotoAccount>& out) override {
        std::wstring unique;
        // The name is asked for only when the site matches, and an account that fails to give it
        // counts as not found; `out` then stays untouched.
        if (site != m_site || account->GetUniqueName(unique) != QXResult::Ok || unique != name)
            return QXResult::InvalidArgument;
        out = account;
        return QXResult::Ok;
    }
    // The account passed in is dropped: even after an Ok the count stays 1.
    QXResult AddAccount(std::shared_ptr<IQXPhotoAccount>) override { return m_changeAnswer; }
    QXResult RemoveCache(const std::wstring&, const std::wstring&) override { return m_changeAnswer; }
    QXResult RemoveAllCaches() override { return m_changeAnswer; }
    QXResult RemoveAccount(const std::wstring&, const std::wstring&, bool) override { return m_changeAnswer; }
    QXResult LoadAccounts() override { return QXResult::Ok; }

    // The pointer cannot be reseated, but the account behind it can still be changed.
    const std::shared_ptr<QXTestPhotoAccount> account;

private:
    std::wstring m_site;
    QXResult m_changeAnswer;
};
