/*
 * Pins the layout of the common string buffer and checks the table that maps text to it. The
 * offsets are fixed numbers, so adding, removing or reordering a string in the buffer breaks these
 * tests. The table tests then check that each entry sits in the right bucket and that a lookup
 * yields a pointer into the buffer.
 */
#include "Runtime/Core/CommonString.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/HashMap.h"

TEST(CommonStringBuffer, HoldsTheFixedStringsAtTheirFileFormatOffsets)
{
    EXPECT_EQ(sizeof(CommonStringBuffer), 1094u);
    int count = 0;
    // Each step skips one string and its terminator: "Array" at 49 has five characters, so the
    // next string starts at 55.
    for (size_t offset = 0; offset < kCommonStringBufferSize; offset += std::strlen(CommonStringBuffer + offset) + 1)
        ++count;
    EXPECT_EQ(count, 105);

    const struct
    {
        const char* text;
        size_t offset;
    } cases[] = {
        {"AABB", 0}, {"Array", 49}, {"ColorRGBA", 86}, {"float", 161}, {"int", 222}, {"m_Name", 427},
        {"string", 840}, {"Vector3f", 997}, {"BoundsInt", 1083}, {"", 1093},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CommonStringBuffer + c.offset, c.text) << c.offset;
    // These compare addresses, not text: the constants must point into the buffer itself.
    EXPECT_EQ(CommonString::k_m_Name, CommonStringBuffer + 427);
    EXPECT_EQ(CommonString::k_Empty, CommonStringBuffer + 1093);
}

TEST(CommonStringTable, BucketsHoldEveryStringUnderItsFNV1aHashShrunkToSize)
{
    CommonStringTable table(kMemString);
    size_t total = 0;
    for (int b = 0; b < CommonStringTable::kBucketCount; ++b)
    {
        const dynamic_array<CommonStringTable::Entry>& bucket = table.GetBucket(b);
        // Equal capacity and size mean that no bucket keeps spare room.
        EXPECT_EQ(bucket.capacity(), bucket.size()) << b;
        for (const CommonStringTable::Entry& entry : bucket)
        {
            EXPECT_EQ(entry.hash, FNV1aHash(entry.text));
            EXPECT_EQ(entry.hash % CommonStringTable::kBucketCount, static_cast<uint32_t>(b));
            EXPECT_TRUE(IsCommonString(entry.text));
        }
        total += bucket.size();
    }
    // Matches the count found by walking the buffer, so no string is missing or entered twice.
    EXPECT_EQ(total, 105u);
}

TEST(CommonStringTable, FindReturnsTheBufferCopyOrNull)
{
    CommonStringTable table(kMemString);
    // The copies live outside the buffer, so finding them has to go by content.
    const std::string floatCopy = "float";
    const std::string pptrCopy = "PPtr<Transform>";
    EXPECT_EQ(table.Find(floatCopy.c_str()), CommonStringBuffer + 161);
    EXPECT_STREQ(table.Find(pptrCopy.c_str()), "PPtr<Transform>");
    EXPECT_EQ(table.Find(""), CommonStringBuffer + 1093);
    EXPECT_EQ(table.Find(CommonStringBuffer + 222), CommonStringBuffer + 222); // already in the buffer
    // Offset 223 is the "nt" inside "int" at 222; a pointer into the buffer comes back unchanged
    // even when it isn't the start of a string.
    EXPECT_EQ(table.Find(CommonStringBuffer + 223), CommonStringBuffer + 223); // inside a buffer string: kept
    EXPECT_EQ(table.Find(nullptr), nullptr);
    EXPECT_EQ(table.Find("Float"), nullptr);
    EXPECT_EQ(table.Find("m_NameX"), nullptr);
}
