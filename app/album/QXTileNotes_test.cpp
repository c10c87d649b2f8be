// A tile's notes are read back as they were written, and any other text
// (an older form, a field out of its range, a cut text) is no notes at all,
// so the tile's photo is read again instead of being shown from them.

#include "app/album/QXTileNotes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Complete notes of a JPEG, the base both tests start from: the second test changes one part of
// their text at a time, so they must stay readable.
QXTileNotes Written() {
    QXTileNotes notes;
    notes.width = 300;
    notes.height = 225;
    QXPictureFacts& facts = notes.photo;
    facts.headerKnown = facts.decodableKnown = facts.decodable = facts.endKnown = facts.orientationKnown =
        true;
    facts.header.type = QXImageType::JPEG;
    facts.header.width = 4000;
    facts.header.height = 3000;
    facts.header.heldCoefficientBytes = 123456;
    facts.jpegEnd = QXJpegEnd::CutShort;
    // An offset of 0 is still a known end: it is written as "1:0", not as "-".
    facts.dataEnd = 0;
    facts.orientation = 6;
    return notes;
}

TEST(QXTileNotes, ReadBackAsWritten) {
    const QXTileNotes written = Written();
    const std::string text = written.Text();
    EXPECT_EQ(text,
              "tile=300x225 kind=2 size=4000x3000 held=123456 print=0 refused=0 decodable=1 end=1:0 turn=6");
    const std::optional<QXTileNotes> read = QXTileNotes::Parse(text);
    ASSERT_TRUE(read);
    // Writing the read notes again compares all the fields at once; the checks after it look at a
    // few directly.
    EXPECT_EQ(read->Text(), text);
    EXPECT_EQ(read->width, 300);
    EXPECT_EQ(read->photo.header.type, QXImageType::JPEG);
    EXPECT_EQ(read->photo.jpegEnd, QXJpegEnd::CutShort);
    EXPECT_TRUE(IsNotable(read->photo));

    // A PNG tells no end the check needs.
    QXTileNotes png = written;
    // With the JPEG kind kept, the unknown end set next would make the notes incomplete and Parse
    // would give nothing.
    png.photo.header.type = QXImageType::PNG;
    png.photo.endKnown = false;
    ASSERT_TRUE(QXTileNotes::Parse(png.Text()));
    EXPECT_FALSE(QXTileNotes::Parse(png.Text())->photo.endKnown);
}

TEST(QXTileNotes, AnyOtherTextIsNoNotes) {
    const std::string good = Written().Text();
    struct Case {
        const char* name;
        std::string text;
    };
    // Replaces the value of one field in the good text and leaves the rest. The turn is the last
    // field, so no space follows it and nothing is appended.
    const auto with = [&](const std::string& field, const std::string& value) {
        const std::size_t at = good.find(field + "=");
        const std::size_t end = good.find(' ', at);
        return good.substr(0, at) + field + "=" + value + (end == std::string::npos ? "" : good.substr(end));
    };
    // The cut takes 7 characters, which is exactly " turn=6", so a whole field is missing there.
    // The JPEG with the unknown end is well formed field by field and fails only the completeness
    // check.
    const Case cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 7)},
        {"a field twice", good + " turn=1"},
        {"no tile size", with("tile", "")},
        {"an empty tile", with("tile", "0x225")},
        {"a tile past the largest side", with("tile", "70000x225")},
        {"a kind the program has not", with("kind", "7")},
        {"a negative turn", with("turn", "-1")},
        {"a turn past a short", with("turn", "65536")},
        {"a flag neither 0 nor 1", with("print", "2")},
        {"an end the walk never gives", with("end", "2:0")},
        {"an end without its offset", with("end", "0")},
        {"a JPEG whose end is unknown", with("end", "-")},
        {"words", "tile=300x225 and more"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure's message, since all of them share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(QXTileNotes::Parse(c.text)) << c.text;
    }
}

} // namespace
