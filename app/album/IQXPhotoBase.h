#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>

class IQXPhotoAccount;

// One album or photo of an account as pages and the slideshow see it: its
// texts and dates, and where its thumbnail, preview and picture lie on disk.
// Operations a class does not support give NotImplemented and leave their
// outs as they were. Made with make_shared; shared by pointer. Objects may
// be read on the UI thread while workers fetch their files.
class IQXPhotoBase : public IQXObject {
public:
    virtual QXResult GetAccount(std::shared_ptr<IQXPhotoAccount>& account) = 0;
    virtual QXResult SetAccount(std::shared_ptr<IQXPhotoAccount> account) = 0;
    // The id of the album holding the object (empty for albums of the list).
    virtual QXResult GetAlbumId(std::wstring& id) = 0;
    virtual QXResult SetAlbumId(const std::wstring& id) = 0;
    // The object's own id at its site.
    virtual QXResult GetId(std::wstring& id) = 0;
    virtual QXResult SetId(const std::wstring& id) = 0;
    virtual QXResult GetTitle(std::wstring& title) = 0;
    virtual QXResult SetTitle(const std::wstring& title) = 0;
    virtual QXResult GetDescription(std::wstring& description) = 0;
    virtual QXResult SetDescription(const std::wstring& description) = 0;
    virtual QXResult GetLinkUrl(std::wstring& url) = 0;
    virtual QXResult SetLinkUrl(const std::wstring& url) = 0;
    // Date-times are not-a-date-time while unknown.
    virtual QXResult GetCreatedTime(QXDateTime& time) = 0;
    virtual QXResult SetCreatedTime(const QXDateTime& time) = 0;
    virtual QXResult GetUpdatedTime(QXDateTime& time) = 0;
    virtual QXResult SetUpdatedTime(const QXDateTime& time) = 0;
    virtual QXResult GetTakenTime(QXDateTime& time) = 0;
    virtual QXResult SetTakenTime(const QXDateTime& time) = 0;
    virtual QXResult GetThumbnailUrl(std::wstring& url) = 0;
    virtual QXResult SetThumbnailUrl(const std::wstring& url) = 0;
    virtual QXResult GetCacheFolder(LQXPath& folder) = 0;
    // The thumbnail: at most 300 pixels on its longer side once cached.
    virtual QXResult GetThumbnailPath(LQXPath& path) = 0;
    virtual QXResult GetThumbnailSize(int& width, int& height) = 0;
    virtual QXResult SetThumbnailSize(int width, int height) = 0;
    virtual QXResult IsThumbnailCached(bool& cached) = 0;
    virtual QXResult DownloadThumbnail() = 0;
    // The preview: a still smaller picture some local files carry.
    virtual QXResult GetPreviewPath(LQXPath& path) = 0;
    virtual QXResult GetPreviewSize(int& width, int& height) = 0;
    virtual QXResult SetPreviewSize(int width, int height) = 0;
    virtual QXResult IsPreviewCached(bool& cached) = 0;
    virtual QXResult CreatePreview() = 0;
    // The EXIF orientation, 0 when unknown.
    virtual QXResult GetOrientation(int& orientation) = 0;
};
