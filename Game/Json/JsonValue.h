// JsonValue: the game's own tree of JSON values. A lenient single-pass reader splits a container on
// its top-level commas by counting brackets and reads each piece again, keeps string contents raw
// (no escape decoding) and holds every number as a 32-bit float; the writer mirrors it (no
// escaping), compact or indented. The save records and the cloud merge build and read their stored
// texts with it; it is independent of the engine's JSON serialisation. Any attached thread, one tree
// at a time (the game uses it on the main thread).
#pragma once

#include <string>
#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
// What a value is; stored as its integer.
enum class JsonValueKind : int32_t
{
    Null = 0,
    String = 1,
    Number = 2,
    Object = 3,
    Array = 4,
    Bool = 5,
    Raw = 6, // an unparsed piece of JSON text, written back verbatim
};

class JsonValue : public mr::Object
{
    MR_CLASS(JsonValue, mr::Object)
public:
    using ValueList = System::Collections::Generic::List<mr::Ref<JsonValue>>;
    using KeyList = System::Collections::Generic::List<mr::String>;
    using Fill = System::Action<mr::Ref<JsonValue>>;
    using TextDictionary = System::Collections::Generic::Dictionary<mr::String, mr::String>;
    using NumberDictionary = System::Collections::Generic::Dictionary<mr::String, float>;
    using ValueDictionary = System::Collections::Generic::Dictionary<mr::String, mr::Ref<JsonValue>>;

    // The deepest level the writer writes and the reader reads (the outermost value is level 0):
    // 101 levels. Deeper values are left out when written; deeper containers read as Null.
    static constexpr int32_t kMaxDepth = 100;
    // The maximum depth that means "no limit" (any value below -1 does).
    static constexpr int32_t kNoDepthLimit = -2;

    JsonValueKind kind;
    mr::Ref<ValueList> values; // an array's elements, or an object's values in entry order
    mr::Ref<KeyList> keys;     // an object's names, parallel to values
    mr::String text;           // a string's contents, or a Raw value's text
    float number;
    bool flag;

    // ---- construction: each factory returns a new value; the constructors fill the receiver.
    void ctor() { Base::ctor(); }
    // An Object holding the values under their keys, in the dictionary's enumeration order.
    void ctor(mr::Ref<ValueDictionary> entries);
    // An Array whose values are a copy of the array.
    void ctor(mr::Array<mr::Ref<JsonValue>> items);

    static mr::Ref<JsonValue> Create();
    // Object and Array get empty lists.
    static mr::Ref<JsonValue> Create(JsonValueKind valueKind);
    static mr::Ref<JsonValue> Create(bool value);
    static mr::Ref<JsonValue> Create(float value);
    static mr::Ref<JsonValue> Create(int32_t value);
    static mr::Ref<JsonValue> CreateString(mr::String value);
    static mr::Ref<JsonValue> CreateRaw(mr::String value);
    // A value read from JSON text (JsonValueParse).
    static mr::Ref<JsonValue> Create(mr::String json, int32_t maxDepth = kNoDepthLimit, bool storeRaw = false, bool strict = false);
    // A new Null value handed to the callback, then returned.
    static mr::Ref<JsonValue> Create(mr::Ref<Fill> fill);
    // An Object with one String (or Number) entry per dictionary entry, in enumeration order.
    static mr::Ref<JsonValue> Create(mr::Ref<TextDictionary> entries);
    static mr::Ref<JsonValue> Create(mr::Ref<NumberDictionary> entries);

    // ---- accessors: each setter changes only its field (setting the kind makes no lists).
    JsonValueKind get_Kind() { return kind; }
    void set_Kind(JsonValueKind value) { kind = value; }
    mr::Ref<ValueList> get_Values() { return values; }
    void set_Values(mr::Ref<ValueList> value) { values = value; }
    mr::Ref<KeyList> get_Keys() { return keys; }
    void set_Keys(mr::Ref<KeyList> value) { keys = value; }
    mr::String get_Text() { return text; }
    void set_Text(mr::String value) { text = value; }
    float get_Number() { return number; }
    void set_Number(float value) { number = value; }
    bool get_Flag() { return flag; }
    void set_Flag(bool value) { flag = value; }
    // The number truncated toward zero; NaN gives 0 and values outside the 32-bit range saturate.
    int32_t get_Integer();
    bool get_IsContainer() { return kind == JsonValueKind::Object || kind == JsonValueKind::Array; }
    // Truth test of a reference: present.
    static bool op_Implicit(mr::Ref<JsonValue> value) { return value.ObjectStart() != nullptr; }

