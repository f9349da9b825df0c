// The script-field operations of binary reading, for the plain reader and the byte-swapped one:
// values read straight into the managed fields, arrays resized to the stored count (kept when it
// matches), strings, engine values and references made into managed objects. Stored counts that
// are negative or cannot fit the bytes left are refused through the reader's corruption report
// before anything is allocated, and the field keeps its value. One transfer, one thread.
#pragma once

#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/ScriptFields/BinaryScriptFieldLayouts.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"

namespace BinaryReadScriptFields
{
namespace L = BinaryScriptFieldLayouts;

// The stored count, or -1 (reported) when it is negative or more elements of minimalSize bytes
// than the object has left.
template <class TTransfer>
int32_t ReadStoredCount(TTransfer& transfer, size_t minimalSize)
{
    SInt32 count = 0;
    transfer.TransferBasicData(count);
    const size_t left = transfer.GetCache().GetBytesLeftInRange();
    // Dividing the bytes left avoids the overflow that count * minimalSize could have. With 40
    // bytes left and 12-byte elements, 40 / 12 = 3, so a count of 4 is refused. With a minimalSize
    // of 0 only the sign is checked.
    if (count < 0 || (minimalSize > 0 && static_cast<size_t>(count) > left / minimalSize))
    {
        transfer.GetCache().ReportOutOfBounds();
        return -1;
    }
    return count;
}

// Reverses each whole word of kWord bytes in place, swapping from both ends towards the middle:
// for kWord 4, 01 02 03 04 becomes 04 03 02 01. A tail shorter than a word is left alone, and for
// kWord 1 nothing is done.
template <uint32_t kWord>
void SwapWords(void* data, size_t size)
{
    if constexpr (kWord > 1)
    {
        uint8_t* bytes = static_cast<uint8_t*>(data);
        for (size_t at = 0; at + kWord <= size; at += kWord)
        {
            for (uint32_t i = 0; i < kWord / 2; ++i)
            {
                const uint8_t b = bytes[at + i];
                bytes[at + i] = bytes[at + kWord - 1 - i];
                bytes[at + kWord - 1 - i] = b;
            }
        }
    }
}

// Reads `count` values of the layout into consecutive memory.
template <class Layout, class TTransfer>
void ReadValues(TTransfer& transfer, void* destination, size_t count)
{
    if constexpr (Layout::matrix)
    {
        // Matrices go through a local copy because stored float i belongs at MatrixIndex(i), not
        // simply at i. The swap has to come before the floats are placed.
        float* m = static_cast<float*>(destination);
        for (size_t e = 0; e < count; ++e, m += 16)
        {
            float stored[16];
            transfer.ReadDirect(stored, sizeof(stored));
            if constexpr (TTransfer::ConvertEndianess())
                SwapWords<4>(stored, sizeof(stored));
            for (uint32_t i = 0; i < 16; ++i)
                m[L::MatrixIndex(i)] = stored[i];
        }
    }
    else
    {
        // Other layouts are stored as they lie in memory, so one read fills the whole run. The
        // swap goes by word, not by element: a 12-byte element of 4-byte words is swapped as three
        // words.
        transfer.ReadDirect(destination, count * Layout::size);
        if constexpr (TTransfer::ConvertEndianess())
            SwapWords<Layout::word>(destination, count * Layout::size);
    }
}

// The managed string ends at the first zero byte, or at the full size when there is none: the
// bytes 'a', 'b', 0, 'c', 'd' give a length of 2.
inline ScriptingStringPtr NewScriptStringUpToZero(const core::string& bytes)
{
    return Scripting::NewStringWithLength(bytes.c_str(), std::strlen(bytes.c_str()) < bytes.size() ? std::strlen(bytes.c_str()) : bytes.size());
}

// A string's byte count and bytes (no Align); false when the count was refused.
template <class TTransfer>
bool ReadStoredString(TTransfer& transfer, core::string& out)
{
    const int32_t length = ReadStoredCount(transfer, 1);
    if (length < 0)
        return false;
    out.resize(static_cast<size_t>(length));
    if (length > 0)
        transfer.ReadDirect(&out[0], static_cast<size_t>(length));
    return true;
}

// The handlers for each kind of field. Those taking a ScriptFieldContext work on a field of the
// current instance; those taking a ScriptArrayElementContext read a count and its elements into
// context.arraySlot, which ArrayField then stores in the field if needed.
template <class TTransfer>
struct Ops
{
    template <class Layout>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        uint8_t scratch[Layout::size];
        // Without an instance the value lands in scratch: its bytes must still be consumed, or the
        // next field would be read from the wrong position.
        void* address = context.instance.base != nullptr ? context.instance.FieldAddress(descriptor.offset) : scratch;
        if constexpr (Layout::matrix)
        {
            ReadValues<Layout>(transfer, address, 1);
        }
        else
        {
            using Chunk = typename L::ChunkType<L::ChunkSize<Layout>()>::Type;
            uint8_t* bytes = static_cast<uint8_t*>(address);
            // Layout::size must be a multiple of the chunk size, or the last copy would run past
            // the value. The memcpy makes no assumption about the alignment of the field's
            // address.
            for (uint32_t at = 0; at < Layout::size; at += sizeof(Chunk))
            {
                Chunk chunk;
                transfer.GetCache().Read(chunk);
                std::memcpy(bytes + at, &chunk, sizeof(Chunk));
            }
            // Swapped only when the whole value is in place, because the unit to reverse is the
            // layout's word, which need not be as large as a chunk.
            if constexpr (TTransfer::ConvertEndianess())
                SwapWords<Layout::word>(address, Layout::size);
        }
        if constexpr (Layout::align)
            transfer.Align();
    }

