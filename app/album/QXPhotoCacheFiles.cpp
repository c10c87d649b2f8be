#include "app/album/QXPhotoCacheFiles.h"

#include "app/album/QXImageFile.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXImageDownload.h"
#include "framework/core/QXImageSize.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

std::mutex g_claimLock;
std::condition_variable g_claimReleased;
std::set<std::wstring> g_claimed;

// The picture's size from its header (a JPEG's as its decoder reads it);
// false when it cannot be read.
bool ReadPictureSize(const LQXPath& path, std::uint32_t& width, std::uint32_t& height) {
    QXPictureHeader header;
    const bool read = ReadPictureHeader(path, header);
    width = header.width;
    height = header.height;
    return read;
}

// Decodes the picture, fits it into bound x bound (never enlarged) and writes
// it to a temporary file beside `target`, which it gives; false when any step
// fails or the written file is past CacheFileByteBound.
bool WriteFittedPicture(const LQXPath& source, const LQXPath& target, const std::wstring& extension,
                        int bound, std::mutex& fitMutex, LQXPath& written) {
    std::lock_guard lock(fitMutex);
    // Decoded straight at the fitted size: a large JPEG at the decoder's
    // nearest covering scale.
    std::shared_ptr<LQXCVImage> fitted;
    if (!LoadImageFileAtSize(
            source,
            [bound](const cv::Size& upright) {
                return upright.width <= bound && upright.height <= bound
                           ? upright
                           : FitPictureIntoBox(upright, bound, bound);
            },
            fitted, false))
        return false;
    written = MakeUniqueSiblingPath(target, L"___fit___");
    const cv::Mat& picture = fitted->m_image;
    if (!written.ReplaceExtension(extension) || !fitted->Save(written) ||
        !IsWithinCacheFileByteBound(written, static_cast<std::uint32_t>(picture.cols),
                                    static_cast<std::uint32_t>(picture.rows))) {
        (void)written.RemoveFile(); // a partly written or oversized file must not stay
        return false;
    }
    return true;
}

// Makes the cache file `target` from the picture file `source` (see
// StoreDownloadedPicture): kept as it is, moved or copied, when it fits the
// bound and its file is within CacheFileByteBound; decoded and written
// otherwise. `source` stays where it is when `moveSource` is false.
bool StorePicture(const LQXPath& source, bool moveSource, LQXPath& target, std::wstring& extension, int bound,
                  std::mutex& fitMutex) {
    std::uint32_t width = 0, height = 0;
    if (bound <= 0 || !ReadPictureSize(source, width, height))
        return false;
    if (std::max(width, height) <= static_cast<std::uint32_t>(bound) &&
        IsWithinCacheFileByteBound(source, width, height)) {
        if (moveSource)
            return target.ReplaceExtension(extension) && PublishFileNoReplace(source, target);
        LQXPath copy = MakeUniqueSiblingPath(target, L"___tmp___");
        if (source.CopyTo(copy) && target.ReplaceExtension(extension) && PublishFileNoReplace(copy, target))
            return true;
        (void)copy.RemoveFile(); // not published: drop it
        return false;
    }
    // OpenCV writes no GIF here: a fitted GIF is kept as PNG.
    std::wstring written = extension == L"gif" ? L"png" : extension;
    LQXPath fitted;
    if (!WriteFittedPicture(source, target, written, bound, fitMutex, fitted))
        return false;
    if (!target.ReplaceExtension(written) || !PublishFileNoReplace(fitted, target)) {
        (void)fitted.RemoveFile(); // not published: drop it
        return false;
    }
    extension = written;
    return true;
}

} // namespace

std::mutex& ThumbnailFitMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& ContentFitMutex() {
    static std::mutex mutex;
    return mutex;
}

QXCacheFileClaim::QXCacheFileClaim(std::wstring key) : m_key(std::move(key)) {
    std::unique_lock lock(g_claimLock);
    g_claimReleased.wait(lock, [this] { return !g_claimed.count(m_key); });
    g_claimed.insert(m_key);
}

QXCacheFileClaim::~QXCacheFileClaim() {
    {
        std::lock_guard lock(g_claimLock);
        g_claimed.erase(m_key);
    }
    g_claimReleased.notify_all();
}

LQXPath MakeUniqueSiblingPath(const LQXPath& base, const wchar_t* tag) {
    static std::atomic<std::uint64_t> counter{0};
    std::wstring text;
    (void)base.GetString(text); // a path without text gives a relative name that fails later
    // The name does not grow with the base's: beside a file whose name is as
    // long as a name may be there is still room for it.
    const std::size_t slash = text.rfind(L'/');
    text.erase(slash == std::wstring::npos ? 0 : slash + 1);
    text += tag;
    text += std::to_wstring(getpid()) + L"_" + std::to_wstring(counter.fetch_add(1));
    return LQXPath(text);
}

bool PublishFileNoReplace(const LQXPath& from, const LQXPath& to) {
    const char* source = from.GetPath().c_str();
    const char* target = to.GetPath().c_str();
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link never
    // replaces either.
    if (link(source, target) != 0)
        return false;
    (void)from.RemoveFile(); // the published link stays; the temporary name goes
    return true;
}

bool StoreDownloadedPicture(const LQXPath& downloaded, LQXPath& target, std::wstring& extension, int bound,
                            std::mutex& fitMutex) {
    const bool stored = StorePicture(downloaded, true, target, extension, bound, fitMutex);
    (void)downloaded.RemoveFile(); // gone when it was published
    return stored;
}

bool DownloadPictureToCache(const std::wstring& url, LQXPath& target, std::wstring& extension, int bound,
                            std::mutex& fitMutex, bool publicAddressesOnly) {
    extension.clear();
    std::wstring key;
    if (!target.GetString(key))
        return false;
    QXCacheFileClaim claim(key);
    LQXPath downloaded = MakeUniqueSiblingPath(target, L"___tmp___");
    std::wstring kind;
    if (!DownloadImageFile(url, downloaded, kind, {}, publicAddressesOnly)) {
        (void)downloaded.RemoveFile(); // nothing should be there; make sure
        return false;
    }
    if (!StoreDownloadedPicture(downloaded, target, kind, bound, fitMutex))
        return false;
    extension = kind;
    return true;
}

bool StorePictureFileToCache(const LQXPath& file, LQXPath& target, std::wstring& extension, int bound,
                             std::mutex& fitMutex) {
    extension.clear();
    std::wstring key;
    if (!target.GetString(key))
        return false;
    QXImageType type = QXImageType::Unknown;
    {
        std::ifstream in(file.GetPath(), std::ios::binary);
        if (!in || !DetectImageType(in, type))
            return false;
    }
    const wchar_t* kinds[] = {nullptr, L"png", L"jpg", L"gif", L"bmp"};
    const auto index = static_cast<std::size_t>(type);
    if (index >= std::size(kinds) || !kinds[index])
        return false;
    QXCacheFileClaim claim(key);
    std::wstring kind = kinds[index]; // a fitted GIF becomes a PNG
    if (!StorePicture(file, false, target, kind, bound, fitMutex))
        return false;
    extension = kind;
    return true;
}
