// Reflection over the class records: types and names, member searches by binding flags,
// late-bound calls, properties and fields, Activator, attributes, generic types, delegates
// made from methods and stack traces.
#include "Platform/ManagedRuntime/Corlib/Diagnostics/StackTrace.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/Activator.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/TypeNameParser.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Corlib/ReflectionFixture.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Reflection::BindingFlags;

namespace {

using ObjectArray = mr::Array<mr::Ref<mr::Object>>;

// Packs plain values into the object array that Invoke takes. The fold runs left to right, so the
// arguments keep their positions. With no arguments the array has length 0, which isn't the same
// as the null array that some rows pass.
template <class... A> ObjectArray Args(A... values)
{
    ObjectArray a = ObjectArray::New(sizeof...(A));
    int32_t i = 0;
    ((a[i++] = values), ...);
    return a;
}

// The same packing for parameter type lists. Types() is an empty list and asks for a member
// without parameters, as in the search for Invokee's constructor.
template <class... T> mr::Array<mr::Ref<System::Type>> Types(T... types)
{
    auto a = mr::Array<mr::Ref<System::Type>>::New(sizeof...(T));
    int32_t i = 0;
    ((a[i++] = types), ...);
    return a;
}

// Lets the tests write flags as sums of bits, such as 308 or 4 | 32, without spelling out the
// BindingFlags names.
BindingFlags Flags(int32_t value)
{
    return static_cast<BindingFlags>(value);
}

// The names a search found, keeping only the fixture's own members.
template <class R> std::set<std::string> NamesOf(mr::Array<mr::Ref<R>> members)
{
    // A set makes the comparison independent of the order in which a search returns members.
    // Repeats collapse as well, so it can't tell whether a name came twice.
    std::set<std::string> names;
    for (int32_t i = 0; i < members.get_Length(); ++i) {
        std::string name = Utf8(members[i].Get()->get_Name());
        // rfind with position 0 is a prefix test. Accessors drop out here along with names from
        // outside the fixture: get_OwnProp begins with get_, which is why the method sets in the
        // flags table don't list it.
        if (name.rfind("Base", 0) == 0 || name.rfind("Own", 0) == 0 || name.rfind("base", 0) == 0 || name.rfind("own", 0) == 0 ||
            name == "Kind" || name == "Secret")
            names.insert(name);
    }
    return names;
}

// Gives an empty text when there is no inner exception, so a missing one shows as a failed
// comparison and not as a null access.
std::string InnerMessage(const mr::MirrakExceptionWrapper& e)
{
    mr::Ref<System::Exception> inner = e.Get()->get_InnerException();
    return inner ? Utf8(inner->get_Message()) : std::string();
}

}  // namespace

TEST(Reflection, TypeFactsAndNames)
{
    auto point = mr::TypeOf<ReflectNs::SmallPoint>();
    auto inner = mr::TypeOf<FixtureNs::Outer::Inner>();
    // A plus joins a nested type to its outer type in the full name, while Name and Namespace
    // leave the outer type out.
    EXPECT_EQ(Utf8(inner->get_FullName()), "FixtureNs.Outer+Inner");
    EXPECT_EQ(Utf8(inner->get_Name()), "Inner");
    EXPECT_EQ(Utf8(inner->get_Namespace()), "FixtureNs");
    EXPECT_TRUE(inner->get_IsNested());
    EXPECT_TRUE(inner->get_DeclaringType() == mr::TypeOf<FixtureNs::Outer>());
    // The record's assembly is ReflectionFixture.dll, but the display name drops the extension and
    // adds a zero version, a neutral culture and a null token.
    EXPECT_EQ(Utf8(point->get_AssemblyQualifiedName()), "ReflectNs.SmallPoint, ReflectionFixture, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(Utf8(point->get_Assembly()->get_FullName()), "ReflectionFixture, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // A value type counts as sealed and not as a class, and a struct of two floats isn't
    // primitive.
    EXPECT_TRUE(point->get_IsValueType() && point->get_IsSealed() && !point->get_IsClass() && !point->get_IsPrimitive());
    EXPECT_TRUE(point->get_BaseType() == mr::TypeOf<System::ValueType>());
    EXPECT_TRUE(mr::TypeOf<FixtureNs::FixtureColor>()->get_IsEnum());
    EXPECT_TRUE(mr::TypeOf<ReflectNs::AbstractThing>()->get_IsAbstract());
    EXPECT_TRUE(mr::TypeOf<ReflectNs::IThing>()->get_IsInterface());
    EXPECT_FALSE(mr::TypeOf<ReflectNs::IThing>()->get_IsClass());
    // IntPtr belongs to the primitives as well; String and an enum, checked after the loop, don't.
    for (auto t : {mr::TypeOf<bool>(), mr::TypeOf<char16_t>(), mr::TypeOf<uint8_t>(), mr::TypeOf<int64_t>(), mr::TypeOf<float>(),
                   mr::TypeOf<double>(), mr::TypeOf<mr::IntPtr>()})
        EXPECT_TRUE(t->get_IsPrimitive()) << Utf8(t->get_FullName());
    EXPECT_FALSE(mr::TypeOf<mr::String>()->get_IsPrimitive());
    EXPECT_FALSE(mr::TypeOf<FixtureNs::FixtureColor>()->get_IsPrimitive());

    auto array = mr::TypeOf<mr::Array<int32_t>>();
    EXPECT_TRUE(array->get_IsArray());
    EXPECT_EQ(Utf8(array->get_FullName()), "System.Int32[]");
    EXPECT_TRUE(array->GetElementType() == mr::TypeOf<int32_t>());

    auto derived = mr::TypeOf<ReflectNs::FlagDerived>();
    auto base = mr::TypeOf<ReflectNs::FlagBase>();
    EXPECT_TRUE(derived->IsSubclassOf(base));
    // IsSubclassOf is strict: a type isn't a subclass of itself. IsAssignableFrom asks from the
    // side of the receiving type, so a FlagBase variable can take a FlagDerived but not the
    // reverse.
    EXPECT_FALSE(base->IsSubclassOf(base));
    EXPECT_TRUE(base->IsAssignableFrom(derived));
    EXPECT_FALSE(derived->IsAssignableFrom(base));
    EXPECT_TRUE(base->IsInstanceOfType(mr::New<ReflectNs::FlagDerived>()));
    // Null is an instance of no type, and asking about it raises nothing.
    EXPECT_FALSE(derived->IsInstanceOfType(nullptr));
    // One Type per record: GetType, typeof and lookups by name agree by identity.
    EXPECT_TRUE(mr::New<ReflectNs::FlagDerived>()->GetType() == derived);
    EXPECT_TRUE(System::Type::GetType(Text("ReflectNs.FlagDerived")) == derived);
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { derived->IsSubclassOf(nullptr); }));
}

