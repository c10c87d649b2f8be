#pragma once

#include "app/slideshow/IQXPhotoSlideshowFilterService.h"

#include <vector>

// Owns the eight filters, made at Initialize in their registration order:
// Normal, Sepia, Gray, Manga, Magazine, HDR, HighContrast, ColorHalftone.
class QXPhotoSlideshowFilterService final : public IQXPhotoSlideshowFilterService {
public:
    // Failed when a filter cannot be made; those made so far stay.
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult GetFilterCount(int& count) override;
    QXResult GetFilterAt(std::uint32_t index, std::shared_ptr<IQXPhotoSlideshowFilter>& filter) override;
    QXResult FindFilter(const std::wstring& name, std::shared_ptr<IQXPhotoSlideshowFilter>& filter) override;
    QXResult GetCurrentFilterName(std::wstring& name) override;
    QXResult SetCurrentFilterName(const std::wstring& name) override;

private:
    std::vector<std::shared_ptr<IQXPhotoSlideshowFilter>> m_filters;
};
