#include "framework/core/QXIdentifiers.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <sys/random.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
constexpr size_t kRandomStringLength = 16;

// Fills the buffer from the kernel's random source; false when it fails.
bool FillRandom(std::uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::getrandom(bytes, count, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool CreateUUIDString(std::wstring& out) {
    out.clear();
    try {
        // A generator of its own for every call, seeded from the system.
        boost::uuids::random_generator generator;
        out = boost::uuids::to_wstring(generator());
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool CreateRandomString(std::wstring& out) {
    out.clear();
    // A byte below 248 (= 4 x 62) taken mod 62 picks every character with
    // the same chance; larger bytes are thrown away and drawn again.
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    std::uint8_t bytes[32];
    while (out.size() < kRandomStringLength) {
        if (!FillRandom(bytes, sizeof(bytes))) {
            out.clear();
            return false;
        }
        for (std::uint8_t b : bytes) {
            if (b < kLimit && out.size() < kRandomStringLength)
                out.push_back(static_cast<wchar_t>(kAlphabet[b % kAlphabetSize]));
        }
    }
    return true;
}
