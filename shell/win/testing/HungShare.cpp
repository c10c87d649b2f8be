// glimmerbox_hung_share: a file system of one folder holding picture files
// (40,000 bytes each, as far as anyone can tell), whose server has stopped
// answering, as a folder on a network share does when its server goes away:
// listing the folder and looking at a file's size answer at once, but a
// read of a file's bytes never answers. A test mounts it (FUSE, as root)
// where a linked folder of the program is.
//
//   glimmerbox_hung_share [--answer-after <ms> <folder> [--one-at-a-time] [--never-answer <name>]... |
//                          --first-reads-answer]
//                         [--can-go-silent] [--list-after <ms>] <mount point> <event log> <file name>...
//
// With --answer-after the share is slow instead of gone, as one behind a
// poor link: the files are those of the same names in <folder>, with their
// sizes, times and bytes, and every read is answered <ms> milliseconds after
// it came (reads that come together wait together, as on a network). With
// --one-at-a-time as well, the share serves one read at a time, as a server
// that takes its reads in turn: each is answered <ms> milliseconds after the
// one before it was, so reads that come together wait one after another.
// With --never-answer, a read of the file <name> is not answered at all, as
// one of a cloud placeholder whose download never comes (logged "hung
// <thread id>" after its "read" line), until SIGUSR2 answers those reads
// with the file's bytes, and every later one as the others; given more than
// once, each file named is such a one. A hung share's files have one fixed
// time.
//
// A file name may lie in a folder ("a/photo.jpg", one level): the share then
// holds that folder, with the files named in it (a slow share's are those of
// the same names in <folder>'s sub-folder). Either way a file's times stay as they are
// however often the share is mounted, as a server's files keep theirs.
//
// As the kernel's network file systems do in a hard mount (their waits are
// killable), a reader that is being killed is let go: a read whose thread
// has SIGKILL pending (the process is killed, or one of its threads called
// _exit or exit) or that has gone is answered EINTR, so a process that ends
// does end. Anything short of that (SIGTERM, SIGINT, the kernel's interrupt
// of the request) leaves the read waiting.
//
// The log gets one line per event, so the test can wait for them:
// "mounted", "read <thread id>" when a read starts to wait, "released
// <thread id>" when it is let go (answered without its bytes). SIGTERM, SIGINT and SIGHUP end the server:
// every waiting read is answered EIO, the file system is unmounted (lazily,
// so a process still inside it does not hold it up), and the program ends.
// It gets SIGTERM when the process that started it ends, however that ends,
// so a test that crashes leaves no mount and no read behind.
//
// With --first-reads-answer the first read of each file is answered (with
// zeros, as far as the file goes; logged "answered <thread id>") and only
// later ones wait: a program's first look at a photo answers, the reads of
// its picture never do.
//
// With --can-go-silent the kernel keeps no names or sizes of the share, and
// SIGUSR1 makes it stop answering altogether, as a server that went away
// does: a look at a name, a size or the folder's list waits as a hung read
// does (logged "look <thread id>", let go as a read is); SIGUSR2 makes it
// answer again, and the looks that waited fail (EIO, as a soft mount's do
// when they time out) (logged "silent" and "answering").
//
// With --list-after, every opening of the folder (to list it, or to see
// that it can be opened) is answered <ms> milliseconds after it came, as a
// server slow to list a large folder; other requests are answered as they
// come meanwhile. Logged "list <thread id>" when an opening starts to wait.
//
// Exit status 77 when FUSE cannot be had here (no /dev/fuse, or the mount is
// refused): the test then skips instead of failing.

#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// FUSE cannot be had on this machine.
constexpr int kNoFuse = 77;

// The files' inodes are 2, 3, ... in the order of their names here.
constexpr fuse_ino_t kFirstFile = 2;
constexpr off_t kHungSize = 40000;

std::vector<std::string> g_names;
// The folders the names lie in (one level), whose inodes follow the files'.
std::vector<std::string> g_folders;
std::string g_log;
std::mutex g_mutex;

// A slow share's files (descriptors of the files it serves, and their
// sizes and times) and how long each read waits; none for a hung share.
std::vector<int> g_sources;
std::vector<off_t> g_sizes;
struct FileTimes {
    timespec modified, changed;
};
std::vector<FileTimes> g_times;

// The times of a hung share's files and of the share's folder: fixed, as a
// server's files keep theirs however often the share is mounted
// (2024-06-01 12:00 UTC).
constexpr timespec kFixedTime{1717243200, 0};
std::chrono::milliseconds g_answerAfter{0};
bool g_oneAtATime = false;

