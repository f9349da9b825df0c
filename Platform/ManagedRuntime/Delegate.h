// Delegates: System.Delegate and System.MulticastDelegate, the typed delegate classes
// (mr::Delegate<R(A...)>, one managed class per MR_DESCRIBE_DELEGATE) and the ways to make one:
// mr::New<D>(mr::Bind<&T::M>(target)), mr::New<D>(mr::Bind<&F>()), mr::New<D>(mr::FromLambda(f)).
// A delegate never changes once made; any attached thread may make, combine and invoke delegates.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Closure.h"

namespace System {

namespace Threading {
class WaitHandle;
}

// The state of an asynchronous delegate call (BeginInvoke), as callers see it.
class IAsyncResult : public virtual mr::Interface {
public:
    virtual bool get_IsCompleted() = 0;
    virtual mr::Ref<mr::Object> get_AsyncState() = 0;
    virtual mr::Ref<Threading::WaitHandle> get_AsyncWaitHandle() = 0;
};

class AsyncCallback;
class MulticastDelegate;
namespace Reflection {
class MethodInfo;
}

class Delegate : public mr::Object {
    MR_CLASS(Delegate, mr::Object)
public:
    mr::Ref<mr::Object> target;  // the bound object, a lambda's closure; null for a static method
    mr::IntPtr thunk;            // the typed call: R (*)(Delegate* self, A... args)
    mr::IntPtr methodRecord;     // the mr::MethodInfo when bound to a registered method, else 0

    // Of the last delegate of the invocation list.
    mr::Ref<mr::Object> get_Target() { return target; }
    const mr::MethodInfo* Method() const { return reinterpret_cast<const mr::MethodInfo*>(methodRecord.m_Value); }
    // The reflection object of the bound method's record; null for a lambda (Reflection/DelegateReflection.cpp).
    mr::Ref<Reflection::MethodInfo> get_Method();
    // A new array of the single delegates in call order (this one alone when it is single).
    mr::Array<mr::Ref<Delegate>> GetInvocationList();

    // Same class, target (by reference) and method; combined delegates compare their lists.
    bool Equals(mr::Ref<mr::Object> other) override;
    int32_t GetHashCode() override;

    // Null-tolerant; the result calls a's list, then b's. ArgumentException for two classes.
    static mr::Ref<Delegate> Combine(mr::Ref<Delegate> a, mr::Ref<Delegate> b);
    // Removes the last occurrence of value's list from source's, as one contiguous run; source
    // itself when the run is absent, null when nothing is left.
    static mr::Ref<Delegate> Remove(mr::Ref<Delegate> source, mr::Ref<Delegate> value);
    // A delegate of delegateType bound to method (and target, null for a static method): the
    // parameter and result types must fit (reference types assignable), else ArgumentException.
    static mr::Ref<Delegate> CreateDelegate(mr::Ref<Type> delegateType, mr::Ref<mr::Object> target, mr::Ref<Reflection::MethodInfo> method);
    static mr::Ref<Delegate> CreateDelegate(mr::Ref<Type> delegateType, mr::Ref<Reflection::MethodInfo> method)
    {
        return CreateDelegate(delegateType, nullptr, method);
    }
};

class MulticastDelegate : public Delegate {
    MR_CLASS(MulticastDelegate, Delegate)
public:
    mr::Array<mr::Ref<Delegate>> invocationList;  // the single delegates in call order; null when single
};

}  // namespace System

