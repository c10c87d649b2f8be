#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXFileIdentity.h"

#include <ctime>
#include <string>
#include <string_view>

// What the program makes of a local photo and keeps between runs (its tile,
// its preview) tells which file it was made from in two ways: the photo's
// stamp (QXFileIdentity::Stamp) in an extended attribute of its own file,
// where the file system keeps user attributes, and the photo's modification
// time as its own modification time. The file itself stays as any reader
// knows it. Worker threads only: the photos' files are not the program's
// own.

// What such a file is to the photo as it is now.
enum class QXMadeFrom {
    Missing,   // no such file
    Same,      // made from the photo as it is now
    Other,     // made from another file, or from the photo as it was
    Unstamped, // no stamp where the file system keeps them: an earlier
               // version's, which the caller judges by its own rule
};

// Marks `made` (before it is published) as made from `source`: its stamp,
// where attributes are kept, and `source`'s modification time. False when
// its time could not be set.
bool MarkMadeFrom(const LQXPath& made, const QXFileIdentity& source);

// Stamps an earlier version's file `made`, judged to be made from `source`,
// or a file of the program's that gets `notes` (a tile's, QXTileNotes.h)
// after its stamp; false where no attributes are kept.
bool StampMadeFrom(const LQXPath& made, const QXFileIdentity& source, std::string_view notes = {});

// What `made` is to the photo whose file is now `photo`: told by its stamp
// (an earlier version's, with the device and inode it wrote, is read by the
// rest), or, where its file system keeps no user attributes, by its time:
// Same when it has the photo's modification time. When it is Same by its
// stamp, `notes` (when given) gets what it carries after the stamp, else
// it is emptied. `stamped` (when given) tells whether the file system keeps
// its attributes.
QXMadeFrom LookAtMadeFrom(const LQXPath& made, const QXFileIdentity& photo, std::string* notes = nullptr,
                          bool* stamped = nullptr);

// Whether `stored`, a time a file system stored for a file given the time
// `given`, is that time: the same, or cut to what the file system keeps
// (whole microseconds, hundreds of nanoseconds, seconds), as a cache on
// such a file system stores the photo's time for its tile.
bool IsStoredTimeOf(const timespec& stored, const timespec& given);