struct Waiting {
    fuse_req_t request;
    pid_t thread;
    // A slow share's read held back (--never-answer): what it asked for.
    fuse_ino_t inode = 0;
    size_t size = 0;
    off_t offset = 0;
};
std::vector<Waiting> g_waiting; // under g_mutex
// Whether each file's first read is answered, and the files that had theirs.
bool g_firstReadsAnswer = false;
std::vector<bool> g_firstReadAnswered; // under g_mutex
// A slow share's file whose reads are held back until SIGUSR2.
std::set<std::string> g_neverAnswered;
bool g_neverAnsweredReleased = false; // under g_mutex

// A slow share's reads, answered in the order they came.
struct Delayed {
    fuse_req_t request;
    std::chrono::steady_clock::time_point due;
    std::vector<char> bytes;
    int error;
};
std::vector<Delayed> g_delayed; // under g_mutex
// When the read queued last is due (one at a time: the next is due after it).
std::chrono::steady_clock::time_point g_lastDue; // under g_mutex
std::condition_variable g_delayedChanged;
bool g_answering = true; // under g_mutex

// A silent share's looks (at a name, a size, the folder's list).
std::vector<Waiting> g_held; // under g_mutex
bool g_silent = false;       // under g_mutex
double g_cacheFor = 1.0;     // how long the kernel may keep names and sizes
volatile std::sig_atomic_t g_silentAsked = 0;
volatile std::sig_atomic_t g_answerAsked = 0;

void Log(const std::string& line) {
    std::lock_guard lock(g_mutex);
    std::ofstream(g_log, std::ios::app) << line << std::endl;
}

// Holds the look `request` while the share is silent; false: answer now.
bool HoldWhileSilent(fuse_req_t request) {
    const pid_t thread = fuse_req_ctx(request)->pid;
    {
        std::lock_guard lock(g_mutex);
        if (!g_silent)
            return false;
        g_held.push_back({request, thread});
    }
    Log("look " + std::to_string(thread));
    return true;
}

bool IsFile(fuse_ino_t inode) {
    return inode >= kFirstFile && inode < kFirstFile + g_names.size();
}

