#pragma once

#include "framework/core/LQXPath.h"

#include <mutex>

class IQXPhotoItem;

// What a photo's picture gave when a worker last looked at its file: pages
// on the UI thread write the picture from this and open no file themselves.
struct QXContentCheck {
    enum class State {
        Unchecked, // no worker has looked yet
        NotCached, // no picture file yet
        NoPicture, // a file that gives no size the program decodes, or is cut short
        Unknown,   // cached, but its path or size cannot be told
        Ready,     // `path` at `width` x `height`
    };
    State state = State::Unchecked;
    LQXPath path;
    int width = 0;
    int height = 0;
};

// Worker threads: looks at the photo's picture file (its header, never the
// whole picture) and gives what it found. The thumbnail's or preview's size
// is read on the way, so a page that lays out the photo later has it at
// hand.
QXContentCheck CheckPhotoContent(IQXPhotoItem& item);

// The last check of one photo. Checks of one photo run one at a time, so the
// one kept is the one that looked last. Thread-safe.
class QXContentCheckRecord {
public:
    // Worker threads: CheckPhotoContent(item), kept.
    void Check(IQXPhotoItem& item);
    // Any thread; reads no file.
    QXContentCheck Get() const;

private:
    std::mutex m_checking;
    mutable std::mutex m_lock;
    QXContentCheck m_check;
};
