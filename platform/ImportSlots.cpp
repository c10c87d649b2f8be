#include "platform/ImportSlots.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_AARCH64_GLOB_DAT;
#else
#error "import slots are only known for x86-64 and AArch64"
#endif

struct Walk {
    const std::string& function;
    const std::function<void(void** slot)>& visit;
};

// The loader relocates the pointers of most objects' dynamic sections in
// place; the few it leaves alone (the vDSO) still hold object offsets.
ElfW(Addr) Absolute(const dl_phdr_info* info, ElfW(Addr) address) {
    return address < info->dlpi_addr ? info->dlpi_addr + address : address;
}

void VisitTable(const dl_phdr_info* info, const ElfW(Rela) * table, size_t bytes, const ElfW(Sym) * symbols,
                const char* strings, size_t stringsSize, const Walk& walk) {
    for (size_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& rela = table[i];
        const uint32_t type = ELF64_R_TYPE(rela.r_info);
        if (type != kJumpSlot && type != kGlobalData)
            continue;
        const ElfW(Sym)& symbol = symbols[ELF64_R_SYM(rela.r_info)];
        if (symbol.st_name >= stringsSize || walk.function != strings + symbol.st_name)
            continue;
        walk.visit(reinterpret_cast<void**>(info->dlpi_addr + rela.r_offset));
    }
}

int VisitObject(dl_phdr_info* info, size_t, void* data) {
    const Walk& walk = *static_cast<const Walk*>(data);
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic)
        return 0;
    ElfW(Addr) symbols = 0, strings = 0, jumps = 0, relas = 0;
    size_t stringsSize = 0, jumpsSize = 0, relasSize = 0;
    bool jumpsAreRela = true;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB:
            symbols = Absolute(info, d->d_un.d_ptr);
            break;
        case DT_STRTAB:
            strings = Absolute(info, d->d_un.d_ptr);
            break;
        case DT_STRSZ:
            stringsSize = d->d_un.d_val;
            break;
        case DT_JMPREL:
            jumps = Absolute(info, d->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            jumpsSize = d->d_un.d_val;
            break;
        case DT_PLTREL:
            jumpsAreRela = d->d_un.d_val == DT_RELA;
            break;
        case DT_RELA:
            relas = Absolute(info, d->d_un.d_ptr);
            break;
        case DT_RELASZ:
            relasSize = d->d_un.d_val;
            break;
        default:
            break;
        }
    }
    if (!symbols || !strings)
        return 0;
    const auto* symbolTable = reinterpret_cast<const ElfW(Sym)*>(symbols);
    const auto* stringTable = reinterpret_cast<const char*>(strings);
    if (jumps && jumpsAreRela)
        VisitTable(info, reinterpret_cast<const ElfW(Rela)*>(jumps), jumpsSize, symbolTable, stringTable,
                   stringsSize, walk);
    if (relas)
        VisitTable(info, reinterpret_cast<const ElfW(Rela)*>(relas), relasSize, symbolTable, stringTable,
                   stringsSize, walk);
    return 0;
}

} // namespace

void ForEachImportSlot(const std::string& function, const std::function<void(void** slot)>& visit) {
    Walk walk{function, visit};
    dl_iterate_phdr(VisitObject, &walk);
}

MappingProtections MappingProtections::Read() {
    MappingProtections protections;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return protections;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3)
            continue;
        const int protection = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                               (perms[2] == 'x' ? PROT_EXEC : 0);
        protections.m_mappings.push_back({start, end, protection});
    }
    std::fclose(maps);
    return protections;
}

int MappingProtections::Of(const void* address) const {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    for (const Mapping& mapping : m_mappings) {
        if (wanted >= mapping.start && wanted < mapping.end)
            return mapping.protection;
    }
    return -1;
}

bool WriteImportSlot(void** slot, void* value) {
    return WriteImportSlot(slot, value, MappingProtections::Read());
}

bool WriteImportSlot(void** slot, void* value, const MappingProtections& protections) {
    const int protection = protections.Of(slot);
    if (protection < 0)
        return false;
    if (protection & PROT_WRITE) {
        __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
        return true;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    void* page =
        reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(slot) & ~static_cast<uintptr_t>(pageSize - 1));
    if (mprotect(page, pageSize, protection | PROT_WRITE) != 0)
        return false;
    __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
    return mprotect(page, pageSize, protection) == 0;
}

} // namespace platform
