// System.Version: parsing, order with absent components, texts.
#include "Platform/ManagedRuntime/Corlib/Version.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Version;

// Parse failures pass straight through, so the tests use this helper both to make values and to
// provoke exceptions.
mr::Ref<Version> V(const char* text)
{
    return Version::Parse(Text(text));
}

}  // namespace

TEST(Version, OrderTable)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.2", "1.10", -1},   {"1.2", "1.2.0", -1},    {"1.2.0", "1.2.0.0", -1}, {"2.0", "1.99.99.99", 1},
        {"1.2.3", "1.2.3", 0}, {" 1.2 ", "1.2", 0},      {"1.2.3.4", "1.2.3.5", -1}, {"10.0", "9.9", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        mr::Ref<Version> a = V(c.a), b = V(c.b);
        int order = a->CompareTo(b);
        // Reduces the result to -1, 0 or 1, because only the sign of CompareTo counts.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(Version::op_LessThan(a, b), c.order < 0);
        EXPECT_EQ(Version::op_GreaterThanOrEqual(a, b), c.order >= 0);
        EXPECT_EQ(Version::op_Equality(a, b), c.order == 0);
        EXPECT_EQ(a->Equals(mr::Ref<mr::Object>(b)), c.order == 0);
        if (c.order == 0) {
            EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
        }
    }
    // Null ranks below every version, even 0.0.
    EXPECT_GT(V("0.0")->CompareTo(mr::Ref<Version>()), 0);
    EXPECT_TRUE(Version::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(Version::op_Equality(V("1.0"), nullptr));
}

TEST(Version, ParseErrorsAndTexts)
{
    const struct {
        const char* text;
        int kind;  // 0 ArgumentException (parts), 1 FormatException, 2 OverflowException, 3 ArgumentOutOfRange
    } bad[] = {
        {"1", 0}, {"1.2.3.4.5", 0}, {"", 1}, {"1.", 1}, {"1..2", 1}, {"a.b", 1}, {"1.2x", 1},
        {"1.99999999999", 2}, {"1.-2", 3},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        auto parse = [&] { V(b.text); };
        switch (b.kind) {
        case 0: EXPECT_TRUE(Raises<System::ArgumentException>(parse)); break;
        case 1: EXPECT_TRUE(Raises<System::FormatException>(parse)); break;
        case 2: EXPECT_TRUE(Raises<System::OverflowException>(parse)); break;
        default: EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>(parse)); break;
        }
        // Starts as a real version so that the null check below proves a failed TryParse clears
        // its output.
        mr::Ref<Version> tried = V("9.9");
        EXPECT_FALSE(Version::TryParse(Text(b.text), tried));
        EXPECT_FALSE(tried);
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Version::Parse(mr::String()); }));
    // The length of 4 takes in the trailing NUL, which must be refused as a character and not end
    // the text early.
    EXPECT_TRUE(Raises<System::FormatException>([] { Version::Parse(mr::String::FromUtf16(u"1.2\0", 4)); }));
    EXPECT_EQ(Utf8(V("1.2")->ToString()), "1.2");
    EXPECT_EQ(Utf8(V(" 1.2.3.4 ")->ToString()), "1.2.3.4");
    EXPECT_EQ(Utf8(V("1.2.3.4")->ToString(2)), "1.2");
    // An absent component reads as -1, which is what keeps 1.2.3 apart from 1.2.3.0.
    EXPECT_EQ(V("1.2.3")->get_Revision(), -1);
    // Asking for more components than the version holds is an error; the text is not padded with
    // zeros.
    EXPECT_TRUE(Raises<System::ArgumentException>([] { V("1.2")->ToString(3); }));
    auto made = mr::New<Version>(4, 5, 6);
    EXPECT_EQ(Utf8(made->ToString()), "4.5.6");
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { mr::New<Version>(1, -1); }));
}
