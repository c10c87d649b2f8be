#pragma once

#include "framework/core/QXDateTime.h"
#include "framework/core/QXJson.h"

#include <cstdint>
#include <string>
#include <string_view>

// Readers of the values that web answers write in more than one form, and
// the percent-encoding of the texts that the loaders put into addresses.
// Nothing here needs a toolkit; everything keeps its out value unchanged
// when it gives false.

// Decimal digits only (no sign, no blank), within the type's range.
bool ParseDecimalUInt32(std::wstring_view text, std::uint32_t& out);
bool ParseDecimalUInt64(std::wstring_view text, std::uint64_t& out);

// The member when it is an integer that fits a signed 64-bit integer.
bool GetJSONInteger64(const QXJSONValue& object, const std::wstring& key, std::int64_t& out);

// A number written either as a JSON integer from 0 to INT32_MAX or as a
// string of decimal digits within that range: sizes and counts that must
// fit an int.
bool GetJSONSize(const QXJSONValue& object, const std::wstring& key, std::int32_t& out);

// Seconds since 1970-01-01 00:00:00 UTC written as a string of decimal
// digits (an unsigned 32-bit number), as a date-time without zone change.
bool GetJSONUnixTime(const QXJSONValue& object, const std::wstring& key, QXDateTime& out);

// The string member "_content" of the member `key` (an object).
bool GetJSONContent(const QXJSONValue& object, const std::wstring& key, std::wstring& out);

// The text's UTF-8 bytes percent-encoded, all but A-Z a-z 0-9 - . _ ~; an
// empty text for a text that is not valid Unicode.
std::wstring EncodeURLComponent(const std::wstring& text);
