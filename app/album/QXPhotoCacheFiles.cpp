#include "app/album/QXPhotoCacheFiles.h"

#include "app/album/QXImageFile.h"
#include "app/album/QXPictureFile.h"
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
#include <set>

namespace {

std::mutex g_claimLock;
std::condition_variable g_claimReleased;
std::set<std::wstring> g_claimed;

// Decodes the opened picture, fits it into bound x bound (never enlarged) and
// writes it to a temporary file beside `target`, which it gives; false when
// any step fails or the written file is past CacheFileByteBound.
bool WriteFittedPicture(const LQXPath& source, QXPictureFile& file, const LQXPath& target,
                        const std::wstring& extension, int bound, std::mutex& fitMutex, LQXPath& written) {
    std::lock_guard lock(fitMutex);
    // Decoded straight at the fitted size: a large JPEG at the decoder's
    // nearest covering scale.
    std::shared_ptr<LQXCVImage> fitted;
    if (LoadOpenedPictureAtSize(
            source, file,
            [bound](const cv::Size& upright) {
                return upright.width <= bound && upright.height <= bound
                           ? upright
                           : FitPictureIntoBox(upright, bound, bound);
            },
            fitted, false) != QXWorkOutcome::Done)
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

// Whether the opened picture is kept in the cache as it is: it fits the
// bound, holds its picture and little else (every frame of an animation,
// up to a small tail), and a browser shows it as the program does
// (QXPictureFile::KeepsAsItIs).
bool KeepsAsItIs(QXPictureFile& file, const QXPictureHeader& header, int bound) {
    if (std::max(header.width, header.height) > static_cast<std::uint32_t>(bound))
        return false;
    bool keeps = false;
    return file.KeepsAsItIs(keeps) == QXWorkOutcome::Done && keeps;
}

// Makes the cache file `target` from the picture file `source` (see
// StoreDownloadedPicture): kept as it is, moved or copied, when KeepsAsItIs;
// decoded and written otherwise. `source` stays where it is when
// `moveSource` is false. An empty `extension` is taken from the picture's
// kind. The file is opened once and read only through that descriptor.
bool StorePicture(const LQXPath& source, bool moveSource, LQXPath& target, std::wstring& extension, int bound,
                  std::mutex& fitMutex) {
    QXPictureFile file;
    QXPictureHeader header;
    if (bound <= 0 || !file.Open(source) || file.ReadHeader(header) != QXWorkOutcome::Done)
        return false;
    if (extension.empty()) {
        const wchar_t* kind = ImageTypeExtension(header.type);
        if (!kind)
            return false;
        extension = kind;
    }
    if (KeepsAsItIs(file, header, bound)) {
        if (moveSource)
            return target.ReplaceExtension(extension) && PublishFileNoReplace(source, target);
        LQXPath copy = MakeUniqueSiblingPath(target, L"___tmp___");
        if (file.CopyTo(copy, file.File().Size()) == QXWorkOutcome::Done &&
            target.ReplaceExtension(extension) && PublishFileNoReplace(copy, target))
            return true;
        (void)copy.RemoveFile(); // not published: drop it
        return false;
    }
    // OpenCV writes no GIF here: a fitted GIF is kept as PNG.
    std::wstring written = extension == L"gif" ? L"png" : extension;
    LQXPath fitted;
    if (!WriteFittedPicture(source, file, target, written, bound, fitMutex, fitted))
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
    QXCacheFileClaim claim(key);
    std::wstring kind; // from the file's first bytes; a fitted GIF becomes a PNG
    if (!StorePicture(file, false, target, kind, bound, fitMutex))
        return false;
    extension = kind;
    return true;
}
