#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <functional>
#include <memory>
#include <string>

namespace cv {
class Mat;
}
class LQXCVImage;

// A slideshow filter: turns a slide's picture (8-bit red-green-blue-alpha)
// into a stylised copy. Filters keep no state between calls, so one may run
// on any thread.
class IQXPhotoSlideshowFilter : public IQXObject {
public:
    // The unique name: preference value, action argument, page placeholder.
    virtual QXResult GetName(std::wstring& name) = 0;
    // The English text shown to the user.
    virtual QXResult GetDisplayName(std::wstring& name) = 0;
    // NullArgument when `input` holds no picture; InvalidArgument (out
    // untouched) when `out` already holds one or the picture is not 8-bit
    // four-channel; Failed (out untouched) when the image library refuses.
    // Otherwise a new picture in `out` and Ok. The input is never changed.
    virtual QXResult Apply(const std::shared_ptr<LQXCVImage>& input, std::shared_ptr<LQXCVImage>& out) = 0;
};

// The two names; the concrete filters only add Apply.
class QXPhotoSlideshowFilterBase : public IQXPhotoSlideshowFilter {
public:
    QXPhotoSlideshowFilterBase(std::wstring name, std::wstring displayName);

    QXResult GetName(std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override;

protected:
    // Checks the arguments as Apply promises, runs `filter` on the input's
    // matrix and wraps what it returns.
    static QXResult ApplyWith(const std::shared_ptr<LQXCVImage>& input, std::shared_ptr<LQXCVImage>& out,
                              const std::function<cv::Mat(const cv::Mat&)>& filter);

private:
    std::wstring m_name;
    std::wstring m_displayName;
};