    // ---- elements and fields. Missing names and indices outside the list give nothing.
    mr::Ref<JsonValue> GetAt(int32_t index);
    void SetAt(int32_t index, mr::Ref<JsonValue> value);
    // The value of the first key equal to the name (ordinal), for an Object.
    mr::Ref<JsonValue> GetField(mr::String name);
    mr::Ref<JsonValue> get_Item(mr::String name) { return GetField(name); }
    bool HasField(mr::String name);
    // Every name among the keys (an empty list: true); a value without keys: false.
    bool HasFields(mr::Array<mr::String> names);

    // ---- building. An absent value (a null reference) is ignored by Add and AddField.
    // Makes the receiver an Array (keeping an existing value list) and appends.
    void Add(mr::Ref<JsonValue> value);
    // Makes the receiver an Object (an Array's elements get the keys "0", "1", ...) and appends
    // the entry; existing entries of the same name stay.
    void AddField(mr::String name, mr::Ref<JsonValue> value);
    void AddField(mr::String name, bool value) { AddField(name, Create(value)); }
    void AddField(mr::String name, float value) { AddField(name, Create(value)); }
    void AddField(mr::String name, mr::String value) { AddField(name, CreateString(value)); }
    // Removes the entry of that name (its first key and that key's value) and appends the new one,
    // so a replaced entry moves to the end; an absent value only removes.
    void SetField(mr::String name, mr::Ref<JsonValue> value);
    void RemoveField(mr::String name);
    // Appends the other's values and keys, then takes its text, number, flag and kind.
    void Absorb(mr::Ref<JsonValue> other);

    // ---- conversion
    mr::String ToString() override { return Print(false); }
    mr::String ToString(bool pretty) { return Print(pretty); }
    mr::String Print(bool pretty);
    // An Object's String, Number and Bool entries as texts (numbers as the writer writes them,
    // booleans as True and False); other entries are left out with a warning. Not an Object: null.
    mr::Ref<TextDictionary> ToTextDictionary();
    // The typed dictionary the save records ask for: text-to-float, or a text-to-record dictionary
    // registered with RegisterRecordDictionary. Any other type: null.
    static mr::Ref<mr::Object> ToDictionary(mr::Ref<JsonValue> value, mr::Ref<System::Type> requestedType);
    // Each key, in key order, mapped to a record made from the key's field (R has ctor(JsonValue)).
    template <class R>
    static mr::Ref<System::Collections::Generic::Dictionary<mr::String, mr::Ref<R>>> ToRecordDictionary(mr::Ref<JsonValue> value);
    // Makes ToDictionary answer Dictionary<string, R>.
    template <class R>
    static void RegisterRecordDictionary();

    // ---- the reader and the writer
    // Fills target from the text; never reports malformed input (see JsonValue.cpp).
    static void JsonValueParse(mr::Ref<JsonValue> target, mr::String json, int32_t maxDepth, bool storeRaw, bool strict);
    // Appends the value's text; values deeper than kMaxDepth write nothing.
    static void JsonValuePrint(JsonValue* value, int32_t depth, std::u16string& buffer, bool pretty);
    // Appends a number as the writer prints it, and reads a number piece as the reader does (true
    // only for a finite number), for writers and readers of the same texts without a tree.
    static void AppendNumberText(std::u16string& buffer, float value);
    static bool ReadNumberText(std::u16string_view text, float& value);

private:
    using DictionaryMaker = mr::Ref<mr::Object> (*)(mr::Ref<JsonValue>);
    static void AddDictionaryMaker(mr::ManagedClass* dictionaryClass, DictionaryMaker maker);
    void EnsureValues();
    void EnsureKeys();
    int32_t IndexOfKey(mr::String name);
};

template <class R>
mr::Ref<System::Collections::Generic::Dictionary<mr::String, mr::Ref<R>>> JsonValue::ToRecordDictionary(mr::Ref<JsonValue> value)
{
    using Result = System::Collections::Generic::Dictionary<mr::String, mr::Ref<R>>;
    if (!value.ObjectStart() || !value->keys.ObjectStart())
        return nullptr;
    mr::Ref<Result> result = mr::New<Result>();
    mr::Ref<KeyList> names = value->keys;
    for (int32_t i = 0; i < names->get_Count(); ++i)
    {
        const mr::String name = names->get_Item(i);
        result->set_Item(name, mr::New<R>(value->GetField(name)));
    }
    return result;
}

template <class R>
void JsonValue::RegisterRecordDictionary()
{
    AddDictionaryMaker(mr::ClassOf<System::Collections::Generic::Dictionary<mr::String, mr::Ref<R>>>(),
        [](mr::Ref<JsonValue> value) { return mr::Ref<mr::Object>(ToRecordDictionary<R>(value)); });
}
} // namespace Brelloq
