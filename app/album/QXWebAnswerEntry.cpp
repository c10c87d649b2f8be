#include "app/album/QXWebAnswerEntry.h"

bool ReadJSONDate(const QXJSONValue& object, const wchar_t* key, QXDateTime& out) {
    std::wstring text;
    return GetJSONString(object, key, text) && ParseDateTime(text, out);
}

bool ReadJSONDateWithOffset(const QXJSONValue& object, const wchar_t* key, QXDateTime& out) {
    std::wstring text;
    return GetJSONString(object, key, text) && ParseDateTimeWithOffset(text, out);
}

bool ReadJSONCount(const QXJSONValue& object, const wchar_t* key, int& out) {
    std::int32_t value = 0;
    if (!GetJSONInteger(object, key, value) || value < 0)
        return false;
    out = value;
    return true;
}

bool ReadJSONSize(const QXJSONValue& object, const wchar_t* key, const wchar_t* widthKey,
                  const wchar_t* heightKey, std::pair<int, int>& out) {
    const QXJSONValue* size = nullptr;
    int width = 0, height = 0;
    if (!GetJSONObject(object, key, size) || !ReadJSONCount(*size, widthKey, width) ||
        !ReadJSONCount(*size, heightKey, height))
        return false;
    out = {width, height};
    return true;
}