TEST(Reflection, GenericTypeFacts)
{
    auto boxed = mr::TypeOf<FixtureNs::GenericBox<int32_t>>();
    EXPECT_TRUE(boxed->get_IsGenericType());
    EXPECT_FALSE(boxed->get_IsGenericTypeDefinition());
    auto definition = boxed->GetGenericTypeDefinition();
    // The definition's name ends in the number of its type parameters and has no argument list.
    // The constructed type adds its argument in double brackets together with the argument's
    // assembly, whose commas would otherwise run into the list.
    EXPECT_TRUE(definition->get_IsGenericTypeDefinition());
    EXPECT_EQ(Utf8(definition->get_FullName()), "FixtureNs.GenericBox`1");
    auto arguments = boxed->GetGenericArguments();
    ASSERT_EQ(arguments.get_Length(), 1);
    EXPECT_TRUE(arguments[0].Get() == mr::TypeOf<int32_t>());
    EXPECT_EQ(Utf8(boxed->get_FullName()),
              "FixtureNs.GenericBox`1[[System.Int32, mscorlib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]");
    // The assembly-qualified name reads back as the same type.
    EXPECT_TRUE(System::Type::GetType(boxed->get_AssemblyQualifiedName()) == boxed);
    // Int32 isn't generic, so there is no definition to give, and the call throws instead of
    // returning null.
    EXPECT_TRUE(Raises<System::InvalidOperationException>([] { mr::TypeOf<int32_t>()->GetGenericTypeDefinition(); }));
}

TEST(Reflection, TypeNamesTable)
{
    // A row has one of three results. With a class, the quiet and the throwing lookup both
    // succeed. With null and not malformed, the quiet one gives null and the throwing one raises
    // TypeLoadException. With malformed, the quiet one still gives null, but the throwing one
    // raises ArgumentException.
    struct Case {
        const char* name;
        mr::ManagedClass* expected;  // null: not found or malformed
        bool malformed;
    };
    std::string plus(10000, '+');
    // Sixty openings and no closing bracket: the parser has to refuse a deeply nested name that
    // never comes to its end.
    std::string deep;
    for (int i = 0; i < 60; ++i)
        deep += "ReflectNs.Holder`1[[";
    // Joined from pieces because a std::string made from a single literal would stop at the NUL.
    std::string withNul = std::string("System.In") + '\0' + "t32";
    const Case cases[] = {
        {"System.Int32", mr::ClassOf<int32_t>(), false},
        {"  System.Int32  ", mr::ClassOf<int32_t>(), false},
        {"ReflectNs.Invokee", mr::ClassOf<ReflectNs::Invokee>(), false},
        {"FixtureNs.Outer+Inner", mr::ClassOf<FixtureNs::Outer::Inner>(), false},
        {"FixtureNs.Outer+Inner, Fixture", mr::ClassOf<FixtureNs::Outer::Inner>(), false},
        {"ReflectNs.Invokee, ReflectionFixture", mr::ClassOf<ReflectNs::Invokee>(), false},
        {"ReflectNs.Invokee, ReflectionFixture.dll", mr::ClassOf<ReflectNs::Invokee>(), false},
        {"ReflectNs.Invokee, ReflectionFixture, Version=9.9.9.9, Culture=neutral, PublicKeyToken=null", mr::ClassOf<ReflectNs::Invokee>(), false},
        {"System.Int32[]", mr::ArrayClassOf(mr::ClassOf<int32_t>()), false},
        {"ReflectNs.Holder`1[[System.Int32, mscorlib]]", mr::ClassOf<ReflectNs::Holder<int32_t>>(), false},
        {"ReflectNs.Holder`1[System.Int32]", mr::ClassOf<ReflectNs::Holder<int32_t>>(), false},
        {"ReflectNs.Invokee, Fixture", nullptr, false},       // in another assembly
        {"ReflectNs.Invokee, NoSuchAssembly", nullptr, false},
        {"ReflectNs.NoSuchClass", nullptr, false},
        {"FixtureNs.Outer+Missing", nullptr, false},
        {"reflectns.invokee", nullptr, false},                // case matters without ignoreCase
        {"System.Int32[[System.Int32]]", nullptr, false},    // not a generic definition
        {"ReflectNs.Holder`1[[System.Int32],[System.Int32]]", nullptr, false},  // wrong arity
        {"", nullptr, true},
        {"   ", nullptr, true},
        {"Ns.", nullptr, true},
        {".Name", nullptr, true},
        {"A..B", nullptr, true},
        {"Outer+", nullptr, true},
        {"+Inner", nullptr, true},
        {"A[[B]", nullptr, true},
        {"A]", nullptr, true},
        {"A[[B]]]", nullptr, true},
        {"A,", nullptr, true},
        {"A, ", nullptr, true},
        {"A, Asm, Version", nullptr, true},
        {"A, Asm, =1", nullptr, true},
        {"A, Version=1", nullptr, true},
        {"A\\,B", nullptr, true},
        {withNul.c_str(), nullptr, true},
        {plus.c_str(), nullptr, true},
        {deep.c_str(), nullptr, true},
    };
    for (const Case& c : cases) {
        // The row is recognized by its pointer, since its name read as a C string ends at the NUL.
        // It would become System.In, a well-formed name, and the row would test a missing type
        // instead of a malformed text. The length is passed on below for the same reason.
        std::string name = c.name == withNul.c_str() ? withNul : std::string(c.name);
        mr::String text = mr::String::FromUtf8(name.data(), name.size());
        mr::Ref<System::Type> quiet = System::Type::GetType(text);
        if (c.expected)
            EXPECT_TRUE(quiet && quiet->GetClassRecord() == c.expected) << name.substr(0, 80);
        else
            EXPECT_FALSE(quiet) << name.substr(0, 80);
        // The lookup runs once for each exception class, because Raises tests for one class at a
        // time. For a good name both results must be false.
        bool raisedLoad = Raises<System::TypeLoadException>([&] { System::Type::GetType(text, true); });
        bool raisedArgument = Raises<System::ArgumentException>([&] { System::Type::GetType(text, true); });
        EXPECT_EQ(raisedLoad, !c.expected && !c.malformed) << name.substr(0, 80);
        EXPECT_EQ(raisedArgument, c.malformed) << name.substr(0, 80);
    }
    // The third argument turns on ignoreCase; without it, reflectns.invokee finds nothing in the
    // table above.
    EXPECT_TRUE(System::Type::GetType(Text("reflectns.INVOKEE"), false, true) == mr::TypeOf<ReflectNs::Invokee>());
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { System::Type::GetType(mr::String()); }));
    // The listener lookup: the module's assembly appended first, then the name as written.
    mr::Ref<System::Type> first = System::Type::GetType(Text("ReflectNs.SharedArgument, ReflectionFixture, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"));
    EXPECT_TRUE(first == mr::TypeOf<ReflectNs::SharedArgument>());
}

