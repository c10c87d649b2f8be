#pragma once

#include "app/album/IQXPhotoBase.h"

#include <mutex>

// The plain record behind every photo object: its account, ids, texts,
// dates, thumbnail URL and the extension of its cached thumbnail. Slots 1
// to 20 read or write their member and give Ok; 21 to 32 give
// NotImplemented. Each object has its own lock, so a worker may fill or
// fetch while the UI thread reads: every member is copied in or out under
// it.
class QXPhotoBase : public IQXPhotoBase {
public:
    QXResult GetAccount(std::shared_ptr<IQXPhotoAccount>& account) override {
        return Get(m_account, account);
    }
    QXResult SetAccount(std::shared_ptr<IQXPhotoAccount> account) override { return Set(m_account, account); }
    QXResult GetAlbumId(std::wstring& id) override { return Get(m_albumId, id); }
    QXResult SetAlbumId(const std::wstring& id) override { return Set(m_albumId, id); }
    QXResult GetId(std::wstring& id) override { return Get(m_id, id); }
    QXResult SetId(const std::wstring& id) override { return Set(m_id, id); }
    QXResult GetTitle(std::wstring& title) override { return Get(m_title, title); }
    QXResult SetTitle(const std::wstring& title) override { return Set(m_title, title); }
    QXResult GetDescription(std::wstring& text) override { return Get(m_description, text); }
    QXResult SetDescription(const std::wstring& text) override { return Set(m_description, text); }
    QXResult GetLinkUrl(std::wstring& url) override { return Get(m_linkUrl, url); }
    QXResult SetLinkUrl(const std::wstring& url) override { return Set(m_linkUrl, url); }
    QXResult GetCreatedTime(QXDateTime& time) override { return Get(m_createdTime, time); }
    QXResult SetCreatedTime(const QXDateTime& time) override { return Set(m_createdTime, time); }
    QXResult GetUpdatedTime(QXDateTime& time) override { return Get(m_updatedTime, time); }
    QXResult SetUpdatedTime(const QXDateTime& time) override { return Set(m_updatedTime, time); }
    QXResult GetTakenTime(QXDateTime& time) override { return Get(m_takenTime, time); }
    QXResult SetTakenTime(const QXDateTime& time) override { return Set(m_takenTime, time); }
    QXResult GetThumbnailUrl(std::wstring& url) override { return Get(m_thumbnailUrl, url); }
    QXResult SetThumbnailUrl(const std::wstring& url) override { return Set(m_thumbnailUrl, url); }

    QXResult GetCacheFolder(LQXPath& folder) override { return QXResult::NotImplemented; }
    QXResult GetThumbnailPath(LQXPath& path) override { return QXResult::NotImplemented; }
    QXResult GetThumbnailSize(int& width, int& height) override { return QXResult::NotImplemented; }
    QXResult SetThumbnailSize(int width, int height) override { return QXResult::NotImplemented; }
    QXResult IsThumbnailCached(bool& cached) override { return QXResult::NotImplemented; }
    QXResult DownloadThumbnail() override { return QXResult::NotImplemented; }
    QXResult GetPreviewPath(LQXPath& path) override { return QXResult::NotImplemented; }
    QXResult GetPreviewSize(int& width, int& height) override { return QXResult::NotImplemented; }
    QXResult SetPreviewSize(int width, int height) override { return QXResult::NotImplemented; }
    QXResult IsPreviewCached(bool& cached) override { return QXResult::NotImplemented; }
    QXResult CreatePreview() override { return QXResult::NotImplemented; }
    QXResult GetOrientation(int& orientation) override { return QXResult::NotImplemented; }

    // The extension, without the dot, of the cached thumbnail file ("jpg",
    // "gif", "png", "bmp"); empty while no file is known.
    std::wstring GetThumbnailExtension() const;
    void SetThumbnailExtension(const std::wstring& extension);

private:
    template <class T> QXResult Get(const T& member, T& out) const {
        std::lock_guard lock(m_lock);
        out = member;
        return QXResult::Ok;
    }
    template <class T> QXResult Set(T& member, const T& value) {
        std::lock_guard lock(m_lock);
        member = value;
        return QXResult::Ok;
    }

    mutable std::mutex m_lock;
    std::shared_ptr<IQXPhotoAccount> m_account;
    std::wstring m_albumId;
    std::wstring m_id;
    std::wstring m_title;
    std::wstring m_description;
    std::wstring m_linkUrl;
    QXDateTime m_createdTime;
    QXDateTime m_updatedTime;
    QXDateTime m_takenTime;
    std::wstring m_thumbnailUrl;
    std::wstring m_thumbnailExtension;
};
