/*
 * Keeps the program's settings in one sorted map, filled from two files of defaults and then the
 * user's own file, and writes the items that differ from their defaults back to the user's file.
 * Getters and setters go through ReadItem and WriteItem, which guard the map with m_mutex, check
 * the item's kind and keep a running file size under a limit. A successful Initialize has to come
 * first, as saving is refused until the user's layer has loaded. When a view is hidden, a
 * background thread does the save, so the caller does not wait for the disk. Save takes
 * m_saveMutex before m_mutex, and the saver thread lets go of m_saverMutex before it calls Save.
 */
#include "framework/core/QXXMLPreferenceService.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXAtRestCipher.h"
#include "framework/core/QXAtomicFile.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXXml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <errno.h> // program_invocation_short_name
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace {

// The default and user layers share this file name; only the folder tells them apart.
constexpr const wchar_t* kFileName = L"Prefs.xml";
constexpr const wchar_t* kFrameworkFolder = L"Vantile";

// The first UTF-16 unit of a character: its high surrogate past U+FFFF.
std::uint32_t FirstUtf16Unit(wchar_t c) {
    // For U+1F600, 0x1F600 - 0x10000 is 0xF600, shifted right by ten gives 0x3D, and the result is
    // 0xD83D.
    auto v = static_cast<std::uint32_t>(c);
    return v > 0xFFFF ? 0xD800 + ((v - 0x10000) >> 10) : v;
}

// One entry of a ListChildren result. It owns copies of its texts, so the list can still be read
// after the map's lock is gone and even after the item has been removed.
class KZPreferenceChildItem final : public IQXPreferenceChildItem {
public:
    KZPreferenceChildItem(std::wstring key, std::wstring name)
        : m_key(std::move(key)), m_name(std::move(name)) {}
    QXResult GetKey(std::wstring& key) override {
        key = m_key;
        return QXResult::Ok;
    }
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }

private:
    std::wstring m_key;
    // The key without the prefix and its dot: "view.size" listed under "view" has the name "size".
    std::wstring m_name;
};

bool IsEmpty(const wchar_t* text) {
    return !text || !*text;
}

// The bytes the item takes in the file.
size_t ItemFileSize(const std::wstring& key, const PreferenceItemBase& item) {
    // Built from the same parts as the entry in WriteUserFile, so the size measured here belongs
    // to what would be written there.
    QXPreferenceFileEntry entry{key, {}, PreferenceKindText(item.GetKind()), item.GetDescription()};
    item.ToText(entry.value, false);
    return PreferenceEntryFileSize(entry);
}

// Items still at their default count too, although WriteUserFile leaves them out. m_fileBytes
// starts from this sum, and each change must then adjust it by the same measure.
size_t FileSize(const std::map<std::wstring, std::shared_ptr<PreferenceItemBase>, QXUtf16KeyLess>& items) {
    size_t size = kQXPreferenceFileFrame;
    for (const auto& [key, item] : items)
        size += ItemFileSize(key, *item);
    return size;
}

// The name this program runs under, for its messages.
const char* ProgramName() {
    return program_invocation_short_name;
}

} // namespace

// Orders keys by their UTF-16 units even though wchar_t holds whole characters here. The two
// orders differ past U+FFFF: U+1F600 begins with 0xD83D and so sorts before U+FF21, although its
// scalar value is larger.
bool QXUtf16KeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        std::uint32_t ua = FirstUtf16Unit(a[i]);
        std::uint32_t ub = FirstUtf16Unit(b[i]);
        if (ua != ub)
            return ua < ub;
        // Same high surrogate: the low surrogates follow the scalar values.
        return static_cast<std::uint32_t>(a[i]) < static_cast<std::uint32_t>(b[i]);
    }
    // A key that begins another sorts before it, so lower_bound in ListChildren lands at the start
    // of a prefix's run of keys.
    return a.size() < b.size();
}

// ---------------------------------------------------------------------------
// Lifecycle

QXXMLPreferenceService::~QXXMLPreferenceService() {
    // The saver thread uses this object, and destroying a std::thread that is still joinable ends
    // the program, so it has to be joined first.
    EndHiddenViewSaves();
}

