// The script-field table of binary writing: field values in command order, numbers in the
// machine's byte order, Align at the fixed points, arrays as a count and their elements.
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ScriptFields/BinaryScriptFieldLayouts.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"

namespace BinaryWriteScriptFields
{
namespace L = BinaryScriptFieldLayouts;

// The text up to its first zero character.
core::string ScriptStringForWriting(ScriptingStringPtr string)
{
    // The conversion keeps embedded zeros in the size, so the cut is made here: strlen on "ab\0cd"
    // gives 2 while size() is 5, and the text shrinks to "ab". Text without a zero is returned
    // unchanged.
    core::string text = Scripting::StringToCoreString(string);
    const size_t zero = std::strlen(text.c_str());
    if (zero < text.size())
        text.resize(zero);
    return text;
}

// Writes the slot's element count (0 without an array) and returns it.
int32_t WriteArrayCount(BinaryWriteTransfer& transfer, const ScriptArraySlot& slot)
{
    // A null array and a negative count both become 0. Callers loop on the returned number rather
    // than on slot.count, so the elements written match the stored count and a null array is never
    // indexed.
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    transfer.GetCache().Write(count);
    return count;
}

// Writes one value without its Align, which is left to the caller because array elements are
// packed. Non-matrix values go out in chunks of the layout's widest usable size: Vector3 (12
// bytes, word 4) takes three 4-byte writes, Word8 a single 8-byte one. Floats travel as raw bits.
template <class Layout>
void WriteOne(BinaryWriteTransfer& transfer, const void* address)
{
    BlockCacheWriter& cache = transfer.GetCache();
    if constexpr (Layout::matrix)
    {
        const float* m = static_cast<const float*>(address);
        // The loop counts stored positions, not memory positions: i = 1 reads m[4], the second
        // element of the first row, because memory holds columns.
        for (uint32_t i = 0; i < 16; ++i)
            cache.Write(m[L::MatrixIndex(i)]);
    }
    else
    {
        using Chunk = typename L::ChunkType<L::ChunkSize<Layout>()>::Type;
        const uint8_t* bytes = static_cast<const uint8_t*>(address);
        for (uint32_t at = 0; at < Layout::size; at += sizeof(Chunk))
        {
            Chunk chunk;
            // Copied rather than read through a Chunk pointer, since the address may be Value's
            // zero buffer, which is only byte-aligned.
            std::memcpy(&chunk, bytes + at, sizeof(Chunk));
            cache.Write(chunk);
        }
    }
}

struct Ops
{
    // Without an instance the value is written as zeros, not skipped, so the stream takes the same
    // number of bytes either way.
    template <class Layout>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        static const uint8_t kZero[Layout::size] = {};
        const void* address = context.instance.base != nullptr ? context.instance.FieldAddress(descriptor.offset) : kZero;
        WriteOne<Layout>(transfer, address);
        if constexpr (Layout::align)
            transfer.Align();
    }

    // Elements follow the count with no padding between them, even for layouts that align a single
    // value: three OneByte elements are three consecutive bytes. One Align closes the array, also
    // when it is empty.
    template <class Layout>
    static void Array(const ScriptFieldDescriptor&, ScriptArrayElementContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        const ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = WriteArrayCount(transfer, slot);
        if (count > 0)
        {
            const char* data = static_cast<const char*>(Scripting::GetArrayElementAddress(slot.array, 0, Layout::size));
            if constexpr (Layout::matrix)
            {
                // Matrices can't take the block write below, as each one has to be reordered into
                // rows.
                for (int32_t i = 0; i < count; ++i)
                    WriteOne<Layout>(transfer, data + static_cast<size_t>(i) * Layout::size);
            }
            else
            {
                // Memory and stream bytes are identical here, so the whole array goes out in one
                // write. The count is widened before multiplying to keep the byte size out of
                // 32-bit arithmetic.
                transfer.GetCache().Write(data, static_cast<size_t>(count) * Layout::size);
            }
        }
        transfer.Align();
    }

