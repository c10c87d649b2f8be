/*
 * Turns the facts learnt of a photo's file into one line of "name=value" fields and back. Reading
 * splits the line into a map first, so the order of the fields does not matter, then checks the
 * fields' forms and ranges, and at last marks the facts as known and asks IsNotable whether they
 * suffice. Writing makes no such check: a JPEG whose end is unknown can be written but is not read
 * back. Kinds and ends are stored as their enum values, so renumbering those enums changes what
 * stored text means.
 */
#include "app/album/QXTileNotes.h"

#include <charconv>
#include <cstdint>
#include <map>

namespace {

constexpr int kMostTileSide = 65'535;

// The unsigned number that is the whole of `text`.
template <class T> bool Number(std::string_view text, T& out) {
    // from_chars stops at the first character it cannot use, so the stop must be the end of the
    // text: "300a" is refused, though `out` holds 300 by then.
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc() && stop == end;
}

// "WxH", both numbers.
template <class T> bool Size(std::string_view text, T& width, T& height) {
    const std::size_t x = text.find('x');
    return x != std::string_view::npos && Number(text.substr(0, x), width) &&
           Number(text.substr(x + 1), height);
}

bool Flag(std::string_view text, bool& out) {
    if (text != "0" && text != "1")
        return false;
    out = text == "1";
    return true;
}

} // namespace

bool IsNotable(const QXPictureFacts& facts) {
    if (!facts.headerKnown || !facts.orientationKnown)
        return false;
    // A refused file needs no word on decoding or an end; of the others, only a JPEG must have its
    // end known.
    return facts.refused ||
           (facts.decodableKnown && (facts.header.type != QXImageType::JPEG || facts.endKnown));
}

std::string QXTileNotes::Text() const {
    const QXPictureHeader& header = photo.header;
    std::string text =
        "tile=" + std::to_string(width) + "x" + std::to_string(height) +
        " kind=" + std::to_string(static_cast<int>(header.type)) + " size=" + std::to_string(header.width) +
        "x" + std::to_string(header.height) + " held=" + std::to_string(header.heldCoefficientBytes) +
        " print=" + (header.printColours ? "1" : "0") + " refused=" + (photo.refused ? "1" : "0") +
        " decodable=" + (photo.decodable ? "1" : "0") + " end=";
    if (photo.endKnown)
        text += std::to_string(static_cast<int>(photo.jpegEnd)) + ":" + std::to_string(photo.dataEnd);
    else
        text += "-";
    return text + " turn=" + std::to_string(photo.orientation);
}

std::optional<QXTileNotes> QXTileNotes::Parse(std::string_view text) {
    std::map<std::string_view, std::string_view> fields;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view field = text.substr(0, space);
        const std::size_t equals = field.find('=');
        // A name met twice fails the emplace. Two spaces in a row make an empty field, which has
        // no '=' and is refused as well.
        if (equals == std::string_view::npos ||
            !fields.emplace(field.substr(0, equals), field.substr(equals + 1)).second)
            return std::nullopt;
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    QXTileNotes notes;
    QXPictureFacts& facts = notes.photo;
    QXPictureHeader& header = facts.header;
    int kind = 0, end = 0;
    // A missing field reads as an empty view. Here that is not "-", so it counts as a known end
    // and then fails for want of a colon.
    const std::string_view endText = fields["end"];
    const std::size_t colon = endText.find(':');
    const bool endKnown = endText != "-";
    // A signed number may carry a minus sign past Number, hence the lower bounds as well as the
    // upper ones.
    if (!Size(fields["tile"], notes.width, notes.height) || notes.width <= 0 || notes.height <= 0 ||
        notes.width > kMostTileSide || notes.height > kMostTileSide || !Number(fields["kind"], kind) ||
        kind < static_cast<int>(QXImageType::Unknown) || kind > static_cast<int>(QXImageType::BMP) ||
        !Size(fields["size"], header.width, header.height) ||
        !Number(fields["held"], header.heldCoefficientBytes) || !Flag(fields["print"], header.printColours) ||
        !Flag(fields["refused"], facts.refused) || !Flag(fields["decodable"], facts.decodable) ||
        !Number(fields["turn"], facts.orientation) || facts.orientation < 0 || facts.orientation > 0xFFFF ||
        (endKnown &&
         (colon == std::string_view::npos || !Number(endText.substr(0, colon), end) ||
          (end != static_cast<int>(QXJpegEnd::Whole) && end != static_cast<int>(QXJpegEnd::CutShort)) ||
          !Number(endText.substr(colon + 1), facts.dataEnd))))
        return std::nullopt;
    // Set before the refusal is looked at, so that clearing the header drops the kind too.
    header.type = static_cast<QXImageType>(kind);
    if (facts.refused)
        header = {}; // a refused file's header tells nothing
    facts.headerKnown = true;
    facts.decodableKnown = !facts.refused;
    facts.endKnown = endKnown;
    facts.jpegEnd = static_cast<QXJpegEnd>(end);
    facts.orientationKnown = true;
    // A JPEG with "end=-" passes the field checks above and is turned away here.
    if (!IsNotable(facts))
        return std::nullopt;
    return notes;
}
