#include "app/album/QXContentCheck.h"

#include "app/album/IQXPhotoItem.h"
#include "app/album/LQXImageCodecs.h"
#include "app/album/QXFitSize.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/QXWorkOutcome.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// Reads the size of the picture the page would lay the photo out with.
void ReadThumbnailSize(IQXPhotoItem& item) {
    bool cached = false;
    int width = 0, height = 0;
    if (item.IsThumbnailCached(cached) == QXResult::Ok && cached)
        (void)item.GetThumbnailSize(width, height); // kept by the item once read
    else if (item.IsPreviewCached(cached) == QXResult::Ok && cached)
        (void)item.GetPreviewSize(width, height);
}

// The picture file's header. ReadPictureHeader gives false alike for a file
// that has none and for a JPEG whose header read was stopped: then a JPEG
// decoder, which tells the two apart, reads the file again. When it reads a
// header where the first read found none, the file changed between the two
// or the first read was stopped: nothing is known (Stopped).
QXWorkOutcome ReadHeader(const LQXPath& path, QXPictureHeader& header) {
    if (ReadPictureHeader(path, header))
        return QXWorkOutcome::Done;
    QXJpegDecoder decoder;
    if (decoder.Open(path) || decoder.WasAborted())
        return QXWorkOutcome::Stopped;
    return QXWorkOutcome::Failed;
}

// The last-write time of a shown picture is that of the picture file it
// was made from: a picture changed since is made again.
bool IsStampedAs(const LQXPath& picture, const LQXPath& shown) {
    std::error_code pictureError, shownError;
    const auto pictureTime = std::filesystem::last_write_time(picture.GetPath(), pictureError);
    const auto shownTime = std::filesystem::last_write_time(shown.GetPath(), shownError);
    return !pictureError && !shownError && pictureTime == shownTime;
}

bool StampAs(const LQXPath& picture, const LQXPath& shown) {
    std::error_code error;
    const auto pictureTime = std::filesystem::last_write_time(picture.GetPath(), error);
    if (!error)
        std::filesystem::last_write_time(shown.GetPath(), pictureTime, error);
    return !error;
}

// The size of the shown picture of a picture of the header's size (within
// the decodable bound, so its sides are ints): fitted into the bound.
bool ShownSize(const QXPictureHeader& header, int bound, cv::Size& size) {
    int width = 0, height = 0;
    if (header.width > kQXMaxPictureSide || header.height > kQXMaxPictureSide ||
        !FitSizeToScreen(static_cast<int>(header.width), static_cast<int>(header.height), bound, width,
                         height))
        return false;
    size = cv::Size(width, height);
    return true;
}

// Whether `shown` is the shown picture of `picture` as it is now: stamped
// with its time, a JPEG of the size it is made at for `bound`. Its path
// and size go to `check`.
bool TakeShownPicture(const LQXPath& picture, const QXPictureHeader& header, int bound, const LQXPath& shown,
                      QXContentCheck& check) {
    cv::Size size;
    QXPictureHeader made;
    if (!ShownSize(header, bound, size) || !shown.Exists() || !IsStampedAs(picture, shown) ||
        !ReadPictureHeader(shown, made) || made.type != QXImageType::JPEG ||
        cv::Size(static_cast<int>(made.width), static_cast<int>(made.height)) != size)
        return false;
    check.path = shown;
    check.width = size.width;
    check.height = size.height;
    return true;
}

// The largest of 8, 4 and 2 at which the decoder's scaled picture still
// covers `wanted` in both sides; else 1. A large photo is never decoded
// whole to be made small.
int CoveringReduction(std::uint32_t width, std::uint32_t height, const cv::Size& wanted) {
    for (int reduction : {8, 4, 2}) {
        const auto r = static_cast<std::uint32_t>(reduction);
        if (width / r >= static_cast<std::uint32_t>(wanted.width) &&
            height / r >= static_cast<std::uint32_t>(wanted.height))
            return reduction;
    }
    return 1;
}

