// Number texts of the class library: general, round-trip, standard and custom formats.
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

using CorlibTests::Utf8;

using CorlibTests::Text;

}  // namespace

// General text keeps up to 7 significant digits for a Single and 15 for a Double. R gives just
// enough digits to read back the same value: one third as a Double has 15 threes in one and 16 in
// the other. The exponent form starts at 1E+15 for a Double, at eight integer digits for a Single,
// and below 0.0001.
TEST(NumberText, FloatAndDoubleGeneralAndRoundTripTable)
{
    struct Case {
        double value;
        bool isFloat;
        const char* general;
        const char* roundTrip;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.1, true, "0.1", "0.1"},
        {1.0 / 3, true, "0.3333333", "0.33333334"},
        {0.1, false, "0.1", "0.1"},
        {1.0 / 3, false, "0.333333333333333", "0.3333333333333333"},
        {0.1 + 0.2, false, "0.3", "0.30000000000000004"},
        {1e-5, false, "1E-05", "1E-05"},
        {0.0001, false, "0.0001", "0.0001"},
        {1.5e20, false, "1.5E+20", "1.5E+20"},
        {1e15, false, "1E+15", "1E+15"},
        {123456789012345.0, false, "123456789012345", "123456789012345"},
        {16777217.0, true, "1.677722E+07", "1.6777216E+07"},
        {1234567.0, true, "1234567", "1234567"},
        {12345678.0, true, "1.234568E+07", "1.2345678E+07"},
        {4.9406564584124654e-324, false, "4.94065645841247E-324", "5E-324"},
        {std::bit_cast<float>(1u), true, "1.401298E-45", "1E-45"},
        {0.0, false, "0", "0"},
        {-0.0, false, "-0", "-0"},
        {-0.0, true, "-0", "-0"},
        {-2.5, false, "-2.5", "-2.5"},
        {std::numeric_limits<double>::quiet_NaN(), false, "NaN", "NaN"},
        {inf, false, "Infinity", "Infinity"},
        {-inf, true, "-Infinity", "-Infinity"},
        {1.7976931348623157e308, false, "1.79769313486232E+308", "1.7976931348623157E+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        if (c.isFloat) {
            // Narrowing decides the expected text: 16777217 has no Single of its own and becomes
            // 16777216, printed as 1.677722E+07 and, with R, as 1.6777216E+07.
            float f = static_cast<float>(c.value);
            EXPECT_EQ(Utf8(System::Single::ToString(f)), c.general);
            EXPECT_EQ(Utf8(System::Single::ToString(f, u"R"_ms)), c.roundTrip);
            // ToString called on the boxed object must agree with the static call.
            EXPECT_EQ(Utf8(mr::Box(f)->ToString()), c.general);
        } else {
            EXPECT_EQ(Utf8(System::Double::ToString(c.value)), c.general);
            EXPECT_EQ(Utf8(System::Double::ToString(c.value, u"R"_ms)), c.roundTrip);
            EXPECT_EQ(Utf8(mr::Box(c.value)->ToString()), c.general);
        }
    }
}

// Writes a value with R, parses the text and demands the same bits. Odd rounds test a Double, even
// rounds a Single made from the low 32 bits. The fixed seed brings a failing round back on the
// next run, and five failures end the loop.
TEST(NumberText, RoundTripOfRandomBitPatterns)
{
    std::mt19937_64 random(38);
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 5; ++i) {
        uint64_t bits = random();
        if (i & 1) {
            double d = std::bit_cast<double>(bits);
            // NaN and the infinities are skipped: a NaN's payload bits don't survive as text.
            if (!std::isfinite(d))
                continue;
            double back = System::Double::Parse(System::Double::ToString(d, u"R"_ms));
            // Bits are compared and not values, so a -0 that came back as 0 counts as a failure.
            // The increment runs on a mismatch and yields at least 1, so it doesn't suppress the
            // report.
            if (std::bit_cast<uint64_t>(back) != bits && ++failures)
                ADD_FAILURE() << "double bits " << std::hex << bits;
        } else {
            float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
            if (!std::isfinite(f))
                continue;
            float back = System::Single::Parse(System::Single::ToString(f, u"R"_ms));
            if (std::bit_cast<uint32_t>(back) != static_cast<uint32_t>(bits) && ++failures)
                ADD_FAILURE() << "float bits " << std::hex << static_cast<uint32_t>(bits);
        }
    }
}

