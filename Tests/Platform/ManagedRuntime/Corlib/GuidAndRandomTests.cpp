// Guid: new identifiers (distinct, version 4, variant 10xx, lower case), the parse forms and
// their failures, order and equality. Random: seed determinism and the range edges.
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/Random.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Guid;

}  // namespace

TEST(Guid, NewGuidsAreDistinctVersion4Texts)
{
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 100000; ++i) {
        Guid g = Guid::NewGuid();
        std::string d = Utf8(Guid::ToString(g));
        // In the 8-4-4-4-12 layout the hyphens bring the text to 36 characters. The third group
        // starts at index 14 with the version digit, and the fourth at 19, where the bits 10xx
        // allow only 8, 9, a or b.
        ASSERT_EQ(d.size(), 36u);
        ASSERT_EQ(d[8], '-');
        ASSERT_EQ(d[14], '4') << d;  // version
        ASSERT_NE(std::string("89ab").find(d[19]), std::string::npos) << d;  // variant
        for (char c : d)
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << d;
        // insert reports false for a text already in the set, so one duplicate ends the test.
        ASSERT_TRUE(seen.insert(d).second);
    }
    Guid g = Guid::NewGuid();
    // Format N leaves out the four hyphens, 36 - 4 = 32 characters, and the result must parse back
    // to the same value.
    std::string n = Utf8(Guid::ToString(g, Text("N")));
    EXPECT_EQ(n.size(), 32u);
    EXPECT_EQ(Utf8(Guid::ToString(g, Text("D"), nullptr)), Utf8(Guid::ToString(g)));
    EXPECT_TRUE(Guid::Parse(Text(n.c_str())) == g);
    // Braces are accepted when parsing, but format B, like X, is not available for output and
    // raises.
    for (const char* bad : {"B", "X", "DD"})
        EXPECT_TRUE(Raises<System::FormatException>([&] { Guid::ToString(g, Text(bad), nullptr); })) << bad;
}

TEST(Guid, ParseFormsAndFailures)
{
    const char* const kD = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Letter case, surrounding white space and one matching pair of braces or parentheses do not
    // affect the value, and printing always returns to the plain lower-case form.
    const char* const good[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bd9cb469fa16570867728950e",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}", "(0f8fad5b-d9cb-469f-a165-70867728950e)", "  0f8fad5b-d9cb-469f-a165-70867728950e\t",
    };
    for (const char* text : good) {
        SCOPED_TRACE(text);
        Guid g;
        ASSERT_TRUE(Guid::TryParse(Text(text), g));
        EXPECT_EQ(Utf8(Guid::ToString(g)), kD);
        Guid constructed;
        Guid::ConstructFromText(constructed, Text(text));
        EXPECT_TRUE(constructed == g);
    }
    // The entries are std::string because one contains a NUL: it has the right length of 36 but an
    // invalid character at index 34. Braces need the hyphenated form inside and a matching
    // partner.
    const std::string bad[] = {
        "", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950e0", "0f8fad5b-d9cb-469f-a165_70867728950e",
        "{0f8fad5b-d9cb-469f-a165-70867728950e)", "{0f8fad5bd9cb469fa16570867728950e}", "0f8fad5g-d9cb-469f-a165-70867728950e",
        "0f8fad5b-d9cb-469f-a165-70867728950e}", std::string("0f8fad5b-d9cb-469f-a165-7086772895\0e", 36), std::string(100000, '0'),
    };
    for (const std::string& text : bad) {
        // Shortens the trace, since the last entry is 100000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        mr::String s = mr::String::FromUtf8(text.data(), text.size());
        // Starting from a non-empty value shows that a failed TryParse resets its output to the
        // empty Guid.
        Guid g = Guid::NewGuid();
        EXPECT_FALSE(Guid::TryParse(s, g));
        EXPECT_TRUE(g == Guid::Empty());
        EXPECT_TRUE(Raises<System::FormatException>([&] { Guid::Parse(s); }));
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Guid::Parse(mr::String()); }));
    Guid ignored;
    EXPECT_FALSE(Guid::TryParse(mr::String(), ignored));
}