TEST(Reflection, TypeNameParserParts)
{
    mr::ParsedTypeName parsed;
    // The namespace ends at the last dot before the first plus, here A.B, and the plus signs split
    // the rest into Outer, Mid and Inner. Two bracket pairs count as 2 in m_ArrayRanks, the
    // ampersand sets m_ByRef, and the culture part is accepted after the assembly name.
    ASSERT_TRUE(mr::ParseTypeName("A.B.Outer+Mid+Inner[][]&, Asm, Culture=neutral", parsed));
    EXPECT_EQ(parsed.m_Namespace, "A.B");
    EXPECT_EQ(parsed.m_Names, (std::vector<std::string>{"Outer", "Mid", "Inner"}));
    EXPECT_EQ(parsed.m_ArrayRanks, 2u);
    EXPECT_TRUE(parsed.m_ByRef);
    EXPECT_EQ(parsed.m_Assembly, "Asm");
    // The first argument needs inner brackets, since without them the comma before One would read
    // as the start of another argument. Y.B names no assembly and does without.
    ASSERT_TRUE(mr::ParseTypeName("G`2[[X.A, One],Y.B]", parsed));
    ASSERT_EQ(parsed.m_GenericArguments.size(), 2u);
    EXPECT_EQ(parsed.m_GenericArguments[0].m_Assembly, "One");
    EXPECT_EQ(parsed.m_GenericArguments[1].m_Names[0], "B");
    std::string error;
    // One character above the limit is refused, although the text is otherwise a plain name, and
    // the optional third argument receives the reason.
    EXPECT_FALSE(mr::ParseTypeName(std::string(mr::kMaxTypeNameLength + 1, 'a'), parsed, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Reflection, BindingFlagsTable)
{
    using Names = std::set<std::string>;
    struct Case {
        int32_t flags;
        Names methods;
        Names fields;
        Names properties;
    };
    // In these terms 308 is I + P + N plus 256. Its row expects the same names as the row without
    // 256, so that bit doesn't affect a search.
    const int32_t I = 4, S = 8, P = 16, N = 32, D = 2, F = 64;
    const Case cases[] = {
        {P | N | I, {"OwnPublic", "OwnPrivate", "Kind", "BasePublic", "BaseProtected"},
         {"ownPublicField", "ownPrivateField", "basePublicField", "baseProtectedField"}, {"OwnProp", "Secret", "BaseProp"}},
        {308, {"OwnPublic", "OwnPrivate", "Kind", "BasePublic", "BaseProtected"},
         {"ownPublicField", "ownPrivateField", "basePublicField", "baseProtectedField"}, {"OwnProp", "Secret", "BaseProp"}},
        {S | P, {"OwnStatic"}, {"ownStaticField"}, {}},
        {I | P | F | 4096, {"OwnPublic", "Kind", "BasePublic"}, {"ownPublicField", "basePublicField"}, {"OwnProp", "BaseProp"}},
        {S | P | F, {"OwnStatic", "BaseStatic"}, {"ownStaticField", "baseStaticField"}, {"BaseStaticProp"}},
        {S | N | F, {"OwnPrivateStatic"}, {}, {}},
        {I | P | N | D, {"OwnPublic", "OwnPrivate", "Kind"}, {"ownPublicField", "ownPrivateField"}, {"OwnProp", "Secret"}},
        {S | I | P | N | D, {"OwnPublic", "OwnPrivate", "Kind", "OwnStatic", "OwnPrivateStatic"},
         {"ownPublicField", "ownPrivateField", "ownStaticField"}, {"OwnProp", "Secret"}},
        {P | N, {}, {}, {}},  // neither instance nor static
        {I | S, {}, {}, {}},  // neither public nor non-public
    };
    auto type = mr::TypeOf<ReflectNs::FlagDerived>();
    for (const Case& c : cases) {
        EXPECT_EQ(NamesOf(type->GetMethods(Flags(c.flags))), c.methods) << c.flags;
        EXPECT_EQ(NamesOf(type->GetFields(Flags(c.flags))), c.fields) << c.flags;
        EXPECT_EQ(NamesOf(type->GetProperties(Flags(c.flags))), c.properties) << c.flags;
    }
    // Name lookups follow the same rules: a private base member is not found, a public one is.
    EXPECT_FALSE(type->GetField(Text("basePrivateField"), Flags(P | N | I)));
    EXPECT_TRUE(type->GetField(Text("basePublicField"), Flags(P | N | I)));
    EXPECT_TRUE(type->GetMethod(Text("OwnPrivate"), Flags(308)));
    EXPECT_FALSE(type->GetMethod(Text("OwnPrivate")));  // default: public only
    // The 1 makes the lookup ignore case, so ownpublic finds OwnPublic.
    EXPECT_TRUE(type->GetMethod(Text("ownpublic"), Flags(P | I | 1)));
    // The override hides the base method: one Kind, declared by the derived class.
    EXPECT_TRUE(type->GetMethod(Text("Kind"))->get_DeclaringType() == type);
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { type->GetMethod(mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { type->GetField(mr::String()); }));
}

TEST(Reflection, MethodLookupsOverloadsAndObjects)
{
    auto invokee = mr::TypeOf<ReflectNs::Invokee>();
    auto add = invokee->GetMethod(Text("Add"));
    ASSERT_TRUE(add);
    // One MethodInfo per record.
    EXPECT_TRUE(add == invokee->GetMethod(Text("Add"), Types(mr::TypeOf<int32_t>(), mr::TypeOf<int32_t>())));
    EXPECT_EQ(Utf8(add->get_Name()), "Add");
    EXPECT_TRUE(add->get_ReturnType() == mr::TypeOf<int32_t>());
    EXPECT_FALSE(add->get_IsStatic());
    EXPECT_TRUE(add->get_IsPublic());
    auto parameters = add->GetParameters();
    ASSERT_EQ(parameters.get_Length(), 2);
    // Positions count from 0, so the second parameter reports 1. Its name is null, and code that
    // shows parameters must cope with that.
    EXPECT_EQ(parameters[1].Get()->get_Position(), 1);
    EXPECT_TRUE(parameters[1].Get()->get_ParameterType() == mr::TypeOf<int32_t>());
    EXPECT_FALSE(parameters[1].Get()->get_Name());
    EXPECT_EQ(Utf8(invokee->GetMethod(Text("Fail"))->get_ReturnType()->get_FullName()), "System.Void");
    // Exact types: by-reference parameters need MakeByRefType.
    EXPECT_FALSE(invokee->GetMethod(Text("Twice"), Types(mr::TypeOf<int32_t>())));
    // Twice takes int32_t&, whose type is Int32& and not Int32. Making the by-reference type twice
    // gives the same object, so such types can be compared by identity.
    auto byRef = mr::TypeOf<int32_t>()->MakeByRefType();
    EXPECT_TRUE(byRef->get_IsByRef());
    EXPECT_TRUE(byRef == mr::TypeOf<int32_t>()->MakeByRefType());
    EXPECT_EQ(Utf8(byRef->get_FullName()), "System.Int32&");
    EXPECT_TRUE(invokee->GetMethod(Text("Twice"), Types(byRef)));
    // One type too few is no match: the list must cover all the parameters.
    EXPECT_FALSE(invokee->GetMethod(Text("Add"), Types(mr::TypeOf<int32_t>())));
    // Generic method definitions are never returned; two overloads by name are ambiguous.
    EXPECT_FALSE(invokee->GetMethod(Text("Make"), Flags(4 | 16 | 32)));
    EXPECT_TRUE(Raises<System::Reflection::AmbiguousMatchException>([] { mr::TypeOf<System::Type>()->GetMethod(Text("GetType")); }));
    auto ctor = invokee->GetConstructor(Types());
    ASSERT_TRUE(ctor);
    EXPECT_TRUE(ctor->get_IsConstructor());
    EXPECT_EQ(invokee->GetConstructors().get_Length(), 1);
    // Invokee's single constructor takes nothing, so a search with one Int32 finds none.
    EXPECT_FALSE(invokee->GetConstructor(Types(mr::TypeOf<int32_t>())));
}

TEST(Reflection, InvokeTable)
{
    auto target = mr::New<ReflectNs::Invokee>();
    auto type = mr::TypeOf<ReflectNs::Invokee>();
    // Includes the static and the non-public bit so that one helper reaches Square as well as the
    // instance methods.
    auto method = [&](const char* name) { return type->GetMethod(Text(name), Flags(4 | 8 | 16 | 32)); };
    // A row holds either a check on the result or the exception to expect. The arguments come from
    // a function, so the array is built fresh when the row runs; that matters because by-reference
    // calls write into it.
    struct Case {
        const char* method;
        std::function<ObjectArray()> args;
        std::function<void(mr::Ref<mr::Object>, ObjectArray)> check;  // null: expect the exception below
        std::function<bool(const std::function<void()>&)> raises;
    };
    auto none = std::function<bool(const std::function<void()>&)>();
    // Scale gets the Int32 3 as a Double and the Char with code 2 as a Single, which gives 6. The
    // other direction, an Int64 or 1.5 for an Int32, is refused with ArgumentException even where
    // the number would fit. A null array counts as no arguments: wrong for Add, right for Fail.
    const Case cases[] = {
        {"Add", [] { return Args(mr::Box(2), mr::Box(40)); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<int32_t>(r), 42); }, none},
        // Primitive widening: a Byte into Int32, an Int32 into Double, a Char into Single.
        {"Add", [] { return Args(mr::Box(uint8_t(1)), mr::Box(int16_t(2))); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<int32_t>(r), 3); }, none},
        {"Scale", [] { return Args(mr::Box(3), mr::Box(char16_t(2))); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<double>(r), 6.0); }, none},
        {"Describe", [] { return Args(Text("x"), Text("y")); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(Utf8(mr::String::FromObject(r.ObjectStart())), "x"); }, none},
        {"Describe", [] { return Args(Text("x"), mr::Ref<mr::Object>()); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(Utf8(mr::String::FromObject(r.ObjectStart())), "none"); }, none},
        // Null for a value parameter passes its default.
        {"Add", [] { return Args(mr::Ref<mr::Object>(), mr::Box(5)); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<int32_t>(r), 5); }, none},
        // By-reference arguments come back in the array.
        {"Twice", [] { return Args(mr::Box(21)); }, [](mr::Ref<mr::Object>, ObjectArray a) { EXPECT_EQ(mr::Unbox<int32_t>(a[0].Get()), 42); }, none},
        {"Rename", [] { return Args(Text("old")); }, [](mr::Ref<mr::Object>, ObjectArray a) { EXPECT_EQ(Utf8(mr::String::FromObject(a[0].Get().ObjectStart())), "renamed"); }, none},
        {"Swap", [] { return Args(mr::Box(ReflectNs::SmallPoint{1, 2})); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<ReflectNs::SmallPoint>(r).x, 2.0f); }, none},
        {"Square", [] { return Args(mr::Box(9)); }, [](mr::Ref<mr::Object> r, ObjectArray) { EXPECT_EQ(mr::Unbox<int32_t>(r), 81); }, none},
        {"Add", [] { return Args(mr::Box(1)); }, nullptr, Raises<System::Reflection::TargetParameterCountException>},
        {"Add", [] { return ObjectArray(); }, nullptr, Raises<System::Reflection::TargetParameterCountException>},
        {"Add", [] { return Args(Text("1"), mr::Box(2)); }, nullptr, Raises<System::ArgumentException>},
        {"Add", [] { return Args(mr::Box(int64_t(1)), mr::Box(2)); }, nullptr, Raises<System::ArgumentException>},  // narrowing
        {"Add", [] { return Args(mr::Box(1.5), mr::Box(2)); }, nullptr, Raises<System::ArgumentException>},
        {"Describe", [] { return Args(mr::Box(1), Text("y")); }, nullptr, Raises<System::ArgumentException>},
        {"Fail", [] { return ObjectArray(); }, nullptr, Raises<System::Reflection::TargetInvocationException>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        auto m = method(c.method);
        ASSERT_TRUE(m);
        ObjectArray args = c.args();
        if (c.check) {
            mr::Ref<mr::Object> result = m->Invoke(target, args);
            // The array goes to the check after the call because Twice and Rename leave their
            // results in it: the boxed 21 in element 0 has become 42.
            c.check(result, args);
        } else {
            EXPECT_TRUE(c.raises([&] { m->Invoke(target, args); }));
        }
    }
    // The method's own exception is the inner exception.
    try {
        // Fail has no parameters, so null is accepted for the argument array. The call must throw,
        // and the next line marks the test as failed if it doesn't.
        method("Fail")->Invoke(target, nullptr);
        ADD_FAILURE();
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_EQ(InnerMessage(e), "failed on purpose");
    }
    // A missing target and, in the next check, a target of an unrelated class both raise
    // TargetException, although the arguments fit.
    EXPECT_TRUE(Raises<System::Reflection::TargetException>([&] { method("Add")->Invoke(nullptr, Args(mr::Box(1), mr::Box(2))); }));
    EXPECT_TRUE(Raises<System::Reflection::TargetException>([&] { method("Add")->Invoke(mr::New<ReflectNs::FlagBase>(), Args(mr::Box(1), mr::Box(2))); }));
    // A generic method definition cannot be called.
    const mr::MethodInfo* generic = nullptr;
    // The record is scanned directly because GetMethod doesn't return generic definitions, so Make
    // can't be reached by name.
    for (const mr::MethodInfo& m : mr::ClassOf<ReflectNs::Invokee>()->m_Methods)
        if (m.m_GenericDefinition)
            generic = &m;
    auto make = mr::MethodInfoObjectOf(generic);
    ASSERT_TRUE(make);
    EXPECT_TRUE(make->get_IsGenericMethodDefinition());
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { make->Invoke(target, nullptr); }));
}

