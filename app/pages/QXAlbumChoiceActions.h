#pragma once

#include "app/pages/QXApplicationActions.h"

#include <cstdint>

// The album page's choices kept in the preferences (date grouping and its
// order, sort kind and order), one action each, and its zoom steps. A choice
// action's argument text is the choice as a decimal number (a text that is
// no number counts as 0); a choice outside the action's range is refused.

// One album choice: its preference, its range 0..upper and the value taken
// when the stored one lies outside the range.
struct QXAlbumChoice {
    const wchar_t* key;
    std::uint32_t upper;
    std::uint32_t fallback;
};

inline constexpr QXAlbumChoice kAlbumAutoFilterKind{L"glimmerBox.qxPhotoAlbum.autoFilter.kind", 3, 1};
inline constexpr QXAlbumChoice kAlbumAutoFilterOrder{L"glimmerBox.qxPhotoAlbum.autoFilter.order", 1, 0};
inline constexpr QXAlbumChoice kAlbumSortKind{L"glimmerBox.qxPhotoAlbum.sort.kind", 3, 0};
inline constexpr QXAlbumChoice kAlbumSortOrder{L"glimmerBox.qxPhotoAlbum.sort.order", 1, 0};

// The stored value of the choice: the fallback when it lies outside the
// range; 0 when it cannot be read at all.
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
