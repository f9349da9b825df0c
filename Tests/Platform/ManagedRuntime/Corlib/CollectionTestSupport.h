// Shared by the collection tests: delegates from lambdas, lists from values, contents as vectors.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <initializer_list>
#include <vector>

namespace CollectionTests {

// Two helpers wrap lambdas as managed delegates, one builds a managed list, and two copy managed
// contents into std::vector so that a test can compare them in one expectation.
template <class T, class F> mr::Ref<System::Predicate<T>> Pred(F f)
{
    return mr::New<System::Predicate<T>>(mr::FromLambda(f));
}

// T appears in no parameter, so the caller names it, as in Cmp<int32_t>(f); F is deduced.
template <class T, class F> mr::Ref<System::Comparison<T>> Cmp(F f)
{
    return mr::New<System::Comparison<T>>(mr::FromLambda(f));
}

template <class T> mr::Ref<System::Collections::Generic::List<T>> ListOf(std::initializer_list<T> values)
{
    auto list = mr::New<System::Collections::Generic::List<T>>();
    for (const T& v : values)
        list->Add(v);
    return list;
}

// The items in enumeration order (C++ range-for).
template <class C> auto Items(C collection)
{
    // Dereferencing the iterator may yield a const reference, which a vector cannot hold, so the
    // qualifiers are stripped.
    std::vector<std::remove_cvref_t<decltype(*collection->begin())>> out;
    for (const auto& item : *collection)
        out.push_back(item);
    return out;
}

template <class T> std::vector<T> ArrayItems(mr::Array<T> array)
{
    // The pointer pair copies the elements; length 0 gives an empty vector.
    return std::vector<T>(array.Data(), array.Data() + array.get_Length());
}

}  // namespace CollectionTests
