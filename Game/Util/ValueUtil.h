// CompareUtil, TypeUtil and ValueUtil: the game's small generic comparisons, type tests and swap.
// Any attached thread.
#pragma once

#include <utility>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
class CompareUtil : public mr::Object
{
    MR_CLASS(CompareUtil, mr::Object)
public:
    // min <= value <= max by the type's own ordering (both ends inclusive).
    static bool IsBetween(int32_t value, int32_t min, int32_t max) { return min <= value && value <= max; }
    // Float ordering sorts NaN below every number (so a NaN min admits everything up to max).
    static bool IsBetween(float value, float min, float max)
    {
        return System::Single::CompareTo(min, value) <= 0 && System::Single::CompareTo(value, max) <= 0;
    }
    // Comparable references: a missing min or value raises NullReferenceException.
    template <class T>
        requires std::is_base_of_v<System::GenericInterfaces::IComparable<mr::Ref<T>>, T>
    static bool IsBetween(mr::Ref<T> value, mr::Ref<T> min, mr::Ref<T> max)
    {
        return min->CompareTo(value) <= 0 && value->CompareTo(max) <= 0;
    }
};

class TypeUtil : public mr::Object
{
    MR_CLASS(TypeUtil, mr::Object)
public:
    // Present and of type T or derived from it.
    template <class T>
    static bool IsType(mr::Ref<mr::Object> value)
    {
        return value.ObjectStart() != nullptr && mr::Is<T>(value);
    }
    template <class T>
    static bool IsNotType(mr::Ref<mr::Object> value)
    {
        return !IsType<T>(value);
    }
};

class ValueUtil : public mr::Object
{
    MR_CLASS(ValueUtil, mr::Object)
public:
    template <class T>
    static void Swap(T& a, T& b)
    {
        T held = a;
        a = b;
        b = held;
    }
};
} // namespace Brelloq
