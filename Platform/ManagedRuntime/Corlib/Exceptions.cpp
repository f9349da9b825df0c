// Descriptions and members of the core library's exception classes.
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/ExceptionDescription.h"
#include "Platform/ManagedRuntime/ManagedException.h"

using mr::kCorlibImageName;
namespace Serialization = System::Runtime::Serialization;


MR_DESCRIBE(Serialization::SerializationInfo, c)
{
    c.Name(kCorlibImageName, "System.Runtime.Serialization", "SerializationInfo").Sealed();
    MR_CTOR(c, ctor);
}

// Both serialization types are described so that the deserialization constructors can name them in
// their signatures. The constructors themselves only test the info for null and ignore the
// context.
MR_DESCRIBE_VALUE(Serialization::StreamingContext, c)
{
    c.Name(kCorlibImageName, "System.Runtime.Serialization", "StreamingContext").Serializable();
    MR_FIELD(c, additional, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_PROPERTY_GET(c, Context);
    MR_PROPERTY_GET(c, State);
}

// HResult is the one property described with a setter; the others are read-only to managed code.
// The stack frame fields have no property of their own and surface as text through StackTrace.
MR_DESCRIBE(System::Exception, c)
{
    c.Name(kCorlibImageName, "System", "Exception").Serializable();
    MR_FIELD(c, message, mr::Private);
    MR_FIELD(c, innerException, mr::Private);
    MR_FIELD(c, stackFrames, mr::Private);
    MR_FIELD(c, stackFrameCount, mr::Private);
    MR_FIELD(c, hresult, mr::Private);
    mr::DescribeExceptionConstructors(c);
    MR_PROPERTY_GET(c, Message);
    MR_PROPERTY_GET(c, InnerException);
    MR_PROPERTY(c, HResult);
    MR_PROPERTY_GET(c, StackTrace);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

// Describes an exception class that adds no fields or constructors. The namespace is passed twice,
// as C++ tokens and as text, since stringizing System::IO would give "System::IO" and not the
// managed "System.IO". The class name is stringized, so the C++ and managed names must match. A
// class that gives a constructor another meaning needs a handwritten description, because this one
// binds .ctor to System.Exception's versions.
#define MR_DESCRIBE_EXCEPTION_IN(Space, E, SpaceText)                    \
    MR_DESCRIBE(Space::E, c)                                             \
    {                                                                    \
        c.Name(kCorlibImageName, SpaceText, #E).Serializable();          \
        mr::DescribeExceptionConstructors(c);                            \
    }
#define MR_DESCRIBE_EXCEPTION(E) MR_DESCRIBE_EXCEPTION_IN(System, E, "System")

MR_DESCRIBE_EXCEPTION(SystemException)
MR_DESCRIBE_EXCEPTION(ArithmeticException)
MR_DESCRIBE_EXCEPTION(OverflowException)
MR_DESCRIBE_EXCEPTION(DivideByZeroException)
MR_DESCRIBE_EXCEPTION(NullReferenceException)
MR_DESCRIBE_EXCEPTION(IndexOutOfRangeException)
MR_DESCRIBE_EXCEPTION(InvalidCastException)
MR_DESCRIBE_EXCEPTION(ArrayTypeMismatchException)
MR_DESCRIBE_EXCEPTION(MemberAccessException)
MR_DESCRIBE_EXCEPTION(MissingMemberException)
MR_DESCRIBE_EXCEPTION(MissingMethodException)
MR_DESCRIBE_EXCEPTION(OutOfMemoryException)
MR_DESCRIBE_EXCEPTION(NotSupportedException)
MR_DESCRIBE_EXCEPTION(InvalidOperationException)
MR_DESCRIBE_EXCEPTION(ExecutionEngineException)
MR_DESCRIBE_EXCEPTION(FormatException)
MR_DESCRIBE_EXCEPTION(NotImplementedException)
MR_DESCRIBE_EXCEPTION(TimeoutException)
MR_DESCRIBE_EXCEPTION_IN(System::Threading, SynchronizationLockException, "System.Threading")
MR_DESCRIBE_EXCEPTION_IN(System::Collections::Generic, KeyNotFoundException, "System.Collections.Generic")
MR_DESCRIBE_EXCEPTION_IN(System::IO, IOException, "System.IO")

#undef MR_DESCRIBE_EXCEPTION
#undef MR_DESCRIBE_EXCEPTION_IN

MR_DESCRIBE(System::ArgumentException, c)
{
    c.Name(kCorlibImageName, "System", "ArgumentException").Serializable();
    MR_FIELD(c, paramName, mr::Private);
    // The shared four still fit here, as a single string is the message for this class too; only
    // the two forms that carry a parameter name have to be added.
    mr::DescribeExceptionConstructors(c);
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String, mr::Ref<System::Exception>));
    MR_PROPERTY_GET(c, ParamName);
}

// A single string means the parameter name here, not the message, so the constructors are listed
// from this class itself. The shared helper would bind Exception's one-string form and the name
// would end up as the text.
MR_DESCRIBE(System::ArgumentNullException, c)
{
    c.Name(kCorlibImageName, "System", "ArgumentNullException").Serializable();
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<System::Exception>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Serialization::SerializationInfo>, Serialization::StreamingContext));
}

