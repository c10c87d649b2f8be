/*
 * Turns the photo commands into work for whichever view is on top of the stack. Each call looks
 * that view up afresh by the interface it needs, so nothing found in IsEnabled is kept for
 * Execute. The slideshow actions read the shown photo's index and pass a new action text to
 * ExecuteAction, while the slider and original actions call the view directly.
 */
#include "app/pages/QXPhotoShowActions.h"

#include "app/album/IQXPhotoEnableOpenOriginal.h"
#include "app/album/IQXPhotoSliderView.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/pages/QXActiveView.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXActionFields.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kPhotoPageFieldCount = 3; // site, account, album

// The index of the photo the view on top shows, when the argument names a
// page (site|account|album) and the view shows photos; 0 otherwise. False
// when the view cannot tell its photo.
bool ShownPhotoIndex(const std::wstring& arguments, const std::shared_ptr<IQXShowingPhotoItem>& shown,
                     std::uint32_t& index) {
    index = 0;
    // Another field count or a view that shows no photos is no failure: the caller goes on with
    // index 0.
    if (SplitActionFields(arguments).size() != kPhotoPageFieldCount || !shown)
        return true;
    return shown->GetShowingPhotoItemIndex(index) == QXResult::Ok;
}

// "<verb>(<view>|<arguments>|<index>)", the arguments as they came.
std::wstring PhotoViewText(const wchar_t* verb, const wchar_t* view, const std::wstring& arguments,
                           std::uint32_t index) {
    // With arguments "s|me|trip" and index 4 this gives "ShowView(PhotoSlideshow|s|me|trip|4)":
    // the index becomes one more field after the page's own.
    return std::wstring(verb) + L"(" + view + L"|" + arguments + L"|" + std::to_wstring(index) + L")";
}

} // namespace

QXResult QXShownPhotoAction::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = false;
    auto shown = GetActiveViewAs<IQXShowingPhotoItem>();
    // A failed call may already have written to `enabled`, so it is cleared again; the failure
    // itself is not passed on.
    if (shown && shown->HasShowingPhotoItem(enabled) != QXResult::Ok)
        enabled = false;
    return QXResult::Ok;
}

QXResult QXActionStartPhotoSlideshow::Execute(const std::wstring& arguments) {
    auto shown = GetActiveViewAs<IQXShowingPhotoItem>();
    std::uint32_t index = 0;
    if (!ShownPhotoIndex(arguments, shown, index))
        return QXResult::False;
    // From the slider the slideshow takes its place; from any other page it
    // opens over it.
    const wchar_t* verb = GetActiveViewAs<IQXPhotoSliderView>() ? L"ReplaceActiveView" : L"ShowView";
    return ExecuteAction(PhotoViewText(verb, L"PhotoSlideshow", arguments, index).c_str());
}

QXResult QXActionStopPhotoSlideshow::Execute(const std::wstring& arguments) {
    auto shown = GetActiveViewAs<IQXShowingPhotoItem>();
    std::uint32_t index = 0;
    if (!ShownPhotoIndex(arguments, shown, index))
        return QXResult::False;
    // Replacing, not showing, keeps the slideshow from staying on the stack beneath the slider.
    return ExecuteAction(PhotoViewText(L"ReplaceActiveView", L"PhotoSlider", arguments, index).c_str());
}

QXResult QXSliderStepAction::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = false;
    auto slider = GetActiveViewAs<IQXPhotoSliderView>();
    if (!slider)
        return QXResult::False;
    // Unlike the shown-photo test, the slider's own result reaches the caller here, failures
    // included.
    return m_forward ? slider->HasNext(enabled) : slider->HasPrevious(enabled);
}

QXResult QXSliderStepAction::Execute(const std::wstring&) {
    auto slider = GetActiveViewAs<IQXPhotoSliderView>();
    if (!slider)
        return QXResult::False;
    return m_forward ? slider->Next() : slider->Previous();
}

QXResult QXActionPhotoOpenOriginal::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = false;
    auto page = GetActiveViewAs<IQXPhotoEnableOpenOriginal>();
    if (page && page->CanOpenOriginal(enabled) != QXResult::Ok)
        enabled = false;
    return QXResult::Ok;
}

QXResult QXActionPhotoOpenOriginal::Execute(const std::wstring&) {
    auto page = GetActiveViewAs<IQXPhotoEnableOpenOriginal>();
    // The page is tested again because Execute can be reached with a different view on top than
    // IsEnabled saw.
    return page ? page->OpenOriginal() : QXResult::NotAvailable;
}
