/*
 * Registers the class records that the reflection tests search and call through, and holds the
 * method bodies that throw or walk the stack. The records, not the C++ declarations, carry member
 * access, attributes and managed names, so a member of these classes must be entered here before
 * reflection can find it. The stack-trace chain goes from Level1 by a direct call to Level2 and
 * then through reflection to Level3, which stores what it saw in two static members of Invokee for
 * the test to read.
 */
#include "Tests/Platform/ManagedRuntime/Corlib/ReflectionFixture.h"

#include "Platform/ManagedRuntime/Corlib/Diagnostics/StackTrace.h"
#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

// The C++ members are public throughout; the access given here is what binding flags go by.
// BindingFlagsTable relies on the private ones staying hidden from searches on FlagDerived.
MR_DESCRIBE(ReflectNs::FlagBase, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "FlagBase");
    MR_FIELD(c, basePublicField, mr::Public);
    MR_FIELD(c, basePrivateField, mr::Private);
    MR_FIELD(c, baseProtectedField, mr::Protected);
    MR_STATIC_FIELD(c, baseStaticField, mr::Public);
    MR_STATIC_FIELD(c, basePrivateStaticField, mr::Private);
    MR_METHOD(c, BasePublic, mr::Public);
    MR_METHOD(c, BasePrivate, mr::Private);
    MR_METHOD(c, BaseProtected, mr::Protected);
    MR_STATIC_METHOD(c, BaseStatic, mr::Public);
    MR_STATIC_METHOD(c, BasePrivateStatic, mr::Private);
    MR_METHOD(c, Kind, mr::Public).Virtual();
    MR_PROPERTY_GET(c, BaseProp);
    MR_PROPERTY_GET(c, BaseStaticProp);
}

MR_DESCRIBE(ReflectNs::FlagDerived, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "FlagDerived");
    MR_FIELD(c, ownPublicField, mr::Public);
    MR_FIELD(c, ownPrivateField, mr::Private);
    MR_STATIC_FIELD(c, ownStaticField, mr::Public);
    MR_METHOD(c, OwnPublic, mr::Public);
    MR_METHOD(c, OwnPrivate, mr::Private);
    MR_STATIC_METHOD(c, OwnStatic, mr::Public);
    MR_STATIC_METHOD(c, OwnPrivateStatic, mr::Private);
    MR_METHOD(c, Kind, mr::Public).Virtual();
    MR_PROPERTY(c, OwnProp);
    // Put together by hand because the getter is private: a search must ask for non-public members
    // to find Secret. The null takes the place of a setter, which this property doesn't have.
    c.Property("Secret", c.Method<&ReflectNs::FlagDerived::get_Secret>("get_Secret", mr::Private).Info(), nullptr);
}

MR_DESCRIBE_VALUE(ReflectNs::SmallPoint, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "SmallPoint");
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
}

MR_DESCRIBE(ReflectNs::Invokee, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "Invokee");
    MR_FIELD(c, created, mr::Public);
    MR_FIELD(c, stored, mr::Public);
    MR_FIELD(c, label, mr::Private).Attr<ReflectNs::LocalMark>();
    MR_STATIC_FIELD(c, counter, mr::Public);
    MR_STATIC_FIELD(c, name, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, Scale, mr::Public);
    MR_METHOD(c, Describe, mr::Public);
    MR_METHOD(c, Twice, mr::Public);
    MR_METHOD(c, Rename, mr::Public);
    MR_METHOD(c, Swap, mr::Public);
    MR_METHOD(c, Fail, mr::Public);
    MR_STATIC_METHOD(c, Square, mr::Public);
    MR_METHOD(c, Level1, mr::Public);
    MR_METHOD(c, Level2, mr::Private);
    MR_METHOD(c, Level3, mr::Private);
    // A record entry with no C++ function behind it: lookups by name skip it, and calling it must
    // raise InvalidOperationException.
    c.GenericMethodDefinition("Make", 1);
    MR_PROPERTY(c, Count);
    MR_PROPERTY(c, Stored);
    MR_PROPERTY(c, StaticName);
}

MR_DESCRIBE(ReflectNs::NoDefault, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "NoDefault");
    MR_FIELD(c, value, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ReflectNs::ThrowingCtor, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "ThrowingCtor");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ReflectNs::AbstractThing, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "AbstractThing");
}

