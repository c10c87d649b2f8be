#pragma once

#include "app/album/IQXPhotoItem.h"
#include "app/album/LQXExif.h"
#include "app/album/QXPhotoFileBase.h"
#include "app/album/QXPhotoFileLooks.h"
#include "app/album/QXPictureFile.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXWorkOutcome.h"

#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>

// A picture file below a local account's root folder, read where it lies.
// Its id and album id are its path and its folder relative to the root
// folder; its date and orientation come from its EXIF data (read once);
// its thumbnail mirrors the account's tree under the photos folder:
//   photos / site / account / relative path of the file
// and its preview (the EXIF thumbnail of a JPEG) lies in the same tree under
// the photos folder's local preview folder. A file the pages are not handed
// as it is gets its shown picture beside its thumbnail.
//
// The file is read first through a look on the photo readers
// (QXPhotoFileLooks.h): its EXIF data for a JPEG, its first block for
// another picture. Until a look at it has answered, no road of this object
// reads it: a file whose reads never answer holds a reader, not the worker
// that asked. The pictures' pass reads the look of a file on a local disk,
// whose reads answer, where it asks (LookAtLocalFile).
class QXPhotoItemFile : public QXPhotoFileBase<IQXPhotoItem>,
                        public std::enable_shared_from_this<QXPhotoItemFile> {
public:
    explicit QXPhotoItemFile(LQXPath file) : QXPhotoFileBase(std::move(file)) {}

    QXResult SetAccount(std::shared_ptr<IQXPhotoAccount> account) override;

    QXResult GetAlbumId(std::wstring& id) override;
    QXResult GetId(std::wstring& id) override;
    QXResult GetTitle(std::wstring& title) override;
    QXResult GetDescription(std::wstring& text) override;
    QXResult GetLinkUrl(std::wstring& url) override;
    // EXIF date taken, else the file's last-write time (UTC); kept after the
    // first success (a worker that reads the EXIF data for anything learns
    // its date). False when neither is known, and while the file has not
    // answered a look. On the UI thread only what a worker learnt (the
    // listing, LearnFileFacts) is told: False before that.
    QXResult GetTakenTime(QXDateTime& time) override;
    // The mirrored thumbnail file; once the file has given no thumbnail
    // (DownloadThumbnail), the theme's fallback picture while no thumbnail
    // file is there and no worker has found the file changed since
    // (IsThumbnailCached, asked by the loader when the album is shown).
    QXResult GetThumbnailPath(LQXPath& path) override;
    // Off the UI thread: whether the thumbnail is there and was made from
    // the photo as it is now (its stamp, see WriteLocalThumbnail): a look
    // at the photo and at the tile's attribute, whose notes (QXTileNotes)
    // tell the tile's size and turn and what the photo's file gives. The UI
    // thread is told what a worker last found (before any did, whether the
    // tile is there).
    QXResult IsThumbnailCached(bool& cached) override;
    // Makes the thumbnail: Ok when made here, False when a current one
    // exists or it cannot be made (a file that is there but gives no
    // picture then shows the fallback picture), or when the file has not
    // answered a look within its wait (the contents loader asks for the
    // look first, AskFirstLook, and makes the thumbnail once it has
    // answered). One made from the photo as it was before goes first.
    QXResult DownloadThumbnail() override;
    QXResult GetPreviewPath(LQXPath& path) override;
    QXResult GetPreviewSize(int& width, int& height) override;
    QXResult SetPreviewSize(int width, int height) override;
    // Off the UI thread: whether the preview is there and carries the
    // photo's time; the UI thread is told what a worker last found.
    QXResult IsPreviewCached(bool& cached) override;
    // Writes the EXIF thumbnail, when there is one, as the preview; Ok.
    QXResult CreatePreview() override;
    // The EXIF turn, as read from the file or kept with its tile; 0 when
    // none is known.
    QXResult GetOrientation(int& orientation) override;

    QXResult GetContentUrl(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetContentUrl(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetContentPath(LQXPath& path) override;
    // NotFound when the file is gone.
    QXResult GetFileSize(std::uint64_t& size) override;
    QXResult SetFileSize(std::uint64_t) override { return QXResult::NotImplemented; }
    QXResult GetContentSize(int& width, int& height) override;
    QXResult SetContentSize(int width, int height) override;
    QXResult IsContentCached(bool& cached) override;
    QXResult DownloadContent() override { return QXResult::NotImplemented; }
    // Looks at the file (CheckPhotoContent); its shown picture, when it
    // needs one, lies at GetShownPicturePath. Ok. Nothing is checked of a
    // file whose reads wait in vain (PhotoFileSilent). The file is named
    // once (a stat) and opened at most once: not at all when the program
    // knows its picture (and its date and turn), and through the file its
    // look opened when the look was asked for the pictures' pass. A tile
    // kept for the photo as it is gets what was learnt in its notes.
    QXResult CheckContent(QXShownPictureWork work) override;
    QXResult GetCheckedContent(QXContentCheck& check) override;
    // Answered once a look at the file has answered; Out while one asked
    // for (by the listing, a road, AskFirstLook) has not.
    QXFirstLook GetFirstLook() override;
    // Asks for a look at the file unless one has answered; False when
    // asked. Where nothing is there to look at the roads find the file
    // gone: Ok. An object not held by a shared pointer cannot be taught
    // by a late answer: it waits for the look as its roads do. For the
    // pictures' pass (`forPicture`) the photo holds the file the look
    // opened until its CheckContent reads it; on a local disk the look is
    // read here, and Ok.
    QXResult AskFirstLook(QXPhotoLookWait& wait, std::function<void()> answered,
                          bool forPicture = false) override;
    // The place of the program's own decode of the file when the pages are
    // not handed the file as it is (CheckPhotoContent): beside the
    // thumbnail, its name with kQXShownPictureSuffix (a name too long for
    // that: its cache name, CacheFileName, with the suffix), which no listed
    // picture file's thumbnail has; its folder is made.
    QXResult GetShownPicturePath(LQXPath& path);

    // The EXIF data of a JPEG file, read at most once by a look at it (its
    // date, when it has one, becomes the taken time); empty for other
    // files or when the file has none. Ok; False, with nothing, when the
    // look did not answer. On the UI thread nothing is read: empty until a
    // worker has read it.
    QXResult GetExif(std::shared_ptr<LQXExif>& exif);

    // The file's modification time, as the listing found it; False before
    // the listing told it (LearnListing) or when it cannot be held.
    QXResult GetCreatedTime(QXDateTime& time) override;

    // The folder's listing: learns what the listing's look at the file
    // (`listed`) tells, its identity and modification time, without reading
    // the file.
    void LearnListing(const struct stat& listed);
    // The listing of an album that groups or sorts by date, after
    // LearnListing: learns the date taken that the picture facts keep for
    // the file as listed, or asks `dates` for a look at it. The modification
    // time stands in for a missing EXIF date, so the pages find both known;
    // a photo whose look does not answer keeps no date taken, and is placed
    // by its modification time. With `readHere` (the photo lies on a local
    // disk) the look is read here, on the listing's worker, as long as reads
    // answer at once; a read that turns slow clears it, and the photos after
    // it are read together by the readers.
    void LearnDateOrAsk(QXPhotoLookWait& dates, bool& readHere);
    // Workers: LearnListing, then a look at the file (waited for), as
    // LearnDateOrAsk learns its date.
    void LearnFileFacts(const struct stat& listed);
    // What a look at the file found: its EXIF data and date taken.
    // With `keepFile`, the file the look opened is held for CheckContent.
    void LearnLook(const QXPhotoLook& look, bool keepFile = false);

private:
    // LearnDateOrAsk's look read on the calling worker (LookAtFileOnLocalDisk):
    // false, reading nothing, where it cannot be; clears `readHere` when
    // the read was slow.
    bool LookHere(bool& readHere);
    // Photos folder (or the preview folder below it), the account's relative
    // folder and the relative text of the file; its parent is made the
    // first time (it is worked out once for the object's account).
    QXResult GetMirrorPath(bool preview, LQXPath& path);

    // Whether the file, as it is now, is the one that gave no thumbnail.
    bool IsStillTheRefusedFile();

    // The file system the file lies on now (a look at its path); false
    // when it cannot be looked at. Workers.
    bool FileSystemNow(dev_t& device) const;
    // Whether the file has answered a look: asks for one when none has,
    // and waits for it (QXPhotoLookWait::Wait). Workers.
    bool FileAnswers();
    // Asks `wait` for a look at the file, `answered` running on a reader
    // once it has answered (after what it found has been learnt, when the
    // object is held by a shared pointer). False, asking nothing, when the
    // file is not there to look at (the roads then find it gone).
    // With `keepFile` the look hands over the file it opened (LearnLook).
    bool AskLook(QXPhotoLookWait& wait, QXPhotoLookAnswer answered, bool keepFile = false);
    // The date taken as known without a read: the EXIF date a look found
    // (not-a-date-time: the file has none, and its modification time, as
    // `modified` or the listing gave it, stands in).
    void LearnTakenTime(const QXDateTime& exifDate, const timespec* modified = nullptr);
    // What the picture facts keep of the file as it is named now (`named`):
    // its date and turn.
    void LearnKnownFacts(const QXFileIdentity& named);
    // Whether the program learnt all its content check and the slider ask
    // of the file as it is named now (its picture, date and turn), which
    // it learns then without a read.
    bool PictureKnown();
    // Opens the file for the content check: the file its look opened when
    // the photo holds it and it is the file as named just now (`named`),
    // otherwise at its path.
    QXWorkOutcome OpenToRead(QXPictureFile& picture, const QXFileIdentity& named);
    // The photo's file opened and read whole into memory, where its file
    // system reads slowly (each read a wait) and the photo is read by more
    // than one road; empty elsewhere, or when it cannot be held.
    std::shared_ptr<const QXReadOnlyFile> ReadWholeWhereSlow();
    // Writes into the attribute of a tile kept for the photo named `named`
    // what was learnt of it, when it does not carry it yet.
    void NoteTile(const QXFileIdentity& named);
    // An answer that teaches this photo what its look found, also after the
    // asker gave up waiting, for as long as the photo is there.
    QXPhotoLookAnswer TeachLook(bool keepFile = false);

    std::mutex m_lock; // the EXIF data, the taken time, the refusal, what workers found, the places
    // The mirrored thumbnail and preview paths once worked out: they follow
    // from the photo's path and its account's folders alone, so a look at a
    // tile needs no look at the folders above it.
    // Kept as their text (empty until worked out): a path object keeps
    // each of its components besides, which a large album would keep for
    // every photo.
    std::string m_thumbnailPlace;
    std::string m_previewPlace;
    // Set when the file gave no thumbnail: the thumbnail path is then the
    // fallback picture until a thumbnail file exists, or until a worker
    // finds the file changed (m_refusedFile: its identity when it failed).
    bool m_cannotBeShown = false;
    QXFileIdentity m_refusedFile;
    // What a worker's IsThumbnailCached last found, which the UI thread is
    // told: no tile, one made from the photo as it is (m_tileFor, its
    // notes written when m_tileNoted; m_tileStamped where the photo cache
    // keeps attributes), or one made from it as it was before.
    enum class TileSeen : unsigned char { Unknown, Missing, Current, OutOfDate };
    TileSeen m_tileSeen = TileSeen::Unknown;
    bool m_tileNoted = false;
    bool m_tileStamped = false;
    QXFileIdentity m_tileFor;
    // The EXIF turn as learnt without the EXIF data (a tile's notes, the
    // picture facts); -1 while unknown.
    int m_turn = -1;
    // What a worker's IsPreviewCached last found, which the UI thread is
    // told: whether the preview was made from the photo as it is.
    bool m_previewCurrent = false;
    // What a worker's IsContentCached last found (the photo was listed, so
    // it is there until a worker finds it gone), which the UI thread is told.
    bool m_contentPresent = true;
    bool m_exifRead = false;
    // A look at the file answered (QXPhotoFileLooks.h); one was asked for.
    bool m_looked = false;
    bool m_lookAsked = false;
    std::shared_ptr<LQXExif> m_exif;
    // The file a look opened for the pictures' pass, until CheckContent
    // reads through it.
    std::shared_ptr<const QXReadOnlyFile> m_lookFile;
    QXDateTime m_takenTime;
    // The file as the listing found it, once it told it, and the file
    // system it lies on.
    bool m_listed = false;
    QXFileIdentity m_listedFile;
    dev_t m_listedDevice = 0;
    ImageFileSize m_previewSize;
    ImageFileSize m_contentSize;
    QXContentCheckRecord m_contentCheck;
};

// Makes the thumbnail file of a local picture unless one exists: the JPEG
// writer for .jpg and .jpeg files, the image library for others. The file
// appears whole or not at all, stamped with the identity of the picture
// file as it was read (an extended attribute of the thumbnail, where the
// file system keeps them). True when made here.
bool MakeLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail);
// The same, telling a file that gives no thumbnail (Failed) from work that
// was stopped (Stopped).
// With `opened`, the source is read through that file (as it was opened,
// or from memory where it holds it) and not opened again.
QXWorkOutcome WriteLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail,
                                  std::shared_ptr<const QXReadOnlyFile> opened = nullptr);
