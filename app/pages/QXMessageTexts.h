#pragma once

#include "framework/core/LQXPath.h"

#include <string>

// The texts of a message page: a locale file that the caller names by its
// path below the "templates" folder of the language's locale folder
// ("Glimmerbox/views/NewAccount/msg-err.json"), in the shape of every page's
// texts (resources/templates/README.md).

// Sets `file` to <locales>/<language>/templates/<message text> with its
// extension replaced by "json". The message text must stay below that
// folder: False (file untouched) for an empty text, an absolute path, a
// ".." component, a character that no path may hold, or without a directory
// service. Whether the file exists is not looked at.
bool FindMessageTextsFile(const std::wstring& messageText, const std::wstring& language, LQXPath& file);

// Reads the file as page texts: a UTF-8 JSON object whose "title", when
// present, is a string and whose "texts", when present, is an object. Sets
// `json` to the file's text. False (json untouched) for a missing or
// unreadable file and any other content.
bool ReadMessageTexts(const LQXPath& file, std::wstring& json);
