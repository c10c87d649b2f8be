#include "app/album/QXPhotoFileLooks.h"

#include "app/album/QXPictureFacts.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXLocalDisk.h"
#include "framework/core/QXOutsideWaits.h"
#include "framework/core/QXReadOnlyFile.h"
#include "framework/core/QXThreadPriority.h"
#include "framework/core/QXUiThreadFileAccess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// How long a reader without work waits for more before it ends.
constexpr auto kReaderLinger = std::chrono::seconds(1);
// How often a wait looks whether its file systems' reading has become slow
// (more readers then), or hopeless, or its work was stopped.
constexpr auto kWaitPoll = kQXPhotoSlowRead;
// What a look reads of a file that is no JPEG: enough to have had an
// answer from its file system.
constexpr std::size_t kFirstBlockBytes = 4096;
// Asks handed to the readers together.
constexpr std::size_t kAsksHandedTogether = 32;

} // namespace

struct QXPhotoFileLook;

// One caller's asks: the looks it waits for and how many have not answered.
struct QXPhotoLookAsks {
    std::vector<std::shared_ptr<QXPhotoFileLook>> asked;
    std::size_t firstOpen = 0; // those before it have answered
    std::size_t pending = 0;
    std::condition_variable answered;
};

// One file's look, asked by one or more callers.
struct QXPhotoFileLook {
    std::pair<dev_t, std::string> key; // the file system and the path's native text
    bool readExif = false;
    bool keepOpen = false;  // the answer holds the opened file
    bool queued = false;    // waits for a reader
    bool reading = false;   // a reader has begun it
    bool answering = false; // read; its answers are being given
    bool answered = false;  // every answer given
    Clock::time_point started;
    QXOutsideWaitLedger::Wait wait = 0; // while reading
    QXPhotoLook found;                  // without the file, which goes to one asker alone
    struct Answer {
        QXPhotoLookAnswer answered;
        bool wantsFile = false; // asked with keepOpen
    };
    std::vector<Answer> answers;
    std::vector<std::shared_ptr<QXPhotoLookAsks>> waiting; // those that count it as pending
};

namespace {

using Look = QXPhotoFileLook;

// A file system's looks.
struct FileSystem {
    std::string place; // in the ledger
    bool everAnswered = false;
    Clock::time_point lastAnswer;
    // The latest start of a look that has answered: a look begun a grace
    // after one still reading, and answered, says that one's file is silent,
    // not its file system.
    Clock::time_point latestAnsweredStart;
    // The last read that answered took kQXPhotoSlowRead or longer.
    bool slowReads = false;
    std::deque<std::shared_ptr<Look>> queue; // withdrawn looks are passed over
    std::size_t queued = 0;                  // those not withdrawn
    std::vector<std::shared_ptr<Look>> reading;

