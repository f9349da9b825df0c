// The one sort of the class library (List.Sort, Array.Sort and the ordering sequence helpers):
// a stable merge sort. Equal elements keep their order. It is safe for any comparison: one that
// is not a strict weak order (answers that contradict each other, NaN keys) never makes it read
// or write outside the range and leaves a permutation of the input, and an exception from the
// comparison passes out with the range still a permutation. Called by the thread that owns the
// collection.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

#include <cstring>

namespace mr {

namespace SortDetail {

inline constexpr int32_t kInsertionRun = 16;

// While one element is lifted out of the range during an insertion, the hole it leaves; the
// element goes back into the hole on every exit, an exception's included.
template <class T> struct LiftedElement {
    T* m_Data;
    int32_t m_Hole;
    T m_Value;
    ~LiftedElement() { m_Data[m_Hole] = m_Value; }
};

template <class T, class C> void InsertionSort(T* a, int32_t lo, int32_t hi, C& compare)
{
    for (int32_t i = lo + 1; i < hi; ++i) {
        if (compare(a[i], a[i - 1]) >= 0)
            continue;
        LiftedElement<T> lifted{a, i, a[i]};
        do {
            a[lifted.m_Hole] = a[lifted.m_Hole - 1];
            --lifted.m_Hole;
        } while (lifted.m_Hole > lo && compare(lifted.m_Value, a[lifted.m_Hole - 1]) < 0);
    }
}

// Merging [lo, mid) (copied to the buffer) with [mid, hi) in place: positions out..(next right)
// hold stale copies exactly as many as the left elements not yet placed, which go back on every
// exit, an exception's included.
template <class T> struct MergeState {
    T* m_Data;
    const T* m_Left;
    int32_t m_Taken;
    int32_t m_LeftCount;
    int32_t m_Out;
    ~MergeState()
    {
        for (int32_t i = m_Taken; i < m_LeftCount; ++i)
            m_Data[m_Out++] = m_Left[i];
    }
};

template <class T, class C> void Merge(T* a, int32_t lo, int32_t mid, int32_t hi, T* buffer, C& compare)
{
    if (compare(a[mid], a[mid - 1]) >= 0)
        return;  // already in order
    int32_t leftCount = mid - lo;
    for (int32_t i = 0; i < leftCount; ++i)
        buffer[i] = a[lo + i];
    MergeState<T> state{a, buffer, 0, leftCount, lo};
    int32_t right = mid;
    while (state.m_Taken < leftCount && right < hi) {
        // The right element goes first only when strictly smaller: equal ones keep their order.
        if (compare(a[right], buffer[state.m_Taken]) < 0)
            a[state.m_Out++] = a[right++];
        else
            a[state.m_Out++] = buffer[state.m_Taken++];
    }
}

}  // namespace SortDetail

// Sorts data[0, count) by compare(x, y) (below zero: x first). The merge buffer is a managed
// array, so that references held only there stay visible to the collector.
template <class T, class C> void StableSort(T* data, int32_t count, C&& compare)
{
    static_assert(std::is_trivially_copyable_v<T>, "sorted elements are managed references and plain values");
    if (count < 2)
        return;
    for (int32_t lo = 0; lo < count; lo += SortDetail::kInsertionRun)
        SortDetail::InsertionSort(data, lo, std::min(count, lo + SortDetail::kInsertionRun), compare);
    if (count <= SortDetail::kInsertionRun)
        return;
    Array<T> buffer = Array<T>::New(count);
    T* scratch = buffer.Data();
    for (int64_t width = SortDetail::kInsertionRun; width < count; width *= 2) {
        for (int64_t lo = 0; lo < count - width; lo += 2 * width)
            SortDetail::Merge(data, static_cast<int32_t>(lo), static_cast<int32_t>(lo + width),
                              static_cast<int32_t>(std::min<int64_t>(count, lo + 2 * width)), scratch, compare);
    }
}

// The comparisons a sort takes: the default order, a Comparison`1 delegate, an IComparer`1.
template <class T> struct DefaultOrder {
    int32_t operator()(const T& a, const T& b) const { return DefaultCompare(a, b); }
};

template <class T> struct ComparisonOrder {
    Ref<System::Comparison<T>> m_Comparison;
    int32_t operator()(const T& a, const T& b) const { return m_Comparison->Invoke(a, b); }
};

template <class T> struct ComparerOrder {
    System::Collections::Generic::IComparer<T>* m_Comparer;
    int32_t operator()(const T& a, const T& b) const { return m_Comparer->Compare(a, b); }
};

// Sorts with an IComparer`1, or the default order when it is null.
template <class T> void StableSortWith(T* data, int32_t count, Ref<System::Collections::Generic::IComparer<T>> comparer)
{
    if (comparer.ObjectStart())
        StableSort(data, count, ComparerOrder<T>{comparer.get()});
    else
        StableSort(data, count, DefaultOrder<T>{});
}

// Sorts with a Comparison`1; a null one is ArgumentNullException("comparison").
template <class T> void StableSortWith(T* data, int32_t count, Ref<System::Comparison<T>> comparison)
{
    if (!comparison.ObjectStart())
        ThrowArgumentNull("comparison");
    StableSort(data, count, ComparisonOrder<T>{comparison});
}

}  // namespace mr
