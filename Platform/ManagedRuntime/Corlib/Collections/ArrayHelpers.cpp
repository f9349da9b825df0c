/*
 * Validates the arguments of array operations before an element is touched: each check either
 * throws or falls through, so a normal return means the range lies inside its array. Null is
 * tested first because the last tests read m_Length, and signs are tested before the sums that
 * depend on them.
 */
#include "Platform/ManagedRuntime/Corlib/Collections/ArrayHelpers.h"

namespace mr {

void CheckArrayCopy(ArrayObject* source, int32_t sourceIndex, ArrayObject* destination, int32_t destinationIndex, int32_t length)
{
    if (!source)
        ThrowArgumentNull("sourceArray");
    if (!destination)
        ThrowArgumentNull("destinationArray");
    if (length < 0)
        ThrowArgumentOutOfRange("length", "Non-negative number required.");
    if (sourceIndex < 0)
        ThrowArgumentOutOfRange("sourceIndex", "Non-negative number required.");
    if (destinationIndex < 0)
        ThrowArgumentOutOfRange("destinationIndex", "Non-negative number required.");
    // Neither value is negative here, and two int32_t values added as uintptr_t cannot wrap. A
    // zero length at the very end passes: 5 + 0 fits 5 elements.
    if (source->m_Length < static_cast<uintptr_t>(sourceIndex) + static_cast<uintptr_t>(length))
        ThrowArgument("Source array was not long enough. Check srcIndex and length, and the array's lower bounds.");
    if (destination->m_Length < static_cast<uintptr_t>(destinationIndex) + static_cast<uintptr_t>(length))
        ThrowArgument("Destination array was not long enough. Check destIndex and length, and the array's lower bounds.");
}

void CheckArrayRange(ArrayObject* array, int32_t index, int32_t length)
{
    if (!array)
        ThrowArgumentNull("array");
    if (index < 0)
        ThrowArgumentOutOfRange("index", "Non-negative number required.");
    if (length < 0)
        ThrowArgumentOutOfRange("length", "Non-negative number required.");
    // With 5 elements, index 3 accepts length 2 and rejects 3.
    if (array->m_Length < static_cast<uintptr_t>(index) + static_cast<uintptr_t>(length))
        ThrowArgument("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
}

}  // namespace mr
