// The typed face of the save store: one saved-value class per kind of stored value, each bound to
// the store's typed read and write of its record (which it creates when the key has none), and the
// counters, whose stored form keeps a separate contribution per device so that two devices that
// both add to a counter offline merge without losing either addition. Main thread.
#pragma once

#include "Game/Save/SavedValue.h"
#include "Game/Save/SaveValueText.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
// A typed read or write found a record of another kind.
class SavedKindMismatchError : public System::InvalidOperationException
{
    MR_CLASS(SavedKindMismatchError, System::InvalidOperationException)
};

// A kind mismatch, or a stored text that does not read as the value's type.
bool IsUnreadableSavedRecordError(const mr::MirrakExceptionWrapper& error);

// The typed record accessors of the store by value type, and the text of a new record.
template <class T>
struct SavedKind;

#define BRELLOQ_SAVED_KIND(T, KIND, NAME, FIRST)                                       \
    template <>                                                                        \
    struct SavedKind<T>                                                                \
    {                                                                                  \
        static constexpr DataKind kKind = DataKind::KIND;                              \
        static T Get(mr::String key) { return SaveStore::Get##NAME(key); }             \
        static void Set(mr::String key, T value) { SaveStore::Set##NAME(key, value); } \
        static mr::String FirstText(T value) { return FIRST(value); }                  \
    };
BRELLOQ_SAVED_KIND(bool, Bool, Bool, SaveValueText::FromBoolWord) // the words until the first write
BRELLOQ_SAVED_KIND(System::DateTime, Long, DateTime, SaveValueText::FromDateTime)
BRELLOQ_SAVED_KIND(System::Decimal, Decimal, Decimal, SaveValueText::FromDecimal)
BRELLOQ_SAVED_KIND(double, Double, Double, SaveValueText::FromDouble)
BRELLOQ_SAVED_KIND(int32_t, Int, Int, SaveValueText::FromInt)
BRELLOQ_SAVED_KIND(int64_t, Long, Long, SaveValueText::FromInt)
BRELLOQ_SAVED_KIND(mr::String, Text, Text, )
BRELLOQ_SAVED_KIND(float, Float, Float, SaveValueText::FromFloat)
BRELLOQ_SAVED_KIND(uint32_t, UInt, UInt, SaveValueText::FromUInt)
#undef BRELLOQ_SAVED_KIND

// The base of the nine typed classes: binds the store's accessors of T and makes the record.
template <class T>
class TypedSavedValue : public SavedValue<T>
{
    MR_CLASS(TypedSavedValue, SavedValue<T>)
public:
    void ctor(mr::String valueKey, MergeMode mode, T initial) { ctor(valueKey, mode, initial, initial); }
    void ctor(mr::String valueKey, MergeMode mode, T initial, T defaultTo)
    {
        SavedValue<T>::ctor(valueKey, mode, initial, defaultTo, &SavedKind<T>::Get, &SavedKind<T>::Set);
        if (!SaveStore::Current()->records->ContainsKey(valueKey))
            SaveStore::PutRecord(valueKey, mr::New<CloudDataRecord>(SavedKind<T>::FirstText(initial), mr::New<RecordMeta>(SavedKind<T>::kKind, mode)));
        this->Load();
    }
    // A key without record (the store's first load runs before the record exists) leaves the
    // value as it is; so does a stored record of another kind or with a text that does not parse
    // (damaged or older saved data), noted once, so that such a record never stops a load.
    void Load() override
    {
        if (!SaveStore::Current()->records->ContainsKey(this->key))
            return;
        try
        {
            SavedValue<T>::Load();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (!IsUnreadableSavedRecordError(e))
                throw;
            SaveStore::NoteUnreadableRecord(this->key, e.Get()->get_Message());
        }
    }
    // A stored record of another kind is left as it is (noted once), so that it is not lost and
    // does not stop every later save of the whole set.
    void Save() override
    {
        try
        {
            SavedValue<T>::Save();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (!mr::As<SavedKindMismatchError>(mr::Ref<mr::Object>(e.Get())))
                throw;
            SaveStore::NoteUnreadableRecord(this->key, e.Get()->get_Message());
        }
    }
};

#define BRELLOQ_SAVED_VALUE_CLASS(NAME, T)                   \
    class NAME : public TypedSavedValue<T>                   \
    {                                                        \
        MR_CLASS(NAME, TypedSavedValue<T>)                   \
    public:                                                  \
        using TypedSavedValue<T>::ctor;                      \
    };
BRELLOQ_SAVED_VALUE_CLASS(SavedBool, bool)
BRELLOQ_SAVED_VALUE_CLASS(SavedDateTime, System::DateTime)
BRELLOQ_SAVED_VALUE_CLASS(SavedDecimal, System::Decimal)
BRELLOQ_SAVED_VALUE_CLASS(SavedDouble, double)
BRELLOQ_SAVED_VALUE_CLASS(SavedInt, int32_t)
BRELLOQ_SAVED_VALUE_CLASS(SavedLong, int64_t)
BRELLOQ_SAVED_VALUE_CLASS(SavedText, mr::String)
BRELLOQ_SAVED_VALUE_CLASS(SavedFloat, float)
BRELLOQ_SAVED_VALUE_CLASS(SavedUInt, uint32_t)
#undef BRELLOQ_SAVED_VALUE_CLASS

// A float summed over per-device contributions.
class SavedCounter : public ISavedEntry
{
    MR_CLASS(SavedCounter, ISavedEntry)
public:
    struct Statics
    {
        mr::String deviceId;
    };
    MR_STATICS(Statics)
public:
    mr::Ref<CounterEntryTable> entries; // after a load: the very table of the stored record
    mr::Ref<CounterEntry> own;
    float othersTotal = 0.0f;
    mr::String key;
    float defaultValue = 0.0f;
    bool allowNegative = false;

    void ctor(mr::String counterKey, float defaultTo, bool negativeAllowed);

    mr::String get_Key() { return key; }
    void set_Key(mr::String text) { key = text; }
    float get_Default() { return defaultValue; }
    void set_Default(float value) { defaultValue = value; }
    bool get_AllowNegative() { return allowNegative; }
    void set_AllowNegative(bool value) { allowNegative = value; }
    mr::Ref<CounterEntryTable> get_Entries() { return entries; }
    mr::Ref<CounterEntry> get_Own() { return own; }

    // Default + every device's contribution; a negative sum where negatives are not allowed
    // reads 0 and repairs this device's entry to make it so.
    float get_Value();
    void set_Value(float value);
    float get_AddedTotal();
    float get_RemovedTotal();

    void Save() override;
    void Load() override;
    void Reset() override;

    // This installation's id: made once, kept in the preferences store.
    static mr::String DeviceId();

private:
    // Over the entries of other devices: one part of each entry, or (null) their whole values.
    float SumOfOtherDevices(float CounterEntry::*part);
};

class SavedFloatCounter : public SavedCounter
{
    MR_CLASS(SavedFloatCounter, SavedCounter)
public:
    void ctor(mr::String counterKey, float defaultTo, bool negativeAllowed) { SavedCounter::ctor(counterKey, defaultTo, negativeAllowed); }
};

class SavedIntCounter : public SavedCounter
{
    MR_CLASS(SavedIntCounter, SavedCounter)
public:
    void ctor(mr::String counterKey, int32_t defaultTo, bool negativeAllowed)
    {
        SavedCounter::ctor(counterKey, static_cast<float>(defaultTo), negativeAllowed);
    }
    // The float forms truncated toward zero.
    int32_t get_IntValue() { return Truncate(get_Value()); }
    void set_IntValue(int32_t value) { set_Value(static_cast<float>(value)); }
    int32_t get_IntAddedTotal() { return Truncate(get_AddedTotal()); }
    int32_t get_IntRemovedTotal() { return Truncate(get_RemovedTotal()); }
    int32_t get_IntDefault() { return Truncate(get_Default()); }

private:
    static int32_t Truncate(float value);
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::TypedSavedValue<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TypedSavedValue`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_METHOD(c, Load, mr::Public).Virtual();
}
