// Composite formatting and enum texts.
#include "Platform/ManagedRuntime/Corlib/CompositeFormat.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace CompositeFixture {
// Small fixture types are registered with the runtime's type records, and the tests then send them
// through composite formatting and the enum helpers. Each type reaches its text by another route:
// enum names, combined flags, a value type's ToString, or IFormattable. The names and values given
// in the describe blocks are what the enum tests expect back, so the two must change together.
enum class Tint : int32_t { Red = 1, Green = 2, Blue = 4 };
// The values are chosen for the flag cases: ReadWrite covers the bits of Read and Write, 8 has no
// name, and the one-byte base type makes 300 overflow when parsed.
enum class Access : uint8_t { None = 0, Read = 1, Write = 2, ReadWrite = 3, Execute = 4 };

// A value type whose text comes from its registered ToString.
struct Pair {
    int32_t a;
    int32_t b;
    mr::String ToString() { return mr::String::Format(u"<{0}|{1}>"_ms, a, b); }
};

// A class that formats itself through IFormattable.
class Meter : public mr::Object, public System::IFormattable {
    MR_CLASS(Meter, mr::Object)
public:
    double value;
    // The item's format text arrives here and is passed on to the number: 2.5 under "F2" becomes
    // "2.50 m", and an item without a format becomes "2.5 m".
    mr::String ToString(mr::String format, mr::Ref<System::IFormatProvider>) override
    {
        return mr::String::Concat(System::Double::ToString(value, format), u" m"_ms);
    }
    // This text differs from the interface's on purpose: a formatter that ignored IFormattable
    // would print "meter" and fail the case below.
    mr::String ToString() override { return u"meter"_ms; }
};
}  // namespace CompositeFixture

MR_DESCRIBE_ENUM(CompositeFixture::Tint, c)
{
    c.Name("Fixture.dll", "CompositeFixture", "Tint").Value("Red", CompositeFixture::Tint::Red);
    c.Value("Green", CompositeFixture::Tint::Green).Value("Blue", CompositeFixture::Tint::Blue);
}

MR_DESCRIBE_ENUM(CompositeFixture::Access, c)
{
    using A = CompositeFixture::Access;
    // The flags attribute lets a combined value print as a list of names. Tint lacks it, so an
    // unnamed Tint prints as a number.
    c.Name("Fixture.dll", "CompositeFixture", "Access").Attr<System::FlagsAttribute>();
    c.Value("None", A::None).Value("Read", A::Read).Value("Write", A::Write).Value("ReadWrite", A::ReadWrite).Value("Execute", A::Execute);
}

MR_DESCRIBE_VALUE(CompositeFixture::Pair, c)
{
    c.Name("Fixture.dll", "CompositeFixture", "Pair");
    MR_FIELD(c, a, mr::Public);
    MR_FIELD(c, b, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE(CompositeFixture::Meter, c)
{
    c.Name("Fixture.dll", "CompositeFixture", "Meter").Implements<System::IFormattable>();
    MR_FIELD(c, value, mr::Public);
}

using namespace CompositeFixture;

TEST(CompositeFormat, ItemsAlignmentEscapesAndArgumentKinds)
{
    auto meter = mr::New<Meter>();
    meter->value = 2.5;
    Pair pair{3, 4};
    struct Case {
        const char* expected;
        mr::String text;
    };
    // The texts are formatted while the array is built. In the escape case "{{" gives an open
    // brace, {0} gives x, and each "}}" gives a closing brace, so the result is "{x} }". A
    // positive width pads on the left, a negative one on the right.
    const Case cases[] = {
        {"a 42 b", mr::String::Format(u"a {0} b"_ms, 42)},
        {"[   7][7   ]", mr::String::Format(u"[{0,4}][{0,-4}]"_ms, 7)},
        {"{x} }", mr::String::Format(u"{{{0}}} }}"_ms, u"x"_ms)},
        {"3.14 0.50", mr::String::Format(u"{0:F2} {1:F2}"_ms, 3.14159, 0.5f)},
        {"00FF80C0", mr::String::Format(u"{0:X2}{1:X2}{2:X2}{3:X2}"_ms, uint8_t(0), uint8_t(255), uint8_t(128), uint8_t(192))},
        {"[] True x", mr::String::Format(u"[{0}] {1} {2}"_ms, mr::String(), true, u'x')},
        {"Green|2|ReadWrite", mr::String::Format(u"{0}|{0:D}|{1}"_ms, Tint::Green, Access::ReadWrite)},
        {"<3|4> 2.50 m 2.5 m System.Object", mr::String::Format(u"{0} {1:F2} {1} {2}"_ms, pair, meter, mr::New<mr::Object>())},
        {"<3|4>", mr::Box(pair)->ToString()},
        {"{0:}", mr::String::Format(u"{{0:}}"_ms)},
        {"5 ", mr::String::Format(u"{0,-2:D}"_ms, 5)}};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].text.ToUtf8(), cases[i].expected);
}

