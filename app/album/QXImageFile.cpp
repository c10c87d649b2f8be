#include "app/album/QXImageFile.h"

#include "app/album/LQXExif.h"
#include "app/album/LQXImageCodecs.h"
#include "app/album/QXFitSize.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoder.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp> // the flags only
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

// The header of a picture file (a JPEG's as its decoder reads it); false for
// a file that is not a regular file, whose kind is unknown, whose header
// cannot be read or whose size (or, for a GIF, any frame's) is beyond the
// decodable bound.
bool ProbePicture(const LQXPath& path, QXPictureHeader& header) {
    return ReadPictureHeader(path, header) && IsDecodablePictureFile(path, header);
}

// What a decode holds at its height for each pixel decoded: the three
// channels of the decoded picture; a GIF's decoder also holds its canvas and
// a copy of its first frame (four channels each) on the way.
std::uint64_t DecodedBytesPerPixel(QXImageType type) {
    return type == QXImageType::GIF ? 8 : 3;
}

// The pixels the decoder makes of a picture at 1 / `reduction` (libjpeg
// rounds each side up).
std::uint64_t DecodedPixels(const QXPictureHeader& header, int reduction) {
    const auto r = static_cast<std::uint64_t>(reduction);
    return ((header.width + r - 1) / r) * ((header.height + r - 1) / r);
}

