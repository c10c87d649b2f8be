#pragma once

#include <string>

// The program's language from the POSIX locale settings: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; a value
// beginning with "ja" gives Japanese, anything else (or none set) English.

// The rule over given values; null stands for an unset variable.
int LanguageFromLocaleSettings(const char* lcAll, const char* lcMessages, const char* lang);
// The rule over the process's environment at the time of the call.
int GetUserLanguage();
// "ja" for Japanese, "en" otherwise.
std::wstring GetLanguageCodeOf(int language);
