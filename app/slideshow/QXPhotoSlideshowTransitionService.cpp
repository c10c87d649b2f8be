#include "app/slideshow/QXPhotoSlideshowTransitionService.h"

#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "framework/core/IQXPreferenceService.h"

namespace {

constexpr const wchar_t* kCurrentTransitionKey =
    L"glimmerBox.qxPhotoSlideshowTransitionService.currentTransition";

template <typename Transition> bool Append(std::vector<std::shared_ptr<IQXPhotoSlideshowTransition>>& list) {
    try {
        list.push_back(std::make_shared<Transition>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

QXResult QXPhotoSlideshowTransitionService::Initialize() {
    const bool made = Append<QXPhotoSlideshowTransitionNormal>(m_transitions) &&
                      Append<QXPhotoSlideshowTransitionDissolve>(m_transitions) &&
                      Append<QXPhotoSlideshowTransitionSlide>(m_transitions) &&
                      Append<QXPhotoSlideshowTransitionMosaic>(m_transitions);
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
    if (index >= m_transitions.size())
        return QXResult::InvalidArgument;
    transition = m_transitions[index];
    return QXResult::Ok;
}

QXResult
QXPhotoSlideshowTransitionService::FindTransition(const std::wstring& name,
                                                  std::shared_ptr<IQXPhotoSlideshowTransition>& transition) {
    for (const auto& candidate : m_transitions) {
        std::wstring candidateName;
        if (candidate->GetName(candidateName) == QXResult::Ok && candidateName == name) {
            transition = candidate;
            return QXResult::Ok;
        }
    }
    return QXResult::False;
}

QXResult QXPhotoSlideshowTransitionService::GetCurrentTransitionName(std::wstring& name) {
    name = L"Dissolve";
    return GetPreferenceString(kCurrentTransitionKey, name);
}

QXResult QXPhotoSlideshowTransitionService::SetCurrentTransitionName(const std::wstring& name) {
    return SetPreferenceString(kCurrentTransitionKey, name.c_str());
}
