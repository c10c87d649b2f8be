#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXWorkOutcome.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

class IQXPhotoItem;
class QXPictureFile;

// What a photo's picture gave when a worker last looked at its file: pages
// on the UI thread write the picture from this and open no file themselves.
struct QXContentCheck {
    enum class State {
        Unchecked, // no worker has looked yet
        NotCached, // no picture file yet
        NoPicture, // a file that gives no picture the program decodes
        Unknown,   // cached, but its path or size cannot be told
        Ready,     // `path` at `width` x `height`
        Unmade,    // pages get it only from its shown picture, not made yet:
                   // `path` is the file, `width` x `height` the size it will have
    };
    State state = State::Unchecked;
    LQXPath path;
    int width = 0;
    int height = 0;
    // The identity of the file at `path` as the worker found it
    // (QXFileIdentity::Token), by which a page names the picture: a changed
    // file is a new picture to the page. Empty when no file was there.
    std::string identity;
};

// Gives the place of a photo's shown picture: the program's own decode of
// a picture the pages are not handed as it is. False when the photo has
// none. Worker threads; the place's folder is made.
using QXShownPicturePlace = std::function<bool(LQXPath& place)>;

// What the name of a shown picture adds to the name it is kept under (a
// local photo's mirrored path, a web photo's cache file without its
// extension): no picture file of a local folder that the program lists
// ends so, and no name of the web cache has a dot of its own. A JPEG file,
// under an extension browsers and the desktop know as one.
inline constexpr const wchar_t* kQXShownPictureSuffix = L".shown.jpe";

// How far a check goes for a picture that pages get from its shown picture.
enum class QXShownPictureWork {
    TakeOnly, // one made before is taken; none is made (the tiles' passes)
    Make,     // one is made when none is there (the pictures' pass)
};

// What the caller has of the picture file when its check begins.
struct QXPictureAtHand {
    // Its identity as the caller's look at its name found it just now: the
    // file is there, and when the program knows its picture already
    // (QXPictureFacts: an ordinary picture, or none at all) the check opens
    // nothing.
    std::optional<QXFileIdentity> named;
    // The caller reads the file through the check's descriptor in any case
    // (`open` reads a photo's EXIF data): it is opened even when the
    // program knows its picture.
    bool opensAnyway = false;
    // How the file is opened when the check reads it (a local photo's
    // first read goes through a look on the photo readers, which hands
    // over the file it opened): Failed when it cannot be, Stopped when its
    // first read did not answer (the check then knows nothing and records
    // nothing). The check opens the file at its path itself without one.
    std::function<QXWorkOutcome(QXPictureFile& picture)> open;
};

// Worker threads: looks at the photo's picture file and gives what it
// found; for the pictures' pass (Make) the thumbnail's or preview's size is
// read on the way, so a page that lays out the photo later has it at hand
// (the tiles' passes read it where they find the tile). The file is opened once
// (QXPictureFile) and every step reads through that descriptor. An ordinary
// picture is looked at by its header only and is Ready as it is, at the size
// its header gives. A JPEG the browser is not handed as it is (one cut short
// before its end marker, which browsers paint in part, black or not at all;
// one in the colours of print, whose inks browsers read as they please) is
// shown from its shown picture: the program's own JPEG decode of it (within
// the decoder's bounds and the decode budget), fitted into the largest
// monitor dimension (FitSizeToScreen with GetPhotoContentBound, the size the
// slider shows photos at and web pictures are fitted to; a smaller one keeps
// its size) and written as a JPEG of at most CacheFileByteBound to
// `shownPlace`, as stored (the page turns it by the photo's orientation, as
// it turns the thumbnail). It carries the picture file's identity as the
// kept facts know it (device, inode, size, modification and change time, in
// a comment after its start marker), so one made before is taken as it is,
// and made again for a changed picture (one written over in place with its
// times put back too) or a changed bound; it is written beside its place
// and renamed, so a page never sees half of it, and is then Ready at its own
// size. With TakeOnly a picture whose shown picture is not there is Unmade.
// A file that gives no picture at all (its decoder refuses it too, which the
// program then keeps for the file's other roads), or a photo without a
// place, is NoPicture.
//
// False, with `check` to be let go, when the check's work was stopped by
// the calling thread's QXAbortScope (in a header read, the walk to the end
// marker, the wait for the decode budget or the decode): nothing is known
// then and nothing is written. Told by each step's own outcome, never by a
// later look at the scope.
bool CheckPhotoContent(IQXPhotoItem& item, QXShownPictureWork work, const QXShownPicturePlace& shownPlace,
                       QXContentCheck& check, const QXPictureAtHand& atHand = {});

// The last check of one photo. Checks of one photo run one at a time, so the
// one kept is the one that looked last. Thread-safe.
class QXContentCheckRecord {
public:
    // Worker threads: CheckPhotoContent(item, work, shownPlace, atHand),
    // kept unless the check was stopped: a stopped check records nothing.
    void Check(IQXPhotoItem& item, QXShownPictureWork work, const QXShownPicturePlace& shownPlace = {},
               const QXPictureAtHand& atHand = {});
    // Any thread; reads no file.
    QXContentCheck Get() const;

private:
    std::mutex m_checking;
    mutable std::mutex m_lock;
    QXContentCheck m_check;
};
