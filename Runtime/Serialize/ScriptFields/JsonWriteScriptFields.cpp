// The script-field table of JSON writing: each field becomes one member of the object being
// written, named like the field, in command order. Missing values are written, never skipped: a
// null string as "", a null array or List as [], a null reference as instance id 0, a null engine
// value as its default, a null nested class object as a new default object (stored in the field).
#include <cstring>

#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/ScriptFields/JsonScriptFieldForms.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"

namespace JsonWriteScriptFields
{
namespace J = JsonScriptFieldForms;
using JW = JsonWriteTransfer;

// References: both halves carry the internal and object-reference meta flags.
constexpr TransferMetaFlags kReferenceMemberFlags = kMetaObjectReference | kMetaInternalField;

void WriteScriptString(JW& transfer, ScriptingObjectPtr string, const char* name)
{
    const core::string text = Scripting::StringToCoreString(reinterpret_cast<ScriptingStringPtr>(string));
    transfer.WriteString(text.c_str(), text.size(), name);
}

// {"m_FileID", "m_PathID"}: the local identifier under persistent references, else the id itself.
void WriteScriptReference(JW& transfer, ScriptingObjectPtr wrapper, const char* name, TransferMetaFlags metaFlags)
{
    const int32_t instanceID = GetScriptReferenceInstanceID(wrapper);
    LocalSerializedObjectIdentifier identifier;
    if (transfer.NeedsInstanceIDRemapping())
        InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
    else
        identifier.localSerializedFileIndex = instanceID;
    transfer.WriteMember(name, metaFlags, [&](JsonValue&) {
        transfer.Transfer(identifier.localSerializedFileIndex, "m_FileID", kReferenceMemberFlags);
        transfer.Transfer(identifier.localIdentifierInFile, "m_PathID", kReferenceMemberFlags);
    });
}

template <class T>
void WriteNativeValue(JW& transfer, T& value, const char* name, TransferMetaFlags metaFlags)
{
    decltype(auto) form = J::FormOf<T>::Make(value);
    transfer.Transfer(form, name, metaFlags);
}

// A JSON array member filled by write(i) for each of the slot's elements.
template <class WriteElement>
void WriteArrayMember(JW& transfer, const ScriptFieldDescriptor& descriptor, const ScriptArraySlot& slot, WriteElement writeElement)
{
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    transfer.WriteMember(descriptor.name, descriptor.metaFlags, [&](JsonValue& array) {
        array.SetArray();
        for (int32_t i = 0; i < count; ++i)
            writeElement(static_cast<size_t>(i));
    });
}

struct Ops
{
    template <class T>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        T scratch{};
        T* value = context.instance.base != nullptr ? static_cast<T*>(context.instance.FieldAddress(descriptor.offset)) : &scratch;
        WriteNativeValue(context.Transfer<JW>(), *value, descriptor.name, descriptor.metaFlags);
    }

    template <class T>
    static void Array(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        // Elements of another layout than the native value are not read (written as []).
        ScriptArraySlot slot = *context.arraySlot;
        if (GetScriptArrayElementSize(descriptor.valueClass) != sizeof(T))
            slot.count = 0;
        WriteArrayMember(transfer, descriptor, slot, [&](size_t i) {
            WriteNativeValue(transfer, *static_cast<T*>(Scripting::GetArrayElementAddress(slot.array, i, sizeof(T))), CommonString::k_data, 0);
        });
    }

    // The buffer's elements in place: as many as its size holds.
    template <class T>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const int32_t valueSize = Scripting::GetClassValueSize(descriptor.typeClass);
        const size_t capacity = valueSize > 0 ? static_cast<size_t>(valueSize) / sizeof(T) : 0;
        const char* data = context.instance.base != nullptr ? static_cast<const char*>(context.instance.FieldAddress(descriptor.offset)) : nullptr;
        transfer.WriteMember(descriptor.name, descriptor.metaFlags, [&](JsonValue& array) {
            array.SetArray();
            for (size_t i = 0; i < capacity; ++i)
            {
                T value{};
                if (data != nullptr)
                    std::memcpy(&value, data + i * sizeof(T), sizeof(T));
                transfer.Transfer(value, CommonString::k_data);
            }
        });
    }

    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const core::string text = Scripting::StringToCoreString(reinterpret_cast<ScriptingStringPtr>(ReadScriptObjectField(context.instance, descriptor.offset)));
        transfer.WriteString(text.c_str(), text.size(), descriptor.name, descriptor.metaFlags);
    }

    static void StringArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const ScriptArraySlot& slot = *context.arraySlot;
        WriteArrayMember(transfer, descriptor, slot,
            [&](size_t i) { WriteScriptString(transfer, *Scripting::GetArrayElementPtr(slot.array, i), CommonString::k_data); });
    }

    // Written from a copy of the native value; a null field as a new default object would be
    // (that object is not stored).
    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        ScriptingObjectPtr object = ReadScriptObjectField(context.instance, descriptor.offset);
        if (object == nullptr)
            object = NewScriptFieldObject(descriptor.typeClass);
        T value;
        if (const T* native = GetScriptWrappedValue<T>(object))
            value = *native;
        WriteNativeValue(context.Transfer<JW>(), value, descriptor.name, descriptor.metaFlags);
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const ScriptArraySlot& slot = *context.arraySlot;
        WriteArrayMember(transfer, descriptor, slot, [&](size_t i) {
            T value;
            if (const T* native = GetScriptWrappedValue<T>(*Scripting::GetArrayElementPtr(slot.array, i)))
                value = *native;
            WriteNativeValue(transfer, value, CommonString::k_data, 0);
        });
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        WriteScriptReference(context.Transfer<JW>(), ReadScriptObjectField(context.instance, descriptor.offset), descriptor.name, descriptor.metaFlags);
    }

    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const ScriptArraySlot& slot = *context.arraySlot;
        WriteArrayMember(transfer, descriptor, slot,
            [&](size_t i) { WriteScriptReference(transfer, *Scripting::GetArrayElementPtr(slot.array, i), CommonString::k_data, 0); });
    }

    // A null class field gets a new default object, stored in the field, before its fields are written.
    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        transfer.WriteMember(descriptor.name, descriptor.metaFlags, [&](JsonValue&) { RunScriptFieldCursor(sub, nested, context.transfer); });
    }

    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JW& transfer = context.Transfer<JW>();
        ScriptArraySlot& slot = *context.arraySlot;
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        ScriptArrayElementIterator elements;
        elements.Init(slot, descriptor.valueClass, sub);
        WriteArrayMember(transfer, descriptor, slot, [&](size_t i) {
            const ScriptFieldInstance element = elements.SetupElement(static_cast<int32_t>(i));
            transfer.WriteMember(CommonString::k_data, 0, [&](JsonValue&) { RunScriptFieldCursor(elements.Cursor(), element, context.transfer); });
        });
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        WriteScriptArrayField(descriptor, context);
    }

    // Only before-serialize runs, before the fields, and not when callbacks are off.
    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        InvokeScriptFieldCallbackOfPass(descriptor, context, context.Transfer<JW>().GetFlags(), true);
    }
};
} // namespace JsonWriteScriptFields

void SetupJsonWriteHandlerTable(ScriptFieldHandlerTable& table)
{
    FillNamedScriptFieldTable<JsonWriteScriptFields::Ops>(table);
}