// The folder a name lies in ("" for the share's own) and its name there.
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.find('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}
std::string LeafOf(const std::string& name) {
    return name.substr(name.find('/') + 1); // npos + 1: the whole name
}

fuse_ino_t FirstFolder() {
    return kFirstFile + g_names.size();
}

// Whether `inode` is a folder: the share's own, or one the names lie in.
bool IsFolder(fuse_ino_t inode) {
    return inode == FUSE_ROOT_ID || (inode >= FirstFolder() && inode < FirstFolder() + g_folders.size());
}
// A folder's name in the share ("" for the share's own).
std::string FolderName(fuse_ino_t inode) {
    return inode == FUSE_ROOT_ID ? std::string() : g_folders[inode - FirstFolder()];
}

void Attributes(fuse_ino_t inode, struct stat& attributes) {
    attributes = {};
    attributes.st_ino = inode;
    attributes.st_uid = getuid();
    attributes.st_gid = getgid();
    attributes.st_mtim = attributes.st_atim = attributes.st_ctim = kFixedTime;
    if (!IsFolder(inode) && !g_times.empty()) {
        // A slow share's file has the times of the file it serves.
        attributes.st_mtim = attributes.st_atim = g_times[inode - kFirstFile].modified;
        attributes.st_ctim = g_times[inode - kFirstFile].changed;
    }
    if (IsFolder(inode)) {
        attributes.st_mode = S_IFDIR | 0755;
        attributes.st_nlink = 2;
    } else {
        const off_t size = g_sizes.empty() ? kHungSize : g_sizes[inode - kFirstFile];
        attributes.st_mode = S_IFREG | 0644;
        attributes.st_nlink = 1;
        attributes.st_size = size;
        attributes.st_blocks = (size + 511) / 512;
    }
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    if (HoldWhileSilent(request))
        return;
    fuse_ino_t inode = 0;
    if (IsFolder(parent)) {
        const std::string folder = FolderName(parent);
        for (std::size_t i = 0; i < g_names.size(); ++i)
            if (FolderOf(g_names[i]) == folder && LeafOf(g_names[i]) == name)
                inode = kFirstFile + i;
        for (std::size_t i = 0; i < g_folders.size() && folder.empty(); ++i)
            if (g_folders[i] == name)
                inode = FirstFolder() + i;
    }
    if (inode == 0) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = inode;
    Attributes(inode, entry.attr);
    entry.attr_timeout = entry.entry_timeout = g_cacheFor;
    fuse_reply_entry(request, &entry);
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    if (HoldWhileSilent(request))
        return;
    if (!IsFolder(inode) && !IsFile(inode)) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    struct stat attributes;
    Attributes(inode, attributes);
    fuse_reply_attr(request, &attributes, g_cacheFor);
}

// A slow-listing share's openings of the folder (--list-after), answered
// in the order they came, each when it is due, until the server ends; those
// left then are answered EIO.
std::chrono::milliseconds g_listAfter{0};
struct FolderOpening {
    fuse_req_t request;
    fuse_file_info info;
    std::chrono::steady_clock::time_point due;
};
std::vector<FolderOpening> g_folderOpenings; // under g_mutex
std::condition_variable g_folderOpeningsChanged;

void AnswerFolderOpenings() {
    std::unique_lock lock(g_mutex);
    while (g_answering || !g_folderOpenings.empty()) {
        if (g_folderOpenings.empty()) {
            g_folderOpeningsChanged.wait(lock);
            continue;
        }
        const auto due = g_folderOpenings.front().due;
        if (g_answering && std::chrono::steady_clock::now() < due) {
            g_folderOpeningsChanged.wait_until(lock, due);
            continue;
        }
        FolderOpening opening = g_folderOpenings.front();
        g_folderOpenings.erase(g_folderOpenings.begin());
        const bool answering = g_answering;
        lock.unlock();
        if (answering)
            fuse_reply_open(opening.request, &opening.info);
        else
            fuse_reply_err(opening.request, EIO);
        lock.lock();
    }
}

void OpenFolderLater(fuse_req_t request, const fuse_file_info& info) {
    Log("list " + std::to_string(fuse_req_ctx(request)->pid));
    std::lock_guard lock(g_mutex);
    g_folderOpenings.push_back({request, info, std::chrono::steady_clock::now() + g_listAfter});
    g_folderOpeningsChanged.notify_all();
}

void OpenFolder(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    if (HoldWhileSilent(request))
        return;
    if (!IsFolder(inode))
        fuse_reply_err(request, ENOTDIR);
    else if (g_listAfter.count() > 0)
        OpenFolderLater(request, *info);
    else
        fuse_reply_open(request, info);
}

void ReadFolder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    if (HoldWhileSilent(request))
        return;
    if (!IsFolder(inode)) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    std::vector<char> buffer(size);
    size_t used = 0;
    const std::string folder = FolderName(inode);
    std::vector<std::pair<std::string, fuse_ino_t>> entries = {{".", inode}, {"..", FUSE_ROOT_ID}};
    for (std::size_t i = 0; i < g_folders.size() && folder.empty(); ++i)
        entries.emplace_back(g_folders[i], FirstFolder() + i);
    for (std::size_t i = 0; i < g_names.size(); ++i)
        if (FolderOf(g_names[i]) == folder)
            entries.emplace_back(LeafOf(g_names[i]), kFirstFile + i);
    for (off_t i = offset; i < off_t(entries.size()); ++i) {
        struct stat attributes;
        Attributes(entries[i].second, attributes);
        const size_t length = fuse_add_direntry(request, buffer.data() + used, size - used,
                                                entries[i].first.c_str(), &attributes, i + 1);
        if (used + length > size)
            break;
        used += length;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    if (!IsFile(inode)) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EACCES);
        return;
    }
    // Every read comes here: none is answered from the page cache.
    info->direct_io = 1;
    info->keep_cache = 0;
    fuse_reply_open(request, info);
}

// A slow share's read: its bytes are read now and given when it is due.
void Delay(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset) {
    const auto now = std::chrono::steady_clock::now();
    Delayed read{request, now + g_answerAfter, {}, 0};
    read.bytes.resize(size);
    const ssize_t got = pread(g_sources[inode - kFirstFile], read.bytes.data(), size, offset);
    if (got < 0)
        read.error = errno;
    read.bytes.resize(got < 0 ? 0 : std::size_t(got));
    std::lock_guard lock(g_mutex);
    if (g_oneAtATime)
        read.due = std::max(now, g_lastDue) + g_answerAfter;
    g_lastDue = read.due;
    g_delayed.push_back(std::move(read));
    g_delayedChanged.notify_all();
}

