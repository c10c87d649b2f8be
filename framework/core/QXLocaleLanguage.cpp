/*
 * Keeps the language rule a function of three given strings; GetUserLanguage alone reads the
 * environment for it.
 */
#include "framework/core/QXLocaleLanguage.h"

#include "framework/core/IQXLocaleService.h"

#include <cstdlib>
#include <cstring>

int LanguageFromLocaleSettings(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        // Case counts in the two letters compared: "ja_JP.eucJP" gives Japanese, while "JA_JP"
        // ends the search as English.
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0 ? kQXLanguageJapanese : kQXLanguageEnglish;
    }
    return kQXLanguageEnglish;
}

int GetUserLanguage() {
    return LanguageFromLocaleSettings(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::wstring GetLanguageCodeOf(int language) {
    return language == kQXLanguageJapanese ? L"ja" : L"en";
}
