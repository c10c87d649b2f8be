/*
 * Checks the filter list and the stored choice separately. The list test works on a bare service
 * object and needs no preferences. The two tests of the chosen name first prepare the defaults and
 * then call UsePreferences, so that the preference service starts with them in place.
 */
#include "app/slideshow/QXPhotoSlideshowFilterService.h"

#include "framework/core/IQXPreferenceService.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class FilterServiceTest : public QXPreferenceTestEnvironment {
protected:
    // Returns void because ASSERT_EQ requires it. A failed assertion leaves only this helper, and
    // the calling test carries on.
    void UsePreferences() {
        preferences = Start();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    }
    std::shared_ptr<QXXMLPreferenceService> preferences;
};

TEST_F(FilterServiceTest, ListsTheEightFiltersInOrderAndFindsThemByExactName) {
    QXPhotoSlideshowFilterService service;
    // A count cannot be -1, so the 0 below proves that GetFilterCount wrote its result even for an
    // empty list.
    int count = -1;
    ASSERT_EQ(service.GetFilterCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0); // nothing before Initialize
    std::wstring serviceName;
    ASSERT_EQ(service.GetName(serviceName), QXResult::Ok);
    EXPECT_EQ(serviceName, L"QXPhotoSlideshowFilterService");
    ASSERT_EQ(service.Initialize(), QXResult::Ok);
    ASSERT_EQ(service.GetFilterCount(count), QXResult::Ok);
    ASSERT_EQ(count, 8);

    // Name and display name in registration order. The two differ for Gray, HighContrast and
    // ColorHalftone, so mixing them up in the service would show.
    const std::pair<const wchar_t*, const wchar_t*> names[] = {{L"Normal", L"Normal"},
                                                               {L"Sepia", L"Sepia"},
                                                               {L"Gray", L"Grayscale"},
                                                               {L"Manga", L"Manga"},
                                                               {L"Magazine", L"Magazine"},
                                                               {L"HDR", L"HDR"},
                                                               {L"HighContrast", L"High Contrast"},
                                                               {L"ColorHalftone", L"Color Halftone"}};
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::shared_ptr<IQXPhotoSlideshowFilter> filter, found;
        ASSERT_EQ(service.GetFilterAt(i, filter), QXResult::Ok);
        std::wstring name, displayName;
        ASSERT_EQ(filter->GetName(name), QXResult::Ok);
        ASSERT_EQ(filter->GetDisplayName(displayName), QXResult::Ok);
        EXPECT_EQ(name, names[i].first);
        EXPECT_EQ(displayName, names[i].second);
        EXPECT_EQ(service.FindFilter(name, found), QXResult::Ok);
        // The same pointer, not just an equal name: both lookups share the one instance the
        // service made.
        EXPECT_EQ(found, filter);
    }
    std::shared_ptr<IQXPhotoSlideshowFilter> none;
    // 8 is one past the last index, the first value that At refuses.
    EXPECT_EQ(service.GetFilterAt(8, none), QXResult::InvalidArgument);
    // Near misses: wrong case, a display name, no text, a trailing space, and eight characters
    // that begin with Normal followed by a null. The last one must not match, as the comparison
    // covers the whole string and does not end at the null.
    for (const std::wstring& unknown : {std::wstring(L"gray"), std::wstring(L"Grayscale"), std::wstring(),
                                        std::wstring(L"Gray "), std::wstring(L"Normal\0x", 8)})
        EXPECT_EQ(service.FindFilter(unknown, none), QXResult::False) << unknown.size();
    EXPECT_FALSE(none);
}

TEST_F(FilterServiceTest, TheChosenNameIsStoredAsGivenAndReadsEmptyWhenAbsent) {
    WriteDefaults("", "");
    UsePreferences();
    QXPhotoSlideshowFilterService service;
    // Starts non-empty, so the empty text below proves that the name was overwritten.
    std::wstring current = L"x";
    EXPECT_EQ(service.GetCurrentFilterName(current), QXResult::False);
    EXPECT_EQ(current, L""); // an empty name, not "Normal": a random filter per slide
    ASSERT_EQ(service.SetCurrentFilterName(L"HDR"), QXResult::Ok);
    EXPECT_EQ(service.GetCurrentFilterName(current), QXResult::Ok);
    EXPECT_EQ(current, L"HDR");
    ASSERT_EQ(service.SetCurrentFilterName(L"NoSuchFilter"), QXResult::Ok); // not checked against the list
    EXPECT_EQ(service.GetCurrentFilterName(current), QXResult::Ok);
    EXPECT_EQ(current, L"NoSuchFilter");
}

TEST_F(FilterServiceTest, TheShippedDefaultIsNormal) {
    UseSourceResources();
    UsePreferences();
    QXPhotoSlideshowFilterService service;
    std::wstring current;
    // Ok is the telling part: GetCurrentFilterName presets Normal itself, so the name alone would
    // not prove that the key is present in the defaults.
    EXPECT_EQ(service.GetCurrentFilterName(current), QXResult::Ok);
    EXPECT_EQ(current, L"Normal");
}

} // namespace
