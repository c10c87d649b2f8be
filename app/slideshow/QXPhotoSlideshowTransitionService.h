#pragma once

#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"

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
