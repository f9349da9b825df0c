#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/UnicodeConversion.h"

namespace
{
std::vector<uint16_t> Decode(const std::string& bytes, bool* ok, ConversionResult* code = nullptr, size_t capacity = 64)
{
    std::vector<uint16_t> out(capacity, 0xEEEE);
    size_t count = 99;
    *ok = UTF8ToUTF16(bytes.data(), bytes.size(), out.data(), capacity, &count, code);
    out.resize(count);
    return out;
}
} // namespace

TEST(UnicodeConversion, DecodeTable)
{
    struct Row { std::string bytes; bool ok; std::vector<uint16_t> units; ConversionResult code; };
    const Row rows[] = {
        {"\xC3\xA9", true, {0x00E9}, kConversionOK},
        {"a\xC0\x80", false, {}, kSourceIllegal},            // overlong
        {"\xED\xA0\x80", false, {}, kSourceIllegal},         // encoded surrogate
        {"\xF0\x9F\x98\x80", true, {0xFFFD}, kConversionOK},  // no surrogate pairs
        {"ab\xE2", true, {'a', 'b'}, kSourceExhausted},       // truncated tail: still a success
        {"\xF8\x88\x80\x80\x80", false, {}, kSourceIllegal},  // five-byte forms are never legal
        {"\x80", false, {}, kSourceIllegal},
        {"", true, {}, kConversionOK},
    };
    for (const Row& row : rows)
    {
        bool ok = false;
        ConversionResult code = kConversionOK;
        EXPECT_EQ(Decode(row.bytes, &ok, &code), row.units) << row.bytes;
        EXPECT_EQ(ok, row.ok) << row.bytes;
        EXPECT_EQ(code, row.code) << row.bytes;
    }
}

TEST(UnicodeConversion, OutputCapacityIsRespected)
{
    bool ok = true;
    ConversionResult code = kConversionOK;
    std::vector<uint16_t> out(4, 0xEEEE);
    size_t count = 0;
    ok = UTF8ToUTF16("abcdef", 6, out.data(), 2, &count, &code);
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, kTargetExhausted);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[2], 0xEEEE);

    const uint16_t units[] = {0x20AC, 0x20AC};
    char bytes[5] = {};
    size_t written = 0;
    EXPECT_FALSE(UTF16ToUTF8(units, 2, bytes, 5, &written, &code));
    EXPECT_EQ(code, kTargetExhausted);
    EXPECT_EQ(written, 3u);
}

TEST(UnicodeConversion, StrictDecodeRejectsSurrogatesAndLargeValues)
{
    const uint8_t surrogate[] = {0xED, 0xB0, 0x80};
    const uint8_t* source = surrogate;
    uint16_t out[4];
    uint16_t* target = out;
    // ED B0 80 is not a legal sequence at all, so strict and lenient agree here.
    EXPECT_EQ(DecodeUTF8ToUTF16(&source, surrogate + 3, &target, out + 4, kStrictConversion), kSourceIllegal);
    EXPECT_EQ(source, surrogate);
    const uint8_t emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    source = emoji;
    target = out;
    EXPECT_EQ(DecodeUTF8ToUTF16(&source, emoji + 4, &target, out + 4, kStrictConversion), kConversionOK);
    EXPECT_EQ(out[0], 0xFFFD);
}

TEST(UnicodeConversion, EncodeTable)
{
    struct Row { std::vector<uint16_t> units; std::string bytes; };
    const Row rows[] = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDC00}, "\xED\xB0\x80"},          // lone low half, lenient
        {{0xD83D, 'x'}, "\xED\xA0\xBDx"},    // high half without its partner
        {{'a', 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Row& row : rows)
    {
        core::string out;
        EXPECT_TRUE(UTF16ToUTF8(row.units.data(), row.units.size(), out));
        EXPECT_EQ(std::string(out.c_str(), out.size()), row.bytes);
    }
    const uint16_t lone[] = {0xDC00};
    const uint16_t* source = lone;
    uint8_t bytes[4];
    uint8_t* target = bytes;
    EXPECT_EQ(EncodeUTF16ToUTF8(&source, lone + 1, &target, bytes + 4, kStrictConversion), kSourceIllegal);
}

TEST(UnicodeConversion, CodeUnitsKeepTheLowSixteenBits)
{
    dynamic_array<uint32_t> units(kMemTest);
    EXPECT_TRUE(StringToCodeUnits(core::string("a\xF0\x9F\x98\x80" "b"), units));
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], uint32_t('a'));
    EXPECT_EQ(units[1], 0xF600u);
    EXPECT_EQ(units[2], uint32_t('b'));
    EXPECT_FALSE(StringToCodeUnits(core::string("\xC0\x80"), units));
    EXPECT_EQ(units.size(), 0u);
}
