#include "app/album/QXPictureFacts.h"

#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The identity of a file's contents as its descriptor tells it.
using FileKey = std::tuple<dev_t, ino_t, off_t, time_t, long, time_t, long>;

FileKey KeyOf(const struct stat& status) {
    return {status.st_dev,          status.st_ino,         status.st_size,        status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

// Some 100 bytes a file: a few megabytes for the largest libraries.
constexpr std::size_t kMostFilesKept = 50'000;

struct FactsStore {
    std::mutex lock;
    std::map<FileKey, QXPictureFacts> facts;
    std::deque<FileKey> order; // oldest first
};

FactsStore& Store() {
    static FactsStore store;
    return store;
}

} // namespace

bool FindPictureFacts(const struct stat& status, QXPictureFacts& facts) {
    FactsStore& store = Store();
    std::lock_guard lock(store.lock);
    const auto found = store.facts.find(KeyOf(status));
    if (found == store.facts.end())
        return false;
    facts = found->second;
    return true;
}

void KeepPictureFacts(const struct stat& status, const QXPictureFacts& facts) {
    FactsStore& store = Store();
    const FileKey key = KeyOf(status);
    std::lock_guard lock(store.lock);
    auto [kept, added] = store.facts.try_emplace(key);
    if (added) {
        store.order.push_back(key);
        if (store.order.size() > kMostFilesKept) {
            store.facts.erase(store.order.front());
            store.order.pop_front();
        }
    }
    QXPictureFacts& entry = kept->second;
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
}

void ForgetPictureFacts() {
    FactsStore& store = Store();
    std::lock_guard lock(store.lock);
    store.facts.clear();
    store.order.clear();
}