TEST(Reflection, InvokeMemberPicksByArguments)
{
    auto target = mr::New<ReflectNs::Invokee>();
    auto type = target->GetType();
    // The coroutine start's flags (308): public and non-public instance methods.
    auto result = type->InvokeMember(Text("Level1"), Flags(308), nullptr, target, Args(mr::Box(0)), nullptr, nullptr, nullptr);
    // Level1 with mode 0 returns the number of frames that Level3 saw: Level3, Level2 and Level1,
    // so 3. InvokeMember adds none of its own.
    EXPECT_EQ(mr::Unbox<int32_t>(result), 3);
    EXPECT_EQ(mr::Unbox<int32_t>(type->InvokeMember(Text("Add"), Flags(308), nullptr, target, Args(mr::Box(4), mr::Box(5)))), 9);
    try {
        // The text 4 isn't converted to a number. With Invoke a bad argument raises
        // ArgumentException; here the arguments choose the method, so when nothing fits the method
        // is reported as missing.
        type->InvokeMember(Text("Add"), Flags(308), nullptr, target, Args(Text("4"), mr::Box(5)));
        ADD_FAILURE();
    } catch (const mr::MirrakExceptionWrapper& e) {
        ASSERT_TRUE(e.Is<System::MissingMethodException>());
        EXPECT_EQ(Utf8(e.Get()->get_Message()), "Method 'ReflectNs.Invokee.Add' not found.");
    }
    EXPECT_TRUE(Raises<System::MissingMethodException>([&] { type->InvokeMember(Text("Nope"), Flags(308), nullptr, target, nullptr); }));
    // 52 is 4 + 16 + 32, or 308 without 256. Those bits are enough to find a member with
    // GetMethod, yet InvokeMember refuses them.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { type->InvokeMember(Text("Add"), Flags(52), nullptr, target, nullptr); }));
}

