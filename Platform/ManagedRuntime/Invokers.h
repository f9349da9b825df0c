// Invokers: one thunk per registered method that unpacks the argument pointers of
// mirrak_runtime_invoke by C++ type and calls the method directly. Called on attached threads.
#pragma once

#include "Platform/ManagedRuntime/ManagedException.h"

#include <tuple>
#include <utility>

namespace System {
class Delegate;
}

namespace mr {

template <class F> struct FnTraits;
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = false;
    static constexpr size_t kArity = sizeof...(A);
};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class... A> struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Class = void;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = true;
    static constexpr size_t kArity = sizeof...(A);
};
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

// A parameter is by reference ("&" in binding names) when it is a non-const reference or a
// pointer; const references are values passed cheaply.
template <class A> struct ParamTraits {
    using Raw = std::remove_cvref_t<A>;
    static constexpr bool kByRef = false;
    using Storage = Raw;
};
template <class T> struct ParamTraits<T&> {
    static constexpr bool kByRef = !std::is_const_v<T>;
    using Storage = std::remove_cv_t<T>;
};
template <class T> struct ParamTraits<T*> {
    static constexpr bool kByRef = true;
    using Storage = std::remove_cv_t<T>;
};

template <class A> const ManagedType* ParameterType()
{
    using P = ParamTraits<A>;
    ManagedClass* k = StorageClassOf<typename P::Storage>();
    return P::kByRef ? &k->m_ByReference : &k->m_ByValue;
}

template <class R> const ManagedType* ReturnType()
{
    if constexpr (std::is_void_v<R>)
        return nullptr;
    else
        return &StorageClassOf<std::remove_cvref_t<R>>()->m_ByValue;
}

// Argument i from its pointer: by-reference arguments point at the caller's slot, handles
// are the object itself, values are pointed at.
template <class A> decltype(auto) ArgFrom(void* p)
{
    using P = ParamTraits<A>;
    using S = typename P::Storage;
    if constexpr (!kIsHandle<S> || P::kByRef || std::is_pointer_v<A>)
        if (!p)
            ThrowNullReference();  // a value or slot argument must point somewhere
    if constexpr (std::is_pointer_v<A>)
        return static_cast<S*>(p);
    else if constexpr (P::kByRef)
        return *static_cast<S*>(p);
    else if constexpr (kIsHandle<S>)
        return S::FromObject(static_cast<Object*>(p));
    else
        return *static_cast<const S*>(p);
}

template <class R> Object* ResultToObject(R&& result)
{
    using S = std::remove_cvref_t<R>;
    if constexpr (kIsHandle<S>)
        return result.ObjectStart();
    else
        return BoxValue(ClassOf<S>(), &result);
}

template <class C> C* TargetAs(void* target)
{
    if (!target)
        ThrowNullReference();
    if constexpr (kIsInterface<C>)
        return dynamic_cast<C*>(static_cast<Object*>(target));
    else if constexpr (std::is_base_of_v<Object, C>)
        return static_cast<C*>(static_cast<Object*>(target));
    else
        return static_cast<C*>(target);  // a value type: the value itself
}

template <auto Fn> Object* Invoke(void* target, void** args)
{
    using F = FnTraits<decltype(Fn)>;
    if constexpr (F::kArity > 0)
        if (!args)
            ThrowNullReference();
    return [&]<size_t... I>(std::index_sequence<I...>) -> Object* {
        auto call = [&]() -> decltype(auto) {
            if constexpr (F::kStatic)
                return Fn(ArgFrom<std::tuple_element_t<I, typename F::Args>>(args[I])...);
            else
                return (TargetAs<typename F::Class>(target)->*Fn)(ArgFrom<std::tuple_element_t<I, typename F::Args>>(args[I])...);
        };
        if constexpr (std::is_void_v<typename F::Ret>) {
            call();
            return nullptr;
        } else {
            return ResultToObject(call());
        }
    }(std::make_index_sequence<F::kArity>{});
}

// A value type's instance method written as a free function whose first parameter is the value
// (the primitives have no C++ members): target points at the value.
template <auto Fn> Object* InvokeOnValue(void* target, void** args)
{
    using F = FnTraits<decltype(Fn)>;
    using Self = std::remove_cvref_t<std::tuple_element_t<0, typename F::Args>>;
    if (!target)
        ThrowNullReference();
    if constexpr (F::kArity > 1)
        if (!args)
            ThrowNullReference();
    return [&]<size_t... I>(std::index_sequence<I...>) -> Object* {
        auto call = [&]() -> decltype(auto) {
            return Fn(*static_cast<Self*>(target), ArgFrom<std::tuple_element_t<I + 1, typename F::Args>>(args[I])...);
        };
        if constexpr (std::is_void_v<typename F::Ret>) {
            call();
            return nullptr;
        } else {
            return ResultToObject(call());
        }
    }(std::make_index_sequence<F::kArity - 1>{});
}

// One address per exact C++ signature R(A...): a delegate class and a method with the same key
// can share a direct call.
template <class Sig> inline constexpr char kCallSignature = 0;

template <class Sig> struct CallSignatureOf;
template <class R, class C, class... A> struct CallSignatureOf<R (C::*)(A...)> {
    using Type = R(A...);
};
template <class R, class C, class... A> struct CallSignatureOf<R (C::*)(A...) const> : CallSignatureOf<R (C::*)(A...)> {};
template <class R, class C, class... A> struct CallSignatureOf<R (C::*)(A...) noexcept> : CallSignatureOf<R (C::*)(A...)> {};
template <class R, class C, class... A> struct CallSignatureOf<R (C::*)(A...) const noexcept> : CallSignatureOf<R (C::*)(A...)> {};
template <class R, class... A> struct CallSignatureOf<R (*)(A...)> {
    using Type = R(A...);
};
template <class R, class... A> struct CallSignatureOf<R (*)(A...) noexcept> : CallSignatureOf<R (*)(A...)> {};

// The delegate's target: its first field, right after the object header (checked in Delegate.h).
inline Object* DelegateTargetWord(System::Delegate* self)
{
    return *reinterpret_cast<Object**>(reinterpret_cast<char*>(self) + kObjectHeaderSize);
}

template <auto Fn, class Sig> struct DirectDelegateCall;
template <auto Fn, class R, class... A> struct DirectDelegateCall<Fn, R(A...)> {
    static R Call(System::Delegate* self, A... args)
    {
        using F = FnTraits<decltype(Fn)>;
        if constexpr (F::kStatic) {
            (void)self;
            return Fn(std::forward<A>(args)...);
        } else {
            using C = typename F::Class;
            Object* target = DelegateTargetWord(self);
            C* object;
            if constexpr (kIsInterface<C>)
                object = InterfaceCastCache<C>::Cast(target);
            else
                object = static_cast<C*>(target);
            return (object->*Fn)(std::forward<A>(args)...);
        }
    }
};

// The direct delegate call of a registered function (a member of a class or a static function).
template <auto Fn> const void* DirectCallOf()
{
    using Sig = typename CallSignatureOf<decltype(Fn)>::Type;
    return reinterpret_cast<const void*>(&DirectDelegateCall<Fn, Sig>::Call);
}
template <auto Fn> const void* CallSignatureKeyOf()
{
    return &kCallSignature<typename CallSignatureOf<decltype(Fn)>::Type>;
}

}  // namespace mr
