// A photo file's first read: what its listing and the look at its file
// teach it (date taken, turn, EXIF data), asked of the photo readers or read
// where it is asked on a local disk.

#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPhotoItemFileShared.h"

#include "app/album/QXPhotoFileLooks.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/QXTileNotes.h"
#include "framework/core/QXUiThreadFileAccess.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

using photoitemfile::HoldLookFile;
using photoitemfile::IsJpegName;
using photoitemfile::ModificationTime;

void QXPhotoItemFile::LearnListing(const struct stat& listed) {
    // Kept as the listing gave it: a listing of many files is not held up
    // by turning each time into a date.
    std::lock_guard lock(m_lock);
    m_listedFile = QXFileIdentity::Of(listed);
    m_listedDevice = listed.st_dev;
    m_listed = true;
}

void QXPhotoItemFile::LearnTakenTime(const QXDateTime& exifDate, const timespec* modified) {
    std::lock_guard lock(m_lock);
    if (!m_takenTime.is_not_a_date_time())
        return;
    if (!exifDate.is_special())
        m_takenTime = exifDate;
    else if (modified)
        m_takenTime = ModificationTime(*modified); // stays not-a-date-time when unusable
    else if (m_listed)
        m_takenTime = ModificationTime(m_listedFile.modified); // likewise
}

void QXPhotoItemFile::LearnLook(const QXPhotoLook& look, bool keepFile) {
    std::shared_ptr<const QXReadOnlyFile> held = keepFile ? HoldLookFile(look.file) : nullptr;
    {
        std::lock_guard lock(m_lock);
        m_looked = true;
        if (!m_exifRead) { // another look may have taught it meanwhile
            m_exif = look.exif;
            m_exifRead = true;
        }
        if (held)
            m_lookFile = std::move(held);
    }
    LearnTakenTime(look.taken, look.opened ? &look.identity.modified : nullptr);
    if (look.opened && !look.factsKept && IsJpegName(m_path)) {
        // Its turn is kept beside its date.
        QXPictureFacts turn;
        turn.orientationKnown = true;
        if (look.exif)
            (void)look.exif->GetOrientation(turn.orientation); // 0 without one
        KeepPictureFacts(look.identity, turn);
    }
}

void QXPhotoItemFile::LearnKnownFacts(const QXFileIdentity& named) {
    QXPictureFacts facts;
    if (!IsJpegName(m_path)) {
        facts.dateKnown = facts.orientationKnown = true; // no EXIF data: its time, no turn
    } else if (!FindPictureFacts(named, facts)) {
        return;
    }
    if (facts.dateKnown)
        LearnTakenTime(facts.taken, &named.modified);
    std::lock_guard lock(m_lock);
    if (facts.orientationKnown && m_turn < 0)
        m_turn = facts.orientation;
}

bool QXPhotoItemFile::PictureKnown() {
    QXFileIdentity named;
    if (!QXFileIdentity::Read(m_path, named))
        return false; // the look finds it gone
    QXPictureFacts facts;
    if (!FindPictureFacts(named, facts))
        return false;
    if (!IsJpegName(m_path))
        facts.dateKnown = facts.orientationKnown = true; // no EXIF data: its time, no turn
    if (!facts.dateKnown || !IsNotable(facts))
        return false;
    LearnKnownFacts(named);
    return true;
}

QXPhotoLookAnswer QXPhotoItemFile::TeachLook(bool keepFile) {
    return [photo = weak_from_this(), keepFile](const QXPhotoLook& look) {
        if (auto self = photo.lock())
            self->LearnLook(look, keepFile);
    };
}

void QXPhotoItemFile::LearnDateOrAsk(QXPhotoLookWait& dates, bool& readHere) {
    QXFileIdentity listed;
    dev_t device = 0;
    {
        std::lock_guard lock(m_lock);
        listed = m_listedFile;
        device = m_listedDevice;
    }
    QXPictureFacts facts;
    if (!IsJpegName(m_path)) {
        LearnTakenTime(QXDateTime()); // no EXIF data: its modification time
    } else if (FindPictureFacts(listed, facts) && facts.dateKnown) {
        LearnTakenTime(facts.taken); // read at an earlier listing
    } else if (readHere && LookHere(readHere)) {
        // read here
    } else {
        readHere = false;
        {
            std::lock_guard lock(m_lock);
            m_lookAsked = true;
        }
        dates.Ask(m_path, device, true, TeachLook());
    }
}

