#pragma once

#include <cstddef>
#include <istream>
#include <sstream>
#include <string>

// Wide text streams that collect the text of a file, a web answer or a wide
// stream before it is parsed. Nothing here throws or keeps state.

// Encodings of the bytes handed to AppendEncodedText.
enum QXTextEncoding : int {
    QXTextEncodingUTF8 = 2, // UTF-8 bytes
    QXTextEncodingWide = 3, // wide units (wchar_t) as they are held in memory
};

// Appends `count` bytes at `bytes` to the stream. UTF-8 is decoded
// (UTF8ToWideString): false when it is not valid UTF-8, and nothing is
// appended. Wide appends count / sizeof(wchar_t) units as they are (a
// trailing part of a unit is ignored); true. Any other encoding: false.
bool AppendEncodedText(std::wstringstream& text, const void* bytes, size_t count, int encoding);

// Appends the whole of an 8-bit stream decoded from UTF-8: the size comes
// from seeking to the end (when it cannot be told: true, nothing appended),
// then that many bytes are read from the start. False when the stream is
// failed, the bytes cannot all be read or are not valid UTF-8 (nothing is
// appended then).
bool ReadUTF8Stream(std::wstringstream& text, std::istream& stream);

// Appends the whole of a wide stream, read from its start, through
// AppendEncodedText with `encoding` (callers pass QXTextEncodingWide).
// False when the stream is failed or cannot be read.
bool ReadWideStream(std::wstringstream& text, std::wistream& stream, int encoding);

// Sets out to the stream's text and returns it.
const std::wstring& GetStreamText(std::wstringstream& text, std::wstring& out);
