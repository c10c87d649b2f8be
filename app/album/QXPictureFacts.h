#pragma once

#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXFileIdentity.h"

#include <cstddef>
#include <cstdint>

#include <sys/stat.h>

// What the program learnt of a picture file, kept while it runs so that a
// second road or a second opening of an album does not read the file again:
// its header (or that it was refused), whether it may be decoded, where its
// picture's data ends, and a JPEG's date taken and turn. Kept by the file's identity as its descriptor
// tells it (device, inode, size, modification and change time), so a file
// that changed in any way is looked at afresh. What stopped work saw is
// never kept: it says nothing of the file.
struct QXPictureFacts {
    // ReadPictureHeader's answer.
    bool headerKnown = false;
    bool refused = false; // no picture the program reads, or past a bound
    QXPictureHeader header;
    // IsDecodablePictureFile's answer (for a GIF, every frame's size).
    bool decodableKnown = false;
    bool decodable = false;
    // Where the picture's data ends: just past a JPEG's end marker, a GIF's
    // trailer, a PNG's last chunk; 0 when the file ends first (cut short).
    bool endKnown = false;
    std::uint64_t dataEnd = 0;
    QXJpegEnd jpegEnd = QXJpegEnd::Whole;
    // A JPEG's EXIF date taken (UTC), as a look at its file found it
    // (QXPhotoFileLooks.h); not-a-date-time when it has none.
    bool dateKnown = false;
    QXDateTime taken;
    // A JPEG's EXIF orientation (LQXExif::GetOrientation), 0 without one.
    bool orientationKnown = false;
    int orientation = 0;
};

// The facts kept for the file `status` describes; false when none are.
// Thread-safe.
bool FindPictureFacts(const struct stat& status, QXPictureFacts& facts);
bool FindPictureFacts(const QXFileIdentity& file, QXPictureFacts& facts);

// At most this many files are kept (some 100 bytes each: a few megabytes
// for the largest libraries); past that the oldest are forgotten.
inline constexpr std::size_t kQXMostPictureFactsKept = 50'000;

// Keeps what `facts` knows (the parts marked known) for the file, beside
// what was kept of it before. Thread-safe.
void KeepPictureFacts(const struct stat& status, const QXPictureFacts& facts);
void KeepPictureFacts(const QXFileIdentity& file, const QXPictureFacts& facts);

// Forgets every file (tests that count what each road reads).
void ForgetPictureFacts();
