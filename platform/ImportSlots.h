#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Calls `visit` with every relocation slot (jump slot or GOT entry) of every
// loaded object that imports a function called `function`.
void ForEachImportSlot(const std::string& function, const std::function<void(void** slot)>& visit);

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
