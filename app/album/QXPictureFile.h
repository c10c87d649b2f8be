#pragma once

#include "app/album/QXPictureFacts.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXReadOnlyFile.h"
#include "framework/core/QXWorkOutcome.h"

#include <cstdint>
#include <memory>

// The most bytes after a picture's data (its end marker, trailer or last
// chunk) with which the photo cache still keeps its file as it is: room for
// a camera's trailer or an editor's padding. A file with more is written
// again from its picture.
inline constexpr std::uint64_t kQXPictureTailSlack = 256 * 1024;

// The largest file the photo cache keeps as it is (a long animation that
// already fits the screen); a larger one is written again from its first
// frame.
inline constexpr std::uint64_t kQXCacheCopyCeiling = std::uint64_t{64} << 20;

// One picture file, opened once for one road (a tile, a slide, a cache
// file, a check): every question the road asks of it (its header, whether it
// may be decoded, where its data ends) is answered from that one descriptor,
// and from what the program kept of the same file before (QXPictureFacts),
// so a file is read once while the program runs. Answers of stopped work are
// not kept. One thread at a time.
class QXPictureFile {
public:
    // False when the path is not a regular file within
    // kQXMaxPictureFileBytes (a FIFO or a device is never waited on).
    bool Open(const LQXPath& path);
    // Takes a file another road opened (a look at a photo's file, which
    // read its first bytes through it) instead, so the file is opened once
    // for both. False, with nothing taken, for a file not open or larger
    // than kQXMaxPictureFileBytes, or when this one is open already. The
    // other road reads no more through it.
    bool Adopt(std::shared_ptr<const QXReadOnlyFile> file);

    const QXReadOnlyFile& File() const { return *m_file; }

    // The header, as ReadPictureHeader gives it. Failed for a file of no
    // known kind or whose header gives no size.
    QXWorkOutcome ReadHeader(QXPictureHeader& header);
    // ReadHeader and whether the picture may be decoded (its size within
    // IsDecodablePictureSize, for a GIF every frame's): Failed when not.
    QXWorkOutcome Probe(QXPictureHeader& header);
    // Whether a JPEG ends before its end marker (see CheckJpegEnd); Whole
    // for any other file. Reads no more than the picture can hold:
    // kQXJpegStrayByteBound stray bytes and JpegParsedByteBound parsed ones;
    // a file with more is cut short as far as any reader goes.
    QXJpegEnd FindJpegEnd();
    // Where the picture's data ends: Done with `end` just past it, or 0 when
    // the file ends first or its kind does not tell.
    QXWorkOutcome FindDataEnd(std::uint64_t& end);
    // Whether the file may be kept as it is where a page shows it (a tile,
    // the photo cache): it holds its picture and little else (its data ends
    // within kQXPictureTailSlack of the file's end, or, for a structure that
    // tells no end, the file is within CacheFileByteBound; in either case
    // within kQXCacheCopyCeiling), and a browser shows it as the program
    // does (a JPEG whole, not in the colours of print).
    QXWorkOutcome KeepsAsItIs(bool& keeps);

    // Keeps that a decode of the file refused it past a bound (too many
    // scans, say), so no later road decodes it again.
    void KeepRefused();

    // Copies the file's first `length` bytes (at most its size) through its
    // descriptor to a new file at `target`, which must not exist. Failed
    // when it exists or a read or write fails, Stopped when the thread's
    // QXAbortScope stopped it (asked at each megabyte); a new file that was
    // not written whole is removed.
    QXWorkOutcome CopyTo(const LQXPath& target, std::uint64_t length) const;

private:
    void Keep() const;

    std::shared_ptr<const QXReadOnlyFile> m_file = std::make_shared<const QXReadOnlyFile>();
    QXPictureFacts m_facts;
};