// Rounding follows the decimal digits: 2.675 is stored slightly below that and still gives 2.68.
// With F2, -0.0 keeps its sign, while -0.001, rounded to zero, loses it. A negative integer in hex
// shows the bits of its own width: FFFE for the Int16 -2, FFFFFFFF for the Int32 -1. A trailing
// comma in a custom format divides by 1000, so 1234567 prints as 1235.
TEST(NumberText, StandardAndCustomFormatTable)
{
    // The text is made while the table is built, so a format that throws ends the test before the
    // loop compares a row.
    struct Case {
        const char* expected;
        mr::String text;
    };
    auto I = [](int32_t v, const char* f) { return System::Int32::ToString(v, Text(f)); };
    auto L = [](int64_t v, const char* f) { return System::Int64::ToString(v, Text(f)); };
    auto D = [](double v, const char* f) { return System::Double::ToString(v, Text(f)); };
    auto F = [](float v, const char* f) { return System::Single::ToString(v, Text(f)); };
    const Case cases[] = {
        {"42", I(42, "")},
        {"-42", I(-42, "D")},
        {"-00042", I(-42, "D5")},
        {"FF", I(255, "X")},
        {"00ff", I(255, "x4")},
        {"FFFFFFFF", I(-1, "X")},
        {"FFFE", System::Int16::ToString(int16_t(-2), u"X"_ms)},
        {"FFFFFFFFFFFFFFFF", L(-1, "X")},
        {"1,234.50", D(1234.5, "N")},
        {"-1,234,567", I(-1234567, "N0")},
        {"1,234.000", I(1234, "N3")},
        {"3.14", D(3.14159, "F")},
        {"3.1416", D(3.14159, "F4")},
        {"2.68", D(2.675, "F2")},
        {"-0.00", D(-0.0, "F2")},
        {"0.00", D(-0.001, "F2")},
        {"1.23E+04", I(12345, "G3")},
        {"12345", I(12345, "G")},
        {"-2147483648", I(INT32_MIN, "G")},
        {"1.234500E+003", D(1234.5, "E")},
        {"1.23e-005", D(0.0000123, "e2")},
        {"0.1", F(0.1f, "G")},
        {"0.10000000149011612", D(static_cast<double>(0.1f), "G17")},
        {"07", I(7, "00")},
        {"007.50", D(7.5, "000.00")},
        {"7.5", D(7.5, "0.##")},
        {"8", D(7.5, "0")},
        {"1,234,567.9", D(1234567.89, "#,##0.0")},
        {"1235", I(1234567, "0,")},
        {"(555) 012-3456", L(5550123456, "(###) ###-####")},
        {"45%", D(0.45, "0%")},
        {"#5", I(5, "\\#0")},
        {"n 5", I(5, "'n' 0")},
        {"", I(0, "#")},
        {".5", D(0.5, "#.##")},
        {"-3", I(-3, "0")},
        {"123", System::Byte::ToString(uint8_t(123), u"D"_ms)},
        {"18446744073709551615", System::UInt64::ToString(UINT64_MAX)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.text), c.expected);
    // Unknown specifiers, and integer-only specifiers on floating values.
    for (const char* bad : {"Q", "Z2", "D", "X", "F100"})
        EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([&] { D(1.5, bad); })) << bad;
    // A lone unknown letter is refused for integers too, and not copied out as custom text.
    EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([&] { I(1, "K"); }));
}
