// The user's file survives every way a save can go wrong: a corrupt file
// found at start, a write that fails, and a process that dies while it
// writes.
#include "framework/core/QXAtomicFile.h"
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kBinary("\x00\x01\x02\x03PK\x03\x04", 8);
const std::string kEmptyUserFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Prefs></Prefs>\r\n";

class QXPreferenceSaveTest : public QXPreferenceTestEnvironment {
protected:
    void SetUp() override {
        QXPreferenceTestEnvironment::SetUp();
        WriteDefaults("  <Pref key=\"a.k\" value=\"5\" kind=\"integer\" description=\"fw\"/>\n", "");
    }

    // A store whose file is large enough that writing it takes a while.
    std::shared_ptr<QXXMLPreferenceService> StartLarge() {
        auto service = Start();
        for (int i = 0; i < 2000; ++i)
            EXPECT_EQ(service->SetString((L"big.item" + std::to_wstring(i)).c_str(),
                                         std::wstring(500, L'x').c_str()),
                      QXResult::Ok);
        return service;
    }

    // The value of "a.k" in the user's file as it stands; -1 when the file
    // does not parse or lacks it.
    int UserValue() {
        std::vector<QXPreferenceFileEntry> entries;
        if (ReadPreferenceFile(LQXPath(ToWide(UserFile().string())), entries, true) !=
            QXPreferenceFileRead::Ok)
            return -1;
        for (const auto& entry : entries) {
            if (entry.key == L"a.k")
                return std::stoi(ToUTF8(entry.value));
        }
        return -1;
    }

    // Runs `child` in a forked process and returns its wait status.
    static int InChild(const std::function<int()>& child) {
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(child());
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }
};

TEST_F(QXPreferenceSaveTest, ACorruptUserFileIsSetAsideAndNeverWrittenOver) {
    const std::pair<const char*, std::string> corrupt[] = {
        {"cut off", "<?xml version=\"1.0\"?>\n<Prefs>\n  <Pref key=\"a.k\" value=\"1"},
        {"empty", ""},
        {"another root", "<Settings><Pref key=\"a.k\" value=\"1\" kind=\"integer\"/></Settings>"},
        {"not UTF-8", "<Prefs><Pref key=\"a.k\" value=\"\xff\xfe\" kind=\"string\"/></Prefs>"},
        {"binary", kBinary},
    };
    for (const auto& [what, bytes] : corrupt) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(UserFolder());
        WriteFile(UserFile(), bytes);

        testing::internal::CaptureStderr();
        auto service = Start();
        const auto aside = UserFolder() / "Prefs.xml.bad";
        // The user hears of it, and where the file went.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read; it was moved to " +
                                                              aside.string() +
                                                              " and settings start from their defaults"),
                  std::string::npos);
        EXPECT_EQ(ReadFile(aside), bytes);
        EXPECT_EQ(ReadFile(UserFile()), kEmptyUserFile);
        bool created = false;
        EXPECT_EQ(service->WasUserFileCreated(created), QXResult::Ok);
        EXPECT_TRUE(created);

        EXPECT_EQ(service->SetInteger(L"a.k", 7), QXResult::Ok);
        EXPECT_EQ(service->Save(), QXResult::Ok);
        EXPECT_EQ(service->Stop(), QXResult::Ok);
        EXPECT_EQ(ReadFile(aside), bytes);
        EXPECT_EQ(UserValue(), 7);
    }

    // A second corrupt file goes beside the first, which stays.
    WriteFile(UserFile(), "<Prefs>");
    Start();
    EXPECT_EQ(ReadFile(UserFolder() / "Prefs.xml.bad"), kBinary);
    EXPECT_EQ(ReadFile(UserFolder() / "Prefs.xml.bad.2"), "<Prefs>");
}

TEST_F(QXPreferenceSaveTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    auto service = Start();
    EXPECT_EQ(service->SetInteger(L"a.k", 1), QXResult::Ok);
    ASSERT_EQ(service->Save(), QXResult::Ok);
    const std::string before = ReadFile(UserFile());

    // A folder where the temporary file goes cannot be replaced by a file.
    std::filesystem::create_directories(UserFolder() / "Prefs.xml.tmp" / "blocker");
    EXPECT_EQ(service->SetInteger(L"a.k", 2), QXResult::Ok);
    testing::internal::CaptureStderr();
    EXPECT_EQ(service->Save(), QXResult::Failed);
    EXPECT_EQ(service->Stop(), QXResult::Failed);
    // Each failed save says so, and why.
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "settings not saved to " + UserFile().string() + ": File exists";
    EXPECT_NE(said.find(message), std::string::npos) << said;
    EXPECT_NE(said.rfind(message), said.find(message)) << said;
    EXPECT_EQ(ReadFile(UserFile()), before);
    std::int32_t value = 0;
    EXPECT_EQ(service->GetInteger(L"a.k", value), QXResult::Ok);
    EXPECT_EQ(value, 2); // memory keeps the change for the next save

    std::filesystem::remove_all(UserFolder() / "Prefs.xml.tmp");
    EXPECT_EQ(service->Save(), QXResult::Ok);
    EXPECT_EQ(UserValue(), 2);
}

