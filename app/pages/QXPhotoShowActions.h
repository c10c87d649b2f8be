#pragma once

#include "app/pages/QXApplicationActions.h"

// The actions on the photos a page shows: starting and stopping the
// slideshow at the photo shown, stepping the photo slider, and opening the
// shown photo's own web page. Each asks the view on top of the stack.

// Enabled while the view on top shows a photo (the shared shown-photo test
// of the two slideshow actions).
class QXShownPhotoAction : public QXApplicationAction {
public:
    using QXApplicationAction::QXApplicationAction;
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
};

// Argument site|account|album of the page. Opens the slideshow at the photo
// the page on top shows: in place of the photo slider, over any other page.
class QXActionStartPhotoSlideshow final : public QXShownPhotoAction {
public:
    QXActionStartPhotoSlideshow() : QXShownPhotoAction(L"StartPhotoSlideshow") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// Argument site|account|album of the slideshow. Replaces the slideshow by
// the photo slider at the photo the slideshow shows.
class QXActionStopPhotoSlideshow final : public QXShownPhotoAction {
public:
    QXActionStopPhotoSlideshow() : QXShownPhotoAction(L"StopPhotoSlideshow") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// One step of the photo slider on top, enabled while the slider can take
// it; False when no slider is on top.
class QXSliderStepAction : public QXApplicationAction {
public:
    QXSliderStepAction(const wchar_t* name, bool forward) : QXApplicationAction(name), m_forward(forward) {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;

private:
    bool m_forward;
};

class QXActionPhotoSliderPrevious final : public QXSliderStepAction {
public:
    QXActionPhotoSliderPrevious() : QXSliderStepAction(L"PhotoSliderPrevious", false) {}
};

class QXActionPhotoSliderNext final : public QXSliderStepAction {
public:
    QXActionPhotoSliderNext() : QXSliderStepAction(L"PhotoSliderNext", true) {}
};

// Enabled as the page on top says (its IsEnabled always answers Ok);
// NotAvailable from Execute on a page that cannot open originals.
class QXActionPhotoOpenOriginal final : public QXApplicationAction {
public:
    QXActionPhotoOpenOriginal() : QXApplicationAction(L"PhotoOpenOriginal") {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};
