// The photo readers' rule, with reads of the test's own in place of the
// files' (SetPhotoFileReadingForTests): some answer after a while, some
// never until the test lets them go. A look is keyed by its file system and
// path, so a share mounted afresh is read afresh; a read past the grace is
// set aside and no longer holds back the other files of its file system;
// what stays stuck has a ceiling; a file system that answers is read by
// eight readers. Run under ThreadSanitizer too (scripts/test).

#include "app/album/QXPhotoFileLooks.h"
#include "framework/core/QXOutsideWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How much later than the rule allows an answer may come on a loaded
// machine, under a sanitizer.
constexpr auto kLoadedMachineSlack = 3s;

// The reads of a share of the test's own: a silent file's read waits until
// the test lets every such read go; the others answer after `answerAfter`.
class FakeShare {
public:
    QXPhotoLook Read(const LQXPath& file, bool) {
        const std::string name = file.GetPath().native();
        std::unique_lock lock(m_lock);
        ++m_reads[name];
        m_threads.insert(std::this_thread::get_id());
        ++m_underWay;
        m_mostUnderWay = std::max(m_mostUnderWay, m_underWay);
        if (m_silent.count(name) != 0) {
            ++m_stuck;
            m_changed.wait(lock, [&] { return m_letGo; });
            --m_stuck;
        } else {
            const Clock::time_point due = Clock::now() + answerAfter;
            m_changed.wait_until(lock, due, [&] { return m_letGo; });
        }
        --m_underWay;
        if (m_answered == 0)
            m_underWayAtFirstAnswer = m_underWay + 1;
        ++m_answered;
        QXPhotoLook found;
        found.opened = true;
        return found;
    }
    void Silence(const std::string& name) {
        std::lock_guard lock(m_lock);
        m_silent.insert(name);
    }
    void Answer(const std::string& name) {
        std::lock_guard lock(m_lock);
        m_silent.erase(name);
    }
    void LetGo() {
        std::lock_guard lock(m_lock);
        m_letGo = true;
        m_changed.notify_all();
    }
    int Reads(const std::string& name) {
        std::lock_guard lock(m_lock);
        return m_reads[name];
    }
    std::size_t ReadsBegun() {
        std::lock_guard lock(m_lock);
        std::size_t begun = 0;
        for (const auto& [name, count] : m_reads)
            begun += count;
        return begun;
    }
    std::size_t Stuck() {
        std::lock_guard lock(m_lock);
        return m_stuck;
    }
    std::size_t MostUnderWay() {
        std::lock_guard lock(m_lock);
        return m_mostUnderWay;
    }
    std::size_t UnderWayAtFirstAnswer() {
        std::lock_guard lock(m_lock);
        return m_underWayAtFirstAnswer;
    }

    std::chrono::milliseconds answerAfter{20};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<std::string> m_silent;
    bool m_letGo = false;
    std::map<std::string, int> m_reads;
    std::set<std::thread::id> m_threads;
    std::size_t m_underWay = 0, m_mostUnderWay = 0, m_underWayAtFirstAnswer = 0, m_answered = 0, m_stuck = 0;
};

