#include "platform/ImportHooks.h"

#include "platform/ImportSlots.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

extern "C" int CallFixtureAnswer();

namespace platform {
namespace {

using Answer = int (*)();

Answer g_prior = nullptr;
int ReplacedAnswer() {
    return 10 + (g_prior ? g_prior() : 0);
}
int OtherReplacedAnswer() {
    return 100;
}

// The permissions of the mapping that holds `address`, as /proc/self/maps
// shows them ("r--p" and so on).
std::string MappingPermissions(const void* address) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    std::string result;
    char line[512];
    while (maps && result.empty() && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) == 3 &&
            reinterpret_cast<uintptr_t>(address) >= start && reinterpret_cast<uintptr_t>(address) < end)
            result = perms;
    }
    if (maps)
        std::fclose(maps);
    return result;
}

std::map<void**, std::string> SlotPermissions() {
    std::map<void**, std::string> permissions;
    for (void** slot : ImportHookEngine::ImportSlots("FixtureAnswer"))
        permissions[slot] = MappingPermissions(slot);
    return permissions;
}

class ImportHooksTest : public ::testing::Test {
protected:
    void TearDown() override {
        ImportHookEngine::Destroy();
        g_prior = nullptr;
    }

    void Hook(Answer replacement) {
        void* prior = nullptr;
        ASSERT_TRUE(ImportHookEngine::Get().HookImport(IMPORTHOOK_TARGET, "FixtureAnswer",
                                                       reinterpret_cast<void*>(replacement), &prior));
        g_prior = reinterpret_cast<Answer>(prior);
    }
};

TEST_F(ImportHooksTest, CallsReachTheReplacementAndUnhookRestoresWithTheSameProtection) {
    const auto before = SlotPermissions();
    ASSERT_FALSE(before.empty());
    // The caller binds now with full RELRO: its slot sits on a read-only page.
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& s) { return s.second == "r--p"; }));
    ASSERT_EQ(CallFixtureAnswer(), 1);

    Hook(&ReplacedAnswer);
    EXPECT_EQ(g_prior(), 1);
    EXPECT_EQ(CallFixtureAnswer(), 11);
    EXPECT_EQ(SlotPermissions(), before);

    ImportHookEngine::Destroy();
    EXPECT_EQ(CallFixtureAnswer(), 1);
    EXPECT_EQ(SlotPermissions(), before);
}

TEST_F(ImportHooksTest, LaterLoadedObjectsAndLookUpsGetTheReplacement) {
    Hook(&ReplacedAnswer);
    void* late = dlopen(IMPORTHOOK_LATE_CALLER, RTLD_NOW);
    ASSERT_NE(late, nullptr) << dlerror();
    auto lateCall = reinterpret_cast<Answer>(dlsym(late, "LateCallFixtureAnswer"));
    ASSERT_NE(lateCall, nullptr);
    EXPECT_EQ(lateCall(), 11);

    void* target = dlopen(IMPORTHOOK_TARGET, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(dlsym(target, "FixtureAnswer"), reinterpret_cast<void*>(&ReplacedAnswer));
    EXPECT_EQ(dlsym(target, "NoSuchFunction"), nullptr);

    ImportHookEngine::Destroy();
    EXPECT_EQ(lateCall(), 1);
    EXPECT_EQ(dlsym(target, "FixtureAnswer"), reinterpret_cast<void*>(g_prior));
    dlclose(target);
    dlclose(late);
}

// A load pays only for what it brings: each new object's tables are read
// once for every redirection together, an object loaded already costs no
// walk at all, and an object unloaded and loaded again (often at the same
// address) is new again.
TEST_F(ImportHooksTest, ALoadWalksOnlyTheObjectsItBringsOnceForAllRedirections) {
    Hook(&ReplacedAnswer);
    const struct {
        const char* what;
        const char* library;
        std::uint64_t tablesRead; // the late caller's own; its target is loaded
        int answer;
    } loads[] = {
        {"a new library", IMPORTHOOK_LATE_CALLER, 1, 11},
        {"a library loaded already", IMPORTHOOK_LATE_CALLER, 0, 11},
        {"the program's own", nullptr, 0, 0},
        {"the target, loaded already", IMPORTHOOK_TARGET, 0, 0},
    };
    std::vector<void*> handles;
    for (const auto& load : loads) {
        SCOPED_TRACE(load.what);
        const std::uint64_t before = ImportTablesRead();
        void* handle = dlopen(load.library, RTLD_NOW);
        ASSERT_NE(handle, nullptr) << dlerror();
        EXPECT_EQ(ImportTablesRead() - before, load.tablesRead);
        handles.push_back(handle);
        if (load.answer) {
            auto call = reinterpret_cast<Answer>(dlsym(handle, "LateCallFixtureAnswer"));
            ASSERT_NE(call, nullptr);
            EXPECT_EQ(call(), load.answer);
        }
    }
    for (void* handle : handles)
        dlclose(handle);

    // Gone and loaded again: its slots are the loader's once more, and patched.
    ASSERT_EQ(dlopen(IMPORTHOOK_LATE_CALLER, RTLD_NOW | RTLD_NOLOAD), nullptr);
    const std::uint64_t before = ImportTablesRead();
    void* again = dlopen(IMPORTHOOK_LATE_CALLER, RTLD_NOW);
    ASSERT_NE(again, nullptr) << dlerror();
    EXPECT_EQ(ImportTablesRead() - before, 1u);
    auto call = reinterpret_cast<Answer>(dlsym(again, "LateCallFixtureAnswer"));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call(), 11);
    dlclose(again);
}

