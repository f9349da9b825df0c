/*
 * Keeps typed values as texts in keyed records, and float counters as one entry per device. A
 * typed access finds the record, checks its kind and then parses or replaces the text; a write
 * also marks the store dirty. A counter's Load fetches the entry table, picks this device's entry
 * and sums the rest, set_Value adjusts that one entry in memory, and Save hands the table back and
 * marks the store dirty. Saving or resetting a counter needs its record to exist, which the
 * counter's constructor sees to.
 */
#include "Game/Save/SavedValues.h"

#include <cmath>

#include "Game/Save/SaveValueText.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
// A missing key raises KeyNotFoundException, which IsUnreadableSavedRecordError does not accept;
// TypedSavedValue::Load therefore asks for the record's existence first.
mr::Ref<CloudDataRecord> FindTypedRecord(mr::String key)
{
    mr::Ref<CloudDataRecord> record;
    if (!SaveStore::Current()->records->TryGetValue(key, record))
        mr::Throw<System::Collections::Generic::KeyNotFoundException>(key);
    return record;
}

[[noreturn]] void ThrowKindMismatch(mr::String key, const char16_t* type)
{
    mr::Throw<SavedKindMismatchError>(mr::String::Concat(mr::String::Concat(u"The saved record "_ms, key),
        mr::String::Concat(u" does not hold a "_ms, mr::String::FromUtf16(type, std::char_traits<char16_t>::length(type)))));
}

// The kind is checked before the text is used, so an Int record is not read as a Float even where
// its text would parse. int64_t and DateTime share DataKind::Long, so either can open the other's
// record.
mr::Ref<CloudDataRecord> TypedRecord(mr::String key, DataKind kind, const char16_t* type)
{
    mr::Ref<CloudDataRecord> record = FindTypedRecord(key);
    if (record->meta->kind != kind)
        ThrowKindMismatch(key, type);
    return record;
}

void WriteTypedRecord(mr::String key, DataKind kind, const char16_t* type, mr::String text)
{
    // TypedRecord throws before set_Text runs, so a mismatch leaves the stored text and the dirty
    // flag unchanged.
    TypedRecord(key, kind, type)->set_Text(text);
    SaveStore::SetDirty(true);
}

mr::Ref<CounterRecord> FindCounterRecord(mr::String key)
{
    mr::Ref<CounterRecord> record;
    if (!SaveStore::Current()->counters->TryGetValue(key, record))
        mr::Throw<System::Collections::Generic::KeyNotFoundException>(key);
    return record;
}
} // namespace

bool IsUnreadableSavedRecordError(const mr::MirrakExceptionWrapper& error)
{
    mr::Ref<mr::Object> failure(error.Get());
    return mr::As<SavedKindMismatchError>(failure) || mr::As<System::FormatException>(failure) || mr::As<System::OverflowException>(failure);
}

// Loads and saves share the key list, so a second failure of the same key stays silent even for
// another reason.
void SaveStore::NoteUnreadableRecord(mr::String key, mr::String reason)
{
    if (!S().unreadableWarned)
        S().unreadableWarned = mr::New<SaveKeyList>();
    if (S().unreadableWarned->Contains(key))
        return;
    S().unreadableWarned->Add(key);
    OndrelEngine::Debug::LogWarning(mr::String::Concat(mr::String::Concat(u"The saved record "_ms, key),
        mr::String::Concat(u" cannot be used by its saved value, which keeps its value; the record stays stored: "_ms, reason)));
}

