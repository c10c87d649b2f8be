/*
 * Checks the tile scripts as text, from the templates down to the encoded links. Small templates
 * are written to a temporary folder and loaded from there, and a fake item supplies the cached
 * pictures, sizes and orientation. Links are decoded and split again to show that the fields
 * survive, while whole scripts are compared with literal text. Several tests reuse one template
 * for several calls, so they also depend on the reset after each written tile.
 */
#include "app/pages/QXPhotoAlbumTileScripts.h"
#include "app/pages/testing/QXAlbumPageFakes.h"

#include "framework/core/QXActionFields.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXTextTemplate.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using qxtesting::TemporaryFolder;

// Loads a template from `text` through a file, as the page does.
QXTextTemplate TemplateOf(const TemporaryFolder& folder, const std::string& text) {
    // Every call in a test writes the same file, so a second template overwrites the first one's
    // source. That works only because a loaded template no longer needs its file.
    auto file = folder.Path() / "snippet.js";
    // The unnamed stream closes at the end of this statement, so the text is on disk before it is
    // loaded. Binary mode keeps line ends exactly as given.
    std::ofstream(file, std::ios::binary) << text;
    QXTextTemplate result;
    EXPECT_TRUE(result.LoadFile(LQXPath(file.wstring())));
    return result;
}

TEST(QXPhotoAlbumTileScripts, LinksCarryEveryFieldThroughOneDecode) {
    // Each name would break a link in its own way: "a|b" would split into two fields if written
    // raw, and "%2e%2e" would turn into ".." if decoded once too often.
    const std::wstring hostile[] = {L"<img src=x onerror=alert(1)>",
                                    L"'); ShowView(Home)",
                                    L"a|b",
                                    L"%2e%2e",
                                    L"Jürgen's \"album\" #1?",
                                    L"写真"};
    for (const std::wstring& name : hostile) {
        SCOPED_TRACE(ToUTF8(name));
        for (const std::wstring& link :
             {MakePhotoAlbumActionLink(name, name, name), MakePhotoSliderActionLink(name, name, name, 42)}) {
            // Nothing in the link can end a string, an attribute or a path.
            EXPECT_EQ(link.find_first_of(L"'\"<> \\#?"), std::wstring::npos);
            std::wstring action;
            ASSERT_TRUE(ParseActionLink(link, action));
            ASSERT_EQ(action.back(), L')');
            auto open = action.find(L'(');
            // Takes what lies between the parentheses. In "ShowView(PhotoAlbum|S|A|x)", 26
            // characters long with the parenthesis at 8, that is 26 - 8 - 2 = 16 characters from
            // position 9.
            auto fields = SplitActionFields(action.substr(open + 1, action.size() - open - 2));
            bool slider = action.rfind(L"ShowView(PhotoSlider|", 0) == 0;
            // The page name is field 0, so the three names follow at 1 to 3 and only the slider
            // has an index at 4.
            ASSERT_EQ(fields.size(), slider ? 5u : 4u);
            EXPECT_EQ(fields[1], name);
            EXPECT_EQ(fields[2], name);
            EXPECT_EQ(fields[3], name);
            if (slider) {
                EXPECT_EQ(fields[4], L"42");
            }
        }
    }
}

class QXItemTileScriptTest : public ::testing::Test {
protected:
    TemporaryFolder m_folder;
    std::shared_ptr<QXFakeTileItem> m_item = std::make_shared<QXFakeTileItem>();
};