QXResult QXXMLPreferenceService::Initialize() {
    // Saves already asked for are finished here, while the old items are still in the map and
    // saving is still allowed.
    EndHiddenViewSaves();
    // Until the user's file is read again, nothing may be saved over it.
    m_userLayerLoaded = false;
    ItemMap items;
    bool loaded = false;
    std::shared_ptr<IQXDirectoryService> directories;
    std::shared_ptr<IQXApplicationService> application;
    LQXPath defaults;
    std::wstring applicationName;
    if (GetDirectoryService(directories) == QXResult::Ok &&
        directories->GetDirectory(kQXDirDefaultSettings, defaults, false) == QXResult::Ok &&
        GetApplicationService(application) == QXResult::Ok &&
        application->GetApplicationName(applicationName) == QXResult::Ok && !applicationName.empty()) {
        LQXPath framework(defaults);
        framework.Append(kFrameworkFolder);
        framework.Append(kFileName);
        LQXPath own(defaults);
        own.Append(applicationName);
        own.Append(kFileName);
        // The user's layer comes last because it overrides the others and because LoadUserLayer
        // may move or create a file. If a default layer fails, the user's file is not touched.
        loaded = LoadLayer(framework, Layer::Default, items) && LoadLayer(own, Layer::Default, items) &&
                 LoadUserLayer(items);
    }
    {
        // The layers were gathered in a local map and go in at once, so a reader never meets a
        // half-loaded one. After a failed load the items found so far are still installed, but the
        // method answers False and Save stays refused.
        std::unique_lock lock(m_mutex);
        m_items = std::move(items);
        m_fileBytes = FileSize(m_items);
        ItemsChanged();
    }
    if (!loaded)
        return QXResult::False;
    m_userLayerLoaded = true;
    // lock() gives null when no shared_ptr owns this object, and then no listener is filed. The
    // listener made below shares ownership with self while pointing at its EQXView base.
    if (auto self = weak_from_this().lock()) {
        std::shared_ptr<IQXEvent> listener(self, static_cast<EQXView*>(self.get()));
        // Filed once, also when loaded again: the first load finds nothing
        // to remove. Without an event service the views' notices never come,
        // and the preferences still work.
        (void)RemoveEventListener<EQXView>(listener);
        (void)AddEventListener<EQXView>(std::move(listener));
    }
    return QXResult::Ok;
}

// Pending background saves finish first, then a last save picks up what changed since. If nothing
// did, Save returns Ok without writing.
QXResult QXXMLPreferenceService::Stop() {
    EndHiddenViewSaves();
    return Save();
}

