/*
 * Holds what is known of one web photo and brings its picture into the photo cache.
 * DownloadContent fetches from the stored URL, StoreContentFile takes a file already on disk; both
 * pass the same size bound and record the extension they are given back. GetContentPath builds its
 * path from that extension, so one of these or IsContentCached has to succeed before it can name
 * the file. The URL, extension and file size share m_lock, held just while a value is copied.
 */
#include "app/album/QXPhotoItemCache.h"

#include "app/album/QXFitSize.h"
#include "app/album/QXPhotoAddressPolicy.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoContentBound.h"

QXResult QXPhotoItemCache::DownloadThumbnail() {
    std::wstring url;
    // The URL is not passed on: the call counts for its result and for what an override does in
    // it.
    if (GetThumbnailUrl(url) != QXResult::Ok)
        return QXResult::False;
    return m_base.DownloadThumbnailAs(QXAnsweredDownload::Thumbnail);
}

QXResult QXPhotoItemCache::GetContentUrl(std::wstring& url) {
    std::lock_guard lock(m_lock);
    url = m_contentUrl;
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::SetContentUrl(const std::wstring& url) {
    std::lock_guard lock(m_lock);
    m_contentUrl = url;
    return QXResult::Ok;
}

std::wstring QXPhotoItemCache::GetContentExtension() const {
    std::lock_guard lock(m_lock);
    return m_contentExtension;
}

void QXPhotoItemCache::SetContentExtension(const std::wstring& extension) {
    std::lock_guard lock(m_lock);
    m_contentExtension = extension;
}

QXResult QXPhotoItemCache::GetContentPath(LQXPath& path) {
    // GetContentExtension has released m_lock again before the path is built. The mutex is not
    // recursive, so a caller must not hold it here.
    return m_base.GetCacheFilePathWithExtension(QXCacheKind::Content, GetContentExtension(), path);
}

QXResult QXPhotoItemCache::GetFileSize(std::uint64_t& size) {
    std::lock_guard lock(m_lock);
    size = m_fileSize;
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::SetFileSize(std::uint64_t size) {
    std::lock_guard lock(m_lock);
    m_fileSize = size;
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::GetContentSize(int& width, int& height) {
    return m_contentSize.GetSize(
        width, height,
        [this](LQXPath& path) {
            (void)GetContentPath(path); // an empty path leaves the size unknown
        },
        true);
}

QXResult QXPhotoItemCache::SetContentSize(int width, int height) {
    int fittedWidth = width, fittedHeight = height;
    (void)FitSizeToScreen(width, height, GetPhotoContentBound(), fittedWidth, fittedHeight); // else kept
    return m_contentSize.SetSize(fittedWidth, fittedHeight);
}

QXResult QXPhotoItemCache::IsContentCached(bool& cached) {
    std::wstring extension;
    QXResult result = m_base.ProbeCacheFile(QXCacheKind::Content, cached, extension);
    // Stored whatever the result: an empty extension replaces an earlier one, so GetContentPath
    // stops naming a file that is no longer found.
    SetContentExtension(extension);
    return result;
}

QXResult QXPhotoItemCache::DownloadContent() {
    std::wstring url;
    (void)GetContentUrl(url); // always Ok; an empty URL fails in the download
    LQXPath target;
    // This path has no extension yet; the download reports the one it used.
    if (m_base.GetCacheFilePath(QXCacheKind::Content, target) != QXResult::Ok)
        return QXResult::False;
    std::shared_ptr<IQXPhotoAccount> account;
    (void)GetAccount(account); // always Ok; there is one, or there would be no target
    std::wstring extension;
    if (!account || !DownloadPictureToCache(url, target, extension, GetPhotoContentBound(), ContentFitMutex(),
                                            KeepsToPublicAddresses(QXAnsweredDownload::Photo, *account)))
        return QXResult::False;
    // Reached on success alone, so a failed download leaves the earlier extension in place.
    SetContentExtension(extension);
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::GetShownPicturePath(LQXPath& path) {
    LQXPath base;
    std::wstring text;
    if (m_base.GetCacheFilePath(QXCacheKind::Content, base) != QXResult::Ok || !base.GetString(text))
        return QXResult::False;
    // The caller's path is written on success alone; on False it keeps what it held.
    path = LQXPath(text + kQXShownPictureSuffix);
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::CheckContent(QXShownPictureWork work) {
    m_contentCheck.Check(*this, work,
                         [this](LQXPath& place) { return GetShownPicturePath(place) == QXResult::Ok; });
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::GetCheckedContent(QXContentCheck& check) {
    check = m_contentCheck.Get();
    return QXResult::Ok;
}

QXResult QXPhotoItemCache::StoreContentFile(const LQXPath& file) {
    LQXPath target;
    std::wstring extension;
    // The same bound and mutex as in DownloadContent, so both roads into the cache fit pictures
    // alike and take turns.
    if (m_base.GetCacheFilePath(QXCacheKind::Content, target) != QXResult::Ok ||
        !StorePictureFileToCache(file, target, extension, GetPhotoContentBound(), ContentFitMutex()))
        return QXResult::False;
    SetContentExtension(extension);
    return QXResult::Ok;
}
