/*
 * Checks how stored slideshow preferences turn into intervals, switches, display times and the
 * chosen transition name. The fixture builds a preference service over default files and registers
 * it, and the free reader functions and the transition service then get their values from it.
 * Several tests store a new value through the fixture's pointer and read again, which shows that a
 * change takes effect at the next call. The maker test at the end stands apart and needs no
 * preferences.
 */
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Registers nothing by itself, so a test can look at the readers before any preference service
// exists and choose when to call UsePrefs.
class SlideshowPreferencesTest : public QXPreferenceTestEnvironment {
protected:
    // Registers a preference service over default files holding `prefs`.
    void UsePrefs(const std::string& prefs) {
        // The file is written before Start, so that the service comes up with these values.
        WriteDefaults("", prefs);
        preferences = Start();
        EXPECT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    }
    // The value is pasted into the XML as it stands, with no escaping, so pass plain digits.
    static std::string Interval(const std::string& value) {
        return "<Pref key=\"glimmerBox.qxPhotoSlideshow.interval\" value=\"" + value +
               "\" kind=\"integer\"/>\n";
    }
    // Null until UsePrefs or the test itself assigns it; a test that stores values through it must
    // do that first.
    std::shared_ptr<QXXMLPreferenceService> preferences;
};

TEST_F(SlideshowPreferencesTest, ReadersGiveTheirDefaultsWithoutKeysOrService) {
    EXPECT_EQ(GetPhotoSlideshowInterval(), 5); // no preference service at all
    UsePrefs("");
    EXPECT_EQ(GetPhotoSlideshowInterval(), 5);
    EXPECT_TRUE(GetPhotoSlideshowRepeat());
    EXPECT_FALSE(GetPhotoSlideshowNoSleep());
    EXPECT_FALSE(GetPhotoSlideshowShowCaption());
}

TEST_F(SlideshowPreferencesTest, StoredValuesAreReadAtEveryCallAndTheIntervalIsHeldInRange) {
    // Interval, repeat and noSleep are set to something other than their defaults of 5, true and
    // false, so a reader that ignored the file would fail. The caption value equals its default,
    // which is why it is flipped through the service further down.
    UsePrefs(Interval("12") +
             "<Pref key=\"glimmerBox.qxPhotoSlideshow.repeat\" value=\"false\" kind=\"boolean\"/>\n"
             "<Pref key=\"glimmerBox.qxPhotoSlideshow.noSleep\" value=\"true\" kind=\"boolean\"/>\n"
             "<Pref key=\"glimmerBox.qxPhotoSlideshow.showCaption\" value=\"false\" kind=\"boolean\"/>\n");
    EXPECT_EQ(GetPhotoSlideshowInterval(), 12);
    EXPECT_FALSE(GetPhotoSlideshowRepeat());
    EXPECT_TRUE(GetPhotoSlideshowNoSleep());
    EXPECT_FALSE(GetPhotoSlideshowShowCaption());
    ASSERT_EQ(preferences->SetBoolean(L"glimmerBox.qxPhotoSlideshow.showCaption", true), QXResult::Ok);
    EXPECT_TRUE(GetPhotoSlideshowShowCaption());
    // Stored value and the value read back: the range is 1 to 3600 with both ends included, so 0
    // and -7 come back as 1 and 4000000 as 3600. Only the first element names std::pair, because
    // the element type is deduced from it.
    for (const auto& [stored, read] : {std::pair{0, 1}, {-7, 1}, {1, 1}, {3600, 3600}, {4000000, 3600}}) {
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoSlideshow.interval", stored), QXResult::Ok);
        EXPECT_EQ(GetPhotoSlideshowInterval(), read) << stored;
    }
}

