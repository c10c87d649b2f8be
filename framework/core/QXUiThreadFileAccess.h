#pragma once

#include <functional>
#include <string>

// The UI thread never waits on an outside file: a photo folder on a share
// that stops answering would freeze the window and the program's end. The
// file layer (QXOpenForReading, LQXPath's looks at a file, the folder
// listings) calls AssertNotOnUiThreadForFileAccess with the path it is about
// to open, look at or list; in debug and sanitizer builds that aborts with
// the path when the caller is the UI thread and the path is no file of the
// program's own. An empty path names no file (nothing is looked up). Release
// builds check nothing.
//
// The program's own files are those below its named folders (the directory
// service files each one as it learns it: resources, templates, themes,
// locales, settings, the temporary folder and the photo cache, but not the
// user folder as a whole), on the local disk and written or shipped by the
// program itself; the UI thread reads them while it starts and builds pages.

// Files below `folder` are the program's own. Thread-safe.
void AddOwnFileFolder(const std::string& folder);
// The folder `folder` itself (not what lies below it) is the program's own.
// Thread-safe.
void AddOwnFolderItself(const std::string& folder);
// Whether `native` (an absolute path) lies at or below an own folder, or is
// a folder that is the program's own itself.
bool IsOwnFile(const std::string& native);

// The check itself: on the UI thread, for a path that is not the program's
// own, the failure handler runs (by default: a message naming `what` and
// the path, then abort). `native` is the path as the file system sees it.
void CheckNotOnUiThreadForFileAccess(const std::string& native, const char* what);

#if defined(NDEBUG) && !defined(GLIMMERBOX_CHECK_THREADS)
inline void AssertNotOnUiThreadForFileAccess(const std::string&, const char*) {}
inline constexpr bool kQXUiThreadFileAccessChecked = false;
#else
inline void AssertNotOnUiThreadForFileAccess(const std::string& native, const char* what) {
    CheckNotOnUiThreadForFileAccess(native, what);
}
inline constexpr bool kQXUiThreadFileAccessChecked = true;
#endif

// For tests: while an object lives, a failed check calls `noted` (with
// `what` and the path) instead of aborting, on every thread. One at a time.
class QXUiThreadFileAccessRecorder {
public:
    using Noted = std::function<void(const char* what, const std::string& native)>;
    explicit QXUiThreadFileAccessRecorder(Noted noted);
    ~QXUiThreadFileAccessRecorder();
    QXUiThreadFileAccessRecorder(const QXUiThreadFileAccessRecorder&) = delete;
    QXUiThreadFileAccessRecorder& operator=(const QXUiThreadFileAccessRecorder&) = delete;
};

// For tests that are themselves the UI thread and read their own test
// files: while an object lives, the calling thread may touch any file.
class QXAllowUiThreadFileAccess {
public:
    QXAllowUiThreadFileAccess();
    ~QXAllowUiThreadFileAccess();
    QXAllowUiThreadFileAccess(const QXAllowUiThreadFileAccess&) = delete;
    QXAllowUiThreadFileAccess& operator=(const QXAllowUiThreadFileAccess&) = delete;
};