// The program's end pays for one walk: undoing every redirection (the
// look-ups' and two of the registry's) reads each object's tables once, as
// one look for one function's slots does.
TEST_F(ImportHooksTest, UnhookReadsEveryObjectOnceForAllRedirections) {
    Hook(&ReplacedAnswer);
    void* prior = nullptr;
    ASSERT_TRUE(ImportHookEngine::Get().HookImport(IMPORTHOOK_TARGET, "FixtureAnswer",
                                                   reinterpret_cast<void*>(&OtherReplacedAnswer), &prior));
    std::uint64_t before = ImportTablesRead();
    (void)ImportHookEngine::ImportSlots("FixtureAnswer");
    const std::uint64_t oneWalk = ImportTablesRead() - before;
    ASSERT_GT(oneWalk, 0u);
    before = ImportTablesRead();
    ImportHookEngine::Destroy();
    EXPECT_EQ(ImportTablesRead() - before, oneWalk);
    EXPECT_EQ(CallFixtureAnswer(), 1);
}

TEST_F(ImportHooksTest, HookingAgainChainsAndUnhookEndsAtTheOriginal) {
    Hook(&ReplacedAnswer);
    void* original = reinterpret_cast<void*>(g_prior);

    // The same replacement again adds nothing and answers itself.
    void* prior = nullptr;
    ASSERT_TRUE(ImportHookEngine::Get().HookImport(IMPORTHOOK_TARGET, "FixtureAnswer",
                                                   reinterpret_cast<void*>(&ReplacedAnswer), &prior));
    EXPECT_EQ(prior, reinterpret_cast<void*>(&ReplacedAnswer));
    EXPECT_EQ(CallFixtureAnswer(), 11);

    // Another replacement is put in front of the first.
    ASSERT_TRUE(ImportHookEngine::Get().HookImport(IMPORTHOOK_TARGET, "FixtureAnswer",
                                                   reinterpret_cast<void*>(&OtherReplacedAnswer), &prior));
    EXPECT_EQ(prior, reinterpret_cast<void*>(&ReplacedAnswer));
    EXPECT_EQ(CallFixtureAnswer(), 100);

    ImportHookEngine::Destroy();
    EXPECT_EQ(CallFixtureAnswer(), 1);
    for (void** slot : ImportHookEngine::ImportSlots("FixtureAnswer"))
        EXPECT_EQ(*slot, original);
}

TEST_F(ImportHooksTest, UnknownLibraryOrFunctionChangesNothing) {
    const struct {
        const char* module;
        const char* function;
    } cases[] = {{"libno-such-library.so.7", "FixtureAnswer"}, {IMPORTHOOK_TARGET, "NoSuchFunction"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module + std::string(" ") + c.function);
        void* prior = reinterpret_cast<void*>(&OtherReplacedAnswer);
        EXPECT_FALSE(ImportHookEngine::Get().HookImport(c.module, c.function,
                                                        reinterpret_cast<void*>(&ReplacedAnswer), &prior));
        EXPECT_EQ(prior, reinterpret_cast<void*>(&OtherReplacedAnswer));
        EXPECT_EQ(CallFixtureAnswer(), 1);
    }
}

// Calls and look-ups on another thread while the function is redirected
// and restored over and over: each answer is the original's or the
// replacement's, and the registry is never read while it changes.
TEST(ImportHooksConcurrency, CallsAndLookUpsDuringHookAndUnhook) {
    void* target = dlopen(IMPORTHOOK_TARGET, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(target, nullptr);
    std::atomic<bool> stop = false;
    std::atomic<int> wrongAnswers = 0;
    std::thread worker([&] {
        while (!stop) {
            const int answer = CallFixtureAnswer();
            auto looked = reinterpret_cast<Answer>(dlsym(target, "FixtureAnswer"));
            const int lookedAnswer = looked ? looked() : 0;
            if ((answer != 1 && answer != 100) || (lookedAnswer != 1 && lookedAnswer != 100))
                ++wrongAnswers;
        }
    });
    for (int round = 0; round < 20; ++round) {
        void* prior = nullptr;
        EXPECT_TRUE(ImportHookEngine::Get().HookImport(
            IMPORTHOOK_TARGET, "FixtureAnswer", reinterpret_cast<void*>(&OtherReplacedAnswer), &prior));
        ImportHookEngine::Destroy();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_EQ(CallFixtureAnswer(), 1);
    dlclose(target);
}

} // namespace
} // namespace platform
