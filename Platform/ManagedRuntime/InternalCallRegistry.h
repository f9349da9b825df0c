// Internal calls: native functions registered by managed name, and the bindings (MR_ICALL)
// that resolve them once and cache the result. Registration may happen before the runtime
// starts; resolution and bindings run on any attached thread.
#pragma once

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

#include <atomic>
#include <bit>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <type_traits>

namespace mr {

// The kind of a parameter or result as a call passes it: 'v' void, 'b' bool, 'p' pointer (raw
// pointers, IntPtr, references and managed handles), 'f' float, 'd' double, 'i' 32-bit or
// smaller integer or enum, 'l' 64-bit integer or enum, 's' any other value (a struct).
template <class T> constexpr char ShapeKind()
{
    using D = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<D>) return 'v';
    else if constexpr (std::is_same_v<D, bool>) return 'b';
    else if constexpr (std::is_pointer_v<D> || std::is_same_v<D, IntPtr> || std::is_reference_v<T>) return 'p';
    else if constexpr (kIsHandle<D>) return 'p';
    else if constexpr (std::is_floating_point_v<D> && sizeof(D) == 4) return 'f';
    else if constexpr (std::is_floating_point_v<D>) return 'd';
    else if constexpr ((std::is_integral_v<D> || std::is_enum_v<D>) && sizeof(D) <= 4) return 'i';
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return 'l';
    else return 's';
}

// The shape of a call, reduced per parameter to pointer, 32/64-bit integer, float, double,
// bool or struct size; used to catch a binding and a registration that disagree.
template <class T> std::string ShapeCode()
{
    constexpr char kind = ShapeKind<T>();
    if constexpr (kind == 's') return "s" + std::to_string(sizeof(std::remove_cv_t<T>));
    else return std::string(1, kind);
}
template <class F> struct CallShape;
template <class R, class... A> struct CallShape<R (*)(A...)> {
    static std::string Get() { return ShapeCode<R>() + "(" + (std::string() + ... + ShapeCode<A>()) + ")"; }
};

// A binding and its native may name a parameter by different C++ types of one shape (a managed
// handle and the raw object pointer, an enum and its integer), and calling a function through a
// pointer of another function type is undefined. So a typed registration also records an
// invoker: a function of a type fixed by the shape alone, which takes each argument in its
// passing form and calls the native through its own type. The binding converts its arguments to
// the same forms and calls the invoker; both sides then agree on one exact function type.
template <size_t N> struct CallBytes {
    unsigned char m_Bytes[N];
};
template <class T> auto CallFormOf()
{
    constexpr char kind = ShapeKind<T>();
    if constexpr (kind == 'v') return std::type_identity<void>{};
    else if constexpr (kind == 'b') return std::type_identity<bool>{};
    else if constexpr (kind == 'p') return std::type_identity<void*>{};
    else if constexpr (kind == 'f') return std::type_identity<float>{};
    else if constexpr (kind == 'd') return std::type_identity<double>{};
    else if constexpr (kind == 'i') return std::type_identity<int32_t>{};
    else if constexpr (kind == 'l') return std::type_identity<int64_t>{};
    else return std::type_identity<CallBytes<sizeof(std::remove_cv_t<T>)>>{};
}
// The passing form of a parameter or result type: the same for every type of one shape code.
template <class T> using CallForm = typename decltype(CallFormOf<T>())::type;

// A value in its passing form: pointers, handles and structs keep their bits, numbers their value.
template <class T> CallForm<T> ToCallForm(T&& value)
{
    using D = std::remove_cvref_t<T>;
    constexpr char kind = ShapeKind<T>();
    if constexpr (std::is_reference_v<T>) {
        return const_cast<void*>(static_cast<const volatile void*>(std::addressof(value)));
    } else if constexpr (kind == 'p' || kind == 's') {
        static_assert(std::is_trivially_copyable_v<D>, "an internal call passes only trivially copyable values");
        return std::bit_cast<CallForm<T>>(value);
    } else {
        return static_cast<CallForm<T>>(value);
    }
}
template <class T> T FromCallForm(CallForm<T> form)
{
    using D = std::remove_cvref_t<T>;
    constexpr char kind = ShapeKind<T>();
    if constexpr (std::is_reference_v<T>)
        return static_cast<T>(*static_cast<std::remove_reference_t<T>*>(form));
    else if constexpr (kind == 'p' || kind == 's')
        return std::bit_cast<D>(form);
    else
        return static_cast<D>(form);
}

