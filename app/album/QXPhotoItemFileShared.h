#pragma once

// What the two files of QXPhotoItemFile share: its first read
// (QXPhotoItemFileLooks.cpp) and the rest (QXPhotoItemFile.cpp).

#include "framework/core/LQXPath.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXReadOnlyFile.h"

#include <ctime>
#include <memory>

namespace photoitemfile {

// Whether the file's name says JPEG (.jpg or .jpeg, in any case).
bool IsJpegName(const LQXPath& path);

// A modification time as the date type holds it; not-a-date-time for one
// it cannot hold.
QXDateTime ModificationTime(const timespec& modified);

// `file`, counted among the files that photos hold from their looks for
// their pictures' checks while it is; empty when as many are held already
// (a pass left before it checks them holds no more than that).
std::shared_ptr<const QXReadOnlyFile> HoldLookFile(std::shared_ptr<const QXReadOnlyFile> file);

} // namespace photoitemfile