// Answers a slow share's reads when they are due, until the server ends;
// the reads left then are answered EIO.
void AnswerDelayed() {
    std::unique_lock lock(g_mutex);
    while (g_answering || !g_delayed.empty()) {
        if (g_delayed.empty()) {
            g_delayedChanged.wait(lock);
            continue;
        }
        const auto due = g_delayed.front().due; // a copy: the queue may grow meanwhile
        if (g_answering && std::chrono::steady_clock::now() < due) {
            g_delayedChanged.wait_until(lock, due);
            continue;
        }
        Delayed read = std::move(g_delayed.front());
        g_delayed.erase(g_delayed.begin());
        lock.unlock();
        if (read.error != 0 || !g_answering)
            fuse_reply_err(read.request, read.error != 0 ? read.error : EIO);
        else
            fuse_reply_buf(read.request, read.bytes.data(), read.bytes.size());
        lock.lock();
    }
}

// A hung share's read is never answered here: it waits until its reader is
// killed or the server ends.
void Read(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    const pid_t thread = fuse_req_ctx(request)->pid;
    if (!g_sources.empty()) {
        Log("read " + std::to_string(thread));
        bool held = false;
        {
            std::lock_guard lock(g_mutex);
            held = g_neverAnswered.count(g_names[inode - kFirstFile]) != 0 && !g_neverAnsweredReleased;
            if (held)
                g_waiting.push_back({request, thread, inode, size, offset});
        }
        if (held)
            Log("hung " + std::to_string(thread));
        else
            Delay(request, inode, size, offset);
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(g_mutex);
        if (g_firstReadsAnswer && !g_firstReadAnswered[inode - kFirstFile])
            first = g_firstReadAnswered[inode - kFirstFile] = true;
        else
            g_waiting.push_back({request, thread});
    }
    Log((first ? "answered " : "read ") + std::to_string(thread));
    if (first) {
        const std::vector<char> zeros(offset < kHungSize ? std::min<off_t>(off_t(size), kHungSize - offset)
                                                         : 0);
        fuse_reply_buf(request, zeros.data(), zeros.size());
    }
}

void Release(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
    fuse_reply_err(request, 0);
}

// Whether `thread` has gone or is being killed: SIGKILL pending on it, as
// the kernel marks every thread of a process that is killed or ends.
bool IsEnding(pid_t thread) {
    std::ifstream status("/proc/" + std::to_string(thread) + "/status");
    if (!status)
        return true;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long pending = std::strtoull(line.c_str() + 7, nullptr, 16);
            if (pending & (1ull << (SIGKILL - 1)))
                return true;
        }
        if (line.rfind("State:", 0) == 0 && line.find("zombie") != std::string::npos)
            return true;
    }
    return false;
}

// Answers the reads given, with `error`, outside the lock.
void Answer(const std::vector<Waiting>& reads, int error) {
    for (const Waiting& read : reads) {
        fuse_reply_err(read.request, error);
        Log("released " + std::to_string(read.thread));
    }
}

std::atomic<bool> g_serving{true};

// Goes silent or answers again as the signals asked.
void FollowSilence() {
    std::vector<Waiting> answered;
    if (g_silentAsked) {
        g_silentAsked = 0;
        {
            std::lock_guard lock(g_mutex);
            g_silent = true;
        }
        Log("silent");
    }
    if (g_answerAsked) {
        g_answerAsked = 0;
        std::vector<Waiting> released;
        {
            std::lock_guard lock(g_mutex);
            g_silent = false;
            answered.swap(g_held);
            if (!g_sources.empty()) {
                g_neverAnsweredReleased = true;
                released.swap(g_waiting);
            }
        }
        Answer(answered, EIO);
        for (const Waiting& read : released)
            Delay(read.request, read.inode, read.size, read.offset);
        Log("answering");
    }
}

