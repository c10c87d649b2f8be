// The default settings files of the resource folder: every key the program
// reads is there, with the kind its readers expect and a description.
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class QXDefaultPreferencesTest : public QXPreferenceTestEnvironment {};

// Holds the expected settings as a table and asks the running service for each one: that it still
// has its default, that it has a description, and that its value, read by the getter of its kind,
// matches the table. A setting added to or taken out of the default files needs the same change in
// the table, or the count no longer agrees.
TEST_F(QXDefaultPreferencesTest, EveryKeyWithItsKindAndDefault) {
    UseSourceResources();
    auto service = Start();
    // One expected setting. The kind picks the getter used in the loop below.
    struct Key {
        const wchar_t* key;
        QXPreferenceKind kind;
        // The default as text whatever the kind, so that one comparison serves all rows: an
        // integer in plain decimal as std::to_wstring writes it, a boolean as true or false in
        // lower case.
        const wchar_t* value;
    };
    // The order of the rows does not matter, since each is looked up by its key, but a key must
    // stand here once: a second row for it would raise the expected count.
    const Key keys[] = {
        {L"glimmerBox.qxPhotoAlbum.landscape.thumbnailSize", QXPreferenceKind::Integer, L"0"},
        {L"glimmerBox.qxPhotoAlbum.portrait.thumbnailSize", QXPreferenceKind::Integer, L"0"},
        {L"glimmerBox.qxPhotoAlbum.autoFilter.kind", QXPreferenceKind::Integer, L"1"},
        {L"glimmerBox.qxPhotoAlbum.autoFilter.order", QXPreferenceKind::Integer, L"0"},
        {L"glimmerBox.qxPhotoAlbum.sort.kind", QXPreferenceKind::Integer, L"0"},
        {L"glimmerBox.qxPhotoAlbum.sort.order", QXPreferenceKind::Integer, L"0"},
        {L"glimmerBox.qxPhotoSlideshow.interval", QXPreferenceKind::Integer, L"5"},
        {L"glimmerBox.qxPhotoSlideshow.repeat", QXPreferenceKind::Boolean, L"true"},
        {L"glimmerBox.qxPhotoSlideshow.noSleep", QXPreferenceKind::Boolean, L"false"},
        {L"glimmerBox.qxPhotoSlideshow.showCaption", QXPreferenceKind::Boolean, L"false"},
        {L"glimmerBox.qxPhotoSlideshowFilterService.currentFilter", QXPreferenceKind::String, L"Normal"},
        {L"glimmerBox.qxPhotoSlideshowTransitionService.currentTransition", QXPreferenceKind::String,
         L"Dissolve"},
        {L"vantile.httpClient.lowSpeedBytesPerSecond", QXPreferenceKind::Integer, L"512"},
        {L"vantile.httpClient.lowSpeedSeconds", QXPreferenceKind::Integer, L"30"},
        {L"vantile.httpClient.maxBodyMegabytes", QXPreferenceKind::Integer, L"256"},
        {L"vantile.httpClient.requestTimeoutSeconds", QXPreferenceKind::Integer, L"600"},
        {L"vantile.themeService.selectedTheme", QXPreferenceKind::String, L"default"},
        {L"vantile.themeService.color", QXPreferenceKind::String, L"Cyan"},
        {L"vantile.themeService.colorDepth", QXPreferenceKind::Integer, L"4"},
        // No update host: the update check asks nothing until one is set.
        {L"vantile.update.host", QXPreferenceKind::String, L""},
        {L"vantile.update.lastCheckDate", QXPreferenceKind::Integer, L"0"},
        {L"vantile.update.lastAppBuildVersion", QXPreferenceKind::Integer, L"-1"},
        // Sign-in: no credentials built in; the services' public hosts.
        {L"glimmerBox.oauth.500px.consumerKey", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.500px.consumerSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Flickr.consumerKey", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Flickr.consumerSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Tumblr.consumerKey", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Tumblr.consumerSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Dropbox.clientId", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Dropbox.clientSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Facebook.clientId", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Facebook.clientSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Mixi.clientId", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Mixi.clientSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.OneDrive.clientId", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.OneDrive.clientSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Picasa.clientId", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Picasa.clientSecret", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.Google.apiKey", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.host.500pxApi", QXPreferenceKind::String, L"api.500px.com"},
        {L"glimmerBox.oauth.host.500pxWeb", QXPreferenceKind::String, L"500px.com"},
        {L"glimmerBox.oauth.host.tumblrWeb", QXPreferenceKind::String, L"www.tumblr.com"},
        {L"glimmerBox.oauth.host.tumblrApi", QXPreferenceKind::String, L"api.tumblr.com"},
        {L"glimmerBox.oauth.host.flickrWeb", QXPreferenceKind::String, L"www.flickr.com"},
        {L"glimmerBox.oauth.host.flickrApi", QXPreferenceKind::String, L"api.flickr.com"},
        {L"glimmerBox.oauth.host.dropboxWeb", QXPreferenceKind::String, L"www.dropbox.com"},
        {L"glimmerBox.oauth.host.dropboxApi", QXPreferenceKind::String, L"api.dropboxapi.com"},
        {L"glimmerBox.oauth.host.dropboxContent", QXPreferenceKind::String, L"content.dropboxapi.com"},
        {L"glimmerBox.oauth.host.facebookWeb", QXPreferenceKind::String, L"www.facebook.com"},
        {L"glimmerBox.oauth.host.facebookGraph", QXPreferenceKind::String, L"graph.facebook.com"},
        {L"glimmerBox.oauth.host.mixiWeb", QXPreferenceKind::String, L"mixi.jp"},
        {L"glimmerBox.oauth.host.mixiSecure", QXPreferenceKind::String, L"secure.mixi-platform.com"},
        {L"glimmerBox.oauth.host.mixiApi", QXPreferenceKind::String, L"api.mixi-platform.com"},
        {L"glimmerBox.oauth.host.microsoftLogin", QXPreferenceKind::String, L"login.live.com"},
        {L"glimmerBox.oauth.host.msnPortal", QXPreferenceKind::String, L"www.msn.com"},
        {L"glimmerBox.oauth.host.oneDriveApi", QXPreferenceKind::String, L"api.onedrive.com"},
        {L"glimmerBox.oauth.host.googleAccounts", QXPreferenceKind::String, L"accounts.google.com"},
        {L"glimmerBox.oauth.host.googleApis", QXPreferenceKind::String, L"www.googleapis.com"},
        {L"glimmerBox.oauth.host.picasaWeb", QXPreferenceKind::String, L"picasaweb.google.com"},
        {L"glimmerBox.oauth.host.flickrFarm", QXPreferenceKind::String, L"staticflickr.com"},
        {L"glimmerBox.oauth.host.tumblrBlog", QXPreferenceKind::String, L"tumblr.com"},
        {L"glimmerBox.oauth.host.facebookDomain", QXPreferenceKind::String, L"facebook.com"},
        {L"glimmerBox.oauth.host.googlePlus", QXPreferenceKind::String, L"plus.google.com"},
        // No web page for the others list: the program's own list shows.
        {L"glimmerBox.newAccount.othersListURL", QXPreferenceKind::String, L""},
        {L"glimmerBox.signIn.pageTimeoutSeconds", QXPreferenceKind::Integer, L"30"},
        {L"glimmerBox.syncFolder.googleDrive.clientFolder", QXPreferenceKind::String, L""},
        {L"glimmerBox.syncFolder.iCloudPhotos.database", QXPreferenceKind::String, L""},
        {L"glimmerBox.oauth.host.redirect", QXPreferenceKind::String, L"oauth.vantile.com"},
        {L"glimmerBox.oauth.host.redirectSecure", QXPreferenceKind::String, L"secure.vantile.com"},
    };
    unsigned count = 0;
    EXPECT_EQ(service->GetCount(count), QXResult::Ok);
    // The loop below shows that each row is in the service; the equal count shows the other
    // direction, that the service holds no setting the table lacks.
    EXPECT_EQ(count, std::size(keys));
    for (const auto& k : keys) {
        // The checks in the loop do not print the key themselves, so the trace is what tells which
        // row failed.
        SCOPED_TRACE(ToUTF8(k.key));
        // Starts as the wrong answer, so a call that leaves it unset fails the check as well.
        bool isDefault = false;
        // Nothing in this test sets a value, so each key must still report its default.
        EXPECT_EQ(service->IsDefault(k.key, isDefault), QXResult::Ok);
        EXPECT_TRUE(isDefault);
        std::wstring description;
        EXPECT_EQ(service->GetDescription(k.key, description), QXResult::Ok);
        EXPECT_FALSE(description.empty());
        std::wstring value;
        // The getter follows the kind in the table, not one reported by the service, so each
        // setting is read the way code expecting that kind would read it.
        switch (k.kind) {
        case QXPreferenceKind::Integer: {
            // Zero is also the right default for several keys, so it is the check of the result,
            // not the value, that tells a failed read from a good one.
            std::int32_t n = 0;
            EXPECT_EQ(service->GetInteger(k.key, n), QXResult::Ok);
            // Signed, so the -1 of vantile.update.lastAppBuildVersion comes out as the text -1,
            // just as the table has it.
            value = std::to_wstring(n);
            break;
        }
        case QXPreferenceKind::Boolean: {
            // False is a valid default too, so here again the result has to be checked beside the
            // value.
            bool b = false;
            EXPECT_EQ(service->GetBoolean(k.key, b), QXResult::Ok);
            value = b ? L"true" : L"false";
            break;
        }
        // Takes the String rows, and would take any kind without a case above; a new kind with a
        // getter of its own needs its own case before it goes into the table.
        default:
            EXPECT_EQ(service->GetString(k.key, value), QXResult::Ok);
        }
        EXPECT_EQ(value, k.value);
    }
    // The touch-UI choice is only there once the user made it: until then
    // the program asks whether a touch screen is present.
    bool exists = true;
    // The flag starts out true, so a call that does not answer fails the check that follows. The
    // key must stay out of the default files, and so out of the table above.
    EXPECT_EQ(service->Exists(L"vantile.themeService.enableTouchUI", exists), QXResult::Ok);
    EXPECT_FALSE(exists);
}

