#pragma once

#include "framework/core/IQXService.h"

#include <libxml/tree.h>

#include <memory>
#include <string>

// The two languages the program speaks.
inline constexpr int kQXLanguageJapanese = 0;
inline constexpr int kQXLanguageEnglish = 1;

// Reads one XML file of the resource folder in the loader's language: the
// language's DTD for that file is spliced in as the internal subset, and the
// entity references it declares are replaced by their texts. A loader holds
// at most one document and frees it with itself. One thread at a time.
class IQXLocaleXMLLoader : public IQXObject {
public:
    // Loads the file at `relativePath` below the resource folder. Ok with a
    // document; False when a document is loaded already (it stays), when the
    // file cannot be read or parsed, or when the path leaves the resource
    // folder (absolute, or with a ".." component).
    virtual QXResult Load(const std::wstring& relativePath) = 0;
    // Ok with the loaded document, which stays owned by the loader; False
    // (document null) when nothing is loaded.
    virtual QXResult GetDocument(xmlDocPtr& document) = 0;
};

// Localised texts by key ("string." + class name + "." + six digits), and
// loaders of localised XML files.
class IQXLocaleService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXLocaleService";
    // kQXLanguageJapanese or kQXLanguageEnglish, from the user's locale
    // settings at the time of the call. Ok.
    virtual QXResult GetLanguage(int& language) = 0;
    // "ja" or "en" for GetLanguage (out replaced). Ok.
    virtual QXResult GetLanguageCode(std::wstring& code) = 0;
    // A new loader for the current language. Ok, or Failed when none.
    virtual QXResult CreateXMLLoader(std::shared_ptr<IQXLocaleXMLLoader>& loader) = 0;
    // Ok with the stored text of the key; NotFound with a process-wide empty
    // text for an unknown key. The text stays valid while the service lives.
    // Any thread.
    virtual QXResult GetString(const std::wstring& key, const wchar_t*& text) = 0;
};

QXResult GetLocaleService(std::shared_ptr<IQXLocaleService>& service);

// The localised text of the key; an empty text (never null) when the key is
// unknown or no locale service is registered.
const wchar_t* GetLocalizedString(const std::wstring& key);
