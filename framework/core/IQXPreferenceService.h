#pragma once

#include "framework/core/IQXService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The kind of a preference item, with its code in the preference files'
// order: boolean 0, integer 1, string 2, password 3.
enum class QXPreferenceKind : int {
    Boolean = 0,
    Integer = 1,
    String = 2,
    Password = 3,
};

// One item found below a key prefix: its full key and its name (the key
// without the prefix and its point; the name may itself hold points).
class IQXPreferenceChildItem : public IQXObject {
public:
    virtual QXResult GetKey(std::wstring& key) = 0;
    virtual QXResult GetName(std::wstring& name) = 0;
};

using QXPreferenceChildItems = std::vector<std::shared_ptr<IQXPreferenceChildItem>>;

// Typed settings addressed by dotted keys ("glimmerBox.qxPhotoSlideshow.interval").
//
// Keys are zero-terminated and compared exactly. Every operation that takes a
// key gives NullArgument for a null key, except the writes, which give
// NotAvailable for a null or empty key. Reads of an absent key, or of an item
// of another kind, give False with the out value emptied (text), false
// (bool) or unchanged (integer); writes to an item of another kind give
// NotAvailable and change nothing. A write of an absent key makes a new item
// of the write's kind, without default or description.
//
// Reads may come from any thread; writes come from the UI thread. Changes
// live in memory until Save writes the user's file.
class IQXPreferenceService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXPreferenceService";

    virtual QXResult GetCount(unsigned& count) = 0;
    // The key and kind of the item at `index` in key order; InvalidArgument
    // when index is not below the count (kind Boolean, key untouched).
    virtual QXResult GetItemAt(unsigned index, std::wstring& key, QXPreferenceKind& kind) = 0;

    // False for an absent key. SetDescription of an absent key makes a
    // string item first; NotAvailable for a null or empty key or a null
    // description.
    virtual QXResult GetDescription(const wchar_t* key, std::wstring& description) = 0;
    virtual QXResult SetDescription(const wchar_t* key, const wchar_t* description) = 0;

    virtual QXResult GetBoolean(const wchar_t* key, bool& value) = 0;
    // The default value; false when the item has none.
    virtual QXResult GetDefaultBoolean(const wchar_t* key, bool& value) = 0;
    virtual QXResult SetBoolean(const wchar_t* key, bool value) = 0;

    virtual QXResult GetString(const wchar_t* key, std::wstring& value) = 0;
    virtual QXResult GetDefaultString(const wchar_t* key, std::wstring& value) = 0;
    // A null text counts as empty.
    virtual QXResult SetString(const wchar_t* key, const wchar_t* value) = 0;

    virtual QXResult GetInteger(const wchar_t* key, std::int32_t& value) = 0;
    // The default value; 0 when the item has none.
    virtual QXResult GetDefaultInteger(const wchar_t* key, std::int32_t& value) = 0;
    virtual QXResult SetInteger(const wchar_t* key, std::int32_t value) = 0;

    // Password items hold only the enciphered stored form (see
    // QXAtRestCipher.h); these operations encipher and decipher with the
    // caller's passphrase. NullArgument for a null key or passphrase. A
    // stored form that does not decipher with the passphrase (damaged, or
    // another passphrase) gives Failed with an empty out.
    virtual QXResult GetPassword(const wchar_t* key, const wchar_t* passphrase, std::wstring& value) = 0;
    virtual QXResult GetDefaultPassword(const wchar_t* key, const wchar_t* passphrase,
                                        std::wstring& value) = 0;
    // A null or empty text stores the empty form. When the text cannot be
    // enciphered the result is Failed and nothing is stored or made.
    virtual QXResult SetPassword(const wchar_t* key, const wchar_t* passphrase, const wchar_t* value) = 0;

    // Whether the item has a default equal to its current value; False for
    // an absent key.
    virtual QXResult IsDefault(const wchar_t* key, bool& isDefault) = 0;
    // Removes an item without default; False for an absent key or an item
    // that has a default (those come from the default files).
    virtual QXResult RemoveItem(const wchar_t* key) = 0;
    virtual QXResult Exists(const wchar_t* key, bool& exists) = 0;
    // Ok also for an absent key (out false).
    virtual QXResult HasDefault(const wchar_t* key, bool& hasDefault) = 0;

    virtual QXResult IncrementCounter() = 0;
    virtual QXResult DecrementCounter() = 0;

    // Appends, in key order, one child item for every key that begins with
    // the prefix and a point; the vector is not cleared. Failed when a child
    // item cannot be made.
    virtual QXResult GetChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) = 0;
    // The same, only items that have a default.
    virtual QXResult GetDefaultChildItems(const wchar_t* prefix, QXPreferenceChildItems& items) = 0;

    // Whether this run created the user's preference file.
    virtual QXResult WasUserFileCreated(bool& created) = 0;
    // Writes the user's preference file (every item whose value differs
    // from its default, and every item without default). Ok when the whole
    // file reached the disk; Failed when the write failed (the previous
    // file is then left as it was); NotAvailable when the user's file was
    // never read, so there is nothing safe to write over.
    virtual QXResult Save() = 0;
};

QXResult GetPreferenceService(std::shared_ptr<IQXPreferenceService>& service);

// One call on the registered preference service; NotAvailable without one.
QXResult GetPreferenceBoolean(const wchar_t* key, bool& value);
QXResult SetPreferenceBoolean(const wchar_t* key, bool value);
QXResult GetPreferenceString(const wchar_t* key, std::wstring& value);
QXResult SetPreferenceString(const wchar_t* key, const wchar_t* value);
QXResult GetPreferenceInteger(const wchar_t* key, std::int32_t& value);
QXResult SetPreferenceInteger(const wchar_t* key, std::int32_t value);
// Whether the user ever stored the touch-UI choice.
QXResult HasTouchUIPreference(bool& exists);
