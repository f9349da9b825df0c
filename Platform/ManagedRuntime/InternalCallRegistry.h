// Internal calls: native functions registered by managed name, and the bindings (MR_ICALL)
// that resolve them once and cache the result. Registration may happen before the runtime
// starts; resolution and bindings run on any attached thread.
#pragma once

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

#include <atomic>
#include <map>
#include <shared_mutex>
#include <string>

namespace mr {

// The shape of a call, reduced per parameter to pointer, 32/64-bit integer, float, double,
// bool or struct size; used to catch a binding and a registration that disagree.
template <class T> std::string ShapeCode()
{
    using D = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<D>) return "v";
    else if constexpr (std::is_same_v<D, bool>) return "b";
    else if constexpr (std::is_pointer_v<D> || std::is_same_v<D, IntPtr> || std::is_reference_v<T>) return "p";
    else if constexpr (kIsHandle<D>) return "p";
    else if constexpr (std::is_floating_point_v<D> && sizeof(D) == 4) return "f";
    else if constexpr (std::is_floating_point_v<D>) return "d";
    else if constexpr ((std::is_integral_v<D> || std::is_enum_v<D>) && sizeof(D) <= 4) return "i";
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return "l";
    else return "s" + std::to_string(sizeof(D));
}
template <class F> struct CallShape;
template <class R, class... A> struct CallShape<R (*)(A...)> {
    static std::string Get() { return ShapeCode<R>() + "(" + (std::string() + ... + ShapeCode<A>()) + ")"; }
};

class InternalCallRegistry {
public:
    static InternalCallRegistry& Global();

    // A second registration of the same name replaces the first.
    void Add(const char* name, void* function, const char* shape = nullptr);
    // The function of the exact text, else of the text cut before its first "(", else null.
    void* Resolve(const char* text) const;
    // The recorded shape of what Resolve(text) finds, or null when none was recorded.
    const char* ResolveShape(const char* text) const;
    void Clear();

private:
    struct Entry {
        void* m_Function = nullptr;
        std::string m_Shape;
    };
    const Entry* Find(const char* text) const;
    mutable std::shared_mutex m_Mutex;
    std::map<std::string, Entry, std::less<>> m_Calls;
};

// Typed registration: records the shape for the binding check.
template <class F> void RegisterInternalCall(const char* name, F function)
{
    InternalCallRegistry::Global().Add(name, reinterpret_cast<void*>(function), CallShape<F>::Get().c_str());
}

// Every binding's name and cache slot, listed at static initialisation (for the binding audit).
struct BindingRecord {
    const char* m_Name;
    std::atomic<void*>* m_Slot;
    const char* (*m_Shape)();
};
bool RegisterBinding(const char* name, std::atomic<void*>* slot, const char* (*shape)());
std::vector<BindingRecord> AllBindings();
// The binding audit: names of every binding in the program that the registry cannot resolve
// (a typo shows here without running the managed method).
std::vector<std::string> FindUnresolvedBindings(const InternalCallRegistry& registry);
// Resolves a binding's text or throws System.MissingMethodException with the whole text.
void* ResolveBindingOrThrow(const char* name, const char* (*shape)());

template <size_t N> struct Fixed {
    char m_Text[N];
    constexpr Fixed(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Text[i] = text[i];
    }
};

// A resolved binding ready to call: the call runs inside a shadow frame naming the binding.
template <class Sig> class BindingCall;
template <class R, class... A> class BindingCall<R (*)(A...)> {
public:
    BindingCall(R (*function)(A...), const char* name, const char* file, int32_t line)
        : m_Function(function), m_Name(name), m_File(file), m_Line(line)
    {
    }
    template <class... P> R operator()(P&&... args) const
    {
        ShadowFrame frame(m_Name, m_File, m_Line);
        return m_Function(std::forward<P>(args)...);
    }
    R (*Function() const)(A...) { return m_Function; }

private:
    R (*m_Function)(A...);
    const char* m_Name;
    const char* m_File;
    int32_t m_Line;
};

// One cache slot per binding: after the first successful resolution a call costs one load,
// the frame push and pop, and one indirect call. A failed resolution caches nothing.
template <Fixed Name, class Sig> struct ICall {
    static inline std::atomic<void*> s_Slot{nullptr};
    static const char* Shape()
    {
        static const std::string shape = CallShape<Sig>::Get();
        return shape.c_str();
    }
    static inline const bool s_Registered = RegisterBinding(Name.m_Text, &s_Slot, &Shape);

    static BindingCall<Sig> Get(const char* file = nullptr, int32_t line = 0)
    {
        (void)s_Registered;
        void* f = s_Slot.load(std::memory_order_acquire);
        if (!f) {
            f = ResolveBindingOrThrow(Name.m_Text, &Shape);
            s_Slot.store(f, std::memory_order_release);
        }
        return BindingCall<Sig>(reinterpret_cast<Sig>(f), Name.m_Text, file, line);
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
