#include "app/album/QXImageFile.h"

#include "app/album/LQXExif.h"
#include "app/album/LQXImageCodecs.h"
#include "app/album/QXFitSize.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPictureFile.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoder.h"

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <optional>

#include <opencv2/core.hpp>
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

// What a decode holds at its height for each pixel decoded: the three
// channels of the decoded picture (a JPEG's, a PNG's and a BMP's rows are
// decoded straight into it); a GIF's decoder also holds its canvas (four
// channels) on the way, and gdk-pixbuf's loader (the other kinds, and BMPs
// of rarer layouts) its picture with alpha and the copy it hands over (four
// channels each).
std::uint64_t DecodedBytesPerPixel(QXImageType type) {
    switch (type) {
    case QXImageType::JPEG:
    case QXImageType::PNG:
        return 3;
    case QXImageType::GIF:
        return 8;
    default:
        return 11;
    }
}

// The pixels the decoder makes of a picture at 1 / `reduction` (libjpeg
// rounds each side up).
std::uint64_t DecodedPixels(const QXPictureHeader& header, int reduction) {
    const auto r = static_cast<std::uint64_t>(reduction);
    return ((header.width + r - 1) / r) * ((header.height + r - 1) / r);
}

// The outcome of a decoder that gave no picture. A file it refused (a bound
// met, libjpeg's error) is kept as refused, so no later road decodes it
// again; a stop says nothing of the file.
QXWorkOutcome Refusal(const QXJpegDecoder& decoder, QXPictureFile& file) {
    if (decoder.WasAborted())
        return QXWorkOutcome::Stopped;
    file.KeepRefused();
    return QXWorkOutcome::Failed;
}

// Decodes a JPEG at 1 / `reduction` in blue-green-red, with libjpeg's
// settings for a faithful picture (its accurate DCT and smooth
// upsampling), within QXJpegDecoder's bounds; an empty matrix when it
// cannot be decoded or the work was stopped (`outcome` tells).
cv::Mat DecodeJpeg(QXPictureFile& file, int reduction, QXWorkOutcome& outcome) {
    QXJpegDecoder decoder;
    if (!decoder.Open(file.File())) {
        outcome = Refusal(decoder, file);
        return {};
    }
    decoder.Info().scale_num = 1;
    decoder.Info().scale_denom = static_cast<unsigned>(reduction);
    if (!decoder.SetOutput(QXJpegOutput::Bgr) || !decoder.Start()) {
        outcome = Refusal(decoder, file);
        return {};
    }
    const jpeg_decompress_struct& info = decoder.Info();
    cv::Mat image(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
    if (!decoder.ReadAllRows(image.data, image.step[0])) {
        outcome = Refusal(decoder, file);
        return {};
    }
    outcome = QXWorkOutcome::Done;
    return image;
}

// How far the decoder of a GIF, PNG or BMP may read: a GIF the whole file
// (its decoder stops after the first frame), the others what a picture of
// their size can hold (8 bytes a pixel and 4 MiB; for a PNG, of its image
// data only). Reaching it stops the reading; it is no reason to refuse a
// picture whole before it.
std::uint64_t DecoderByteLimit(const QXPictureFile& file, const QXPictureHeader& header) {
    if (header.type == QXImageType::GIF)
        return file.File().Size();
    return std::min<std::uint64_t>(file.File().Size(), std::uint64_t{header.width} * header.height * 8 +
                                                           (std::uint64_t{4} << 20));
}

// Decodes a probed picture in colour (three channels, blue-green-red)
// without any turning, a JPEG at 1 / `reduction` of its size (1, 2, 4 or 8)
// by the decoder's own scaling; an empty matrix when it cannot be decoded or
// the work was stopped (`outcome` tells). JPEG goes to the program's own
// decoder (its bounds, the colours of print, quiet warnings); GIF, PNG and
// BMP to the platform's, which reads through the same descriptor straight
// into the matrix, can be stopped and prints nothing for a damaged file. A
// PNG or BMP it refuses is kept refused, as a JPEG is. May throw.
cv::Mat DecodeColour(QXPictureFile& file, const QXPictureHeader& header, int reduction,
                     QXWorkOutcome& outcome) {
    if (header.type == QXImageType::JPEG)
        return DecodeJpeg(file, reduction, outcome);
    cv::Mat image;
    const platform::PictureRows rows = [&image](int width, int height, std::size_t& stride) -> std::uint8_t* {
        image.create(height, width, CV_8UC3);
        stride = image.step[0];
        return image.data;
    };
    outcome = platform::DecodeFirstFrameBgr(file.File().Descriptor(), file.File().Size(),
                                            DecoderByteLimit(file, header), rows);
    if (outcome == QXWorkOutcome::Done && !image.empty())
        return image;
    if (outcome != QXWorkOutcome::Stopped &&
        (header.type == QXImageType::PNG || header.type == QXImageType::BMP))
        file.KeepRefused();
    if (outcome == QXWorkOutcome::Done)
        outcome = QXWorkOutcome::Failed;
    return {};
}

// The orientation of a JPEG file's 0th IFD, or 0.
unsigned ReadOrientation(const QXPictureFile& file) {
    LQXExif exif;
    int orientation = 0;
    if (!exif.Read(file.File().Descriptor()) || !exif.GetOrientation(orientation))
        return 0;
    return static_cast<unsigned>(orientation);
}

} // namespace

bool LoadImageFile(const LQXPath& path, std::shared_ptr<LQXCVImage>& image, bool rgba) {
    return LoadImageFileAtSize(path, {}, image, rgba);
}

