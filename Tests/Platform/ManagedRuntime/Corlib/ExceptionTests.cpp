// The added exception classes: names and bases, the shared constructors, HResult, argument and
// disposed-object messages, the deserialization constructor.
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;

// Runs the same checks on any exception class that can be built from nothing, from a message, and
// from a message with an inner exception. The base must be the direct parent, so putting a class
// in between makes the check fail.
template <class E> void ExpectExceptionClass(const char* fullName, mr::ManagedClass* base)
{
    SCOPED_TRACE(fullName);
    mr::ManagedClass* k = mr::ClassOf<E>();
    EXPECT_EQ(k->m_FullName, fullName);
    EXPECT_EQ(k->m_Parent, base);
    mr::Ref<System::Exception> inner = mr::New<System::Exception>(Text("inner"));
    mr::Ref<E> e = mr::New<E>(Text("outer"), inner);
    EXPECT_EQ(Utf8(e->get_Message()), "outer");
    EXPECT_EQ(e->get_InnerException().ObjectStart(), inner.ObjectStart());
    // Without arguments the message stays null; no default text is filled in.
    EXPECT_FALSE(mr::New<E>()->get_Message());
    // E is thrown but its base System::Exception is expected, so this also covers catching through
    // the hierarchy.
    EXPECT_TRUE(RuntimeTests::Raises<System::Exception>([] { mr::Throw<E>(Text("thrown")); }));
}

}  // namespace

TEST(Exceptions, AddedClassesConstructorsAndMessages)
{
    ExpectExceptionClass<System::FormatException>("System.FormatException", mr::ClassOf<System::SystemException>());
    ExpectExceptionClass<System::NotImplementedException>("System.NotImplementedException", mr::ClassOf<System::SystemException>());
    ExpectExceptionClass<System::TimeoutException>("System.TimeoutException", mr::ClassOf<System::SystemException>());
    ExpectExceptionClass<System::Collections::Generic::KeyNotFoundException>("System.Collections.Generic.KeyNotFoundException",
                                                                             mr::ClassOf<System::SystemException>());
    ExpectExceptionClass<System::IO::IOException>("System.IO.IOException", mr::ClassOf<System::SystemException>());
    // The parent here is InvalidOperationException, so handlers for that class also receive
    // disposed-object errors.
    ExpectExceptionClass<System::ObjectDisposedException>("System.ObjectDisposedException", mr::ClassOf<System::InvalidOperationException>());
    ExpectExceptionClass<System::ArgumentOutOfRangeException>("System.ArgumentOutOfRangeException", mr::ClassOf<System::ArgumentException>());

    // The arguments are parameter name, actual value and message, but the text starts with the
    // message and adds the other two on lines of their own. The boxed 7 is printed through its own
    // text.
    auto range = mr::New<System::ArgumentOutOfRangeException>(Text("index"), mr::Ref<mr::Object>(mr::Box(7)), Text("Too far."));
    EXPECT_EQ(Utf8(range->get_Message()), "Too far.\nParameter name: index\nActual value was 7.");
    EXPECT_EQ(Utf8(range->get_ParamName()), "index");
    EXPECT_EQ(Utf8(mr::New<System::ObjectDisposedException>(Text("Stream"))->get_Message()),
              "Cannot access a disposed object.\nObject name: 'Stream'.");

    auto e = mr::New<System::Exception>(Text("x"));
    // HResult is a signed 32-bit value and these codes have the top bit set, so it is cast to
    // unsigned before comparing.
    EXPECT_EQ(static_cast<uint32_t>(e->get_HResult()), 0x80131500u);
    e->set_HResult(static_cast<int32_t>(0x80004003u));
    EXPECT_EQ(static_cast<uint32_t>(e->get_HResult()), 0x80004003u);
    EXPECT_FALSE(e->get_StackTrace());  // never thrown: no frames

    System::Runtime::Serialization::StreamingContext context{};
    auto restored = mr::New<System::IO::IOException>();
    // The deserialization constructor is called as an ordinary method on an object that already
    // exists. An empty SerializationInfo is accepted and leaves the usual HResult, while a null
    // one raises.
    restored->ctor(mr::New<System::Runtime::Serialization::SerializationInfo>(), context);
    EXPECT_EQ(static_cast<uint32_t>(restored->get_HResult()), 0x80131500u);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>(
        [&] { restored->ctor(mr::Ref<System::Runtime::Serialization::SerializationInfo>(), context); }));
}
