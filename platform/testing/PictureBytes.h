#pragma once

// The bytes of picture files the tests write by hand: numbers in either
// order, and PNG chunks.

#include "framework/core/QXCrc32.h"

#include <cstdint>
#include <string>

namespace platform::testing {

inline std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string LittleEndian(std::uint32_t value, int bytes = 4) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// A PNG chunk: its length, type, data and CRC.
inline std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    return BigEndian(static_cast<std::uint32_t>(data.size())) + typed +
           BigEndian(ComputeCRC32(typed.data(), typed.size()));
}

} // namespace platform::testing
