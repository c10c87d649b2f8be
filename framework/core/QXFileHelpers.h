#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "framework/core/LQXPath.h"

// Plain file helpers beside LQXPath. They keep no state and never throw.

// Closes a stdio stream held by a std::unique_ptr.
struct QXStdioFileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using QXStdioFile = std::unique_ptr<std::FILE, QXStdioFileCloser>;

// Opens a C stdio stream on `path` with `mode` ("rb", "wb", ...). Out is
// null first; true when opened. The stream is not inherited by child
// processes. The caller closes it with fclose (prefer the QXStdioFile form).
// False without a path or for a mode that is not plain ASCII.
bool OpenStdioFile(const LQXPath& path, std::FILE*& out, const std::wstring& mode);
bool OpenStdioFile(const LQXPath& path, QXStdioFile& out, const std::wstring& mode);

// Reads the whole file's bytes, exactly as stored, into out (replaced).
// False (out empty) when the file cannot be opened, is not a regular file (a
// FIFO or a device is never waited on), is larger than 2 GiB - 1 or cannot be
// read in full.
bool ReadBinaryFile(const LQXPath& path, std::string& out);

// Reads the whole file as UTF-8 text into out, a leading byte-order mark
// (EF BB BF) skipped. False when the file does not exist, is not a regular
// file (a FIFO or a device is never waited on), is larger than 2 GiB - 1,
// cannot be read in full, or is not valid UTF-8 (out then holds the text
// before the fault, see UTF8ToWideString). An empty file gives true and an
// empty text.
bool ReadTextFile(const LQXPath& path, std::wstring& out);

// Makes the folder and every missing parent, each new one with mode 0700 (the
// process's umask may only narrow it); folders that exist are left as they
// are. True when the path names a folder afterwards, whether this call made
// it or it was there already (or another thread made it meanwhile). False
// without a path, when something other than a folder is in the way, or on
// any other error.
bool CreatePrivateDirectories(const LQXPath& path);

// The real path of `path` (every symbolic link, "." and ".." resolved) into
// `real` when it lies strictly below the real path of `folder`. False
// (`real` untouched) when either does not exist or cannot be resolved, or
// when the file lies elsewhere: a link below the folder that leads out of
// it does not count as below it.
bool ResolveRealPathBelow(const LQXPath& folder, const LQXPath& path, LQXPath& real);
