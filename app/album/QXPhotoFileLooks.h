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

#include <sys/types.h>

// The first read of a local photo's file (a JPEG's EXIF data: its date
// taken, its turn, its embedded thumbnail; the first block of another
// picture) runs on readers of its own, never on the thread that wants it.
// A file whose reads never answer (a cloud placeholder, a dead sub-mount, a
// share whose server went away) then holds one reader, and not the folder's
// listing, a page's thumbnails or the program's end.
//
// Those who ask wait for their looks while the file system answers, and go
// on without a look once it has had no answer from its file system for
// kQXPhotoLookGrace (the photo then keeps its file's time as its date). The
// look goes on: when it answers at last, the photo object that asked learns
// what it found, and the picture facts keep the date, so the next listing
// of the photo has it without reading the file again.
//
// A file with a look under way is not read again until that look answers:
// later asks join it. A file system has at most
// kQXPhotoReadersWhileAnswering looks under way while its reads answer (one
// answered within kQXPhotoLookGrace), and kQXPhotoReadersUnproven otherwise,
// so one that has stopped answering holds that many readers at most however
// often its photos are asked for, and asks for others of its files are
// given up at once. Readers that find no more work end after a second.
struct QXPhotoLook {
    bool opened = false;           // a regular file was opened and read
    QXFileIdentity identity;       // the file as its descriptor told it
    std::shared_ptr<LQXExif> exif; // a JPEG's EXIF data, when it has any
    QXDateTime taken;              // its EXIF date taken (UTC); not-a-date-time without one
    // The file as the look opened it, for an asker that reads on through
    // it (Ask with keepOpen), so the file is opened once; empty otherwise.
    std::shared_ptr<const QXReadOnlyFile> file;
};

inline constexpr std::chrono::seconds kQXPhotoLookGrace{3};
inline constexpr unsigned kQXPhotoReadersWhileAnswering = 8;
inline constexpr unsigned kQXPhotoReadersUnproven = 4;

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
    // given it up; it must not throw. A look already under way at the file,
    // asked by anyone, is joined instead of begun again. With `keepOpen`
    // the answer holds the opened file (unless the joined look had begun).
    void Ask(const LQXPath& file, dev_t device, bool readExif, QXPhotoLookAnswer answered,
             bool keepOpen = false);
    // Waits until every look asked has answered, or until those that have
    // not have had no answer from their file systems for kQXPhotoLookGrace,
    // or the calling thread's work is stopped (QXAbortScope). Asks not
    // begun by then are withdrawn. Gives the number of asks that did not
    // answer.
    std::size_t Wait();

private:
    std::shared_ptr<struct QXPhotoLookAsks> m_asks;
};

// Whether reading `file`, which lies on `device`, would wait in vain: a look
// at it has had no answer from its file system for kQXPhotoLookGrace, or
// its file system has stopped answering and takes no more looks. Reads no
// file. Any thread.
bool PhotoFileSilent(const LQXPath& file, dev_t device);

// The looks reading now, in the whole process: a file that never answers
// keeps its reader for good. Any thread.
std::size_t PhotoLooksReading();

// The readers the process has now, at work or waiting for work. Any thread.
std::size_t PhotoLookReaders();
