#pragma once

#include "app/album/LQXCVImage.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXWorkOutcome.h"

#include <functional>
#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

// Reading, turning, fitting and writing pictures with OpenCV. No exception
// leaves these helpers: failures of the library or of memory give false or
// an empty result. They keep no state and may run on any thread.

// Loads a picture in colour: three channels, blue-green-red. GIF files give
// their first frame. The file is opened once and read only through that
// descriptor. A file named ".jpg" or
// ".jpeg" (any case) is turned upright by its EXIF orientation, read by the
// program's own EXIF reader (OpenCV's own turning is never used). With
// `rgba` the result is converted to red-green-blue-alpha (alpha 255). False,
// with `image` empty, when the file is missing or cannot be decoded, and
// when the size its header declares is refused (IsDecodablePictureSize) or
// cannot be read: nothing is decoded then.
bool LoadImageFile(const LQXPath& path, std::shared_ptr<LQXCVImage>& image, bool rgba);

// Gives the size a picture is wanted at from its upright size (after the
// EXIF turn); a side that is not positive refuses the picture.
using QXPictureSizeRule = std::function<cv::Size(const cv::Size& upright)>;

// LoadImageFile, the result resized to the size `rule` gives (no rule: as
// loaded): shrunk with area interpolation, enlarged with Lanczos, before the
// conversion to `rgba`. A JPEG that is shrunk is decoded at the smallest of
// the decoder's scales (1/8, 1/4, 1/2) that still covers the wanted size, so
// a large photo is never decoded whole to be made small.
bool LoadImageFileAtSize(const LQXPath& path, const QXPictureSizeRule& rule,
                         std::shared_ptr<LQXCVImage>& image, bool rgba);
// The same, telling a picture that was refused or could not be read (Failed)
// from work that was stopped (Stopped: nothing is known of the file).
QXWorkOutcome LoadPictureAtSize(const LQXPath& path, const QXPictureSizeRule& rule,
                                std::shared_ptr<LQXCVImage>& image, bool rgba);
class QXPictureFile;
// The same on a file the caller opened; `path` is its name (for the
// extension that tells whether its EXIF orientation applies).
QXWorkOutcome LoadOpenedPictureAtSize(const LQXPath& path, QXPictureFile& file, const QXPictureSizeRule& rule,
                                      std::shared_ptr<LQXCVImage>& image, bool rgba);

// The size FitSizeIntoBox gives the picture in the box; empty when it
// refuses.
cv::Size FitPictureIntoBox(const cv::Size& picture, int boxWidth, int boxHeight);

// Turns `source` by an EXIF orientation into `out` (shared pixels for 0 and
// 1): 2 mirror, 3 half turn, 4 half turn and mirror, 5 transpose, 6 quarter
// turn clockwise, 7 transpose and half turn, 8 quarter turn anticlockwise.
// False for an orientation above 8 or an empty source.
bool ApplyExifOrientation(const cv::Mat& source, cv::Mat& out, unsigned orientation);

// Fits the picture into the box keeping its proportions (FitSizeIntoBox):
// shrunk with area interpolation, kept or enlarged with Lanczos. False, with
// `out` empty, for an empty source, a box side that is not positive, or a
// failure of the library.
bool ResizeImageToFit(const LQXCVImage& source, cv::Mat& out, int boxWidth, int boxHeight);

// The thumbnail of a picture file that is not a JPEG: copied when both sides
// are below 300 and its picture fills its file (QXPictureFile::KeepsAsItIs;
// written again at its size when the file holds more), else resized to
// FileThumbnailSize with area interpolation and written to `target` (its
// extension picks the format; a kind OpenCV cannot write, GIF, is written as
// PNG under that name; no EXIF turning). True when the target was written or
// copied.
bool MakeThumbnailFile(const LQXPath& source, const LQXPath& target);
// The same, telling Failed from Stopped; `source`, when given, gets the
// identity of the file as it was opened (the one the thumbnail shows).
QXWorkOutcome MakeThumbnail(const LQXPath& source, const LQXPath& target, QXFileIdentity* madeFrom = nullptr);
// The same, of a file opened already (read through it, as it holds it).
QXWorkOutcome MakeThumbnail(QXPictureFile& file, const LQXPath& target);

// Appends the CSS transform that turns a picture stored with that EXIF
// orientation upright (nothing for 0, 1 and unknown values).
void OrientationToCssTransform(unsigned orientation, std::wstring& out);
