// The sequence helpers of the class library (System.Linq's Enumerable), as free functions over
// IEnumerable`1 references (lists, sets, sequences, the other collections) and managed arrays.
// Where, Select, OfType, Skip, Take, OrderBy and OrderByDescending are lazy: nothing of the
// source is read until the result is enumerated, and disposing the result disposes the source's
// enumerator. The others run at once. A null source is ArgumentNullException. Predicates and
// selectors are delegates (Func`2) or C++ callables that capture only managed references and
// plain values. Called by the thread that enumerates.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace System::Linq {

namespace EnumerableDetail {

// The element type is read from what the source's typed enumerator returns, with reference and
// const removed, so a collection needs no type alias of its own.
template <class S> struct ElementOf {
    using Type = std::remove_cvref_t<decltype(std::declval<S>()->GetEnumeratorTyped()->get_CurrentTyped())>;
};
// Arrays carry their element type as the template argument and are not asked for an enumerator.
template <class E> struct ElementOf<mr::Array<E>> {
    using Type = E;
};

// Lets one code path serve delegates and C++ callables: if f->Invoke(item) compiles it is used,
// otherwise f is called directly. decltype(auto) passes the callee's exact return type on, and
// Select and OrderBy derive their result and key types from it.
template <class F, class T> decltype(auto) Call(F& f, const T& item)
{
    if constexpr (requires { f->Invoke(item); })
        return f->Invoke(item);
    else
        return f(item);
}

// Elements are read one by one as the enumeration advances, so an element replaced before its turn
// is seen with its new value.
template <class E> mr::Generator<E> ArrayItems(mr::Array<E> array)
{
    for (int32_t i = 0; i < array.get_Length(); ++i) {
        E item = array.Data()[i];
        co_yield item;
    }
}

template <class T> void DisposeEnumerator(mr::Ref<Collections::Generic::IEnumerator<T>> e)
{
    // A null enumerator is skipped, so the cleanup itself does not fail on one.
    if (e.ObjectStart())
        e->Dispose();
}

// As a generator body it runs on enumeration, not when Where is called. It pulls from the source
// until the predicate accepts an item, then pauses at co_yield.
template <class T, class P> mr::Generator<T> WhereRun(mr::Ref<Collections::Generic::IEnumerable<T>> source, P predicate)
{
    mr::Ref<Collections::Generic::IEnumerator<T>> e = source->GetEnumeratorTyped();
    // Registered once the enumerator exists, so it is disposed when the source ends, when the
    // predicate throws, and when the generator is destroyed while paused at a yield.
    mr::Finally dispose([e] { DisposeEnumerator(e); });
    while (e->MoveNext()) {
        T item = e->get_CurrentTyped();
        if (Call(predicate, item))
            co_yield item;
    }
}

template <class T, class R, class F> mr::Generator<R> SelectRun(mr::Ref<Collections::Generic::IEnumerable<T>> source, F selector)
{
    mr::Ref<Collections::Generic::IEnumerator<T>> e = source->GetEnumeratorTyped();
    mr::Finally dispose([e] { DisposeEnumerator(e); });
    while (e->MoveNext()) {
        // The selector runs once per item, at the moment that item is asked for; enumerating the
        // result again calls it again.
        R item = Call(selector, e->get_CurrentTyped());
        co_yield item;
    }
}

template <class T, class R> mr::Generator<mr::HandleOfT<R>> OfTypeRun(mr::Ref<Collections::Generic::IEnumerable<T>> source)
{
    mr::Ref<Collections::Generic::IEnumerator<T>> e = source->GetEnumeratorTyped();
    mr::Finally dispose([e] { DisposeEnumerator(e); });
    while (e->MoveNext()) {
        // As gives null for an item that is not an R, and the test below drops it. Null items in
        // the source drop out the same way, so the result holds no nulls.
        mr::HandleOfT<R> item = mr::As<R>(mr::Ref<mr::Object>::FromObject(e->get_CurrentTyped().ObjectStart()));
        if (item.ObjectStart())
            co_yield item;
    }
}

// Serves both Skip and Take. With skip 2 and take 2 over 5, 6, 7, 8, 9 it passes over 5 and 6,
// yields 7 and 8, and ends without asking for 9.
template <class T> mr::Generator<T> SkipTakeRun(mr::Ref<Collections::Generic::IEnumerable<T>> source, int32_t skip, int32_t take)
{
    mr::Ref<Collections::Generic::IEnumerator<T>> e = source->GetEnumeratorTyped();
    mr::Finally dispose([e] { DisposeEnumerator(e); });
    int32_t index = 0;
    // take is tested before MoveNext so that no item beyond the last wanted one is pulled from the
    // source. That matters when producing an item is costly or has effects.
    while (take > 0 && e->MoveNext()) {
        if (index < skip) {
            // Skipped items do not use up take.
            ++index;
            continue;
        }
        T item = e->get_CurrentTyped();
        --take;
        co_yield item;
    }
}

template <class T, class K, class F> mr::Generator<T> OrderRun(mr::Ref<Collections::Generic::IEnumerable<T>> source, F keySelector, bool descending)
{
    // Sorting needs all items, so the first step reads the entire source into a private array.
    // Changes to the source after that do not affect this enumeration.
    mr::Array<T> items = mr::New<Collections::Generic::List<T>>(source)->ToArray();
    int32_t count = items.get_Length();
    mr::Array<K> keys = mr::Array<K>::New(count);
    mr::Array<int32_t> order = mr::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i) {
        // Each key is computed once and kept, so the selector runs count times however many
        // comparisons the sort makes.
        keys.Data()[i] = Call(keySelector, items.Data()[i]);
        order.Data()[i] = i;
    }
    const K* k = keys.Data();
    // Sorts indices, leaving items and keys in place. Keys 3, 1, 3 give the order 1, 0, 2
    // ascending and 0, 2, 1 descending.
    mr::StableSort(order.Data(), count, [k, descending](int32_t a, int32_t b) {
        // Descending swaps the operands instead of reversing the finished order: equal keys still
        // compare as 0, so the stable sort keeps them in source order.
        return descending ? mr::DefaultCompare(k[b], k[a]) : mr::DefaultCompare(k[a], k[b]);
    });
    for (int32_t i = 0; i < count; ++i) {
        T item = items.Data()[order.Data()[i]];
        co_yield item;
    }
}

