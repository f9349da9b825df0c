// Decimal: scale-keeping texts, arithmetic and its rounding, order, Round, parsing and the
// conversions to integers.
#include "Platform/ManagedRuntime/Corlib/Convert.h"
#include "Platform/ManagedRuntime/Corlib/Math.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using System::Decimal;
using RuntimeTests::Raises;

// Parsing keeps the scale that was written, so Dec("1.5") and Dec("1.50") are equal values with
// different texts. The tables below rely on that to choose the scale of their operands.
Decimal Dec(const char* text)
{
    return Decimal::Parse(Text(text));
}

// Results are compared as text because equality ignores the scale: 1.5 and 1.50 compare equal, and
// only their texts differ. The empty default format prints the value with its own scale.
std::string DecText(Decimal d, const char* format = "")
{
    return Utf8(Decimal::ToString(d, Text(format)));
}

}  // namespace

TEST(Decimal, TextsKeepTheScale)
{
    // An exponent shifts the scale: 1.5e-3 has one decimal plus three, giving 0.0015, while 1e3
    // becomes 1000 with none. Formatting rounds a tie away from zero, so 2.345 under F2 gives
    // 2.35, where half to even would give 2.34.
    const struct {
        const char* input;
        const char* format;
        const char* text;
    } cases[] = {
        {"1.50", "", "1.50"},        {"0.00", "", "0.00"},          {"-0", "", "0"},
        {"100", "", "100"},          {"0.05", "", "0.05"},          {"-12.340", "", "-12.340"},
        {"1,234.5", "N2", "1,234.50"}, {"2.345", "F2", "2.35"},     {"1e3", "", "1000"},
        {"1.5e-3", "", "0.0015"},    {"79228162514264337593543950335", "", "79228162514264337593543950335"},
        {"0.1234567890123456789012345678", "", "0.1234567890123456789012345678"},
        // more than 28 decimals round half to even into 28
        {"0.00000000000000000000000000015", "", "0.0000000000000000000000000002"},
        {"1.23", "G", "1.23"},       {"1234.5", "E2", "1.23E+003"}, {"7", "00", "07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DecText(Dec(c.input), c.format), c.text);
    }
    // Composite formatting and ToString on a boxed value are separate routes to the text, and both
    // must keep the trailing zeros too.
    EXPECT_EQ(Utf8(mr::String::Format(u"[{0}]"_ms, Dec("2.10"))), "[2.10]");
    EXPECT_EQ(Utf8(mr::Box(Dec("3.000"))->ToString()), "3.000");
}

TEST(Decimal, ArithmeticRoundsHalfToEvenAndReportsOverflow)
{
    // Sums and differences take the larger scale of the two operands (1 - 1.00 is 0.00), and
    // products add the scales (-2 * 0.5 is -1.0). Quotients carry no padding zeros, so 10 / 4 is
    // 2.5. A remainder takes the sign of the dividend. In the last row the product 1e-29 is too
    // small for 28 decimals and becomes zero, still with 28 decimals.
    const struct {
        const char* a;
        char op;
        const char* b;
        const char* result;
    } cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.5", '+', "2.25", "3.75"},
        {"1", '-', "1.00", "0.00"},
        {"1.5", '*', "1.5", "2.25"},
        {"-2", '*', "0.5", "-1.0"},
        {"1", '/', "3", "0.3333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666667"},
        {"10", '/', "4", "2.5"},
        {"1", '/', "8", "0.125"},
        {"7.5", '%', "2", "1.5"},
        {"-7.5", '%', "2", "-1.5"},
        {"79228162514264337593543950335", '-', "0.5", "79228162514264337593543950334"},  // half to even
        {"0.0000000000000000000000000001", '*', "0.1", "0.0000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + c.op + c.b);
        Decimal a = Dec(c.a), b = Dec(c.b);
        // The last branch takes any character other than the four tested, so a new operator in the
        // table needs its own branch or it runs as a remainder.
        Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : c.op == '/' ? a / b : a % b;
        EXPECT_EQ(DecText(r), c.result);
    }
    // MaxValue has no decimals left to give up, so a result above it must raise. Only a lost
    // fraction is rounded, as in the subtraction of 0.5 in the table.
    EXPECT_TRUE(Raises<System::OverflowException>([] { (void)(Decimal::MaxValue + Decimal::One); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { (void)(Decimal::MaxValue * Dec("1.1")); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { (void)(Decimal::MaxValue / Dec("0.5")); }));
    EXPECT_TRUE(Raises<System::DivideByZeroException>([] { (void)(Decimal::One / Decimal::Zero); }));
}

TEST(Decimal, OrderHashesAndRounding)
{
    EXPECT_EQ(Dec("1.5"), Dec("1.50"));
    // Equal values must hash alike whatever their scale, or a lookup by 1.5000 would miss an entry
    // stored under 1.5.
    EXPECT_EQ(Decimal::GetHashCode(Dec("1.5")), Decimal::GetHashCode(Dec("1.5000")));
    EXPECT_EQ(Dec("-0.0"), Decimal::Zero);
    EXPECT_LT(Dec("-2"), Dec("-1.99"));
    // The scales must be aligned before comparing: the bare digits 109 and 11 would give the
    // opposite order.
    EXPECT_LT(Dec("1.09"), Dec("1.1"));
    // The literal has more digits than a Decimal holds, so parsing rounds it to ...334, still one
    // below MaxValue.
    EXPECT_GT(Decimal::MaxValue, Dec("79228162514264337593543950334.4"));
    EXPECT_TRUE(mr::Box(Dec("2.0"))->Equals(mr::Box(Dec("2"))));

    // With ToEven the last kept digit decides a tie: 1.005 stays at 1.00 because 0 is even, and
    // 1.015 goes up to 1.02 because 1 is odd. Asking for more decimals than the value has adds no
    // zeros, so 1.2 at three decimals stays 1.2.
    const struct {
        const char* value;
        int decimals;
        System::MidpointRounding mode;
        const char* result;
    } rounds[] = {
        {"2.5", 0, System::MidpointRounding::ToEven, "2"},      {"3.5", 0, System::MidpointRounding::ToEven, "4"},
        {"-2.5", 0, System::MidpointRounding::ToEven, "-2"},    {"2.5", 0, System::MidpointRounding::AwayFromZero, "3"},
        {"-2.5", 0, System::MidpointRounding::AwayFromZero, "-3"}, {"1.005", 2, System::MidpointRounding::ToEven, "1.00"},
        {"1.015", 2, System::MidpointRounding::ToEven, "1.02"}, {"1.2", 3, System::MidpointRounding::ToEven, "1.2"},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(DecText(Decimal::Round(Dec(r.value), r.decimals, r.mode)), r.result);
    }
    EXPECT_EQ(DecText(System::Math::Floor(Dec("-1.5"))), "-2");
    EXPECT_EQ(DecText(System::Math::Ceiling(Dec("1.1"))), "2");
    EXPECT_EQ(DecText(System::Math::Truncate(Dec("-1.9"))), "-1");
    // 28 is the largest scale, so 29 is the first count refused.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { Decimal::Round(Decimal::One, 29); }));
}

TEST(Decimal, ParseErrorsAndIntegerConversions)
{
    // The flag separates well-formed numbers that are too large from malformed text. A huge
    // exponent such as -1e999999999 still counts as a number and must end in an overflow.
    const struct {
        const char* text;
        bool overflow;
    } bad[] = {
        {"", false}, {"abc", false}, {"1.2.3", false}, {"1,,2.5.", false}, {"0x10", false}, {"1e", false},
        {"79228162514264337593543950336", true}, {"1e29", true}, {"-1e999999999", true},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        if (b.overflow) {
            EXPECT_TRUE(Raises<System::OverflowException>([&] { Dec(b.text); }));
        } else {
            EXPECT_TRUE(Raises<System::FormatException>([&] { Dec(b.text); }));
        }
        // Starting from One shows that a failed TryParse overwrites its output with zero instead
        // of leaving it alone.
        Decimal tried = Decimal::One;
        EXPECT_FALSE(Decimal::TryParse(Text(b.text), tried));
        EXPECT_EQ(tried, Decimal::Zero);
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Decimal::Parse(mr::String()); }));
    EXPECT_EQ(DecText(Dec("  -1,234.5e-2  ")), "-12.345");
    // A value too small for 28 decimals is no error: it becomes zero at full scale.
    EXPECT_EQ(DecText(Dec("1e-40")), "0.0000000000000000000000000000");
    EXPECT_EQ(DecText(Decimal::FromDouble(0.1)), "0.1");
    EXPECT_EQ(Decimal::ToDouble(Dec("0.1")), 0.1);

    // Convert.ToInt32 rounds half to even; outside 32 bits it overflows.
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"2147483647.4", 2147483647}, {"-2147483648.5", -2147483648}};
    for (const auto& i : ints)
        EXPECT_EQ(System::Convert::ToInt32(Dec(i.text)), i.value) << i.text;
    EXPECT_TRUE(Raises<System::OverflowException>([] { System::Convert::ToInt32(Dec("2147483647.5")); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { System::Convert::ToInt32(Dec("-2147483648.6")); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { System::Convert::ToInt32(Decimal::MaxValue); }));
    // Decimal::ToInt32 drops the fraction, unlike Convert::ToInt32, which would round -7.9 to -8.
    EXPECT_EQ(Decimal::ToInt32(Dec("-7.9")), -7);
}
