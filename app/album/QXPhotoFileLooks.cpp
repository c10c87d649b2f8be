#include "app/album/QXPhotoFileLooks.h"

#include "app/album/QXPictureFacts.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXReadOnlyFile.h"
#include "framework/core/QXThreadPriority.h"
#include "framework/core/QXUiThreadFileAccess.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// How long a reader without work waits for more before it ends.
constexpr auto kReaderLinger = std::chrono::seconds(1);
// How often a wait looks whether its looks have become hopeless, or its
// work was stopped.
constexpr auto kWaitPoll = std::chrono::milliseconds(20);
// What a look reads of a file that is no JPEG: enough to have had an
// answer from its file system.
constexpr std::size_t kFirstBlockBytes = 4096;

} // namespace

struct QXPhotoFileLook;

// One caller's asks: the looks it waits for and how many have not answered.
struct QXPhotoLookAsks {
    std::vector<std::shared_ptr<QXPhotoFileLook>> asked;
    std::size_t pending = 0;
    std::condition_variable answered;
};

// One file's look, asked by one or more callers.
struct QXPhotoFileLook {
    std::string key; // the path, as the file system takes it
    LQXPath file;
    dev_t device = 0;
    bool readExif = false;
    bool keepOpen = false; // the answer holds the opened file
    bool reading = false;
    bool answering = false; // read; its answers are being given
    bool answered = false;  // every answer given
    Clock::time_point started;
    QXPhotoLook found; // without the file, which goes to one asker alone
    std::vector<QXPhotoLookAnswer> answers;
    std::vector<bool> wantsFile;                           // of each answer: Ask with keepOpen
    std::vector<std::shared_ptr<QXPhotoLookAsks>> waiting; // those that count it as pending
};

namespace {

using Look = QXPhotoFileLook;

// A file system's looks.
struct FileSystem {
    unsigned reading = 0;
    bool everAnswered = false;
    Clock::time_point lastAnswer;
    Clock::time_point lastStart;
    std::deque<std::shared_ptr<Look>> queue;

