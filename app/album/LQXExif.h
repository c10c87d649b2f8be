#pragma once

#include "app/album/QXExifTables.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXReadOnlyFile.h"

// The EXIF data of one JPEG file and the three things the program asks of
// it: when the picture was taken, which way up it is, and its embedded
// thumbnail. Empty until Read. Made with make_shared; one thread at a time.
class LQXExif {
public:
    LQXExif() = default;
    explicit LQXExif(ExifTables tables) : m_tables(std::move(tables)) {}

    // Reads the tables of the file; true when any was read.
    bool Read(const LQXPath& path) { return ReadExifTags(m_tables, path); }
    // The same through the descriptor of a file the caller opened.
    bool Read(int fd) {
        int result = 0;
        m_tables = ReadExifTablesFromDescriptor(fd, result);
        return !m_tables.empty();
    }
    // The same through a file opened already, by the size it was opened at.
    bool Read(const QXReadOnlyFile& file) {
        int result = 0;
        m_tables = ReadExifTablesFromFile(file.Descriptor(), file.Size(), result);
        return !m_tables.empty();
    }
    const ExifTables& GetTables() const { return m_tables; }

    // DateTimeOriginal of the Exif IFD as UTC: the camera's clock is turned
    // to UTC with OffsetTimeOriginal ("+09:00") when the file has it, else
    // with the machine's local time zone. False (out unchanged) without the
    // tag, for a text that is not exactly "YYYY:MM:DD hh:mm:ss" in ASCII
    // digits, or one that does not parse (the all-zero date of an unset
    // field among them).
    bool GetDateTime(QXDateTime& out) const;

    // The first value of the 0th IFD's Orientation tag when it is a SHORT
    // with values; false (out unchanged) otherwise, a LONG among them.
    bool GetOrientation(int& out) const;

    // Writes the embedded thumbnail's bytes, as they are, to `path`. False
    // when there is none or the file cannot be written (a partly written
    // file is removed).
    bool SaveThumbnail(const LQXPath& path) const;

    // Lets go of all but what a photo asks again once its date is learnt:
    // the 0th IFD's Orientation and the 1st IFD's embedded thumbnail (with
    // its length entry). A camera's EXIF data holds dozens of entries, each
    // in a node of its own, which a large album would keep for every photo.
    // False when nothing is left.
    bool KeepTurnAndThumbnail();

private:
    ExifTables m_tables;
};

// Turns a camera-clock time into UTC. `offset` is the EXIF offset text
// ("+09:00", "-05:30"); an empty or malformed one makes the machine's local
// time zone decide, read once for the process: a time the clocks showed
// twice (they went back) is taken the first time, one they never showed
// (they went forward) at the offset from before the change. Any thread, at
// once. False when the result cannot be represented.
bool ExifLocalTimeToUtc(const QXDateTime& local, const std::string& offset, QXDateTime& out);
