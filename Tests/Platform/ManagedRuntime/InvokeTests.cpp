/*
 * Exercises the runtime's object model from two sides: the mirrak_ functions of the C interface
 * and the mr:: templates used in managed-style code. Objects are created, their methods are found
 * by name and parameter count and invoked through an argument array, and the results, exceptions,
 * casts and recorded stack frames are compared. A managed exception lands in the caller's slot, or
 * propagates as mr::MirrakExceptionWrapper when no slot is given. The classes defined here are
 * described to the runtime with MR_DESCRIBE, which supplies the names and methods the tests look
 * up.
 */
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace FixtureNs;

namespace {

// The cast is unchecked, so the argument must be a non-null System::Exception.
std::string MessageOf(mr::Object* exception)
{
    return static_cast<System::Exception*>(exception)->get_Message().ToUtf8();
}

// Null gives the text "null", so the case table can compare an absent result or exception in the
// same way as a class name.
std::string ClassNameOf(mr::Object* o)
{
    return o ? o->GetClass()->m_FullName : "null";
}

// Counts its disposals instead of setting a flag, so a second Dispose would show as 2. It has no
// constructor and relies on new objects being zeroed.
class Resource : public mr::Object, public System::IDisposable {
    MR_CLASS(Resource, mr::Object)
public:
    int32_t disposed;
    void Dispose() override { ++disposed; }
};

// Its constructor fails at once, which shows where an exception goes when the runtime runs a
// default constructor.
class ThrowingConstructor : public mr::Object {
    MR_CLASS(ThrowingConstructor, mr::Object)
public:
    void ctor() { mr::Throw<System::NotSupportedException>(u"no default"_ms); }
};

}  // namespace

MR_DESCRIBE(Resource, c)
{
    // The managed name is the one given here, whatever the C++ scope: the class itself sits in an
    // unnamed namespace.
    c.Name(kFixtureAssembly, "FixtureNs", "Resource").Implements<System::IDisposable>();
    MR_FIELD(c, disposed, mr::Public);
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE(ThrowingConstructor, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "ThrowingConstructor");
    MR_CTOR(c, ctor);
}

TEST(ManagedObjects, NewGivesZeroedObjectsWithoutConstructorAndDefaultConstructorRuns)
{
    MirrakClass* k = mr::ClassOf<FixtureTarget>();
    mr::Object* o = mirrak_object_new(k);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(mirrak_object_get_class(o), k);
    EXPECT_EQ(static_cast<FixtureTarget*>(o)->value, 0);  // no constructor ran
    // The slot starts with a non-null dummy value that is never dereferenced, so the null check
    // below proves that a successful call clears it.
    MirrakException* exception = reinterpret_cast<MirrakException*>(1);
    mirrak_runtime_object_init_exception(o, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<FixtureTarget*>(o)->value, 5);
    EXPECT_EQ(mr::New<FixtureTarget>()->value, 5);
    mr::Object* failing = mirrak_object_new(mr::ClassOf<ThrowingConstructor>());
    mirrak_runtime_object_init_exception(failing, &exception);
    EXPECT_EQ(ClassNameOf(exception), "System.NotSupportedException");
    // The slot still holds the NotSupportedException of the call before, so the next check shows
    // that it is cleared even when there is no object to construct.
    mirrak_runtime_object_init_exception(nullptr, &exception);  // null: nothing happens
    EXPECT_EQ(exception, nullptr);

    // Interfaces and abstract classes cannot be instantiated; the result is null, not an
    // exception.
    EXPECT_EQ(mirrak_object_new(mr::ClassOf<IFixtureGreeter>()), nullptr);
    EXPECT_EQ(mirrak_object_new(mr::ClassOf<AbstractShape>()), nullptr);
    EXPECT_EQ(mirrak_object_new(nullptr), nullptr);
    // A value type gives a zeroed box.
    mr::Object* box = mirrak_object_new(mr::ClassOf<FixturePoint>());
    ASSERT_NE(box, nullptr);
    // The value lies 16 bytes into the box, after the object header, and unboxing returns that
    // address inside the box, not a copy.
    EXPECT_EQ(mirrak_object_unbox(box), reinterpret_cast<char*>(box) + 16);
    EXPECT_EQ(static_cast<FixturePoint*>(mirrak_object_unbox(box))->y, 0.0f);
}

