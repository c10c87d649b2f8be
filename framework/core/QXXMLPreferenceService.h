#pragma once

#include "framework/core/IQXPreferenceService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXListeners.h"
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXPreferenceItem.h"
#include "framework/core/QXWriterFirstSharedMutex.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex> // std::shared_lock
#include <string>
#include <thread>
#include <vector>

// Orders keys as their UTF-16 units compare: a character past U+FFFF sorts
// by its high surrogate, so before U+E000..U+FFFF.
struct QXUtf16KeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The preference service over three Prefs.xml files, merged in this order:
//  1. the framework's defaults, <default settings>/Vantile/Prefs.xml;
//  2. the application's defaults, <default settings>/<application name>/Prefs.xml;
//  3. the user's values, <user settings>/Prefs.xml (made, empty, when missing).
// A default layer adds the keys not defined yet (the framework's file decides
// over the application's); the user layer adds new keys without default and
// replaces an item of the same kind (its default then gone for the run); a
// user entry of another kind is ignored. An entry with a value its kind
// cannot take is ignored as well.
//
// The user's file is written back (Save) when a view is hidden and at Stop,
// only when something changed since the last save, always whole: a crash
// never leaves a cut-off file. A hidden view's save is written by a thread
// of the service's own, so the UI thread never waits for the disk (its
// flush took a second beside a parallel build); Stop waits for what that
// thread was asked to write, then saves what changed since. A user file
// that does not parse is kept as Prefs.xml.bad (or .bad.2, ...) and a new
// one is started; it is never written over. Both that and a save that fails
// are reported on stderr.
//
// A write of a key, value or description that the file could not give back
// at the next start is refused with InvalidArgument and changes nothing:
// text with a character that XML 1.0 cannot carry (see CanXMLCarryText), or
// text that would make the file larger than kQXMaxPreferenceFileBytes.
//
// Reads may come from any thread: the items are guarded by a reader-writer
// lock, so a worker never sees an item while the UI thread changes it. A
// write waits only for the reads under way, never for workers that keep
// reading.
//
// Make it with std::make_shared: it registers itself as a view listener
// through its own shared pointer.
class QXXMLPreferenceService : public IQXPreferenceService,
                               public IQXServicePriority,
                               public EQXView,
                               public std::enable_shared_from_this<QXXMLPreferenceService> {
public:
    ~QXXMLPreferenceService() override;

    // IQXService
    QXResult Initialize() override;
    QXResult Stop() override;
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    // IQXServicePriority: started right after the directory service,
    // stopped right before it.
    QXResult GetStartPriority(int& priority) override;
    QXResult GetStopPriority(int& priority) override;

    // IQXPreferenceService
    QXResult GetCount(unsigned& count) override;
    QXResult GetItemAt(unsigned index, std::wstring& key, QXPreferenceKind& kind) override;
    QXResult GetDescription(const wchar_t* key, std::wstring& description) override;
    QXResult SetDescription(const wchar_t* key, const wchar_t* description) override;
    QXResult GetBoolean(const wchar_t* key, bool& value) override;
    QXResult GetDefaultBoolean(const wchar_t* key, bool& value) override;
    QXResult SetBoolean(const wchar_t* key, bool value) override;
    QXResult GetString(const wchar_t* key, std::wstring& value) override;
    QXResult GetDefaultString(const wchar_t* key, std::wstring& value) override;
    QXResult SetString(const wchar_t* key, const wchar_t* value) override;
    QXResult GetInteger(const wchar_t* key, std::int32_t& value) override;
    QXResult GetDefaultInteger(const wchar_t* key, std::int32_t& value) override;
    QXResult SetInteger(const wchar_t* key, std::int32_t value) override;
    QXResult GetPassword(const wchar_t* key, const wchar_t* passphrase, std::wstring& value) override;
    QXResult GetDefaultPassword(const wchar_t* key, const wchar_t* passphrase, std::wstring& value) override;
    QXResult SetPassword(const wchar_t* key, const wchar_t* passphrase, const wchar_t* value) override;
    QXResult IsDefault(const wchar_t* key, bool& isDefault) override;
    QXResult RemoveItem(const wchar_t* key) override;
    QXResult Exists(const wchar_t* key, bool& exists) override;
    QXResult HasDefault(const wchar_t* key, bool& hasDefault) override;
    QXResult IncrementCounter() override;
    QXResult DecrementCounter() override;
    QXResult GetChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) override;
    QXResult GetDefaultChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) override;
    QXResult WasUserFileCreated(bool& created) override;
    QXResult Save() override;

    // EQXView: a hidden view saves; the rest does nothing.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>& view) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // The counter of IncrementCounter and DecrementCounter.
    std::int32_t GetCounter() const { return m_counter.load(); }

    // For tests: runs on the thread that writes the saves of hidden views,
    // before each of them; it may hold the save.
    void SetBeforeHiddenViewSave(std::function<void()> hook);
    // For tests: waits until the saves that hidden views asked for so far
    // are done (written, or nothing to write).
    void WaitForHiddenViewSaves();

