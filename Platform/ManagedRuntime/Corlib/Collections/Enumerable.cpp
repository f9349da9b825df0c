/*
 * Throws the exceptions of First and Last, with one message for no elements and another for no
 * match.
 */
#include "Platform/ManagedRuntime/Corlib/Collections/Enumerable.h"

namespace System::Linq::EnumerableDetail {

void ThrowNoElements()
{
    mr::ThrowInvalidOperation("Sequence contains no elements");
}

void ThrowNoMatch()
{
    mr::ThrowInvalidOperation("Sequence contains no matching element");
}

}  // namespace System::Linq::EnumerableDetail
