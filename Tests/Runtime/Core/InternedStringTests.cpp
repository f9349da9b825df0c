#include "Runtime/Core/InternedString.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/AlignedByteBuffer.h"
#include "Runtime/Core/ChunkedTextBuilder.h"
#include "Runtime/Core/CommonString.h"
#include "Tests/Runtime/Core/CountingAllocator.h"

namespace
{
class InternedStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnsTable = GetCommonStringTable() == nullptr;
        InitializeCommonStringTable();
    }
    void TearDown() override
    {
        if (m_OwnsTable)
            CleanupCommonStringTable();
    }

    CountingAllocator m_Counting;
    bool m_OwnsTable = false;
};

std::string BuilderText(const ChunkedTextBuilder& builder)
{
    std::string text(builder.GetLength(), '\0');
    builder.CopyTo(text.data());
    return text;
}
} // namespace

TEST_F(InternedStringTest, CommonNamesPointIntoTheBufferAndAllocateNothing)
{
    const std::string copy = "m_Name";
    {
        InternedString name(copy.c_str(), m_Counting.Label());
        EXPECT_EQ(name.c_str(), CommonStringBuffer + 427);
        EXPECT_TRUE(name.IsCommon());
        EXPECT_EQ(name.GetReferenceCount(), 0);

        InternedString inside;
        InternedString::Create(inside, CommonStringBuffer + 223, m_Counting.Label()); // "nt", inside "int"
        EXPECT_EQ(inside.c_str(), CommonStringBuffer + 223);

        InternedString empty;
        InternedString::SetEmpty(empty);
        EXPECT_STREQ(empty.c_str(), "");
        EXPECT_EQ(empty.c_str(), CommonStringBuffer + 1093);
    }
    EXPECT_EQ(m_Counting.TotalAllocations(), 0);
    EXPECT_EQ(m_Counting.TotalFrees(), 0);
}

TEST_F(InternedStringTest, NewNamesAreCountedCopiesFreedWithTheirLastReference)
{
    InternedString first("Sphere", m_Counting.Label());
    ASSERT_EQ(m_Counting.TotalAllocations(), 1);
    EXPECT_EQ(m_Counting.LastAllocation().size, 15u); // {count, label, 6 chars, NUL}
    EXPECT_EQ(m_Counting.LastAllocation().align, 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Counting.LastAllocation().ptr) % 16, 0u);
    EXPECT_EQ(first.c_str(), static_cast<const char*>(m_Counting.LastAllocation().ptr) + 8);
    EXPECT_STREQ(first.c_str(), "Sphere");
    EXPECT_EQ(first.GetReferenceCount(), 1);

    InternedString second;
    InternedString::Assign(second, first);
    EXPECT_EQ(second.c_str(), first.c_str());
    EXPECT_EQ(first.GetReferenceCount(), 2);

    InternedString::Release(first);
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(m_Counting.TotalFrees(), 0);
    InternedString::Release(second);
    EXPECT_EQ(m_Counting.TotalFrees(), 1);
    EXPECT_EQ(m_Counting.Live(), 0);
    EXPECT_EQ(m_Counting.TotalAllocations(), 1);
}

TEST_F(InternedStringTest, CreatingFromItsOwnCharactersKeepsThemAliveUntilTheNewValueExists)
{
    InternedString name("Chest_01", m_Counting.Label());
    InternedString::Create(name, name.c_str() + 6, m_Counting.Label()); // "01", read from the block being replaced
    EXPECT_STREQ(name.c_str(), "01");
    EXPECT_EQ(m_Counting.Live(), 1);

    InternedString::Assign(name, name);
    EXPECT_STREQ(name.c_str(), "01");
    EXPECT_EQ(name.GetReferenceCount(), 1);

    InternedString::Create(name, nullptr, m_Counting.Label());
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(m_Counting.Live(), 0);
}

TEST_F(InternedStringTest, CopiesAndMovesShareOneBlock)
{
    InternedString a("Lantern", m_Counting.Label());
    InternedString b = a;
    InternedString c = std::move(b);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(a.GetReferenceCount(), 2);
    c = InternedString("float", m_Counting.Label());
    EXPECT_TRUE(c.IsCommon());
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(m_Counting.TotalAllocations(), 1);
}

TEST_F(InternedStringTest, DecimalAndByteAppendsGoThroughTheWriteWindows)
{
    ChunkedTextBuilder builder(4, m_Counting.Label());
    AppendBytes(builder, "ignored", 0);
    EXPECT_EQ(builder.GetBlockCount(), 0u);
    EXPECT_EQ(builder.GetLength(), 0u);

    AppendInt(builder, -12);
    EXPECT_EQ(BuilderText(builder), "-12");
    AppendUnsigned(builder, UINT_MAX);
    EXPECT_EQ(BuilderText(builder), "-124294967295");
    AppendBytes(builder, "ab", 2);
    EXPECT_EQ(BuilderText(builder), "-124294967295ab");
    EXPECT_EQ(builder.GetBlockCount(), 4u); // 15 bytes in blocks of 4
    AppendInt(builder, INT_MIN);
    EXPECT_EQ(BuilderText(builder), "-124294967295ab-2147483648");
}

TEST_F(InternedStringTest, AlignedByteBufferCopiesInto64AlignedStorageUnderTheSourceLabel)
{
    {
        AlignedByteBuffer source(m_Counting.Label());
        const char bytes[] = "payload-bytes";
        source.Assign(bytes, sizeof(bytes));
        source.m_Extra = 0x1122334455667788ull;

        AlignedByteBuffer copy(source);
        EXPECT_NE(copy.m_Data, source.m_Data);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.m_Data) % 64, 0u);
        EXPECT_EQ(m_Counting.LastAllocation().align, 64u);
        EXPECT_EQ(copy.m_Label, m_Counting.Label().identifier);
        EXPECT_EQ(copy.m_Capacity, source.m_Capacity);
        EXPECT_EQ(copy.m_Size, sizeof(bytes));
        EXPECT_EQ(copy.m_Extra, 0x1122334455667788ull);
        EXPECT_STREQ(reinterpret_cast<const char*>(copy.m_Data), "payload-bytes");

        AlignedByteBuffer empty(m_Counting.Label());
        AlignedByteBuffer emptyCopy(empty);
        EXPECT_EQ(emptyCopy.m_Data, nullptr);
        EXPECT_EQ(m_Counting.Live(), 2);
    }
    EXPECT_EQ(m_Counting.Live(), 0);
}