template <class F> struct CallInvoker;
template <class R, class... A> struct CallInvoker<R (*)(A...)> {
    using Type = CallForm<R> (*)(void* function, CallForm<A>... args);
    static CallForm<R> Invoke(void* function, CallForm<A>... args)
    {
        R (*native)(A...) = reinterpret_cast<R (*)(A...)>(function);
        if constexpr (std::is_void_v<R>)
            native(FromCallForm<A>(args)...);
        else
            return ToCallForm<R>(native(FromCallForm<A>(args)...));
    }
};

// One address per exact C++ function type: a binding whose own function type is the native's
// may call the native directly, without the invoker (the call is then one of the exact type).
template <class F> struct ExactCallType {
    static inline const char s_Key = 0;
};

// What a name resolves to. Immutable once registered: a later registration of the name points
// the name at another one, so a binding that cached this one keeps a matching function and invoker.
struct InternalCallTarget {
    void* m_Function = nullptr;
    // Calls m_Function with the passing forms of its shape; null for an untyped registration, whose
    // native is called through the binding's own function type.
    void* m_Invoker = nullptr;
};

class InternalCallRegistry {
public:
    static InternalCallRegistry& Global();

    // A second registration of the same name replaces the first. `invoker` is the native's
    // CallInvoker (typed registrations); an untyped one is called through its binding's type.
    // `exactType` (ExactCallType<F>::s_Key of the native's type) lets a binding of that very type
    // skip the invoker.
    void Add(const char* name, void* function, const char* shape = nullptr, void* invoker = nullptr, const void* exactType = nullptr);
    // The function of the exact text, else of the text cut before its first "(", else null.
    void* Resolve(const char* text) const;
    // The target of the exact text (else of the cut text) for a binding of shape `shape`, or
    // null. A target whose recorded shape differs from `shape` comes without its invoker, and so
    // does one whose native has the binding's exact function type `exactType`.
    const InternalCallTarget* ResolveTarget(const char* text, const char* shape, const void* exactType = nullptr) const;
    // The recorded shape of what Resolve(text) finds, or null when none was recorded.
    const char* ResolveShape(const char* text) const;
    // Whether this exact text is registered (no cut to the text before "(").
    bool Contains(const char* text) const;
    // Forgets the exact text; a binding then resolves it as if it had never been registered.
    void Remove(const char* text);
    void Clear();

private:
    struct Entry {
        const InternalCallTarget* m_Typed = nullptr;
        const InternalCallTarget* m_Untyped = nullptr;  // the same function without the invoker
        const void* m_ExactType = nullptr;
        std::string m_Shape;
    };
    struct TargetOrder {
        bool operator()(const InternalCallTarget& a, const InternalCallTarget& b) const
        {
            std::less<void*> less;
            return a.m_Function != b.m_Function ? less(a.m_Function, b.m_Function) : less(a.m_Invoker, b.m_Invoker);
        }
    };
    const Entry* Find(const char* text) const;
    const InternalCallTarget* Intern(void* function, void* invoker);
    mutable std::shared_mutex m_Mutex;
    std::map<std::string, Entry, std::less<>> m_Calls;
    // Every distinct target registered so far, kept while the registry lives (bindings cache
    // pointers to them); there are at most as many as native functions and invokers.
    std::set<InternalCallTarget, TargetOrder> m_Targets;
};

// Typed registration: records the shape for the binding check.
template <class F> void RegisterInternalCall(const char* name, F function)
{
    InternalCallRegistry::Global().Add(name, reinterpret_cast<void*>(function), CallShape<F>::Get().c_str(),
                                       reinterpret_cast<void*>(&CallInvoker<F>::Invoke), &ExactCallType<F>::s_Key);
}

// Every binding's name and cache slot, listed at static initialisation (for the binding audit).
struct BindingRecord {
    const char* m_Name;
    std::atomic<void*>* m_Slot;
    const char* (*m_Shape)();
    // The native itself once resolved, when the binding calls it without an invoker; else null.
    std::atomic<void*>* m_Direct = nullptr;
};
bool RegisterBinding(const char* name, std::atomic<void*>* slot, const char* (*shape)(), std::atomic<void*>* direct = nullptr);
std::vector<BindingRecord> AllBindings();
// The binding audit: names of every binding in the program that the registry cannot resolve
// (a typo shows here without running the managed method).
std::vector<std::string> FindUnresolvedBindings(const InternalCallRegistry& registry);
// Resolves a binding's text or throws System.MissingMethodException with the whole text.
void* ResolveBindingOrThrow(const char* name, const char* (*shape)());
const InternalCallTarget* ResolveBindingTargetOrThrow(const char* name, const char* (*shape)(), const void* exactType = nullptr);

