#pragma once

#include <functional>
#include <string>

namespace platform {

// Calls `visit` with every relocation slot (jump slot or GOT entry) of every
// loaded object that imports a function called `function`.
void ForEachImportSlot(const std::string& function, const std::function<void(void** slot)>& visit);

// Stores `value` in `slot`. A slot on a page that is not writable (full
// RELRO) is written with the page made writable just for the write; the
// page's protection is then put back as it was. False when the slot's page
// is not mapped or its protection cannot be changed.
bool WriteImportSlot(void** slot, void* value);

} // namespace platform