// Being noreturn, these may end a function such as First that has no value to return on that path.
[[noreturn]] void ThrowNoElements();
[[noreturn]] void ThrowNoMatch();

}  // namespace EnumerableDetail

// The source as an IEnumerable`1 (arrays as a sequence over their elements); null is
// ArgumentNullException("source").
template <class S> auto AsEnumerable(S source)
{
    using T = typename EnumerableDetail::ElementOf<S>::Type;
    // The lazy operators call this while building their sequence, so a null source is reported at
    // the call and not at the first enumeration step.
    if (!source.ObjectStart())
        mr::ThrowArgumentNull("source");
    // Only array handles are expected to have an ArrayElement type. They get wrapped in a
    // generator, while other sources just convert to the interface.
    if constexpr (requires { typename S::ArrayElement; })
        return mr::Ref<Collections::Generic::IEnumerable<T>>(mr::MakeSequence<&EnumerableDetail::ArrayItems<T>>(source));
    else
        return mr::Ref<Collections::Generic::IEnumerable<T>>(source);
}

template <class S> using ElementOfT = typename EnumerableDetail::ElementOf<S>::Type;

template <class S, class P> auto Where(S source, P predicate)
{
    using T = ElementOfT<S>;
    // The generator function is a template argument, and the source and predicate are held for it
    // until enumeration starts.
    return mr::MakeSequence<&EnumerableDetail::WhereRun<T, P>>(AsEnumerable(source), predicate);
}

template <class S, class F> auto Select(S source, F selector)
{
    using T = ElementOfT<S>;
    using R = std::remove_cvref_t<decltype(EnumerableDetail::Call(selector, std::declval<const T&>()))>;
    return mr::MakeSequence<&EnumerableDetail::SelectRun<T, R, F>>(AsEnumerable(source), selector);
}

// The items that are R (a class of reference type), typed as R.
template <class R, class S> auto OfType(S source)
{
    using T = ElementOfT<S>;
    // The filter works on object references, so a source of plain values is refused at compile
    // time.
    static_assert(mr::kIsHandle<T>, "OfType filters references");
    return mr::MakeSequence<&EnumerableDetail::OfTypeRun<T, R>>(AsEnumerable(source));
}

// A negative count skips nothing.
template <class S> auto Skip(S source, int32_t count)
{
    using T = ElementOfT<S>;
    // Skip is a take bounded by kMaxCollectionLength. A count of -3 becomes 0.
    return mr::MakeSequence<&EnumerableDetail::SkipTakeRun<T>>(AsEnumerable(source), std::max(count, 0), mr::kMaxCollectionLength);
}

// A negative count takes nothing.
template <class S> auto Take(S source, int32_t count)
{
    using T = ElementOfT<S>;
    // A count of -1 becomes 0: the source's enumerator is then obtained and disposed, but never
    // advanced.
    return mr::MakeSequence<&EnumerableDetail::SkipTakeRun<T>>(AsEnumerable(source), 0, std::max(count, 0));
}