TEST(Guid, EqualityOrderAndBytes)
{
    // The first field alone decides the order here: 1 is greater than 0, although the other digits
    // of b are all f.
    Guid a = Guid::Parse(Text("00000001-0000-0000-0000-000000000000"));
    Guid b = Guid::Parse(Text("00000000-ffff-ffff-ffff-ffffffffffff"));
    Guid a2 = Guid::Parse(Text("{00000001-0000-0000-0000-000000000000}"));
    EXPECT_TRUE(Guid::op_Equality(a, a2));
    EXPECT_TRUE(Guid::op_Inequality(a, b));
    EXPECT_EQ(Guid::GetHashCode(a), Guid::GetHashCode(a2));
    EXPECT_GT(Guid::CompareTo(a, b), 0);
    EXPECT_LT(Guid::CompareTo(b, a), 0);
    EXPECT_EQ(Guid::CompareTo(a, a2), 0);
    // A value sorts after null. For an object of another type, Equals answers false but CompareTo
    // raises.
    EXPECT_GT(Guid::CompareTo(a, mr::Ref<mr::Object>()), 0);
    EXPECT_TRUE(Guid::Equals(a, mr::Box(a2)));
    EXPECT_FALSE(Guid::Equals(a, mr::Ref<mr::Object>(Text("x"))));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { Guid::CompareTo(a, mr::Ref<mr::Object>(Text("x"))); }));
    EXPECT_EQ(Utf8(Guid::ToString(Guid::Empty())), "00000000-0000-0000-0000-000000000000");
    // The byte form stores the first three fields little-endian.
    Guid c = Guid::Parse(Text("00112233-4455-6677-8899-aabbccddeeff"));
    mr::Array<uint8_t> bytes = c.ToByteArray();
    // The field 00112233 is stored as 33 22 11 00 and 4455 as 55 44, while the bytes from index 8
    // on keep their written order. FromBytes must undo the same swap.
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[4], 0x55);
    EXPECT_EQ(bytes[8], 0x88);
    EXPECT_TRUE(Guid::FromBytes(bytes.Data()) == c);
}

TEST(Random, SeedsAndRanges)
{
    auto a = mr::New<System::Random>(42), b = mr::New<System::Random>(42), other = mr::New<System::Random>(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int32_t x = a->Next();
        EXPECT_EQ(x, b->Next());
        // The |= operator does not short-circuit, so other advances on every pass and the three
        // generators stay at the same step.
        differs |= x != other->Next();
        EXPECT_GE(x, 0);
        EXPECT_LT(x, INT32_MAX);
    }
    EXPECT_TRUE(differs);

    auto r = mr::New<System::Random>();
    // The upper bound is exclusive, so Next(1) can only give 0. Equal bounds are the exception: an
    // empty range returns its lower bound instead of raising.
    EXPECT_EQ(r->Next(0), 0);
    EXPECT_EQ(r->Next(1), 0);
    EXPECT_EQ(r->Next(5, 5), 5);
    EXPECT_EQ(r->Next(-7, -6), -7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 10000; ++i) {
        // This range spans 4294967295 values, more than an int32_t can hold, so the width has to
        // be computed in a larger or unsigned type.
        int32_t v = r->Next(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
        int32_t small = r->Next(-2, 3);
        EXPECT_GE(small, -2);
        EXPECT_LT(small, 3);
        // Both ends of -2 to 2 must turn up. Each has a one in five chance per draw, so missing
        // one in 10000 draws is practically impossible.
        sawLow |= small == -2;
        sawHigh |= small == 2;
        double d = r->NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { r->Next(-1); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { r->Next(3, 2); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { r->NextBytes(mr::Array<uint8_t>()); }));
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(64);
    r->NextBytes(bytes);
    int nonZero = 0;
    for (int i = 0; i < 64; ++i)
        nonZero += bytes[i] != 0;
    // About one random byte in 256 is zero, so nearly all 64 should be non-zero. The limit of 32
    // leaves wide room for chance, yet an array left at zeros fails.
    EXPECT_GT(nonZero, 32);
}
