// The core library's exception classes that the runtime itself raises.
// Any attached thread may create and throw them.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

namespace System {

class Exception : public mr::Object {
    MR_CLASS(Exception, mr::Object)
public:
    mr::String message;
    mr::Ref<Exception> innerException;
    mr::IntPtr stackFrames;   // the shadow frames recorded when thrown (a pointer-free heap block)
    int32_t stackFrameCount;

    void ctor() { Base::ctor(); }
    void ctor(mr::String text);
    void ctor(mr::String text, mr::Ref<Exception> inner);
    virtual mr::String get_Message();
    mr::Ref<Exception> get_InnerException() { return innerException; }
    mr::String ToString() override;
};

#define MR_DECLARE_EXCEPTION(Name, BaseName)   \
    class Name : public BaseName {             \
        MR_CLASS(Name, BaseName)               \
    };

MR_DECLARE_EXCEPTION(SystemException, Exception)
MR_DECLARE_EXCEPTION(ArithmeticException, SystemException)
MR_DECLARE_EXCEPTION(OverflowException, ArithmeticException)
MR_DECLARE_EXCEPTION(DivideByZeroException, ArithmeticException)
MR_DECLARE_EXCEPTION(NullReferenceException, SystemException)
MR_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException)
MR_DECLARE_EXCEPTION(InvalidCastException, SystemException)
MR_DECLARE_EXCEPTION(ArrayTypeMismatchException, SystemException)
MR_DECLARE_EXCEPTION(MemberAccessException, SystemException)
MR_DECLARE_EXCEPTION(MissingMemberException, MemberAccessException)
MR_DECLARE_EXCEPTION(MissingMethodException, MissingMemberException)
MR_DECLARE_EXCEPTION(OutOfMemoryException, SystemException)
MR_DECLARE_EXCEPTION(NotSupportedException, SystemException)
MR_DECLARE_EXCEPTION(InvalidOperationException, SystemException)
MR_DECLARE_EXCEPTION(ExecutionEngineException, SystemException)

class ArgumentException : public SystemException {
    MR_CLASS(ArgumentException, SystemException)
public:
    mr::String paramName;
    void ctor() { Base::ctor(); }
    void ctor(mr::String text) { Base::ctor(text); }
    void ctor(mr::String text, mr::String parameterName);
    mr::String get_Message() override;  // the message, then the parameter name
};

class ArgumentNullException : public ArgumentException {
    MR_CLASS(ArgumentNullException, ArgumentException)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String parameterName);  // "Value cannot be null."
    void ctor(mr::String parameterName, mr::String text) { Base::ctor(text, parameterName); }
};

class ArgumentOutOfRangeException : public ArgumentException {
    MR_CLASS(ArgumentOutOfRangeException, ArgumentException)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String parameterName);  // "Specified argument was out of the range of valid values."
    void ctor(mr::String parameterName, mr::String text) { Base::ctor(text, parameterName); }
};

namespace Threading {
// Monitor.Exit by a thread that does not own the monitor.
MR_DECLARE_EXCEPTION(SynchronizationLockException, SystemException)
}  // namespace Threading

class TypeInitializationException : public SystemException {
    MR_CLASS(TypeInitializationException, SystemException)
public:
    mr::String typeName;
    // "The type initializer for 'X' threw an exception.", the thrown exception as inner.
    void ctor(mr::String fullTypeName, mr::Ref<Exception> inner);
};

}  // namespace System
