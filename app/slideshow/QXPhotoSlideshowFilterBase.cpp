/*
 * Keeps a filter's two names and runs its picture step behind one set of checks. A concrete
 * filter's Apply hands its step to ApplyWith, which refuses unusable arguments, calls the step and
 * wraps the resulting matrix in a new image. `out` is set only once the step has succeeded.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXPhotoSlideshowFilter.h"

#include <opencv2/core.hpp>

QXPhotoSlideshowFilterBase::QXPhotoSlideshowFilterBase(std::wstring name, std::wstring displayName)
    : m_name(std::move(name)), m_displayName(std::move(displayName)) {}

QXResult QXPhotoSlideshowFilterBase::GetName(std::wstring& name) {
    name = m_name;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowFilterBase::GetDisplayName(std::wstring& name) {
    name = m_displayName;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowFilterBase::ApplyWith(const std::shared_ptr<LQXCVImage>& input,
                                               std::shared_ptr<LQXCVImage>& out,
                                               const std::function<cv::Mat(const cv::Mat&)>& filter) {
    if (!input || input->m_image.empty())
        return QXResult::NullArgument;
    // `out` must arrive empty, so an image the caller still holds is not replaced. This check
    // comes after the one for an empty input, which therefore wins when both apply.
    if (out || input->m_image.type() != CV_8UC4)
        return QXResult::InvalidArgument;
    try {
        cv::Mat result = filter(input->m_image);
        if (result.empty())
            return QXResult::Failed;
        out = std::make_shared<LQXCVImage>(result);
    } catch (const std::exception&) {
        // cv::Exception and std::bad_alloc: the frame thread must go on, the
        // slide is shown unfiltered.
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
