#pragma once

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXXml.h"

#include <memory>
#include <string>

// The locale XML loader (see IQXLocaleXMLLoader). The file's own XML
// declaration, and anything before it, gives way to
//     <?xml version="1.0"?>
//     <!DOCTYPE Root [ the DTD file ]>
// when "locales/<language code>/<the path with the extension dtd>" exists
// below the resource folder; without that file the text is parsed as it is.
//
// The text is always parsed as UTF-8 by ReadXMLMemory: compact text nodes,
// no network access, no external DTD or external entities, libxml2's limits
// on entity nesting and size left on.
// The internal entities are then expanded into plain text (see
// ExpandInternalXMLEntities); a document that refers to an external entity,
// or whose expansion passes the limits, is refused.
class QXLocaleXMLLoader final : public IQXLocaleXMLLoader {
public:
    explicit QXLocaleXMLLoader(int language) : m_language(language) {}

    QXResult Load(const std::wstring& relativePath) override;
    QXResult GetDocument(xmlDocPtr& document) override;

    int GetLanguage() const { return m_language; }

private:
    // Splices this language's DTD for `relativePath` into `text`; leaves the
    // text alone when there is no DTD file, it cannot be read, or the text
    // has no "?>".
    void SpliceDTD(const std::wstring& relativePath, std::wstring& text) const;

    const int m_language;
    QXXMLDocumentPtr m_document;
};