TEST(ManagedInvoke, ArgumentsResultsAndExceptionsFollowTheCallingConvention)
{
    MirrakClass* k = mr::ClassOf<Calculator>();
    mr::Ref<Calculator> calc = mr::New<Calculator>();
    // Add takes the addresses of a and b, Echo takes the string object itself, and Double takes
    // the address of the variable it changes.
    int32_t a = 2, b = 3, slot = 21;
    mr::String hello = u"hello"_ms;
    void* addArgs[] = {&a, &b};
    void* echoArgs[] = {hello.get()};
    void* doubleArgs[] = {&slot};
    void* twiceArgs[] = {&a};
    void* nullArgs[] = {nullptr};

    // One row per call. A void method gives a null result just as a failing one does, so both the
    // result and the exception are compared.
    struct Case {
        const char* method;
        int params;
        void* target;
        void** args;
        const char* resultClass;   // null: a null result
        const char* exceptionClass;  // null: none expected
    };
    // Twice is static and runs with a null target, while Touch on a null target must raise. A
    // missing argument array or a null entry for a by-reference parameter is also turned into a
    // managed exception.
    const Case cases[] = {
        {"Touch", 0, calc.get(), nullptr, nullptr, nullptr},
        {"Add", 2, calc.get(), addArgs, "System.Int32", nullptr},
        {"Me", 0, calc.get(), nullptr, "FixtureNs.Calculator", nullptr},
        {"Echo", 1, calc.get(), echoArgs, "System.String", nullptr},
        {"Double", 1, calc.get(), doubleArgs, nullptr, nullptr},
        {"Twice", 1, nullptr, twiceArgs, "System.Int32", nullptr},
        {"Fail", 0, calc.get(), nullptr, nullptr, "System.InvalidOperationException"},
        {"Touch", 0, nullptr, nullptr, nullptr, "System.NullReferenceException"},
        {"Add", 2, calc.get(), nullptr, nullptr, "System.NullReferenceException"},     // no argument array
        {"Double", 1, calc.get(), nullArgs, nullptr, "System.NullReferenceException"},  // no slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        MirrakMethod* m = mirrak_class_get_method_from_name(k, c.method, c.params);
        ASSERT_NE(m, nullptr);
        MirrakException* exception = nullptr;
        mr::Object* result = mirrak_runtime_invoke(m, c.target, c.args, &exception);
        EXPECT_EQ(ClassNameOf(exception), c.exceptionClass ? c.exceptionClass : "null");
        EXPECT_EQ(ClassNameOf(result), c.resultClass ? c.resultClass : "null");
    }
    EXPECT_TRUE(calc->touched);
    // Of the two Double rows only the first reaches the variable, so 21 is doubled once to 42.
    EXPECT_EQ(slot, 42);  // by-reference argument written through the caller's slot

    MirrakException* exception = nullptr;
    mr::Object* sum = mirrak_runtime_invoke(mirrak_class_get_method_from_name(k, "Add", 2), calc.get(), addArgs, &exception);
    // The int32_t result comes back boxed: base 100 from the constructor, plus 2 and 3, gives 105.
    EXPECT_EQ(*static_cast<int32_t*>(mirrak_object_unbox(sum)), 105);
    // A reference result is the very object that was passed in, with no box or copy around it.
    EXPECT_EQ(mirrak_runtime_invoke(mirrak_class_get_method_from_name(k, "Echo", 1), calc.get(), echoArgs, &exception), hello.get());

    // Without an exception slot, the managed exception propagates as the wrapper.
    try {
        mirrak_runtime_invoke(mirrak_class_get_method_from_name(k, "Fail", 0), calc.get(), nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        // Is follows the base classes: the exception counts as its own class and as
        // System::Exception, but not as the unrelated ArgumentException.
        EXPECT_TRUE(e.Is<System::InvalidOperationException>());
        EXPECT_TRUE(e.Is<System::Exception>());
        EXPECT_FALSE(e.Is<System::ArgumentException>());
        EXPECT_EQ(e.Get()->get_Message().ToUtf8(), "boom");
    }
}

TEST(ManagedInvoke, ValueTypeMethodOnABoxChangesTheBoxedValue)
{
    MirrakClass* k = mr::ClassOf<Counter>();
    mr::Ref<mr::Object> box = mr::Box(Counter{41});
    MirrakException* exception = nullptr;
    // The box is passed as the target and the method must work on the value inside it. Run on a
    // copy, Increment would leave the box at 41.
    mirrak_runtime_invoke(mirrak_class_get_method_from_name(k, "Increment", 0), box.get(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(mr::Unbox<Counter>(box).count, 42);
    Counter plain{1};
    // Here the target is the address of a plain Counter with no object header, and the method
    // reads its count directly.
    mr::Object* result = mirrak_runtime_invoke(mirrak_class_get_method_from_name(k, "Get", 0), &plain, nullptr, &exception);
    EXPECT_EQ(mr::Unbox<int32_t>(mr::Ref<mr::Object>::FromObject(result)), 1);
}

TEST(ManagedInvoke, MethodWithoutCodeAndVirtualLookup)
{
    MirrakClass* k = mr::ClassOf<Calculator>();
    // Calculator has no C++ member called Make, so the entry comes from the class description
    // alone. The loop takes its address within the class's own method list.
    MirrakMethod* make = nullptr;
    for (mr::MethodInfo& m : k->m_Methods)
        if (m.m_Name == "Make")
            make = &m;
    ASSERT_NE(make, nullptr);
    EXPECT_TRUE(mirrak_method_is_generic(make));
    MirrakException* exception = nullptr;
    mr::Ref<Calculator> calc = mr::New<Calculator>();
    // Invoking a method that has no code returns null and fills the slot with an exception that
    // names the method.
    EXPECT_EQ(mirrak_runtime_invoke(make, calc.get(), nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(MessageOf(exception),
              "Attempting to call method 'FixtureNs.Calculator::Make()' for which no ahead of time (AOT) code was generated.");

    MirrakMethod* kind = mirrak_class_get_method_from_name(k, "Kind", 0);
    mr::Ref<DerivedCalculator> derived = mr::New<DerivedCalculator>();
    // The lookup goes by the object's class: the derived object gives its override, a plain
    // Calculator gives the method itself, and an object of an unrelated class gives null.
    const MirrakMethod* own = mirrak_object_get_virtual_method(derived.get(), kind);
    EXPECT_EQ(mirrak_method_get_class(own), mr::ClassOf<DerivedCalculator>());
    EXPECT_EQ(mirrak_object_get_virtual_method(calc.get(), kind), kind);
    EXPECT_EQ(mirrak_object_get_virtual_method(mr::New<FixtureTarget>().get(), kind), nullptr);
    // The base method still dispatches to the override.
    EXPECT_EQ(mr::Unbox<int32_t>(mr::Ref<mr::Object>::FromObject(mirrak_runtime_invoke(kind, derived.get(), nullptr, &exception))), 2);

    // Interface methods reach the implementation.
    mr::Ref<Greeter> greeter = mr::New<Greeter>();
    // The method belongs to the interface, so the invoke must find Greeter's implementation from
    // the object. This call raises greetings from 0 to 1, which is why the direct calls below
    // return 2 and 3.
    MirrakMethod* greet = mirrak_class_get_method_from_name(mr::ClassOf<IFixtureGreeter>(), "Greet", 0);
    mirrak_runtime_invoke(greet, greeter.get(), nullptr, &exception);
    mr::Ref<IFixtureGreeter> asInterface = greeter;
    // The interface part may lie elsewhere in the object than its start, so get() yields the
    // interface pointer while ObjectStart still identifies the whole object.
    EXPECT_EQ(asInterface.ObjectStart(), greeter.ObjectStart());
    EXPECT_EQ(asInterface->Greet(), 2);
    EXPECT_EQ(asInterface->Greet(), 3);  // the second cast comes from the per-class cache
    EXPECT_EQ(asInterface.get(), static_cast<IFixtureGreeter*>(greeter.get()));
}

TEST(ManagedExceptions, CastsNullAccessAndCreatedExceptions)
{
    mr::Ref<mr::Object> text = u"text"_ms;
    try {
        mr::Cast<FixtureTarget>(text);
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<System::InvalidCastException>());
        EXPECT_EQ(MessageOf(e.Object()), "Unable to cast object of type 'System.String' to type 'FixtureNs.FixtureTarget'.");
    }
    // As answers a failed cast with a null reference where Cast throws; Cast lets null itself
    // through.
    EXPECT_FALSE(mr::As<FixtureTarget>(text));
    EXPECT_TRUE(mr::Is<mr::String>(text));
    EXPECT_TRUE(mr::Is<IFixtureGreeter>(mr::Ref<mr::Object>(mr::New<Greeter>())));
    EXPECT_EQ(mr::Cast<FixtureTarget>(nullptr), nullptr);

    mr::Ref<FixtureTarget> none;
    try {
        // Access through a null reference is checked and becomes a managed exception that can be
        // caught, instead of a crash.
        none->value = 1;
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<System::NullReferenceException>());
        EXPECT_FALSE(e.Get()->get_Message());  // no message
    }

    try {
        // Unboxing does not convert: a boxed float is refused as int32_t, although the number
        // itself could be converted.
        mr::Unbox<int32_t>(mr::Box(1.5f));
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<System::InvalidCastException>());
    }
    EXPECT_THROW(mr::Unbox<int32_t>(nullptr), mr::MirrakExceptionWrapper);
    EXPECT_EQ(mr::Unbox<int32_t>(mr::Box(FixtureColor::Green)), 2);  // an enum unboxes as its underlying type

    // Creates the exception without raising it; it is thrown further down by
    // mirrak_raise_exception.
    MirrakException* created = mirrak_exception_from_name_msg(mirrak_get_corlib(), "System", "NotSupportedException", "nope");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ClassNameOf(created), "System.NotSupportedException");
    EXPECT_EQ(MessageOf(created), "nope");
    // System.String exists but is no exception class, and System.Missing does not exist; both give
    // null.
    EXPECT_EQ(mirrak_exception_from_name_msg(mirrak_get_corlib(), "System", "String", "x"), nullptr);
    EXPECT_EQ(mirrak_exception_from_name_msg(mirrak_get_corlib(), "System", "Missing", "x"), nullptr);
    MirrakException* argumentNull = mirrak_get_exception_argument_null("_ondrel_self");
    EXPECT_EQ(ClassNameOf(argumentNull), "System.ArgumentNullException");
    EXPECT_EQ(static_cast<System::ArgumentNullException*>(argumentNull)->paramName.ToUtf8(), "_ondrel_self");
    EXPECT_THROW(mirrak_raise_exception(created), mr::MirrakExceptionWrapper);

    // `using` and `finally` run on the way out of a managed exception.
    mr::Ref<Resource> resource = mr::New<Resource>();
    int finallyRuns = 0;
    try {
        // The two guards are destroyed in reverse order, so the finally block runs first and the
        // resource is disposed after it. Each must run exactly once.
        mr::Using<Resource> scope(resource);
        mr::Finally last([&] { ++finallyRuns; });
        mr::Throw<System::InvalidOperationException>();
    } catch (const mr::MirrakExceptionWrapper&) {
    }
    EXPECT_EQ(resource->disposed, 1);
    EXPECT_EQ(finallyRuns, 1);
    { mr::Using<Resource> none(nullptr); }

    // NaN and values outside the int32_t range, such as 3e9, give INT32_MIN; a plain C++ cast of
    // them would be undefined. Fractions are cut toward zero, so -7.9 gives -7 and not -8.
    EXPECT_EQ(mr::ToInt32(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(mr::ToInt32(3e9), INT32_MIN);
    EXPECT_EQ(mr::ToInt32(-7.9f), -7);
    // The quotient 2147483648 does not fit in int32_t. This division and the one by zero are
    // undefined in C++, so Div has to throw instead.
    EXPECT_THROW(mr::Div(INT32_MIN, -1), mr::MirrakExceptionWrapper);
    EXPECT_THROW(mr::Div(1, 0), mr::MirrakExceptionWrapper);
}

namespace {

std::vector<mr::ShadowFrameRecord> g_Captured;
// Must be set before Outer is invoked, because CallInner passes it straight to the runtime.
const mr::MethodInfo* g_Inner = nullptr;

void CaptureInside()
{
    g_Captured = mr::CaptureCurrentStack();
}

void CallInner()
{
    MirrakException* exception = nullptr;
    // Inner is entered through the runtime and not called directly, since it is the invoke that
    // puts a frame on the shadow stack. The target is null because Inner is static.
    mirrak_runtime_invoke(g_Inner, nullptr, nullptr, &exception);
}

class FrameProbe : public mr::Object {
    MR_CLASS(FrameProbe, mr::Object)
public:
    static void Inner() { CaptureInside(); }
    static void Outer() { CallInner(); }
};

}  // namespace

MR_DESCRIBE(FrameProbe, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FrameProbe");
    MR_STATIC_METHOD(c, Inner, mr::Public);
    MR_STATIC_METHOD(c, Outer, mr::Public);
}

TEST(ManagedExceptions, ShadowStackRecordsFramesAndThrowRecordsThem)
{
    MirrakClass* k = mr::ClassOf<FrameProbe>();
    g_Inner = mirrak_class_get_method_from_name(k, "Inner", 0);
    const MirrakMethod* outer = mirrak_class_get_method_from_name(k, "Outer", 0);
    MirrakException* exception = nullptr;
    // Outer invokes Inner, so two frames are on the stack at the capture. The default capture
    // drops the innermost, which leaves Outer's.
    mirrak_runtime_invoke(outer, nullptr, nullptr, &exception);
    ASSERT_EQ(g_Captured.size(), 1u);  // the inner (asking) frame left out
    EXPECT_EQ(g_Captured[0].m_Method, outer);

    const MirrakMethod* fail = mirrak_class_get_method_from_name(mr::ClassOf<Calculator>(), "Fail", 0);
    mr::Ref<Calculator> calc = mr::New<Calculator>();
    mirrak_runtime_invoke(fail, calc.get(), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    auto* e = static_cast<System::Exception*>(exception);
    // A throw keeps the innermost frame, unlike the default capture above, so Fail's own frame is
    // the single one recorded.
    ASSERT_EQ(e->stackFrameCount, 1);
    EXPECT_EQ(reinterpret_cast<const mr::ShadowFrameRecord*>(e->stackFrames.m_Value)[0].m_Method, fail);
    EXPECT_NE(mr::ExceptionToText(exception).find("  at FixtureNs.Calculator.Fail()"), std::string::npos);
    // The frame must be popped even though the method ended with an exception, or later captures
    // on this thread would include it.
    EXPECT_EQ(mr::CurrentShadowStack()->Depth(), 0u);
}
