// Math over doubles and integers, Base64, and Convert between numbers, enums and texts.
#include "Platform/ManagedRuntime/Corlib/Convert.h"
#include "Platform/ManagedRuntime/Corlib/Math.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace MathConvertFixture {
enum class Mood : int16_t { Calm = 3, Stormy = -2 };
}  // namespace MathConvertFixture

MR_DESCRIBE_ENUM(MathConvertFixture::Mood, c)
{
    c.Name("Fixture.dll", "MathConvertFixture", "Mood").Value("Calm", MathConvertFixture::Mood::Calm);
    c.Value("Stormy", MathConvertFixture::Mood::Stormy);
}

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Convert;
using System::Math;
using System::MidpointRounding;

mr::Array<uint8_t> Bytes(const char* text)
{
    size_t n = std::strlen(text);
    auto a = mr::Array<uint8_t>::New(static_cast<int64_t>(n));
    std::memcpy(a.Data(), text, n);
    return a;
}

std::string BytesText(mr::Array<uint8_t> a)
{
    return std::string(reinterpret_cast<const char*>(a.Data()), static_cast<size_t>(a.get_Length()));
}

}  // namespace

TEST(Math, RoundingSignsAndErrors)
{
    const struct {
        double value;
        int digits;
        MidpointRounding mode;
        double result;
    } rounds[] = {
        {2.5, 0, MidpointRounding::ToEven, 2},      {3.5, 0, MidpointRounding::ToEven, 4},
        {-2.5, 0, MidpointRounding::ToEven, -2},    {2.5, 0, MidpointRounding::AwayFromZero, 3},
        {-0.5, 0, MidpointRounding::AwayFromZero, -1}, {0.125, 2, MidpointRounding::ToEven, 0.12},
        {0.125, 2, MidpointRounding::AwayFromZero, 0.13}, {1.23456, 3, MidpointRounding::ToEven, 1.235},
        {1e20, 2, MidpointRounding::ToEven, 1e20},  {4503599627370497.0, 0, MidpointRounding::ToEven, 4503599627370497.0},
    };
    for (const auto& r : rounds)
        EXPECT_EQ(Math::Round(r.value, r.digits, r.mode), r.result) << r.value << " to " << r.digits;
    EXPECT_TRUE(std::isnan(Math::Round(std::nan(""), 2)));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { Math::Round(1.0, 16); }));

    EXPECT_TRUE(Raises<System::OverflowException>([] { Math::Abs(std::numeric_limits<int32_t>::min()); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { Math::Abs(std::numeric_limits<int64_t>::min()); }));
    EXPECT_EQ(Math::Abs(-7), 7);
    EXPECT_TRUE(Raises<System::ArithmeticException>([] { Math::Sign(std::nan("")); }));
    EXPECT_EQ(Math::Sign(-0.0), 0);
    EXPECT_EQ(Math::Sign(-3.0f), -1);
    EXPECT_TRUE(std::isnan(Math::Max(1.0, std::nan(""))));
    EXPECT_TRUE(std::signbit(Math::Min(0.0, -0.0)));
    EXPECT_EQ(Math::Max(3, 9), 9);
    EXPECT_EQ(Math::Floor(-1.5), -2.0);
    EXPECT_EQ(Math::Ceiling(-1.5), -1.0);
    EXPECT_EQ(Math::Truncate(-1.5), -1.0);
    EXPECT_EQ(Math::Atan2(1, 1), std::atan2(1.0, 1.0));
    EXPECT_EQ(Math::Log(8, 2), 3.0);
    EXPECT_TRUE(std::isnan(Math::Log(8, 1)));
}