TEST(CompositeFormat, MalformedItemsAndArguments)
{
    // Two slots with only the first filled: index 1 is valid but null, while index 2 is out of
    // range and belongs to the malformed items.
    auto args = mr::Array<mr::Ref<mr::Object>>::New(2);
    args[0] = mr::Box(1);
    EXPECT_EQ(mr::String::Format(u"{0}{1}"_ms, args).ToUtf8(), "1");  // a null argument is empty
    // In the last text {0} is complete, which leaves a single closing brace before y.
    for (const char* bad : {"{", "}", "{0", "{a}", "{ 0}", "{0,}", "{0:x{}", "{2}", "{-1}", "{1000000}", "{0,1000000}", "x{0}}y"})
        EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([&] { mr::String::Format(mr::String::FromUtf8(bad), args); })) << bad;
    // A null format or a null argument array raises, unlike a null element inside the array, which
    // prints as nothing.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { mr::String::Format(mr::String(), 1); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { mr::String::Format(u"{0}"_ms, mr::Array<mr::Ref<mr::Object>>()); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([] { mr::String::Format(u"{0:Q}"_ms, 1); }));
}

TEST(EnumText, NamesFlagsParsingAndValues)
{
    EXPECT_EQ(mr::EnumToString(Tint::Blue).ToUtf8(), "Blue");
    EXPECT_EQ(mr::EnumToString(static_cast<Tint>(9)).ToUtf8(), "9");
    // 7 splits into 4 and 3. The 3 is reported as ReadWrite rather than as Read and Write, and the
    // names come out in ascending order of value.
    EXPECT_EQ(mr::EnumToString(static_cast<Access>(7)).ToUtf8(), "ReadWrite, Execute");
    EXPECT_EQ(mr::EnumToString(Access::None).ToUtf8(), "None");
    // No named bit covers 8, so the number is printed even though the enum has flags.
    EXPECT_EQ(mr::EnumToString(static_cast<Access>(8)).ToUtf8(), "8");
    EXPECT_EQ(mr::Box(Tint::Red)->ToString().ToUtf8(), "Red");
    // The hexadecimal form is padded to the width of the base type, here eight digits for 32 bits.
    EXPECT_EQ(mr::String::Format(u"{0:X}"_ms, Tint::Blue).ToUtf8(), "00000004");
    EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([] { mr::String::Format(u"{0:N}"_ms, Tint::Blue); }));

    EXPECT_EQ(mr::EnumParse<Tint>(u" Green "_ms), Tint::Green);
    EXPECT_EQ(mr::EnumParse<Tint>(u"green"_ms, true), Tint::Green);
    EXPECT_EQ(mr::EnumParse<Tint>(u"4"_ms), Tint::Blue);
    // Numeric text is accepted even when no name has that value.
    EXPECT_EQ(mr::EnumParse<Tint>(u"-3"_ms), static_cast<Tint>(-3));
    // The listed names are combined by their bits: 1 | 4 = 5, a value without a name of its own.
    EXPECT_EQ(mr::EnumParse<Access>(u"Read, Execute"_ms), static_cast<Access>(5));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { mr::EnumParse<Tint>(u"green"_ms); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { mr::EnumParse<Tint>(u"Purple"_ms); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { mr::EnumParse<Tint>(u""_ms); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { mr::EnumParse<Tint>(mr::String()); }));
    // 300 is well-formed but exceeds the 255 that the one-byte base type holds, hence an overflow
    // and not an argument error.
    EXPECT_TRUE(RuntimeTests::Raises<System::OverflowException>([] { mr::EnumParse<Access>(u"300"_ms); }));
    // Starting from Red shows that a failed attempt overwrites the output with 0 instead of
    // leaving it alone.
    Tint parsed = Tint::Red;
    EXPECT_FALSE(mr::EnumTryParse(u"Purple"_ms, false, parsed));
    EXPECT_EQ(static_cast<int32_t>(parsed), 0);

    auto type = mr::TypeOf<Tint>();
    auto names = System::Enum::GetNames(type);
    ASSERT_EQ(names.get_Length(), 3);
    EXPECT_EQ(mr::String(names[0]).ToUtf8(), "Red");
    EXPECT_EQ(mr::String(names[2]).ToUtf8(), "Blue");
    // GetValues returns an array without a static element type, so it is viewed as an array of
    // Tint before indexing.
    auto values = mr::Array<Tint>::FromObject(System::Enum::GetValues(type).ObjectStart());
    ASSERT_EQ(values.get_Length(), 3);
    EXPECT_EQ(values[1], Tint::Green);
    EXPECT_TRUE(System::Enum::IsDefined(type, mr::Box(2)));
    // 3 equals Red | Green, yet only values with a name of their own count as defined.
    EXPECT_FALSE(System::Enum::IsDefined(type, mr::Box(3)));
    EXPECT_TRUE(System::Enum::IsDefined(type, u"Red"_ms));
    EXPECT_EQ(mr::Unbox<Tint>(System::Enum::ToObject(type, 4)), Tint::Blue);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { System::Enum::GetNames(mr::TypeOf<int32_t>()); }));
}