bool SaveStore::GetBool(mr::String key)
{
    // ToBool accepts both stored forms: the word a new record starts with and the 1 or 0 that
    // SetBool writes.
    return SaveValueText::ToBool(TypedRecord(key, DataKind::Bool, u"bool")->get_Text());
}
void SaveStore::SetBool(mr::String key, bool value)
{
    WriteTypedRecord(key, DataKind::Bool, u"bool", SaveValueText::FromBool(value));
}
int32_t SaveStore::GetInt(mr::String key)
{
    return SaveValueText::ToInt(TypedRecord(key, DataKind::Int, u"int")->get_Text());
}
void SaveStore::SetInt(mr::String key, int32_t value)
{
    WriteTypedRecord(key, DataKind::Int, u"int", SaveValueText::FromInt(value));
}
// Does not use TypedRecord: a mismatch yields 0 here, where the other typed reads throw. SetUInt
// still throws on it.
uint32_t SaveStore::GetUInt(mr::String key)
{
    mr::Ref<CloudDataRecord> record = FindTypedRecord(key);
    if (record->meta->kind != DataKind::UInt)
    {
        // Another kind reads 0, as stored data and callers expect; the mismatch is noted once.
        if (!S().uintMismatchWarned)
            S().uintMismatchWarned = mr::New<SaveKeyList>();
        if (!S().uintMismatchWarned->Contains(key))
        {
            S().uintMismatchWarned->Add(key);
            OndrelEngine::Debug::LogWarning(mr::String::Concat(mr::String::Concat(u"The saved record "_ms, key), u" is not a uint; it reads 0"_ms));
        }
        return 0;
    }
    return SaveValueText::ToUInt(record->get_Text());
}
void SaveStore::SetUInt(mr::String key, uint32_t value)
{
    WriteTypedRecord(key, DataKind::UInt, u"uint", SaveValueText::FromUInt(value));
}
float SaveStore::GetFloat(mr::String key)
{
    return SaveValueText::ToFloat(TypedRecord(key, DataKind::Float, u"float")->get_Text());
}
void SaveStore::SetFloat(mr::String key, float value)
{
    WriteTypedRecord(key, DataKind::Float, u"float", SaveValueText::FromFloat(value));
}
double SaveStore::GetDouble(mr::String key)
{
    return SaveValueText::ToDouble(TypedRecord(key, DataKind::Double, u"double")->get_Text());
}
void SaveStore::SetDouble(mr::String key, double value)
{
    WriteTypedRecord(key, DataKind::Double, u"double", SaveValueText::FromDouble(value));
}
mr::String SaveStore::GetText(mr::String key)
{
    return TypedRecord(key, DataKind::Text, u"string")->get_Text();
}
void SaveStore::SetText(mr::String key, mr::String value)
{
    WriteTypedRecord(key, DataKind::Text, u"string", value);
}
int64_t SaveStore::GetLong(mr::String key)
{
    return SaveValueText::ToLong(TypedRecord(key, DataKind::Long, u"long")->get_Text());
}
void SaveStore::SetLong(mr::String key, int64_t value)
{
    WriteTypedRecord(key, DataKind::Long, u"long", SaveValueText::FromInt(value));
}
System::DateTime SaveStore::GetDateTime(mr::String key)
{
    return SaveValueText::ToDateTime(TypedRecord(key, DataKind::Long, u"DateTime")->get_Text());
}
void SaveStore::SetDateTime(mr::String key, System::DateTime value)
{
    WriteTypedRecord(key, DataKind::Long, u"DateTime", SaveValueText::FromDateTime(value));
}
System::Decimal SaveStore::GetDecimal(mr::String key)
{
    return SaveValueText::ToDecimal(TypedRecord(key, DataKind::Decimal, u"decimal")->get_Text());
}
void SaveStore::SetDecimal(mr::String key, System::Decimal value)
{
    WriteTypedRecord(key, DataKind::Decimal, u"decimal", SaveValueText::FromDecimal(value));
}

void SaveStore::EnsureCounterRecord(mr::String key)
{
    mr::Ref<CounterTable> counters = Current()->counters;
    if (counters->ContainsKey(key))
        return;
    counters->set_Item(key, mr::New<CounterRecord>(key));
    SetDirty(true);
}

// Null for a missing record, because SavedCounter::Load can run before the record is made. The
// table is the record's own, so changes to it reach the store without marking it dirty.
mr::Ref<CounterEntryTable> SaveStore::GetCounterEntries(mr::String key)
{
    mr::Ref<CounterRecord> record;
    if (!Current()->counters->TryGetValue(key, record))
        return nullptr;
    return record->entries;
}

void SaveStore::SetCounterEntries(mr::String key, mr::Ref<CounterEntryTable> table)
{
    FindCounterRecord(key)->entries = table;
    SetDirty(true);
}

// Drops the entries of every device. The record gets a new table, so a counter holding the old one
// must load again, as SavedCounter::Reset does.
void SaveStore::ClearCounterEntries(mr::String key)
{
    FindCounterRecord(key)->entries = mr::New<CounterEntryTable>();
    SetDirty(true);
}


// ---- counters

void SavedCounter::ctor(mr::String counterKey, float defaultTo, bool negativeAllowed)
{
    Base::ctor();
    key = counterKey;
    defaultValue = defaultTo;
    allowNegative = negativeAllowed;
    // The store's first load can reach this counter before its record exists and then leaves
    // entries null. The record is made next where missing, and the last Load binds entries to its
    // table.
    SaveStore::Register(key, mr::Ref<ISavedEntry>(this));
    SaveStore::EnsureLoaded();
    SaveStore::EnsureCounterRecord(key);
    Load();
}

void SavedCounter::Load()
{
    entries = SaveStore::GetCounterEntries(key);
    if (!entries)
    {
        own = mr::New<CounterEntry>();
        return;
    }
    const mr::String device = DeviceId();
    // When found, own is the object in the table, so set_Value changes the stored entry directly.
    // A new entry stays outside the table until Save inserts it.
    if (!entries->TryGetValue(device, own))
        own = mr::New<CounterEntry>();
    // set_Value collects decreases in removed as negative amounts, so 10 added and -3 removed
    // count as 7. The sum is a snapshot for set_Value: after another device's entry changes, Load
    // must run again.
    othersTotal = 0.0f;
    for (auto pair : *entries.operator->())
        if (pair.key.View() != device.View())
            othersTotal += pair.value->added + pair.value->removed;
}