// Works on the two files directly, without the service. A plain text count of the elements is held
// against the number of entries the reader returns, which shows entries dropped on the way; then
// each entry is made into an item of its kind and given its text, which shows kinds and values
// that would not be taken.
TEST_F(QXDefaultPreferencesTest, EveryEntryOfTheFilesIsTaken) {
    UseSourceResources();
    for (const auto& file : {FrameworkFile(), ApplicationFile()}) {
        // Both files go through the same checks, so the trace has to say which one failed.
        SCOPED_TRACE(file.string());
        // A fresh list for each file, so the count below is for that file alone.
        std::vector<QXPreferenceFileEntry> entries;
        // An assertion, since the checks below mean nothing without the entries; a failure ends
        // the whole test, so a second file is not looked at after a first that cannot be read.
        ASSERT_EQ(ReadPreferenceFile(LQXPath(ToWide(file.string())), entries, true),
                  QXPreferenceFileRead::Ok);
        // The raw text gives a count that does not depend on the reader being tested.
        const std::string text = ReadFile(file);
        size_t elements = 0;
        // The space in the search text keeps longer element names from being counted, so each
        // element in the files has to have a space right after its name. Going on from at + 1
        // finds the next match instead of the same one: with elements at 0 and 40 the searches
        // start at 0, 1 and 41, and the last finds nothing, which leaves a count of 2.
        for (size_t at = text.find("<Pref "); at != std::string::npos; at = text.find("<Pref ", at + 1))
            ++elements;
        // Fewer entries than elements means that the reader skipped some.
        EXPECT_EQ(entries.size(), elements);
        for (const auto& entry : entries) {
            // Called on the spot, so that item is set in one step from the kind's text and the
            // key. The checks inside are of the EXPECT sort, because the ASSERT macros return
            // without a value and cannot stand in a function that returns the item.
            auto item = [&] {
                QXPreferenceKind kind;
                EXPECT_TRUE(PreferenceKindFromText(entry.kind, kind)) << ToUTF8(entry.key);
                return MakePreferenceItem(kind, entry.key);
            }();
            // Has to come before the next line, which uses the item through its pointer.
            ASSERT_TRUE(item);
            // The item must accept the text exactly as the file has it; the key in the message
            // points to the entry to correct.
            EXPECT_TRUE(item->FromText(entry.value, true)) << ToUTF8(entry.key);
        }
    }
}

} // namespace