template <size_t N> struct Fixed {
    char m_Text[N];
    constexpr Fixed(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Text[i] = text[i];
    }
};

// A resolved binding ready to call. A call pushes no shadow frame of its own (that would be most
// of its cost): a managed exception leaving the native gets the binding's frame, with the place of
// the call, added to its recorded stack on the way out, so its trace still names the binding.
template <class Sig> class BindingCall;
template <class R, class... A> class BindingCall<R (*)(A...)> {
public:
    // `direct` (the native, of the binding's own type) when set, else `target`.
    BindingCall(R (*direct)(A...), const InternalCallTarget* target, const char* name, const char* file, int32_t line)
        : m_Direct(direct), m_Target(target), m_Name(name), m_File(file), m_Line(line)
    {
    }
    // Inlined into each call site: out of line the call would cost another call and return.
    template <class... P> [[gnu::always_inline]] R operator()(P&&... args) const
    {
        try {
            if (m_Direct) [[likely]]
                return m_Direct(std::forward<P>(args)...);
            if (m_Target->m_Invoker) {
                auto invoker = reinterpret_cast<typename CallInvoker<R (*)(A...)>::Type>(m_Target->m_Invoker);
                if constexpr (std::is_void_v<R>)
                    invoker(m_Target->m_Function, ToCallForm<A>(static_cast<A>(std::forward<P>(args)))...);
                else
                    return FromCallForm<R>(invoker(m_Target->m_Function, ToCallForm<A>(static_cast<A>(std::forward<P>(args)))...));
            } else {
                return reinterpret_cast<R (*)(A...)>(m_Target->m_Function)(std::forward<P>(args)...);
            }
        } catch (const MirrakExceptionWrapper& e) {
            AddBindingFrame(e, m_Name, m_File, m_Line);
            throw;
        }
    }
    R (*Function() const)(A...) { return m_Direct ? m_Direct : reinterpret_cast<R (*)(A...)>(m_Target->m_Function); }

private:
    R (*m_Direct)(A...);
    const InternalCallTarget* m_Target;
    const char* m_Name;
    const char* m_File;
    int32_t m_Line;
};

// One cache slot per binding: after the first successful resolution a call costs one load and
// one call of the native when the native has the binding's own C++ type (or was registered
// untyped); otherwise two loads and two calls, through the invoker. A failed resolution caches
// nothing.
template <Fixed Name, class Sig> struct ICall {
    static inline std::atomic<void*> s_Slot{nullptr};    // the resolved InternalCallTarget
    static inline std::atomic<void*> s_Direct{nullptr};  // its native, when called without an invoker
    static const char* Shape()
    {
        static const std::string shape = CallShape<Sig>::Get();
        return shape.c_str();
    }
    static inline const bool s_Registered = RegisterBinding(Name.m_Text, &s_Slot, &Shape, &s_Direct);

    static BindingCall<Sig> Get(const char* file = nullptr, int32_t line = 0)
    {
        (void)s_Registered;
        if (void* direct = s_Direct.load(std::memory_order_acquire)) [[likely]]
            return BindingCall<Sig>(reinterpret_cast<Sig>(direct), nullptr, Name.m_Text, file, line);
        void* t = s_Slot.load(std::memory_order_acquire);
        if (!t) [[unlikely]]
            t = Resolve();
        return BindingCall<Sig>(nullptr, static_cast<const InternalCallTarget*>(t), Name.m_Text, file, line);
    }

private:
    // Kept out of line, so that a resolved call stays small enough to inline.
    [[gnu::noinline]] static void* Resolve()
    {
        auto* t = const_cast<InternalCallTarget*>(ResolveBindingTargetOrThrow(Name.m_Text, &Shape, &ExactCallType<Sig>::s_Key));
        s_Slot.store(t, std::memory_order_release);
        if (!t->m_Invoker)
            s_Direct.store(t->m_Function, std::memory_order_release);
        return t;
    }
};

namespace testing {
// Clears every binding's cached function (tests that register fake internal calls).
void ResetBindingSlots();
}  // namespace testing

}  // namespace mr

// The binding of the internal call `name`, of function type `...`, called in place:
// MR_ICALL("Ns.Class::Method(System.Int32)", void (*)(Class*, int32_t))(this, value);
#define MR_ICALL(name, ...) ::mr::ICall<::mr::Fixed{name}, __VA_ARGS__>::Get(__FILE__, __LINE__)
