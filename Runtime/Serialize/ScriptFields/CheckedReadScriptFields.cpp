// The script-field operations of type-tree-checked reading: each field is looked up by name among
// the stored children (with the registered field aliases); numbers and strings stored under
// another type are converted (or kept: strings become empty), composite values are matched by
// name alone and read member by member. Stored counts are bounded by the bytes the object has
// left before anything is sized for them; a refused count reads as an empty array (a nested-class
// array is left as it was). One read, one thread.
#include <cstdint>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/ScriptFields/BinaryScriptFieldLayouts.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldValueForms.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace CheckedReadScriptFields
{
namespace F = ScriptFieldValueForms;
using TC = TypeTreeCheckedReadTransfer;

constexpr const char* kGenericElementTypeName = "Generic Mono";

// Looks up the "vector" node of the field and opens its "Array": the stored count (0 when "Array"
// or "size" is missing, or when the count is refused) goes to readElements, which reads the
// elements named "data". False when the field is absent.
template <class ReadElements>
bool ReadStoredVector(TC& transfer, const char* name, size_t minimalElementSize, ReadElements readElements)
{
    if (transfer.BeginTransfer(name, CommonString::k_vector, nullptr, true) == 0)
        return false;
    SInt32 count = 0;
    if (transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, count))
    {
        if (!transfer.CheckStoredCount(count, minimalElementSize))
            count = 0;
        readElements(count);
        transfer.EndArrayTransfer();
    }
    else
    {
        readElements(0);
    }
    transfer.EndTransfer();
    return true;
}

// Reads `count` elements named "data": when the first is of a fixed size without alignment, all
// are positioned directly (readFixed(first position, stored element size)); otherwise each by its
// own lookup (readOne(k, lookup result, conversion)).
template <class ReadFixed, class ReadOne>
void ReadStoredElements(TC& transfer, int32_t count, const char* typeName, bool compared, ReadFixed readFixed, ReadOne readOne)
{
    if (count <= 0)
        return;
    const int first = transfer.BeginTransfer(CommonString::k_data, typeName, nullptr, !compared);
    if (first == 0)
        return;
    if (first == 2)
    {
        const int32_t stored = transfer.CurrentNode().GetNode().m_ByteSize;
        readFixed(transfer.CurrentBytePosition(), static_cast<size_t>(stored));
        transfer.EndTransfer();
        return;
    }
    transfer.EndTransfer();
    transfer.SetArrayElementIndex(0);
    for (int32_t k = 0; k < count; ++k)
    {
        ConversionFunction* conversion = nullptr;
        const int result = transfer.BeginTransfer(CommonString::k_data, typeName, &conversion, !compared);
        if (result == 0)
            continue;
        readOne(k, result, conversion);
        transfer.EndTransfer();
    }
}

// Composite elements of a fixed size: each element node is placed at its position in turn.
template <class ReadMembers>
void ReadFixedComposites(TC& transfer, int32_t count, size_t first, size_t size, ReadMembers readMembers)
{
    for (int32_t k = 0; k < count; ++k)
    {
        transfer.PrepareFixedElement(first + static_cast<size_t>(k) * size);
        transfer.SetArrayElementIndex(k + 1);
        readMembers(k);
    }
}

template <class T>
void SwapStoredNumbers(TC& transfer, T* values, size_t count)
{
    if constexpr (sizeof(T) > 1)
    {
        if (transfer.ConvertEndianess())
        {
            for (size_t k = 0; k < count; ++k)
                SwapEndianBytes(values[k]);
        }
    }
}

