/*
 * Supplies managed methods and types with known results, for calls made across the bridge between
 * native and managed code. The methods return text built from their arguments, throw on purpose or
 * run a native hook, and several count their runs in static counters before doing anything else.
 * The descriptions at the end register the types, some under names borrowed from system or engine
 * classes.
 */
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"

#include <string>

using namespace BridgeFixture;

namespace BridgeFixture
{
mr::String Calls::Describe(bool b, int32_t i, float f, double d, mr::String s, mr::Ref<mr::Object> o, int32_t& byRef, mr::Array<int32_t> a)
{
    ++s_Invocations;
    // Doubles the caller's variable to show that the reference reached it; the new value is not
    // part of the returned text.
    byRef *= 2;
    // Null arguments get markers of their own: "null" for the string and the object, -1 for the
    // array, so an empty array (0) stays distinct. For example true, 7, 1.5, 2.0 and three nulls
    // give "true 7 1.500000 2.000000 null null -1".
    std::string text = std::string(b ? "true" : "false") + " " + std::to_string(i) + " " + std::to_string(f) + " " + std::to_string(d) + " " +
                       (s ? s.ToUtf8() : std::string("null")) + " " + (o.ObjectStart() ? o->GetClass()->m_Name : std::string("null")) + " " +
                       std::to_string(a ? a.get_Length() : -1);
    return mr::String::FromUtf8(text.c_str());
}

mr::String Calls::DescribeWide(FixtureKind e, int64_t l, mr::IntPtr p, uint64_t u, mr::String& out)
{
    ++s_Invocations;
    out = u"written"_ms;
    // The enum is written as its number and the pointer as an integer, so the text shows the raw
    // values that arrived.
    std::string text = std::to_string(static_cast<int32_t>(e)) + " " + std::to_string(l) + " " + std::to_string(p.m_Value) + " " + std::to_string(u);
    return mr::String::FromUtf8(text.c_str());
}

void Calls::Throw()
{
    // Counted before the throw, so a test can tell a method that ran and threw from one that was
    // never entered.
    ++s_Invocations;
    mr::Throw<System::InvalidOperationException>(u"thrown by the fixture"_ms);
}

bool Calls::ThrowBool()
{
    // Goes through Throw, so the call is counted once; the return below only satisfies the
    // signature.
    Throw();
    return true;
}

int32_t Calls::ThrowInt()
{
    Throw();
    return 1;
}

void Calls::CallNativeHook()
{
    // Without a hook this does nothing, and it does not add to the invocation count.
    if (s_NativeHook != nullptr)
        s_NativeHook();
}

void ThrowingConstructor::ctor()
{
    Base::ctor();
    // Set before the throw, so the half-built object shows that the constructor body was entered
    // although it failed.
    constructed = 1;
    mr::Throw<System::InvalidOperationException>(u"constructor failed"_ms);
}

int32_t AttributeQueries::GetDefaultExecutionOrderFor(mr::Ref<System::Type> type)
{
    // One type makes the query itself fail; every other type, and null, gets 42.
    if (type && type->GetClassRecord() == mr::ClassOf<ThrowingConstructor>())
        mr::Throw<System::InvalidOperationException>(u"no order"_ms);
    return 42;
}

mr::Ref<System::Type> AttributeQueries::GetParentTypeDisallowingMultipleInclusion(mr::Ref<System::Type> type)
{
    // The answer does not depend on which type is asked about, only on whether there is one.
    return type ? mr::TypeOf<FilterBase>() : nullptr;
}

mr::Array<mr::Ref<System::Type>> AttributeQueries::GetRequiredComponents(mr::Ref<System::Type> type)
{
    // Always a single entry, whatever the type, null included.
    auto types = mr::Array<mr::Ref<System::Type>>::New(1);
    types[0] = mr::TypeOf<Filtered>();
    return types;
}

mr::String FixtureStackTraceUtility::ExtractStackTrace()
{
    ++s_Extractions;
    // The hook runs after the count and before the flag is read, so native code can act in the
    // middle of an extraction, and a hook that sets the flag still affects this call.
    Calls::CallNativeHook();
    if (s_Throw)
        mr::Throw<System::InvalidOperationException>(u"extraction failed"_ms);
    return u"Fixture:Frame()\n"_ms;
}

void FixtureStackTraceUtility::ExtractStringFromExceptionInternal(mr::Ref<mr::Object>, mr::String&, mr::String&)
{
    // Shares the counter with ExtractStackTrace, so the count covers both; PostprocessStacktrace
    // leaves it alone.
    ++s_Extractions;
    mr::Throw<System::NotSupportedException>(u"cannot extract"_ms);
}

mr::String FixtureStackTraceUtility::PostprocessStacktrace(mr::String, bool)
{
    mr::Throw<System::NotSupportedException>(u"cannot postprocess"_ms);
}
} // namespace BridgeFixture

MR_DESCRIBE_ENUM(FixtureKind, c)
{
    c.Name(kAssembly, "BridgeFixture", "FixtureKind").Value("First", FixtureKind::First).Value("Second", FixtureKind::Second);
}

MR_DESCRIBE(Outer, c)
{
    c.Name(kAssembly, "BridgeFixture", "Outer").Nested<Outer::Inner>();
}

MR_DESCRIBE(Outer::Inner, c)
{
    c.Name(kAssembly, "BridgeFixture", "Inner");
}

