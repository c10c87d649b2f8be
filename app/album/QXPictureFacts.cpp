#include "app/album/QXPictureFacts.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

// The identity of a file's contents as its descriptor tells it.
using FileKey = QXFileIdentity;

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (const std::uint64_t part :
             {std::uint64_t(key.device), std::uint64_t(key.inode), std::uint64_t(key.size),
              std::uint64_t(key.modified.tv_sec), std::uint64_t(key.modified.tv_nsec),
              std::uint64_t(key.changed.tv_sec), std::uint64_t(key.changed.tv_nsec)}) {
            hash ^= part + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
            hash *= 0xFF51AFD7ED558CCDull;
        }
        return static_cast<std::size_t>(hash ^ (hash >> 33));
    }
};

struct FactsStore {
    std::mutex lock;
    std::unordered_map<FileKey, QXPictureFacts, FileKeyHash> facts;
    // Oldest first; the key each entry holds, not a copy of it, which is
    // half of what a file's entry takes (an entry stays where it is while
    // the table grows).
    std::deque<const FileKey*> order;
};

FactsStore& Store() {
    // Never destroyed: a photo reader whose read answers as the process
    // ends (a share let go) still keeps what it read, after the statics
    // have gone.
    static FactsStore& store = *new FactsStore;
    return store;
}

} // namespace

bool FindPictureFacts(const struct stat& status, QXPictureFacts& facts) {
    return FindPictureFacts(QXFileIdentity::Of(status), facts);
}

bool FindPictureFacts(const QXFileIdentity& file, QXPictureFacts& facts) {
    FactsStore& store = Store();
    std::lock_guard lock(store.lock);
    const auto found = store.facts.find(file);
    if (found == store.facts.end())
        return false;
    facts = found->second;
    return true;
}

void KeepPictureFacts(const struct stat& status, const QXPictureFacts& facts) {
    KeepPictureFacts(QXFileIdentity::Of(status), facts);
}

void KeepPictureFacts(const QXFileIdentity& file, const QXPictureFacts& facts) {
    FactsStore& store = Store();
    const FileKey& key = file;
    std::lock_guard lock(store.lock);
    auto [kept, added] = store.facts.try_emplace(key);
    QXPictureFacts& entry = kept->second;
    if (added) {
        store.order.push_back(&kept->first);
        if (store.order.size() > kQXMostPictureFactsKept) {
            const FileKey oldest = *store.order.front(); // a copy: the entry goes with it
            store.order.pop_front();
            store.facts.erase(oldest);
        }
    }
    if (facts.headerKnown) {
        entry.headerKnown = true;
        entry.refused = facts.refused;
        entry.header = facts.header;
    }
    if (facts.decodableKnown) {
        entry.decodableKnown = true;
        entry.decodable = facts.decodable;
    }
    if (facts.endKnown) {
        entry.endKnown = true;
        entry.dataEnd = facts.dataEnd;
        entry.jpegEnd = facts.jpegEnd;
    }
    if (facts.dateKnown) {
        entry.dateKnown = true;
        entry.taken = facts.taken;
    }
    if (facts.orientationKnown) {
        entry.orientationKnown = true;
        entry.orientation = facts.orientation;
    }
}

void ForgetPictureFacts() {
    FactsStore& store = Store();
    std::lock_guard lock(store.lock);
    store.facts.clear();
    store.order.clear();
}