private:
    using ItemMap = std::map<std::wstring, std::shared_ptr<PreferenceItemBase>, QXUtf16KeyLess>;
    enum class Layer { Default, User };

    bool LoadLayer(const LQXPath& path, Layer layer, ItemMap& items);
    bool LoadUserLayer(ItemMap& items);
    static bool MergeEntries(std::vector<QXPreferenceFileEntry>& entries, Layer layer, ItemMap& items);
    // Whether the file, with the entry under `key` holding `value` and
    // `description` instead of what it holds now, stays within
    // kQXMaxPreferenceFileBytes; `size` is then the new file size. The
    // caller holds the exclusive lock.
    bool FitsInFile(const std::wstring& key, const std::wstring& value, QXPreferenceKind kind,
                    const std::wstring& description, size_t& size) const;
    QXResult WriteUserFile();
    // The thread that writes the saves of hidden views: asked from the UI
    // thread, started at the first ask; it ends, once it has done what it
    // was asked, when the lifecycle ends it (Initialize, Stop, Terminate,
    // the destructor, all on the thread that runs the lifecycle).
    void AskHiddenViewSave();
    void RunHiddenViewSaves();
    void EndHiddenViewSaves();

    // The item under `key`; when absent, a new one of `kind` (no default,
    // no description) is added first. Null when it cannot be made. The
    // caller holds the exclusive lock.
    PreferenceItemBase* FindOrAdd(const wchar_t* key, QXPreferenceKind kind);
    // Runs `read` on the item under `key`, under the shared lock:
    // NullArgument for a null key, False when absent.
    template <typename Read> QXResult ReadAnyItem(const wchar_t* key, Read&& read);
    // Runs `read` on the item of Item's kind under `key`, under the shared
    // lock: False when absent or of another kind.
    template <typename Item, typename Read> QXResult ReadItem(const wchar_t* key, Read&& read);
    // The write rule: NotAvailable for a null or empty key or an item of
    // another kind, InvalidArgument for a key the file cannot hold; an
    // absent key gets a new item (Failed when it cannot be made); then
    // `write` runs on the item under the exclusive lock.
    // `value` is the text form the item will have.
    template <typename Item, typename Write>
    QXResult WriteItem(const wchar_t* key, const std::wstring& value, Write&& write);
    QXResult ListChildren(const wchar_t* prefix, bool defaultsOnly, QXPreferenceChildItems& items);
    QXResult ReadPassword(const wchar_t* key, const wchar_t* passphrase, bool fromDefault,
                          std::wstring& value);

    // The item at `index` in key order, through the index below. The
    // caller holds the shared lock and has checked the index.
    ItemMap::const_iterator ItemAt(unsigned index) const;
    // Drops the index after an item was added or removed. The caller holds
    // the exclusive lock.
    void ItemsChanged() { m_orderValid = false; }

    mutable QXWriterFirstSharedMutex m_mutex; // guards m_items and the items in it
    ItemMap m_items;
    size_t m_fileBytes = kQXPreferenceFileFrame; // the file of all items, as FitsInFile counts it
    // The items in key order, for GetItemAt: made again on the first look-up
    // after the items changed, so listing all items is linear. Under
    // m_orderMutex with m_mutex held shared, or m_mutex held exclusively.
    mutable std::mutex m_orderMutex;
    mutable std::vector<ItemMap::const_iterator> m_order;
    mutable bool m_orderValid = false;
    std::atomic<std::int32_t> m_counter{0};
    std::atomic<bool> m_userFileCreated{false};
    // Set once the user's file has been read (or made); until then Save
    // refuses, so a file the service never read is never written over.
    std::atomic<bool> m_userLayerLoaded{false};
    std::mutex m_saveMutex; // one Save at a time
    // Counts the changes to the items; Save writes only when it has moved
    // since the last save that went through.
    std::atomic<std::uint64_t> m_changes{0};
    std::uint64_t m_savedChanges = 0; // under m_saveMutex
    std::thread m_saver;              // started and joined by the lifecycle's thread only
    std::mutex m_saverMutex;
    std::condition_variable m_saverWake;
    std::uint64_t m_savesAsked = 0;               // under m_saverMutex
    std::uint64_t m_savesDone = 0;                // under m_saverMutex
    bool m_saverEnding = false;                   // under m_saverMutex
    std::function<void()> m_beforeHiddenViewSave; // under m_saverMutex
};
