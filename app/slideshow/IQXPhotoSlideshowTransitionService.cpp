#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"

#include "framework/core/QXServiceManager.h"

#include <random>

QXResult GetPhotoSlideshowTransitionService(std::shared_ptr<IQXPhotoSlideshowTransitionService>& service) {
    return GetTypedService(service);
}

QXResult PickRandomIndex(int count, std::uint32_t& index) {
    if (count <= 0)
        return QXResult::False;
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, count - 1);
    index = static_cast<std::uint32_t>(pick(engine));
    return QXResult::Ok;
}

QXResult ChoosePhotoSlideshowTransition(IQXPhotoSlideshowTransitionService& service, const std::wstring& name,
                                        std::shared_ptr<IQXPhotoSlideshowTransition>& transition) {
    if (!name.empty())
        return service.FindTransition(name, transition) == QXResult::Ok ? QXResult::Ok : QXResult::False;
    int count = 0;
    std::uint32_t index = 0;
    if (service.GetTransitionCount(count) != QXResult::Ok || PickRandomIndex(count, index) != QXResult::Ok)
        return QXResult::False;
    return service.GetTransitionAt(index, transition) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}