    // Once a read has answered on this mount, its silent reads are taken
    // for silent files: it may be read by more at once. (Should it go
    // silent after all, what stays stuck is still bounded: its readers and
    // its ceiling of reads set aside.)
    unsigned Capacity() const {
        return everAnswered ? kQXPhotoReadersWhileAnswering : kQXPhotoReadersUnproven;
    }
};

struct Readers {
    std::mutex lock;
    std::condition_variable work;
    std::map<std::pair<dev_t, std::string>, std::shared_ptr<Look>> looks; // asked and not all answered
    std::map<dev_t, FileSystem> fileSystems;
    QXOutsideWaitLedger ledger{
        {std::chrono::duration_cast<std::chrono::milliseconds>(kQXPhotoLookGrace), kQXPhotoReadersSetAside}};
    std::size_t threads = 0;
    std::size_t idle = 0; // waiting for work, or made and not yet at work
    std::size_t reading = 0;
    QXPhotoFileReading testReading;
};

// Whether the tests read the files their own way: then no file system is
// taken to answer.
std::atomic<bool> g_testReading{false};

std::shared_ptr<Readers> TheReaders() {
    // Held by every reader too: one that ends after the program's other
    // objects have gone still finds its own.
    static const std::shared_ptr<Readers> readers = std::make_shared<Readers>();
    return readers;
}

FileSystem& FileSystemOf(Readers& readers, dev_t device) {
    auto [it, added] = readers.fileSystems.try_emplace(device);
    if (added)
        it->second.place = "photo file system " + std::to_string(device);
    return it->second;
}

// Whether waiting longer for a look under way is in vain: its file system
// has given no answer for kQXPhotoLookGrace since it began, or a look begun
// a grace after it has answered (the file is silent, its file system not).
bool ReadingHopeless(const FileSystem& fileSystem, const Look& look, Clock::time_point now) {
    return now - std::max(look.started, fileSystem.lastAnswer) >= kQXPhotoLookGrace ||
           fileSystem.latestAnsweredStart - look.started >= kQXPhotoLookGrace;
}

std::size_t Counted(const Readers& readers, const FileSystem& fileSystem) {
    return readers.ledger.Counted(fileSystem.place);
}

// Every read counted against the file system is past waiting for, and it
// has no room for another: its looks not begun cannot begin.
bool Stalled(const Readers& readers, const FileSystem& fileSystem, Clock::time_point now) {
    if (Counted(readers, fileSystem) < fileSystem.Capacity())
        return false;
    for (const auto& look : fileSystem.reading)
        if (!readers.ledger.IsSetAside(look->wait) && !ReadingHopeless(fileSystem, *look, now))
            return false;
    return true;
}

// How many may read the file system at once now: one while its reads answer
// at once, its capacity once one has been slow.
std::size_t Wanted(const Readers& readers, const FileSystem& fileSystem, Clock::time_point now) {
    bool slow = fileSystem.slowReads;
    for (const auto& look : fileSystem.reading)
        slow = slow || (!readers.ledger.IsSetAside(look->wait) && now - look->started >= kQXPhotoSlowRead);
    return slow ? fileSystem.Capacity() : 1;
}

std::size_t Startable(const Readers& readers, const FileSystem& fileSystem, Clock::time_point now) {
    const std::size_t counted = Counted(readers, fileSystem);
    const std::size_t wanted = Wanted(readers, fileSystem, now);
    return counted < wanted ? std::min(fileSystem.queued, wanted - counted) : 0;
}

// Looks that could begin now.
std::size_t Startable(const Readers& readers, Clock::time_point now) {
    std::size_t startable = 0;
    for (const auto& [device, fileSystem] : readers.fileSystems)
        if (fileSystem.queued > 0)
            startable += Startable(readers, fileSystem, now);
    return startable;
}

// The next moment at which time alone may let a queued look begin: a read
// under way turns slow (its file system then takes more readers), or goes
// past the grace (set aside, it leaves room for another). None when no
// queued look waits on such a moment (a read past the grace that the
// ceilings keep counted changes nothing by waiting).
std::optional<Clock::time_point> NextTimedChange(const Readers& readers, Clock::time_point now) {
    std::optional<Clock::time_point> next;
    const auto consider = [&](Clock::time_point at) {
        if (at > now && (!next || at < *next))
            next = at;
    };
    for (const auto& [device, fileSystem] : readers.fileSystems) {
        if (fileSystem.queued == 0)
            continue;
        for (const auto& look : fileSystem.reading) {
            if (readers.ledger.IsSetAside(look->wait))
                continue;
            if (!fileSystem.slowReads)
                consider(look->started + kQXPhotoSlowRead);
            consider(look->started + kQXPhotoLookGrace);
        }
    }
    return next;
}

std::shared_ptr<Look> TakeStartable(Readers& readers, Clock::time_point now) {
    for (auto& [device, fileSystem] : readers.fileSystems) {
        if (fileSystem.queued == 0 || Startable(readers, fileSystem, now) == 0)
            continue;
        while (!fileSystem.queue.empty()) {
            std::shared_ptr<Look> look = std::move(fileSystem.queue.front());
            fileSystem.queue.pop_front();
            if (!look->queued)
                continue; // withdrawn
            look->queued = false;
            --fileSystem.queued;
            look->reading = true;
            look->started = now;
            look->wait = readers.ledger.Begin(fileSystem.place, now);
            fileSystem.reading.push_back(look);
            ++readers.reading;
            return look;
        }
    }
    return nullptr;
}

// The look itself: the file opened once, without waiting, and read through
// that descriptor. What a JPEG's EXIF data says of its date and its turn is
// kept with the picture facts.
// With `keepOpen` the file opened goes with what was found.
QXPhotoLook LookAt(const std::string& native, bool readExif, bool keepOpen) {
    AssertNotOnUiThreadForFileAccess(native, "a look at");
    QXPhotoLook found;
    // On the heap only for an asker that reads on through it.
    QXReadOnlyFile here;
    std::shared_ptr<QXReadOnlyFile> kept = keepOpen ? std::make_shared<QXReadOnlyFile>() : nullptr;
    QXReadOnlyFile& file = kept ? *kept : here;
    if (!file.Open(native, UINT64_MAX))
        return found;
    found.opened = true;
    found.identity = QXFileIdentity::Of(file.Status());
    if (!readExif) {
        char block[kFirstBlockBytes];
        (void)file.ReadAt(0, block, sizeof block); // an error is an answer too
        found.file = std::move(kept);
        return found;
    }
    QXPictureFacts facts;
    facts.dateKnown = true;
    facts.orientationKnown = true; // no turn without EXIF data
    auto exif = std::make_shared<LQXExif>();
    if (exif->Read(file)) {
        (void)exif->GetDateTime(found.taken);          // stays not-a-date-time without one
        (void)exif->GetOrientation(facts.orientation); // 0 without one
        if (exif->KeepTurnAndThumbnail())
            found.exif = std::move(exif);
    }
    facts.taken = found.taken;
    KeepPictureFacts(found.identity, facts);
    found.factsKept = true;
    found.file = std::move(kept);
    return found;
}

void StartReaders(const std::shared_ptr<Readers>& readers, Clock::time_point now);

// A look read: it leaves its file system's count and teaches its file
// system that it answers. With the lock held.
void Finish(Readers& readers, Look& look, Clock::time_point now) {
    FileSystem& fileSystem = FileSystemOf(readers, look.key.first);
    readers.ledger.End(look.wait);
    auto& reading = fileSystem.reading;
    reading.erase(std::find_if(reading.begin(), reading.end(),
                               [&](const auto& other) { return other.get() == &look; }));
    --readers.reading;
    fileSystem.everAnswered = true;
    fileSystem.lastAnswer = now;
    fileSystem.latestAnsweredStart = std::max(fileSystem.latestAnsweredStart, look.started);
    fileSystem.slowReads = now - look.started >= kQXPhotoSlowRead;
}

void RunReader(std::shared_ptr<Readers> readers) {
    (void)LowerCurrentThreadPriority(); // a reader refused a lower priority reads all the same
    std::unique_lock lock(readers->lock);
    for (;;) {
        // Reads past the grace leave their file systems' counts here, so
        // askers that never wait are covered too.
        readers->ledger.SetAsideOverdue(Clock::now());
        std::shared_ptr<Look> look = TakeStartable(*readers, Clock::now());
        if (!look) {
            // An idle reader keeps time for the looks that only time can
            // let begin: it wakes when the next read turns slow or goes
            // past the grace, and ends only when nothing waits on one.
            const Clock::time_point now = Clock::now();
            const std::optional<Clock::time_point> change = NextTimedChange(*readers, now);
            if (change) {
                (void)readers->work.wait_until(lock, *change);
                continue;
            }
            if (readers->work.wait_for(lock, kReaderLinger) == std::cv_status::timeout &&
                Startable(*readers, Clock::now()) == 0 && !NextTimedChange(*readers, Clock::now())) {
                --readers->idle;
                --readers->threads;
                return;
            }
            continue;
        }
        --readers->idle;
        // The look taken may not be the one this reader was woken for: a
        // file system whose read turned slow meanwhile may have been taken
        // first. Whatever could begin now has a reader of its own.
        StartReaders(readers, Clock::now());
        const QXPhotoFileReading reading = readers->testReading;
        lock.unlock();
        QXPhotoLook found = reading ? reading(LQXPath::FromNative(look->key.second), look->readExif)
                                    : LookAt(look->key.second, look->readExif, look->keepOpen);
        lock.lock();
        Finish(*readers, *look, Clock::now());
        // The opened file goes to the first asker that reads on through it,
        // and to no one else.
        std::shared_ptr<const QXReadOnlyFile> handOver = std::move(found.file);
        look->found = std::move(found);
        look->answering = true;
        std::vector<Look::Answer> answers = std::move(look->answers);
        ++readers->idle; // free for the next look once the answers are given
        lock.unlock();
        // Given before the waits hear of it: a caller that waited finds
        // what its answer learnt.
        for (const Look::Answer& answer : answers) {
            if (handOver && answer.wantsFile) {
                QXPhotoLook withFile = look->found;
                withFile.file = std::move(handOver);
                answer.answered(withFile);
            } else {
                answer.answered(look->found);
            }
        }
        handOver.reset(); // no one took it: closed here
        lock.lock();
        look->answered = true;
        if (auto it = readers->looks.find(look->key); it != readers->looks.end() && it->second == look)
            readers->looks.erase(it);
        for (const auto& asks : look->waiting)
            if (--asks->pending == 0)
                asks->answered.notify_all();
        look->waiting.clear();
    }
}

// One more reader, idle until it finds work. With the lock held.
bool StartReader(const std::shared_ptr<Readers>& readers) {
    try {
        std::thread(RunReader, readers).detach();
    } catch (const std::system_error&) {
        return false;
    }
    ++readers->threads;
    ++readers->idle;
    return true;
}

// Starts readers for the looks that could begin now and no idle reader
// takes. With the lock held.
void StartReaders(const std::shared_ptr<Readers>& readers, Clock::time_point now) {
    const std::size_t startable = Startable(*readers, now);
    // With every reader at a read, one more waits idle to keep time for
    // the queued looks that time alone may let begin.
    if (startable == 0) {
        if (readers->idle == 0 && NextTimedChange(*readers, now))
            StartReader(readers);
        return;
    }
    // As many idle readers as there are looks to take, not every one: each
    // that wakes takes the lock the askers take.
    for (std::size_t woken = 0; woken < std::min(readers->idle, startable); ++woken)
        readers->work.notify_one();
    for (std::size_t started = readers->idle; started < startable; ++started)
        if (!StartReader(readers))
            return; // fewer readers; those there take the looks in turn
}

// Sets aside the reads past the grace and lets others begin in their place,
// and more join a file system whose reading has become slow. With the lock
// held.
void Nudge(const std::shared_ptr<Readers>& readers, Clock::time_point now) {
    readers->ledger.SetAsideOverdue(now);
    StartReaders(readers, now);
}

// Whether waiting longer for `look` is in vain: under way and past waiting
// for, or unable to begin while its file system is stalled.
bool Hopeless(Readers& readers, const Look& look, Clock::time_point now) {
    if (look.answering || look.answered)
        return false;
    const FileSystem& fileSystem = FileSystemOf(readers, look.key.first);
    if (look.reading)
        return ReadingHopeless(fileSystem, look, now);
    if (readers.threads == 0)
        return true; // no reader could be made
    return Stalled(readers, fileSystem, now);
}

bool AllHopeless(Readers& readers, QXPhotoLookAsks& asks, Clock::time_point now) {
    while (asks.firstOpen < asks.asked.size() && asks.asked[asks.firstOpen]->answered)
        ++asks.firstOpen;
    for (std::size_t i = asks.firstOpen; i < asks.asked.size(); ++i)
        if (!asks.asked[i]->answered && !Hopeless(readers, *asks.asked[i], now))
            return false;
    return true;
}

// Lets go of the asks: a look no one waits for any more that has not begun
// is dropped. The asks that did not answer. With the lock held.
std::size_t Withdraw(Readers& readers, QXPhotoLookAsks& asks) {
    std::size_t unanswered = 0;
    for (const auto& look : asks.asked) {
        if (look->answered)
            continue;
        ++unanswered;
        auto& waiting = look->waiting; // the same file may have been asked twice
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [&](const auto& other) { return other.get() == &asks; }),
                      waiting.end());
        if (!look->queued || !waiting.empty())
            continue;
        look->queued = false; // passed over when its turn comes
        look->answers.clear();
        FileSystem& fileSystem = FileSystemOf(readers, look->key.first);
        --fileSystem.queued;
        // A stalled file system's queue takes nothing: what was withdrawn
        // from it does not stay there.
        if (fileSystem.queue.size() > 2 * fileSystem.queued + kAsksHandedTogether) {
            auto& queue = fileSystem.queue;
            queue.erase(
                std::remove_if(queue.begin(), queue.end(), [](const auto& other) { return !other->queued; }),
                queue.end());
        }
        if (auto it = readers.looks.find(look->key); it != readers.looks.end() && it->second == look)
            readers.looks.erase(it);
    }
    asks.asked.clear();
    asks.firstOpen = 0;
    asks.pending = 0;
    return unanswered;
}

} // namespace

