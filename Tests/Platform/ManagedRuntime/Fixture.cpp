/*
 * Describes the fixture types to the managed runtime and defines the few fixture methods that
 * fail, sleep or block. Each description block gives a type its assembly, namespace and name, then
 * registers the members, attributes and traits that tests can look up. A new member needs a line
 * in its type's block as well as its declaration. The bodies at the end report progress through
 * atomics or static fields, because some of them finish by throwing.
 */
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <thread>

using namespace FixtureNs;

// Pairs each constant with the text name it is registered under.
MR_DESCRIBE_ENUM(FixtureColor, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FixtureColor").Value("Red", FixtureColor::Red).Value("Green", FixtureColor::Green);
}

MR_DESCRIBE_ENUM(WideEnum, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "WideEnum").Value("Big", WideEnum::Big);
}

MR_DESCRIBE_VALUE(FixturePoint, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FixturePoint").Serializable();
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
}

MR_DESCRIBE_VALUE(BufferHolder, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "BufferHolder").Serializable();
    MR_FIELD(c, lead, mr::Public);
    // An inline buffer is registered through its own macro, not as an ordinary field.
    MR_FIXED_BUFFER(c, buf, mr::Public);
}

MR_DESCRIBE_VALUE(Counter, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "Counter");
    MR_FIELD(c, count, mr::Public);
    MR_METHOD(c, Increment, mr::Public);
    MR_METHOD(c, Get, mr::Public);
}

MR_DESCRIBE(FixtureAttribute, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FixtureAttribute");
}

MR_DESCRIBE(DerivedFixtureAttribute, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "DerivedFixtureAttribute");
}

MR_DESCRIBE(FormerlyNamedAttribute, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FormerlyNamedAttribute");
    MR_FIELD(c, oldName, mr::Public);
}

MR_DESCRIBE(FixtureTarget, c)
{
    // The attribute here sits on the class itself, whereas FieldFixture carries attributes on
    // single fields.
    c.Name(kFixtureAssembly, "FixtureNs", "FixtureTarget").Serializable().Attr<DerivedFixtureAttribute>();
    MR_FIELD(c, value, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(EarlyDerived, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "EarlyDerived");
    MR_FIELD(c, ownValue, mr::Public);
}

MR_DESCRIBE(LateBase, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "LateBase");
    MR_FIELD(c, baseValue, mr::Public);
}

MR_DESCRIBE(Outer, c)
{
    // Links the nested type to its outer one. Inner still has its own block below, where it is
    // registered under the short name "Inner".
    c.Name(kFixtureAssembly, "FixtureNs", "Outer").Nested<Outer::Inner>();
}

MR_DESCRIBE(Outer::Inner, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "Inner");
    MR_FIELD(c, depth, mr::Public);
}

MR_DESCRIBE_INTERFACE(IFixtureGreeter, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "IFixtureGreeter");
    MR_METHOD(c, Greet, mr::Public).Virtual();
}

MR_DESCRIBE(AbstractShape, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "AbstractShape");
    MR_METHOD(c, Corners, mr::Public).Virtual();
}

MR_DESCRIBE(GreeterBase, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "GreeterBase");
    MR_FIELD(c, m_OwnedNativePtr, mr::Private);
}

MR_DESCRIBE(Greeter, c)
{
    // Declares the interface, while the virtual Greet registered below has the same name as the
    // interface's method.
    c.Name(kFixtureAssembly, "FixtureNs", "Greeter").Implements<IFixtureGreeter>();
    MR_FIELD(c, greetings, mr::Public);
    MR_METHOD(c, Greet, mr::Public).Virtual();
}