    bool AnsweredRecently(Clock::time_point now) const {
        return everAnswered && now - lastAnswer < kQXPhotoLookGrace;
    }
    unsigned Capacity(Clock::time_point now) const {
        return AnsweredRecently(now) ? kQXPhotoReadersWhileAnswering : kQXPhotoReadersUnproven;
    }
    // Every look under way has waited kQXPhotoLookGrace, and none answered
    // meanwhile.
    bool Stalled(Clock::time_point now) const {
        return reading > 0 && now - std::max(lastAnswer, lastStart) >= kQXPhotoLookGrace;
    }
};

struct Readers {
    std::mutex lock;
    std::condition_variable work;
    std::map<std::string, std::shared_ptr<Look>> looks; // asked and not all answered
    std::map<dev_t, FileSystem> fileSystems;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t reading = 0;
};

std::shared_ptr<Readers> TheReaders() {
    // Held by every reader too: one that ends after the program's other
    // objects have gone still finds its own.
    static const std::shared_ptr<Readers> readers = std::make_shared<Readers>();
    return readers;
}

// Looks that could begin now.
std::size_t Startable(Readers& readers, Clock::time_point now) {
    std::size_t startable = 0;
    for (auto& [device, fileSystem] : readers.fileSystems) {
        const unsigned capacity = fileSystem.Capacity(now);
        if (fileSystem.reading < capacity)
            startable += std::min<std::size_t>(fileSystem.queue.size(), capacity - fileSystem.reading);
    }
    return startable;
}

std::shared_ptr<Look> TakeStartable(Readers& readers, Clock::time_point now) {
    for (auto& [device, fileSystem] : readers.fileSystems) {
        if (fileSystem.queue.empty() || fileSystem.reading >= fileSystem.Capacity(now))
            continue;
        std::shared_ptr<Look> look = std::move(fileSystem.queue.front());
        fileSystem.queue.pop_front();
        look->reading = true;
        look->started = now;
        fileSystem.lastStart = now;
        ++fileSystem.reading;
        ++readers.reading;
        return look;
    }
    return nullptr;
}

// The look itself: the file opened once, without waiting, and read through
// that descriptor. What a JPEG's EXIF data says of its date is kept with
// the picture facts.
QXPhotoLook LookAt(const Look& look) {
    AssertNotOnUiThreadForFileAccess(look.file.GetPath().native(), "a look at");
    QXPhotoLook found;
    auto opened = std::make_shared<QXReadOnlyFile>();
    const QXReadOnlyFile& file = *opened;
    if (!opened->Open(look.file, UINT64_MAX))
        return found;
    found.opened = true;
    found.identity = QXFileIdentity::Of(file.Status());
    if (look.keepOpen)
        found.file = opened;
    if (!look.readExif) {
        char block[kFirstBlockBytes];
        (void)file.ReadAt(0, block, sizeof block); // an error is an answer too
        return found;
    }
    auto exif = std::make_shared<LQXExif>();
    if (exif->Read(file.Descriptor())) {
        (void)exif->GetDateTime(found.taken); // stays not-a-date-time without one
        found.exif = std::move(exif);
    }
    QXPictureFacts facts;
    facts.dateKnown = true;
    facts.taken = found.taken;
    KeepPictureFacts(file.Status(), facts);
    return found;
}

void StartReaders(const std::shared_ptr<Readers>& readers, Clock::time_point now);

void RunReader(std::shared_ptr<Readers> readers) {
    (void)LowerCurrentThreadPriority(); // a reader refused a lower priority reads all the same
    std::unique_lock lock(readers->lock);
    for (;;) {
        std::shared_ptr<Look> look = TakeStartable(*readers, Clock::now());
        if (!look) {
            if (readers->work.wait_for(lock, kReaderLinger) == std::cv_status::timeout &&
                Startable(*readers, Clock::now()) == 0) {
                --readers->idle;
                --readers->threads;
                return;
            }
            continue;
        }
        --readers->idle;
        lock.unlock();
        QXPhotoLook found = LookAt(*look);
        lock.lock();
        const Clock::time_point now = Clock::now();
        FileSystem& fileSystem = readers->fileSystems[look->device];
        --fileSystem.reading;
        --readers->reading;
        fileSystem.everAnswered = true;
        fileSystem.lastAnswer = now;
        // The opened file goes to the first asker that reads on through
        // it, and to no one else: one road reads through it at a time.
        std::shared_ptr<const QXReadOnlyFile> handOver = std::move(found.file);
        look->found = std::move(found);
        look->answering = true;
        std::vector<QXPhotoLookAnswer> answers = std::move(look->answers);
        std::vector<bool> wantsFile = std::move(look->wantsFile);
        // Free for the next look once the answers are given. Answering, the
        // file system may take more looks at once.
        ++readers->idle;
        StartReaders(readers, now);
        lock.unlock();
        // Given before the waits hear of it: a caller that waited finds
        // what its answer learnt.
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (handOver && wantsFile[i]) {
                QXPhotoLook withFile = look->found;
                withFile.file = std::move(handOver);
                answers[i](withFile);
            } else {
                answers[i](look->found);
            }
        }
        handOver.reset(); // no one wanted it: closed here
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

// Starts readers for the looks that could begin now and no idle reader
// takes. With the lock held.
void StartReaders(const std::shared_ptr<Readers>& readers, Clock::time_point now) {
    const std::size_t startable = Startable(*readers, now);
    // As many idle readers as there are looks to take, not every one: each
    // that wakes takes the lock the askers take.
    for (std::size_t woken = 0; woken < std::min(readers->idle, startable); ++woken)
        readers->work.notify_one();
    for (std::size_t started = readers->idle; started < startable; ++started) {
        try {
            std::thread(RunReader, readers).detach();
        } catch (const std::system_error&) {
            return; // fewer readers; those there take the looks in turn
        }
        ++readers->threads;
        ++readers->idle;
    }
}

// Whether waiting longer for `look` is in vain: it has had no answer from
// its file system for kQXPhotoLookGrace, or cannot begin while the file
// system's looks under way are all such.
bool Hopeless(Readers& readers, const Look& look, Clock::time_point now) {
    const FileSystem& fileSystem = readers.fileSystems[look.device];
    if (look.answering)
        return false;
    if (look.reading)
        return now - std::max(look.started, fileSystem.lastAnswer) >= kQXPhotoLookGrace;
    if (readers.threads == 0)
        return true; // no reader could be made
    return fileSystem.reading >= fileSystem.Capacity(now) && fileSystem.Stalled(now);
}

bool AllHopeless(Readers& readers, const QXPhotoLookAsks& asks, Clock::time_point now) {
    for (const auto& look : asks.asked)
        if (!look->answered && !Hopeless(readers, *look, now))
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
        if (look->reading || !waiting.empty())
            continue;
        auto& queue = readers.fileSystems[look->device].queue;
        queue.erase(std::remove(queue.begin(), queue.end(), look), queue.end());
        if (auto it = readers.looks.find(look->key); it != readers.looks.end() && it->second == look)
            readers.looks.erase(it);
    }
    asks.asked.clear();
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
    const std::shared_ptr<Readers> readers = TheReaders();
    std::unique_lock lock(readers->lock);
    std::shared_ptr<Look>& look = readers->looks[file.GetPath().native()];
    if (look && look->answering) {
        // Read already: its answer is given here, at once.
        const QXPhotoLook found = look->found;
        lock.unlock();
        answered(found);
        return;
    }
    if (!look) {
        look = std::make_shared<Look>();
        look->key = file.GetPath().native();
        look->file = file;
        look->device = device;
        look->readExif = readExif;
        readers->fileSystems[device].queue.push_back(look);
    }
    if (!look->reading)
        look->keepOpen = look->keepOpen || keepOpen; // read on a reader once it begins
    look->answers.push_back(std::move(answered));
    look->wantsFile.push_back(keepOpen);
    look->waiting.push_back(m_asks);
    m_asks->asked.push_back(look);
    ++m_asks->pending;
    StartReaders(readers, Clock::now());
}

std::size_t QXPhotoLookWait::Wait() {
    const std::shared_ptr<Readers> readers = TheReaders();
    std::unique_lock lock(readers->lock);
    while (m_asks->pending > 0 && !AllHopeless(*readers, *m_asks, Clock::now())) {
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
    if (auto it = readers->looks.find(file.GetPath().native()); it != readers->looks.end())
        return Hopeless(*readers, *it->second, now);
    auto fileSystem = readers->fileSystems.find(device);
    return fileSystem != readers->fileSystems.end() &&
           fileSystem->second.reading >= fileSystem->second.Capacity(now) && fileSystem->second.Stalled(now);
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
