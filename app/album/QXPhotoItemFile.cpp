#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPhotoItemFileShared.h"

#include "app/album/QXFallbackPicture.h"
#include "app/album/QXImageFile.h"
#include "app/album/QXJpegThumbnail.h"
#include "app/album/QXLocalPaths.h"
#include "app/album/QXMadeFrom.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoCachePaths.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/QXTileNotes.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <tuple>

#include <sys/stat.h>

namespace {

// The extension of the file name, lower-cased in A to Z only, with its dot.
std::wstring LowerExtension(const LQXPath& path) {
    std::wstring name;
    if (!path.GetFileName(name))
        return {};
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension;
}

// What a tile is to the photo whose file is now `photo`.
enum class TileState { Missing, Current, OutOfDate };

// Its stamp names the photo's file as it is, or another; where no
// attributes are kept, its time is the photo's or another. One without a
// stamp where they are kept (made by an earlier version) holds unless the
// photo was written after it, and is stamped now, so a later change with
// its time put back is seen too.
// `notes` gets what a current tile carries after its stamp; `stamped`
// whether the tile's file system keeps its attributes.
TileState LookAtTile(const QXFileIdentity& photo, const LQXPath& tile, std::string& notes, bool& stamped) {
    switch (LookAtMadeFrom(tile, photo, &notes, &stamped)) {
    case QXMadeFrom::Missing:
        return TileState::Missing;
    case QXMadeFrom::Same:
        return TileState::Current;
    case QXMadeFrom::Other:
        return TileState::OutOfDate;
    case QXMadeFrom::Unstamped:
        break;
    }
    struct stat status {};
    if (::stat(tile.GetPath().c_str(), &status) != 0)
        return TileState::Missing;
    if (std::tie(photo.modified.tv_sec, photo.modified.tv_nsec) >
        std::tie(status.st_mtim.tv_sec, status.st_mtim.tv_nsec))
        return TileState::OutOfDate;
    (void)StampMadeFrom(tile, photo); // taken by the rule above again when it cannot be
    return TileState::Current;
}

// A preview carries the photo's stamp and its modification time as its
// own: one whose photo was changed since it was made (with its time put
// back too) is out of date. One of an earlier version, unstamped, goes by
// its time alone.
bool IsPreviewOf(const LQXPath& photo, const LQXPath& preview) {
    QXFileIdentity identity;
    if (!QXFileIdentity::Read(photo, identity))
        return false;
    switch (LookAtMadeFrom(preview, identity)) {
    case QXMadeFrom::Same:
        return true;
    case QXMadeFrom::Missing:
    case QXMadeFrom::Other:
        return false;
    case QXMadeFrom::Unstamped:
        break;
    }
    struct stat status {};
    return ::stat(preview.GetPath().c_str(), &status) == 0 &&
           IsStoredTimeOf(status.st_mtim, identity.modified);
}

bool StampAsPreviewOf(const LQXPath& photo, const LQXPath& preview) {
    QXFileIdentity identity;
    return QXFileIdentity::Read(photo, identity) && MarkMadeFrom(preview, identity);
}

// The path less its last component.
LQXPath ParentOf(const LQXPath& path) {
    LQXPath parent;
    std::wstring text;
    if (path.GetString(text)) {
        std::size_t slash = text.rfind(L'/');
        parent = LQXPath(slash == std::wstring::npos ? std::wstring() : text.substr(0, slash));
    }
    return parent;
}

// `path` with `suffix` put after its whole text.
LQXPath WithSuffix(const LQXPath& path, const std::wstring& suffix) {
    std::wstring text;
    (void)path.GetString(text); // an empty text gives a path no file has
    return LQXPath(text + suffix);
}

// The longest file name a folder holds, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// The name of the shown picture of a file named `name`: the name with the
// shown picture's suffix, or the cache's name of it (no dot, at most 160
// bytes; see CacheFileName) when that would be too long for a folder.
// Either way no listed picture file's thumbnail has it, and no other file's
// shown picture: a listed file's name has a dot.
std::wstring ShownPictureName(const std::wstring& name) {
    const std::wstring shown = name + kQXShownPictureSuffix;
    std::string bytes;
    if (WideStringToUTF8(shown, bytes) && bytes.size() <= kMaxFileNameBytes)
        return shown;
    return CacheFileName(name) + kQXShownPictureSuffix;
}

} // namespace

