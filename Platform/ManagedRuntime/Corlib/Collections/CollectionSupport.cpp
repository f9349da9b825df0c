/*
 * Turns the error cases of collections into managed exceptions and holds the arithmetic of
 * capacities. The throwing helpers convert UTF-8 text to managed strings, and the specific ones
 * delegate to the general ones. The checks return only when the arguments are acceptable, so
 * callers can go on without testing a result.
 */
#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"

#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace mr {

void ThrowArgumentOutOfRange(const char* parameterName, const char* message)
{
    Throw<System::ArgumentOutOfRangeException>(String::FromUtf8(parameterName), String::FromUtf8(message));
}

void ThrowArgumentNull(const char* parameterName)
{
    Throw(CreateArgumentNullException(parameterName));
}

void ThrowArgument(const char* message)
{
    Throw<System::ArgumentException>(String::FromUtf8(message));
}

void ThrowInvalidOperation(const char* message)
{
    Throw<System::InvalidOperationException>(String::FromUtf8(message));
}

void ThrowCollectionModified()
{
    ThrowInvalidOperation("Collection was modified; enumeration operation may not execute.");
}

void ThrowIndexArgument(const char* parameterName)
{
    ThrowArgumentOutOfRange(parameterName, "Index was out of range. Must be non-negative and less than the size of the collection.");
}

void ThrowNegativeCount(const char* parameterName)
{
    ThrowArgumentOutOfRange(parameterName, "Non-negative number required.");
}

void ThrowInvalidOffset()
{
    ThrowArgument("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
}

void ThrowKeyNotFound(String keyText)
{
    std::string text = "The given key '" + keyText.ToUtf8() + "' was not present in the dictionary.";
    Throw<System::Collections::Generic::KeyNotFoundException>(String::FromUtf8(text.c_str()));
}

void ThrowDuplicateKey(String keyText)
{
    std::string text = "An item with the same key has already been added. Key: " + keyText.ToUtf8();
    ThrowArgument(text.c_str());
}

void CheckCopyTarget(ArrayObject* array, int32_t index, int32_t count)
{
    if (!array)
        ThrowArgumentNull("array");
    // An index equal to m_Length is accepted, so zero items can be copied to the end of an array.
    if (index < 0 || static_cast<uintptr_t>(index) > array->m_Length)
        ThrowArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than or equal to the size of the array.");
    // The subtraction cannot wrap, since index is at most m_Length by now. With 10 elements and
    // index 7, a count of 3 passes and 4 throws.
    if (array->m_Length - static_cast<uintptr_t>(index) < static_cast<uintptr_t>(count))
        ThrowArgument("Destination array is not long enough to copy all the items in the collection. Check array index and length.");
}

Object* KeepForProcess(Object* object)
{
    // The handle is dropped, so nothing can release it later; the strong reference keeps the
    // object alive for raw static pointers such as the one in EmptyArray. Each call adds another
    // handle, so call it once per object.
    GcHandleTable::Global().NewStrong(object, false);
    return object;
}

void CheckCapacity(int64_t capacity)
{
    if (capacity < 0)
        ThrowNegativeCount("capacity");
    if (capacity > kMaxCollectionLength)
        ThrowOutOfMemory();
}

int32_t GrownCapacity(int32_t current, int64_t needed)
{
    if (needed > kMaxCollectionLength)
        ThrowOutOfMemory();
    // Doubling is done in 64 bits because 0x40000000 * 2 exceeds int32_t; that result is then cut
    // to the limit.
    int64_t grown = current == 0 ? 4 : int64_t(current) * 2;
    if (grown > kMaxCollectionLength)
        grown = kMaxCollectionLength;
    // A large request beats doubling: current 4 and needed 20 give 20. The limit still holds, as
    // needed was checked against it first.
    if (grown < needed)
        grown = needed;
    return static_cast<int32_t>(grown);
}

}  // namespace mr
