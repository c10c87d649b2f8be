#pragma once

#include "framework/core/LQXPath.h"

#include <ctime>
#include <string>

// Picks a fresh file in the user's temporary folder (kQXDirUserTemporary,
// made when missing) named after the local time and a process-wide counter:
// 20160102T030405_000001.tmp. The name is claimed by creating the file empty
// and owner-only (0600) with an exclusive create, so no two callers, in this
// process or another, are ever handed the same file; the caller writes it
// (replacing its contents) and deletes it when done. A name that is taken
// is skipped after 1 ms. Sets `out` and gives true; false (out unchanged)
// when the folder is not available, the file cannot be created, or 100
// names in a row are taken.
bool GetTemporaryFilePath(LQXPath& out);
// The same with another extension than "tmp" ("jpg": ..._000001.jpg).
bool GetTemporaryFilePath(LQXPath& out, const std::wstring& extension);

// The clock the names are taken from: the system's (null) or, in tests, one
// that stands still. Set it while no name is being drawn.
using QXTemporaryFileClock = std::time_t (*)();
void SetTemporaryFileClock(QXTemporaryFileClock clock);
