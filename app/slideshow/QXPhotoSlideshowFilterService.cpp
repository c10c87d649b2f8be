/*
 * Builds the list of filters once and answers lookups by index or exact name, while the chosen
 * filter is kept apart as a plain name in the preferences. Initialize appends, so it has to run
 * once, before the lookups. List and stored name are not tied together: a caller reads the name,
 * passes it to FindFilter and must expect False.
 */
#include "app/slideshow/QXPhotoSlideshowFilterService.h"

#include "app/slideshow/QXNamedList.h"
#include "app/slideshow/QXPhotoSlideshowFilters.h"
#include "framework/core/IQXPreferenceService.h"

namespace {

constexpr const wchar_t* kCurrentFilterKey = L"glimmerBox.qxPhotoSlideshowFilterService.currentFilter";

} // namespace

QXResult QXPhotoSlideshowFilterService::Initialize() {
    // The && chain stops at the first filter that cannot be made, so a partial list has no gaps
    // and its indices still follow the registration order.
    const bool made = qxnamedlist::AppendNew<QXPhotoSlideshowFilterNormal>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterSepia>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterGray>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterManga>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterMagazine>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterHDR>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterHighContrast>(m_filters) &&
                      qxnamedlist::AppendNew<QXPhotoSlideshowFilterColorHalftone>(m_filters);
    return made ? QXResult::Ok : QXResult::Failed;
}

QXResult QXPhotoSlideshowFilterService::GetName(std::wstring& name) {
    name = L"QXPhotoSlideshowFilterService";
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowFilterService::GetFilterCount(int& count) {
    count = static_cast<int>(m_filters.size());
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowFilterService::GetFilterAt(std::uint32_t index,
                                                    std::shared_ptr<IQXPhotoSlideshowFilter>& filter) {
    return qxnamedlist::At(m_filters, index, filter);
}

QXResult QXPhotoSlideshowFilterService::FindFilter(const std::wstring& name,
                                                   std::shared_ptr<IQXPhotoSlideshowFilter>& filter) {
    return qxnamedlist::Find(m_filters, name, filter);
}

QXResult QXPhotoSlideshowFilterService::GetCurrentFilterName(std::wstring& name) {
    // Survives only where GetPreferenceString leaves `name` untouched; for an absent key in
    // running preferences the tests read an empty name.
    name = L"Normal";
    return GetPreferenceString(kCurrentFilterKey, name);
}

QXResult QXPhotoSlideshowFilterService::SetCurrentFilterName(const std::wstring& name) {
    // A name that no filter has is accepted here and shows up only later, as False from
    // FindFilter.
    return SetPreferenceString(kCurrentFilterKey, name.c_str());
}
