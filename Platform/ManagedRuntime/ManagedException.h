// Managed exceptions in C++: mr::Throw raises a MirrakExceptionWrapper carrying the managed
// exception; managed `catch` is `catch (const mr::MirrakExceptionWrapper&)` filtered with Is<E>().
// Also the generated-code checks that raise: casts, null access, bounds, conversions.
#pragma once

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

#include <exception>
#include <limits>

namespace mr {

// The C++ exception that carries a managed exception through native and managed frames.
// It holds a strong handle, because the C++ exception object lives outside the collected heap.
class MirrakExceptionWrapper : public std::exception {
public:
    explicit MirrakExceptionWrapper(mr::Object* exception);
    MirrakExceptionWrapper(const MirrakExceptionWrapper& other);
    MirrakExceptionWrapper& operator=(const MirrakExceptionWrapper&) = delete;
    ~MirrakExceptionWrapper() override;

    mr::Object* Object() const { return m_Object; }
    Ref<System::Exception> Get() const { return Ref<System::Exception>::FromObject(m_Object); }
    template <class E> bool Is() const { return m_Object && m_Object->GetClass()->IsSubclassOf(ClassOf<E>()); }
    const char* what() const noexcept override { return "managed exception"; }

private:
    mr::Object* m_Object;
    uint32_t m_Handle;
};

// Records the current shadow stack in the exception and throws it.
[[noreturn]] void Throw(Ref<System::Exception> exception);
// Adds the frame of the binding `binding` (called at file:line) to the stack recorded in an
// exception that is leaving the binding, just outside the frames pushed since the binding was
// entered (the shadow stack is back at the binding's depth while the exception passes it). An
// exception recorded on a shallower stack, or past the stack's capacity, is left as it is.
void AddBindingFrame(const MirrakExceptionWrapper& exception, const char* binding, const char* file, int32_t line);
template <class E, class... A> [[noreturn]] void Throw(A&&... args)
{
    Throw(Ref<System::Exception>(New<E>(std::forward<A>(args)...)));
}

// "Unable to cast object of type 'A' to type 'B'."
[[noreturn]] void ThrowInvalidCast(const ManagedClass* from, const ManagedClass* to);
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowDivideByZero();

// Managed `(T)o`: null passes, an unfitting object throws InvalidCastException.
template <class T> HandleOfT<T> Cast(Ref<Object> o)
{
    Object* p = o.ObjectStart();
    if (p && !HandleClassOf<T>()->IsAssignableFrom(p->GetClass()))
        ThrowInvalidCast(p->GetClass(), HandleClassOf<T>());
    return HandleOfT<T>::FromObject(p);
}
// Managed `o as T`.
template <class T> HandleOfT<T> As(Ref<Object> o)
{
    Object* p = o.ObjectStart();
    if (p && !HandleClassOf<T>()->IsAssignableFrom(p->GetClass()))
        p = nullptr;
    return HandleOfT<T>::FromObject(p);
}
// Managed `o is T`.
template <class T> bool Is(Ref<Object> o)
{
    Object* p = o.ObjectStart();
    return p && HandleClassOf<T>()->IsAssignableFrom(p->GetClass());
}

// Integer division with managed semantics: DivideByZeroException, and MIN / -1 overflows.
template <class I> I Div(I a, I b)
{
    if (b == 0)
        ThrowDivideByZero();
    if constexpr (std::is_signed_v<I>)
        if (b == -1 && a == std::numeric_limits<I>::min())
            ThrowOverflow();
    return a / b;
}

// Unchecked float to int32 conversion with the x86 result: NaN or out of range give INT_MIN.
int32_t ToInt32(float value);
int32_t ToInt32(double value);
// Checked conversion: OverflowException when the value does not fit.
int32_t ToInt32Checked(double value);

// Managed `finally`: runs on normal exit and while an exception unwinds.
template <class F> class Finally {
public:
    explicit Finally(F f) : m_F(std::move(f)) {}
    ~Finally() { m_F(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F m_F;
};

// Creates an exception of a class named by (image, namespace, name) with a message; null when
// the class is absent or not an exception.
Ref<System::Exception> CreateException(ManagedImage* image, const char* nameSpace, const char* name, const char* message);
Ref<System::Exception> CreateArgumentNullException(const char* parameterName);
// Reports an exception nothing caught (through the runtime's error sink).
void ReportUnhandledException(Object* exception);
// The recorded frames of an exception, one line each in the form of Corlib/Diagnostics/StackTrace.h
// (empty when none).
std::string StackFramesToText(const System::Exception* exception);
// Text of an exception: "Class: message", inner exceptions and the recorded frames.
std::string ExceptionToText(Object* exception);

}  // namespace mr