QXResult QXXMLPreferenceService::Terminate() {
    EndHiddenViewSaves();
    // Nothing to undo when the listener was never filed.
    if (auto self = weak_from_this().lock())
        (void)RemoveEventListener<EQXView>(
            std::shared_ptr<IQXEvent>(self, static_cast<EQXView*>(self.get())));
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetName(std::wstring& name) {
    name = L"QXXMLPreferenceService";
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetStartPriority(int& priority) {
    priority = INT_MAX - 1;
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetStopPriority(int& priority) {
    priority = INT_MIN + 1;
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::OnViewHidden(const std::shared_ptr<IQXView>&) {
    if (!m_userLayerLoaded)
        return QXResult::NotAvailable; // as the save itself would answer
    AskHiddenViewSave();
    return QXResult::Ok;
}

// Counts a request and starts the thread on the first one, or on the first after
// EndHiddenViewSaves joined the last thread. Requests are numbers, not a queue: if three arrive
// while the first save runs, m_savesAsked goes from 1 to 4 and a single further save brings
// m_savesDone from 1 to 4.
void QXXMLPreferenceService::AskHiddenViewSave() {
    std::lock_guard lock(m_saverMutex);
    ++m_savesAsked;
    if (!m_saver.joinable()) {
        m_saverEnding = false;
        m_saver = std::thread([this] { RunHiddenViewSaves(); });
    }
    m_saverWake.notify_all();
}

void QXXMLPreferenceService::RunHiddenViewSaves() {
    std::unique_lock lock(m_saverMutex);
    for (;;) {
        // An end request also wakes the thread, but while requests are open it saves first and
        // returns on a later round, so ending loses none of them.
        m_saverWake.wait(lock, [this] { return m_saverEnding || m_savesDone < m_savesAsked; });
        if (m_savesDone == m_savesAsked)
            return; // asked to end, with nothing left to write
        // One save writes what every ask so far wants.
        const std::uint64_t asked = m_savesAsked;
        // Copied under the lock because SetBeforeHiddenViewSave may replace it meanwhile. It runs
        // without the lock, so a hook that blocks does not hold up views that ask for a save.
        const std::function<void()> before = m_beforeHiddenViewSave;
        lock.unlock();
        if (before)
            before();
        (void)Save(); // a failed save says so on stderr; the next one tries again
        lock.lock();
        // Set to the number read before the save, since a later request may concern a change this
        // save missed. A failed save counts as done too; otherwise the loop would retry without
        // pause and WaitForHiddenViewSaves would hang.
        m_savesDone = asked;
        m_saverWake.notify_all();
    }
}

// Does nothing when no thread runs, so it can be called repeatedly. The mutex is released before
// join because the thread needs it to finish its last round.
void QXXMLPreferenceService::EndHiddenViewSaves() {
    {
        std::lock_guard lock(m_saverMutex);
        if (!m_saver.joinable())
            return;
        m_saverEnding = true;
    }
    m_saverWake.notify_all();
    m_saver.join();
}

void QXXMLPreferenceService::SetBeforeHiddenViewSave(std::function<void()> hook) {
    std::lock_guard lock(m_saverMutex);
    m_beforeHiddenViewSave = std::move(hook);
}

void QXXMLPreferenceService::WaitForHiddenViewSaves() {
    std::unique_lock lock(m_saverMutex);
    // Only requests made before this call are waited for; later ones do not prolong the wait.
    const std::uint64_t asked = m_savesAsked;
    m_saverWake.wait(lock, [&] { return m_savesDone >= asked; });
}

// ---------------------------------------------------------------------------
// The files

bool QXXMLPreferenceService::LoadLayer(const LQXPath& path, Layer layer, ItemMap& items) {
    std::vector<QXPreferenceFileEntry> entries;
    // A missing file counts as a failure here, so both default files must exist. Only
    // LoadUserLayer can do without its file.
    if (ReadPreferenceFile(path, entries, layer == Layer::User) != QXPreferenceFileRead::Ok)
        return false;
    return MergeEntries(entries, layer, items);
}

// Adds one layer's entries to those already merged and uses up the entries, whose texts are moved
// out. In a default layer the first entry for a key stays, so the framework's defaults win over
// the application's own. In the user's layer a later entry replaces an earlier one, but only when
// the kinds agree.
bool QXXMLPreferenceService::MergeEntries(std::vector<QXPreferenceFileEntry>& entries, Layer layer,
                                          ItemMap& items) {
    for (auto& entry : entries) {
        QXPreferenceKind kind;
        // An entry of unknown kind, or below one whose value does not parse, is passed over
        // without failing the load. It never enters the map, so the next file written does not
        // hold it.
        if (!PreferenceKindFromText(entry.kind, kind))
            continue;
        auto item = MakePreferenceItem(kind, entry.key);
        if (!item || !item->FromText(entry.value, layer == Layer::Default))
            continue;
        item->SetDescription(std::move(entry.description));
        try {
            auto it = items.find(entry.key);
            if (it == items.end())
                items.emplace(std::move(entry.key), std::move(item));
            else if (layer == Layer::User && it->second->GetKind() == kind)
                it->second = std::move(item);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

bool QXXMLPreferenceService::LoadUserLayer(ItemMap& items) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirUserSettings, path, true) != QXResult::Ok || !path.Append(kFileName))
        return false;
    // Read once: the entries of a file that parses are merged as they are.
    std::vector<QXPreferenceFileEntry> entries;
    QXPreferenceFileRead state = ReadPreferenceFile(path, entries, true);
    if (state == QXPreferenceFileRead::Unreadable) {
        // Keep the damaged file for the user and start afresh; when it
        // cannot be moved the load fails and nothing is ever written over it.
        LQXPath aside;
        if (!MoveFileAside(path, L".bad", aside)) {
            std::fprintf(
                stderr,
                "%s: the settings file %s cannot be read, nor moved aside; settings start from their "
                "defaults and will not be saved\n",
                ProgramName(), path.GetPath().c_str());
            return false;
        }
        std::fprintf(stderr,
                     "%s: the settings file %s cannot be read; it was moved to %s and settings start from "
                     "their defaults\n",
                     ProgramName(), path.GetPath().c_str(), aside.GetPath().c_str());
        // From here a file moved aside is handled like one that never existed.
        state = QXPreferenceFileRead::Missing;
    }
    if (state == QXPreferenceFileRead::Missing) {
        int error = 0;
        // Writing the empty file now shows early whether the user's file can be written. If it
        // cannot, the load fails and Save refuses from the start.
        if (!ReplaceFileAtomically(path, kQXEmptyPreferenceFile, error)) {
            std::fprintf(stderr, "%s: the settings file %s cannot be made (%s); settings will not be saved\n",
                         ProgramName(), path.GetPath().c_str(), std::strerror(error));
            return false;
        }
        // Also set when a damaged file was moved aside and replaced, not only on a first run.
        m_userFileCreated = true;
        return true; // the new file holds no entries
    }
    return MergeEntries(entries, Layer::User, items);
}

QXResult QXXMLPreferenceService::Save() {
    if (!m_userLayerLoaded)
        return QXResult::NotAvailable;
    // The saver thread and a direct caller may save at the same time; one waits, and often finds
    // nothing left to write.
    std::lock_guard saving(m_saveMutex);
    // Nothing changed since the last save: the file already says it all.
    const std::uint64_t changes = m_changes.load();
    if (changes == m_savedChanges)
        return QXResult::Ok;
    QXResult result = WriteUserFile();
    // The count was read before writing. A change that lands during the write leaves m_changes
    // ahead of it, so the next save writes again; a failed write leaves m_savedChanges alone and
    // is retried the same way.
    if (result == QXResult::Ok)
        m_savedChanges = changes;
    return result;
}

// Copies the items to save while holding the map's lock, then formats and writes after releasing
// it, so a slow disk does not hold up getters and setters.
QXResult QXXMLPreferenceService::WriteUserFile() {
    std::string bytes;
    size_t skipped = 0;
    try {
        std::vector<QXPreferenceFileEntry> entries;
        {
            std::shared_lock lock(m_mutex);
            entries.reserve(m_items.size());
            for (const auto& [key, item] : m_items) {
                // Leaving these out lets a default that changes later reach the user, whose file
                // would otherwise override it with the old value.
                if (item->IsDefault())
                    continue;
                QXPreferenceFileEntry entry{
                    key, {}, PreferenceKindText(item->GetKind()), item->GetDescription()};
                item->ToText(entry.value, false);
                entries.push_back(std::move(entry));
            }
        }
        if (!FormatPreferenceFile(entries, bytes, skipped)) {
            std::fprintf(stderr, "%s: settings not saved: the settings file could not be made\n",
                         ProgramName());
            return QXResult::Failed;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: settings not saved: out of memory\n", ProgramName());
        return QXResult::Failed;
    }
    // Entries that cannot be carried are reported but do not fail the save; the others are still
    // written and the result can be Ok.
    if (skipped > 0)
        std::fprintf(stderr, "%s: %zu settings not saved: they hold text a settings file cannot carry\n",
                     ProgramName(), skipped);
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirUserSettings, path, true) != QXResult::Ok ||
        !path.Append(kFileName)) {
        std::fprintf(stderr, "%s: settings not saved: the user settings folder cannot be made\n",
                     ProgramName());
        return QXResult::Failed;
    }
    int error = 0;
    if (!ReplaceFileAtomically(path, bytes, error)) {
        std::fprintf(stderr, "%s: settings not saved to %s: %s\n", ProgramName(), path.GetPath().c_str(),
                     std::strerror(error));
        return QXResult::Failed;
    }
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::WasUserFileCreated(bool& created) {
    created = m_userFileCreated;
    return QXResult::Ok;
}

// ---------------------------------------------------------------------------
// Items

PreferenceItemBase* QXXMLPreferenceService::FindOrAdd(const wchar_t* key, QXPreferenceKind kind) {
    // Needs m_mutex held exclusively. An item already there is returned whatever its kind, so a
    // caller that will cast it must compare kinds first, as WriteItem does.
    auto it = m_items.find(key);
    if (it != m_items.end())
        return it->second.get();
    auto item = MakePreferenceItem(kind, key);
    if (!item)
        return nullptr;
    try {
        PreferenceItemBase* added = m_items.emplace(key, std::move(item)).first->second.get();
        // Only a new key comes here. A changed value leaves the map's nodes in place, so the
        // iterators kept for ItemAt stay good.
        ItemsChanged();
        return added;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Runs the callback under the shared lock. It must copy what it needs and must not call anything
// that takes m_mutex. For a missing key it is not run and the answer is False.
template <typename Read> QXResult QXXMLPreferenceService::ReadAnyItem(const wchar_t* key, Read&& read) {
    if (!key)
        return QXResult::NullArgument;
    std::shared_lock lock(m_mutex);
    auto it = m_items.find(key);
    if (it == m_items.end())
        return QXResult::False;
    read(static_cast<const PreferenceItemBase&>(*it->second));
    return QXResult::Ok;
}

// Compares the kind before the cast, since the map holds only base pointers. An item of another
// kind answers False, just like a missing one, so GetInteger on a string item finds nothing.
template <typename Item, typename Read>
QXResult QXXMLPreferenceService::ReadItem(const wchar_t* key, Read&& read) {
    bool ofKind = false;
    QXResult found = ReadAnyItem(key, [&](const PreferenceItemBase& item) {
        ofKind = item.GetKind() == Item::kKind;
        if (ofKind)
            read(static_cast<const Item&>(item));
    });
    return found == QXResult::Ok && !ofKind ? QXResult::False : found;
}

// Works out the file size as if the item were already changed, without changing it. With
// m_fileBytes at 1000, an item that takes 60 now and 80 afterwards gives 1020. The caller stores
// the size only once the change is made, and must hold m_mutex from this check until then.
bool QXXMLPreferenceService::FitsInFile(const std::wstring& key, const std::wstring& value,
                                        QXPreferenceKind kind, const std::wstring& description,
                                        size_t& size) const {
    auto it = m_items.find(key);
    const size_t now = it == m_items.end() ? 0 : ItemFileSize(it->first, *it->second);
    const size_t next = PreferenceEntryFileSize({key, value, PreferenceKindText(kind), description});
    size = m_fileBytes - now + next;
    return size <= kQXMaxPreferenceFileBytes;
}

// The common path of the typed setters. Each check that can refuse the write comes before
// FindOrAdd, so a refused write leaves no new item behind. The value text serves only for the
// checks; the callback does the actual setting.
template <typename Item, typename Write>
QXResult QXXMLPreferenceService::WriteItem(const wchar_t* key, const std::wstring& value, Write&& write) {
    if (IsEmpty(key))
        return QXResult::NotAvailable;
    const std::wstring name(key);
    if (!CanXMLCarryText(name) || !CanXMLCarryText(value))
        return QXResult::InvalidArgument;
    std::unique_lock lock(m_mutex);
    auto it = m_items.find(name);
    // The first write or load settles a key's kind: SetInteger on a string item is refused rather
    // than converting it.
    if (it != m_items.end() && it->second->GetKind() != Item::kKind)
        return QXResult::NotAvailable;
    size_t size = 0;
    if (!FitsInFile(name, value, Item::kKind,
                    it == m_items.end() ? std::wstring() : it->second->GetDescription(), size))
        return QXResult::InvalidArgument;
    PreferenceItemBase* item = FindOrAdd(key, Item::kKind);
    if (!item)
        return QXResult::Failed;
    write(static_cast<Item&>(*item));
    m_fileBytes = size;
    // Setting the value an item already has counts as a change too, so the next save writes the
    // file again.
    ++m_changes;
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetCount(unsigned& count) {
    std::shared_lock lock(m_mutex);
    count = static_cast<unsigned>(m_items.size());
    return QXResult::Ok;
}

// Gives the map access by position through a list of iterators built on the first call, so walking
// all items does not start from the beginning each time. The caller holds m_mutex and has checked
// the index. Several readers may hold that lock together, hence the separate mutex around the
// list.
QXXMLPreferenceService::ItemMap::const_iterator QXXMLPreferenceService::ItemAt(unsigned index) const {
    std::lock_guard lock(m_orderMutex);
    if (!m_orderValid) {
        try {
            m_order.clear();
            m_order.reserve(m_items.size());
            for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
                m_order.push_back(it);
            m_orderValid = true;
        } catch (const std::bad_alloc&) {
            m_order.clear(); // no index: walk the map instead
            // m_orderValid is still false, so the next call tries to build the list again.
            return std::next(m_items.cbegin(), static_cast<std::ptrdiff_t>(index));
        }
    }
    return m_order[index];
}

// Positions follow key order and shift as items come and go. GetCount takes the lock separately,
// so a loop over its count has to expect InvalidArgument when another thread removes items.
QXResult QXXMLPreferenceService::GetItemAt(unsigned index, std::wstring& key, QXPreferenceKind& kind) {
    kind = QXPreferenceKind::Boolean;
    std::shared_lock lock(m_mutex);
    if (index >= m_items.size())
        return QXResult::InvalidArgument;
    auto it = ItemAt(index);
    key = it->first;
    kind = it->second->GetKind();
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetDescription(const wchar_t* key, std::wstring& description) {
    description.clear();
    return ReadAnyItem(key, [&](const PreferenceItemBase& item) { description = item.GetDescription(); });
}

// Works on an item of any kind and keeps its value. A key that does not exist yet gets a String
// item, measured with an empty value. An empty description is accepted, a null one is not.
QXResult QXXMLPreferenceService::SetDescription(const wchar_t* key, const wchar_t* description) {
    if (IsEmpty(key) || !description)
        return QXResult::NotAvailable;
    const std::wstring name(key), text(description);
    if (!CanXMLCarryText(name) || !CanXMLCarryText(text))
        return QXResult::InvalidArgument;
    std::unique_lock lock(m_mutex);
    auto it = m_items.find(name);
    std::wstring value;
    if (it != m_items.end())
        it->second->ToText(value, false);
    size_t size = 0;
    if (!FitsInFile(name, value, it == m_items.end() ? QXPreferenceKind::String : it->second->GetKind(), text,
                    size))
        return QXResult::InvalidArgument;
    PreferenceItemBase* item = FindOrAdd(key, QXPreferenceKind::String);
    if (!item)
        return QXResult::Failed;
    item->SetDescription(text);
    m_fileBytes = size;
    ++m_changes;
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetBoolean(const wchar_t* key, bool& value) {
    value = false;
    return ReadItem<PreferenceItemBoolean>(key, [&](const auto& item) { value = item.GetCurrent(); });
}

QXResult QXXMLPreferenceService::GetDefaultBoolean(const wchar_t* key, bool& value) {
    value = false;
    return ReadItem<PreferenceItemBoolean>(key, [&](const auto& item) { value = item.GetDefault(); });
}

QXResult QXXMLPreferenceService::SetBoolean(const wchar_t* key, bool value) {
    // This text must read as the item's own ToText gives it, or m_fileBytes would drift away from
    // what ItemFileSize measures later.
    return WriteItem<PreferenceItemBoolean>(key, value ? L"true" : L"false",
                                            [&](auto& item) { item.SetCurrent(value); });
}

QXResult QXXMLPreferenceService::GetString(const wchar_t* key, std::wstring& value) {
    value.clear();
    return ReadItem<PreferenceItemString>(key, [&](const auto& item) { value = item.GetCurrent(); });
}

QXResult QXXMLPreferenceService::GetDefaultString(const wchar_t* key, std::wstring& value) {
    value.clear();
    return ReadItem<PreferenceItemString>(key, [&](const auto& item) { value = item.GetDefault(); });
}

QXResult QXXMLPreferenceService::SetString(const wchar_t* key, const wchar_t* value) {
    std::wstring text = value ? value : L"";
    return WriteItem<PreferenceItemString>(key, text, [&](auto& item) { item.SetCurrent(text); });
}

QXResult QXXMLPreferenceService::GetInteger(const wchar_t* key, std::int32_t& value) {
    // When the key is missing or of another kind, value keeps what the caller put in it, unlike in
    // GetBoolean and GetString, which reset it first.
    return ReadItem<PreferenceItemInteger>(key, [&](const auto& item) { value = item.GetCurrent(); });
}

QXResult QXXMLPreferenceService::GetDefaultInteger(const wchar_t* key, std::int32_t& value) {
    return ReadItem<PreferenceItemInteger>(key, [&](const auto& item) { value = item.GetDefault(); });
}

QXResult QXXMLPreferenceService::SetInteger(const wchar_t* key, std::int32_t value) {
    return WriteItem<PreferenceItemInteger>(key, std::to_wstring(value),
                                            [&](auto& item) { item.SetCurrent(value); });
}

QXResult QXXMLPreferenceService::ReadPassword(const wchar_t* key, const wchar_t* passphrase, bool fromDefault,
                                              std::wstring& value) {
    if (!key || !passphrase)
        return QXResult::NullArgument;
    value.clear();
    std::wstring stored;
    // Only the stored text is copied under the lock; deciphering happens after it is released.
    QXResult found = ReadItem<PreferenceItemPassword>(
        key, [&](const auto& item) { stored = fromDefault ? item.GetDefault() : item.GetCurrent(); });
    // An empty stored text stands for an empty password and returns Ok without using the
    // passphrase, matching SetPassword, which stores an empty value without enciphering it.
    if (found != QXResult::Ok || stored.empty())
        return found;
    if (!DecryptString(passphrase, stored, value)) {
        value.clear();
        return QXResult::Failed;
    }
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetPassword(const wchar_t* key, const wchar_t* passphrase,
                                             std::wstring& value) {
    return ReadPassword(key, passphrase, false, value);
}

QXResult QXXMLPreferenceService::GetDefaultPassword(const wchar_t* key, const wchar_t* passphrase,
                                                    std::wstring& value) {
    return ReadPassword(key, passphrase, true, value);
}

QXResult QXXMLPreferenceService::SetPassword(const wchar_t* key, const wchar_t* passphrase,
                                             const wchar_t* value) {
    if (!key || !passphrase)
        return QXResult::NullArgument;
    // The same answer WriteItem would give, but before any enciphering is done.
    if (!*key)
        return QXResult::NotAvailable;
    // Enciphered before anything is touched: a text that cannot be
    // enciphered is never kept, in clear or as an empty value.
    std::wstring stored;
    if (!IsEmpty(value) && !EncryptString(passphrase, value, stored))
        return QXResult::Failed;
    return WriteItem<PreferenceItemPassword>(key, stored, [&](auto& item) { item.SetCurrent(stored); });
}

QXResult QXXMLPreferenceService::IsDefault(const wchar_t* key, bool& isDefault) {
    isDefault = false;
    return ReadAnyItem(key, [&](const PreferenceItemBase& item) { isDefault = item.IsDefault(); });
}

QXResult QXXMLPreferenceService::RemoveItem(const wchar_t* key) {
    if (!key)
        return QXResult::NullArgument;
    std::unique_lock lock(m_mutex);
    auto it = m_items.find(key);
    // An item with a default cannot be removed and answers False, as a missing key does.
    if (it == m_items.end() || it->second->HasDefault())
        return QXResult::False;
    // Measured before the erase, which destroys both the key and the item.
    m_fileBytes -= ItemFileSize(it->first, *it->second);
    m_items.erase(it);
    ++m_changes;
    ItemsChanged();
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::Exists(const wchar_t* key, bool& exists) {
    exists = false;
    QXResult found = ReadAnyItem(key, [&](const PreferenceItemBase&) { exists = true; });
    // A missing key is a valid answer here, Ok with exists false; a null key still gives
    // NullArgument.
    return found == QXResult::False ? QXResult::Ok : found;
}

QXResult QXXMLPreferenceService::HasDefault(const wchar_t* key, bool& hasDefault) {
    hasDefault = false;
    QXResult found =
        ReadAnyItem(key, [&](const PreferenceItemBase& item) { hasDefault = item.HasDefault(); });
    return found == QXResult::False ? QXResult::Ok : found;
}

QXResult QXXMLPreferenceService::IncrementCounter() {
    ++m_counter;
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::DecrementCounter() {
    --m_counter;
    return QXResult::Ok;
}

// Appends to items without clearing it, so a caller can gather several prefixes. If memory runs
// out, the answer is False and the children added so far stay in the list.
QXResult QXXMLPreferenceService::ListChildren(const wchar_t* prefix, bool defaultsOnly,
                                              QXPreferenceChildItems& items) {
    if (!prefix)
        return QXResult::NullArgument;
    try {
        // The dot keeps similar names apart: "view" matches "view.size" but not "viewer.size".
        // Deeper keys match as well, so "view.size.x" is listed with the name "size.x".
        std::wstring pattern = std::wstring(prefix) + L'.';
        std::shared_lock lock(m_mutex);
        // Keys that begin with the pattern follow each other in key order.
        for (auto it = m_items.lower_bound(pattern);
             it != m_items.end() && it->first.compare(0, pattern.size(), pattern) == 0; ++it) {
            if (defaultsOnly && !it->second->HasDefault())
                continue;
            items.push_back(
                std::make_shared<KZPreferenceChildItem>(it->first, it->first.substr(pattern.size())));
        }
    } catch (const std::bad_alloc&) {
        return QXResult::False;
    }
    return QXResult::Ok;
}

QXResult QXXMLPreferenceService::GetChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) {
    return ListChildren(prefix, false, items);
}

QXResult QXXMLPreferenceService::GetDefaultChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) {
    return ListChildren(prefix, true, items);
}