// Decodes the JPEG as the program decodes photos (its own decoder, within
// its bounds, the colours of print as other readers show them, the rows of
// a file cut short that are not there grey) into blue-green-red at `size`,
// as it is stored: the page turns it by the photo's orientation as it turns
// the thumbnail. Done with `out`; Failed when the file gives no picture;
// Stopped when the work was stopped, in its wait for the decode budget or
// in the decode.
QXWorkOutcome DecodeShownPicture(const LQXPath& picture, const QXPictureHeader& header, const cv::Size& size,
                                 cv::Mat& out) {
    const int reduction = CoveringReduction(header.width, header.height, size);
    const auto r = static_cast<std::uint64_t>(reduction);
    const std::uint64_t decodedPixels = ((header.width + r - 1) / r) * ((header.height + r - 1) / r);
    // Held until the picture is fitted: the decoded picture and the fitted
    // one.
    const QXDecodeTicket ticket(PictureDecodeBytes(header, decodedPixels, 3) +
                                std::uint64_t(size.width) * std::uint64_t(size.height) * 3);
    if (!ticket.Held())
        return QXWorkOutcome::Stopped; // the wait was given up
    QXJpegDecoder decoder;
    if (!decoder.Open(picture))
        return decoder.WasAborted() ? QXWorkOutcome::Stopped : QXWorkOutcome::Failed;
    decoder.Info().scale_num = 1;
    decoder.Info().scale_denom = static_cast<unsigned>(reduction);
    try {
        cv::Mat decoded;
        if (decoder.SetOutput(QXJpegOutput::Bgr) && decoder.Start()) {
            const jpeg_decompress_struct& info = decoder.Info();
            decoded.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                           CV_8UC3);
            if (!decoder.ReadAllRows(decoded.data, decoded.step[0]))
                decoded.release();
        }
        if (decoded.empty())
            return decoder.WasAborted() ? QXWorkOutcome::Stopped : QXWorkOutcome::Failed;
        if (decoded.size() != size)
            cv::resize(decoded, out, size, 0, 0, cv::INTER_AREA); // only ever shrunk
        else
            out = decoded;
        return out.empty() ? QXWorkOutcome::Failed : QXWorkOutcome::Done;
    } catch (const std::exception&) {
        out.release();
        return QXWorkOutcome::Failed; // memory ran short, or the library refused
    }
}