TEST(Reflection, PropertiesAndFields)
{
    auto target = mr::New<ReflectNs::Invokee>();
    auto type = target->GetType();
    auto count = type->GetProperty(Text("Count"));
    ASSERT_TRUE(count);
    EXPECT_TRUE(count->get_CanRead() && count->get_CanWrite());
    EXPECT_TRUE(count->get_PropertyType() == mr::TypeOf<int32_t>());
    count->SetValue(target, mr::Box(int16_t(7)), nullptr);  // widened
    EXPECT_EQ(mr::Unbox<int32_t>(count->GetValue(target, nullptr)), 7);
    auto stored = type->GetProperty(Text("Stored"));
    // The setter takes a double, so the boxed Int32 3 is widened to 3.0. The text 3 tried further
    // down isn't parsed and raises ArgumentException.
    stored->SetValue(target, mr::Box(3), nullptr);
    EXPECT_EQ(target->stored, 3.0);
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { stored->SetValue(target, Text("3"), nullptr); }));
    EXPECT_TRUE(Raises<System::Reflection::TargetException>([&] { count->GetValue(nullptr, nullptr); }));
    // A method's Invoke raises TargetException for a null target and for one of the wrong class. A
    // property tells them apart and raises ArgumentException for the wrong class, and the field
    // checks below expect the same.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { count->GetValue(mr::New<ReflectNs::FlagBase>(), nullptr); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { mr::TypeOf<ReflectNs::FlagBase>()->GetProperty(Text("BaseProp"))->SetValue(target, mr::Box(1), nullptr); }));
    auto staticName = type->GetProperty(Text("StaticName"));
    // A static property belongs to no object, so the target is null.
    staticName->SetValue(nullptr, Text("shared"), nullptr);
    EXPECT_EQ(Utf8(mr::String::FromObject(staticName->GetValue(nullptr, nullptr).ObjectStart())), "shared");
    // Statics outlive the test, so the name is set back to null for whatever runs next. Null is a
    // valid value for a String property.
    staticName->SetValue(nullptr, nullptr, nullptr);

    auto created = type->GetField(Text("created"));
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->get_FieldType() == mr::TypeOf<int32_t>());
    EXPECT_TRUE(created->get_IsPublic() && !created->get_IsStatic() && !created->get_IsInitOnly());
    // The Byte 200 is widened just like an argument of a call. The 2.5 tried later isn't cut to 2
    // but refused.
    created->SetValue(target, mr::Box(uint8_t(200)));
    EXPECT_EQ(target->created, 200);
    mr::Ref<mr::Object> copy = created->GetValue(target);
    target->created = 1;
    EXPECT_EQ(mr::Unbox<int32_t>(copy), 200);  // a boxed copy
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { created->SetValue(target, mr::Box(2.5)); }));
    EXPECT_EQ(target->created, 1);  // an unfit value changes nothing
    EXPECT_TRUE(Raises<System::Reflection::TargetException>([&] { created->GetValue(nullptr); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { created->GetValue(mr::New<ReflectNs::FlagBase>()); }));
    // label is private in its record, so the lookup has to pass 32 for non-public along with 4 for
    // instance.
    auto label = type->GetField(Text("label"), Flags(4 | 32));
    label->SetValue(target, Text("named"));
    EXPECT_EQ(Utf8(target->label), "named");
    label->SetValue(target, nullptr);
    EXPECT_FALSE(target->label);
    auto counter = type->GetField(Text("counter"), Flags(8 | 16));
    ASSERT_TRUE(counter && counter->get_IsStatic());
    counter->SetValue(nullptr, mr::Box(12));
    EXPECT_EQ(ReflectNs::Invokee::S().counter, 12);
    EXPECT_EQ(mr::Unbox<int32_t>(counter->GetValue(nullptr)), 12);
    // Puts the counter back to 0, since it is static and later tests would otherwise see 12.
    ReflectNs::Invokee::S().counter = 0;
    // A field of a value type, read from its box.
    auto x = mr::TypeOf<ReflectNs::SmallPoint>()->GetField(Text("x"));
    // The target is the box itself, and the field is read from inside it: x of {4, 5} is 4.
    EXPECT_EQ(mr::Unbox<float>(x->GetValue(mr::Box(ReflectNs::SmallPoint{4, 5}))), 4.0f);
}

