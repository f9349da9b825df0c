// RecordJson: the JSON forms of the save data's record tables: an Object of each record's own
// JSON form under its key, or an Array of them in order. Records implement IJsonRecord. Main
// thread.
#pragma once

#include "Game/Json/JsonValue.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
// A save record's own JSON form.
class IJsonRecord : public virtual mr::Interface
{
public:
    virtual mr::Ref<JsonValue> ToJson() = 0;
};

class RecordJson : public mr::Object
{
    MR_CLASS(RecordJson, mr::Object)
public:
    template <class R>
    using RecordDictionary = System::Collections::Generic::Dictionary<mr::String, mr::Ref<R>>;

    // An Object with each record's JSON form under its key, in enumeration order. A missing
    // dictionary (or record) raises NullReferenceException.
    template <class R>
        requires std::is_base_of_v<IJsonRecord, R>
    static mr::Ref<JsonValue> FromDictionary(mr::Ref<RecordDictionary<R>> records)
    {
        mr::Ref<RecordDictionary<R>> prepared = records; // the per-type preparation passes it through
        mr::Ref<JsonValue::ValueDictionary> entries = mr::New<JsonValue::ValueDictionary>();
        for (auto entry : *prepared.operator->())
            entries->Add(entry.key, entry.value->ToJson());
        return mr::New<JsonValue>(entries);
    }

    // An Array of the records' JSON forms in enumeration order. A missing collection raises
    // NullReferenceException.
    template <class R>
        requires std::is_base_of_v<IJsonRecord, R>
    static mr::Ref<JsonValue> FromCollection(mr::Ref<System::Collections::Generic::IEnumerable<mr::Ref<R>>> records)
    {
        mr::Ref<JsonValue::ValueList> values = mr::New<JsonValue::ValueList>();
        for (mr::Ref<R> record : mr::Foreach(records))
            values->Add(record->ToJson());
        return mr::New<JsonValue>(values->ToArray());
    }
};
} // namespace Brelloq