TEST_F(QXItemTileScriptTest, TheTileShowsTheBestCachedPictureTurnedOnce) {
    struct Case {
        bool thumbnail, preview;
        int orientation;
        bool written;
        std::wstring expected;
    };
    // The first row has both pictures cached and must show the thumbnail. The second falls back to
    // the preview, where 40 to 30 gives a height of 133% and a top of -16%. The third has neither
    // and must write nothing.
    const Case cases[] = {
        {true, true, 6, true,
         LR"(add(7,"file:///c/it%27s%20%23%25.jpg","width:133%; height:100%; left:-16%; top:0%;transform: rotateZ(90deg); image-orientation: none;"))"},
        {false, true, 0, true, LR"(add(7,"file:///c/p.jpg","width:100%; height:133%; left:0%; top:-16%;"))"},
        {false, false, 0, false, L""},
    };
    // The quote, space, number sign and percent sign must come out as %27, %20, %23 and %25.
    m_item->thumbnail = LQXPath(L"/c/it's #%.jpg");
    m_item->thumbnailWidth = 400;
    m_item->thumbnailHeight = 300;
    m_item->preview = LQXPath(L"/c/p.jpg");
    m_item->previewWidth = 30;
    m_item->previewHeight = 40;
    QXTextTemplate tile = TemplateOf(m_folder, "add(<%QXItemIndex%>,<%QXItemThumbnail%>,<%QXStyle%>)");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thumbnail << c.preview << c.orientation);
        m_item->thumbnailCached = c.thumbnail;
        m_item->previewCached = c.preview;
        m_item->orientation = c.orientation;
        std::wstring out = L"";
        EXPECT_EQ(WriteItemTileScript(tile, L"S", L"A", 7, m_item.get(), out), c.written);
        EXPECT_EQ(out, c.expected);
    }
    std::wstring out;
    EXPECT_FALSE(WriteItemTileScript(tile, L"S", L"A", 7, nullptr, out));
}

TEST_F(QXItemTileScriptTest, TemplatesStartCleanForEveryTile) {
    QXTextTemplate tile = TemplateOf(m_folder, "t(<%QXItemIndex%>,<%QXItemAction%>);\r\n");
    QXTextTemplate update = TemplateOf(m_folder, "u(<%QXAlbumIndex%>,<%QXStyle%>);\n");
    m_item->thumbnailCached = true;
    m_item->thumbnailSized = QXResult::False; // a size that cannot be read is a square
    // The bar inside the id is encoded twice, first to %7C as part of its field and then to %257C
    // with the whole action. The bars between fields are encoded once, so one decode tells them
    // apart.
    m_item->albumId = L"x|y";
    std::wstring out;
    EXPECT_TRUE(WriteItemTileScript(tile, L"S", L"A", 1, m_item.get(), out));
    EXPECT_TRUE(WriteItemTileScript(tile, L"S", L"A", 2, m_item.get(), out));
    // Each line-end character becomes one space: two after these tiles for "\r\n", one after the
    // update below for "\n".
    EXPECT_EQ(out, L"t(1,\"http://vantile-action/ShowView%28PhotoSlider%7CS%7CA%7Cx%257Cy%7C1%29\");  "
                   L"t(2,\"http://vantile-action/ShowView%28PhotoSlider%7CS%7CA%7Cx%257Cy%7C2%29\");  ");
    out.clear();
    EXPECT_TRUE(WriteThumbnailUpdateScript(update, 3, m_item.get(), out));
    m_item->thumbnailCached = false;
    // The refused update must leave `out` with the text of index 3 alone.
    EXPECT_FALSE(WriteThumbnailUpdateScript(update, 4, m_item.get(), out));
    EXPECT_EQ(out, L"u(3,\"width:100%; height:100%; left:0%; top:0%;\"); ");
}

TEST_F(QXItemTileScriptTest, BatchScriptsGetTheirNumbersAndFlags) {
    QXTextTemplate empty = TemplateOf(m_folder, "e([<%QXAddEmptyItemsJSON%>],<%QXAlbumIsEnableAutoFilter%>,"
                                                "<%QXAlbumSortIsOrderAscending%>,<%QXHasNext%>)");
    // The middle flag differs from its neighbours, so swapping it with either would show.
    FillEmptyItemsScript(empty, L"{'uid':'0','dsp':'',items:[]}", true, false, true);
    EXPECT_EQ(empty.GetSingleLineText(), L"e([{'uid':'0','dsp':'',items:[]}],true,false,true)");
    QXTextTemplate albums = TemplateOf(m_folder, "a(<%QXStartIndex%>,<%QXAlbumCount%>)");
    FillEmptyAlbumsScript(albums, 12, 30);
    EXPECT_EQ(albums.GetSingleLineText(), L"a(12,30)");
}

} // namespace