TEST(Reflection, ActivatorAndConstructors)
{
    auto made = System::Activator::CreateInstance<ReflectNs::Invokee>();
    EXPECT_EQ(made->created, 1);  // its constructor ran
    // SmallPoint registers no constructor. A value type can still be created, with its fields
    // zero.
    auto zero = System::Activator::CreateInstance(mr::TypeOf<ReflectNs::SmallPoint>());
    EXPECT_EQ(mr::Unbox<ReflectNs::SmallPoint>(zero).y, 0.0f);
    // Here and in the next two checks there is no constructor to run: NoDefault's takes an Int32,
    // and an abstract class or an interface can't be created at all. The three cases share one
    // exception class.
    EXPECT_TRUE(Raises<System::MissingMethodException>([] { System::Activator::CreateInstance(mr::TypeOf<ReflectNs::NoDefault>()); }));
    EXPECT_TRUE(Raises<System::MissingMethodException>([] { System::Activator::CreateInstance(mr::TypeOf<ReflectNs::AbstractThing>()); }));
    EXPECT_TRUE(Raises<System::MissingMethodException>([] { System::Activator::CreateInstance(mr::TypeOf<ReflectNs::IThing>()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { System::Activator::CreateInstance(nullptr); }));
    // The NotSupportedException thrown in the constructor arrives wrapped, as with a method called
    // through Invoke.
    EXPECT_TRUE(Raises<System::Reflection::TargetInvocationException>([] { System::Activator::CreateInstance(mr::TypeOf<ReflectNs::ThrowingCtor>()); }));
    auto ctor = mr::TypeOf<ReflectNs::NoDefault>()->GetConstructor(Types(mr::TypeOf<int32_t>()));
    ASSERT_TRUE(ctor);
    // Invoke on a constructor takes no target: it makes the object, runs the constructor on it
    // with the arguments and returns it.
    auto built = mr::Cast<ReflectNs::NoDefault>(ctor->Invoke(Args(mr::Box(17))));
    EXPECT_EQ(built->value, 17);
    // A null array stands for zero arguments, one fewer than this constructor takes.
    EXPECT_TRUE(Raises<System::Reflection::TargetParameterCountException>([&] { ctor->Invoke(nullptr); }));
}

TEST(Reflection, CustomAttributes)
{
    auto derived = mr::TypeOf<ReflectNs::MarkedDerived>();
    auto base = mr::TypeOf<ReflectNs::MarkedBase>();
    // Lists the class names in the order the query returned them. The checks compare that order as
    // well: a class's own attributes come first, then those from its base.
    auto classesOf = [](ObjectArray attributes) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < attributes.get_Length(); ++i)
            names.push_back(attributes[i].Get()->GetClass()->m_Name);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(classesOf(derived->GetCustomAttributes(false)), (Names{"DerivedMark"}));
    // LocalMark says Inherited = false: the derived class does not get it.
    EXPECT_EQ(classesOf(derived->GetCustomAttributes(true)), (Names{"DerivedMark", "InheritedMark"}));
    // On MarkedBase itself LocalMark is in the list, since not being inherited matters to derived
    // classes alone.
    EXPECT_EQ(classesOf(base->GetCustomAttributes(true)), (Names{"InheritedMark", "LocalMark"}));
    // A derived attribute class matches the asked one; the array is of the asked class.
    auto marks = derived->GetCustomAttributes(mr::TypeOf<ReflectNs::InheritedMark>(), true);
    EXPECT_EQ(classesOf(marks), (Names{"DerivedMark", "InheritedMark"}));
    // The array's class is that of an InheritedMark array although element 0 is a DerivedMark, so
    // a caller can treat the result as an array of the type asked for.
    EXPECT_EQ(marks.ObjectStart()->GetClass(), mr::ArrayClassOf(mr::ClassOf<ReflectNs::InheritedMark>()));
    EXPECT_TRUE(derived->IsDefined(mr::TypeOf<ReflectNs::InheritedMark>(), true));
    EXPECT_FALSE(derived->IsDefined(mr::TypeOf<ReflectNs::LocalMark>(), true));
    EXPECT_TRUE(base->IsDefined(mr::TypeOf<ReflectNs::LocalMark>(), false));
    // New arrays, shared attribute objects.
    auto again = derived->GetCustomAttributes(true);
    auto once = derived->GetCustomAttributes(true);
    // Two calls give two arrays, so a caller may overwrite elements of its own. The attribute
    // objects inside are the same ones, and a change to them would show in later queries.
    EXPECT_NE(again.ObjectStart(), once.ObjectStart());
    EXPECT_EQ(again[0].Get().ObjectStart(), once[0].Get().ObjectStart());
    // Methods inherit from the method they override; fields and properties have their own.
    auto hook = derived->GetMethod(Text("Hook"));
    EXPECT_EQ(classesOf(hook->GetCustomAttributes(false)), (Names{}));
    EXPECT_EQ(classesOf(hook->GetCustomAttributes(true)), (Names{"InheritedMark"}));
    auto label = mr::TypeOf<ReflectNs::Invokee>()->GetField(Text("label"), Flags(4 | 32));
    EXPECT_TRUE(label->IsDefined(mr::TypeOf<ReflectNs::LocalMark>(), false));
    // DerivedMark is attached to the property and not to its getter, which is why the query on the
    // property finds it.
    EXPECT_EQ(classesOf(base->GetProperty(Text("Tagged"))->GetCustomAttributes(false)), (Names{"DerivedMark"}));
    auto usage = mr::TypeOf<ReflectNs::LocalMark>()->GetCustomAttributes(mr::TypeOf<System::AttributeUsageAttribute>(), false);
    ASSERT_EQ(usage.get_Length(), 1);
    // The cast isn't checked at run time. It holds because the query asked for
    // AttributeUsageAttribute and the length was just asserted to be 1.
    auto* u = static_cast<System::AttributeUsageAttribute*>(usage[0].Get().ObjectStart());
    EXPECT_FALSE(u->get_Inherited());
    EXPECT_EQ(u->get_ValidOn(), System::AttributeTargets::All);
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { derived->GetCustomAttributes(nullptr, true); }));
}