// Writes `bytes` to `path`; a file partly written is removed.
bool WriteFile(const LQXPath& path, const std::vector<uchar>& bytes) {
    {
        std::ofstream file(path.GetPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (file)
            return true;
    }
    (void)path.RemoveFile(); // nothing there when it could not be made
    return false;
}

// Makes the shown picture of the JPEG `picture` at `shown` (see
// CheckPhotoContent) unless it is there already; its path and size go to
// `check`. Failed when the file gives no picture or the shown picture
// cannot be written; Stopped when the decode was stopped.
QXWorkOutcome MakeShownPicture(const LQXPath& picture, const QXPictureHeader& header, const LQXPath& shown,
                               QXContentCheck& check) {
    const int bound = GetPhotoContentBound();
    if (TakeShownPicture(picture, header, bound, shown, check))
        return QXWorkOutcome::Done;
    cv::Size size;
    if (!ShownSize(header, bound, size))
        return QXWorkOutcome::Failed;
    cv::Mat decoded;
    const QXWorkOutcome outcome = DecodeShownPicture(picture, header, size, decoded);
    if (outcome != QXWorkOutcome::Done)
        return outcome;
    std::vector<uchar> bytes;
    try {
        if (!lqx::EncodeImage(".jpg", decoded, bytes))
            return QXWorkOutcome::Failed;
    } catch (const std::exception&) {
        return QXWorkOutcome::Failed; // memory ran short, or the library refused
    }
    decoded.release();
    // Written beside its place, stamped and renamed, so a page never shows
    // half of it; one made from an older picture, or at another bound, goes.
    const LQXPath temporary = MakeUniqueSiblingPath(shown, L"___tmp___");
    if (!WriteFile(temporary, bytes) || !StampAs(picture, temporary)) {
        (void)temporary.RemoveFile(); // gone already when the write failed
        return QXWorkOutcome::Failed;
    }
    if (shown.Exists())
        (void)shown.RemoveFile(); // out of date; a file that cannot go fails the publishing below
    if (!PublishFileNoReplace(temporary, shown)) {
        (void)temporary.RemoveFile(); // nothing else holds it
        // Another check of the same photo made it meanwhile.
        return TakeShownPicture(picture, header, bound, shown, check) ? QXWorkOutcome::Done
                                                                      : QXWorkOutcome::Failed;
    }
    check.path = shown;
    check.width = size.width;
    check.height = size.height;
    return QXWorkOutcome::Done;
}

// CheckPhotoContent past the thumbnail's size.
QXWorkOutcome LookAtContent(IQXPhotoItem& item, const QXShownPicturePlace& shownPlace,
                            QXContentCheck& check) {
    bool cached = false;
    if (item.IsContentCached(cached) != QXResult::Ok || !cached) {
        check.state = QXContentCheck::State::NotCached;
        return QXWorkOutcome::Done;
    }
    if (item.GetContentPath(check.path) != QXResult::Ok) {
        check.state = QXContentCheck::State::Unknown;
        return QXWorkOutcome::Done;
    }
    if (!check.path.Exists()) {
        // Not there (gone since it was found): the size the photo knows, no
        // file read.
        check.state = item.GetContentSize(check.width, check.height) == QXResult::Ok
                          ? QXContentCheck::State::Ready
                          : QXContentCheck::State::Unknown;
        return QXWorkOutcome::Done;
    }
    // A file that is there but empty, damaged or declaring more than the
    // program decodes: the browser would try it whole.
    QXPictureHeader header;
    const QXWorkOutcome read = ReadHeader(check.path, header);
    if (read == QXWorkOutcome::Stopped)
        return read;
    if (read == QXWorkOutcome::Failed || !IsDecodablePictureFile(check.path, header)) {
        check.state = QXContentCheck::State::NoPicture;
        return QXWorkOutcome::Done;
    }
    // A JPEG cut short may be painted black, or not at all, by the browser,
    // and one in the colours of print in the wrong inks: the page gets the
    // program's own decode in its place.
    const QXJpegEnd end = header.type == QXImageType::JPEG ? CheckJpegEnd(check.path) : QXJpegEnd::Whole;
    if (end == QXJpegEnd::Stopped)
        return QXWorkOutcome::Stopped;
    if (end == QXJpegEnd::CutShort || header.printColours) {
        const LQXPath picture = check.path;
        LQXPath shown;
        const QXWorkOutcome made = shownPlace && shownPlace(shown)
                                       ? MakeShownPicture(picture, header, shown, check)
                                       : QXWorkOutcome::Failed;
        if (made == QXWorkOutcome::Stopped)
            return made;
        if (made == QXWorkOutcome::Done) {
            check.state = QXContentCheck::State::Ready;
        } else {
            check = {QXContentCheck::State::NoPicture, picture, 0, 0};
        }
        return QXWorkOutcome::Done;
    }
    // As its header tells it, which is how the browser shows it.
    check.state = QXContentCheck::State::Ready;
    check.width = static_cast<int>(header.width); // within the decodable bound
    check.height = static_cast<int>(header.height);
    return QXWorkOutcome::Done;
}

} // namespace

bool CheckPhotoContent(IQXPhotoItem& item, const QXShownPicturePlace& shownPlace, QXContentCheck& check) {
    ReadThumbnailSize(item);
    check = {};
    return LookAtContent(item, shownPlace, check) == QXWorkOutcome::Done;
}

void QXContentCheckRecord::Check(IQXPhotoItem& item, const QXShownPicturePlace& shownPlace) {
    std::lock_guard checking(m_checking);
    QXContentCheck check;
    if (!CheckPhotoContent(item, shownPlace, check))
        return; // stopped: nothing is known, and what was found before stays
    std::lock_guard lock(m_lock);
    m_check = std::move(check);
}

QXContentCheck QXContentCheckRecord::Get() const {
    std::lock_guard lock(m_lock);
    return m_check;
}
