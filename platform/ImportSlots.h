#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Calls `visit` with every relocation slot (jump slot or GOT entry) of every
// loaded object that imports a function called `function`.
void ForEachImportSlot(const std::string& function, const std::function<void(void** slot)>& visit);

// Calls `visit(slot, i)` with every relocation slot of every loaded object
// that imports `functions[i]`, in one pass over each object for all of them.
void ForEachImportSlot(const std::vector<std::string_view>& functions,
                       const std::function<void(void** slot, std::size_t function)>& visit);

// Walks the relocation slots of the objects loaded since its last walk,
// and only of those: the loader counts the objects it loads and unloads and
// keeps them in load order, so the new ones are the last of its list (and
// any that the list held at no earlier walk). The first walk covers every
// loaded object. Not thread-safe: its owner serialises the walks.
class NewObjectWalker {
public:
    // Calls `visit(slot, i, writable)` for every relocation slot through
    // which an object loaded since the last walk imports `functions[i]`, in
    // one pass over each such object. `writable`: the object's own headers
    // say the slot's page is writable (a writable segment, no page of it
    // made read-only after relocation); false when they do not say so. When
    // nothing was loaded or unloaded since, it reads no object at all.
    void Walk(const std::vector<std::string_view>& functions,
              const std::function<void(void** slot, std::size_t function, bool writable)>& visit);

private:
    using Key = std::pair<std::uintptr_t, const void*>; // load address, program headers
    bool m_walked = false;
    unsigned long long m_adds = 0;
    unsigned long long m_subs = 0;
    std::set<Key> m_seen;
};

// How many times a walk has read an object's relocation tables in this
// process: what the walks cost, for tests and benchmarks.
std::uint64_t ImportTablesRead();

// Stores `value` in `slot`. A slot on a page that is not writable (full
// RELRO) is written with the page made writable just for the write; the
// page's protection is then put back as it was. False when the slot's page
// is not mapped or its protection cannot be changed.
bool WriteImportSlot(void** slot, void* value);

// The protections of the process's mappings as /proc/self/maps lists them
// now. Writing slots one after another reads the list once this way: each
// write puts its page's protection back, so the list stays true.
class MappingProtections {
public:
    static MappingProtections Read();
    // The protection of the mapping that holds `address`; -1 when none does.
    int Of(const void* address) const;

private:
    struct Mapping {
        std::uintptr_t start;
        std::uintptr_t end;
        int protection;
    };
    std::vector<Mapping> m_mappings;
};

// WriteImportSlot with the protections already read.
bool WriteImportSlot(void** slot, void* value, const MappingProtections& protections);

} // namespace platform