TEST(Reflection, MakeGenericType)
{
    mr::ClassOf<ReflectNs::SharedHolder>();  // the shared code exists once it is used
    // Holder over int32_t must be in use too: the definition is reached through it, and its
    // compiled code is what the later Int32 lookup has to find.
    mr::ClassOf<ReflectNs::Holder<int32_t>>();
    auto definition = mr::TypeOf<ReflectNs::Holder<int32_t>>()->GetGenericTypeDefinition();
    // Invokee is a reference type with no Holder of its own in C++, so the new type runs on the
    // shared code of SharedHolder. Asking again must give the same type, otherwise identity checks
    // on types would fail.
    auto overInvokee = definition->MakeGenericType(Types(mr::TypeOf<ReflectNs::Invokee>()));
    EXPECT_TRUE(overInvokee == definition->MakeGenericType(Types(mr::TypeOf<ReflectNs::Invokee>())));
    EXPECT_TRUE(overInvokee->GetGenericArguments()[0].Get() == mr::TypeOf<ReflectNs::Invokee>());
    // The reported field type is the real argument, Invokee, and not the SharedArgument that the
    // shared code was compiled with.
    EXPECT_TRUE(overInvokee->GetField(Text("item"))->get_FieldType() == mr::TypeOf<ReflectNs::Invokee>());
    auto ctor = overInvokee->GetConstructor(Types(mr::TypeOf<mr::Object>(), mr::TypeOf<ReflectNs::Invokee>()));
    ASSERT_TRUE(ctor);
    auto item = mr::New<ReflectNs::Invokee>();
    auto made = ctor->Invoke(Args(Text("owner"), item));
    EXPECT_TRUE(made->GetType() == overInvokee);
    // Reading the property gives back the very object that was passed in, so the constructor and
    // the getter agree on where the shared code keeps the item.
    EXPECT_EQ(overInvokee->GetProperty(Text("Item"))->GetValue(made, nullptr).ObjectStart(), item.ObjectStart());
    // The shared code refuses arguments of another class.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { ctor->Invoke(Args(Text("owner"), Text("not an Invokee"))); }));
    // A compiled value-type instance is found; another one has no code.
    EXPECT_TRUE(definition->MakeGenericType(Types(mr::TypeOf<int32_t>())) == mr::TypeOf<ReflectNs::Holder<int32_t>>());
    // A Double can't use code shared between reference types. The type and its constructor can
    // still be made and inspected; calling the constructor is what fails.
    auto overDouble = definition->MakeGenericType(Types(mr::TypeOf<double>()));
    auto noCode = overDouble->GetConstructor(Types(mr::TypeOf<mr::Object>(), mr::TypeOf<double>()));
    ASSERT_TRUE(noCode);
    try {
        noCode->Invoke(Args(Text("owner"), mr::Box(1.0)));
        ADD_FAILURE();
    } catch (const mr::MirrakExceptionWrapper& e) {
        ASSERT_TRUE(e.Is<System::ExecutionEngineException>());
        // The message writes the type argument as [System.Double], without its assembly, and lists
        // the parameter types after substitution.
        EXPECT_EQ(Utf8(e.Get()->get_Message()), "Attempting to call method 'ReflectNs.Holder`1[System.Double]::.ctor(System.Object,System.Double)' for "
                                                 "which no ahead of time (AOT) code was generated.");
    }
    // Holder takes one type, so two are refused with ArgumentException. Invokee, in the next
    // check, is no generic definition at all, which raises InvalidOperationException instead.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { definition->MakeGenericType(Types(mr::TypeOf<int32_t>(), mr::TypeOf<int32_t>())); }));
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { mr::TypeOf<ReflectNs::Invokee>()->MakeGenericType(Types(mr::TypeOf<int32_t>())); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { definition->MakeGenericType(Types(mr::Ref<System::Type>())); }));
    // By name, through the same path.
    EXPECT_TRUE(System::Type::GetType(overInvokee->get_AssemblyQualifiedName()) == overInvokee);
}

namespace ReflectTestDelegates {
// The shape of Square, an Int32 in and an Int32 out. The same class serves for the misfits, such
// as Add with its two parameters.
class IntToInt : public mr::Delegate<int32_t(int32_t)> {
    MR_CLASS(IntToInt, MulticastDelegate)
};
// The shape of Describe, which is an instance method, so a delegate over it also needs a target.
class ObjectToString : public mr::Delegate<mr::String(mr::String, mr::Ref<mr::Object>)> {
    MR_CLASS(ObjectToString, MulticastDelegate)
};
}  // namespace ReflectTestDelegates

using ReflectTestDelegates::IntToInt;
using ReflectTestDelegates::ObjectToString;

// The managed name is placed in ReflectNs although the C++ class lives in ReflectTestDelegates;
// the name given here is the one reflection uses.
MR_DESCRIBE_DELEGATE(ReflectTestDelegates::IntToInt, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "IntToInt");
}
MR_DESCRIBE_DELEGATE(ReflectTestDelegates::ObjectToString, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "ObjectToString");
}

