#pragma once

#include <string>
#include <string_view>

// Where a path lies, as a remount changes it: the entry of the mount that
// holds the path in the process's mount table (/proc/self/mountinfo), as
// "<mount id>:<major>:<minor>:<mount point>". A share that is unmounted
// (lazily, while looks still wait in it) and mounted afresh on the same
// folder is a new entry, with a new mount id and device, so waits keyed by
// it start afresh however many wait on the old one.
//
// Only the table is read: the mounted file system is never touched, so a
// share whose server went away answers this at once. The mount is found by
// the path's text (the longest mount point that is a whole-component prefix
// of it), without resolving links, which would touch the file system.
// Empty when the path is not absolute or the table cannot be read.
// Any thread.
std::string MountPlaceOf(const std::string& absolutePath);

// The same over the text of a mount table (mountinfo's lines), for tests.
std::string MountPlaceIn(std::string_view mountTable, const std::string& absolutePath);
