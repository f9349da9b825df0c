// The core library's general delegate types: System.Action (no arguments) and Action`1..4,
// Func`1..4 (result last, as in managed code: Func`4 takes three), Predicate`1 and Comparison`1. AsyncCallback and
// IAsyncResult are in Delegate.h. Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Delegate.h"

#include <tuple>

namespace System {

template <class... A> class Action : public mr::Delegate<void(A...)> {
    static_assert(sizeof...(A) <= 4, "Action takes up to four arguments");
    MR_CLASS(Action, MulticastDelegate)
};

namespace detail {
// Func<T1, ..., TResult>: the signature TResult(T1, ...).
template <class Indices, class... T> struct FuncSignatureOf;
template <size_t... I, class... T> struct FuncSignatureOf<std::index_sequence<I...>, T...> {
    using Tuple = std::tuple<T...>;
    using Type = std::tuple_element_t<sizeof...(T) - 1, Tuple>(std::tuple_element_t<I, Tuple>...);
};
template <class... T> using FuncSignature = typename FuncSignatureOf<std::make_index_sequence<sizeof...(T) - 1>, T...>::Type;
}  // namespace detail

template <class... T> class Func : public mr::Delegate<detail::FuncSignature<T...>> {
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4, "Func takes up to three arguments and a result");
    MR_CLASS(Func, MulticastDelegate)
};

template <class T> class Predicate : public mr::Delegate<bool(T)> {
    MR_CLASS(Predicate, MulticastDelegate)
};

template <class T> class Comparison : public mr::Delegate<int32_t(T, T)> {
    MR_CLASS(Comparison, MulticastDelegate)
};

}  // namespace System

namespace mr {
// "Action`2" for two generic arguments; the plain name for none.
const char* GenericDelegateName(const char* stem, size_t arity);
}

MR_DESCRIBE_TEMPLATE((class... A), System::Action<A...>, c)
{
    mr::DescribeDelegate(c);
    c.Name(mr::kCorlibImageName, "System", mr::GenericDelegateName("Action", sizeof...(A)));
    if constexpr (sizeof...(A) > 0)
        c.GenericInstance({mr::StorageClassOf<A>()...});
}

MR_DESCRIBE_TEMPLATE((class... T), System::Func<T...>, c)
{
    mr::DescribeDelegate(c);
    c.Name(mr::kCorlibImageName, "System", mr::GenericDelegateName("Func", sizeof...(T))).GenericInstance({mr::StorageClassOf<T>()...});
}

MR_DESCRIBE_TEMPLATE((class T), System::Predicate<T>, c)
{
    mr::DescribeDelegate(c);
    c.Name(mr::kCorlibImageName, "System", "Predicate`1").GenericInstance({mr::StorageClassOf<T>()});
}

MR_DESCRIBE_TEMPLATE((class T), System::Comparison<T>, c)
{
    mr::DescribeDelegate(c);
    c.Name(mr::kCorlibImageName, "System", "Comparison`1").GenericInstance({mr::StorageClassOf<T>()});
}