void WatchReaders() {
    while (g_serving) {
        FollowSilence();
        std::vector<Waiting> ending;
        std::vector<Waiting> endingLooks;
        {
            std::lock_guard lock(g_mutex);
            for (auto it = g_waiting.begin(); it != g_waiting.end();) {
                if (IsEnding(it->thread)) {
                    ending.push_back(*it);
                    it = g_waiting.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = g_held.begin(); it != g_held.end();) {
                if (IsEnding(it->thread)) {
                    endingLooks.push_back(*it);
                    it = g_held.erase(it);
                } else {
                    ++it;
                }
            }
        }
        Answer(ending, EINTR);
        Answer(endingLooks, EINTR);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// Opens the files a slow share serves, the files of `names` in `folder`.
bool OpenSources(const std::string& folder) {
    for (const std::string& name : g_names) {
        const int file = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat attributes;
        if (file < 0 || fstat(file, &attributes) != 0) {
            std::fprintf(stderr, "glimmerbox_hung_share: cannot open %s/%s\n", folder.c_str(), name.c_str());
            return false;
        }
        g_sources.push_back(file);
        g_sizes.push_back(attributes.st_size);
        g_times.push_back({attributes.st_mtim, attributes.st_ctim});
    }
    return true;
}

int main(int argc, char** argv) {
    std::string sources;
    if (argc > 3 && std::strcmp(argv[1], "--answer-after") == 0) {
        g_answerAfter = std::chrono::milliseconds(std::atoi(argv[2]));
        sources = argv[3];
        argv += 3;
        argc -= 3;
        if (argc > 1 && std::strcmp(argv[1], "--one-at-a-time") == 0) {
            g_oneAtATime = true;
            ++argv;
            --argc;
        }
        while (argc > 2 && std::strcmp(argv[1], "--never-answer") == 0) {
            g_neverAnswered.insert(argv[2]);
            argv += 2;
            argc -= 2;
        }
    }
    if (argc > 1 && std::strcmp(argv[1], "--first-reads-answer") == 0) {
        g_firstReadsAnswer = true;
        ++argv;
        --argc;
    }
    if (argc > 1 && std::strcmp(argv[1], "--can-go-silent") == 0) {
        g_cacheFor = 0;
        ++argv;
        --argc;
    }
    if (argc > 2 && std::strcmp(argv[1], "--list-after") == 0) {
        g_listAfter = std::chrono::milliseconds(std::atoi(argv[2]));
        argv += 2;
        argc -= 2;
    }
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: glimmerbox_hung_share [--answer-after <ms> <folder> [--one-at-a-time] "
            "[--never-answer <name>]...] [--can-go-silent] [--list-after <ms>] <mount point> <event log> "
            "<file name>...\n");
        return 2;
    }
    // Ends with the test that started it, whatever ends the test.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 1;
    const std::string mountPoint = argv[1];
    g_log = argv[2];
    g_names.assign(argv + 3, argv + argc);
    for (const std::string& name : g_names)
        if (!FolderOf(name).empty() &&
            std::find(g_folders.begin(), g_folders.end(), FolderOf(name)) == g_folders.end())
            g_folders.push_back(FolderOf(name));
    g_firstReadAnswered.assign(g_names.size(), false);
    if (!sources.empty() && !OpenSources(sources))
        return 2;

    fuse_lowlevel_ops operations{};
    operations.lookup = Lookup;
    operations.getattr = GetAttributes;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;

    char program[] = "glimmerbox_hung_share";
    char option[] = "-o";
    char options[] = "fsname=hungshare,subtype=hungshare";
    char* arguments[] = {program, option, options, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    fuse_session* session = fuse_session_new(&args, &operations, sizeof(operations), nullptr);
    fuse_opt_free_args(&args); // the copy the session's option parsing made
    if (!session) {
        std::fprintf(stderr, "glimmerbox_hung_share: no FUSE session\n");
        return kNoFuse;
    }
    if (fuse_set_signal_handlers(session) != 0) {
        fuse_session_destroy(session);
        return 1;
    }
    struct sigaction silence {};
    silence.sa_flags = SA_RESTART;
    silence.sa_handler = [](int) { g_silentAsked = 1; };
    sigaction(SIGUSR1, &silence, nullptr);
    silence.sa_handler = [](int) { g_answerAsked = 1; };
    sigaction(SIGUSR2, &silence, nullptr);
    if (fuse_session_mount(session, mountPoint.c_str()) != 0) {
        std::fprintf(stderr, "glimmerbox_hung_share: cannot mount %s\n", mountPoint.c_str());
        fuse_remove_signal_handlers(session);
        fuse_session_destroy(session);
        return kNoFuse;
    }
    // The signals that end the server go to the loop below, whose read of
    // the FUSE device they interrupt; the watcher never takes them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread watcher(WatchReaders);
    std::thread answerer(AnswerDelayed);
    std::thread folderAnswerer(AnswerFolderOpenings);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    Log("mounted");

    const int served = fuse_session_loop(session);

    g_serving = false;
    watcher.join();
    {
        std::lock_guard lock(g_mutex);
        g_answering = false;
        g_delayedChanged.notify_all();
        g_folderOpeningsChanged.notify_all();
    }
    answerer.join();
    folderAnswerer.join();
    std::vector<Waiting> left;
    std::vector<Waiting> leftLooks;
    {
        std::lock_guard lock(g_mutex);
        left.swap(g_waiting);
        leftLooks.swap(g_held);
    }
    Answer(left, EIO);
    Answer(leftLooks, EIO);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    Log("unmounted");
    return served < 0 ? 1 : 0;
}