bool LoadImageFileAtSize(const LQXPath& path, const QXPictureSizeRule& rule,
                         std::shared_ptr<LQXCVImage>& image, bool rgba) {
    return LoadPictureAtSize(path, rule, image, rgba) == QXWorkOutcome::Done;
}

QXWorkOutcome LoadPictureAtSize(const LQXPath& path, const QXPictureSizeRule& rule,
                                std::shared_ptr<LQXCVImage>& image, bool rgba) {
    image.reset();
    QXPictureFile file;
    if (!file.Open(path))
        return QXWorkOutcome::Failed;
    return LoadOpenedPictureAtSize(path, file, rule, image, rgba);
}

QXWorkOutcome LoadOpenedPictureAtSize(const LQXPath& path, QXPictureFile& file, const QXPictureSizeRule& rule,
                                      std::shared_ptr<LQXCVImage>& image, bool rgba) {
    image.reset();
    try {
        QXPictureHeader header;
        const QXWorkOutcome probed = file.Probe(header);
        if (probed != QXWorkOutcome::Done)
            return probed;
        const QXImageType type = header.type;
        const std::uint32_t width = header.width, height = header.height;
        unsigned orientation =
            HasJpegExtension(path) && type == QXImageType::JPEG ? ReadOrientation(file) : 0;
        if (orientation > 8)
            orientation = 0; // unknown values leave the picture as stored
        const bool sideways = orientation >= 5;
        const cv::Size upright(static_cast<int>(sideways ? height : width),
                               static_cast<int>(sideways ? width : height));
        const cv::Size wanted = rule ? rule(upright) : upright;
        if (wanted.width <= 0 || wanted.height <= 0)
            return QXWorkOutcome::Failed;
        // The decoder's scale works on the stored picture: turn the wanted
        // size back to it.
        const cv::Size storedWanted = sideways ? cv::Size(wanted.height, wanted.width) : wanted;
        const int reduction =
            type == QXImageType::JPEG
                ? CoveringJpegReduction(width, height, storedWanted.width, storedWanted.height)
                : 1;
        // Held until the picture is fitted, turned and converted: the
        // decoded picture, and the wanted one in both of its forms.
        const QXDecodeTicket ticket(
            PictureDecodeBytes(header, DecodedPixels(header, reduction), DecodedBytesPerPixel(type)) +
            std::uint64_t(storedWanted.width) * std::uint64_t(storedWanted.height) * 7);
        if (!ticket.Held())
            return QXWorkOutcome::Stopped; // the work was stopped while it waited
        QXWorkOutcome decodedOutcome = QXWorkOutcome::Failed;
        cv::Mat decoded = DecodeColour(file, header, reduction, decodedOutcome);
        if (decoded.empty())
            return decodedOutcome == QXWorkOutcome::Done ? QXWorkOutcome::Failed : decodedOutcome;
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
        return QXWorkOutcome::Done;
    } catch (const std::exception&) {
        image.reset();
        return QXWorkOutcome::Failed;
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
    return MakeThumbnail(source, target) == QXWorkOutcome::Done;
}

QXWorkOutcome MakeThumbnail(const LQXPath& source, const LQXPath& target, QXFileIdentity* madeFrom) {
    QXPictureFile file;
    if (!file.Open(source))
        return QXWorkOutcome::Failed;
    if (madeFrom)
        *madeFrom = QXFileIdentity::Of(file.File().Status());
    return MakeThumbnail(file, target);
}

QXWorkOutcome MakeThumbnail(QXPictureFile& file, const LQXPath& target) {
    std::optional<QXDecodeTicket> ticket; // until the thumbnail is made
    cv::Mat image;
    QXWorkOutcome outcome = QXWorkOutcome::Failed;
    try {
        QXPictureHeader header;
        outcome = file.Probe(header);
        if (outcome != QXWorkOutcome::Done)
            return outcome;
        ticket.emplace(
            PictureDecodeBytes(header, DecodedPixels(header, 1), DecodedBytesPerPixel(header.type)));
        if (!ticket->Held())
            return QXWorkOutcome::Stopped; // the work was stopped while it waited
        image = DecodeColour(file, header, 1, outcome);
    } catch (const std::exception&) {
        return QXWorkOutcome::Failed;
    }
    if (image.empty())
        return outcome == QXWorkOutcome::Done ? QXWorkOutcome::Failed : outcome;
    int width = image.cols, height = image.rows;
    if (image.rows < 300 && image.cols < 300) {
        // A small picture is kept as it is (every frame of an animation),
        // unless its file holds more than its picture, or a page would show
        // it otherwise than the program: then it is written again, at its
        // size.
        bool keeps = false;
        const QXWorkOutcome looked = file.KeepsAsItIs(keeps);
        if (looked != QXWorkOutcome::Done)
            return looked;
        if (keeps)
            return file.CopyTo(target, file.File().Size());
    } else if (!FileThumbnailSize(image.cols, image.rows, width, height)) {
        return QXWorkOutcome::Failed;
    }
    try {
        cv::Mat thumbnail = image;
        if (thumbnail.cols != width || thumbnail.rows != height)
            cv::resize(image, thumbnail, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        image.release();
        if (lqx::HaveImageWriter(target.GetPath().native()))
            return LQXCVImage(thumbnail).Save(target) ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
        // No writer for that kind (GIF): the thumbnail is written as PNG,
        // which every reader of the program and the pages tells by its bytes.
        std::vector<uchar> png;
        if (!lqx::EncodeImage(".png", thumbnail, png))
            return QXWorkOutcome::Failed;
        std::ofstream out(target.GetPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        if (out)
            return QXWorkOutcome::Done;
        (void)target.RemoveFile(); // a partly written file must not stay
        return QXWorkOutcome::Failed;
    } catch (const std::exception&) {
        return QXWorkOutcome::Failed;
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
