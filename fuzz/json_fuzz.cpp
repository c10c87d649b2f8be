// Feeds arbitrary bytes to the JSON readers as a web answer would reach
// them, then walks whatever parsed through the member look-ups.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "framework/core/QXJson.h"
#include "framework/core/QXTextStream.h"

namespace {

void Walk(const QXJSONValue& value) {
    if (value.IsArray()) {
        for (const QXJSONValue& element : value.GetArray())
            Walk(element);
        return;
    }
    if (!value.IsObject())
        return;
    for (const auto& member : value.GetObject()) {
        std::wstring key(member.name.GetString(), member.name.GetStringLength());
        std::wstring text;
        std::int32_t number = 0;
        const QXJSONValue* child = nullptr;
        GetJSONString(value, key, text);
        GetJSONInteger(value, key, number);
        GetJSONObject(value, key, child);
        GetJSONArray(value, key, child);
        Walk(member.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto document = std::make_shared<QXJSONDocument>();
    const char* text = reinterpret_cast<const char*>(data);
    if (ParseJSONUTF8(text, size, document))
        Walk(*document);

    // The path of answers read as text first: UTF-8 to a wide stream, then
    // the wide parse.
    std::istringstream bytes(std::string(text, size));
    std::wstringstream collected;
    if (ReadUTF8Stream(collected, bytes)) {
        std::wstring wide;
        std::wistringstream stream(GetStreamText(collected, wide));
        auto again = std::make_shared<QXJSONDocument>();
        if (ParseJSONStream(stream, again))
            Walk(*again);
    }
    return 0;
}
