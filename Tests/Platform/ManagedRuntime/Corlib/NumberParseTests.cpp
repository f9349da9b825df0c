// Parsing of the class library's number and truth texts under NumberStyles.
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using System::Globalization::NumberStyles;

namespace {

// What Parse did with a text: it returned a value, or threw a FormatException or an
// OverflowException. The tables keep the two failures apart because 2147483648 is well formed but
// too large for an Int32, while "1 2" is no number at all.
enum class Outcome { kValue, kFormat, kOverflow };

using CorlibTests::Text;

// Turns the way Parse ends into an Outcome, so a table row can name a failure as plain data. The
// value is written after Parse returns; on a throw it keeps what the caller had there and must not
// be read as a result.
template <class T> Outcome ParseOutcome(mr::String text, NumberStyles styles, T& value)
{
    try {
        value = mr::NumberMembers<T>::Parse(text, styles);
        return Outcome::kValue;
    } catch (const mr::MirrakExceptionWrapper& e) {
        if (e.Is<System::FormatException>())
            return Outcome::kFormat;
        if (e.Is<System::OverflowException>())
            return Outcome::kOverflow;
        // Another exception class is no outcome of the tables, so it goes on to the caller and
        // fails the test there.
        throw;
    }
}

// Parse and TryParse agree: the value, or the exception and false with 0.
template <class T> void ExpectParse(const char* text, NumberStyles styles, Outcome outcome, T expected = T())
{
    SCOPED_TRACE(text);
    T value{};
    // ASSERT leaves this helper at once and the caller goes on with its next row, so a wrong
    // outcome doesn't also bring a misleading value comparison.
    ASSERT_EQ(ParseOutcome<T>(Text(text), styles, value), outcome);
    // Starts at 1 because a failing TryParse must write 0: with a start of 0, a TryParse that left
    // it untouched would pass the check below.
    T tried = T(1);
    EXPECT_EQ(mr::NumberMembers<T>::TryParse(Text(text), styles, nullptr, tried), outcome == Outcome::kValue);
    if (outcome == Outcome::kValue) {
        EXPECT_EQ(value, expected);
        EXPECT_EQ(tried, expected);
    } else {
        EXPECT_EQ(tried, T(0));
    }
}

}  // namespace

TEST(NumberParse, IntegerTable)
{
    const auto I = NumberStyles::Integer;
    ExpectParse<int32_t>("42", I, Outcome::kValue, 42);
    ExpectParse<int32_t>("  -17\t", I, Outcome::kValue, -17);
    ExpectParse<int32_t>("+0", I, Outcome::kValue, 0);
    ExpectParse<int32_t>("-0", I, Outcome::kValue, 0);
    ExpectParse<int32_t>("2147483647", I, Outcome::kValue, INT32_MAX);
    ExpectParse<int32_t>("-2147483648", I, Outcome::kValue, INT32_MIN);
    ExpectParse<int32_t>("2147483648", I, Outcome::kOverflow);
    ExpectParse<int32_t>("99999999999999999999999", I, Outcome::kOverflow);
    ExpectParse<int32_t>("", I, Outcome::kFormat);
    ExpectParse<int32_t>("  ", I, Outcome::kFormat);
    ExpectParse<int32_t>("1 2", I, Outcome::kFormat);
    ExpectParse<int32_t>("--1", I, Outcome::kFormat);
    ExpectParse<int32_t>("1,000", I, Outcome::kFormat);
    ExpectParse<int32_t>("1.0", I, Outcome::kFormat);
    ExpectParse<int32_t>("1,000", NumberStyles::Integer | NumberStyles::AllowThousands, Outcome::kValue, 1000);
    ExpectParse<int32_t>(",1", NumberStyles::Integer | NumberStyles::AllowThousands, Outcome::kFormat);
    ExpectParse<int32_t>("1e3", NumberStyles::Float, Outcome::kValue, 1000);
    ExpectParse<int32_t>("1.5", NumberStyles::Float, Outcome::kOverflow);
    ExpectParse<int32_t>("(12)", NumberStyles::Any, Outcome::kValue, -12);
    ExpectParse<int32_t>("12-", NumberStyles::Any, Outcome::kValue, -12);
    ExpectParse<int32_t>("FFFFFFFF", NumberStyles::HexNumber, Outcome::kValue, -1);
    ExpectParse<int32_t>(" 7fffffff ", NumberStyles::HexNumber, Outcome::kValue, INT32_MAX);
    ExpectParse<int32_t>("1FFFFFFFF", NumberStyles::HexNumber, Outcome::kOverflow);
    ExpectParse<int32_t>("0x10", NumberStyles::HexNumber, Outcome::kFormat);
    ExpectParse<uint32_t>("4294967295", I, Outcome::kValue, UINT32_MAX);
    ExpectParse<uint32_t>("-1", I, Outcome::kOverflow);
    ExpectParse<uint64_t>("18446744073709551615", I, Outcome::kValue, UINT64_MAX);
    ExpectParse<uint64_t>("18446744073709551616", I, Outcome::kOverflow);
    ExpectParse<int64_t>("-9223372036854775808", I, Outcome::kValue, INT64_MIN);
    ExpectParse<int16_t>("-32769", I, Outcome::kOverflow);
    ExpectParse<uint8_t>("255", I, Outcome::kValue, 255);
    ExpectParse<uint8_t>("256", I, Outcome::kOverflow);
    // Embedded NUL and unpaired surrogates are malformed text.
    const char16_t nul[] = {u'1', 0, u'2'};
    int32_t v;
    EXPECT_EQ(ParseOutcome<int32_t>(mr::String::FromUtf16(nul, 3), I, v), Outcome::kFormat);
    const char16_t surrogate[] = {u'1', 0xD800};
    EXPECT_EQ(ParseOutcome<int32_t>(mr::String::FromUtf16(surrogate, 2), I, v), Outcome::kFormat);
    // A megabyte of digits overflows without trouble; null throws, TryParse says false.
    std::string huge(1 << 20, '7');
    int64_t wide;
    EXPECT_EQ(ParseOutcome<int64_t>(Text(huge.c_str()), I, wide), Outcome::kOverflow);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { System::Int32::Parse(mr::String()); }));
    int32_t result = 5;
    EXPECT_FALSE(System::Int32::TryParse(mr::String(), result));
    EXPECT_EQ(result, 0);
    // The text 1 is a good number, so the exception here and in the next check is about the styles
    // value and not about the text.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { System::Int32::Parse(u"1"_ms, static_cast<NumberStyles>(4096)); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { System::Double::Parse(u"1"_ms, NumberStyles::HexNumber); }));
}