MR_DESCRIBE(FieldFixture, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "FieldFixture").Serializable();
    MR_FIELD(c, b, mr::Public);
    MR_FIELD(c, ch, mr::Public);
    MR_FIELD(c, i8, mr::Public);
    MR_FIELD(c, u8, mr::Public);
    MR_FIELD(c, i16, mr::Public);
    MR_FIELD(c, u16, mr::Public);
    MR_FIELD(c, i32, mr::Public);
    MR_FIELD(c, u32, mr::Public);
    MR_FIELD(c, i64, mr::Public);
    MR_FIELD(c, u64, mr::Public);
    MR_FIELD(c, f, mr::Public);
    MR_FIELD(c, d, mr::Public);
    MR_FIELD(c, s, mr::Public);
    MR_FIELD(c, point, mr::Public);
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, generic, mr::Public);
    MR_FIELD(c, ptr, mr::Public);
    MR_FIELD(c, obj, mr::Public);
    MR_FIELD(c, arr, mr::Public);
    MR_FIELD(c, color, mr::Public);
    // Combines private access, exclusion from serialization and an attribute built with a managed
    // string argument, so one field covers all three.
    MR_FIELD(c, hidden, mr::Private).NonSerialized().Attr<FormerlyNamedAttribute>(mr::String::FromUtf8("previousName"));
    // Access and init-only are flags joined in a single value.
    MR_FIELD(c, readOnly, mr::Public | mr::kFieldInitOnly).Attr<DerivedFixtureAttribute>();
    // Statics have their own macro, separate from the instance fields above.
    MR_STATIC_FIELD(c, shared, mr::Private);
}

MR_DESCRIBE(Calculator, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "Calculator");
    MR_FIELD(c, touched, mr::Public);
    MR_FIELD(c, base, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Touch, mr::Public);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, Me, mr::Public);
    MR_METHOD(c, Echo, mr::Public);
    MR_METHOD(c, Double, mr::Public);
    MR_METHOD(c, Fail, mr::Public);
    MR_METHOD(c, Kind, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Twice, mr::Public);
    // Add is now registered twice, as an ordinary method and as a generic definition, so the name
    // alone does not identify one. Make appears only as a generic definition.
    c.GenericMethodDefinition("Add", 1);
    c.GenericMethodDefinition("Make", 1);
}

MR_DESCRIBE(DerivedCalculator, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "DerivedCalculator");
    // Registers the same virtual name as Calculator, and nothing else.
    MR_METHOD(c, Kind, mr::Public).Virtual();
}

MR_DESCRIBE(Finalizable, c)
{
    // The finalizer is announced as a trait of the class, not listed as a method.
    c.Name(kFixtureAssembly, "FixtureNs", "Finalizable").HasFinalizer();
}

MR_DESCRIBE(SlowFinalizable, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "SlowFinalizable").HasFinalizer();
}

MR_DESCRIBE(ThrowingFinalizable, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "ThrowingFinalizable").HasFinalizer();
}

MR_DESCRIBE(NativeOwner, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "NativeOwner");
    MR_FIELD(c, native, mr::Private);
    MR_STATIC_FIELD(c, keep, mr::Private);
}

MR_DESCRIBE(ThrowingStatics, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "ThrowingStatics");
}

MR_DESCRIBE(SlowStatics, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "SlowStatics");
}

namespace FixtureNs {

// Two-way handshake for SlowStatics: the static constructor raises s_Started on entry, then waits
// until another thread sets s_Release. Both must be false before that constructor runs, or the
// wait is skipped or the start is reported too early.
std::atomic<bool> SlowStaticsLatch::s_Started{false};
std::atomic<bool> SlowStaticsLatch::s_Release{false};

void Calculator::Fail()
{
    mr::Throw<System::InvalidOperationException>(u"boom"_ms);
}

void SlowFinalizable::Finalize()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Stored last, so a thread that reads true knows the 200 ms sleep is over, not merely that
    // finalization began.
    s_Finished.store(true);
}

void ThrowingFinalizable::Finalize()
{
    // Counted before the throw, since nothing after it would run. The counter therefore records
    // attempts, even though every one fails.
    s_Attempts.fetch_add(1);
    mr::Throw<System::InvalidOperationException>(u"finalizer failed"_ms);
}

void ThrowingStatics::cctor()
{
    S().reentered = 1;  // re-entry from the initialising thread proceeds
    // Both fields are written before the throw, so the constructor fails with its statics already
    // partly filled in.
    S().value = 7;
    mr::Throw<System::InvalidOperationException>(u"static constructor failed"_ms);
}

void SlowStatics::cctor()
{
    SlowStaticsLatch::s_Started.store(true);
    // Spins until released, yielding its time slice on each pass. A test that triggers this
    // constructor must set s_Release from another thread, or the initialising thread never gets
    // out.
    while (!SlowStaticsLatch::s_Release.load())
        std::this_thread::yield();
    // Written only after the release, so a thread that sees 42 knows the constructor got past its
    // wait.
    S().value = 42;
}

}  // namespace FixtureNs
