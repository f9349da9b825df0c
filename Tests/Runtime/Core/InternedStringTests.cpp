#include "Runtime/Core/InternedString.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/AlignedByteBuffer.h"
#include "Runtime/Core/ChunkedTextBuilder.h"
#include "Runtime/Core/CommonString.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"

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

    static constexpr MemLabelId kLabel = kMemTest;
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
    const LabelAllocationCounter counter(kLabel);
    {
        InternedString name(copy.c_str(), kLabel);
        EXPECT_EQ(name.c_str(), CommonStringBuffer + 427);
        EXPECT_TRUE(name.IsCommon());
        EXPECT_EQ(name.GetReferenceCount(), 0);

        InternedString inside;
        InternedString::Create(inside, CommonStringBuffer + 223, kLabel); // "nt", inside "int"
        EXPECT_EQ(inside.c_str(), CommonStringBuffer + 223);

        InternedString empty;
        InternedString::SetEmpty(empty);
        EXPECT_STREQ(empty.c_str(), "");
        EXPECT_EQ(empty.c_str(), CommonStringBuffer + 1093);
    }
    EXPECT_EQ(counter.Live(), 0);
}

TEST_F(InternedStringTest, NewNamesAreCountedCopiesFreedWithTheirLastReference)
{
    const LabelAllocationCounter counter(kLabel);
    InternedString first("Sphere", kLabel);
    ASSERT_EQ(counter.Live(), 1);
    // One 16-aligned block {count, label, 6 chars, NUL}: 15 bytes.
    const int32_t* header = reinterpret_cast<const int32_t*>(first.c_str() - 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(header) % 16, 0u);
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[1], kLabel.identifier);
    EXPECT_STREQ(first.c_str(), "Sphere");
    EXPECT_EQ(first.c_str()[6], '\0');
    EXPECT_FALSE(first.IsCommon());
    EXPECT_EQ(first.GetReferenceCount(), 1);

    InternedString second;
    InternedString::Assign(second, first);
    EXPECT_EQ(second.c_str(), first.c_str());
    EXPECT_EQ(first.GetReferenceCount(), 2);

    EXPECT_EQ(counter.Live(), 1);

    InternedString::Release(first);
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(second.GetReferenceCount(), 1);
    EXPECT_EQ(counter.Live(), 1);
    InternedString::Release(second);
    EXPECT_EQ(counter.Live(), 0);
}

TEST_F(InternedStringTest, CreatingFromItsOwnCharactersKeepsThemAliveUntilTheNewValueExists)
{
    const LabelAllocationCounter counter(kLabel);
    InternedString name("Chest_01", kLabel);
    InternedString::Create(name, name.c_str() + 6, kLabel); // "01", read from the block being replaced
    EXPECT_STREQ(name.c_str(), "01");
    EXPECT_EQ(counter.Live(), 1);

    InternedString::Assign(name, name);
    EXPECT_STREQ(name.c_str(), "01");
    EXPECT_EQ(name.GetReferenceCount(), 1);

    InternedString::Create(name, nullptr, kLabel);
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(counter.Live(), 0);
}

TEST_F(InternedStringTest, CopiesAndMovesShareOneBlock)
{
    const LabelAllocationCounter counter(kLabel);
    InternedString a("Lantern", kLabel);
    InternedString b = a;
    InternedString c = std::move(b);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(a.GetReferenceCount(), 2);
    c = InternedString("float", kLabel);
    EXPECT_TRUE(c.IsCommon());
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(counter.Live(), 1);
}

TEST_F(InternedStringTest, DecimalAndByteAppendsGoThroughTheWriteWindows)
{
    ChunkedTextBuilder builder(4, kMemString);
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
    const LabelAllocationCounter counter(kLabel);
    {
        AlignedByteBuffer source(kLabel);
        const char bytes[] = "payload-bytes";
        source.Assign(bytes, sizeof(bytes));
        source.m_Extra = 0x1122334455667788ull;

        AlignedByteBuffer copy(source);
        EXPECT_NE(copy.m_Data, source.m_Data);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.m_Data) % 64, 0u);
        EXPECT_EQ(copy.m_Label, kLabel.identifier);
        EXPECT_EQ(copy.m_Capacity, source.m_Capacity);
        EXPECT_EQ(copy.m_Size, sizeof(bytes));
        EXPECT_EQ(copy.m_Extra, 0x1122334455667788ull);
        EXPECT_STREQ(reinterpret_cast<const char*>(copy.m_Data), "payload-bytes");

        AlignedByteBuffer empty(kLabel);
        AlignedByteBuffer emptyCopy(empty);
        EXPECT_EQ(emptyCopy.m_Data, nullptr);
        EXPECT_EQ(counter.Live(), 2);
    }
    EXPECT_EQ(counter.Live(), 0);
}