// A stored array of numbers into the memory `destination(count)` gives for the stored count
// (conversions per element when stored under another type; elements a lookup misses keep what
// the memory holds). False when the field is absent.
template <class T, class Destination>
bool ReadStoredNumbers(TC& transfer, const char* name, Destination destination)
{
    const char* typeName = SerializeTraits<T>::GetTypeString();
    return ReadStoredVector(transfer, name, sizeof(T), [&](int32_t count) {
        T* values = destination(count);
        if (values == nullptr)
            return;
        ReadStoredElements(
            transfer, count, typeName, true,
            [&](size_t first, size_t size) {
                BlockCacheReader& cache = transfer.GetCache();
                if (size == sizeof(T))
                {
                    // One bulk read: the first element positions the reader, the rest follow it.
                    cache.ReadAt(values[0], first);
                    if (count > 1)
                        cache.Read(&values[1], static_cast<size_t>(count - 1) * sizeof(T));
                }
                else
                {
                    for (int32_t k = 0; k < count; ++k)
                        cache.ReadAt(values[k], first + static_cast<size_t>(k) * size);
                }
                SwapStoredNumbers(transfer, values, static_cast<size_t>(count));
            },
            [&](int32_t k, int result, ConversionFunction* conversion) {
                if (result > 0)
                    transfer.ReadValueAt(values[k], transfer.CurrentBytePosition());
                else if (conversion != nullptr)
                    conversion(&values[k], transfer);
            });
    });
}

// A stored array of composite values (each read member by member).
template <class T>
bool ReadStoredComposites(TC& transfer, const char* name, size_t minimalElementSize, const char* typeName, dynamic_array<T>& values)
{
    return ReadStoredVector(transfer, name, minimalElementSize, [&](int32_t count) {
        values.resize_initialized(static_cast<size_t>(count));
        auto readMembers = [&](int32_t k) { F::TransferMembers(values[static_cast<size_t>(k)], transfer); };
        ReadStoredElements(
            transfer, count, typeName, false,
            [&](size_t first, size_t size) { ReadFixedComposites(transfer, count, first, size, readMembers); },
            [&](int32_t k, int, ConversionFunction*) { readMembers(k); });
    });
}

