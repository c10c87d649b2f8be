// Feeds arbitrary bytes to the XML reader as a feed or a settings file
// would reach it, then reads every element's text and attributes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/QXXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    QXXMLDocumentPtr document;
    if (!ReadXMLMemory(reinterpret_cast<const char*>(data), size, document))
        return 0;
    std::vector<xmlNode*> elements;
    const std::vector<QXXMLNamespace> namespaces = {{L"x", L"http://www.w3.org/2005/Atom"}};
    SelectXMLNodes(document.get(), L"/x:feed/x:entry", elements, namespaces);
    if (!SelectXMLNodes(document.get(), L"//*", elements))
        return 0;
    for (xmlNode* element : elements) {
        std::wstring text;
        GetXMLText(element, text);
        IsXMLNameEqual(element, L"String");
        for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            std::wstring name, value;
            if (XMLStringToWide(attribute->name, name))
                GetXMLAttribute(element, name, value);
        }
        // Writing what was read must not fail in a way that corrupts.
        AddXMLElement(element, L"Copy", text);
    }
    return 0;
}
