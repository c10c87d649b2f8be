#pragma once

#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"

#include <memory>
#include <string>
#include <vector>

// Owns Normal, Dissolve, Slide and Mosaic, made at Initialize in that order.
class QXPhotoSlideshowTransitionService final : public IQXPhotoSlideshowTransitionService {
public:
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult GetTransitionCount(int& count) override;
    QXResult GetTransitionAt(std::uint32_t index,
                             std::shared_ptr<IQXPhotoSlideshowTransition>& transition) override;
    QXResult FindTransition(const std::wstring& name,
                            std::shared_ptr<IQXPhotoSlideshowTransition>& transition) override;
    QXResult GetCurrentTransitionName(std::wstring& name) override;
    QXResult SetCurrentTransitionName(const std::wstring& name) override;

private:
    std::vector<std::shared_ptr<IQXPhotoSlideshowTransition>> m_transitions;
};

// A new instance of the program's transition of that unique name ("Normal",
// "Dissolve", "Slide", "Mosaic"); none for any other name.
std::shared_ptr<IQXPhotoSlideshowTransition> MakePhotoSlideshowTransition(const std::wstring& name);