TEST_F(SlideshowPreferencesTest, DisplayTimesFollowTheIntervalAndNeverGoNegative) {
    UsePrefs(Interval("5"));
    QXPhotoSlideshowTransitionService service;
    ASSERT_EQ(service.Initialize(), QXResult::Ok);
    struct Row {
        std::int32_t interval;
        std::int32_t normal, dissolve, slide, mosaic;
    };
    // A 1 s interval is shorter than Dissolve's 2 s: a still of 0, not a
    // wrapped-around weeks-long one.
    for (const Row& row : {Row{5, 5000, 3000, 4300, 4700}, Row{12, 12000, 10000, 11300, 11700},
                           Row{1, 1000, 0, 300, 700}, Row{3600, 3600000, 3598000, 3599300, 3599700}}) {
        // Stored after Initialize, so the display time has to follow the present preference and
        // not one remembered at start-up.
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoSlideshow.interval", row.interval),
                  QXResult::Ok);
        // In the order of GetTransitionAt. Each still is the interval less the transition's own
        // duration: at 5 s, 5000 - 2000 = 3000 for Dissolve, 5000 - 700 = 4300 for Slide and 5000
        // - 300 = 4700 for Mosaic.
        const std::int32_t expected[] = {row.normal, row.dissolve, row.slide, row.mosaic};
        const std::int32_t durations[] = {0, 2000, 700, 300};
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::shared_ptr<IQXPhotoSlideshowTransition> transition;
            ASSERT_EQ(service.GetTransitionAt(i, transition), QXResult::Ok);
            // No row expects -1, so an output that is left unwritten shows up as a failure.
            std::int32_t display = -1;
            std::int32_t duration = -1;
            ASSERT_EQ(transition->GetDisplayTime(display), QXResult::Ok);
            ASSERT_EQ(transition->StartTransition(duration), QXResult::Ok);
            EXPECT_EQ(display, expected[i]) << "interval " << row.interval << " transition " << i;
            EXPECT_EQ(duration, durations[i]);
        }
    }
    // Inputs that the range-limited reader cannot give: the largest value is neither wrapped nor
    // reduced, and a negative one ends at 0.
    EXPECT_EQ(PhotoSlideshowDisplayTime(INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(PhotoSlideshowDisplayTime(-5, 700), 0);
}

TEST_F(SlideshowPreferencesTest, TheServiceListsItsTransitionsAndKeepsTheChosenName) {
    // UsePrefs is left out here, because the default name checked below must come from the
    // program's own resources.
    UseSourceResources();
    preferences = Start();
    EXPECT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    QXPhotoSlideshowTransitionService service;
    std::wstring serviceName;
    ASSERT_EQ(service.GetName(serviceName), QXResult::Ok);
    EXPECT_EQ(serviceName, L"QXPhotoSlideshowTransitionService");
    ASSERT_EQ(service.Initialize(), QXResult::Ok);
    int count = 0;
    ASSERT_EQ(service.GetTransitionCount(count), QXResult::Ok);
    ASSERT_EQ(count, 4);
    const wchar_t* names[] = {L"Normal", L"Dissolve", L"Slide", L"Mosaic"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::shared_ptr<IQXPhotoSlideshowTransition> transition;
        ASSERT_EQ(service.GetTransitionAt(i, transition), QXResult::Ok);
        std::wstring name;
        ASSERT_EQ(transition->GetName(name), QXResult::Ok);
        EXPECT_EQ(name, names[i]);
        std::shared_ptr<IQXPhotoSlideshowTransition> found;
        EXPECT_EQ(service.FindTransition(names[i], found), QXResult::Ok);
        // Comparing shared pointers compares addresses: both lookups must hand out the same
        // object, not two of the same name.
        EXPECT_EQ(found, transition);
    }
    std::shared_ptr<IQXPhotoSlideshowTransition> none;
    EXPECT_EQ(service.GetTransitionAt(4, none), QXResult::InvalidArgument);
    EXPECT_EQ(service.FindTransition(L"dissolve", none), QXResult::False); // case matters
    // Covers both failed lookups above: neither may leave an object in its output.
    EXPECT_FALSE(none);

    std::wstring current;
    EXPECT_EQ(service.GetCurrentTransitionName(current), QXResult::Ok);
    EXPECT_EQ(current, L"Dissolve");                                        // the shipped default
    ASSERT_EQ(service.SetCurrentTransitionName(L"Whatever"), QXResult::Ok); // not checked against the list
    EXPECT_EQ(service.GetCurrentTransitionName(current), QXResult::Ok);
    EXPECT_EQ(current, L"Whatever");
}

TEST_F(SlideshowPreferencesTest, AnAbsentChoiceReadsAsEmpty) {
    UsePrefs("");
    // Initialize is not called: the chosen name is read without it.
    QXPhotoSlideshowTransitionService service;
    // Starts non-empty, to show that the call clears the output even when it answers False.
    std::wstring current = L"x";
    EXPECT_EQ(service.GetCurrentTransitionName(current), QXResult::False);
    EXPECT_EQ(current, L"");
}

// Each playback loop runs instances of its own: the maker gives a new object
// of the program's transition for each of its names, and none for others.
TEST(PhotoSlideshowTransitionMaker, MakesANewInstanceOfEachOfTheProgramsTransitions) {
    for (const wchar_t* name : {L"Normal", L"Dissolve", L"Slide", L"Mosaic"}) {
        // Both objects are alive at the same time, so different addresses prove two instances.
        auto first = MakePhotoSlideshowTransition(name);
        auto second = MakePhotoSlideshowTransition(name);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        std::wstring made;
        ASSERT_EQ(first->GetName(made), QXResult::Ok);
        EXPECT_EQ(made, name);
    }
    for (const wchar_t* name : {L"", L"dissolve", L"A"})
        EXPECT_FALSE(MakePhotoSlideshowTransition(name));
}

} // namespace
