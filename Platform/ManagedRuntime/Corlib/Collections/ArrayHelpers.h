// The static members of System.Array over typed managed arrays: IndexOf, Copy (overlapping
// ranges included), Resize, Clear, Reverse, Exists, Sort (the class library's stable sort) and
// Empty. Null arrays are ArgumentNullException, ranges outside an array ArgumentException or
// ArgumentOutOfRangeException. Any attached thread may call them on arrays it owns.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Sort.h"

#include <algorithm>

namespace mr {
// Checks of Array.Copy: both arrays present, non-negative values, both ranges inside.
void CheckArrayCopy(ArrayObject* source, int32_t sourceIndex, ArrayObject* destination, int32_t destinationIndex, int32_t length);
// Checks of an (index, length) range of an array (Clear, Reverse).
void CheckArrayRange(ArrayObject* array, int32_t index, int32_t length);
}  // namespace mr

namespace System {

struct Array {
    template <class T> static int32_t IndexOf(mr::Array<T> array, T value)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        for (int32_t i = 0; i < array.get_Length(); ++i)
            if (mr::DefaultEquals(array.Data()[i], value))
                return i;
        return -1;
    }

    // As if through a temporary copy: overlapping ranges of one array copy correctly. Into a
    // reference array of another element class each element is checked
    // (ArrayTypeMismatchException / InvalidCastException as the element store raises).
    template <class T> static void Copy(mr::Array<T> source, int32_t sourceIndex, mr::Array<T> destination, int32_t destinationIndex, int32_t length)
    {
        mr::CheckArrayCopy(source.get(), sourceIndex, destination.get(), destinationIndex, length);
        T* from = source.Data() + sourceIndex;
        T* to = destination.Data() + destinationIndex;
        if constexpr (mr::kIsHandle<T>) {
            if (source->GetClass() != destination->GetClass()) {
                for (int32_t i = 0; i < length; ++i)
                    mr::StoreArrayReference(destination.get(), static_cast<uintptr_t>(destinationIndex + i), from[i].ObjectStart());
                return;
            }
        }
        std::memmove(static_cast<void*>(to), from, sizeof(T) * static_cast<size_t>(length));
    }
    template <class T> static void Copy(mr::Array<T> source, mr::Array<T> destination, int32_t length)
    {
        Copy(source, 0, destination, 0, length);
    }

    // A new array of newSize holding the old elements that fit (a null array gives a fresh one).
    template <class T> static void Resize(mr::Array<T>& array, int32_t newSize)
    {
        if (newSize < 0)
            mr::ThrowNegativeCount("newSize");
        if (array && array.get_Length() == newSize)
            return;
        mr::Array<T> resized = mr::Array<T>::New(newSize);
        if (array)
            std::memcpy(static_cast<void*>(resized.Data()), array.Data(), sizeof(T) * static_cast<size_t>(std::min(newSize, array.get_Length())));
        array = resized;
    }

    // Zeroes (nulls) length elements from index.
    template <class T> static void Clear(mr::Array<T> array, int32_t index, int32_t length)
    {
        mr::CheckArrayRange(array.get(), index, length);
        std::memset(static_cast<void*>(array.Data() + index), 0, sizeof(T) * static_cast<size_t>(length));
    }

    template <class T> static void Reverse(mr::Array<T> array)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        std::reverse(array.Data(), array.Data() + array.get_Length());
    }
    template <class T> static void Reverse(mr::Array<T> array, int32_t index, int32_t length)
    {
        mr::CheckArrayRange(array.get(), index, length);
        std::reverse(array.Data() + index, array.Data() + index + length);
    }

    template <class T> static bool Exists(mr::Array<T> array, mr::Ref<Predicate<T>> match)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        if (!match.ObjectStart())
            mr::ThrowArgumentNull("match");
        for (int32_t i = 0; i < array.get_Length(); ++i)
            if (match->Invoke(array.Data()[i]))
                return true;
        return false;
    }

    template <class T> static void Sort(mr::Array<T> array)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        mr::StableSort(array.Data(), array.get_Length(), mr::DefaultOrder<T>{});
    }
    // A null comparer sorts by the default order.
    template <class T> static void Sort(mr::Array<T> array, mr::Ref<Collections::Generic::IComparer<T>> comparer)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        mr::StableSortWith(array.Data(), array.get_Length(), comparer);
    }
    template <class T> static void Sort(mr::Array<T> array, mr::Ref<Comparison<T>> comparison)
    {
        if (!array)
            mr::ThrowArgumentNull("array");
        mr::StableSortWith(array.Data(), array.get_Length(), comparison);
    }

    // One shared empty array per element type.
    template <class T> static mr::Array<T> Empty() { return mr::EmptyArray<T>(); }
};

}  // namespace System