bool QXPhotoItemFile::LookHere(bool& readHere) {
    const auto started = std::chrono::steady_clock::now();
    const std::optional<QXPhotoLook> look = LookAtFileOnLocalDisk(m_path.GetPath().native(), true, false);
    if (!look)
        return false;
    LearnLook(*look);
    // A disk that made this read wait (a cold spinning one) is read by the
    // readers from here on, several files at once.
    if (std::chrono::steady_clock::now() - started >= kQXPhotoSlowRead)
        readHere = false;
    return true;
}

void QXPhotoItemFile::LearnFileFacts(const struct stat& listed) {
    LearnListing(listed);
    QXPhotoLookWait dates;
    bool readHere = false; // the file system it lies on is not known
    LearnDateOrAsk(dates, readHere);
    (void)dates.Wait(); // a look that did not answer leaves the date unknown
}

bool QXPhotoItemFile::AskLook(QXPhotoLookWait& wait, QXPhotoLookAnswer answered, bool keepFile) {
    // Looked at on the file system it lies on now: an album shown again
    // keeps the photos of its last listing, and a share mounted afresh
    // where the photo's read hung is another file system, read afresh.
    dev_t device = 0;
    if (!FileSystemNow(device))
        return false;
    {
        std::lock_guard lock(m_lock);
        m_lookAsked = true;
    }
    wait.Ask(
        m_path, device, IsJpegName(m_path),
        [teach = TeachLook(keepFile), answered = std::move(answered)](const QXPhotoLook& found) {
            teach(found);
            answered(found);
        },
        keepFile);
    return true;
}

bool QXPhotoItemFile::FileAnswers() {
    {
        std::lock_guard lock(m_lock);
        if (m_looked)
            return true;
    }
    // The answer comes here too when the photo is not held by a shared
    // pointer; either way it is learnt once.
    auto answered = std::make_shared<QXPhotoLook>();
    QXPhotoLookWait look;
    if (!AskLook(look, [answered](const QXPhotoLook& found) { *answered = found; }))
        return true; // nothing there to wait on: the road finds it gone
    if (look.Wait() != 0)
        return false;
    LearnLook(*answered);
    return true;
}

bool QXPhotoItemFile::FileSystemNow(dev_t& device) const {
    AssertNotOnUiThreadForFileAccess(m_path.GetPath().native(), "a look at");
    struct stat status {};
    if (::stat(m_path.GetPath().c_str(), &status) != 0)
        return false;
    device = status.st_dev;
    return true;
}

QXFirstLook QXPhotoItemFile::GetFirstLook() {
    std::lock_guard lock(m_lock);
    return m_looked ? QXFirstLook::Answered : m_lookAsked ? QXFirstLook::Out : QXFirstLook::NotAsked;
}

QXResult QXPhotoItemFile::AskFirstLook(QXPhotoLookWait& wait, std::function<void()> answered,
                                       bool forPicture) {
    {
        std::lock_guard lock(m_lock);
        if (m_looked)
            return QXResult::Ok;
    }
    if (forPicture && PictureKnown())
        return QXResult::Ok; // nothing of it is read
    // On a local disk the pictures' pass reads the look here, through the
    // file its picture's check reads next.
    if (forPicture) {
        if (const std::optional<QXPhotoLook> look = LookAtLocalFile(m_path, IsJpegName(m_path), true)) {
            LearnLook(*look, true);
            return QXResult::Ok;
        }
    }
    if (weak_from_this().expired()) {
        (void)FileAnswers(); // a road that finds it unanswered still makes nothing of it
        return QXResult::Ok;
    }
    // Taught before `answered` runs: whoever it wakes finds the look learnt.
    if (!AskLook(
            wait, [answered = std::move(answered)](const QXPhotoLook&) { answered(); }, forPicture))
        return QXResult::Ok;
    wait.HandOver(); // no one waits for it: the readers begin it now
    return QXResult::False;
}
