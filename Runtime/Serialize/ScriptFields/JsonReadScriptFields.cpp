// The script-field table of JSON reading: each field finds its member by name in the current JSON
// object and is written in place, converted from whatever value stands there; an absent member
// leaves the field as it was. Arrays are read into a temporary and copied into the managed array,
// which is kept when its length is unchanged. Objects are created where the JSON asks for them:
// nested class fields and elements, and engine-class fields whose member was found.
#include <cstring>

#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/ScriptFields/JsonScriptFieldForms.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"

namespace JsonReadScriptFields
{
namespace J = JsonScriptFieldForms;
using JR = JsonReadTransfer;

constexpr const char* kGenericElementTypeName = "Generic Mono";
constexpr const char* kReferenceTypeName = "PPtr<$>";
constexpr TransferMetaFlags kReferenceMemberFlags = kMetaObjectReference | kMetaInternalField;

// Reads the members of one value through its JSON form from the current node.
template <class T>
void ReadNativeMembers(JR& transfer, T& value)
{
    decltype(auto) form = J::FormOf<T>::Make(value);
    transfer.ReadValueMembers(form);
}

// The array member (type name "vector") into `values`: null gives no elements, a node neither
// array nor null logs and gives none, an array one value-initialised element per node, each
// read by readElement(element, node). False when the member is absent.
template <class T, class ReadElement>
bool ReadArrayMember(JR& transfer, const ScriptFieldDescriptor& descriptor, const char* elementTypeName, dynamic_array<T>& values,
    ReadElement readElement)
{
    return transfer.ReadMember(descriptor.name, CommonString::k_vector, descriptor.metaFlags, [&](const JsonValue& node) {
        if (node.IsNull())
            return;
        if (!node.IsArray())
        {
            LogUnexpectedJsonNodeType();
            return;
        }
        values.resize_initialized(node.Size(), T{});
        transfer.ReadElements(node, elementTypeName, [&](uint32_t k, const JsonValue& element) { readElement(values[k], element); });
    });
}

// One reference object: (file id, path id) mapped under persistent references, else the file id
// itself; a missing member counts as 0.
int32_t ReadScriptReferenceMembers(JR& transfer)
{
    LocalSerializedObjectIdentifier identifier;
    transfer.Transfer(identifier.localSerializedFileIndex, "m_FileID", kReferenceMemberFlags);
    transfer.Transfer(identifier.localIdentifierInFile, "m_PathID", kReferenceMemberFlags);
    if (transfer.NeedsInstanceIDRemapping())
        return LocalSerializedObjectIdentifierToInstanceID(identifier);
    return identifier.localSerializedFileIndex;
}

struct Ops
{
    template <class T>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        if (context.instance.base == nullptr)
            return;
        T& value = *static_cast<T*>(context.instance.FieldAddress(descriptor.offset));
        JR& transfer = context.Transfer<JR>();
        if constexpr (std::is_arithmetic_v<T>)
            transfer.Transfer(value, descriptor.name, descriptor.metaFlags);
        else
            transfer.ReadMember(descriptor.name, J::TypeName<T>(), descriptor.metaFlags, [&](const JsonValue&) { ReadNativeMembers(transfer, value); });
    }