MR_DESCRIBE(FilterBase, c)
{
    c.Name(kAssembly, "BridgeFixture", "FilterBase");
    MR_METHOD(c, OnlyInBase, mr::Public);
}

MR_DESCRIBE(Filtered, c)
{
    c.Name(kAssembly, "BridgeFixture", "Filtered");
    // The generic definition and three C++ functions of different names all go under "Pick", so
    // the name alone does not settle which one a lookup means.
    c.GenericMethodDefinition("Pick", 1);
    c.Method<&Filtered::PickStatic>("Pick", mr::Public);
    c.Method<&Filtered::PickWithOne>("Pick", mr::Public);
    c.Method<&Filtered::PickInstance>("Pick", mr::Public);
}

MR_DESCRIBE_VALUE(Counter, c)
{
    c.Name(kAssembly, "BridgeFixture", "Counter");
    MR_FIELD(c, count, mr::Public);
    MR_METHOD(c, Increment, mr::Public);
}

MR_DESCRIBE(Calls, c)
{
    c.Name(kAssembly, "BridgeFixture", "Calls");
    MR_STATIC_METHOD(c, Describe, mr::Public);
    MR_STATIC_METHOD(c, DescribeWide, mr::Public);
    MR_STATIC_METHOD(c, ReturnTrue, mr::Public);
    MR_STATIC_METHOD(c, ReturnSeven, mr::Public);
    MR_STATIC_METHOD(c, Sum, mr::Public);
    MR_STATIC_METHOD(c, Thirteen, mr::Public);
    MR_STATIC_METHOD(c, Throw, mr::Public);
    MR_STATIC_METHOD(c, ThrowBool, mr::Public);
    MR_STATIC_METHOD(c, ThrowInt, mr::Public);
    MR_STATIC_METHOD(c, CallNativeHook, mr::Public);
}

MR_DESCRIBE(ThrowingConstructor, c)
{
    c.Name(kAssembly, "BridgeFixture", "ThrowingConstructor");
    MR_FIELD(c, constructed, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(PlayerScript, c)
{
    c.Name(kAssembly, "BridgeFixture", "PlayerScript");
}

MR_DESCRIBE(Camera, c)
{
    c.Name(kAssembly, "BridgeFixture", "Camera");
}

MR_DESCRIBE_VALUE(PlayableFrameData, c)
{
    c.Name(kAssembly, "BridgeFixture", "PlayableFrameData");
    MR_FIELD(c, frameId, mr::Public);
    MR_FIELD(c, deltaTime, mr::Public);
    MR_FIELD(c, weight, mr::Public);
    MR_FIELD(c, effectiveWeight, mr::Public);
    MR_FIELD(c, effectiveParentDelay, mr::Public);
    MR_FIELD(c, effectiveParentSpeed, mr::Public);
    MR_FIELD(c, effectiveSpeed, mr::Public);
    MR_FIELD(c, flags, mr::Public);
}

MR_DESCRIBE(CountingBehaviour, c)
{
    c.Name(kAssembly, "BridgeFixture", "CountingBehaviour");
    MR_FIELD(c, strength, mr::Public);
    MR_METHOD(c, OnGraphStart, mr::Public);
    MR_METHOD(c, PrepareFrame, mr::Public);
    MR_METHOD(c, OnPlayableDestroy, mr::Public);
}

MR_DESCRIBE(SettingsAsset, c)
{
    c.Name(kAssembly, "BridgeFixture", "SettingsAsset");
}

MR_DESCRIBE(NotAList, c)
{
    // Carries the full name of the system's generic list but belongs to the fixture's assembly, so
    // a check by namespace and name alone would take it for the real one.
    c.Name(kAssembly, "System.Collections.Generic", "List`1");
    MR_FIELD(c, items, mr::Private);
}

MR_DESCRIBE(NotADictionary, c)
{
    // The same disguise for the generic dictionary, here without any field described.
    c.Name(kAssembly, "System.Collections.Generic", "Dictionary`2");
}

MR_DESCRIBE(WithEnumField, c)
{
    c.Name(kAssembly, "BridgeFixture", "WithEnumField");
    MR_FIELD(c, kind, mr::Public);
}

MR_DESCRIBE(AttributeQueries, c)
{
    c.Name(kAssembly, "BridgeFixture", "AttributeQueries");
    MR_STATIC_METHOD(c, GetDefaultExecutionOrderFor, mr::Public);
    MR_STATIC_METHOD(c, GetParentTypeDisallowingMultipleInclusion, mr::Public);
    MR_STATIC_METHOD(c, GetRequiredComponents, mr::Public);
}

MR_DESCRIBE(FixtureStackTraceUtility, c)
{
    // Registered under the engine's namespace and a class name that differs from the C++ one;
    // lookups must use "StackTraceUtility".
    c.Name(kAssembly, "OndrelEngine", "StackTraceUtility");
    MR_STATIC_METHOD(c, ExtractStackTrace, mr::Public);
    MR_STATIC_METHOD(c, ExtractStringFromExceptionInternal, mr::Public);
    MR_STATIC_METHOD(c, PostprocessStacktrace, mr::Public);
}

MR_DESCRIBE(FixtureOndrelException, c)
{
    c.Name(kAssembly, "OndrelEngine", "OndrelException");
    // The cast picks the overload of the base exception's constructor that takes one string; a
    // bare address would be ambiguous if there are several.
    c.Method<static_cast<void (System::Exception::*)(mr::String)>(&System::Exception::ctor)>(".ctor", mr::Public);
}