QXPhotoLookWait::QXPhotoLookWait() : m_asks(std::make_shared<QXPhotoLookAsks>()) {}

QXPhotoLookWait::~QXPhotoLookWait() {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    (void)Withdraw(*readers, *m_asks); // nothing waits for the count any more
}

void QXPhotoLookWait::Ask(const LQXPath& file, dev_t device, bool readExif, QXPhotoLookAnswer answered,
                          bool keepOpen) {
    m_toHand.push_back({file.GetPath().native(), device, readExif, std::move(answered), keepOpen});
    if (m_toHand.size() >= kAsksHandedTogether)
        HandOver();
}

void QXPhotoLookWait::HandOver() {
    if (m_toHand.empty())
        return;
    const std::shared_ptr<Readers> readers = TheReaders();
    // Looks read already: their answers are given here, without the lock.
    std::vector<std::pair<QXPhotoLookAnswer, QXPhotoLook>> readAlready;
    {
        std::lock_guard lock(readers->lock);
        for (Asked& asked : m_toHand) {
            std::pair<dev_t, std::string> key(asked.device, std::move(asked.file));
            std::shared_ptr<Look>& look = readers->looks[key];
            if (look && look->answering) {
                readAlready.emplace_back(std::move(asked.answered), look->found);
                continue;
            }
            if (!look) {
                look = std::make_shared<Look>();
                look->key = std::move(key);
                look->readExif = asked.readExif;
                look->queued = true;
                FileSystem& fileSystem = FileSystemOf(*readers, asked.device);
                fileSystem.queue.push_back(look);
                ++fileSystem.queued;
            }
            if (!look->reading)
                look->keepOpen = look->keepOpen || asked.keepOpen; // read on a reader once it begins
            look->answers.push_back({std::move(asked.answered), asked.keepOpen});
            look->waiting.push_back(m_asks);
            m_asks->asked.push_back(look);
            ++m_asks->pending;
        }
        StartReaders(readers, Clock::now());
    }
    m_toHand.clear();
    for (const auto& [answer, found] : readAlready)
        answer(found);
}

