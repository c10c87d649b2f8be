#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "framework/core/LQXPath.h"

// JSON documents of wide text. Web answers, page locale texts and other JSON
// are parsed into RapidJSON documents whose strings are UTF-32 wchar_t, the
// program's wide text, so a string read out of a document is a std::wstring
// without further conversion.
//
// Parsing is strict and bounded: UTF-8 input must be valid UTF-8, the parser
// works iteratively (a deeply nested text cannot exhaust the stack) and a
// text nested deeper than kQXJSONMaxDepth arrays and objects is refused, so
// code that walks a document recursively is safe too. Nothing here throws.
// A document belongs to its caller and is used by one thread at a time.

using QXJSONDocument = rapidjson::GenericDocument<rapidjson::UTF32<wchar_t>>;
using QXJSONValue = rapidjson::GenericValue<rapidjson::UTF32<wchar_t>>;

// The deepest nesting of arrays and objects that parses.
inline constexpr unsigned kQXJSONMaxDepth = 512;

// Parses UTF-8 text of `size` bytes into the document. False when the
// pointer is empty, the text is not valid UTF-8, is not one JSON value
// (surrounding white space allowed), is nested too deeply, is longer than
// 128 MiB, or holds a number whose negative exponent has more than six
// significant digits (1e-1000000: no double needs one, and this RapidJSON's
// arithmetic overflows on them); the document is then null. A zero byte
// ends the text. A leading byte-order mark is not skipped, so such a text
// does not parse.
bool ParseJSONUTF8(const char* text, size_t size, const std::shared_ptr<QXJSONDocument>& document);

// Parses wide text, up to its first U+0000, into the document; as
// ParseJSONUTF8 otherwise.
bool ParseJSONText(const std::wstring& text, const std::shared_ptr<QXJSONDocument>& document);

// Reads the whole wide stream from its start and parses it. False when the
// document pointer is empty, the stream cannot be read or the text does not
// parse.
bool ParseJSONStream(std::wistream& stream, const std::shared_ptr<QXJSONDocument>& document);

// Reads the file's bytes exactly as stored and parses them as UTF-8. False
// when the document pointer is empty, the file does not exist, cannot be
// opened or read, or does not parse. CR-LF line ends parse like LF.
bool LoadJSONFile(const LQXPath& path, const std::shared_ptr<QXJSONDocument>& document);

// Member look-ups on an object value, by exact key (linear search). Each
// gives false, its out value unchanged, when `object` is not an object, the
// member is missing or it is of another type.

// The member's string, up to its first U+0000.
bool GetJSONString(const QXJSONValue& object, const std::wstring& key, std::wstring& out);
// The member when it is an object.
bool GetJSONObject(const QXJSONValue& object, const std::wstring& key, const QXJSONValue*& out);
// The member when it is an array.
bool GetJSONArray(const QXJSONValue& object, const std::wstring& key, const QXJSONValue*& out);
// The member when it is an integer that fits a signed 32-bit integer (a
// number with a fraction or exponent part, or a numeric string, does not).
bool GetJSONInteger(const QXJSONValue& object, const std::wstring& key, std::int32_t& out);
