/*
 * Gives a class built on the interface passed as template argument a default answer to most calls,
 * so that it overrides just those it can answer. Account calls go through to an inner record. The
 * thumbnail's size is kept by a separate holder, which is handed a way to ask for the thumbnail's
 * path; that path comes from GetThumbnailPath, which the interface has to declare, as it is not
 * declared here.
 */
#pragma once

#include "app/album/QXImageFileSize.h"
#include "app/album/QXPhotoBase.h"

// The base of the local folder and file objects: everything they know comes
// from their path, so only the account is a record of its own. Every other
// operation is NotImplemented here; the two classes answer what they derive
// from the path.
template <class Interface> class QXPhotoFileBase : public Interface {
public:
    explicit QXPhotoFileBase(LQXPath path) : m_path(std::move(path)) {}

    QXResult GetAccount(std::shared_ptr<IQXPhotoAccount>& account) override {
        return m_record.GetAccount(account);
    }
    QXResult SetAccount(std::shared_ptr<IQXPhotoAccount> account) override {
        return m_record.SetAccount(account);
    }
    // From here to GetOrientation the out parameters are left untouched, so a caller that ignores
    // the result reads whatever it put there before.
    QXResult GetAlbumId(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetAlbumId(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetId(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetId(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetTitle(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetTitle(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetDescription(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetDescription(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetLinkUrl(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetLinkUrl(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetCreatedTime(QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult SetCreatedTime(const QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult GetUpdatedTime(QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult SetUpdatedTime(const QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult GetTakenTime(QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult SetTakenTime(const QXDateTime&) override { return QXResult::NotImplemented; }
    QXResult GetThumbnailUrl(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetThumbnailUrl(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetCacheFolder(LQXPath&) override { return QXResult::NotImplemented; }
    QXResult DownloadThumbnail() override { return QXResult::NotImplemented; }
    QXResult GetPreviewPath(LQXPath&) override { return QXResult::NotImplemented; }
    QXResult GetPreviewSize(int&, int&) override { return QXResult::NotImplemented; }
    QXResult SetPreviewSize(int, int) override { return QXResult::NotImplemented; }
    QXResult IsPreviewCached(bool&) override { return QXResult::NotImplemented; }
    QXResult CreatePreview() override { return QXResult::NotImplemented; }
    QXResult GetOrientation(int&) override { return QXResult::NotImplemented; }

    QXResult GetThumbnailSize(int& width, int& height) override {
        // The path goes in as a callback, so the holder can ask for it when it needs it. The
        // this-> is required: the name comes from a base that depends on the template argument,
        // where an unqualified call would not find it.
        return m_thumbnailSize.GetSize(width, height, [this](LQXPath& path) {
            (void)this->GetThumbnailPath(path); // a path that cannot be had leaves the size unknown
        });
    }
    QXResult SetThumbnailSize(int width, int height) override {
        return m_thumbnailSize.SetSize(width, height);
    }

protected:
    // The account, or empty.
    std::shared_ptr<IQXPhotoAccount> Account() {
        std::shared_ptr<IQXPhotoAccount> account;
        (void)m_record.GetAccount(account); // always Ok
        // The caller gets its own shared pointer, so the account stays alive while in use even if
        // SetAccount replaces it meanwhile.
        return account;
    }

    // Const, so an object stands for one path all its life; another path needs another object.
    const LQXPath m_path;
    // A member and not a base, so its other calls do not answer for this object.
    QXPhotoBase m_record;
    ImageFileSize m_thumbnailSize;
};
