#include "platform/ImportSlots.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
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

std::atomic<std::uint64_t> g_tablesRead{0};

using Visit = std::function<void(void** slot, std::size_t function, bool writable)>;

// The functions looked for, and what to call with each slot found.
struct Wanted {
    const std::vector<std::string_view>& functions;
    const Visit& visit;

    // Which of the functions the symbol name at `offset` of the string table
    // is, or functions.size() for none. The name is compared over the
    // wanted name's length and its end checked, without measuring it.
    std::size_t Find(const char* strings, std::size_t stringsSize, std::size_t offset) const {
        if (offset >= stringsSize)
            return functions.size();
        const char* name = strings + offset;
        const std::size_t room = stringsSize - offset;
        for (std::size_t i = 0; i < functions.size(); ++i) {
            const std::string_view wanted = functions[i];
            if (!wanted.empty() && wanted.size() < room && name[0] == wanted[0] &&
                name[wanted.size()] == '\0' && std::memcmp(name, wanted.data(), wanted.size()) == 0)
                return i;
        }
        return functions.size();
    }
};

// The loader relocates the pointers of most objects' dynamic sections in
// place; the few it leaves alone (the vDSO) still hold object offsets.
ElfW(Addr) Absolute(const dl_phdr_info* info, ElfW(Addr) address) {
    return address < info->dlpi_addr ? info->dlpi_addr + address : address;
}

// Whether the object's headers say `address` is on a page that stays
// writable: inside a writable segment, and on no page that the loader made
// read-only after relocating (RELRO).
bool StaysWritable(const dl_phdr_info* info, std::uintptr_t address) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    bool inWritableSegment = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const std::uintptr_t end = start + header.p_memsz;
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W) && address >= start && address < end)
            inWritableSegment = true;
        // Any page the read-only range touches counts as read-only.
        if (header.p_type == PT_GNU_RELRO && address >= (start & ~(page - 1)) &&
            address < ((end + page - 1) & ~(page - 1)))
            return false;
    }
    return inWritableSegment;
}

void VisitTable(const dl_phdr_info* info, const ElfW(Rela) * table, size_t bytes, const ElfW(Sym) * symbols,
                const char* strings, size_t stringsSize, const Wanted& wanted) {
    for (size_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& rela = table[i];
        const uint32_t type = ELF64_R_TYPE(rela.r_info);
        if (type != kJumpSlot && type != kGlobalData)
            continue;
        const ElfW(Sym)& symbol = symbols[ELF64_R_SYM(rela.r_info)];
        const std::size_t found = wanted.Find(strings, stringsSize, symbol.st_name);
        if (found < wanted.functions.size()) {
            const std::uintptr_t slot = info->dlpi_addr + rela.r_offset;
            wanted.visit(reinterpret_cast<void**>(slot), found, StaysWritable(info, slot));
        }
    }
}

// Reads the object's relocation tables once, for every wanted function.
void VisitObject(const dl_phdr_info* info, const Wanted& wanted) {
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic)
        return;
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
        return;
    g_tablesRead.fetch_add(1, std::memory_order_relaxed);
    const auto* symbolTable = reinterpret_cast<const ElfW(Sym)*>(symbols);
    const auto* stringTable = reinterpret_cast<const char*>(strings);
    if (jumps && jumpsAreRela)
        VisitTable(info, reinterpret_cast<const ElfW(Rela)*>(jumps), jumpsSize, symbolTable, stringTable,
                   stringsSize, wanted);
    if (relas)
        VisitTable(info, reinterpret_cast<const ElfW(Rela)*>(relas), relasSize, symbolTable, stringTable,
                   stringsSize, wanted);
}

int VisitEveryObject(dl_phdr_info* info, size_t, void* data) {
    VisitObject(info, *static_cast<const Wanted*>(data));
    return 0;
}

// The loader's counters and its list's length, as one look at the list saw
// them.
struct Census {
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    std::size_t objects = 0;
    // With `stopIfAt` set, the look ends at the first object when the
    // counters are those.
    const Census* stopIfAt = nullptr;
};

int Count(dl_phdr_info* info, size_t, void* data) {
    auto& census = *static_cast<Census*>(data);
    if (census.objects++ == 0) {
        census.adds = info->dlpi_adds;
        census.subs = info->dlpi_subs;
        if (census.stopIfAt && census.adds == census.stopIfAt->adds && census.subs == census.stopIfAt->subs)
            return 1;
    }
    return 0;
}

struct NewObjectsPass {
    const Census& census; // what the list must still be
    std::size_t firstNew; // where the objects loaded since the last walk begin
    const std::set<std::pair<std::uintptr_t, const void*>>& seen;
    std::set<std::pair<std::uintptr_t, const void*>> now;
    const Wanted& wanted;
    std::size_t index = 0;
    bool changed = false;
};

int VisitNewObject(dl_phdr_info* info, size_t, void* data) {
    auto& pass = *static_cast<NewObjectsPass*>(data);
    if (pass.index == 0 && (info->dlpi_adds != pass.census.adds || info->dlpi_subs != pass.census.subs)) {
        pass.changed = true; // loaded or unloaded since the count: count again
        return 1;
    }
    const std::pair<std::uintptr_t, const void*> key{info->dlpi_addr, info->dlpi_phdr};
    pass.now.insert(key);
    if (pass.index++ >= pass.firstNew || !pass.seen.count(key))
        VisitObject(info, pass.wanted);
    return 0;
}

} // namespace

std::uint64_t ImportTablesRead() {
    return g_tablesRead.load(std::memory_order_relaxed);
}

void ForEachImportSlot(const std::string& function, const std::function<void(void** slot)>& visit) {
    ForEachImportSlot(std::vector<std::string_view>{function},
                      [&](void** slot, std::size_t) { visit(slot); });
}

void ForEachImportSlot(const std::vector<std::string_view>& functions,
                       const std::function<void(void** slot, std::size_t function)>& visit) {
    const Visit visitAll = [&](void** slot, std::size_t function, bool) { visit(slot, function); };
    Wanted wanted{functions, visitAll};
    dl_iterate_phdr(VisitEveryObject, &wanted);
}

void NewObjectWalker::Walk(const std::vector<std::string_view>& functions, const Visit& visit) {
    const Wanted wanted{functions, visit};
    for (;;) {
        Census last{m_adds, m_subs, 0, nullptr};
        Census census;
        census.stopIfAt = m_walked ? &last : nullptr;
        dl_iterate_phdr(Count, &census);
        if (m_walked && census.adds == m_adds && census.subs == m_subs)
            return; // nothing loaded or unloaded since the last walk
        // Objects are appended to the list as they are loaded; the counter
        // of loads says how many of the last ones are new.
        const unsigned long long loaded = m_walked ? census.adds - m_adds : census.objects;
        const std::size_t firstNew = loaded >= census.objects ? 0 : census.objects - loaded;
        NewObjectsPass pass{census, firstNew, m_seen, {}, wanted};
        dl_iterate_phdr(VisitNewObject, &pass);
        if (pass.changed)
            continue;
        m_walked = true;
        m_adds = census.adds;
        m_subs = census.subs;
        m_seen = std::move(pass.now);
        return;
    }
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
