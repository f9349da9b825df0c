// Iterators as C++20 coroutines that run as managed enumerators.
//   mr::Enumerator F(args)     a coroutine giving an IEnumerator of objects (co_yield a
//                              reference, nullptr, or a value, which is boxed);
//   mr::Generator<T> F(args)   the same with IEnumerator<T> and a typed Current;
//   mr::MakeSequence<&F>(args) an IEnumerable<T> over a Generator<T> function: the first
//                              GetEnumerator on the creating thread gives the sequence itself,
//                              later ones a fresh run of F with the same arguments;
//   mr::Foreach(enumerable)    the managed foreach: a range that disposes its enumerator at the
//                              end, on break and while an exception unwinds.
// The coroutine frame is collected memory, kept alive only by its iterator object
// (CoroutineIterator); an abandoned iterator is reclaimed without running its guards.
// Rules for coroutine bodies: member or free functions, never capturing lambdas (the captures
// would not live in the frame); across co_yield they hold only managed references, plain values
// and mr::Finally guards (nothing whose destructor frees native memory); co_yield operands are
// simple expressions (a name, a call, a literal), since GCC 12 mishandles temporaries in them.
// An iterator is stepped by one thread at a time, like a managed iterator.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Enumerables.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"

#include <coroutine>
#include <exception>

