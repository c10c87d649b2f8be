#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <string_view>

// Writes that never leave a half-written file behind.

// Replaces the file at `path` with `bytes` in one step: the bytes go to
// "<path>.tmp" (mode 0600, made anew), are flushed to the disk (fsync), and
// the temporary file is then renamed over `path`; the folder's entry is
// flushed as well. A crash or a failed write at any moment leaves either the
// old file or the new one, whole. False on any failure, with `error` set to
// the errno value of the step that failed (EFBIG, ENOSPC, EACCES...), and
// the temporary file removed; the old file is then untouched.
bool ReplaceFileAtomically(const LQXPath& path, std::string_view bytes, int& error);

// Renames the file (or whatever is there) at `path` to the first free name of
// "<path><suffix>", "<path><suffix>.2", "<path><suffix>.3", ... (up to .99),
// never replacing anything. Sets `aside` to the new name. False when nothing
// is at `path` or no name could be taken.
bool MoveFileAside(const LQXPath& path, const std::wstring& suffix, LQXPath& aside);