namespace photoitemfile {

bool IsJpegName(const LQXPath& path) {
    std::wstring extension = LowerExtension(path);
    return extension == L".jpg" || extension == L".jpeg";
}

QXDateTime ModificationTime(const timespec& modified) {
    try {
        using namespace boost::posix_time;
        QXDateTime time = ptime(boost::gregorian::date(1970, 1, 1)) + seconds(modified.tv_sec) +
                          microseconds(modified.tv_nsec / 1000);
        return time.is_special() ? QXDateTime() : time;
    } catch (const std::exception&) {
        return QXDateTime();
    }
}

namespace {

constexpr int kMostLookFilesHeld = 64;
std::atomic<int> g_lookFilesHeld{0};

} // namespace

std::shared_ptr<const QXReadOnlyFile> HoldLookFile(std::shared_ptr<const QXReadOnlyFile> file) {
    if (!file || g_lookFilesHeld.fetch_add(1) >= kMostLookFilesHeld) {
        if (file)
            --g_lookFilesHeld;
        return nullptr;
    }
    const QXReadOnlyFile* held = file.get();
    return std::shared_ptr<const QXReadOnlyFile>(held,
                                                 [file = std::move(file)](const QXReadOnlyFile*) mutable {
                                                     file.reset();
                                                     --g_lookFilesHeld;
                                                 });
}

} // namespace photoitemfile

using photoitemfile::HoldLookFile;
using photoitemfile::IsJpegName;
using photoitemfile::ModificationTime;

namespace {

// The largest photo read into memory where its file system reads slowly
// (the process holds no more than kQXMostFileBytesHeld of them at once).
constexpr std::uint64_t kHeldPhotoBytes = std::uint64_t{32} << 20;

} // namespace

bool MakeLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail) {
    return WriteLocalThumbnail(source, thumbnail) == QXWorkOutcome::Done;
}

QXWorkOutcome WriteLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail,
                                  std::shared_ptr<const QXReadOnlyFile> opened) {
    if (thumbnail.Exists())
        return QXWorkOutcome::Failed;
    QXPictureFile file;
    if (!(opened ? file.Adopt(std::move(opened)) : file.Open(source)))
        return QXWorkOutcome::Failed;
    // The writers choose the format by name: the temporary file keeps the
    // extension after a unique part.
    std::wstring extension = LowerExtension(thumbnail);
    LQXPath unique = MakeUniqueSiblingPath(thumbnail, L"___tmp___");
    LQXPath temporary = WithSuffix(unique, extension.empty() ? L".png" : extension);
    const QXFileIdentity madeFrom = QXFileIdentity::Of(file.File().Status());
    const QXWorkOutcome made =
        IsJpegName(source) ? MakeJpegThumbnail(file, temporary) : MakeThumbnail(file, temporary);
    if (made == QXWorkOutcome::Done) {
        // Marked before it is published, so no tile is ever seen without
        // its stamp where the file system keeps one, or without the photo's
        // time where it keeps none.
        (void)MarkMadeFrom(temporary, madeFrom); // unmarked, it is made again when next looked at
        if (PublishFileNoReplace(temporary, thumbnail))
            return QXWorkOutcome::Done;
    }
    (void)temporary.RemoveFile(); // nothing there when the writer failed
    return made == QXWorkOutcome::Done ? QXWorkOutcome::Failed : made;
}

QXResult QXPhotoItemFile::GetAlbumId(std::wstring& id) {
    auto account = Account();
    if (!account)
        return QXResult::False;
    return GetLocalRelativeText(*account, ParentOf(m_path), id) == QXResult::Ok ? QXResult::Ok
                                                                                : QXResult::False;
}

