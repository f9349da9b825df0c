// What the script value types share: the bit-pattern hash of a float, the exact comparison of a
// boxed value of the same type, and the throw of an index outside a vector or matrix. Any thread.
#pragma once

#include <bit>
#include <cstdint>

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedString.h"

namespace OndrelEngine
{
// A component's 32-bit pattern as a signed integer (shifts of it are arithmetic).
inline int32_t FloatHashBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

// A left shift of a hash that may push bits (and the sign) out of the word.
inline int32_t HashShiftLeft(int32_t value, int bits)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << bits);
}

// The float's own equality, except that NaN equals NaN (as a boxed float's Equals).
inline bool ExactFloatEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}

// The value inside other when it is a box of exactly T; null otherwise.
template <class T>
const T* BoxedValueOf(mr::Ref<mr::Object> other)
{
    mr::Object* object = other.ObjectStart();
    if (object == nullptr || object->GetClass() != mr::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(static_cast<mr::BoxObject*>(object)->Value());
}

[[noreturn]] inline void ThrowValueIndexOutOfRange(mr::String message)
{
    mr::Throw<System::IndexOutOfRangeException>(message);
}
} // namespace OndrelEngine