// Stable: items with equal keys keep their order (also descending).
template <class S, class F> auto OrderBy(S source, F keySelector)
{
    using T = ElementOfT<S>;
    using K = std::remove_cvref_t<decltype(EnumerableDetail::Call(keySelector, std::declval<const T&>()))>;
    // The key type comes from the selector's result and is ordered by DefaultCompare.
    return mr::MakeSequence<&EnumerableDetail::OrderRun<T, K, F>>(AsEnumerable(source), keySelector, false);
}

template <class S, class F> auto OrderByDescending(S source, F keySelector)
{
    using T = ElementOfT<S>;
    using K = std::remove_cvref_t<decltype(EnumerableDetail::Call(keySelector, std::declval<const T&>()))>;
    return mr::MakeSequence<&EnumerableDetail::OrderRun<T, K, F>>(AsEnumerable(source), keySelector, true);
}

// ---- immediate -------------------------------------------------------------------------------

template <class S> auto ToList(S source)
{
    // Builds a new list, so adding to or removing from it leaves the source alone.
    return mr::New<Collections::Generic::List<ElementOfT<S>>>(AsEnumerable(source));
}

template <class S> auto ToArray(S source)
{
    return ToList(source)->ToArray();
}

// InvalidOperationException when there is no item (no matching item).
template <class S> auto First(S source)
{
    // Returns from inside the loop, so at most one item is read.
    for (auto item : mr::Foreach(AsEnumerable(source)))
        return item;
    EnumerableDetail::ThrowNoElements();
}

template <class S, class P> auto First(S source, P predicate)
{
    // Stops at the first match; the predicate is not called for later items.
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item))
            return item;
    EnumerableDetail::ThrowNoMatch();
}

template <class S> auto FirstOrDefault(S source)
{
    for (auto item : mr::Foreach(AsEnumerable(source)))
        return item;
    // An empty source gives a value-initialised element, null for a reference. The caller cannot
    // tell it from a first item with that same value.
    return ElementOfT<S>{};
}

template <class S, class P> auto FirstOrDefault(S source, P predicate)
{
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item))
            return item;
    return ElementOfT<S>{};
}

template <class S> auto Last(S source)
{
    // A separate flag is needed because an item may itself equal the default value of last.
    bool found = false;
    ElementOfT<S> last{};
    for (auto item : mr::Foreach(AsEnumerable(source))) {
        last = item;
        found = true;
    }
    if (!found)
        EnumerableDetail::ThrowNoElements();
    return last;
}

// Goes forward through the entire source and calls the predicate on each item, even after a match.
template <class S, class P> auto Last(S source, P predicate)
{
    bool found = false;
    ElementOfT<S> last{};
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item)) {
            last = item;
            found = true;
        }
    if (!found)
        EnumerableDetail::ThrowNoMatch();
    return last;
}

template <class S> auto LastOrDefault(S source)
{
    // Stays at the default when the loop never runs.
    ElementOfT<S> last{};
    for (auto item : mr::Foreach(AsEnumerable(source)))
        last = item;
    return last;
}

template <class S, class P> auto LastOrDefault(S source, P predicate)
{
    ElementOfT<S> last{};
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item))
            last = item;
    return last;
}

// Reads at most one item, so it is cheaper than comparing Count with 0.
template <class S> bool Any(S source)
{
    for (auto item : mr::Foreach(AsEnumerable(source))) {
        (void)item;
        return true;
    }
    return false;
}

template <class S, class P> bool Any(S source, P predicate)
{
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item))
            return true;
    return false;
}

// Ends at the first item that fails. An empty source gives true, as no item fails.
template <class S, class P> bool All(S source, P predicate)
{
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (!EnumerableDetail::Call(predicate, item))
            return false;
    return true;
}

// Counts by enumerating, even for a source that knows its own count, and so runs any lazy steps
// behind it.
template <class S> int32_t Count(S source)
{
    int32_t count = 0;
    for (auto item : mr::Foreach(AsEnumerable(source))) {
        (void)item;
        ++count;
    }
    return count;
}

template <class S, class P> int32_t Count(S source, P predicate)
{
    int32_t count = 0;
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (EnumerableDetail::Call(predicate, item))
            ++count;
    return count;
}

// By EqualityComparer<T>.Default.
template <class S> bool Contains(S source, ElementOfT<S> value)
{
    // Compares with the default equality even when the source is a set built with its own
    // comparer; the set's own Contains uses that one.
    for (auto item : mr::Foreach(AsEnumerable(source)))
        if (mr::DefaultEquals(item, value))
            return true;
    return false;
}

}  // namespace System::Linq