QXResult QXPhotoItemFile::GetId(std::wstring& id) {
    auto account = Account();
    if (!account)
        return QXResult::False;
    return GetLocalRelativeText(*account, m_path, id) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoItemFile::GetTitle(std::wstring& title) {
    return m_path.GetFileName(title) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoItemFile::GetDescription(std::wstring& text) {
    text.clear();
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetLinkUrl(std::wstring& url) {
    return m_path.GetString(url) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoItemFile::GetExif(std::shared_ptr<LQXExif>& exif) {
    {
        std::lock_guard lock(m_lock);
        if (m_exifRead || !IsJpegName(m_path) || IsUiThread()) {
            exif = m_exif; // the UI thread never waits on the photo's file
            return QXResult::Ok;
        }
    }
    // Read by a look on the photo readers: a file on a share that stops
    // answering holds a reader, not this worker.
    if (!FileAnswers()) {
        exif.reset();
        return QXResult::False;
    }
    std::lock_guard lock(m_lock);
    exif = m_exif;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetTakenTime(QXDateTime& time) {
    {
        std::lock_guard lock(m_lock);
        if (!m_takenTime.is_not_a_date_time()) {
            time = m_takenTime;
            return QXResult::Ok;
        }
    }
    if (IsUiThread())
        return QXResult::False; // not learnt yet: the photo's file is read by workers only
    std::shared_ptr<LQXExif> exif;
    if (GetExif(exif) != QXResult::Ok)
        return QXResult::False; // its file has not answered: not known yet
    {
        // The look that read the EXIF data taught its date (the data kept
        // holds no date any more).
        std::lock_guard lock(m_lock);
        if (!m_takenTime.is_not_a_date_time()) {
            time = m_takenTime;
            return QXResult::Ok;
        }
    }
    QXDateTime found;
    (void)m_path.GetLastWriteTime(found); // stays not-a-date-time when unreadable
    if (found.is_not_a_date_time())
        return QXResult::False;
    std::lock_guard lock(m_lock);
    m_takenTime = found;
    time = found;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetCreatedTime(QXDateTime& time) {
    timespec listed{};
    {
        std::lock_guard lock(m_lock);
        if (!m_listed)
            return QXResult::False;
        listed = m_listedFile.modified;
    }
    const QXDateTime modified = ModificationTime(listed);
    if (modified.is_not_a_date_time())
        return QXResult::False;
    time = modified;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::SetAccount(std::shared_ptr<IQXPhotoAccount> account) {
    {
        std::lock_guard lock(m_lock);
        m_thumbnailPlace.clear(); // worked out anew for this account
        m_previewPlace.clear();
    }
    return QXPhotoFileBase::SetAccount(std::move(account));
}

QXResult QXPhotoItemFile::GetMirrorPath(bool preview, LQXPath& path) {
    {
        std::lock_guard lock(m_lock);
        if (const std::string& place = preview ? m_previewPlace : m_thumbnailPlace; !place.empty()) {
            path = LQXPath::FromNative(place);
            return QXResult::Ok;
        }
    }
    auto account = Account();
    std::wstring relative;
    LQXPath built;
    if (!account || GetLocalRelativeText(*account, m_path, relative) != QXResult::Ok || relative.empty() ||
        !IsPlainRelativePath(relative))
        return QXResult::False;
    // Worked out without a look at the folders: those who write a file
    // there make its folder (MakeFolderInPhotos).
    if (preview) {
        LQXPath relativeFolder;
        std::wstring folderText;
        if (GetPhotosFolder(built, false) != QXResult::Ok || !built.Append(kQXLocalPreviewFolder) ||
            account->AppendRelativeFolder(relativeFolder) != QXResult::Ok ||
            !relativeFolder.GetString(folderText) || folderText.empty() || folderText.front() == L'/' ||
            !IsPlainRelativePath(folderText) || !built.Append(folderText))
            return QXResult::False;
    } else if (GetAccountCacheFolder(*account, built, false) != QXResult::Ok) {
        return QXResult::False;
    }
    if (!built.Append(relative))
        return QXResult::False;
    std::lock_guard lock(m_lock);
    (preview ? m_previewPlace : m_thumbnailPlace) = built.GetPath().native();
    path = built;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetThumbnailPath(LQXPath& path) {
    if (!Account())
        return QXResult::False;
    (void)path.Clear(); // emptied first, as callers expect on failure
    QXResult found = GetMirrorPath(false, path);
    bool refused = false;
    {
        std::lock_guard lock(m_lock);
        refused = m_cannotBeShown;
    }
    LQXPath fallback;
    if (found == QXResult::Ok && refused && !path.Exists() && FindFallbackPicture(fallback))
        path = fallback;
    return found;
}

bool QXPhotoItemFile::IsStillTheRefusedFile() {
    {
        std::lock_guard lock(m_lock);
        if (!m_cannotBeShown || IsUiThread())
            return m_cannotBeShown; // the UI thread keeps what a worker found
    }
    QXFileIdentity now;
    const bool there = QXFileIdentity::Read(m_path, now);
    std::lock_guard lock(m_lock);
    if (!m_cannotBeShown || !there)
        return m_cannotBeShown;
    if (now == m_refusedFile)
        return true;
    m_cannotBeShown = false; // changed since: looked at afresh
    return false;
}

QXResult QXPhotoItemFile::IsThumbnailCached(bool& cached) {
    // A worker asking (the album shown again) sees whether the photo that
    // gave no picture was changed since (copied in whole, a FIFO replaced
    // by a file): then it has no thumbnail yet and is tried again.
    const bool refused = IsStillTheRefusedFile();
    LQXPath path;
    const bool placed = GetThumbnailPath(path) == QXResult::Ok;
    if (IsUiThread()) {
        // The photo is not looked at here: what a worker last found, and
        // before any did, whether the program's own file is there.
        TileSeen seen = TileSeen::Unknown;
        {
            std::lock_guard lock(m_lock);
            seen = m_tileSeen;
        }
        cached = placed && (seen == TileSeen::Unknown ? path.Exists() : seen == TileSeen::Current);
        return QXResult::Ok;
    }
    // A tile made from the photo as it was before (edited in place, or
    // still being copied in when its tile was made) is out of date: the
    // photo has no thumbnail then, and it is made again. A photo that
    // cannot be looked at keeps the tile it has.
    QXFileIdentity photo;
    TileState tile = TileState::Missing;
    std::string notes;
    bool stamped = false;
    if (placed && !refused && QXFileIdentity::Read(m_path, photo))
        tile = LookAtTile(photo, path, notes, stamped);
    else if (placed && path.Exists())
        tile = TileState::Current; // the fallback picture, or a photo gone
    cached = tile == TileState::Current;
    // What a kept tile tells of itself and its photo is known from here
    // on, also to the content check and the UI thread.
    const std::optional<QXTileNotes> told =
        cached && !notes.empty() ? QXTileNotes::Parse(notes) : std::optional<QXTileNotes>();
    bool another = false;
    {
        std::lock_guard lock(m_lock);
        another = !(photo == m_tileFor);
    }
    // The size of the tile: told by it, or read from it again when it may
    // be another than the one whose size is known (taken outside the lock,
    // which the size's path source takes).
    if (told)
        (void)m_thumbnailSize.SetSize(told->width, told->height); // always Ok
    else if (another)
        m_thumbnailSize.ForgetSize();
    if (told)
        KeepPictureFacts(photo, told->photo);
    std::lock_guard lock(m_lock);
    if (tile == TileState::OutOfDate) {
        // The photo changed since its tile was made: what its EXIF data
        // told (its turn) is read again with its new tile.
        m_exif.reset();
        m_exifRead = false;
        m_looked = false; // the next road that reads it asks for a look again
        m_turn = -1;
    }
    m_tileSeen = tile == TileState::Current     ? TileSeen::Current
                 : tile == TileState::OutOfDate ? TileSeen::OutOfDate
                                                : TileSeen::Missing;
    m_tileFor = photo;
    m_tileStamped = cached && stamped && photo.Known();
    m_tileNoted = told.has_value();
    if (told && m_turn < 0)
        m_turn = told->photo.orientation;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::DownloadThumbnail() {
    LQXPath path;
    // Its folder made when it is not there (yet, or any more).
    if (!Account() || GetMirrorPath(false, path) != QXResult::Ok || !MakeFolderInPhotos(ParentOf(path)))
        return QXResult::False;
    if (!FileAnswers())
        return QXResult::False; // its reads wait: tried again at its next showing
    bool outOfDate = false;
    {
        std::lock_guard lock(m_lock);
        outOfDate = m_tileSeen == TileSeen::OutOfDate;
    }
    if (outOfDate)
        (void)path.RemoveFile(); // made from the photo as it was; one left fails the making below
    std::shared_ptr<const QXReadOnlyFile> held = ReadWholeWhereSlow();
    const QXWorkOutcome made = WriteLocalThumbnail(m_path, path, held);
    if (held) {
        // Its picture's check reads the same bytes.
        held = HoldLookFile(std::move(held));
        std::lock_guard lock(m_lock);
        m_lookFile = std::move(held);
    }
    if (made == QXWorkOutcome::Done) {
        std::lock_guard lock(m_lock);
        m_tileSeen = TileSeen::Unknown; // a worker's next look tells what it is
        return QXResult::Ok;
    }
    // A file that is there but gives no picture (empty, damaged, or larger
    // than the program decodes) shows the fallback picture as its thumbnail,
    // so its tile opens the slider like any other. Kept by this object only:
    // the file is tried again when the album is loaded again. Work that was
    // stopped (its page left, the program ending) says nothing of the file:
    // that is told by the work's own outcome, since by now the page may be
    // shown again and no stop be asked any more. The file's identity is
    // kept with the refusal: once it changes, the photo is tried again.
    QXFileIdentity refused;
    if (made == QXWorkOutcome::Failed && !path.Exists() && QXFileIdentity::Read(m_path, refused)) {
        std::lock_guard lock(m_lock);
        m_cannotBeShown = true;
        m_refusedFile = refused;
    }
    return QXResult::False;
}

std::shared_ptr<const QXReadOnlyFile> QXPhotoItemFile::ReadWholeWhereSlow() {
    dev_t device = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_listed)
            return nullptr;
        device = m_listedDevice;
    }
    if (!PhotoFileSystemReadsSlowly(device))
        return nullptr;
    auto file = std::make_shared<QXReadOnlyFile>();
    if (!file->Open(m_path, kQXMaxPictureFileBytes) || !file->HoldInMemory(kHeldPhotoBytes))
        return nullptr; // read as anywhere else
    return file;
}

QXResult QXPhotoItemFile::GetPreviewPath(LQXPath& path) {
    (void)path.Clear(); // emptied first, as callers expect on failure
    return GetMirrorPath(true, path);
}

QXResult QXPhotoItemFile::GetPreviewSize(int& width, int& height) {
    return m_previewSize.GetSize(width, height, [this](LQXPath& path) {
        (void)GetPreviewPath(path); // a path that cannot be had leaves the size unknown
    });
}

QXResult QXPhotoItemFile::SetPreviewSize(int width, int height) {
    return m_previewSize.SetSize(width, height);
}

QXResult QXPhotoItemFile::IsPreviewCached(bool& cached) {
    if (IsUiThread()) {
        // The photo's time is not looked at here: what a worker found.
        std::lock_guard lock(m_lock);
        cached = m_previewCurrent;
        return QXResult::Ok;
    }
    LQXPath path;
    cached = GetPreviewPath(path) == QXResult::Ok && path.Exists() && IsPreviewOf(m_path, path);
    std::lock_guard lock(m_lock);
    m_previewCurrent = cached;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::CreatePreview() {
    std::shared_ptr<LQXExif> exif;
    if (GetExif(exif) != QXResult::Ok)
        return QXResult::Ok; // its file has not answered: no preview yet
    LQXPath path;
    if (GetPreviewPath(path) != QXResult::Ok)
        return QXResult::Ok;
    if (path.Exists()) {
        if (IsPreviewOf(m_path, path))
            return QXResult::Ok;
        (void)path.RemoveFile(); // the photo changed: its old preview goes
    }
    if (!exif ||
        !MakeFolderInPhotos(ParentOf(path))) // not made yet, or gone with an earlier batch's previews
        return QXResult::Ok;
    // Written beside its place and renamed, so a page never shows half of it.
    LQXPath temporary = MakeUniqueSiblingPath(path, L"___tmp___");
    if (!exif->SaveThumbnail(temporary) || !StampAsPreviewOf(m_path, temporary) ||
        !PublishFileNoReplace(temporary, path))
        (void)temporary.RemoveFile(); // gone already when the write failed
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetOrientation(int& orientation) {
    orientation = 0;
    {
        // Learnt without the EXIF data (a tile's notes, the picture facts):
        // nothing to read for it.
        std::lock_guard lock(m_lock);
        if (!m_exifRead && m_turn >= 0) {
            orientation = m_turn;
            return QXResult::Ok;
        }
    }
    std::shared_ptr<LQXExif> exif;
    (void)GetExif(exif); // empty when the file has not answered: 0 then
    if (exif)
        (void)exif->GetOrientation(orientation); // unchanged when absent
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetContentPath(LQXPath& path) {
    path = m_path;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetFileSize(std::uint64_t& size) {
    size = 0;
    if (!m_path.Exists())
        return QXResult::NotFound;
    return m_path.GetFileSize(size) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoItemFile::GetContentSize(int& width, int& height) {
    return m_contentSize.GetSize(width, height, [this](LQXPath& path) { path = m_path; });
}

QXResult QXPhotoItemFile::SetContentSize(int width, int height) {
    return m_contentSize.SetSize(width, height);
}

QXResult QXPhotoItemFile::IsContentCached(bool& cached) {
    if (IsUiThread()) {
        // The photo is not looked at here: it was listed, and a worker's
        // last look tells whether it has gone since.
        std::lock_guard lock(m_lock);
        cached = m_contentPresent;
        return QXResult::Ok;
    }
    cached = m_path.Exists();
    std::lock_guard lock(m_lock);
    m_contentPresent = cached;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::GetShownPicturePath(LQXPath& path) {
    (void)path.Clear(); // emptied first, as callers expect on failure
    LQXPath mirror;
    std::wstring name;
    if (GetMirrorPath(false, mirror) != QXResult::Ok || !mirror.GetFileName(name))
        return QXResult::False;
    LQXPath built = ParentOf(mirror);
    if (!MakeFolderInPhotos(built) || !built.Append(ShownPictureName(name)))
        return QXResult::False;
    path = built;
    return QXResult::Ok;
}

QXResult QXPhotoItemFile::CheckContent(QXShownPictureWork work) {
    bool listed = false;
    {
        std::lock_guard lock(m_lock);
        listed = m_listed;
    }
    const QXShownPicturePlace place = [this](LQXPath& shown) {
        return GetShownPicturePath(shown) == QXResult::Ok;
    };
    // The file is named once (a look at its path), which tells the file
    // system it lies on now too.
    QXFileIdentity named;
    if (!QXFileIdentity::Read(m_path, named)) {
        m_contentCheck.Check(*this, work, place); // gone, or no look at it answers: the check tells which
        return QXResult::Ok;
    }
    // Not read while reads of it (or of its file system, where it lies now)
    // wait in vain.
    if (listed && PhotoFileSilent(m_path, named.device))
        return QXResult::Ok;
    // What the program learnt of the file as it is now needs no read: its
    // date and turn, its picture (QXPictureAtHand). Otherwise it is opened
    // once, or read through the file its look opened.
    LearnKnownFacts(named);
    QXPictureAtHand atHand;
    atHand.named = named;
    atHand.open = [this, &named](QXPictureFile& picture) { return OpenToRead(picture, named); };
    m_contentCheck.Check(*this, work, place, atHand);
    {
        std::lock_guard lock(m_lock);
        m_lookFile.reset(); // read through, or not needed
    }
    NoteTile(named);
    return QXResult::Ok;
}

QXWorkOutcome QXPhotoItemFile::OpenToRead(QXPictureFile& picture, const QXFileIdentity& named) {
    std::shared_ptr<const QXReadOnlyFile> looked;
    {
        std::lock_guard lock(m_lock);
        looked = std::move(m_lookFile);
    }
    // The file its look opened, when it is the file as named just now.
    if (looked && QXFileIdentity::Of(looked->Status()) == named && picture.Adopt(std::move(looked)))
        return QXWorkOutcome::Done;
    return picture.Open(m_path) ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
}

void QXPhotoItemFile::NoteTile(const QXFileIdentity& named) {
    {
        std::lock_guard lock(m_lock);
        if (m_tileSeen != TileSeen::Current || m_tileNoted || !m_tileStamped || !(m_tileFor == named))
            return;
    }
    // All of the photo's file as it is now, as the picture facts know it
    // (its turn too: what the object learnt of it may be of the file as it
    // was), and the tile's size as read from it.
    QXTileNotes notes;
    if (!m_thumbnailSize.GetKnownSize(notes.width, notes.height) || !FindPictureFacts(named, notes.photo))
        return;
    if (!IsJpegName(m_path)) {
        notes.photo.orientationKnown = true; // no EXIF data: no turn
        notes.photo.orientation = 0;
    }
    LQXPath tile;
    if (!IsNotable(notes.photo) || GetMirrorPath(false, tile) != QXResult::Ok)
        return;
    // Beside the stamp the tile has: read at its next look, whatever the
    // program has forgotten by then. A tile that cannot be written keeps
    // its stamp alone, and is read as before.
    if (StampMadeFrom(tile, named, notes.Text())) {
        std::lock_guard lock(m_lock);
        m_tileNoted = true;
    }
}

QXResult QXPhotoItemFile::GetCheckedContent(QXContentCheck& check) {
    check = m_contentCheck.Get();
    return QXResult::Ok;
}