namespace mr {

template <class T> class Generator;

// Iterator states; a zeroed iterator (made without its coroutine) has ended.
inline constexpr int32_t kIteratorEnded = 0;
inline constexpr int32_t kIteratorNotStarted = 1;
inline constexpr int32_t kIteratorSuspended = 2;
inline constexpr int32_t kIteratorRunning = 3;

[[noreturn]] void ThrowResetNotSupported();

template <class T> struct GeneratorPromise;

// The managed object behind a coroutine enumerator: IEnumerator<T>, IEnumerator, IDisposable.
template <class T> class CoroutineIterator : public Object, public System::Collections::Generic::IEnumerator<T> {
    MR_CLASS(CoroutineIterator, Object)
public:
    using Handle = std::coroutine_handle<GeneratorPromise<T>>;

    T current;      // the last value yielded
    IntPtr frame;   // the coroutine frame; 0 once the body ended or was disposed
    int32_t state;  // kIterator...

    // Resumes the body: true when it yielded, false once it ended (also after Dispose, and
    // when re-entered from the running body). A body exception passes out after the body's
    // guards ran; the iterator has then ended.
    bool MoveNext() final
    {
        static_assert(kIteratorSuspended == kIteratorNotStarted + 1);
        if (static_cast<uint32_t>(state - kIteratorNotStarted) > 1u)  // neither not started nor suspended
            return false;
        Handle h = Handle::from_address(reinterpret_cast<void*>(frame.m_Value));
        state = kIteratorRunning;
        h.resume();
        if (!h.done()) [[likely]] {
            state = kIteratorSuspended;
            return true;
        }
        std::exception_ptr e = std::move(h.promise().m_Exception);  // a body exception also ends it
        End(h);
        if (e) [[unlikely]]
            std::rethrow_exception(e);
        return false;
    }
    T get_CurrentTyped() override { return current; }
    Ref<Object> get_Current() override
    {
        if constexpr (kIsHandle<T>)
            return Ref<Object>::FromObject(current.ObjectStart());
        else
            return Ref<Object>::FromObject(BoxValue(StorageClassOf<T>(), &current));
    }
    void Reset() override { ThrowResetNotSupported(); }
    // Destroys a suspended body, running the guards of every scope it is in; nothing happens
    // on an ended or running one. A body that never started just ends.
    void Dispose() override
    {
        if (state != kIteratorSuspended && state != kIteratorNotStarted)
            return;
        Handle h = Handle::from_address(reinterpret_cast<void*>(frame.m_Value));
        state = kIteratorRunning;  // a guard that steps this iterator does nothing
        End(h);
    }

private:
    void End(Handle h)
    {
        state = kIteratorEnded;
        frame.m_Value = 0;
        h.destroy();
    }
};

namespace detail {
// The block of the coroutine being made on this thread (see GeneratorPromise::operator new).
extern __attribute__((tls_model("initial-exec"))) thread_local void* t_IteratorBlock;
}

template <class T> struct GeneratorPromise {
    CoroutineIterator<T>* m_Iterator = nullptr;
    std::exception_ptr m_Exception;  // set only between a body exception and MoveNext's rethrow

    // The iterator object and the frame share one collected, scanned block: the iterator at its
    // start (a proper object start), the frame after it. The block lives while the iterator is
    // reachable; destroying the frame frees nothing.
    static constexpr size_t kIteratorSlot = (sizeof(CoroutineIterator<T>) + 15) & ~size_t(15);
    static void* operator new(size_t size)
    {
        char* block = static_cast<char*>(AllocateObjectMemory(kIteratorSlot + size));
        detail::t_IteratorBlock = block;
        return block + kIteratorSlot;
    }
    static void operator delete(void*, size_t) noexcept {}

    Generator<T> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { m_Exception = std::current_exception(); }

    template <class U> std::suspend_always yield_value(U&& value)
    {
        if constexpr (std::is_same_v<T, Ref<Object>> && !std::is_convertible_v<U&&, Ref<Object>>) {
            using S = std::remove_cvref_t<U>;
            if constexpr (kIsHandle<S>)
                m_Iterator->current = Ref<Object>::FromObject(value.ObjectStart());
            else
                m_Iterator->current = Box(value);
        } else {
            m_Iterator->current = std::forward<U>(value);
        }
        return {};
    }
};

// The result of a coroutine function: a reference to its iterator.
template <class T> class Generator {
public:
    using promise_type = GeneratorPromise<T>;
    using Iterator = CoroutineIterator<T>;

    explicit Generator(Ref<Iterator> iterator) : m_Iterator(iterator) {}
    Ref<Iterator> Get() const { return m_Iterator; }
    Iterator* operator->() const { return m_Iterator.operator->(); }
    operator Ref<Iterator>() const { return m_Iterator; }
    operator Ref<System::Collections::Generic::IEnumerator<T>>() const
    {
        return Ref<System::Collections::Generic::IEnumerator<T>>::FromObject(m_Iterator.ObjectStart());
    }
    operator Ref<System::Collections::IEnumerator>() const
    {
        return Ref<System::Collections::IEnumerator>::FromObject(m_Iterator.ObjectStart());
    }
    operator Ref<Object>() const { return Ref<Object>::FromObject(m_Iterator.ObjectStart()); }

private:
    Ref<Iterator> m_Iterator;
};

using Enumerator = Generator<Ref<Object>>;

template <class T> Generator<T> GeneratorPromise<T>::get_return_object()
{
    auto* it = ::new (detail::t_IteratorBlock) CoroutineIterator<T>();
    ObjectAccess::SetClass(it, ClassOf<CoroutineIterator<T>>());
    it->frame.m_Value = reinterpret_cast<intptr_t>(std::coroutine_handle<GeneratorPromise>::from_promise(*this).address());
    it->state = kIteratorNotStarted;
    m_Iterator = it;
    return Generator<T>(Ref<CoroutineIterator<T>>(it));
}

// ---- sequences -----------------------------------------------------------------------------

int32_t CurrentManagedThreadId();  // 0 on an unattached thread

// A lazy sequence that is its own first enumerator (see the header comment).
template <class T> class Sequence : public Object,
                                    public System::Collections::Generic::IEnumerable<T>,
                                    public System::Collections::Generic::IEnumerator<T> {
    MR_CLASS(Sequence, Object)
public:
    using Start = CoroutineIterator<T>* (*)(Sequence* self);
    using Copy = Sequence* (*)(Sequence* self);

    Ref<CoroutineIterator<T>> inner;  // the run, made at the first MoveNext
    int32_t state;                    // -2 until enumerated, 0 while enumerating, -1 ended
    int32_t creatorThread;            // managed thread id
    IntPtr start;                     // Start: runs the generator function on the stored arguments
    IntPtr copy;                      // Copy: a new sequence with the same arguments

    Ref<System::Collections::Generic::IEnumerator<T>> GetEnumeratorTyped() override
    {
        int32_t expected = -2;
        if (creatorThread == CurrentManagedThreadId() && std::atomic_ref<int32_t>(state).compare_exchange_strong(expected, 0))
            return Ref<System::Collections::Generic::IEnumerator<T>>(this);
        auto copyFn = reinterpret_cast<Copy>(copy.m_Value);
        if (!copyFn)
            return Ref<System::Collections::Generic::IEnumerator<T>>(New<Sequence>().get()->Ended());
        Sequence* fresh = copyFn(this);
        fresh->state = 0;
        return Ref<System::Collections::Generic::IEnumerator<T>>(fresh);
    }
    Ref<System::Collections::IEnumerator> GetEnumerator() override
    {
        return Ref<System::Collections::IEnumerator>::FromObject(GetEnumeratorTyped().ObjectStart());
    }
    bool MoveNext() override
    {
        if (state != 0)
            return false;
        if (!inner.ObjectStart()) {
            auto startFn = reinterpret_cast<Start>(start.m_Value);
            if (!startFn) {
                state = -1;
                return false;
            }
            inner = Ref<CoroutineIterator<T>>(startFn(this));
        }
        return inner->MoveNext();
    }
    T get_CurrentTyped() override { return inner.ObjectStart() ? inner->current : T{}; }
    Ref<Object> get_Current() override { return inner.ObjectStart() ? inner->get_Current() : Ref<Object>(); }
    void Reset() override { ThrowResetNotSupported(); }
    void Dispose() override
    {
        if (state == -2)
            return;
        state = -1;
        if (inner.ObjectStart())
            inner->Dispose();
    }

private:
    Sequence* Ended()
    {
        state = -1;
        return this;
    }
};

template <class T> struct GeneratorElement;
template <class T> struct GeneratorElement<Generator<T>> {
    using Type = T;
};

// A sequence holding the arguments of its generator function. The object is a plain
// Sequence<T> with the arguments stored right after it in the same block: every sequence of one
// element type then has one C++ layout, so the interface offsets cached per class record hold
// for all of them (a derived C++ class would move the virtual interface bases).
template <auto Fn, class... A> class SequenceOf {
public:
    using Element = typename GeneratorElement<typename FnTraits<decltype(Fn)>::Ret>::Type;
    using Base = Sequence<Element>;
    using Arguments = std::tuple<A...>;
    static constexpr size_t kArgumentsOffset = (sizeof(Base) + alignof(Arguments) - 1) / alignof(Arguments) * alignof(Arguments);

    static Base* Make(A... args)
    {
        static_assert((std::is_trivially_destructible_v<A> && ...), "sequence arguments are managed references and plain values");
        char* memory = static_cast<char*>(AllocateObjectMemory(kArgumentsOffset + sizeof(Arguments)));
        auto* s = ::new (memory) Base();
        ::new (memory + kArgumentsOffset) Arguments(args...);
        ObjectAccess::SetClass(s, ClassOf<Base>());
        s->state = -2;
        s->creatorThread = CurrentManagedThreadId();
        s->start.m_Value = reinterpret_cast<intptr_t>(&StartRun);
        s->copy.m_Value = reinterpret_cast<intptr_t>(&CopyOf);
        return s;
    }

private:
    static Arguments& ArgumentsOf(Base* self) { return *reinterpret_cast<Arguments*>(reinterpret_cast<char*>(self) + kArgumentsOffset); }
    static CoroutineIterator<Element>* StartRun(Base* self)
    {
        return std::apply([](auto&... args) { return std::invoke(Fn, args...); }, ArgumentsOf(self)).Get().get();
    }
    static Base* CopyOf(Base* self)
    {
        return std::apply([](auto&... args) { return Make(args...); }, ArgumentsOf(self));
    }
};

// The sequence of a generator function (member functions take the object first, as a Ref).
template <auto Fn, class... A> Ref<Sequence<typename GeneratorElement<typename FnTraits<decltype(Fn)>::Ret>::Type>> MakeSequence(A... args)
{
    return Ref<Sequence<typename GeneratorElement<typename FnTraits<decltype(Fn)>::Ret>::Type>>(SequenceOf<Fn, A...>::Make(args...));
}

// ---- foreach -------------------------------------------------------------------------------

template <class T> class ForeachRange {
public:
    explicit ForeachRange(Ref<System::Collections::Generic::IEnumerator<T>> e) : m_Enumerator(e), m_Unwinding(std::uncaught_exceptions()) {}
    ForeachRange(const ForeachRange&) = delete;
    ForeachRange& operator=(const ForeachRange&) = delete;
    ~ForeachRange() noexcept(false)
    {
        auto disposable = Ref<System::IDisposable>::FromObject(m_Enumerator.ObjectStart());
        if (!disposable.ObjectStart())
            return;
        if (std::uncaught_exceptions() == m_Unwinding) {
            disposable->Dispose();
            return;
        }
        try {  // C++ cannot replace the exception in flight: report this one
            disposable->Dispose();
        } catch (const MirrakExceptionWrapper& e) {
            ReportUnhandledException(e.Object());
        }
    }

    struct End {};
    class Iterator {
    public:
        explicit Iterator(ForeachRange* range) : m_Range(range) {}
        T operator*() const { return m_Range->m_Enumerator->get_CurrentTyped(); }
        Iterator& operator++()
        {
            m_Range->m_More = m_Range->m_Enumerator->MoveNext();
            return *this;
        }
        bool operator!=(End) const { return m_Range->m_More; }

    private:
        ForeachRange* m_Range;
    };
    Iterator begin()
    {
        m_More = m_Enumerator->MoveNext();
        return Iterator(this);
    }
    End end() { return {}; }

private:
    Ref<System::Collections::Generic::IEnumerator<T>> m_Enumerator;
    int m_Unwinding;
    bool m_More = false;
};

// for (T x : mr::Foreach(enumerable)) — a null enumerable throws NullReferenceException.
template <class E> auto Foreach(E enumerable)
{
    using EnumeratorRef = decltype(enumerable->GetEnumeratorTyped());
    using T = typename EnumeratorRef::Element;
    return ForeachRange<decltype(std::declval<T&>().get_CurrentTyped())>(enumerable->GetEnumeratorTyped());
}

}  // namespace mr

