#include "framework/core/QXXmlEntities.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <memory>
#include <string>

namespace {

struct DocumentDeleter {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

Document Parse(const std::string& text) {
    return Document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                      XML_PARSE_COMPACT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::string RootContent(xmlDocPtr document) {
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(document));
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The parser accepts many references to one large entity (each is a
// pointer); the expansion is where the size shows, and where it stops.
TEST(QXXmlEntitiesTest, ExpansionStopsWhereTheParserDoesNot) {
    for (int count : {400, 20000}) {
        std::string text = "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY big \"" +
                           std::string(20000, 'x') + "\">]><Root>";
        for (int i = 0; i < count; ++i)
            text += "&big;";
        text += "</Root>";
        Document document = Parse(text);
        ASSERT_TRUE(document) << count;
        // 400 x 20,000 bytes is inside the limit; 20,000 x 20,000 is not.
        const bool expanded = ExpandInternalXMLEntities(document.get());
        EXPECT_EQ(expanded, count == 400);
        if (expanded) {
            EXPECT_EQ(RootContent(document.get()).size(), 400u * 20000u);
        }
    }
}

TEST(QXXmlEntitiesTest, ReferencesToUndeclaredOrExternalEntitiesAreRefused) {
    // An external subset makes an undeclared entity a warning only.
    Document undeclared = Parse("<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"none.dtd\"><Root>&x;</Root>");
    ASSERT_TRUE(undeclared);
    EXPECT_FALSE(ExpandInternalXMLEntities(undeclared.get()));
    Document external = Parse(
        "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY x SYSTEM \"x.txt\">]><Root a=\"b\">&x;</Root>");
    ASSERT_TRUE(external);
    EXPECT_FALSE(ExpandInternalXMLEntities(external.get()));
    EXPECT_TRUE(ExpandInternalXMLEntities(nullptr));
}

} // namespace