namespace mr {

// ---- bindings: what a delegate is made from ----------------------------------------------

template <auto M> struct MethodBinding {
    Object* m_Target;
};
template <auto F> struct FunctionBinding {};
template <class L> struct LambdaBinding {
    L m_Lambda;
};

// An instance method (virtual ones dispatch on the target's class) bound to target.
template <auto M, class P> MethodBinding<M> Bind(P target)
{
    static_assert(std::is_member_function_pointer_v<decltype(M)>, "Bind<&T::M>(target) takes a member function");
    using C = typename FnTraits<decltype(M)>::Class;
    if constexpr (requires { target.ObjectStart(); }) {
        if constexpr (requires { typename P::Element; })
            static_assert(std::is_convertible_v<typename P::Element*, C*>, "the target must be of the method's class");
        return {target.ObjectStart()};
    } else {
        static_assert(std::is_convertible_v<P, C*>, "the target must be of the method's class");
        return {Ref<C>(target).ObjectStart()};
    }
}
// A static method or free function.
template <auto F> FunctionBinding<F> Bind()
{
    static_assert(!std::is_member_function_pointer_v<decltype(F)>, "Bind<&T::M> needs a target");
    return {};
}
// A lambda kept by value in a closure object in collected, scanned memory: captured managed
// references live as long as the delegate. Captures must be managed references and plain
// values (never references to locals); lambdas that need a destructor are refused.
template <class L> LambdaBinding<std::decay_t<L>> FromLambda(L&& lambda)
{
    static_assert(std::is_trivially_destructible_v<std::decay_t<L>>,
                  "a delegate's lambda may capture only managed references and plain values");
    return {std::forward<L>(lambda)};
}

template <class B> inline constexpr bool kIsDelegateBinding = false;
template <auto M> inline constexpr bool kIsDelegateBinding<MethodBinding<M>> = true;
template <auto F> inline constexpr bool kIsDelegateBinding<FunctionBinding<F>> = true;
template <class L> inline constexpr bool kIsDelegateBinding<LambdaBinding<L>> = true;

// ---- the untyped services of delegates (Delegate.cpp) ------------------------------------

// The method record registered for the C++ function with this key (kMethodKey<Fn>), or null.
const MethodInfo* FindMethodRecord(const void* nativeKey);
template <auto Fn> const MethodInfo* MethodRecordOf()
{
    static std::atomic<const MethodInfo*> s_Record{nullptr};
    static std::atomic<bool> s_Searched{false};
    if (s_Searched.load(std::memory_order_acquire))
        return s_Record.load(std::memory_order_relaxed);
    const MethodInfo* m = FindMethodRecord(&kMethodKey<Fn>);
    if (m || DescriptionsStarted()) {
        s_Record.store(m, std::memory_order_relaxed);
        s_Searched.store(true, std::memory_order_release);
    }
    return m;
}

// Fills a single delegate; an instance method without target raises ArgumentException.
void InitializeDelegate(System::Delegate* d, Object* target, void* thunk, const MethodInfo* method, bool needsTarget);
// The managed .ctor(object, IntPtr): checks that the method record fits the delegate's
// signature (parameter and result classes, target class) and fills the fields.
void InitializeDelegateFromRecord(System::Delegate* d, Object* target, const MethodInfo* method, void* thunk,
                                  const ManagedType* const* parameters, size_t parameterCount, const ManagedType* result);
[[noreturn]] void ThrowDelegateWithoutMethod();
// mirrak_runtime_invoke with exceptions propagating.
Object* InvokeMethodRecord(const MethodInfo* method, Object* target, void** arguments);

// Asynchronous calls: the invoker unpacks the boxed arguments, calls Invoke and boxes the result.
using AsyncInvoker = Object* (*)(System::Delegate* self, ArrayObject* arguments);
Object* BeginDelegateCall(System::Delegate* d, ArrayObject* arguments, AsyncInvoker invoker, Object* callback, Object* state);
// Waits for the call; rethrows its exception; the boxed result (null for void).
Object* EndDelegateCall(System::Delegate* d, Object* asyncResult);

template <class A> Object* BoxArgument(const A& value)
{
    using S = std::remove_cvref_t<A>;
    if constexpr (kIsHandle<S>)
        return value.ObjectStart();
    else
        return BoxValue(StorageClassOf<S>(), &value);
}

template <class A> decltype(auto) UnboxArgument(ArrayObject* arguments, size_t index)
{
    using P = ParamTraits<A>;
    using S = typename P::Storage;
    Object*& slot = reinterpret_cast<Object**>(arguments->Elements())[index];
    if constexpr (kIsHandle<S>) {
        if constexpr (P::kByRef)
            return reinterpret_cast<S&>(slot);
        else
            return S::FromObject(slot);
    } else {
        S* value = static_cast<S*>(static_cast<BoxObject*>(slot)->Value());
        if constexpr (P::kByRef)
            return *value;
        else
            return S(*value);
    }
}

template <class R> R ResultFromObject(Object* o)
{
    if constexpr (kIsHandle<R>) {
        return R::FromObject(o);
    } else {
        R value{};
        if (o)
            std::memcpy(&value, static_cast<BoxObject*>(o)->Value(), sizeof(R));
        return value;
    }
}

template <class A> void* ArgumentPointer(A& value)
{
    using S = std::remove_cvref_t<A>;
    if constexpr (kIsHandle<S> && !ParamTraits<A>::kByRef)
        return value.ObjectStart();
    else
        return const_cast<S*>(&value);
}

// ---- typed delegates -----------------------------------------------------------------------

template <class Sig> class Delegate;

// The members every delegate class of signature R(A...) has. A named delegate class derives
// from it and says MR_CLASS(Name, System::MulticastDelegate); MR_DESCRIBE_DELEGATE describes it.
template <class R, class... A> class Delegate<R(A...)> : public System::MulticastDelegate {
public:
    using Signature = R(A...);
    using Result = R;
    using Thunk = R (*)(System::Delegate* self, A... args);

    // Managed .ctor: target (null for static methods) and the method's record as IntPtr.
    void ctor(Ref<Object> object, IntPtr method)
    {
        const ManagedType* parameters[sizeof...(A) + 1] = {ParameterType<A>()..., nullptr};
        InitializeDelegateFromRecord(this, object.ObjectStart(), reinterpret_cast<const MethodInfo*>(method.m_Value),
                                     reinterpret_cast<void*>(&RecordThunk), parameters, sizeof...(A), ReturnType<R>());
    }
    template <auto M> void ctor(MethodBinding<M> binding)
    {
        using F = FnTraits<decltype(M)>;
        using C = typename F::Class;
        static_assert(std::is_invocable_r_v<R, decltype(M), C*, A...>, "the method does not fit the delegate's signature");
        const MethodInfo* record = nullptr;
        if constexpr (kIsInterface<C> || requires { requires std::is_same_v<typename C::Self, C>; })
            record = MethodRecordOf<M>();
        InitializeDelegate(this, binding.m_Target, reinterpret_cast<void*>(&MemberThunk<M>), record, true);
    }
    template <auto Fn> void ctor(FunctionBinding<Fn>)
    {
        static_assert(std::is_invocable_r_v<R, decltype(Fn), A...>, "the function does not fit the delegate's signature");
        InitializeDelegate(this, nullptr, reinterpret_cast<void*>(&FunctionThunk<Fn>), MethodRecordOf<Fn>(), false);
    }
    template <class L> void ctor(LambdaBinding<L> binding)
    {
        static_assert(std::is_invocable_r_v<R, L&, A...>, "the lambda does not fit the delegate's signature");
        Object* closure = NewClosure(std::move(binding.m_Lambda));
        InitializeDelegate(this, closure, reinterpret_cast<void*>(&LambdaThunk<L>), nullptr, true);
    }

    // Calls the invocation list in order and returns the last result; an exception stops it.
    R Invoke(A... args)
    {
        if (ArrayObject* list = this->invocationList.get()) [[unlikely]] {
            System::Delegate** items = reinterpret_cast<System::Delegate**>(list->Elements());
            uintptr_t last = list->m_Length - 1;
            for (uintptr_t i = 0; i < last; ++i)
                Call(items[i], args...);
            return Call(items[last], args...);
        }
        return Call(this, args...);
    }

    // Queues the call on the worker pool (value arguments boxed); callback runs on the worker
    // after completion, with the result object.
    Ref<System::IAsyncResult> BeginInvoke(A... args, Ref<System::AsyncCallback> callback, Ref<Object> state)
    {
        ArrayObject* packed = NewArray(ClassOf<Object>(), static_cast<int64_t>(sizeof...(A)));
        size_t index = 0;
        ((reinterpret_cast<Object**>(packed->Elements())[index++] = BoxArgument(args)), ...);
        (void)index;
        Object* result = BeginDelegateCall(this, packed, &AsyncInvoke, callback.ObjectStart(), state.ObjectStart());
        return Ref<System::IAsyncResult>::FromObject(result);
    }
    // Waits for a BeginInvoke of this delegate; its result, or its exception rethrown.
    R EndInvoke(Ref<System::IAsyncResult> result)
    {
        Object* value = EndDelegateCall(this, result.ObjectStart());
        if constexpr (!std::is_void_v<R>)
            return ResultFromObject<R>(value);
        else
            (void)value;
    }

private:
    static R Call(System::Delegate* d, A&... args)
    {
        auto thunk = reinterpret_cast<Thunk>(d->thunk.m_Value);
        if (!thunk) [[unlikely]]
            ThrowDelegateWithoutMethod();
        return thunk(d, args...);
    }

    template <auto M> static R MemberThunk(System::Delegate* self, A... args)
    {
        using C = typename FnTraits<decltype(M)>::Class;
        Object* target = self->target.ObjectStart();
        C* object;
        if constexpr (kIsInterface<C>)
            object = InterfaceCastCache<C>::Cast(target);
        else
            object = static_cast<C*>(target);
        return (object->*M)(args...);
    }
    template <auto Fn> static R FunctionThunk(System::Delegate*, A... args) { return Fn(args...); }
    template <class L> static R LambdaThunk(System::Delegate* self, A... args)
    {
        return static_cast<Closure<L>*>(self->target.ObjectStart())->m_Lambda(args...);
    }
    // Through the method record's invoker, as mirrak_runtime_invoke calls it.
    static R RecordThunk(System::Delegate* self, A... args)
    {
        void* pointers[sizeof...(A) + 1] = {ArgumentPointer<A>(args)..., nullptr};
        Object* result = InvokeMethodRecord(self->Method(), self->target.ObjectStart(), pointers);
        if constexpr (!std::is_void_v<R>)
            return ResultFromObject<R>(result);
        else
            (void)result;
    }
    static Object* AsyncInvoke(System::Delegate* self, ArrayObject* arguments)
    {
        return [&]<size_t... I>(std::index_sequence<I...>) -> Object* {
            auto* typed = static_cast<Delegate*>(self);
            if constexpr (std::is_void_v<R>) {
                typed->Invoke(UnboxArgument<A>(arguments, I)...);
                return nullptr;
            } else {
                return ResultToObject(typed->Invoke(UnboxArgument<A>(arguments, I)...));
            }
        }(std::index_sequence_for<A...>{});
    }
};

// Delegate::Combine and Remove typed as D (InvalidCastException when the result is not a D).
template <class D> Ref<D> Combine(Ref<D> a, Ref<D> b)
{
    return Cast<D>(Ref<Object>(System::Delegate::Combine(a, b)));
}
template <class D> Ref<D> Remove(Ref<D> source, Ref<D> value)
{
    return Cast<D>(Ref<Object>(System::Delegate::Remove(source, value)));
}

// The members every delegate class registers: ".ctor"(object, IntPtr), Invoke, BeginInvoke
// and EndInvoke. MR_DESCRIBE_DELEGATE calls it; templates call it in MR_DESCRIBE_TEMPLATE.
template <class T> void DescribeDelegate(ClassBuilder<T>& c)
{
    using Base = Delegate<typename T::Signature>;
    static_assert(std::is_base_of_v<Base, T> && std::is_same_v<typename T::Base, System::MulticastDelegate>,
                  "a delegate class derives from mr::Delegate<Sig> and names System::MulticastDelegate in MR_CLASS");
    c.Sealed();
    c.template Method<static_cast<void (Base::*)(Ref<Object>, IntPtr)>(&Base::ctor)>(".ctor", Public);
    c.template Method<&Base::Invoke>("Invoke", Public).Virtual();
    c.template Method<&Base::BeginInvoke>("BeginInvoke", Public).Virtual();
    c.template Method<&Base::EndInvoke>("EndInvoke", Public).Virtual();
}

template <class T> struct DelegateDescriber;

}  // namespace mr

namespace System {
// The callback of an asynchronous delegate call.
class AsyncCallback : public mr::Delegate<void(mr::Ref<IAsyncResult>)> {
    MR_CLASS(AsyncCallback, MulticastDelegate)
};
}  // namespace System

// Describes a delegate class: its delegate members, then the block (name, nesting):
// MR_DESCRIBE_DELEGATE(Camera::CameraCallback, c) { c.Name(...).Nested... }
#define MR_DESCRIBE_DELEGATE(T, c)                                               \
    template <> struct mr::DelegateDescriber<T> {                                \
        static void Run(::mr::ClassBuilder<T>& c);                               \
    };                                                                           \
    MR_DESCRIBE(T, builder)                                                      \
    {                                                                            \
        ::mr::DescribeDelegate(builder);                                         \
        ::mr::DelegateDescriber<T>::Run(builder);                                \
    }                                                                            \
    void mr::DelegateDescriber<T>::Run(::mr::ClassBuilder<T>& c)
