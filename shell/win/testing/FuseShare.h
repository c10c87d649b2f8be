#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The test's own network share (glimmerbox_hung_share, testing/HungShare.cpp)
// mounted on a folder, with the helpers of the tests that put a linked folder
// of the program on it.
namespace shelltest {

// The lines of a text file (an event log), none when it cannot be read.
std::vector<std::string> FileLines(const std::filesystem::path& file);
// Whether a line of `lines` begins with `prefix`.
bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix);
bool IsMountPoint(const std::filesystem::path& folder);

// The share mounted on `folder` for as long as the object lives, serving
// files of the names given. Its server ends (every waiting read answered,
// the file system unmounted) when the object goes, also when the test
// failed; a server that does not end is killed, which lets the reads go as
// well, and the folder is unmounted here.
class FuseShare {
public:
    struct Options {
        // A name may lie in a folder of the share ("a/photo.jpg", one
        // level).
        std::vector<std::string> files;
        // Where the server logs its events (HungShare.cpp).
        std::filesystem::path log;
        // A slow share: every read answered this long after it came, with
        // the bytes of the file of the same name in `source`. Zero: a hung
        // share, whose reads are never answered.
        std::chrono::milliseconds answerAfter{0};
        std::filesystem::path source;
        // The share may stop answering altogether (GoSilent): the kernel
        // then keeps none of its names and sizes.
        bool canGoSilent = false;
        // A slow share that serves one read at a time: each is answered
        // `answerAfter` after the one before it was.
        bool oneAtATime = false;
        // A slow share's file whose reads are not answered at all (a cloud
        // placeholder whose download never comes), until AnswerAgain answers
        // them with its bytes.
        std::string neverAnswered = {};
        // A hung share that answers each file's first read (with zeros):
        // only later reads wait.
        bool firstReadsAnswer = false;
        // More of a slow share's files whose reads are not answered at all,
        // as neverAnswered's.
        std::vector<std::string> silentFiles = {};
        // Every opening of the folder (to list it) answered this long after
        // it came, as a server slow to list (logged "list <thread id>").
        std::chrono::milliseconds listAfter{0};
    };
    FuseShare(const std::filesystem::path& folder, Options options);
    ~FuseShare();
    FuseShare(const FuseShare&) = delete;
    FuseShare& operator=(const FuseShare&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why FUSE cannot be had on this machine, or empty.
    const std::string& NoFuse() const { return m_noFuse; }
    std::vector<std::string> Events() const { return FileLines(m_options.log); }
    // With canGoSilent: from now on a look at a name, a size or the
    // folder's list waits, until AnswerAgain, which answers those first
    // (they fail), and the reads of neverAnswered (with its bytes). False
    // when the server did not say it followed.
    bool GoSilent();
    bool AnswerAgain();
    // Unmounts the share lazily, as `umount -l` does a network mount whose
    // server went away: the folder is free for a fresh mount at once, while
    // whatever waits in this share goes on waiting until its server ends.
    // A share detached is never unmounted from the folder again (which
    // would unmount the fresh one): end a fresh share on the same folder
    // before this one.
    bool Detach();
    // The threads that read from the share, in the order of their first
    // read (thread ids, as text).
    std::vector<std::string> Readers() const;
    // How many reads of neverAnswered came (each held back until
    // AnswerAgain).
    std::size_t HeldReads() const;
    // What the server wrote to its standard error.
    std::string Errors() const;

private:
    bool Ended() const { return g_subprocess_get_identifier(m_server) == nullptr; }

    std::filesystem::path m_folder;
    Options m_options;
    GSubprocess* m_server = nullptr;
    bool m_mounted = false;
    bool m_detached = false;
    std::string m_noFuse;
};

} // namespace shelltest
