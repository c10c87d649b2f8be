/*
 * Writes a held matrix to disk through the codec writer, turning an empty matrix or a thrown
 * exception into false.
 */
#include "app/album/LQXCVImage.h"

#include "app/album/LQXImageCodecs.h"

#include <opencv2/core.hpp>

bool LQXCVImage::Save(const LQXPath& path) const {
    if (m_image.empty())
        return false;
    try {
        return lqx::WriteImageFile(path.GetPath().native(), m_image);
    } catch (const std::exception&) {
        return false; // unknown extension, or the writer failed
    }
}