TEST(Convert, Base64Table)
{
    // RFC 4648 test vectors
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(Utf8(Convert::ToBase64String(Bytes(v.bytes))), v.text);
        EXPECT_EQ(BytesText(Convert::FromBase64String(Text(v.text))), v.bytes);
    }
    auto high = mr::Array<uint8_t>::New(3);
    high.Data()[0] = 0xFB, high.Data()[1] = 0xFF, high.Data()[2] = 0xBF;
    EXPECT_EQ(Utf8(Convert::ToBase64String(high)), "+/+/");
    EXPECT_EQ(Utf8(Convert::ToBase64String(Bytes("foobar"), 1, 3)), "b29i");
    EXPECT_EQ(BytesText(Convert::FromBase64String(Text(" Zm9v\r\n YmFy\t"))), "foobar");

    const char* bad[] = {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Zm9vY", "Zg=a", "Zm9v YmF"};
    for (const char* b : bad)
        EXPECT_TRUE(Raises<System::FormatException>([&] { Convert::FromBase64String(Text(b)); })) << b;
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Convert::FromBase64String(mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Convert::ToBase64String(mr::Array<uint8_t>()); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { Convert::ToBase64String(Bytes("ab"), 1, 2); }));
}

TEST(Convert, NumbersEnumsAndTexts)
{
    const struct {
        double value;
        int32_t result;
    } doubles[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.5, 0}, {2147483647.4, 2147483647}, {-2147483648.5, -2147483648}};
    for (const auto& d : doubles)
        EXPECT_EQ(Convert::ToInt32(d.value), d.result) << d.value;
    for (double out : {2147483647.5, -2147483648.6, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(Raises<System::OverflowException>([&] { Convert::ToInt32(out); })) << out;
    EXPECT_TRUE(Raises<System::OverflowException>([] { Convert::ToInt64(9.3e18); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { Convert::ToUInt32(-1); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { Convert::ToInt32(int64_t(1) << 31); }));
    EXPECT_EQ(Convert::ToUInt32(4294967295.0), 4294967295u);

    EXPECT_EQ(Utf8(Convert::ToString(-1, 2)), std::string(32, '1'));
    EXPECT_EQ(Utf8(Convert::ToString(5, 2)), "101");
    EXPECT_EQ(Utf8(Convert::ToString(-1, 16)), "ffffffff");
    EXPECT_EQ(Utf8(Convert::ToString(int64_t(-8), 8)), "1777777777777777777770");
    EXPECT_EQ(Utf8(Convert::ToString(-42, 10)), "-42");
    EXPECT_TRUE(Raises<System::ArgumentException>([] { Convert::ToString(1, 3); }));

    // enums, boxes and texts
    EXPECT_EQ(Convert::ToInt32(MathConvertFixture::Mood::Stormy), -2);
    EXPECT_EQ(Convert::ToInt32(mr::Ref<mr::Object>(mr::Box(MathConvertFixture::Mood::Calm))), 3);
    EXPECT_EQ(Convert::ToInt64(mr::Ref<mr::Object>(mr::Box(2.5))), 2);
    EXPECT_EQ(Convert::ToInt32(mr::Ref<mr::Object>(Text(" -17 "))), -17);
    EXPECT_EQ(Convert::ToInt32(mr::String()), 0);
    EXPECT_EQ(Convert::ToInt32(mr::Ref<mr::Object>()), 0);
    EXPECT_TRUE(Raises<System::InvalidCastException>([] { Convert::ToInt32(mr::Ref<mr::Object>(mr::New<mr::Object>())); }));
    EXPECT_TRUE(Raises<System::FormatException>([] { Convert::ToInt32(Text("12a")); }));
    EXPECT_EQ(Convert::ToDouble(Text("1.5e3")), 1500.0);
    EXPECT_TRUE(Convert::ToBoolean(Text(" TRUE ")));
    EXPECT_FALSE(Convert::ToBoolean(mr::String()));
    EXPECT_TRUE(Convert::ToBoolean(0.5));
    EXPECT_TRUE(Raises<System::FormatException>([] { Convert::ToBoolean(Text("1")); }));
    EXPECT_EQ(Convert::ToInt32(true), 1);
    EXPECT_EQ(Convert::ToInt32(u'A'), 65);
    EXPECT_EQ(Utf8(Convert::ToString(2.5)), "2.5");
    EXPECT_EQ(Utf8(Convert::ToString(true)), "True");
    EXPECT_EQ(Utf8(Convert::ToString(MathConvertFixture::Mood::Calm)), "Calm");
    EXPECT_EQ(Utf8(Convert::ToString(mr::Ref<mr::Object>())), "");
}