class PhotoFileLooks : public ::testing::Test {
protected:
    void SetUp() override {
        SetPhotoFileReadingForTests(
            [share = m_share](const LQXPath& file, bool readExif) { return share->Read(file, readExif); });
    }
    void TearDown() override {
        m_share->LetGo();
        const auto deadline = Clock::now() + 30s;
        while (PhotoLooksReading() > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(PhotoLooksReading(), 0u) << "reads still under way after they were let go";
        SetPhotoFileReadingForTests({});
    }

    // A file system of its own for each use: what one test taught the
    // readers of a file system does not reach another.
    static dev_t FreshDevice() {
        static std::atomic<dev_t> next{7000};
        return next++;
    }
    static std::string Name(const std::string& folder, int i) {
        return "/share/" + folder + "/photo" + std::to_string(10 + i) + ".jpg";
    }

    // Asks for looks at `names` on `device` and waits for them: which have
    // answered by the time the wait gives up, and when each answered.
    struct Outcome {
        std::size_t unanswered = 0;
        Clock::duration waited{};
        std::shared_ptr<std::map<std::string, Clock::duration>> answered =
            std::make_shared<std::map<std::string, Clock::duration>>();
        std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

        bool Answered(const std::string& name) const {
            std::lock_guard guard(*lock);
            return answered->count(name) != 0;
        }
        Clock::duration LatestAnswer(const std::vector<std::string>& names) const {
            std::lock_guard guard(*lock);
            Clock::duration latest{};
            for (const std::string& name : names)
                if (auto it = answered->find(name); it != answered->end())
                    latest = std::max(latest, it->second);
            return latest;
        }
    };
    static Outcome AskAndWait(const std::vector<std::string>& names, dev_t device) {
        Outcome outcome;
        const Clock::time_point start = Clock::now();
        QXPhotoLookWait wait;
        for (const std::string& name : names)
            wait.Ask(LQXPath::FromNative(name), device, true,
                     [answered = outcome.answered, lock = outcome.lock, name, start](const QXPhotoLook&) {
                         std::lock_guard guard(*lock);
                         (*answered)[name] = Clock::now() - start;
                     });
        outcome.unanswered = wait.Wait();
        outcome.waited = Clock::now() - start;
        return outcome;
    }

    std::shared_ptr<FakeShare> m_share = std::make_shared<FakeShare>();
};

// A photo whose reads hung in a mount that went away: asked again there, it
// joins the look still stuck; on a fresh mount at the same path (another
// device) it is read afresh and answers, and its late answer in the dead
// mount still comes when that read is let go.
TEST_F(PhotoFileLooks, AFreshMountAtTheSamePathIsReadAfresh) {
    const dev_t dead = FreshDevice(), fresh = FreshDevice();
    const std::string photo = Name("a", 0);
    m_share->Silence(photo);
    const Outcome first = AskAndWait({photo}, dead);
    EXPECT_EQ(first.unanswered, 1u);
    EXPECT_GE(first.waited, kQXPhotoLookGrace) << "the wait gave up before the grace";
    EXPECT_TRUE(PhotoFileSilent(LQXPath::FromNative(photo), dead));

    const Outcome again = AskAndWait({photo}, dead);
    EXPECT_EQ(again.unanswered, 1u);
    EXPECT_LT(again.waited, kQXPhotoLookGrace) << "a second ask waited again for the stuck look";
    EXPECT_EQ(m_share->Reads(photo), 1) << "the file was read again while its read was stuck";

    m_share->Answer(photo); // the fresh mount's server answers
    EXPECT_FALSE(PhotoFileSilent(LQXPath::FromNative(photo), fresh));
    const Outcome remounted = AskAndWait({photo}, fresh);
    EXPECT_EQ(remounted.unanswered, 0u) << "the fresh mount's look joined the one stuck in the dead mount";
    EXPECT_TRUE(remounted.Answered(photo));
    EXPECT_EQ(m_share->Reads(photo), 2);

    m_share->LetGo();
    const auto deadline = Clock::now() + 10s;
    while (!first.Answered(photo) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(first.Answered(photo)) << "the late answer did not reach the one who gave up waiting";
}

// Silent photos among thirty on one file system: each answering photo's
// look answers within the grace and a little more, wherever the silent ones
// lie, and the wait gives up only the silent ones.
struct SilentPhotos {
    const char* name;
    std::vector<int> silent;
};

void PrintTo(const SilentPhotos& c, std::ostream* out) {
    *out << c.name;
}

class PhotoFileLooksWithSilentPhotos : public PhotoFileLooks,
                                       public ::testing::WithParamInterface<SilentPhotos> {};

TEST_P(PhotoFileLooksWithSilentPhotos, EveryAnsweringPhotoAnswersWithinTheGrace) {
    const SilentPhotos& c = GetParam();
    const dev_t device = FreshDevice();
    std::vector<std::string> names, answering;
    for (int i = 0; i < 30; ++i) {
        names.push_back(Name("a", i));
        if (std::find(c.silent.begin(), c.silent.end(), i) != c.silent.end())
            m_share->Silence(names.back());
        else
            answering.push_back(names.back());
    }
    const Outcome outcome = AskAndWait(names, device);
    EXPECT_EQ(outcome.unanswered, c.silent.size());
    for (const std::string& name : answering)
        EXPECT_TRUE(outcome.Answered(name)) << name << " did not answer";
    EXPECT_LE(outcome.LatestAnswer(answering), kQXPhotoLookGrace + kLoadedMachineSlack)
        << "the answering photos waited for the silent ones";
    EXPECT_LE(outcome.waited, 2 * kQXPhotoLookGrace + kLoadedMachineSlack);
    EXPECT_LE(m_share->Stuck(), std::size_t{kQXPhotoReadersUnproven + kQXPhotoReadersSetAside});
}

INSTANTIATE_TEST_SUITE_P(Placements, PhotoFileLooksWithSilentPhotos,
                         ::testing::Values(SilentPhotos{"FourFirst", {0, 1, 2, 3}},
                                           SilentPhotos{"FourInTheMiddle", {13, 14, 15, 16}},
                                           SilentPhotos{"EightSpread", {0, 4, 8, 12, 16, 20, 24, 28}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of that share after a folder whose four first photos are silent:
// its photos answer at once, their file system's readers not held by the
// stuck ones.
TEST_F(PhotoFileLooks, ASecondFolderOfTheShareIsReadWhileTheFirstFoldersSilentPhotosHang) {
    const dev_t device = FreshDevice();
    std::vector<std::string> a, b;
    for (int i = 0; i < 10; ++i) {
        a.push_back(Name("a", i));
        if (i < 4)
            m_share->Silence(a.back());
    }
    for (int i = 0; i < 6; ++i)
        b.push_back(Name("b", i));
    EXPECT_EQ(AskAndWait(a, device).unanswered, 4u);
    const Outcome second = AskAndWait(b, device);
    EXPECT_EQ(second.unanswered, 0u);
    EXPECT_LT(second.waited, kQXPhotoLookGrace)
        << "the second folder waited on the first one's silent photos";
}

// A file system whose every read hangs, asked again and again: it holds at
// most its counted readers and its ceiling of reads set aside, and then its
// files are known to wait in vain without another read.
TEST_F(PhotoFileLooks, ADeadFileSystemHoldsAtMostItsReadersAndItsCeiling) {
    const dev_t device = FreshDevice();
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back(Name("dead", i));
        m_share->Silence(names.back());
    }
    for (int opening = 0; opening < 4; ++opening)
        EXPECT_EQ(AskAndWait(names, device).unanswered, names.size()) << "opening " << opening;
    EXPECT_EQ(m_share->ReadsBegun(), std::size_t{kQXPhotoReadersUnproven + kQXPhotoReadersSetAside});
    EXPECT_TRUE(PhotoFileSilent(LQXPath::FromNative(names.back()), device)) << "a file not begun";
    EXPECT_LE(OutsideWaitsSetAside(), kQXMostWaitsSetAside);
}

// The ceiling of the whole process: dead file systems enough to pass it set
// aside no more reads than it allows, and their other reads stay counted.
TEST_F(PhotoFileLooks, DeadFileSystemsSetAsideNoMoreThanTheProcessAllows) {
    const std::size_t fileSystems = kQXMostWaitsSetAside / kQXPhotoReadersSetAside + 2;
    std::vector<std::thread> openings;
    for (std::size_t f = 0; f < fileSystems; ++f) {
        const dev_t device = FreshDevice();
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i) {
            names.push_back(Name("dead" + std::to_string(device), i));
            m_share->Silence(names.back());
        }
        openings.emplace_back([names, device] {
            for (int opening = 0; opening < 2; ++opening)
                (void)AskAndWait(names, device);
        });
    }
    for (auto& opening : openings)
        opening.join();
    EXPECT_LE(OutsideWaitsSetAside(), kQXMostWaitsSetAside);
    EXPECT_LE(m_share->ReadsBegun(), fileSystems * kQXPhotoReadersUnproven + kQXMostWaitsSetAside);
}

// A file system whose reads answer, slowly, is read by eight readers at
// once; before its first answer, by four.
TEST_F(PhotoFileLooks, AFileSystemThatAnswersIsReadByEightReaders) {
    m_share->answerAfter = 150ms;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back(Name("slow", i));
    const Outcome outcome = AskAndWait(names, FreshDevice());
    EXPECT_EQ(outcome.unanswered, 0u);
    EXPECT_LE(m_share->UnderWayAtFirstAnswer(), std::size_t{kQXPhotoReadersUnproven});
    EXPECT_EQ(m_share->MostUnderWay(), std::size_t{kQXPhotoReadersWhileAnswering});
}

// Askers that never wait (a tile's own look, a batch answered through its
// callbacks): nobody tells the readers that time has passed, yet the files
// beside silent ones are read. The readers keep their own time: a read that
// turns slow brings more readers, one past the grace is set aside.
struct NeverWaited {
    const char* name;
    std::vector<int> silent;
    // Every answering file's look has answered by then.
    std::chrono::seconds within;
};

void PrintTo(const NeverWaited& c, std::ostream* out) {
    *out << c.name;
}

class PhotoFileLooksNeverWaitedFor : public PhotoFileLooks,
                                     public ::testing::WithParamInterface<NeverWaited> {};

TEST_P(PhotoFileLooksNeverWaitedFor, TheReadersTakeUpWhatTimeMakesPossible) {
    const NeverWaited& c = GetParam();
    const dev_t device = FreshDevice();
    auto answered = std::make_shared<std::atomic<std::size_t>>(0);
    std::size_t answering = 0;
    QXPhotoLookWait asks;
    for (int i = 0; i < 10; ++i) {
        const std::string name = Name("never-waited", i);
        if (std::find(c.silent.begin(), c.silent.end(), i) != c.silent.end())
            m_share->Silence(name);
        else
            ++answering;
        asks.Ask(LQXPath::FromNative(name), device, true, [answered](const QXPhotoLook&) { ++*answered; });
    }
    asks.HandOver();
    const auto deadline = Clock::now() + c.within + kLoadedMachineSlack;
    while (*answered < answering && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(answered->load(), answering) << "looks beside the silent ones stayed queued";
}

INSTANTIATE_TEST_SUITE_P(Askers, PhotoFileLooksNeverWaitedFor,
                         // One silent file first: its read turns slow, and more readers join.
                         // Four: the readers of a file system not yet heard from are all stuck,
                         // and the reads set aside after the grace let others begin.
                         ::testing::Values(NeverWaited{"OneSilentFileFirst", {0}, 1s},
                                           NeverWaited{
                                               "FourSilentFilesFirst", {0, 1, 2, 3}, 2 * kQXPhotoLookGrace}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