TEST(Reflection, DelegatesFromMethods)
{
    auto type = mr::TypeOf<ReflectNs::Invokee>();
    auto square = type->GetMethod(Text("Square"));
    auto d = mr::Cast<IntToInt>(mr::Ref<mr::Object>(System::Delegate::CreateDelegate(mr::TypeOf<IntToInt>(), square)));
    EXPECT_EQ(d->Invoke(7), 49);
    EXPECT_TRUE(d->get_Method() == square);
    // Square is static, so there is no target to report.
    EXPECT_FALSE(d->get_Target());
    // An exact C++ shape calls the function directly.
    EXPECT_EQ(d->thunk.m_Value, reinterpret_cast<intptr_t>(mr::ClassOf<ReflectNs::Invokee>()->FindMethod("Square")->m_DirectCall));
    auto target = mr::New<ReflectNs::Invokee>();
    auto describe = type->GetMethod(Text("Describe"));
    auto bound = mr::Cast<ObjectToString>(mr::Ref<mr::Object>(System::Delegate::CreateDelegate(mr::TypeOf<ObjectToString>(), target, describe)));
    EXPECT_EQ(Utf8(bound->Invoke(Text("a"), Text("b"))), "a");
    EXPECT_EQ(bound->get_Target().ObjectStart(), target.ObjectStart());
    // A Func<int, int> of the core library has the same shape.
    using IntFunc = System::Func<int32_t, int32_t>;
    auto func = System::Delegate::CreateDelegate(mr::TypeOf<IntFunc>(), square);
    EXPECT_EQ(mr::Cast<IntFunc>(mr::Ref<mr::Object>(func))->Invoke(5), 25);
    // Shapes that do not fit, and a missing target.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { System::Delegate::CreateDelegate(mr::TypeOf<IntToInt>(), type->GetMethod(Text("Add"))); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { System::Delegate::CreateDelegate(mr::TypeOf<IntToInt>(), target, describe); }));
    // The shape fits here, but Describe is an instance method and this call gives no target.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { System::Delegate::CreateDelegate(mr::TypeOf<ObjectToString>(), describe); }));
    // Invokee isn't a delegate type, so a method that fits elsewhere doesn't help.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { System::Delegate::CreateDelegate(mr::TypeOf<ReflectNs::Invokee>(), square); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { System::Delegate::CreateDelegate(mr::TypeOf<IntToInt>(), nullptr); }));
    // A delegate bound in C++ reports its method record's MethodInfo.
    auto direct = mr::New<IntToInt>(mr::Bind<&ReflectNs::Invokee::Square>());
    // This delegate was made from a C++ function address without reflection, and it still leads
    // back to the same MethodInfo object that a lookup gives.
    EXPECT_TRUE(direct->get_Method() == square);
}

TEST(Reflection, StackTraces)
{
    auto target = mr::New<ReflectNs::Invokee>();
    auto level1 = target->GetType()->GetMethod(Text("Level1"));
    // The seen text is what Level3 stored in s_Frames: names from the innermost frame outwards,
    // with @file where a frame knew its file.
    struct Case {
        int32_t mode;
        int32_t frames;
        const char* seen;
    };
    const Case cases[] = {
        {0, 3, "Level3;Level2@file;Level1;"},  // through reflection, a direct call with its own frame, reflection
        {2, 2, "Level2@file;Level1;"},         // one frame skipped
        {3, 3, "Level3;Level2;Level1;"},       // without file information
    };
    for (const Case& c : cases) {
        // Level3 fills s_Frames during this call, so the second check has to come after it and
        // before the next row overwrites the text.
        EXPECT_EQ(mr::Unbox<int32_t>(level1->Invoke(target, Args(mr::Box(c.mode)))), c.frames);
        EXPECT_EQ(ReflectNs::Invokee::s_Frames, c.seen);
    }
    // The frames recorded when an exception was thrown, as text and as a trace.
    try {
        level1->Invoke(target, Args(mr::Box(1)));
        ADD_FAILURE();
    } catch (const mr::MirrakExceptionWrapper& e) {
        mr::Ref<System::Exception> outer = e.Get();
        mr::Ref<System::Exception> deepest = outer;
        // Two reflective calls lie between the test and the throw, Level1 from here and Level3
        // from Level2, and both wrap the exception. The loop goes down to the innermost one
        // without relying on that depth.
        while (deepest->get_InnerException())
            deepest = deepest->get_InnerException();
        EXPECT_EQ(Utf8(deepest->get_Message()), "deep");
        std::string text = Utf8(deepest->get_StackTrace());
        // The comparison stops after "in " because the path that follows depends on the build.
        // Level3 has no such part: it was entered through reflection, whose frame has no file.
        std::string expectedStart = "  at ReflectNs.Invokee.Level3(System.Int32)\n  at ReflectNs.Invokee.Level2(System.Int32) in ";
        EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << text;
        EXPECT_NE(text.find("ReflectionFixture.cpp:"), std::string::npos);
        EXPECT_NE(text.find("\n  at ReflectNs.Invokee.Level1(System.Int32)"), std::string::npos);
        auto trace = mr::New<System::Diagnostics::StackTrace>(deepest, true);
        ASSERT_EQ(trace->get_FrameCount(), 3);
        // Frame 0 is the method that threw. Its MethodInfo is the same object a lookup gives, and
        // the lookup needs 32 because Level3 is private.
        EXPECT_TRUE(trace->GetFrame(0)->GetMethod() == target->GetType()->GetMethod(Text("Level3"), Flags(4 | 32)));
        EXPECT_GT(trace->GetFrame(1)->GetFileLineNumber(), 0);
        EXPECT_FALSE(trace->GetFrame(0)->GetFileName());
        EXPECT_EQ(trace->GetFrame(0)->GetFileLineNumber(), 0);
        // The valid indexes are 0 to 2; one past the end gives null and doesn't throw.
        EXPECT_FALSE(trace->GetFrame(3));
        auto noFiles = mr::New<System::Diagnostics::StackTrace>(deepest, false);
        // Frame 1 is Level2, which does have a file, so the null name comes from the false
        // argument.
        EXPECT_FALSE(noFiles->GetFrame(1)->GetFileName());
    }
    // Never thrown: no frames, no text.
    auto fresh = mr::New<System::Exception>(Text("fresh"));
    EXPECT_FALSE(fresh->get_StackTrace());
    EXPECT_EQ(mr::New<System::Diagnostics::StackTrace>(fresh, true)->get_FrameCount(), 0);
    // A binding's frame has no method.
    {
        // The frame lasts as long as this block. After it closes, the last check of the test
        // expects an empty stack again.
        mr::ShadowFrame binding("ReflectNs.Native::Call", "native.cpp", 12);
        auto trace = mr::New<System::Diagnostics::StackTrace>(0, true);
        ASSERT_EQ(trace->get_FrameCount(), 1);
        EXPECT_FALSE(trace->GetFrame(0)->GetMethod());
        // With no method record, the text uses the name given to the frame, followed by its file
        // and line.
        EXPECT_EQ(Utf8(trace->ToString()), "  at ReflectNs.Native::Call in native.cpp:12");
    }
    EXPECT_EQ(mr::New<System::Diagnostics::StackTrace>(0, true)->get_FrameCount(), 0);
}