    // The buffer lies inside the instance itself, so there is no array slot to ask for a count. It
    // is stored in the same form as an array: count, packed elements, Align.
    template <class Layout>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        // The element count comes from the size of the buffer's type: 16 bytes of a 4-byte layout
        // give 4 elements. A remainder smaller than one element is dropped.
        const int32_t capacity = Scripting::GetClassValueSize(descriptor.typeClass) / static_cast<int32_t>(Layout::size);
        // Unlike Value, a missing instance writes a count of 0 and no elements.
        const int32_t count = context.instance.base != nullptr && capacity > 0 ? capacity : 0;
        transfer.GetCache().Write(count);
        if (count > 0)
            transfer.GetCache().Write(context.instance.FieldAddress(descriptor.offset), static_cast<size_t>(count) * Layout::size);
        transfer.Align();
    }

    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        core::string text = ScriptStringForWriting(reinterpret_cast<ScriptingStringPtr>(ReadScriptObjectField(context.instance, descriptor.offset)));
        transfer.TransferString(text);
        transfer.Align();
    }

    static void StringArray(const ScriptFieldDescriptor&, ScriptArrayElementContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        const ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = WriteArrayCount(transfer, slot);
        for (int32_t i = 0; i < count; ++i)
        {
            core::string text = ScriptStringForWriting(reinterpret_cast<ScriptingStringPtr>(*Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i))));
            transfer.TransferString(text);
            // Each string is aligned on its own, so the next one starts at an aligned position;
            // the Align after the loop also covers an array with no strings.
            transfer.Align();
        }
        transfer.Align();
    }

    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        ScriptingObjectPtr object = ReadScriptObjectField(context.instance, descriptor.offset);
        // A null field is written as a default-constructed object would be; the field stays null.
        if (object == nullptr)
            object = NewScriptFieldObject(descriptor.typeClass);
        // Starts as a default T and keeps that state when the object has no native value, so a
        // complete T is written in both cases. The copy also gives the transfer functions the
        // non-const reference they take, leaving the object's own value untouched.
        T value;
        if (const T* native = GetScriptWrappedValue<T>(object))
            value = *native;
        L::TransferWrappedValue(value, transfer);
    }

    // Null elements are not replaced by a new managed object as in WrappedValue; when no native
    // value is found, the default T is written in that element's place.
    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor&, ScriptArrayElementContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        const ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = WriteArrayCount(transfer, slot);
        for (int32_t i = 0; i < count; ++i)
        {
            T value;
            if (const T* native = GetScriptWrappedValue<T>(*Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i))))
                value = *native;
            L::TransferWrappedValue(value, transfer);
        }
        transfer.Align();
    }

    // The object is reduced to its instance ID, and TransferPPtr decides the stored form of that
    // ID. No Align follows a single reference, whereas ReferenceArray ends with one.
    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        int32_t instanceID = GetScriptReferenceInstanceID(ReadScriptObjectField(context.instance, descriptor.offset));
        context.Transfer<BinaryWriteTransfer>().TransferPPtr(instanceID);
    }

    static void ReferenceArray(const ScriptFieldDescriptor&, ScriptArrayElementContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        const ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = WriteArrayCount(transfer, slot);
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t instanceID = GetScriptReferenceInstanceID(*Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i)));
            transfer.TransferPPtr(instanceID);
        }
        transfer.Align();
    }

    // Adds no count, name or Align of its own around the nested fields.
    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        RunNestedScriptFieldCommands(descriptor, context);
    }

    // The elements' fields are written by running the same sub-commands once per element. No Align
    // is added after the last element, unlike in the other array functions here.
    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        ScriptArraySlot& slot = *context.arraySlot;
        const int32_t count = WriteArrayCount(transfer, slot);
        // Taken even when the count is 0, because these commands describe the element's fields and
        // not those of the enclosing class.
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        ScriptArrayElementIterator elements;
        elements.Init(slot, descriptor.valueClass, sub);
        for (int32_t i = 0; i < count; ++i)
        {
            // The element is set up before Cursor() is asked for, and both steps are repeated for
            // each index.
            const ScriptFieldInstance element = elements.SetupElement(i);
            RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
        }
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        WriteScriptArrayField(descriptor, context);
    }

    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        // The final true selects the writing pass; the checked reader passes false at this point.
        InvokeScriptFieldCallbackOfPass(descriptor, context, context.Transfer<BinaryWriteTransfer>().GetFlags(), true);
    }
};
} // namespace BinaryWriteScriptFields

// Filling clears the table's type handlers first, so handlers added before this call are lost. The
// fill takes the address of the Ops functions by name, so renaming one or changing its signature
// must be matched there.
void SetupBinaryWriteHandlerTable(ScriptFieldHandlerTable& table)
{
    FillBinaryScriptFieldTable<BinaryWriteScriptFields::Ops>(table);
}