MR_DESCRIBE_INTERFACE(ReflectNs::IThing, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "IThing");
    MR_METHOD(c, Size, mr::Public).Virtual();
}

MR_DESCRIBE(ReflectNs::InheritedMark, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "InheritedMark");
}

MR_DESCRIBE(ReflectNs::DerivedMark, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "DerivedMark");
}

MR_DESCRIBE(ReflectNs::LocalMark, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "LocalMark");
    // The tests read this usage back as not inherited, which keeps LocalMark off MarkedDerived
    // even though MarkedBase carries it.
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::All, false, false);
}

MR_DESCRIBE(ReflectNs::MarkedBase, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "MarkedBase").Attr<ReflectNs::InheritedMark>().Attr<ReflectNs::LocalMark>();
    MR_FIELD(c, tagged, mr::Public);
    MR_METHOD(c, Hook, mr::Public).Virtual().Attr<ReflectNs::InheritedMark>().Attr<ReflectNs::LocalMark>();
    MR_PROPERTY_GET(c, Tagged).PropertyAttr<ReflectNs::DerivedMark>();
}

MR_DESCRIBE(ReflectNs::MarkedDerived, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "MarkedDerived").Attr<ReflectNs::DerivedMark>();
    // Hook gets no attributes of its own, so what an inheriting query finds on it must come from
    // MarkedBase::Hook.
    MR_METHOD(c, Hook, mr::Public).Virtual();
}

MR_DESCRIBE(ReflectNs::SharedArgument, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "SharedArgument");
}

namespace ReflectNs {

void Invokee::Fail()
{
    mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("failed on purpose"));
}

void ThrowingCtor::ctor()
{
    Base::ctor();
    mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("no"));
}

namespace {
// NonPublic is needed because Level3 is registered as private; a search for public methods
// wouldn't find it.
mr::Ref<System::Reflection::MethodInfo> InvokeeMethod(const char* name)
{
    return mr::TypeOf<Invokee>()->GetMethod(mr::String::FromUtf8(name),
                                            System::Reflection::BindingFlags::Instance | System::Reflection::BindingFlags::Public |
                                                System::Reflection::BindingFlags::NonPublic);
}

mr::Array<mr::Ref<mr::Object>> OneArgument(int32_t mode)
{
    auto args = mr::Array<mr::Ref<mr::Object>>::New(1);
    args[0] = mr::Box(mode);
    return args;
}
}  // namespace

// Opens no frame of its own: Level1 appears in a trace because the tests enter it through
// reflection.
int32_t Invokee::Level1(int32_t mode)
{
    return Level2(mode);
}

int32_t Invokee::Level2(int32_t mode)
{
    // The frame must be open before Level3 runs. It gives Level2 its place in the trace and its
    // @file mark, which the frames made by reflection lack.
    MR_FRAME(mr::MethodRecordOf<&Invokee::Level2>());
    return mr::Unbox<int32_t>(InvokeeMethod("Level3")->Invoke(mr::Ref<mr::Object>(this), OneArgument(mode)));
}

// The mode picks the run: 1 throws, 2 leaves out the top frame, 3 asks for no file information,
// and 0 takes the full trace. Mode 2 thus stores "Level2@file;Level1;" and returns 2. A throw
// leaves the two statics as the previous run set them.
int32_t Invokee::Level3(int32_t mode)
{
    if (mode == 1)
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("deep"));
    mr::Ref<System::Diagnostics::StackTrace> trace = mr::New<System::Diagnostics::StackTrace>(mode == 2 ? 1 : 0, mode != 3);
    s_FrameCount = trace->get_FrameCount();
    // The string is static, so without this a second run would append to the first.
    s_Frames.clear();
    for (int32_t i = 0; i < trace->get_FrameCount(); ++i) {
        mr::Ref<System::Diagnostics::StackFrame> f = trace->GetFrame(i);
        mr::Ref<System::Reflection::MethodBase> m = f->GetMethod();
        s_Frames += (m ? m->get_Name().ToUtf8() : std::string("?")) + (f->GetFileName() ? "@file" : "") + ";";
    }
    return s_FrameCount;
}

}  // namespace ReflectNs
