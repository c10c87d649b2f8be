#pragma once

#include "app/album/QXPictureFacts.h"

#include <optional>
#include <string>
#include <string_view>

// What a local photo's tile carries beside its stamp, in the same attribute
// (QXMadeFrom.h): what the program learnt of the photo's file (its
// picture's header, whether it may be decoded, where a JPEG's data ends, its
// turn) and the tile's own size. A tile kept for the photo as it is then
// tells the album page all it shows of the photo without a look into either
// file, also at the first opening after a start, when the program has
// forgotten what it learnt. The photo's date is not among them: it is read
// where the album needs it (the listing, the slider).
struct QXTileNotes {
    int width = 0; // the tile's picture
    int height = 0;
    // Complete (IsNotable) in notes that were read or are written.
    QXPictureFacts photo;

    // "tile=300x225 kind=2 size=4000x3000 held=0 print=0 refused=0
    // decodable=1 end=1:123456 turn=6": the end is the QXJpegEnd and the
    // offset just past the data, or "-" when not known (a kind that tells
    // none the check needs).
    std::string Text() const;
    // Notes in that form, each value within what the program keeps (a tile
    // of at most 65,535 pixels a side); nothing for any other text, which
    // a caller takes as notes not written yet.
    static std::optional<QXTileNotes> Parse(std::string_view text);
};

// Whether `facts` tell everything a tile's notes keep: the header (or the
// refusal), whether the picture may be decoded, a JPEG's end, the turn.
bool IsNotable(const QXPictureFacts& facts);
