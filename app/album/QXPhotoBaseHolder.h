/*
 * Wraps a ready cache object in whatever interface a web class has to offer, so that the class
 * gets the record and the cache operations without a second base class. A call enters through
 * Interface, goes straight to the same operation of m_base and comes back with its result and out
 * values as they are. The holder keeps its state in m_base and adds no lock or check of its own.
 * Because m_base is a separate object, its own code does not see what a derived class overrides
 * here.
 */
#pragma once

#include "app/album/QXPhotoBaseCache.h"

// The base of the web album and photo classes: it holds a QXPhotoBaseCache
// (not as a base class) and hands every operation of IQXPhotoBase to it
// unchanged; a class overrides what it answers itself.
template <class Interface> class QXPhotoBaseHolder : public Interface {
public:
    QXResult GetAccount(std::shared_ptr<IQXPhotoAccount>& account) override {
        return m_base.GetAccount(account);
    }
    QXResult SetAccount(std::shared_ptr<IQXPhotoAccount> account) override {
        return m_base.SetAccount(account);
    }
    QXResult GetAlbumId(std::wstring& id) override { return m_base.GetAlbumId(id); }
    QXResult SetAlbumId(const std::wstring& id) override { return m_base.SetAlbumId(id); }
    QXResult GetId(std::wstring& id) override { return m_base.GetId(id); }
    QXResult SetId(const std::wstring& id) override { return m_base.SetId(id); }
    QXResult GetTitle(std::wstring& title) override { return m_base.GetTitle(title); }
    QXResult SetTitle(const std::wstring& title) override { return m_base.SetTitle(title); }
    QXResult GetDescription(std::wstring& text) override { return m_base.GetDescription(text); }
    QXResult SetDescription(const std::wstring& text) override { return m_base.SetDescription(text); }
    QXResult GetLinkUrl(std::wstring& url) override { return m_base.GetLinkUrl(url); }
    QXResult SetLinkUrl(const std::wstring& url) override { return m_base.SetLinkUrl(url); }
    QXResult GetCreatedTime(QXDateTime& time) override { return m_base.GetCreatedTime(time); }
    QXResult SetCreatedTime(const QXDateTime& time) override { return m_base.SetCreatedTime(time); }
    QXResult GetUpdatedTime(QXDateTime& time) override { return m_base.GetUpdatedTime(time); }
    QXResult SetUpdatedTime(const QXDateTime& time) override { return m_base.SetUpdatedTime(time); }
    QXResult GetTakenTime(QXDateTime& time) override { return m_base.GetTakenTime(time); }
    QXResult SetTakenTime(const QXDateTime& time) override { return m_base.SetTakenTime(time); }
    QXResult GetThumbnailUrl(std::wstring& url) override { return m_base.GetThumbnailUrl(url); }
    QXResult SetThumbnailUrl(const std::wstring& url) override { return m_base.SetThumbnailUrl(url); }
    QXResult GetCacheFolder(LQXPath& folder) override { return m_base.GetCacheFolder(folder); }
    QXResult GetThumbnailPath(LQXPath& path) override { return m_base.GetThumbnailPath(path); }
    QXResult GetThumbnailSize(int& width, int& height) override {
        return m_base.GetThumbnailSize(width, height);
    }
    QXResult SetThumbnailSize(int width, int height) override {
        return m_base.SetThumbnailSize(width, height);
    }
    // A probe also changes m_base: it keeps the extension found, and GetThumbnailPath gives an
    // empty path until a probe or a download has set one.
    QXResult IsThumbnailCached(bool& cached) override { return m_base.IsThumbnailCached(cached); }
    // This is the road for an item's thumbnail; a class whose thumbnail is an album's cover has to
    // override it and call DownloadThumbnailAs on m_base.
    QXResult DownloadThumbnail() override { return m_base.DownloadThumbnail(); }
    QXResult GetPreviewPath(LQXPath& path) override { return m_base.GetPreviewPath(path); }
    QXResult GetPreviewSize(int& width, int& height) override { return m_base.GetPreviewSize(width, height); }
    QXResult SetPreviewSize(int width, int height) override { return m_base.SetPreviewSize(width, height); }
    QXResult IsPreviewCached(bool& cached) override { return m_base.IsPreviewCached(cached); }
    // Ok comes from a base that makes no file here, so it is no sign that a preview exists.
    QXResult CreatePreview() override { return m_base.CreatePreview(); }
    QXResult GetOrientation(int& orientation) override { return m_base.GetOrientation(orientation); }

protected:
    // Protected so that a derived class reaches the operations the holder does not pass on, such
    // as GetCacheFilePath or ProbeCacheFile.
    QXPhotoBaseCache m_base;
};
