/*
 * Runs the real theme service over the source tree's resources folder and checks the default theme
 * from both sides. Keys are read through the service's getters, and the theme file is also loaded
 * directly to find names that are not in the list. Pictures are looked up through the service,
 * then their bytes are inspected as PNG. The two lists are the reference for all of this, so a key
 * or picture that the program starts or stops using has to be changed here as well.
 */
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXThemeService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// The theme shipped in resources/themes/default: every key the program
// reads has a value of the kind it is read as, and every picture the program
// looks for is a PNG of the right shape.

namespace {

// Chooses the getter that reads the key and what counts as a usable value.
enum class Kind { Integer, Boolean, Colour };

struct Key {
    const wchar_t* key;
    Kind kind;
};

// Every theme key the program reads.
const std::vector<Key> kKeys = {
    // Main frame: resize edges, border, colours, caption text.
    {L"frame.size", Kind::Integer},
    {L"frame.touch.size", Kind::Integer},
    {L"frame.border.size", Kind::Integer},
    {L"frame.readColorFromSetting", Kind::Boolean},
    {L"frame.border.color", Kind::Colour},
    {L"frame.background.color", Kind::Colour},
    {L"frame.client.background.color", Kind::Colour},
    {L"frame.icon.color", Kind::Colour},
    {L"frame.text.color", Kind::Colour},
    {L"frame.text.shadow.enable", Kind::Boolean},
    {L"frame.text.shadow.color", Kind::Colour},
    // Caption buttons and toolbar icons.
    {L"frame.caption.button.width", Kind::Integer},
    {L"frame.caption.button.height", Kind::Integer},
    {L"frame.caption.button.touch.width", Kind::Integer},
    {L"frame.caption.button.touch.height", Kind::Integer},
    {L"toolbar.button.size", Kind::Integer},
    {L"toolbar.button.touch.size", Kind::Integer},
    // Popup menus.
    {L"popupMenu.item.custom", Kind::Boolean},
    {L"popupMenu.item.height", Kind::Integer},
    {L"popupMenu.item.padding.width", Kind::Integer},
    {L"popupMenu.item.padding.height", Kind::Integer},
    {L"popupMenu.item.drawShortcutText", Kind::Boolean},
    {L"popupMenu.item.text.font.height", Kind::Integer},
    {L"popupMenu.item.text.font.bold", Kind::Boolean},
    {L"popupMenu.item.text.color", Kind::Colour},
    {L"popupMenu.item.background.color", Kind::Colour},
    {L"popupMenu.itemHover.text.color", Kind::Colour},
    {L"popupMenu.itemHover.background.color", Kind::Colour},
    {L"popupMenu.itemDisable.text.color", Kind::Colour},
    {L"popupMenu.item.separator.color", Kind::Colour},
};

struct Picture {
    const char* path;
    bool strip; // four frames side by side: normal, hot, pressed, disabled
};

// Every picture the program looks for and needs (the frame background
// pictures are optional: without them the frame takes its colour; action
// icons fall back to the owner's Default.png).
const std::vector<Picture> kPictures = {
    {"Glimmerbox/Application48.png", false},
    {"Vantile/actions/Default.png", true},
    {"Glimmerbox/actions/Default.png", true},
    {"Vantile/actions/NoAction.png", true},
    {"Vantile/actions/PreviousView.png", true},
    {"Vantile/actions/ReturnRootView.png", true},
    {"Glimmerbox/actions/ShowSettingView.png", true},
    {"Vantile/frame/FrameMinimizeButton.png", true},
    {"Vantile/frame/FrameMaximizeButton.png", true},
    {"Vantile/frame/FrameRestoreButton.png", true},
    {"Vantile/frame/FrameCloseButton.png", true},
    {"Vantile/frame/FrameSetFullScreenButton.png", true},
    {"Vantile/frame/FrameRestoreFullScreenButton.png", true},
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the size checks in the picture test then reject.
std::string ReadBytes(const LQXPath& path) {
    std::ifstream in(path.GetPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins four bytes, most significant first, as PNG stores its sizes: 00 00 00 30 gives 48. The
// cast through unsigned char stops a byte of 0x80 or more from being sign-extended over the higher
// ones. The caller must make sure that the bytes from at to at + 3 exist.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

class QXDefaultTheme : public ::testing::Test {
protected:
    void SetUp() override {
        // Resources come from the source tree and user files go to a temporary folder, so the
        // tester's own settings have no part in the result.
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", m_user.String());
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        ASSERT_EQ(m_service->Initialize(), QXResult::Ok);
    }
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // Declared before the service and so destroyed after it.
    qxtesting::TemporaryFolder m_user{"qxtheme-user"};
    // Both callables return constants, so these two inputs do not depend on the machine the test
    // runs on.
    std::shared_ptr<QXThemeService> m_service =
        std::make_shared<QXThemeService>(QXThemeSystem{[] { return 96.0f; }, [] { return false; }});
};

TEST_F(QXDefaultTheme, EveryKeyTheProgramReadsHasAValueOfItsKind) {
    for (const auto& [key, kind] : kKeys) {
        std::string name = ToUTF8(key);
        switch (kind) {
        case Kind::Integer: {
            int value = -1;
            EXPECT_EQ(m_service->GetThemeInt(key, value), QXResult::Ok) << name;
            // A size of 0 fails here even though it was read without an error.
            EXPECT_GT(value, 0) << name;
            break;
        }
        case Kind::Boolean: {
            bool value = false;
            EXPECT_EQ(m_service->GetThemeBool(key, value), QXResult::Ok) << name;
            break;
        }
        case Kind::Colour: {
            std::uint8_t a = 0, r = 0, g = 0, b = 0;
            EXPECT_EQ(m_service->GetThemeColor(key, a, r, g, b), QXResult::Ok) << name;
            // A colour with opacity 0 would be read as valid and yet draw nothing.
            EXPECT_GT(a, 0) << name;
            break;
        }
        }
    }
}

// The opposite direction to the test above: that one finds keys the theme lacks, this one finds
// keys in the theme that kKeys lacks, such as a misspelt name.
TEST_F(QXDefaultTheme, NamesNoKeyThatNothingReads) {
    QXThemeSettings settings;
    LQXPath file(ToWide(std::string(GLIMMERBOX_SOURCE_DIR) + "/resources/themes/default/theme.xml"));
    ASSERT_TRUE(LoadThemeXml(file, settings));
    std::set<std::wstring> known;
    for (const auto& key : kKeys)
        known.insert(key.key);
    for (const auto& [key, item] : settings)
        EXPECT_TRUE(known.count(key)) << ToUTF8(key) << " is read by nothing (a typo?)";
}

TEST_F(QXDefaultTheme, EveryPictureExistsAsAPngOfItsShape) {
    for (const auto& picture : kPictures) {
        LQXPath path;
        ASSERT_EQ(m_service->FindThemeFile(LQXPath(ToWide(picture.path)), path), QXResult::Ok)
            << picture.path;
        std::string bytes = ReadBytes(path);
        // The least a PNG needs: 8 bytes of signature, 25 of IHDR chunk (4 length, 4 type, 13
        // data, 4 checksum) and 12 of an empty IEND chunk. It also keeps the offsets read below
        // inside the string.
        ASSERT_GE(bytes.size(), 8u + 25u + 12u) << picture.path;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << picture.path;
        EXPECT_EQ(bytes.substr(12, 4), "IHDR") << picture.path;
        // IEND has no data, so its type stands eight bytes before the end, with only the checksum
        // after it. A file that was cut short fails here.
        EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << picture.path;
        // The data of IHDR starts at byte 16 with the width, and the height follows at 20.
        std::uint32_t width = BigEndian(bytes, 16);
        std::uint32_t height = BigEndian(bytes, 20);
        // Four square frames in a row are four times as wide as high, 128 by 32 for frames of 32.
        if (picture.strip)
            EXPECT_EQ(width, 4 * height) << picture.path;
        else
            EXPECT_EQ(width, 48u) << picture.path;
        EXPECT_GT(height, 0u) << picture.path;
        if (!picture.strip)
            continue;
        // Finer screens draw from a strip of twice the size.
        std::string twin = picture.path;
        twin.insert(twin.size() - 4, "@2x");
        LQXPath twinPath;
        ASSERT_EQ(m_service->FindThemeFile(LQXPath(ToWide(twin)), twinPath), QXResult::Ok) << twin;
        std::string twinBytes = ReadBytes(twinPath);
        // Only the header is read from the twin, and the height ends at byte 23.
        ASSERT_GE(twinBytes.size(), 24u) << twin;
        EXPECT_EQ(BigEndian(twinBytes, 16), 2 * width) << twin;
        EXPECT_EQ(BigEndian(twinBytes, 20), 2 * height) << twin;
    }
}

} // namespace