    template <class T>
    static void Array(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        dynamic_array<T> values(kMemTempAlloc);
        const bool found = ReadArrayMember(transfer, descriptor, J::TypeName<T>(), values, [&](T& value, const JsonValue& element) {
            if constexpr (std::is_arithmetic_v<T>)
                value = JsonConversions::ToNumber<T>(element, transfer.GetEffectiveMetaFlags());
            else
                ReadNativeMembers(transfer, value);
        });
        if (!found || context.instance.base == nullptr || GetScriptArrayElementSize(descriptor.valueClass) != sizeof(T))
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = static_cast<int32_t>(values.size());
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count) || count == 0)
            return;
        std::memcpy(Scripting::GetArrayElementAddress(slot.array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    }

    // As many JSON elements as the buffer holds, from its start; the rest of either side is left.
    template <class T>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        dynamic_array<T> values(kMemTempAlloc);
        const bool found = ReadArrayMember(transfer, descriptor, J::TypeName<T>(), values, [&](T& value, const JsonValue& element) {
            value = JsonConversions::ToNumber<T>(element, transfer.GetEffectiveMetaFlags());
        });
        if (!found || context.instance.base == nullptr)
            return;
        const int32_t valueSize = Scripting::GetClassValueSize(descriptor.typeClass);
        const size_t capacity = valueSize > 0 ? static_cast<size_t>(valueSize) / sizeof(T) : 0;
        const size_t kept = values.size() < capacity ? values.size() : capacity;
        if (kept > 0)
            std::memcpy(context.instance.FieldAddress(descriptor.offset), values.data(), kept * sizeof(T));
    }

    // A found member always stores a new string, never null.
    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        core::string text(kMemString);
        transfer.ReadString(text, descriptor.name, descriptor.metaFlags);
        if (transfer.DidReadLastProperty() && context.instance.base != nullptr)
            WriteScriptObjectField(context.instance, descriptor.offset,
                reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(text.c_str(), text.size())));
    }

    static void StringArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        dynamic_array<core::string> texts(kMemTempAlloc);
        const bool found = ReadArrayMember(transfer, descriptor, CommonString::k_string, texts,
            [&](core::string& text, const JsonValue& element) { JsonConversions::ToText(element, text); });
        if (!found || context.instance.base == nullptr)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, static_cast<int32_t>(texts.size())))
            return;
        for (size_t i = 0; i < texts.size(); ++i)
            Scripting::SetArrayElement(slot.array, i, reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(texts[i].c_str(), texts[i].size())));
    }

    // Read into a default native value, so members the JSON lacks take their defaults; only a
    // found member touches the field (creating its object when null).
    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        T value{};
        const bool found =
            transfer.ReadMember(descriptor.name, J::TypeName<T>(), descriptor.metaFlags, [&](const JsonValue&) { ReadNativeMembers(transfer, value); });
        if (found && context.instance.base != nullptr)
            StoreScriptWrappedFieldValue(context.instance, descriptor.offset, descriptor.typeClass, value);
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        dynamic_array<T> values(kMemTempAlloc);
        const bool found = ReadArrayMember(
            transfer, descriptor, J::TypeName<T>(), values, [&](T& value, const JsonValue&) { ReadNativeMembers(transfer, value); });
        if (!found || context.instance.base == nullptr)
            return;
        StoreScriptWrappedArrayValues(*context.arraySlot, descriptor.valueClass, values);
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        int32_t instanceID = 0;
        const bool found = transfer.ReadMember(
            descriptor.name, kReferenceTypeName, descriptor.metaFlags, [&](const JsonValue&) { instanceID = ReadScriptReferenceMembers(transfer); });
        if (found && context.instance.base != nullptr)
            WriteScriptObjectField(
                context.instance, descriptor.offset, GetScriptReferenceForInstanceID(instanceID, descriptor.valueClass, transfer.GetFlags()));
    }

    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        dynamic_array<int32_t> ids(kMemTempAlloc);
        const bool found = ReadArrayMember(transfer, descriptor, kReferenceTypeName, ids, [&](int32_t& id, const JsonValue& element) {
            if (element.IsObject())
                id = ReadScriptReferenceMembers(transfer);
        });
        if (!found || context.instance.base == nullptr)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, static_cast<int32_t>(ids.size())))
            return;
        for (size_t i = 0; i < ids.size(); ++i)
            Scripting::SetArrayElement(slot.array, i, GetScriptReferenceForInstanceID(ids[i], descriptor.valueClass, transfer.GetFlags()));
    }

    // The nested instance is made (a null class field created and stored) before the lookup, so
    // it exists even when the JSON lacks the member.
    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        const ScriptingClassPtr klass = nested.klass != nullptr ? nested.klass : descriptor.typeClass;
        const char* typeName = klass != nullptr ? Scripting::GetClassName(klass) : kGenericElementTypeName;
        transfer.ReadMember(descriptor.name, typeName, descriptor.metaFlags, [&](const JsonValue&) { RunScriptFieldCursor(sub, nested, context.transfer); });
    }

    // Null empties the array, another node than an array logs and leaves it, an array of n gives
    // n elements (the same managed array when the count is unchanged), each filled from its node.
    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        JR& transfer = context.Transfer<JR>();
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        ScriptArraySlot& slot = *context.arraySlot;
        const char* elementName = descriptor.valueClass != nullptr ? Scripting::GetClassName(descriptor.valueClass) : kGenericElementTypeName;
        transfer.ReadMember(descriptor.name, CommonString::k_Array, descriptor.metaFlags, [&](const JsonValue& node) {
            if (context.instance.base == nullptr)
                return;
            if (node.IsNull())
            {
                ResizeScriptArraySlot(slot, descriptor.valueClass, 0);
                return;
            }
            if (!node.IsArray())
            {
                LogUnexpectedJsonNodeType();
                return;
            }
            const int32_t count = static_cast<int32_t>(node.Size());
            if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count) || count == 0)
                return;
            ScriptArrayElementIterator elements;
            elements.Init(slot, descriptor.valueClass, sub);
            transfer.ReadElements(node, elementName, [&](uint32_t k, const JsonValue&) {
                const ScriptFieldInstance element = elements.SetupElement(static_cast<int32_t>(k));
                RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
            });
        });
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        ReadScriptArrayField(descriptor, context);
    }

    // Only after-deserialize runs, after the fields, and not when callbacks are off.
    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        InvokeScriptFieldCallbackOfPass(descriptor, context, context.Transfer<JR>().GetFlags(), false);
    }
};
} // namespace JsonReadScriptFields

void SetupJsonReadHandlerTable(ScriptFieldHandlerTable& table)
{
    FillNamedScriptFieldTable<JsonReadScriptFields::Ops>(table);
}