// Fractions, exponents and range ends. Group separators may stand before the decimal point, so
// -1,234.5e2 gives -123450, but 1.5,3 is malformed. Too large is an overflow, as 3.5E+38 is for a
// Single; too small is no error and gives 0, as with 1e-50. 16777217 lies midway between the
// Singles 16777216 and 16777218 and goes to the one with the even last bit, 16777216.
TEST(NumberParse, FloatingTable)
{
    const auto S = NumberStyles::Float | NumberStyles::AllowThousands;
    ExpectParse<double>("1.5", S, Outcome::kValue, 1.5);
    ExpectParse<double>("  -1,234.5e2 ", S, Outcome::kValue, -123450.0);
    ExpectParse<double>(".5", S, Outcome::kValue, 0.5);
    ExpectParse<double>("5.", S, Outcome::kValue, 5.0);
    ExpectParse<double>("1E-05", S, Outcome::kValue, 1e-5);
    ExpectParse<double>("0.1", S, Outcome::kValue, 0.1);
    ExpectParse<double>("1e999999999", S, Outcome::kOverflow);
    ExpectParse<double>("1e-999999999", S, Outcome::kValue, 0.0);
    ExpectParse<double>("1.7976931348623157E+308", S, Outcome::kValue, 1.7976931348623157e308);
    ExpectParse<double>("1.8E+308", S, Outcome::kOverflow);
    ExpectParse<double>("1e", S, Outcome::kFormat);
    ExpectParse<double>("1.2.3", S, Outcome::kFormat);
    ExpectParse<double>("1.5,3", S, Outcome::kFormat);
    ExpectParse<double>("e5", S, Outcome::kFormat);
    ExpectParse<double>("1,5", NumberStyles::Float, Outcome::kFormat);
    ExpectParse<float>("3.4028235E+38", S, Outcome::kValue, 3.4028235e38f);
    ExpectParse<float>("3.5E+38", S, Outcome::kOverflow);
    ExpectParse<float>("1e-50", S, Outcome::kValue, 0.0f);
    ExpectParse<float>("16777217", S, Outcome::kValue, 16777216.0f);
    double value;
    EXPECT_EQ(ParseOutcome<double>(u"-0"_ms, S, value), Outcome::kValue);
    // -0.0 == 0.0 holds in C++, so an equality check would miss a lost sign.
    EXPECT_TRUE(std::signbit(value));
    for (const char* nan : {"NaN", "nan", " NAN "}) {
        EXPECT_EQ(ParseOutcome<double>(Text(nan), S, value), Outcome::kValue) << nan;
        // NaN differs from itself, so these texts can't go through ExpectParse, which compares
        // with EXPECT_EQ.
        EXPECT_TRUE(std::isnan(value));
    }
    EXPECT_EQ(System::Double::Parse(u"-infinity"_ms), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(System::Single::Parse(u"Infinity"_ms), std::numeric_limits<float>::infinity());
    // Correct rounding of a long text: just above the halfway point between two doubles.
    std::string halfway = "9007199254740993" + std::string(2000, '0') + "1e-2001";
    // The text stands for 9007199254740993 plus 10 to the power -2001. The neighbouring doubles
    // end in 992 and 994, and an exact tie would go to 992, so the parser must take the far last
    // digit into account to reach 994.
    EXPECT_EQ(System::Double::Parse(Text(halfway.c_str())), 9007199254740994.0);
}

TEST(NumberParse, BooleanTexts)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    const Case cases[] = {{"True", true, true},   {"false", true, false}, {"  TRUE \n", true, true},
                          {"tru", false, false},   {"1", false, false},    {"", false, false},
                          {"True False", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set to true so that the failing rows, which expect false, show that TryParse resets it.
        bool result = true;
        EXPECT_EQ(System::Boolean::TryParse(Text(c.text), result), c.ok);
        EXPECT_EQ(result, c.value);
        if (c.ok)
            EXPECT_EQ(System::Boolean::Parse(Text(c.text)), c.value);
        else
            EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([&] { System::Boolean::Parse(Text(c.text)); }));
    }
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { System::Boolean::Parse(mr::String()); }));
    EXPECT_EQ(mr::Box(true)->ToString().ToUtf8(), "True");
}
