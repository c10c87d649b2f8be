/*
 * Keeps a list of the slideshow's transitions, reached by index or by name, and stores the name of
 * the chosen one as a preference. That name is read and written without a check against the list,
 * so code that looks it up has to handle a name no transition has.
 */
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"

#include "app/slideshow/QXNamedList.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "framework/core/IQXPreferenceService.h"

namespace {

constexpr const wchar_t* kCurrentTransitionKey =
    L"glimmerBox.qxPhotoSlideshowTransitionService.currentTransition";

} // namespace

QXResult QXPhotoSlideshowTransitionService::Initialize() {
    // The order sets the indexes, Normal 0 to Mosaic 3. The chain stops at the first failure, and
    // transitions already added stay in the list.
    const bool made = qxnamedlist::AppendNew<QXPhotoSlideshowTransitionNormal>(m_transitions) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowTransitionDissolve>(m_transitions) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowTransitionSlide>(m_transitions) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowTransitionMosaic>(m_transitions);
    return made ? QXResult::Ok : QXResult::Failed;
}

QXResult QXPhotoSlideshowTransitionService::GetName(std::wstring& name) {
    name = L"QXPhotoSlideshowTransitionService";
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionService::GetTransitionCount(int& count) {
    count = static_cast<int>(m_transitions.size());
    return QXResult::Ok;
}

QXResult
QXPhotoSlideshowTransitionService::GetTransitionAt(std::uint32_t index,
                                                   std::shared_ptr<IQXPhotoSlideshowTransition>& transition) {
    return qxnamedlist::At(m_transitions, index, transition);
}

QXResult
QXPhotoSlideshowTransitionService::FindTransition(const std::wstring& name,
                                                  std::shared_ptr<IQXPhotoSlideshowTransition>& transition) {
    return qxnamedlist::Find(m_transitions, name, transition);
}

QXResult QXPhotoSlideshowTransitionService::GetCurrentTransitionName(std::wstring& name) {
    // Set before the read; the result returned is the preference call's own.
    name = L"Dissolve";
    return GetPreferenceString(kCurrentTransitionKey, name);
}

QXResult QXPhotoSlideshowTransitionService::SetCurrentTransitionName(const std::wstring& name) {
    return SetPreferenceString(kCurrentTransitionKey, name.c_str());
}

// Mosaic and Dissolve keep their progress in their own fields, so each run that needs separate
// progress takes its own object from here. Names match exactly: "dissolve" gives null. A new
// transition has to be added both here and in Initialize.
std::shared_ptr<IQXPhotoSlideshowTransition> MakePhotoSlideshowTransition(const std::wstring& name) {
    if (name == L"Normal")
        return std::make_shared<QXPhotoSlideshowTransitionNormal>();
    if (name == L"Dissolve")
        return std::make_shared<QXPhotoSlideshowTransitionDissolve>();
    if (name == L"Slide")
        return std::make_shared<QXPhotoSlideshowTransitionSlide>();
    if (name == L"Mosaic")
        return std::make_shared<QXPhotoSlideshowTransitionMosaic>();
    return nullptr;
}
