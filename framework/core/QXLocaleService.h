#pragma once

#include "framework/core/IQXLocaleService.h"

#include <map>
#include <shared_mutex>
#include <string>

// The locale service: the texts of the framework's strings file
// ("templates/Vantile/Strings.xml") and then of the application's
// ("templates/<application name>/Strings.xml"), read once in Initialize.
// A key keeps the first text filed for it, so the application cannot change
// a framework text.
//
// Strings file layout:
//     <Root><Strings><String key="string.QXClass.000000">text</String>...
// Other elements are ignored, and so is a String without a key attribute.
class QXLocaleService final : public IQXLocaleService {
public:
    // IQXService
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    // IQXLocaleService
    QXResult GetLanguage(int& language) override;
    QXResult GetLanguageCode(std::wstring& code) override;
    QXResult CreateXMLLoader(std::shared_ptr<IQXLocaleXMLLoader>& loader) override;
    QXResult GetString(const std::wstring& key, const wchar_t*& text) override;

private:
    // Files the String texts of "<folder>/Strings.xml". Ok when the file was
    // read; False when it has no document or its root is not Root; a failure
    // of the loader otherwise.
    QXResult LoadStrings(const std::wstring& folder);

    // Written in Initialize only; entries never change or go once filed, so
    // a text handed out stays where it is.
    std::shared_mutex m_mutex;
    std::map<std::wstring, std::wstring> m_strings;
};
