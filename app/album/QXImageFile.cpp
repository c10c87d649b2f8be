#include "app/album/QXImageFile.h"

#include "app/album/LQXExif.h"
#include "app/album/QXFitSize.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoder.h"

#include <algorithm>
#include <cwctype>
#include <fstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

bool HasJpegExtension(const LQXPath& path) {
    std::wstring name;
    if (!path.GetFileName(name))
        return false;
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension == L".jpg" || extension == L".jpeg";
}

bool IsGifFile(const LQXPath& path) {
    std::ifstream stream(path.GetPath(), std::ios::binary);
    QXImageType type = QXImageType::Unknown;
    return stream && DetectImageType(stream, type) && type == QXImageType::GIF;
}

// Decodes in colour (three channels, blue-green-red) without any turning;
// an empty matrix when the file cannot be decoded. May throw.
cv::Mat DecodeColour(const LQXPath& path) {
    cv::Mat image = cv::imread(path.GetPath().native(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    if (!image.empty() || !IsGifFile(path))
        return image;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    if (!platform::DecodeFirstFrame(path.GetPath().native(), width, height, rgba) || width <= 0 ||
        height <= 0)
        return {};
    cv::Mat frame(height, width, CV_8UC4, rgba.data());
    cv::cvtColor(frame, image, cv::COLOR_RGBA2BGR);
    return image;
}

// The orientation of a JPEG file's 0th IFD, or 0.
unsigned ReadOrientation(const LQXPath& path) {
    LQXExif exif;
    int orientation = 0;
    if (!exif.Read(path) || !exif.GetOrientation(orientation))
        return 0;
    return static_cast<unsigned>(orientation);
}

} // namespace

bool LoadImageFile(const LQXPath& path, std::shared_ptr<LQXCVImage>& image, bool rgba) {
    image.reset();
    if (!path.Exists())
        return false;
    try {
        cv::Mat decoded = DecodeColour(path);
        if (decoded.empty())
            return false;
        if (HasJpegExtension(path)) {
            unsigned orientation = ReadOrientation(path);
            cv::Mat turned;
            if (orientation <= 8 && ApplyExifOrientation(decoded, turned, orientation))
                decoded = turned;
        }
        if (rgba) {
            if (decoded.channels() == 3)
                cv::cvtColor(decoded, decoded, cv::COLOR_BGR2RGBA);
            else if (decoded.channels() == 4)
                cv::cvtColor(decoded, decoded, cv::COLOR_BGRA2RGBA);
        }
        image = std::make_shared<LQXCVImage>(decoded);
        return true;
    } catch (const std::exception&) {
        image.reset();
        return false;
    }
}

bool ApplyExifOrientation(const cv::Mat& source, cv::Mat& out, unsigned orientation) {
    if (orientation > 8 || source.empty())
        return false;
    try {
        // Every step writes to a fresh matrix: the source's pixels are shared
        // with its other holders and must not change.
        cv::Mat result;
        switch (orientation) {
        case 5:
        case 6: // a quarter turn clockwise
            cv::transpose(source, result);
            cv::flip(result, result, 1);
            break;
        case 3:
        case 4: // a half turn
            cv::flip(source, result, -1);
            break;
        case 7:
        case 8: // three quarters clockwise
            cv::transpose(source, result);
            cv::flip(result, result, 0);
            break;
        default:
            result = source;
            break;
        }
        if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7) {
            cv::Mat mirrored;
            cv::flip(result, mirrored, 1);
            result = mirrored;
        }
        out = result;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ResizeImageToFit(const LQXCVImage& source, cv::Mat& out, int boxWidth, int boxHeight) {
    out.release();
    const cv::Mat& image = source.m_image;
    int width = 0, height = 0;
    if (image.empty() || !FitSizeIntoBox(image.cols, image.rows, boxWidth, boxHeight, width, height))
        return false;
    bool shrinking = std::min(static_cast<double>(boxWidth) / image.cols,
                              static_cast<double>(boxHeight) / image.rows) < 1.0;
    try {
        cv::resize(image, out, cv::Size(width, height), 0, 0,
                   shrinking ? cv::INTER_AREA : cv::INTER_LANCZOS4);
        return !out.empty();
    } catch (const std::exception&) {
        out.release();
        return false;
    }
}

bool MakeThumbnailFile(const LQXPath& source, const LQXPath& target) {
    cv::Mat image;
    try {
        image = DecodeColour(source);
    } catch (const std::exception&) {
        return false;
    }
    if (image.empty())
        return false;
    if (image.rows < 300 && image.cols < 300)
        return source.CopyTo(target);
    int width = 0, height = 0;
    if (!FileThumbnailSize(image.cols, image.rows, width, height))
        return false;
    try {
        cv::Mat thumbnail;
        cv::resize(image, thumbnail, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        image.release();
        return LQXCVImage(thumbnail).Save(target);
    } catch (const std::exception&) {
        return false;
    }
}

void OrientationToCssTransform(unsigned orientation, std::wstring& out) {
    static const wchar_t* const kTransforms[] = {
        nullptr,
        nullptr,
        L"rotateY(180deg)",
        L"rotateZ(180deg)",
        L"rotateX(180deg)",
        L"rotateX(180deg) rotateZ(-90deg)",
        L"rotateZ(90deg)",
        L"rotateX(180deg) rotateZ(90deg)",
        L"rotateZ(-90deg)",
    };
    if (orientation < std::size(kTransforms) && kTransforms[orientation])
        out += kTransforms[orientation];
}
