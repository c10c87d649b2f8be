#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXResult.h"

#include <functional>
#include <mutex>

// The pixel size of one picture file of a photo object (its thumbnail,
// preview or content). A size is known once it was set or once the file's
// header was read; it is never read again from the file. Thread-safe: it
// takes its own lock, never while it reads. On the UI thread only the
// program's own files are read (IsOwnFile): a photo's size is known there
// once a worker has read or set it.
class ImageFileSize {
public:
    // The path operation of the object: fills in the file's path.
    using PathSource = std::function<void(LQXPath&)>;

    // Gives the size. The first call takes the path from `pathSource`
    // (kept only while no size is known; with `onlyExisting` only once the
    // file exists), then a file whose header can be read gives the size.
    // Ok when a size is known, else False with both sides 0.
    QXResult GetSize(int& width, int& height, const PathSource& pathSource, bool onlyExisting = false);
    // Stores the size; Ok.
    QXResult SetSize(int width, int height);
    // The size when it is known, reading nothing; false otherwise.
    bool GetKnownSize(int& width, int& height);
    // Forgets the size known: the file was made again (a tile of a photo
    // that changed), and its header is read at the next GetSize.
    void ForgetSize();

private:
    std::mutex m_lock;
    LQXPath m_path;
    bool m_pathSet = false;
    bool m_sizeKnown = false;
    int m_width = 0;
    int m_height = 0;
};
