// SaveStore: the player's saved progress as one data set: named records (a value kept as text with
// the kind of value and the rule by which two versions of it merge) and named counters summed over
// per-device contributions. The data set lives in the preferences store as base64 of its compact
// JSON text (plain JSON text also reads), and the store is the registry through which every saved
// value and counter is loaded, saved and reset, and the place where cloud data is merged in.
// Texts are escaped in the stored form so that quotes and backslashes survive a round trip.
// Main thread only.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Json/JsonValue.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace Brelloq
{
// How a record's text is read.
enum class DataKind : int16_t
{
    Bool = 0,
    Double = 1,
    Float = 2,
    Int = 3,
    Text = 4,
    UInt = 5,
    Long = 6, // also date-times, in their 64-bit binary form
    Decimal = 7,
};

// Which of two versions of a record survives a merge.
enum class MergeMode : int16_t
{
    KeepNewest = 0,
    KeepHighest = 1,
    KeepLowest = 2,
};

using SaveKeyList = System::Collections::Generic::List<mr::String>;

// The texts of the stored form and the preferences keys.
struct SaveTexts
{
    static mr::String SaveKey(); // holds neither "|" nor ".", which the cloud message uses
    static mr::String UnreadableKey(); // the save key + ".unreadable"
    static mr::String DeviceIdKey();
};

// A save-store text with '"' and '\' escaped, and back. Unescaping leaves every other backslash
// sequence as it is, so stored texts written before escaping read as they did.
mr::String EscapeSaveText(mr::String text);
mr::String UnescapeSaveText(mr::String text);

class RecordMeta : public mr::Object
{
    MR_CLASS(RecordMeta, mr::Object)
public:
    DataKind kind = DataKind::Bool;
    MergeMode mode = MergeMode::KeepNewest;
    System::DateTime timestamp;

    void ctor() { Base::ctor(); }
    // A new record's meta: KeepNewest starts at 2014-06-30 00:00 (unspecified), others at tick 0.
    void ctor(DataKind dataKind, MergeMode mergeMode);

    DataKind get_Kind() { return kind; }
    void set_Kind(DataKind value) { kind = value; }
    MergeMode get_Mode() { return mode; }
    void set_Mode(MergeMode value) { mode = value; }
    System::DateTime get_Timestamp() { return timestamp; }
    void set_Timestamp(System::DateTime value) { timestamp = value; }

    // Kinds and modes equal, and in KeepNewest the same tick count.
    using mr::Object::Equals;
    bool Equals(mr::Ref<RecordMeta> other);
    mr::String ToString() override;

    mr::Ref<JsonValue> ToJson();
    static mr::Ref<RecordMeta> FromJson(mr::Ref<JsonValue> json);
};

class CloudDataRecord : public mr::Object
{
    MR_CLASS(CloudDataRecord, mr::Object)
public:
    mr::String text; // may be missing
    mr::Ref<RecordMeta> meta;

    void ctor() { Base::ctor(); }
    void ctor(mr::String value, mr::Ref<RecordMeta> recordMeta);

    // A missing text reads as (and becomes) the empty text.
    mr::String get_Text();
    // Stores the text; in KeepNewest the timestamp moves to now, but only when the text changed, so
    // a device that merely saves later does not win the next merge with an old value.
    void set_Text(mr::String value);
    mr::Ref<RecordMeta> get_Meta() { return meta; }
    void set_Meta(mr::Ref<RecordMeta> value) { meta = value; }

    // Texts equal (ordinal, two missing texts equal) and metas equal.
    using mr::Object::Equals;
    bool Equals(mr::Ref<CloudDataRecord> other);
    mr::String ToString() override;

    mr::Ref<JsonValue> ToJson();
    static mr::Ref<CloudDataRecord> FromJson(mr::Ref<JsonValue> json);
};

// One device's contribution to a counter: its increases and (zero or negative) decreases.
class CounterEntry : public mr::Object
{
    MR_CLASS(CounterEntry, mr::Object)
public:
    float added = 0.0f;
    float removed = 0.0f;

    void ctor() { Base::ctor(); }
    void ctor(float addedSum, float removedSum);
    void ctor(float value);

    float get_Added() { return added; }
    void set_Added(float value) { added = value; }
    float get_Removed() { return removed; }
    void set_Removed(float value) { removed = value; }
    float get_Value() { return added + removed; }
    // The difference to the current value goes into Added when positive, else into Removed.
    void set_Value(float value);

    mr::Ref<JsonValue> ToJson();
    static mr::Ref<CounterEntry> FromJson(mr::Ref<JsonValue> json);
};

using CounterEntryTable = System::Collections::Generic::Dictionary<mr::String, mr::Ref<CounterEntry>>;

class CounterRecord : public mr::Object
{
    MR_CLASS(CounterRecord, mr::Object)
public:
    mr::Ref<CounterEntryTable> entries;
    mr::String id;

    void ctor();
    void ctor(mr::String counterId);

    mr::Ref<CounterEntryTable> get_Entries() { return entries; }
    void set_Entries(mr::Ref<CounterEntryTable> value) { entries = value; }
    mr::String get_Id() { return id; }
    void set_Id(mr::String value) { id = value; }

    // Takes the incoming record's larger Added and smaller Removed of each device, and devices
    // this record lacks; true when this record changed. A different id: an error, no change.
    bool MergeFrom(mr::Ref<CounterRecord> incoming);

    mr::Ref<JsonValue> ToJson();
    static mr::Ref<CounterRecord> FromJson(mr::Ref<JsonValue> json);
};

using RecordTable = System::Collections::Generic::Dictionary<mr::String, mr::Ref<CloudDataRecord>>;
using CounterTable = System::Collections::Generic::Dictionary<mr::String, mr::Ref<CounterRecord>>;

class SaveDataSet : public mr::Object
{
    MR_CLASS(SaveDataSet, mr::Object)
public:
    mr::Ref<RecordTable> records;
    mr::Ref<CounterTable> counters;
    bool isDirty = false; // not stored

    void ctor();

    mr::Ref<RecordTable> get_Records() { return records; }
    void set_Records(mr::Ref<RecordTable> value) { records = value; }
    mr::Ref<CounterTable> get_Counters() { return counters; }
    void set_Counters(mr::Ref<CounterTable> value) { counters = value; }
    bool get_IsDirty() { return isDirty; }
    void set_IsDirty(bool value) { isDirty = value; }

    // Missing or empty text: two empty tables. A text that is not a data set raises
    // SaveFormatException naming the form that lacks a field.
    static mr::Ref<SaveDataSet> FromText(mr::String text);
    mr::Ref<JsonValue> ToJson();
    // The compact text of ToJson, written straight from the set (no tree is built).
    mr::String ToText();

    // Merges the incoming set into this one; the keys that changed, records first.
    mr::Ref<SaveKeyList> Merge(mr::Ref<SaveDataSet> incoming);
};

// A stored text that is not a data set.
class SaveFormatException : public System::FormatException
{
    MR_CLASS(SaveFormatException, System::FormatException)
};

// The rule of which of two versions of a record survives.
class RecordMerge : public mr::Object
{
    MR_CLASS(RecordMerge, mr::Object)
public:
    // One of the two objects; ties go to the incoming one. Differing modes or kinds keep the local
    // record with a warning. A number text that does not read raises FormatException.
    static mr::Ref<CloudDataRecord> Pick(mr::Ref<CloudDataRecord> local, mr::Ref<CloudDataRecord> incoming);
};

// What the store's registry drives: write into the data set, read from it, restore the default.
class ISavedEntry : public mr::Object
{
    MR_CLASS(ISavedEntry, mr::Object)
public:
    void ctor() { Base::ctor(); }
    virtual void Save() {}
    virtual void Load() {}
    virtual void Reset() {}
};

using SaveRegistry = System::Collections::Generic::Dictionary<mr::String, mr::Ref<ISavedEntry>>;

class SaveStore : public mr::Object
{
    MR_CLASS(SaveStore, mr::Object)
public:
    struct Statics
    {
        mr::Ref<SaveRegistry> registry;
        mr::Ref<SaveDataSet> current;
        bool loaded;
        mr::Ref<SaveKeyList> uintMismatchWarned; // keys whose GetUInt met another kind
        mr::Ref<SaveKeyList> unreadableWarned; // keys whose saved value's record did not read
    };
    MR_STATICS(Statics)
public:
    static mr::Ref<SaveRegistry> Registry();
    // The entry replaces any earlier one of the same key.
    static void Register(mr::String key, mr::Ref<ISavedEntry> entry);
    static void EnsureLoaded();
    static mr::Ref<SaveKeyList> LoadFromPreferences();
    static void LoadAll();
    static void SaveAll();
    static mr::Ref<SaveKeyList> ResetAll();
    static void DeleteAll();
    static void DeleteStoredCopies();
    static mr::Ref<SaveKeyList> RemoveUnregistered();
    static bool Delete(mr::String key);
    static mr::Ref<SaveKeyList> AllKeys();
    static bool IsDirty();
    static void SetDirty(bool value);
    static mr::String ToJsonText();
    static bool LooksLikeJson(mr::String text);
    static void PutRecord(mr::String key, mr::Ref<CloudDataRecord> record);
    static void InstallEmpty();
    static mr::Ref<SaveKeyList> MergeIncoming(mr::String text);
    static mr::Ref<SaveKeyList> ReplaceWithIncoming(mr::String text);

    // The typed record accessors: a key without record raises KeyNotFoundException, a record of
    // another kind SavedKindMismatchError (GetUInt instead reads 0, with one warning per key), a
    // text that does not read the value type's format error. A setter marks the set dirty.
    static bool GetBool(mr::String key);
    static void SetBool(mr::String key, bool value);
    static int32_t GetInt(mr::String key);
    static void SetInt(mr::String key, int32_t value);
    static uint32_t GetUInt(mr::String key);
    static void SetUInt(mr::String key, uint32_t value);
    static float GetFloat(mr::String key);
    static void SetFloat(mr::String key, float value);
    static double GetDouble(mr::String key);
    static void SetDouble(mr::String key, double value);
    static mr::String GetText(mr::String key);
    static void SetText(mr::String key, mr::String value);
    static int64_t GetLong(mr::String key);
    static void SetLong(mr::String key, int64_t value);
    static System::DateTime GetDateTime(mr::String key);
    static void SetDateTime(mr::String key, System::DateTime value);
    static System::Decimal GetDecimal(mr::String key);
    static void SetDecimal(mr::String key, System::Decimal value);

    // The counter records.
    static void EnsureCounterRecord(mr::String key);
    static mr::Ref<CounterEntryTable> GetCounterEntries(mr::String key);
    static void SetCounterEntries(mr::String key, mr::Ref<CounterEntryTable> table);
    static void ClearCounterEntries(mr::String key);

    // One warning for a key whose stored record a saved value cannot read or write (another kind,
    // or a text that does not parse): the value keeps what it holds and the record stays stored.
    static void NoteUnreadableRecord(mr::String key, mr::String reason);

    // The current data set; an empty one is installed when there is none yet, so no operation
    // fails on a missing set.
    static mr::Ref<SaveDataSet> Current();
    // The cloud store's delete of the save key; empty until the cloud bridge installs one.
    using CloudDelete = bool (*)(mr::String key);
    static inline CloudDelete cloudDelete = nullptr;
};
} // namespace Brelloq
