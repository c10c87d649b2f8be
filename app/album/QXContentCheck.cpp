#include "app/album/QXContentCheck.h"

#include "app/album/IQXPhotoItem.h"
#include "app/album/LQXImageCodecs.h"
#include "app/album/QXFitSize.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPictureFile.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/QXWorkOutcome.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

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

// The comment a shown picture carries right after its start marker names
// the picture file it was made from (QXFileIdentity::Stamp: its size,
// modification and change time, which its share keeps when it is mounted
// again), so a file written over in place with its times put back is not
// taken for the one it replaced.
constexpr std::string_view kShownStampLead = "glimmerbox shown picture of ";

std::string ShownStamp(const QXFileIdentity& picture) {
    const std::string text = std::string(kShownStampLead) + picture.Stamp();
    const std::size_t length = text.size() + 2; // far below a segment's most
    std::string segment = {'\xFF', '\xFE', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    return segment + text;
}

// Whether the shown picture opened as `shown` carries the stamp of the
// picture file as it was opened or named: made from the picture as it is
// now. An earlier version's stamp, which named the file's device and inode
// too, is read by the rest.
bool IsStampedAs(const QXFileIdentity& picture, const QXPictureFile& shown) {
    constexpr std::size_t kMostStampBytes = 256; // some 100 in an earlier version's
    unsigned char head[6];
    if (!shown.File().ReadExactly(0, head, sizeof head) || head[0] != 0xFF || head[1] != 0xD8 ||
        head[2] != 0xFF || head[3] != 0xFE)
        return false;
    const std::size_t length = (std::size_t(head[4]) << 8 | head[5]);
    if (length < 2 + kShownStampLead.size() || length - 2 > kMostStampBytes)
        return false;
    std::string text(length - 2, '\0');
    if (!shown.File().ReadExactly(sizeof head, text.data(), text.size()) ||
        text.compare(0, kShownStampLead.size(), kShownStampLead) != 0)
        return false;
    return picture.IsStampedBy(std::string_view(text).substr(kShownStampLead.size()));
}

// The JPEG `encoded` with the stamp of `picture` after its start marker.
bool Stamped(const QXPictureFile& picture, std::vector<uchar>& encoded) {
    if (encoded.size() < 2 || encoded[0] != 0xFF || encoded[1] != 0xD8)
        return false;
    const std::string stamp = ShownStamp(QXFileIdentity::Of(picture.File().Status()));
    encoded.insert(encoded.begin() + 2, stamp.begin(), stamp.end());
    return true;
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
// with its identity, a JPEG of `size`. Its path and size go to `check`.
bool TakeShownPicture(const QXFileIdentity& picture, const cv::Size& size, const LQXPath& shown,
                      QXContentCheck& check) {
    QXPictureFile file;
    QXPictureHeader made;
    if (!file.Open(shown) || !IsStampedAs(picture, file) || file.ReadHeader(made) != QXWorkOutcome::Done ||
        made.type != QXImageType::JPEG ||
        cv::Size(static_cast<int>(made.width), static_cast<int>(made.height)) != size)
        return false;
    check.identity = QXFileIdentity::Of(file.File().Status()).Token();
    check.path = shown;
    check.width = size.width;
    check.height = size.height;
    return true;
}

// How a decode that gave no picture ended: stopped when its own decoder
// says so; else the file is refused, as every other road of the program
// keeps it.
QXWorkOutcome Refusal(const QXJpegDecoder& decoder, QXPictureFile& picture) {
    if (decoder.WasAborted())
        return QXWorkOutcome::Stopped;
    picture.KeepRefused();
    return QXWorkOutcome::Failed;
}

// Decodes the JPEG as the program decodes photos (its own decoder, within
// its bounds, the colours of print as other readers show them, the rows of
// a file cut short that are not there grey) into blue-green-red at `size`,
// as it is stored: the page turns it by the photo's orientation as it turns
// the thumbnail. Done with `out`; Failed when the file gives no picture;
// Stopped when the work was stopped, in its wait for the decode budget or
// in the decode.
QXWorkOutcome DecodeShownPicture(QXPictureFile& picture, const QXPictureHeader& header, const cv::Size& size,
                                 cv::Mat& out) {
    const int reduction = CoveringJpegReduction(header.width, header.height, size.width, size.height);
    const auto r = static_cast<std::uint64_t>(reduction);
    const std::uint64_t decodedPixels = ((header.width + r - 1) / r) * ((header.height + r - 1) / r);
    // Held until the shown picture is encoded: the decoded picture, the
    // fitted one and its encoded bytes (fewer than its pixels').
    const QXDecodeTicket ticket(PictureDecodeBytes(header, decodedPixels, 3) +
                                std::uint64_t(size.width) * std::uint64_t(size.height) * 6);
    if (!ticket.Held())
        return QXWorkOutcome::Stopped; // the wait was given up
    QXJpegDecoder decoder;
    if (!decoder.Open(picture.File()))
        return Refusal(decoder, picture);
    decoder.Info().scale_num = 1;
    decoder.Info().scale_denom = static_cast<unsigned>(reduction);
    if (!decoder.SetOutput(QXJpegOutput::Bgr) || !decoder.Start())
        return Refusal(decoder, picture);
    const jpeg_decompress_struct& info = decoder.Info();
    cv::Mat decoded(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
    if (!decoder.ReadAllRows(decoded.data, decoded.step[0]))
        return Refusal(decoder, picture);
    if (decoded.size() != size)
        cv::resize(decoded, out, size, 0, 0, cv::INTER_AREA); // only ever shrunk
    else
        out = decoded;
    return out.empty() ? QXWorkOutcome::Failed : QXWorkOutcome::Done;
}

// Writes `bytes` to the new file `path`; a file partly written is removed.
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

// Makes the shown picture of the JPEG `picture` at `shown` at `size` (see
// CheckPhotoContent); its path and size go to `check`. Failed when the file
// gives no picture or the shown picture cannot be written; Stopped when the
// decode was stopped (nothing is written then).
QXWorkOutcome MakeShownPicture(QXPictureFile& picture, const QXPictureHeader& header, const cv::Size& size,
                               const LQXPath& shown, QXContentCheck& check) {
    std::vector<uchar> bytes;
    try {
        cv::Mat decoded;
        const QXWorkOutcome outcome = DecodeShownPicture(picture, header, size, decoded);
        if (outcome != QXWorkOutcome::Done)
            return outcome;
        if (!lqx::EncodeImage(".jpg", decoded, bytes) || !Stamped(picture, bytes) ||
            bytes.size() > CacheFileByteBound(static_cast<std::uint32_t>(size.width),
                                              static_cast<std::uint32_t>(size.height)))
            return QXWorkOutcome::Failed;
    } catch (const std::exception&) {
        return QXWorkOutcome::Failed; // memory ran short, or the library refused
    }
    // Written beside its place and renamed, so a page never shows half of
    // it; one made from an older picture, or at another bound, goes.
    const LQXPath temporary = MakeUniqueSiblingPath(shown, L"___tmp___");
    if (!WriteFile(temporary, bytes)) {
        (void)temporary.RemoveFile(); // gone already when the write failed
        return QXWorkOutcome::Failed;
    }
    if (shown.Exists())
        (void)shown.RemoveFile(); // out of date; a file that cannot go fails the publishing below
    if (!PublishFileNoReplace(temporary, shown)) {
        (void)temporary.RemoveFile(); // nothing else holds it
        // Another check of the same photo made it meanwhile.
        return TakeShownPicture(QXFileIdentity::Of(picture.File().Status()), size, shown, check)
                   ? QXWorkOutcome::Done
                   : QXWorkOutcome::Failed;
    }
    QXFileIdentity made;
    check.identity = QXFileIdentity::Read(shown, made) ? made.Token() : std::string();
    check.path = shown;
    check.width = size.width;
    check.height = size.height;
    return QXWorkOutcome::Done;
}

// Opens the picture file for a decode, or gives the one opened already:
// Done with it, Failed when it cannot be, Stopped when its first read did
// not answer.
using PictureOpener = std::function<QXWorkOutcome(QXPictureFile*& picture)>;

// The check of a JPEG that pages get from its shown picture: `picture` is
// the JPEG's identity as it was opened or named; it is opened with `open`
// only when a shown picture is made.
void LookAtShownPicture(const QXFileIdentity& picture, const QXPictureHeader& header, QXShownPictureWork work,
                        const QXShownPicturePlace& shownPlace, const PictureOpener& open,
                        QXWorkOutcome& outcome, QXContentCheck& check) {
    outcome = QXWorkOutcome::Done;
    cv::Size size;
    LQXPath shown;
    if (!ShownSize(header, GetPhotoContentBound(), size) || !shownPlace || !shownPlace(shown)) {
        check = {QXContentCheck::State::NoPicture, check.path, 0, 0, {}};
        return;
    }
    if (TakeShownPicture(picture, size, shown, check)) {
        check.state = QXContentCheck::State::Ready;
        return;
    }
    if (work == QXShownPictureWork::TakeOnly) {
        check.state = QXContentCheck::State::Unmade;
        check.width = size.width;
        check.height = size.height;
        return;
    }
    const LQXPath file = check.path;
    QXPictureFile* opened = nullptr;
    outcome = open(opened);
    if (outcome == QXWorkOutcome::Done)
        outcome = MakeShownPicture(*opened, header, size, shown, check);
    if (outcome == QXWorkOutcome::Done)
        check.state = QXContentCheck::State::Ready;
    else if (outcome == QXWorkOutcome::Failed)
        check = {QXContentCheck::State::NoPicture, file, 0, 0, {}};
    if (outcome != QXWorkOutcome::Stopped)
        outcome = QXWorkOutcome::Done;
}

// What the program knows of the picture of a file without reading it.
enum class KnownPicture {
    Little,    // too little: the file is read
    None,      // it gives no picture the program decodes
    AsItIs,    // the browser is handed it as it is, at its header's size
    FromShown, // pages get it from its shown picture
};

KnownPicture Known(const QXPictureFacts& facts) {
    if (!facts.headerKnown)
        return KnownPicture::Little;
    if (facts.refused || (facts.decodableKnown && !facts.decodable))
        return KnownPicture::None;
    const QXPictureHeader& header = facts.header;
    const bool jpeg = header.type == QXImageType::JPEG;
    if (!facts.decodableKnown || (jpeg && !facts.endKnown))
        return KnownPicture::Little;
    return header.printColours || (jpeg && facts.jpegEnd == QXJpegEnd::CutShort) ? KnownPicture::FromShown
                                                                                 : KnownPicture::AsItIs;
}

// CheckPhotoContent past the thumbnail's size.
QXWorkOutcome LookAtContent(IQXPhotoItem& item, QXShownPictureWork work,
                            const QXShownPicturePlace& shownPlace, const QXPictureAtHand& atHand,
                            QXContentCheck& check) {
    bool cached = atHand.named.has_value(); // named just now: it is there
    if (!cached && (item.IsContentCached(cached) != QXResult::Ok || !cached)) {
        check.state = QXContentCheck::State::NotCached;
        return QXWorkOutcome::Done;
    }
    if (item.GetContentPath(check.path) != QXResult::Ok) {
        check.state = QXContentCheck::State::Unknown;
        return QXWorkOutcome::Done;
    }
    QXPictureFile picture;
    bool opened = false;
    // Opens the file once, when it must be read.
    const PictureOpener open = [&](QXPictureFile*& file) {
        file = &picture;
        if (opened)
            return QXWorkOutcome::Done;
        const QXWorkOutcome outcome = atHand.open                ? atHand.open(picture)
                                      : picture.Open(check.path) ? QXWorkOutcome::Done
                                                                 : QXWorkOutcome::Failed;
        opened = outcome == QXWorkOutcome::Done;
        return outcome;
    };
    // A picture the program learnt before, of the file as it was named
    // just now, is told without opening the file.
    QXPictureFacts known;
    if (atHand.named && !atHand.opensAnyway && FindPictureFacts(*atHand.named, known)) {
        switch (Known(known)) {
        case KnownPicture::Little:
            break;
        case KnownPicture::None:
            check.state = QXContentCheck::State::NoPicture;
            return QXWorkOutcome::Done;
        case KnownPicture::AsItIs:
            check.state = QXContentCheck::State::Ready;
            check.identity = atHand.named->Token();
            check.width = static_cast<int>(known.header.width); // within the decodable bound
            check.height = static_cast<int>(known.header.height);
            return QXWorkOutcome::Done;
        case KnownPicture::FromShown: {
            QXWorkOutcome outcome = QXWorkOutcome::Done;
            LookAtShownPicture(*atHand.named, known.header, work, shownPlace, open, outcome, check);
            return outcome;
        }
        }
    }
    QXPictureFile* file = nullptr;
    const QXWorkOutcome openedNow = open(file);
    if (openedNow == QXWorkOutcome::Stopped)
        return openedNow;
    if (openedNow == QXWorkOutcome::Failed) {
        if (!check.path.Exists()) {
            // Not there (gone since it was found): the size the photo knows.
            check.state = item.GetContentSize(check.width, check.height) == QXResult::Ok
                              ? QXContentCheck::State::Ready
                              : QXContentCheck::State::Unknown;
        } else {
            check.state = QXContentCheck::State::NoPicture; // no regular file within the bound
        }
        return QXWorkOutcome::Done;
    }
    // A file that is there but empty, damaged or declaring more than the
    // program decodes: the browser would try it whole.
    QXPictureHeader header;
    const QXWorkOutcome probed = picture.Probe(header);
    if (probed == QXWorkOutcome::Stopped)
        return probed;
    if (probed == QXWorkOutcome::Failed) {
        check.state = QXContentCheck::State::NoPicture;
        return QXWorkOutcome::Done;
    }
    // A JPEG cut short may be painted black, or not at all, by the browser,
    // and one in the colours of print in the wrong inks: the page gets the
    // program's own decode in its place.
    const QXJpegEnd end = picture.FindJpegEnd(); // Whole for other kinds
    if (end == QXJpegEnd::Stopped)
        return QXWorkOutcome::Stopped;
    if (end == QXJpegEnd::CutShort || header.printColours) {
        QXWorkOutcome outcome = QXWorkOutcome::Done;
        LookAtShownPicture(QXFileIdentity::Of(picture.File().Status()), header, work, shownPlace, open,
                           outcome, check);
        return outcome;
    }
    // As its header tells it, which is how the browser shows it.
    check.state = QXContentCheck::State::Ready;
    check.identity = QXFileIdentity::Of(picture.File().Status()).Token();
    check.width = static_cast<int>(header.width); // within the decodable bound
    check.height = static_cast<int>(header.height);
    return QXWorkOutcome::Done;
}

} // namespace

bool CheckPhotoContent(IQXPhotoItem& item, QXShownPictureWork work, const QXShownPicturePlace& shownPlace,
                       QXContentCheck& check, const QXPictureAtHand& atHand) {
    if (work == QXShownPictureWork::Make)
        ReadThumbnailSize(item);
    check = {};
    return LookAtContent(item, work, shownPlace, atHand, check) == QXWorkOutcome::Done;
}

void QXContentCheckRecord::Check(IQXPhotoItem& item, QXShownPictureWork work,
                                 const QXShownPicturePlace& shownPlace, const QXPictureAtHand& atHand) {
    std::lock_guard checking(m_checking);
    QXContentCheck check;
    if (!CheckPhotoContent(item, work, shownPlace, check, atHand))
        return; // stopped: nothing is known, and what was found before stays
    std::lock_guard lock(m_lock);
    m_check = std::move(check);
}

QXContentCheck QXContentCheckRecord::Get() const {
    std::lock_guard lock(m_lock);
    return m_check;
}
