#include "platform/SecretService.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.vantile.Glimmerbox.Secret",
        SECRET_SCHEMA_NONE,
        {{"place", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

template <class T> struct GObjectUnref {
    void operator()(T* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// The worker's own main context, so that nothing of the call is dispatched
// on the UI thread's loop.
class OwnContext {
public:
    OwnContext() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~OwnContext() {
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

private:
    GMainContext* m_context;
};

// The Secret Service of the session bus, with a session for moving secrets
// opened; a new proxy for every call, so a keyring daemon that came or went
// since the last call is seen.
class ServiceConnection {
public:
    explicit ServiceConnection(GCancellable* cancellable) {
        GError* error = nullptr;
        m_service.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                 cancellable, &error));
        ErrorPtr openError(error);
        if (openError)
            m_service.reset();
    }

    SecretService* Get() const { return m_service.get(); }

private:
    GObjectPtr<SecretService> m_service;
};

TablePtr Attributes(const std::string& place) {
    TablePtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("place"), g_strdup(place.c_str()));
    return attributes;
}

// Runs `work` on a thread of its own, which is given a cancellable that is
// cancelled when `limit` passes. The caller waits at most `limit` and a short
// grace after the cancel; a call that does not end even then is left to end
// by itself and `late` is the answer.
template <class Result, class Work>
Result WithinLimit(Work work, std::chrono::milliseconds limit, Result late) {
    struct State {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        Result result{};
        GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    };
    auto state = std::make_shared<State>();
    std::thread worker([state, work]() {
        Result result = work(state->cancellable.get());
        std::lock_guard guard(state->lock);
        state->result = std::move(result);
        state->done = true;
        state->ended.notify_all();
    });
    std::unique_lock wait(state->lock);
    if (!state->ended.wait_for(wait, limit, [&] { return state->done; })) {
        g_cancellable_cancel(state->cancellable.get());
        if (!state->ended.wait_for(wait, std::chrono::seconds(1), [&] { return state->done; })) {
            wait.unlock();
            worker.detach();
            return late;
        }
    }
    Result result = std::move(state->result);
    wait.unlock();
    worker.join();
    return result;
}

struct LookUp {
    SecretAnswer answer = SecretAnswer::Unavailable;
    std::string secret;
};

LookUp LookUpNow(const std::string& place, GCancellable* cancellable) {
    OwnContext context;
    ServiceConnection service(cancellable);
    if (!service.Get())
        return {};
    GError* error = nullptr;
    TablePtr attributes = Attributes(place);
    // Locked items are found but not opened: unlocking would prompt.
    GList* items = secret_service_search_sync(service.Get(), Schema(), attributes.get(),
                                              SECRET_SEARCH_LOAD_SECRETS, cancellable, &error);
    ErrorPtr searchError(error);
    if (searchError)
        return {};
    LookUp found{SecretAnswer::Absent, {}};
    for (GList* entry = items; entry; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        if (secret_item_get_locked(item)) {
            found.answer = SecretAnswer::Unavailable;
            continue;
        }
        ValuePtr value(secret_item_get_secret(item));
        const gchar* text = value ? secret_value_get_text(value.get()) : nullptr;
        if (text) {
            found = {SecretAnswer::Found, text};
            break;
        }
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

bool StoreNow(const std::string& place, const std::string& label, const std::string& secret,
              GCancellable* cancellable) {
    OwnContext context;
    ServiceConnection service(cancellable);
    if (!service.Get())
        return false;
    GError* error = nullptr;
    TablePtr attributes = Attributes(place);
    ValuePtr value(secret_value_new(secret.c_str(), -1, "text/plain"));
    const gboolean stored =
        secret_service_store_sync(service.Get(), Schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value.get(), cancellable, &error);
    ErrorPtr storeError(error);
    return stored && !storeError;
}

} // namespace

bool HasSessionBus() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string text = address ? address : "";
    g_free(address);
    // "autolaunch:" would start a bus of its own: that is no desktop session.
    return !text.empty() && text.rfind("autolaunch:", 0) != 0;
}

SecretAnswer LookUpSecret(const std::string& place, std::string& secret, std::chrono::milliseconds limit) {
    if (!HasSessionBus())
        return SecretAnswer::Unavailable;
    LookUp found = WithinLimit<LookUp>(
        [place](GCancellable* cancellable) { return LookUpNow(place, cancellable); }, limit, LookUp{});
    if (found.answer == SecretAnswer::Found)
        secret = found.secret;
    return found.answer;
}

bool StoreSecret(const std::string& place, const std::string& label, const std::string& secret,
                 std::chrono::milliseconds limit) {
    if (!HasSessionBus())
        return false;
    return WithinLimit<bool>(
        [place, label, secret](GCancellable* cancellable) {
            return StoreNow(place, label, secret, cancellable);
        },
        limit, false);
}

} // namespace platform
