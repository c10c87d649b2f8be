#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXWorkOutcome.h"

class QXPictureFile;

// Writes a JPEG thumbnail of the JPEG file `source` to `target`: a picture
// with a side of 300 or more is decoded by libjpeg at the nearest scale not
// below the thumbnail (its DCT does most of the shrinking, with the fast
// integer DCT and no fancy upsampling), resampled to JpegThumbnailSize by
// nearest neighbour and encoded at libjpeg's default quality; a smaller one
// is written again at its size. A header claiming more than the decodable
// bound is refused, and the file is read within QXJpegDecoder's bounds
// (bytes, scans, the thread's abort scope). Grey pictures stay grey; colour
// pictures, those of print (CMYK, YCCK) among them, become RGB. A damaged
// or unsupported file gives false and never ends the process; a partly
// written target is removed. No state is kept: any thread, any number at
// once.
bool MakeJpegThumbnailFile(const LQXPath& source, const LQXPath& target);
// The same, telling a file that gives no thumbnail (Failed) from work that
// was stopped (Stopped: nothing is known of the file); `madeFrom`, when
// given, gets the identity of the file as it was opened.
QXWorkOutcome MakeJpegThumbnail(const LQXPath& source, const LQXPath& target,
                                QXFileIdentity* madeFrom = nullptr);
// The same, of a file opened already (read through it, as it holds it).
QXWorkOutcome MakeJpegThumbnail(QXPictureFile& file, const LQXPath& target);
