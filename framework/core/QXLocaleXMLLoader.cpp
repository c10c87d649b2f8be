#include "framework/core/QXLocaleXMLLoader.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXLocaleLanguage.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXml.h"
#include "framework/core/QXXmlEntities.h"

namespace {

// A path that stays below the folder it is appended to: not empty, not
// absolute, no ".." component.
bool IsContainedRelativePath(const std::wstring& path) {
    if (path.empty() || path.front() == L'/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'/', start);
        if (end == std::wstring::npos)
            end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The file at `relativePath` below the named folder, with its links
// resolved; false when it does not exist or its real path leaves the real
// resource folder (a link that leads out of it).
bool ResolveBelow(const wchar_t* token, const std::wstring& relativePath, LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) != QXResult::Ok)
        return false;
    LQXPath resources, file;
    if (directories->GetDirectory(kQXDirResources, resources, false) != QXResult::Ok ||
        directories->GetDirectory(token, file, false) != QXResult::Ok || !file.Append(relativePath))
        return false;
    return ResolveRealPathBelow(resources, file, path);
}

} // namespace

QXResult QXLocaleXMLLoader::Load(const std::wstring& relativePath) {
    if (m_document)
        return QXResult::False;
    if (!IsContainedRelativePath(relativePath))
        return QXResult::False;
    LQXPath file;
    if (!ResolveBelow(kQXDirResources, relativePath, file))
        return QXResult::False;
    std::wstring text;
    if (!ReadTextFile(file, text))
        return QXResult::False;
    SpliceDTD(relativePath, text);

    // Parsed as UTF-8 whatever the declaration says, without network,
    // external DTD or external entities; the internal entities are expanded
    // afterwards, within a budget.
    std::string bytes;
    QXXMLDocumentPtr document;
    if (!WideStringToUTF8(text, bytes) || !ReadXMLMemory(bytes.data(), bytes.size(), document, "UTF-8") ||
        !ExpandInternalXMLEntities(document.get()))
        return QXResult::False;
    m_document = std::move(document);
    return QXResult::Ok;
}

QXResult QXLocaleXMLLoader::GetDocument(xmlDocPtr& document) {
    document = m_document.get();
    return document ? QXResult::Ok : QXResult::False;
}

void QXLocaleXMLLoader::SpliceDTD(const std::wstring& relativePath, std::wstring& text) const {
    LQXPath relativeDTD(GetLanguageCodeOf(m_language));
    if (!relativeDTD.Append(relativePath) || !relativeDTD.ReplaceExtension(L"dtd"))
        return;
    std::wstring relativeDTDText;
    LQXPath dtd;
    if (!relativeDTD.GetString(relativeDTDText) || !ResolveBelow(kQXDirLocales, relativeDTDText, dtd))
        return;
    std::wstring declarations;
    if (!ReadTextFile(dtd, declarations))
        return;
    const std::size_t end = text.find(L"?>");
    if (end == std::wstring::npos)
        return;
    text = L"<?xml version=\"1.0\"?>\r\n<!DOCTYPE Root [\r\n" + declarations + L"\r\n]>\r\n" +
           text.substr(end + 2);
}