MR_DESCRIBE_TEMPLATE((class T), mr::CoroutineIterator<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Runtime.CompilerServices", "CoroutineIterator`1").GenericInstance({mr::StorageClassOf<T>()}).Sealed();
    c.template Implements<System::Collections::Generic::IEnumerator<T>>()
        .template Implements<System::Collections::IEnumerator>()
        .template Implements<System::IDisposable>();
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, frame, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The non-generic Current first: virtual lookup of IEnumerator's get_Current finds it.
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    if constexpr (!std::is_same_v<T, mr::Ref<mr::Object>>)
        c.template Method<&mr::CoroutineIterator<T>::get_CurrentTyped>("get_Current", mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), mr::Sequence<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Runtime.CompilerServices", "Sequence`1").GenericInstance({mr::StorageClassOf<T>()}).Sealed();
    c.template Implements<System::Collections::Generic::IEnumerable<T>>()
        .template Implements<System::Collections::IEnumerable>()
        .template Implements<System::Collections::Generic::IEnumerator<T>>()
        .template Implements<System::Collections::IEnumerator>()
        .template Implements<System::IDisposable>();
    MR_FIELD(c, inner, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, creatorThread, mr::Private);
    MR_FIELD(c, start, mr::Private);
    MR_FIELD(c, copy, mr::Private);
    c.template Method<&mr::Sequence<T>::GetEnumeratorTyped>("GetEnumerator", mr::Public).Virtual();
    MR_METHOD(c, GetEnumerator, mr::Public).Virtual();
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}