MR_DESCRIBE(System::ArgumentOutOfRangeException, c)
{
    c.Name(kCorlibImageName, "System", "ArgumentOutOfRangeException").Serializable();
    MR_FIELD(c, actualValue, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<mr::Object>, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<System::Exception>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Serialization::SerializationInfo>, Serialization::StreamingContext));
    MR_PROPERTY_GET(c, ActualValue);
}

MR_DESCRIBE(System::ObjectDisposedException, c)
{
    c.Name(kCorlibImageName, "System", "ObjectDisposedException").Serializable();
    MR_FIELD(c, objectName, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<System::Exception>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Serialization::SerializationInfo>, Serialization::StreamingContext));
    MR_PROPERTY_GET(c, ObjectName);
}

MR_DESCRIBE(System::TypeInitializationException, c)
{
    c.Name(kCorlibImageName, "System", "TypeInitializationException").Serializable().Sealed();
    MR_FIELD(c, typeName, mr::Private);
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<System::Exception>));
}

namespace System {

// The other constructors all chain down to this one, so each exception starts with the same
// hresult, 0x80131500, whatever its class; a different code has to be set afterwards through
// set_HResult.
void Exception::ctor()
{
    Base::ctor();
    hresult = kDefaultHResult;
}

void Exception::ctor(mr::String text)
{
    ctor();
    message = text;
}

void Exception::ctor(mr::String text, mr::Ref<Exception> inner)
{
    ctor();
    message = text;
    innerException = inner;
}

void Exception::ctor(mr::Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext)
{
    // The null test comes before any initialization. With a valid info the outcome is that of the
    // parameterless constructor.
    if (!info)
        mr::Throw(mr::CreateArgumentNullException("info"));
    ctor();
}

mr::String Exception::get_Message()
{
    return message;
}

mr::String Exception::get_StackTrace()
{
    // The text is built from the recorded frames at each call and not cached.
    std::string text = mr::StackFramesToText(this);
    return text.empty() ? mr::String() : mr::String::FromUtf8(text.data(), text.size());
}

mr::String Exception::ToString()
{
    return mr::String::FromUtf8(mr::ExceptionToText(this).c_str());
}

void ArgumentException::ctor(mr::String text, mr::String parameterName)
{
    Base::ctor(text);
    paramName = parameterName;
}

void ArgumentException::ctor(mr::String text, mr::String parameterName, mr::Ref<Exception> inner)
{
    Base::ctor(text, inner);
    paramName = parameterName;
}

// The text is composed at each read while the stored message stays bare. With message "Bad value"
// and paramName "count" it reads "Bad value", then "Parameter name: count" on a second line; a
// null or empty name leaves the message alone.
mr::String ArgumentException::get_Message()
{
    if (mr::String::IsNullOrEmpty(paramName))
        return message;
    std::string text = message.ToUtf8() + "\nParameter name: " + paramName.ToUtf8();
    return mr::String::FromUtf8(text.c_str());
}

// The fixed sentence becomes the message and the argument goes second, as the name: ctor("path")
// reads back as "Value cannot be null." followed by the line "Parameter name: path".
void ArgumentNullException::ctor(mr::String parameterName)
{
    Base::ctor(mr::String::FromUtf8("Value cannot be null."), parameterName);
}

void ArgumentOutOfRangeException::ctor(mr::String parameterName)
{
    Base::ctor(mr::String::FromUtf8("Specified argument was out of the range of valid values."), parameterName);
}

// Here the name comes first and the text last, but the base constructor takes the text first. Both
// are strings, so swapping them would still compile. The value is kept as an object and formatted
// only when the message is read.
void ArgumentOutOfRangeException::ctor(mr::String parameterName, mr::Ref<mr::Object> value, mr::String text)
{
    Base::ctor(text, parameterName);
    actualValue = value;
}

// Extends the base text, so the value comes last: "Bad", "Parameter name: index", "Actual value
// was 7." on three lines. The value's ToString runs at each read, so anything it throws comes out
// of reading the message.
mr::String ArgumentOutOfRangeException::get_Message()
{
    mr::String text = Base::get_Message();
    if (!actualValue)
        return text;
    std::string full = text.ToUtf8() + "\nActual value was " + actualValue->ToString().ToUtf8() + ".";
    return mr::String::FromUtf8(full.c_str());
}

// The two-string form takes the name first, then the text, the reverse of ArgumentException's
// order.
void ObjectDisposedException::ctor(mr::String name)
{
    ctor(name, mr::String::FromUtf8("Cannot access a disposed object."));
}

void ObjectDisposedException::ctor(mr::String name, mr::String text)
{
    Base::ctor(text);
    objectName = name;
}

// Starts from the stored message directly, as the base class adds nothing to it. For the name
// "Log" the second line is "Object name: 'Log'."
mr::String ObjectDisposedException::get_Message()
{
    if (mr::String::IsNullOrEmpty(objectName))
        return message;
    std::string text = message.ToUtf8() + "\nObject name: '" + objectName.ToUtf8() + "'.";
    return mr::String::FromUtf8(text.c_str());
}

// The message is fixed at construction, since this class does not override get_Message:
// "Game.Config" gives "The type initializer for 'Game.Config' threw an exception."
void TypeInitializationException::ctor(mr::String fullTypeName, mr::Ref<Exception> inner)
{
    std::string text = "The type initializer for '" + fullTypeName.ToUtf8() + "' threw an exception.";
    Base::ctor(mr::String::FromUtf8(text.c_str()), inner);
    typeName = fullTypeName;
}

}  // namespace System