    template <class Layout>
    static void Array(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        const int32_t count = ReadStoredCount(transfer, Layout::size);
        if (count < 0)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        // The raw read below is valid only if a managed element has exactly the stored size.
        // Otherwise, or when the resize fails, the elements are skipped, such as 12 bytes for
        // three 4-byte ones, so that the next field still starts in the right place.
        if (GetScriptArrayElementSize(descriptor.valueClass) != Layout::size || !ResizeScriptArraySlot(slot, descriptor.valueClass, count))
        {
            transfer.GetCache().Skip(static_cast<size_t>(count) * Layout::size);
            transfer.Align();
            return;
        }
        if (count > 0)
            ReadValues<Layout>(transfer, Scripting::GetArrayElementAddress(slot.array, 0, Layout::size), static_cast<size_t>(count));
        transfer.Align();
    }

    template <class Layout>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        const int32_t count = ReadStoredCount(transfer, Layout::size);
        if (count < 0)
            return;
        // The capacity is what fits into the field's value type: 32 bytes hold 8 elements of 4
        // bytes. With 10 stored, 8 are read and 2 skipped; with 5 stored, the last 3 in memory
        // keep their old values. Without an instance everything is skipped.
        int32_t capacity = Scripting::GetClassValueSize(descriptor.typeClass) / static_cast<int32_t>(Layout::size);
        if (capacity < 0 || context.instance.base == nullptr)
            capacity = 0;
        const int32_t kept = count < capacity ? count : capacity;
        if (kept > 0)
            ReadValues<Layout>(transfer, context.instance.FieldAddress(descriptor.offset), static_cast<size_t>(kept));
        transfer.GetCache().Skip(static_cast<size_t>(count - kept) * Layout::size);
        transfer.Align();
    }

    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        core::string bytes(kMemString);
        if (!ReadStoredString(transfer, bytes))
            return;
        transfer.Align();
        // A stored length of 0 also gets here and replaces the field's string; only a refused
        // length leaves the old one.
        WriteScriptObjectField(context.instance, descriptor.offset, reinterpret_cast<ScriptingObjectPtr>(NewScriptStringUpToZero(bytes)));
    }

    static void StringArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        // Each string takes at least the 4 bytes of its own length, so with 10 bytes left no more
        // than 2 strings are accepted.
        const int32_t count = ReadStoredCount(transfer, 4);
        if (count < 0)
            return;
        dynamic_array<core::string> strings(kMemTempAlloc);
        strings.resize_initialized(static_cast<size_t>(count));
        // All strings are read into native memory before the managed array is touched, so a length
        // refused halfway leaves the slot unchanged.
        for (core::string& s : strings)
        {
            if (!ReadStoredString(transfer, s))
                return;
            transfer.Align();
        }
        transfer.Align();
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count))
            return;
        for (int32_t i = 0; i < count; ++i)
            Scripting::SetArrayElement(slot.array, static_cast<size_t>(i),
                reinterpret_cast<ScriptingObjectPtr>(NewScriptStringUpToZero(strings[static_cast<size_t>(i)])));
    }

    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        T value;
        // Read before the instance is tested, so the bytes are consumed even when there is nowhere
        // to store the value.
        L::TransferWrappedValue(value, transfer);
        if (context.instance.base == nullptr)
            return;
        StoreScriptWrappedFieldValue(context.instance, descriptor.offset, descriptor.typeClass, value);
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        const int32_t count = ReadStoredCount(transfer, L::kMinimalStoredSize<T>);
        if (count < 0)
            return;
        // Native copies come first: the stream is then past the array and its padding even if the
        // resize below fails.
        dynamic_array<T> values(kMemTempAlloc);
        values.resize_initialized(static_cast<size_t>(count));
        for (T& value : values)
            L::TransferWrappedValue(value, transfer);
        transfer.Align();
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            // The slot may hold nulls after the resize, and those get a new object. Existing
            // objects are kept and overwritten in place, so anything else that refers to them sees
            // the new values.
            ScriptingObjectPtr element = *Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i));
            if (element == nullptr)
            {
                element = NewScriptFieldObject(descriptor.valueClass);
                Scripting::SetArrayElement(slot.array, static_cast<size_t>(i), element);
            }
            if (T* native = GetScriptWrappedValue<T>(element))
                *native = values[static_cast<size_t>(i)];
        }
        if constexpr (std::is_same_v<T, GUIStyle>)
        {
            // A separate pass, so the callbacks start only after the loop above has dealt with all
            // elements.
            for (int32_t i = 0; i < count; ++i)
                RunGUIStyleAfterDeserialize(descriptor.valueClass, *Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i)));
        }
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        int32_t instanceID = 0;
        // The stored reference is consumed in any case; the object is looked up only when there is
        // an instance to receive it.
        transfer.TransferPPtr(instanceID);
        if (context.instance.base != nullptr)
            WriteScriptObjectField(context.instance, descriptor.offset,
                GetScriptReferenceForInstanceID(instanceID, descriptor.valueClass, transfer.GetFlags()));
    }

    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        const int32_t count = ReadStoredCount(transfer, L::kStoredReferenceSize);
        if (count < 0)
            return;
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        instanceIDs.resize_initialized(static_cast<size_t>(count), 0);
        // The ids are collected first and turned into objects only after the resize has succeeded,
        // so a failed resize looks nothing up and still leaves the stream behind the array.
        for (int32_t& instanceID : instanceIDs)
            transfer.TransferPPtr(instanceID);
        transfer.Align();
        ScriptArraySlot& slot = *context.arraySlot;
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count))
            return;
        for (int32_t i = 0; i < count; ++i)
            Scripting::SetArrayElement(slot.array, static_cast<size_t>(i),
                GetScriptReferenceForInstanceID(instanceIDs[static_cast<size_t>(i)], descriptor.valueClass, transfer.GetFlags()));
    }

    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        // Nothing is read here directly; the nested class's own commands read its fields.
        RunNestedScriptFieldCommands(descriptor, context);
    }

    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TTransfer& transfer = context.Transfer<TTransfer>();
        // Taken before the count is read, so that a refused count or a failed resize still leaves
        // these commands removed from the context and not run as if they belonged to the next
        // field.
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        const int32_t count = ReadStoredCount(transfer, 1);
        if (count < 0)
            return;
        ScriptArraySlot& slot = *context.arraySlot;
        // Unlike the string, wrapped and reference arrays, the slot is resized before any element
        // is read, because the sub-commands write straight into the managed elements.
        if (!ResizeScriptArraySlot(slot, descriptor.valueClass, count))
            return;
        ScriptArrayElementIterator elements;
        elements.Init(slot, descriptor.valueClass, sub);
        for (int32_t i = 0; i < count; ++i)
        {
            // The same sub-commands run for each element in turn, so one element's fields are read
            // completely before the next element is set up.
            const ScriptFieldInstance element = elements.SetupElement(i);
            RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
        }
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        ScriptArrayFieldAccessor accessor;
        const ScriptArraySlot slot = RunScriptArrayFieldElements(descriptor, context, accessor, false);
        // A new list is stored only now, after its elements were read.
        if (slot.count != -1)
            accessor.SetArray(slot);
    }

    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        // Reading runs only the callbacks marked as after-deserialize; any other is passed over,
        // and the transfer flag suppresses these as well.
        if (!descriptor.isAfterDeserialize || (context.Transfer<TTransfer>().GetFlags() & kTransferNoSerializationCallbacks) != 0)
            return;
        InvokeScriptFieldMethod(descriptor.callbackMethod, context.instance);
    }
};
} // namespace BinaryReadScriptFields