std::size_t QXPhotoLookWait::Wait() {
    HandOver();
    const std::shared_ptr<Readers> readers = TheReaders();
    std::unique_lock lock(readers->lock);
    while (m_asks->pending > 0) {
        const Clock::time_point now = Clock::now();
        Nudge(readers, now);
        if (AllHopeless(*readers, *m_asks, now))
            break;
        (void)m_asks->answered.wait_for(lock, kWaitPoll);
        if (m_asks->pending == 0)
            break;
        // The stop is asked without the lock: its answer may take locks of
        // its own.
        lock.unlock();
        const bool stopped = QXAbortScope::IsAbortRequested();
        lock.lock();
        if (stopped)
            break;
    }
    return Withdraw(*readers, *m_asks);
}

bool PhotoFileSilent(const LQXPath& file, dev_t device) {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    const Clock::time_point now = Clock::now();
    readers->ledger.SetAsideOverdue(now);
    if (auto it = readers->looks.find({device, file.GetPath().native()}); it != readers->looks.end())
        return Hopeless(*readers, *it->second, now);
    auto fileSystem = readers->fileSystems.find(device);
    return fileSystem != readers->fileSystems.end() && Stalled(*readers, fileSystem->second, now);
}

bool PhotoFileSystemReadsSlowly(dev_t device) {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    auto fileSystem = readers->fileSystems.find(device);
    return fileSystem != readers->fileSystems.end() && Wanted(*readers, fileSystem->second, Clock::now()) > 1;
}

std::size_t PhotoLooksReading() {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    return readers->reading;
}

std::size_t PhotoLookReaders() {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    return readers->threads;
}

std::optional<QXPhotoLook> LookAtLocalFile(const LQXPath& file, bool readExif, bool keepOpen) {
    if (!LiesOnLocalDisk(file.GetPath().native()))
        return std::nullopt;
    return LookAtFileOnLocalDisk(file.GetPath().native(), readExif, keepOpen);
}

std::optional<QXPhotoLook> LookAtFileOnLocalDisk(const std::string& native, bool readExif, bool keepOpen) {
    if (g_testReading)
        return std::nullopt;
    return LookAt(native, readExif, keepOpen);
}

QXPhotoLook LookAtFileForTests(const LQXPath& file, bool readExif) {
    return LookAt(file.GetPath().native(), readExif, false);
}

void SetPhotoFileReadingForTests(QXPhotoFileReading reading) {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::lock_guard lock(readers->lock);
    g_testReading = static_cast<bool>(reading);
    readers->testReading = std::move(reading);
}
