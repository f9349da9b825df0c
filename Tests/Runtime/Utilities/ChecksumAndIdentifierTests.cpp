/*
 * Compares checksum, identifier, bit set and string helpers with fixed values, and the CRC also
 * with a plain bitwise loop. Property names build on the CRC: the hash of a UTF-16 name must equal
 * the CRC of the same text in UTF-8. The string tests tell owned copies from borrowed views by
 * their data pointers and the ownership flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Utilities/BitSetUtility.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PropertyName.h"
#include "Runtime/Utilities/SystemCopyBuffer.h"
#include "Runtime/Utilities/Utf16String.h"

namespace
{
// The byte-at-a-time definition, to check the folded implementation against.
uint32_t ReferenceCRC32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    // With no input the register is still all ones, so the inversion gives 0, the value expected
    // for empty text.
    return ~crc;
}

// UTF-16 never takes more units than UTF-8 takes bytes, so the buffer is large enough, and count
// then trims it. "caf\xC3\xA9" is 5 bytes and becomes 4 units.
std::vector<uint16_t> Units(const char* utf8)
{
    std::vector<uint16_t> units(std::strlen(utf8) + 1);
    size_t count = 0;
    UTF8ToUTF16(utf8, std::strlen(utf8), units.data(), units.size(), &count);
    units.resize(count);
    return units;
}
} // namespace

TEST(Checksum, CRC32)
{
    EXPECT_EQ(ComputeCRC32("abc", 3), 0x352441C2u);
    EXPECT_EQ(ComputeCRC32("", 0), 0u);
    EXPECT_EQ(ComputeCRC32("123456789", 9), 0xCBF43926u);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    // The lengths checked are 0, 6, 7, 8, 62 and 999, on both sides of an eight-byte block, and
    // the start one byte in makes the address odd.
    for (size_t length : {1u, 7u, 8u, 9u, 63u, 1000u})
        EXPECT_EQ(ComputeCRC32(data.data() + 1, length - 1), ReferenceCRC32(data.data() + 1, length - 1)) << length;
    // Split updates give the same value as one pass.
    uint32_t crc = CRC32Update(CRC32Begin(), data.data(), 13);
    crc = CRC32Update(crc, data.data() + 13, data.size() - 13);
    EXPECT_EQ(CRC32End(crc), ReferenceCRC32(data.data(), data.size()));
    const uint32_t words[4] = {1, 2, 4, 8};
    EXPECT_EQ(Hash128ToUInt32(words), 15u);
}

TEST(PropertyName, IsTheCRCOfTheUtf8Bytes)
{
    EXPECT_EQ(PropertyNameFromString(ManagedStringSpan{}), 0u);
    const uint16_t empty[] = {0};
    EXPECT_EQ(PropertyNameFromString(ManagedStringSpan{empty, 0}), 0u);
    // The texts cover characters of one, two and three UTF-8 bytes.
    for (const char* text : {"_MainTex", "caf\xC3\xA9", "\xE2\x82\xAC euro"})
    {
        const std::vector<uint16_t> units = Units(text);
        EXPECT_EQ(PropertyNameFromString(ManagedStringSpan{units.data(), units.size()}), ComputeCRC32(text, std::strlen(text)))
            << text;
    }
}

TEST(Identifiers, GuidTextTicksAndBitSets)
{
    GUID guid;
    guid.data[0] = 0x000000ABu; // first stored byte 0xAB
    EXPECT_EQ(GUIDToString(guid), "ba000000000000000000000000000000");
    // Bytes go low end first and so do the two digits of each byte: 78 56 34 12 is written as 87
    // 65 43 21.
    guid.data[1] = 0x12345678u;
    EXPECT_EQ(GUIDToString(guid).substr(8, 8), "87654321");
    GUID a, b;
    EXPECT_TRUE(GenerateGUID(a));
    EXPECT_TRUE(GenerateGUID(b));
    EXPECT_TRUE(a.IsValid());
    EXPECT_FALSE(a == b);

    EXPECT_EQ(SecondsToTicks(0), 621355968000000000ll);
    // One second adds 10,000,000 ticks.
    EXPECT_EQ(SecondsToTicks(1), 621355968010000000ll);

    const size_t counts[][2] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}};
    for (const auto& row : counts)
        EXPECT_EQ(BitSetWordCount(row[0]), row[1]);
    // 40 bits take two words. BitSetAndNot clears in its last argument the bits set in its first,
    // so 0xFF without 0x01 leaves 0xFE.
    uint32_t words[2] = {0xFFFFFFFFu, 0xFFu}, mask[2] = {0x0Fu, 0x01u}, copy[2] = {};
    BitSetAndNot(mask, 40, words);
    EXPECT_EQ(words[0], 0xFFFFFFF0u);
    EXPECT_EQ(words[1], 0xFEu);
    BitSetCopy(words, 40, copy);
    EXPECT_EQ(copy[1], 0xFEu);
    BitSetClear(copy, 40);
    EXPECT_EQ(copy[0] | copy[1], 0u);
}

TEST(Utf16String, OwnedCopiesAndManagedViews)
{
    Utf16String empty = Utf16String::FromUtf8("");
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_FALSE(empty.owns_data());

    Utf16String text = Utf16String::FromUtf8("h\xC3\xA9llo", kMemTest);
    ASSERT_EQ(text.length(), 5);
    EXPECT_TRUE(text.owns_data());
    EXPECT_EQ(text.data()[1], 0xE9);
    const Utf16String& alias = text;
    // An assignment that freed the old buffer before copying would lose the text here.
    text = alias; // self-assignment keeps the text
    EXPECT_EQ(text.length(), 5);
    EXPECT_EQ(text.data()[4], 'o');

    Utf16String copy(text);
    EXPECT_NE(copy.data(), text.data());
    const uint16_t managed[] = {'a', 'b'};
    copy.FromManagedString(ManagedStringSpan{managed, 2});
    // The view points straight at the array, so the array has to outlive it.
    EXPECT_EQ(copy.data(), managed);
    EXPECT_FALSE(copy.owns_data());
    Utf16String owned(kMemTest);
    // Assigning from a view makes a real copy, which no longer depends on the array.
    owned = copy;
    EXPECT_TRUE(owned.owns_data());
    EXPECT_NE(owned.data(), managed);
    copy.FromManagedString(ManagedStringSpan{});
    EXPECT_EQ(copy.length(), 0);
}

TEST(SystemCopyBuffer, HoldsOneText)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer(core::string("copied text that is long enough for the heap"));
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text that is long enough for the heap");
    // The buffer is shared by the process, so it is emptied again for later tests.
    SetSystemCopyBuffer(core::string());
}