// Decodes a JPEG at 1 / `reduction` in blue-green-red, with libjpeg's
// settings for a faithful picture (its accurate DCT and smooth
// upsampling), within QXJpegDecoder's bounds; an empty matrix when it
// cannot be decoded or the work was stopped.
cv::Mat DecodeJpeg(const LQXPath& path, int reduction) {
    QXJpegDecoder decoder;
    if (!decoder.Open(path))
        return {};
    decoder.Info().scale_num = 1;
    decoder.Info().scale_denom = static_cast<unsigned>(reduction);
    if (!decoder.SetOutput(QXJpegOutput::Bgr) || !decoder.Start())
        return {};
    const jpeg_decompress_struct& info = decoder.Info();
    cv::Mat image(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
    if (!decoder.ReadAllRows(image.data, image.step[0]))
        return {};
    return image;
}

// Decodes a probed picture in colour (three channels, blue-green-red)
// without any turning, a JPEG at 1 / `reduction` of its size (1, 2, 4 or 8)
// by the decoder's own scaling; an empty matrix when it cannot be decoded.
// GIF goes to its own decoder (OpenCV has none here and would only complain
// on stderr), and so does JPEG (for its bounds, the colours of print and
// quiet warnings). May throw.
cv::Mat DecodeColour(const LQXPath& path, QXImageType type, int reduction) {
    if (type == QXImageType::GIF) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        if (!platform::DecodeFirstFrame(path.GetPath().native(), width, height, rgba) || width <= 0 ||
            height <= 0)
            return {};
        cv::Mat image;
        cv::cvtColor(cv::Mat(height, width, CV_8UC4, rgba.data()), image, cv::COLOR_RGBA2BGR);
        return image;
    }
    if (type == QXImageType::JPEG)
        return DecodeJpeg(path, reduction);
    return lqx::ReadImageFile(path.GetPath().native(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
}

// Decodes a picture file whole (see DecodeColour) under the process's
// decode budget, which `ticket` holds until the caller lets it go.
cv::Mat DecodeColour(const LQXPath& path, std::optional<QXDecodeTicket>& ticket) {
    QXPictureHeader header;
    if (!ProbePicture(path, header))
        return {};
    ticket.emplace(PictureDecodeBytes(header, DecodedPixels(header, 1), DecodedBytesPerPixel(header.type)));
    if (!ticket->Held())
        return {}; // the work was stopped while it waited
    return DecodeColour(path, header.type, 1);
}

// The largest of 8, 4 and 2 at which the decoder's scaled picture still
// covers `wanted` in both sides (counted with the sides rounded down); else 1.
int CoveringReduction(std::uint32_t width, std::uint32_t height, const cv::Size& wanted) {
    for (int reduction : {8, 4, 2}) {
        const auto r = static_cast<std::uint32_t>(reduction);
        if (width / r >= static_cast<std::uint32_t>(wanted.width) &&
            height / r >= static_cast<std::uint32_t>(wanted.height))
            return reduction;
    }
    return 1;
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
    return LoadImageFileAtSize(path, {}, image, rgba);
}

bool LoadImageFileAtSize(const LQXPath& path, const QXPictureSizeRule& rule,
                         std::shared_ptr<LQXCVImage>& image, bool rgba) {
    image.reset();
    if (!path.Exists())
        return false;
    try {
        QXPictureHeader header;
        if (!ProbePicture(path, header))
            return false;
        const QXImageType type = header.type;
        const std::uint32_t width = header.width, height = header.height;
        unsigned orientation = HasJpegExtension(path) ? ReadOrientation(path) : 0;
        if (orientation > 8)
            orientation = 0; // unknown values leave the picture as stored
        const bool sideways = orientation >= 5;
        const cv::Size upright(static_cast<int>(sideways ? height : width),
                               static_cast<int>(sideways ? width : height));
        const cv::Size wanted = rule ? rule(upright) : upright;
        if (wanted.width <= 0 || wanted.height <= 0)
            return false;
        // The decoder's scale works on the stored picture: turn the wanted
        // size back to it.
        const cv::Size storedWanted = sideways ? cv::Size(wanted.height, wanted.width) : wanted;
        const int reduction = type == QXImageType::JPEG ? CoveringReduction(width, height, storedWanted) : 1;
        // Held until the picture is fitted, turned and converted: the
        // decoded picture, and the wanted one in both of its forms.
        const QXDecodeTicket ticket(
            PictureDecodeBytes(header, DecodedPixels(header, reduction), DecodedBytesPerPixel(type)) +
            std::uint64_t(storedWanted.width) * std::uint64_t(storedWanted.height) * 7);
        if (!ticket.Held())
            return false; // the work was stopped while it waited
        cv::Mat decoded = DecodeColour(path, type, reduction);
        if (decoded.empty())
            return false;
        if (decoded.size() != storedWanted) {
            // Fitted before it is turned and converted: the smaller picture
            // is the one the later steps copy.
            const bool shrinking = storedWanted.width <= decoded.cols && storedWanted.height <= decoded.rows;
            cv::Mat resized;
            cv::resize(decoded, resized, storedWanted, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LANCZOS4);
            decoded = resized;
        }
        cv::Mat turned;
        if (ApplyExifOrientation(decoded, turned, orientation))
            decoded = turned;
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

cv::Size FitPictureIntoBox(const cv::Size& picture, int boxWidth, int boxHeight) {
    int width = 0, height = 0;
    if (!FitSizeIntoBox(picture.width, picture.height, boxWidth, boxHeight, width, height))
        return {};
    return {width, height};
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
    std::optional<QXDecodeTicket> ticket; // until the thumbnail is made
    cv::Mat image;
    try {
        image = DecodeColour(source, ticket);
    } catch (const std::exception&) {
        return false;
    }
    if (image.empty())
        return false;
    int width = image.cols, height = image.rows;
    if (image.rows < 300 && image.cols < 300) {
        // A small picture is kept as it is, unless its file holds more than
        // such a picture needs: then it is written again, at its size.
        if (IsWithinCacheFileByteBound(source, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height)))
            return source.CopyTo(target);
    } else if (!FileThumbnailSize(image.cols, image.rows, width, height)) {
        return false;
    }
    try {
        cv::Mat thumbnail = image;
        if (thumbnail.cols != width || thumbnail.rows != height)
            cv::resize(image, thumbnail, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        image.release();
        if (lqx::HaveImageWriter(target.GetPath().native()))
            return LQXCVImage(thumbnail).Save(target);
        // No writer for that kind (GIF): the thumbnail is written as PNG,
        // which every reader of the program and the pages tells by its bytes.
        std::vector<uchar> png;
        if (!lqx::EncodeImage(".png", thumbnail, png))
            return false;
        std::ofstream out(target.GetPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        if (out)
            return true;
        (void)target.RemoveFile(); // a partly written file must not stay
        return false;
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
