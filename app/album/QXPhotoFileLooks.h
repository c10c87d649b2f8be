#pragma once

#include "app/album/LQXExif.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXReadOnlyFile.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The first read of a local photo's file (a JPEG's EXIF data: its date
// taken, its turn, its embedded thumbnail; the first block of another
// picture) runs on readers of its own, never on the thread that wants it.
// A file whose reads never answer (a cloud placeholder, a dead sub-mount, a
// share whose server went away) then holds one reader, and not the folder's
// listing, a page's thumbnails or the program's end.
//
// A look is keyed by the file system its listing gave (its device) and its
// path: a share mounted afresh at the same path is a new key, however many
// looks are stuck in the old mount. A file with a look under way is not read
// again until that look answers: later asks join it.
//
// The readers take a file system's files in turn from its queue and work
// through them without handing back between files. While its reads answer
// at once one reader does; once a read has taken kQXPhotoSlowRead, more
// join it: kQXPhotoReadersUnproven while none of its reads has answered
// (untried, or silent since it was mounted), kQXPhotoReadersWhileAnswering
// once one has. A read that has gone on past kQXPhotoLookGrace is set
// aside (QXOutsideWaitLedger): it no longer counts against its file system,
// so another reader goes on with the rest of its files. What stays stuck has
// a ceiling: kQXPhotoReadersSetAside reads set aside on a file system, and the
// ledger's ceiling for the process; past those a stuck read stays counted.
//
// Those who ask wait for their looks while the file system answers, and go
// on without a look once it has had no answer from its file system for
// kQXPhotoLookGrace, or once looks at its other files begun after that have
// answered (the photo then keeps its file's time as its date). The grace
// decides only how long an asker waits: the look goes on, and when it
// answers at last, the photo object that asked learns what it found, and
// the picture facts keep the date, so the next listing of the photo has it
// without reading the file again. Readers that find no more work end after
// a second.
struct QXPhotoLook {
    bool opened = false;     // a regular file was opened and read
    QXFileIdentity identity; // the file as its descriptor told it
    // What of a JPEG's EXIF data a photo asks again (its turn, its embedded
    // thumbnail: LQXExif::KeepTurnAndThumbnail), when it has any.
    std::shared_ptr<LQXExif> exif;
    QXDateTime taken; // its EXIF date taken (UTC); not-a-date-time without one
    // The file as the look opened it, for an asker that reads on through
    // it (Ask with keepOpen), so the file is opened once; empty otherwise.
    std::shared_ptr<const QXReadOnlyFile> file;
    // Its date and turn are kept with the picture facts already.
    bool factsKept = false;
};

inline constexpr std::chrono::seconds kQXPhotoLookGrace{3};
inline constexpr unsigned kQXPhotoReadersWhileAnswering = 8;
inline constexpr unsigned kQXPhotoReadersUnproven = 4;
inline constexpr unsigned kQXPhotoReadersSetAside = 4;
// A read that takes this long makes its file system's reading slow: more
// readers join. A local disk answers in microseconds, where readers side by
// side only contend.
inline constexpr std::chrono::milliseconds kQXPhotoSlowRead{5};

using QXPhotoLookAnswer = std::function<void(const QXPhotoLook&)>;

// The looks one caller waits for. Worker threads; the UI thread asks none.
class QXPhotoLookWait {
public:
    QXPhotoLookWait();
    // Withdraws the asks whose looks have not begun.
    ~QXPhotoLookWait();
    QXPhotoLookWait(const QXPhotoLookWait&) = delete;
    QXPhotoLookWait& operator=(const QXPhotoLookWait&) = delete;

    // Asks for a look at `file`, which lies on the file system `device`:
    // `readExif` reads its EXIF data (a JPEG), otherwise its first block.
    // `answered` runs on a reader once the look is done, also after Wait has
    // given it up; it must not throw (for a file read already, it runs
    // before Wait or the next asks begin, on this thread). A look already
    // under way at the file on that file system, asked by anyone, is joined
    // instead of begun again. Asks are handed to the readers together: a few
    // dozen at a time, and those left at Wait. With `keepOpen` the answer
    // holds the opened file (unless the look had begun without), and no
    // other asker's answer does: one road reads through it.
    void Ask(const LQXPath& file, dev_t device, bool readExif, QXPhotoLookAnswer answered,
             bool keepOpen = false);
    // Waits until every look asked has answered, or until those that have
    // not have had no answer from their file systems for kQXPhotoLookGrace,
    // or the calling thread's work is stopped (QXAbortScope). Asks not
    // begun by then are withdrawn. Gives the number of asks that did not
    // answer.
    std::size_t Wait();
    // Hands the asks not yet handed to the readers, without waiting: for
    // an asker that is answered through `answered` alone and never Waits.
    void HandOver();

private:
    struct Asked {
        std::string file; // its path's native text
        dev_t device;
        bool readExif;
        QXPhotoLookAnswer answered;
        bool keepOpen;
    };
    std::shared_ptr<struct QXPhotoLookAsks> m_asks;
    std::vector<Asked> m_toHand;
};

// The look at `file` read here, on the calling worker, when it lies on a
// local disk (LiesOnLocalDisk), whose reads answer: a round trip to the
// readers would cost more than the read. What it found, as a reader finds
// it (with `keepOpen` the file opened). Nothing, reading nothing, on any
// other file system (a share, a FUSE mount), whose reads may wait for good:
// the readers are asked. While the tests read files their own way
// (SetPhotoFileReadingForTests) no file system is read here. Workers.
std::optional<QXPhotoLook> LookAtLocalFile(const LQXPath& file, bool readExif, bool keepOpen);
// As LookAtLocalFile, for a caller that has found already that `native`
// lies on a local disk (a listing that looked at its folder's file system).
std::optional<QXPhotoLook> LookAtFileOnLocalDisk(const std::string& native, bool readExif, bool keepOpen);

// Whether reading `file`, which lies on `device`, would wait in vain: a look
// at it there is past waiting for (as Wait gives it up), or its file system
// has stopped answering and takes no more looks. Reads no file. Any thread.
bool PhotoFileSilent(const LQXPath& file, dev_t device);

// Whether reads of the file system `device` are slow: its last read that
// answered took kQXPhotoSlowRead or longer, or one under way has. A road that
// reads a photo there more than once then reads it once, into memory. Any
// thread.
bool PhotoFileSystemReadsSlowly(dev_t device);

// The looks reading now, in the whole process: a file that never answers
// keeps its reader for good. Any thread.
std::size_t PhotoLooksReading();

// The readers the process has now, at work or waiting for work. Any thread.
std::size_t PhotoLookReaders();

// How the readers read a file: the tests of the rule put a read of their own
// in place of the file's (one that answers late, or never until let go).
// Empty: the files are read. Any thread; reads begun keep the one they had.
using QXPhotoFileReading = std::function<QXPhotoLook(const LQXPath& file, bool readExif)>;
void SetPhotoFileReadingForTests(QXPhotoFileReading reading);
// The look a reader makes, for such a read of the tests' own that reads the
// file as the readers do. Workers.
QXPhotoLook LookAtFileForTests(const LQXPath& file, bool readExif);
