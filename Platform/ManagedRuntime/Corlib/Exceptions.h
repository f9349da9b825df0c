// The core library's exception classes: the ones the runtime itself raises and the ones the class
// library's parsers, formatters, collections and streams raise. Every class has the (), (message),
// (message, inner) and deserialization constructors. Any attached thread may create and throw them.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

namespace System {

class Exception;

namespace Runtime::Serialization {
// The store of a serialized object's values; this runtime serializes no exception state, so the
// record is empty.
class SerializationInfo : public mr::Object {
    MR_CLASS(SerializationInfo, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

// Where a serialized stream comes from or goes to: a state bit set and a context object.
struct StreamingContext {
    mr::Ref<mr::Object> additional;
    int32_t state;
    mr::Ref<mr::Object> get_Context() const { return additional; }
    int32_t get_State() const { return state; }
};
}  // namespace Runtime::Serialization

class Exception : public mr::Object {
    MR_CLASS(Exception, mr::Object)
public:
    static constexpr int32_t kDefaultHResult = static_cast<int32_t>(0x80131500u);

    mr::String message;
    mr::Ref<Exception> innerException;
    mr::IntPtr stackFrames;   // the shadow frames recorded when thrown (a pointer-free heap block)
    int32_t stackFrameCount;
    int32_t hresult;

    void ctor();
    void ctor(mr::String text);
    void ctor(mr::String text, mr::Ref<Exception> inner);
    // Deserialization: a null info throws ArgumentNullException; nothing else is restored.
    void ctor(mr::Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext context);
    virtual mr::String get_Message();
    mr::Ref<Exception> get_InnerException() { return innerException; }
    int32_t get_HResult() { return hresult; }
    void set_HResult(int32_t value) { hresult = value; }
    // The recorded frames as text, one "  at Ns.Type.Method(Param,Types)[ in file:line]" line each,
    // innermost first; null when nothing was recorded (never thrown).
    virtual mr::String get_StackTrace();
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
MR_DECLARE_EXCEPTION(FormatException, SystemException)
MR_DECLARE_EXCEPTION(NotImplementedException, SystemException)
MR_DECLARE_EXCEPTION(TimeoutException, SystemException)

class ArgumentException : public SystemException {
    MR_CLASS(ArgumentException, SystemException)
public:
    mr::String paramName;
    using Exception::ctor;
    void ctor(mr::String text, mr::String parameterName);
    void ctor(mr::String text, mr::String parameterName, mr::Ref<Exception> inner);
    mr::String get_ParamName() { return paramName; }
    mr::String get_Message() override;  // the message, then the parameter name
};

class ArgumentNullException : public ArgumentException {
    MR_CLASS(ArgumentNullException, ArgumentException)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String parameterName);  // "Value cannot be null."
    void ctor(mr::String parameterName, mr::String text) { Base::ctor(text, parameterName); }
    void ctor(mr::String text, mr::Ref<Exception> inner) { Base::ctor(text, inner); }
    void ctor(mr::Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext context)
    {
        Base::ctor(info, context);
    }
};

class ArgumentOutOfRangeException : public ArgumentException {
    MR_CLASS(ArgumentOutOfRangeException, ArgumentException)
public:
    mr::Ref<mr::Object> actualValue;
    void ctor() { Base::ctor(); }
    void ctor(mr::String parameterName);  // "Specified argument was out of the range of valid values."
    void ctor(mr::String parameterName, mr::String text) { Base::ctor(text, parameterName); }
    void ctor(mr::String parameterName, mr::Ref<mr::Object> value, mr::String text);
    void ctor(mr::String text, mr::Ref<Exception> inner) { Base::ctor(text, inner); }
    void ctor(mr::Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext context)
    {
        Base::ctor(info, context);
    }
    mr::Ref<mr::Object> get_ActualValue() { return actualValue; }
    mr::String get_Message() override;  // then "Actual value was V." when a value was given
};

class ObjectDisposedException : public InvalidOperationException {
    MR_CLASS(ObjectDisposedException, InvalidOperationException)
public:
    mr::String objectName;
    void ctor() { Base::ctor(); }
    void ctor(mr::String name);  // "Cannot access a disposed object."
    void ctor(mr::String name, mr::String text);
    void ctor(mr::String text, mr::Ref<Exception> inner) { Base::ctor(text, inner); }
    void ctor(mr::Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext context)
    {
        Base::ctor(info, context);
    }
    mr::String get_ObjectName() { return objectName; }
    mr::String get_Message() override;  // then "Object name: 'N'." when a name was given
};

namespace Threading {
// Monitor.Exit by a thread that does not own the monitor.
MR_DECLARE_EXCEPTION(SynchronizationLockException, SystemException)
}  // namespace Threading

namespace Collections::Generic {
MR_DECLARE_EXCEPTION(KeyNotFoundException, SystemException)
}  // namespace Collections::Generic

namespace IO {
MR_DECLARE_EXCEPTION(IOException, SystemException)
}  // namespace IO

class TypeInitializationException : public SystemException {
    MR_CLASS(TypeInitializationException, SystemException)
public:
    mr::String typeName;
    // "The type initializer for 'X' threw an exception.", the thrown exception as inner.
    void ctor(mr::String fullTypeName, mr::Ref<Exception> inner);
};

}  // namespace System