void SavedCounter::Save()
{
    if (!entries)
        entries = mr::New<CounterEntryTable>();
    entries->set_Item(DeviceId(), own);
    SaveStore::SetCounterEntries(key, entries);
}

void SavedCounter::Reset()
{
    SaveStore::ClearCounterEntries(key);
    Load();
}

float SavedCounter::SumOfOtherDevices(float CounterEntry::*part)
{
    float total = 0.0f;
    if (!entries)
        return total;
    const mr::String device = DeviceId();
    for (auto pair : *entries.operator->())
        if (pair.key.View() != device.View())
            total += part ? pair.value.get()->*part : pair.value->added + pair.value->removed;
    return total;
}

float SavedCounter::get_Value()
{
    const float sum = own->added + own->removed + defaultValue + SumOfOtherDevices(nullptr);
    if (sum < 0.0f && !allowNegative)
    {
        // Reading can change own. With default 0, own 5 and others -8 the sum is -3; set_Value(0)
        // aims at 8 and adds 3, which brings the sum to 0. The store is not marked dirty until
        // Save.
        set_Value(0.0f);
        return 0.0f;
    }
    return sum;
}

// Finds what this device must contribute. With default 10, others 4 and own 3, a value of 20 gives
// target 16 and d = 16 - 10 - 3 = 3, so own becomes 6 and the sum 20. Where negatives are not
// allowed, a negative value or a NaN counts as 0.
void SavedCounter::set_Value(float value)
{
    const float target = allowNegative || value >= 0.0f ? value - othersTotal : -othersTotal;
    const float d = target - defaultValue - (own->added + own->removed);
    if (d > 0.0f)
        own->added += d;
    else
        own->removed += d;
}

// The default is left out: default, added total and removed total together give the counter's sum.
float SavedCounter::get_AddedTotal()
{
    return own->added + SumOfOtherDevices(&CounterEntry::added);
}

float SavedCounter::get_RemovedTotal()
{
    return own->removed + SumOfOtherDevices(&CounterEntry::removed);
}

mr::String SavedCounter::DeviceId()
{
    mr::String& cached = S().deviceId;
    if (!mr::String::IsNullOrEmpty(cached))
        return cached;
    const mr::String idKey = SaveTexts::DeviceIdKey();
    if (OndrelEngine::PlayerPrefs::HasKey(idKey))
    {
        cached = OndrelEngine::PlayerPrefs::GetString(idKey);
        return cached;
    }
    // Stored at once: if the id were lost, the next one would make this installation's earlier
    // entry count as another device's.
    cached = System::Guid::ToString(System::Guid::NewGuid());
    OndrelEngine::PlayerPrefs::SetString(idKey, cached);
    OndrelEngine::PlayerPrefs::Save();
    return cached;
}

// Casting a float outside the range to int32_t is undefined, so the ends are cut off first.
// 2147483647 becomes 2147483648 as a float, hence >=; the next lower float, 2147483520, still
// fits.
int32_t SavedIntCounter::Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SavedKindMismatchError, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SavedKindMismatchError");
}

// #NAME makes the runtime name follow the C++ name. The fields and virtual methods are described
// on the SavedValue and TypedSavedValue templates.
#define BRELLOQ_DESCRIBE_SAVED_VALUE(NAME)                                   \
    MR_DESCRIBE(Brelloq::NAME, c)                                               \
    {                                                                           \
        c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, #NAME);         \
    }
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedBool)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedDateTime)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedDecimal)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedDouble)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedInt)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedLong)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedText)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedFloat)
BRELLOQ_DESCRIBE_SAVED_VALUE(SavedUInt)
#undef BRELLOQ_DESCRIBE_SAVED_VALUE

MR_DESCRIBE(Brelloq::SavedCounter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SavedCounter");
    c.StaticField("deviceId", &Brelloq::SavedCounter::StaticsStorage().deviceId, mr::Private);
    MR_FIELD(c, entries, mr::Private);
    MR_FIELD(c, own, mr::Private);
    MR_FIELD(c, othersTotal, mr::Private);
    MR_FIELD(c, key, mr::Private);
    MR_FIELD(c, defaultValue, mr::Private);
    MR_FIELD(c, allowNegative, mr::Private);
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_STATIC_METHOD(c, DeviceId, mr::Public);
}

// Adds its constructor; the shared fields and virtual methods are described on SavedCounter.
MR_DESCRIBE(Brelloq::SavedFloatCounter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SavedFloatCounter");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::SavedIntCounter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SavedIntCounter");
    MR_CTOR(c, ctor);
}
