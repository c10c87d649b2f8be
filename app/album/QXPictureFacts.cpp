#include "app/album/QXPictureFacts.h"

#include <deque>
#include <map>
#include <mutex>

namespace {

// The identity of a file's contents as its descriptor tells it.
using FileKey = QXFileIdentity;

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
    if (added) {
        store.order.push_back(key);
        if (store.order.size() > kQXMostPictureFactsKept) {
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
