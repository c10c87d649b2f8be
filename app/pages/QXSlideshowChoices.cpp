/*
 * Collects the registered slideshow filters or transitions, with the stored choice, into one plain
 * structure for the settings pages. Both readers work alike: clear the result, get the service,
 * read the current name, then walk the indexes through the shared AddChoice. The current name is
 * kept even when no collected item has it.
 */
#include "app/pages/QXSlideshowChoices.h"

#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"

#include <cstdint>
#include <memory>

namespace {

// One registered filter or transition; both answer the same two names.
template <typename Item> void AddChoice(const std::shared_ptr<Item>& item, QXSlideshowChoices& choices) {
    // A null item is skipped, so the list can be shorter than the service's count.
    if (!item)
        return;
    QXSlideshowChoice choice;
    (void)item->GetName(choice.uniqueName);         // always Ok
    (void)item->GetDisplayName(choice.displayName); // as above
    choices.items.push_back(std::move(choice));
}

} // namespace

QXResult ReadSlideshowFilterChoices(QXSlideshowChoices& choices) {
    // Cleared before the service is looked up, so a failed read leaves no old items and an empty
    // current name, which counts as random.
    choices = {};
    std::shared_ptr<IQXPhotoSlideshowFilterService> service;
    if (GetPhotoSlideshowFilterService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)service->GetCurrentFilterName(choices.current); // an absent key is a random choice
    int count = 0;
    (void)service->GetFilterCount(count); // always Ok
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoSlideshowFilter> filter;
        // An index that cannot be read is passed over and the rest keep their order.
        if (service->GetFilterAt(static_cast<std::uint32_t>(i), filter) == QXResult::Ok)
            AddChoice(filter, choices);
    }
    return QXResult::Ok;
}

QXResult ReadSlideshowTransitionChoices(QXSlideshowChoices& choices) {
    choices = {};
    std::shared_ptr<IQXPhotoSlideshowTransitionService> service;
    if (GetPhotoSlideshowTransitionService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)service->GetCurrentTransitionName(choices.current); // an absent key is a random choice
    int count = 0;
    (void)service->GetTransitionCount(count); // always Ok
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoSlideshowTransition> transition;
        if (service->GetTransitionAt(static_cast<std::uint32_t>(i), transition) == QXResult::Ok)
            AddChoice(transition, choices);
    }
    return QXResult::Ok;
}

// Compares unique names exactly and takes the first match.
std::wstring CurrentChoiceDisplayName(const QXSlideshowChoices& choices) {
    if (choices.current.empty())
        return {};
    for (const auto& item : choices.items)
        if (item.uniqueName == choices.current)
            return item.displayName;
    return choices.current;
}
