/*
 * Checks the activation line in three ways: requests encoded and decoded again, hand-written lines
 * that the decoder must take or refuse, and requests encoded under a small limit. The tests cut
 * the line feed off an encoded line before decoding, as the decoder would refuse it as a character
 * outside the printable range. Targets are filled beforehand where it matters whether the decoder
 * replaced them or left them alone.
 */
#include "platform/ActivationRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ActivationRequestLine, RoundTripsAnyArgumentAsPrintableAscii) {
    // The argument "%41" must come back as those three characters and not as "A": its percent sign
    // travels as %25, giving "%2541".
    const ActivationRequest requests[] = {
        {},
        {{}, "id_TIME123"},
        {{"-PinToTaskBar"}, ""},
        {{"", "a b", "%41", "line\nfeed\ttab\r", "写真", "\x01\x7f\xff"}, "x y"},
    };
    for (const ActivationRequest& request : requests) {
        const std::string line = EncodeActivationRequest(request);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            EXPECT_TRUE(line[i] >= ' ' && line[i] < 0x7f) << line;
        ActivationRequest decoded{{"left over"}, "old"};
        ASSERT_TRUE(DecodeActivationRequest(std::string_view(line).substr(0, line.size() - 1), decoded))
            << line;
        EXPECT_EQ(decoded, request) << line;
    }
}

TEST(ActivationRequestLine, ReadsOnlyWellFormedLines) {
    // The first field is the id even when empty, so the two spaces in "activate  x" make "x" an
    // argument. Lowercase hex digits are read too, though the encoder writes uppercase.
    const struct {
        const char* line;
        bool read;
        ActivationRequest request;
    } cases[] = {
        {"activate", true, {}},
        {"activate ", true, {{}, ""}},
        {"activate id a%20b %25", true, {{"a b", "%"}, "id"}},
        {"activate  x", true, {{"x"}, ""}},
        {"activate id ", true, {{""}, "id"}},
        {"activate id %e5%86%99", true, {{"写"}, "id"}},
        {"activated", false, {}},
        {"activat", false, {}},
        {"ACTIVATE", false, {}},
        {"activate\tx", false, {}},
        {"activate id a\tb", false, {}},
        {"activate id \xe5\x86\x99", false, {}},
        {"activate id %4", false, {}},
        {"activate id %", false, {}},
        {"activate id %G1", false, {}},
        {"activate id %00", false, {}},
    };
    for (const auto& c : cases) {
        // A refused line must leave these values in place, and an accepted one must replace both.
        ActivationRequest request{{"unchanged"}, "unchanged"};
        EXPECT_EQ(DecodeActivationRequest(c.line, request), c.read) << c.line;
        if (c.read)
            EXPECT_EQ(request, c.request) << c.line;
        else
            EXPECT_EQ(request, (ActivationRequest{{"unchanged"}, "unchanged"})) << c.line;
    }
}

TEST(ActivationRequestLine, LeavesOffWhatDoesNotFit) {
    const std::string big(100, 'b');
    // "activate id first" takes 17 bytes. At limit 100 the long argument would need 17 + 101 + 1 =
    // 119, so it ends the list, and "third" is dropped although it would fit.
    const ActivationRequest request{{"first", big, "third"}, "id"};
    const struct {
        std::size_t limit;
        ActivationRequest kept;
    } cases[] = {
        {1000, request},         {100, {{"first"}, "id"}}, // the long one and all after it left off
        {18, {{"first"}, "id"}},                           // "activate id first\n" just fits
        {17, {{}, "id"}},        {11, {{}, ""}},           // no room for the id
    };
    for (const auto& c : cases) {
        const std::string line = EncodeActivationRequest(request, c.limit);
        // "activate", the id's space and the line feed make 10 bytes that are written whatever the
        // limit.
        EXPECT_LE(line.size(), std::max<std::size_t>(c.limit, 10)) << c.limit;
        ActivationRequest decoded;
        ASSERT_TRUE(DecodeActivationRequest(std::string_view(line).substr(0, line.size() - 1), decoded));
        EXPECT_EQ(decoded, c.kept) << c.limit;
    }
}

} // namespace
} // namespace platform
