#pragma once

#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXPhotoAlbumPreferences.h"

#include <cstdint>

// The album page's choices kept in the preferences (date grouping and its
// order, sort kind and order), one action each, and its zoom steps. A choice
// action's argument text is the choice as a decimal number (a text that is
// no number counts as 0); a choice outside the action's range is refused.

// One album choice: its preference, its range 0..upper and its reader
// (which gives the fallback for a stored value outside the range).
struct QXAlbumChoice {
    const wchar_t* key;
    std::uint32_t upper;
    void (*read)(std::uint32_t& value);
};

inline constexpr QXAlbumChoice kAlbumAutoFilterKind{kPhotoAlbumAutoFilterKindKey, 3,
                                                    GetPhotoAlbumAutoFilterKind};
inline constexpr QXAlbumChoice kAlbumAutoFilterOrder{
    kPhotoAlbumAutoFilterOrderKey, 1, [](std::uint32_t& value) {
        (void)GetPhotoAlbumAutoFilterOrder(value); // the choice needs the value in range only
    }};
inline constexpr QXAlbumChoice kAlbumSortKind{kPhotoAlbumSortKindKey, 3, GetPhotoAlbumSortKind};
inline constexpr QXAlbumChoice kAlbumSortOrder{kPhotoAlbumSortOrderKey, 1, GetPhotoAlbumSortOrder};

// The stored value of the choice, through its reader.
std::uint32_t ReadAlbumChoice(const QXAlbumChoice& choice);

// IsChecked: whether the argument names the stored choice (False for a
// choice out of range). IsEnabled: always. Execute: stores the choice and
// has the album page on top reload itself; False, with nothing written,
// for a choice out of range or the one already stored, and False (the
// choice written) when no album page is on top.
class QXAlbumChoiceAction : public QXApplicationAction {
public:
    QXAlbumChoiceAction(const wchar_t* name, QXAlbumChoice choice, bool siteDecides)
        : QXApplicationAction(name), m_choice(choice), m_siteDecides(siteDecides) {}

    QXResult IsChecked(const std::wstring& arguments, bool& checked) override;
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;

private:
    QXAlbumChoice m_choice;
    // The site of the album page's account decides whether the choice may
    // change (CanChangeAutoFilterOrder); a choice shows checked only while
    // it is enabled.
    bool m_siteDecides;
};

class QXActionSetPhotoAlbumViewAutoFilterKind final : public QXAlbumChoiceAction {
public:
    QXActionSetPhotoAlbumViewAutoFilterKind()
        : QXAlbumChoiceAction(L"SetPhotoAlbumViewAutoFilterKind", kAlbumAutoFilterKind, false) {}
};

class QXActionSetPhotoAlbumViewAutoFilterOrder final : public QXAlbumChoiceAction {
public:
    QXActionSetPhotoAlbumViewAutoFilterOrder()
        : QXAlbumChoiceAction(L"SetPhotoAlbumViewAutoFilterOrder", kAlbumAutoFilterOrder, true) {}
};

class QXActionSetPhotoAlbumViewSortKind final : public QXAlbumChoiceAction {
public:
    QXActionSetPhotoAlbumViewSortKind()
        : QXAlbumChoiceAction(L"SetPhotoAlbumViewSortKind", kAlbumSortKind, true) {}
};

class QXActionSetPhotoAlbumViewSortOrder final : public QXAlbumChoiceAction {
public:
    QXActionSetPhotoAlbumViewSortOrder()
        : QXAlbumChoiceAction(L"SetPhotoAlbumViewSortOrder", kAlbumSortOrder, true) {}
};

// "ZoomIn" or "ZoomOut" (exactly) of the album page on top.
class QXActionPhotoAlbumResizeThumbnail final : public QXApplicationAction {
public:
    QXActionPhotoAlbumResizeThumbnail() : QXApplicationAction(L"PhotoAlbumResizeThumbnail") {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};