// Copies the values into the slot's array (replaced when its count differs); false when the
// managed element does not have the native layout.
template <class T>
void StoreValuesInSlot(ScriptArraySlot& slot, ScriptingClassPtr elementClass, const dynamic_array<T>& values)
{
    const int32_t count = static_cast<int32_t>(values.size());
    if (GetScriptArrayElementSize(elementClass) != sizeof(T) || !ResizeScriptArraySlot(slot, elementClass, count))
        return;
    if (count > 0)
        std::memcpy(Scripting::GetArrayElementAddress(slot.array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
}

ScriptingObjectPtr NewScriptStringFromStored(const core::string& text)
{
    return reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(text.c_str(), std::strlen(text.c_str())));
}

// The stored reference of the name: (file id, path id) mapped under persistent references, else
// the file id itself. False when absent.
bool CheckedReadScriptPPtr(TC& transfer, int32_t& instanceID, const char* name)
{
    if (transfer.BeginTransfer(name, F::ReferenceForm::GetTypeString(), nullptr, true) == 0)
        return false;
    transfer.TransferPPtr(instanceID);
    transfer.EndTransfer();
    return true;
}

struct Ops
{
    template <class T>
    static T* FieldOr(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context, T& scratch)
    {
        return context.instance.base != nullptr ? static_cast<T*>(context.instance.FieldAddress(descriptor.offset)) : &scratch;
    }

    template <class T>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        T scratch{};
        T* value = FieldOr(descriptor, context, scratch);
        if constexpr (std::is_arithmetic_v<T>)
        {
            ConversionFunction* conversion = nullptr;
            const int result = transfer.BeginTransfer(descriptor.name, SerializeTraits<T>::GetTypeString(), &conversion, false);
            if (result == 0)
                return;
            if (result > 0)
                transfer.ReadValueAt(*value, transfer.CurrentBytePosition());
            else if (conversion != nullptr)
                conversion(value, transfer);
        }
        else
        {
            if (transfer.BeginTransfer(descriptor.name, F::StoredTypeName<T>(), nullptr, true) == 0)
                return;
            F::TransferMembers(*value, transfer);
        }
        transfer.EndTransfer();
    }

    template <class T>
    static void Array(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        dynamic_array<T> values(kMemTempAlloc);
        if constexpr (std::is_arithmetic_v<T>)
        {
            // Numbers go straight into the managed array, sized to the stored count first (a
            // new zeroed array only when the count differs).
            ScriptArraySlot& slot = *context.arraySlot;
            const bool direct = context.instance.base != nullptr && GetScriptArrayElementSize(descriptor.valueClass) == sizeof(T);
            ReadStoredNumbers<T>(transfer, descriptor.name, [&](int32_t count) -> T* {
                if (direct)
                {
                    if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count))
                        return nullptr;
                    return count > 0 ? static_cast<T*>(Scripting::GetArrayElementAddress(slot.array, 0, sizeof(T))) : nullptr;
                }
                values.resize_initialized(static_cast<size_t>(count), T{});
                return values.data();
            });
        }
        else
        {
            if (ReadStoredComposites(transfer, descriptor.name, sizeof(T), F::StoredTypeName<T>(), values) && transfer.DidReadLastProperty() &&
                context.instance.base != nullptr)
                StoreValuesInSlot(*context.arraySlot, descriptor.valueClass, values);
        }
    }

    // As many stored elements as the buffer holds; the rest of either side is left.
    template <class T>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        dynamic_array<T> values(kMemTempAlloc);
        const bool found = ReadStoredNumbers<T>(transfer, descriptor.name, [&](int32_t count) -> T* {
            values.resize_initialized(static_cast<size_t>(count), T{});
            return values.data();
        });
        if (!found || context.instance.base == nullptr)
            return;
        const int32_t valueSize = Scripting::GetClassValueSize(descriptor.typeClass);
        const size_t capacity = valueSize > 0 ? static_cast<size_t>(valueSize) / sizeof(T) : 0;
        const size_t kept = values.size() < capacity ? values.size() : capacity;
        if (kept > 0)
            std::memcpy(context.instance.FieldAddress(descriptor.offset), values.data(), kept * sizeof(T));
    }

    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        core::string text(kMemString);
        ConversionFunction* conversion = nullptr;
        const int result = transfer.BeginTransfer(descriptor.name, CommonString::k_string, &conversion, false);
        if (result == 0)
            return;
        if (result > 0)
            transfer.TransferStringField(text);
        else if (conversion != nullptr)
            conversion(&text, transfer);
        transfer.EndTransfer();
        if (transfer.DidReadLastProperty())
            WriteScriptObjectField(context.instance, descriptor.offset, NewScriptStringFromStored(text));
    }

    static void StringArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        dynamic_array<core::string> texts(kMemTempAlloc);
        const bool found = ReadStoredVector(transfer, descriptor.name, 4, [&](int32_t count) {
            texts.resize_initialized(static_cast<size_t>(count));
            ReadStoredElements(
                transfer, count, CommonString::k_string, true,
                [&](size_t first, size_t size) {
                    ReadFixedComposites(transfer, count, first, size, [&](int32_t k) { transfer.TransferStringField(texts[static_cast<size_t>(k)]); });
                },
                [&](int32_t k, int result, ConversionFunction* conversion) {
                    if (result > 0)
                        transfer.TransferStringField(texts[static_cast<size_t>(k)]);
                    else if (conversion != nullptr)
                        conversion(&texts[static_cast<size_t>(k)], transfer);
                });
        });
        if (!found || !transfer.DidReadLastProperty() || context.instance.base == nullptr)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, static_cast<int32_t>(texts.size())))
            return;
        for (size_t i = 0; i < texts.size(); ++i)
            Scripting::SetArrayElement(slot.array, i, NewScriptStringFromStored(texts[i]));
    }

    // Read into a default native value, so members the data lacks take their defaults.
    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        T value{};
        if (transfer.BeginTransfer(descriptor.name, F::StoredTypeName<T>(), nullptr, true) == 0)
            return;
        F::TransferMembers(value, transfer);
        transfer.EndTransfer();
        if (!transfer.DidReadLastProperty() || context.instance.base == nullptr)
            return;
        StoreScriptWrappedFieldValue(context.instance, descriptor.offset, descriptor.typeClass, value);
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        dynamic_array<T> values(kMemTempAlloc);
        const size_t minimal = BinaryScriptFieldLayouts::kMinimalStoredSize<T>;
        if (!ReadStoredComposites(transfer, descriptor.name, minimal > 0 ? minimal : 1, F::StoredTypeName<T>(), values) ||
            !transfer.DidReadLastProperty() || context.instance.base == nullptr)
            return;
        StoreScriptWrappedArrayValues(*context.arraySlot, descriptor.valueClass, values);
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        int32_t instanceID = 0;
        if (CheckedReadScriptPPtr(transfer, instanceID, descriptor.name) && transfer.DidReadLastProperty())
            WriteScriptObjectField(context.instance, descriptor.offset,
                GetScriptReferenceForInstanceID(instanceID, descriptor.valueClass, transfer.GetFlags()));
    }

    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        dynamic_array<F::ReferenceForm> references(kMemTempAlloc);
        if (!ReadStoredComposites(transfer, descriptor.name, BinaryScriptFieldLayouts::kStoredReferenceSize, F::ReferenceForm::GetTypeString(),
                references) ||
            !transfer.DidReadLastProperty() || context.instance.base == nullptr)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, static_cast<int32_t>(references.size())))
            return;
        for (size_t i = 0; i < references.size(); ++i)
            Scripting::SetArrayElement(slot.array, i, GetScriptReferenceForInstanceID(references[i].instanceID, descriptor.valueClass, transfer.GetFlags()));
    }

    // The nested instance is made (a null class field created and stored) before the lookup, so
    // it exists even when the data lacks the field.
    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        if (transfer.BeginTransfer(descriptor.name, descriptor.typeName, nullptr, true) == 0)
            return;
        RunScriptFieldCursor(sub, nested, context.transfer);
        transfer.EndTransfer();
    }

    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TC& transfer = context.Transfer<TC>();
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        const char* elementName = descriptor.valueClass != nullptr ? Scripting::GetClassName(descriptor.valueClass) : kGenericElementTypeName;
        if (transfer.BeginTransfer(descriptor.name, descriptor.elementTypeName != nullptr ? descriptor.elementTypeName : elementName, nullptr, true) == 0)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        SInt32 size = slot.count < 0 ? 0 : slot.count;
        if (transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size))
        {
            // A refused count leaves the array as it was.
            const bool accepted = transfer.CheckStoredCount(size, 1);
            if (accepted && (slot.count == size || ResizeScriptArraySlot(slot, descriptor.valueClass, size)) && size > 0)
            {
                ScriptArrayElementIterator elements;
                elements.Init(slot, descriptor.valueClass, sub);
                const int first = transfer.BeginTransfer(CommonString::k_data, elementName, nullptr, true);
                if (first == 2)
                {
                    const size_t stored = static_cast<size_t>(transfer.CurrentNode().GetNode().m_ByteSize);
                    ReadFixedComposites(transfer, size, transfer.CurrentBytePosition(), stored, [&](int32_t k) {
                        const ScriptFieldInstance element = elements.SetupElement(k);
                        RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
                    });
                    transfer.EndTransfer();
                }
                else if (first != 0)
                {
                    transfer.EndTransfer();
                    transfer.SetArrayElementIndex(0);
                    for (int32_t k = 0; k < size; ++k)
                    {
                        const ScriptFieldInstance element = elements.SetupElement(k);
                        if (transfer.BeginTransfer(CommonString::k_data, elementName, nullptr, true) == 0)
                            continue;
                        RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
                        transfer.EndTransfer();
                    }
                }
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        ReadScriptArrayField(descriptor, context);
    }

    // Only after-deserialize runs, after the fields, and not when callbacks are off.
    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        InvokeScriptFieldCallbackOfPass(descriptor, context, context.Transfer<TC>().GetFlags(), false);
    }
};
} // namespace CheckedReadScriptFields

void SetupTypeTreeCheckedReadHandlerTable(ScriptFieldHandlerTable& table)
{
    FillNamedScriptFieldTable<CheckedReadScriptFields::Ops>(table);
}