// A file-size limit stops the write of the temporary file part-way, in a
// child process: with SIGXFSZ ignored write() fails with EFBIG (as a full
// disk fails with ENOSPC) and the save reports it; with its default action
// the kernel ends the process in the middle of that write.
TEST_F(QXPreferenceSaveTest, ASaveCutOffPartWayKeepsTheOldFileWhole) {
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "process killed" : "write failed");
        std::filesystem::remove_all(UserFolder());
        auto service = StartLarge();
        EXPECT_EQ(service->SetInteger(L"a.k", 1), QXResult::Ok);
        ASSERT_EQ(service->Save(), QXResult::Ok);
        const std::string before = ReadFile(UserFile());
        EXPECT_EQ(service->SetInteger(L"a.k", 2), QXResult::Ok);

        int status = InChild([&] {
            std::signal(SIGXFSZ, dies ? SIG_DFL : SIG_IGN);
            rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return service->Save() == QXResult::Failed ? 0 : 1;
        });
        if (dies) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            // The half-written temporary file stays behind.
            EXPECT_EQ(std::filesystem::file_size(UserFolder() / "Prefs.xml.tmp"), 64u * 1024u);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_FALSE(std::filesystem::exists(UserFolder() / "Prefs.xml.tmp"));
        }
        EXPECT_EQ(ReadFile(UserFile()), before);
        EXPECT_EQ(UserValue(), 1);
        // The next save goes through and replaces any leftover.
        EXPECT_EQ(service->Save(), QXResult::Ok);
        EXPECT_EQ(UserValue(), 2);
        EXPECT_FALSE(std::filesystem::exists(UserFolder() / "Prefs.xml.tmp"));
    }
}

TEST_F(QXPreferenceSaveTest, SigkillAtAnyMomentOfRepeatedSavesLeavesAWholeFile) {
    auto service = StartLarge();
    ASSERT_EQ(service->Save(), QXResult::Ok);
    int killedMidWrite = 0;
    for (int round = 0; round < 20; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (std::int32_t value = 100;; ++value) {
                EXPECT_EQ(service->SetInteger(L"a.k", value), QXResult::Ok);
                EXPECT_EQ(service->Save(), QXResult::Ok);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (std::filesystem::exists(UserFolder() / "Prefs.xml.tmp"))
            ++killedMidWrite;
        // Whatever the moment, the file parses (read once) and holds a value
        // one of the saves wrote whole, or the first one's (5 is the default,
        // not written).
        std::vector<QXPreferenceFileEntry> entries;
        ASSERT_EQ(ReadPreferenceFile(LQXPath(ToWide(UserFile().string())), entries, true),
                  QXPreferenceFileRead::Ok)
            << "round " << round;
        EXPECT_GE(entries.size(), 2000u);
        auto written =
            std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.key == L"a.k"; });
        EXPECT_TRUE(written == entries.end() || std::stoi(ToUTF8(written->value)) >= 100)
            << "round " << round;
    }
    RecordProperty("killed_while_writing", killedMidWrite);
}

TEST(QXAtomicFileTest, ReplaceAndMoveAside) {
    qxtesting::TemporaryFolder folder("qxatomic");
    LQXPath file(ToWide(folder.String() + "/f.txt"));
    int error = -1;
    ASSERT_TRUE(ReplaceFileAtomically(file, "one", error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(ReplaceFileAtomically(file, "two", error));
    std::ifstream in(folder.Path() / "f.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "two");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "f.txt.tmp"));
    EXPECT_EQ(std::filesystem::status(folder.Path() / "f.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Into a folder that does not exist: the error is told.
    EXPECT_FALSE(ReplaceFileAtomically(LQXPath(ToWide(folder.String() + "/no/f.txt")), "x", error));
    EXPECT_EQ(error, ENOENT);

    LQXPath aside;
    ASSERT_TRUE(MoveFileAside(file, L".bad", aside));
    std::wstring name;
    aside.GetString(name);
    EXPECT_EQ(ToUTF8(name), folder.String() + "/f.txt.bad");
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(MoveFileAside(file, L".bad", aside)); // nothing there
    ASSERT_TRUE(ReplaceFileAtomically(file, "three", error));
    ASSERT_TRUE(MoveFileAside(file, L".bad", aside));
    aside.GetString(name);
    EXPECT_EQ(ToUTF8(name), folder.String() + "/f.txt.bad.2");
}

} // namespace
