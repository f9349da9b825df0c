// The sub-program entry reader against bytes from the test writer: versions, the texture word,
// where parameters land, resource kinds, bounds and channel bindings.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubProgramEntry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace
{
namespace W = SubProgramEntryWriter;

// Several tests pass a temporary byte vector and read the record after it is gone, so a parsed
// record must own its names and arrays and not point into the input.
std::unique_ptr<SerializedSubProgram> Parse(const W::Bytes& bytes)
{
    return ParseSubProgramEntry(bytes.data(), bytes.data() + bytes.size());
}

// Builds an entry whose one resource is a texture with index 3. The caller's word goes in
// unchanged, and the writer drops the multisampled value for versions that have no such word.
W::Entry TextureEntry(uint32_t version, uint32_t word, uint32_t multisampled)
{
    W::Entry entry;
    entry.version = version;
    entry.resources.push_back(W::Resource{"_MainTex", 0, 3, word, multisampled});
    return entry;
}

class SubProgramEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterRuntimeInitializeAndCleanup::RunInitializations(); }
};
} // namespace

TEST_F(SubProgramEntryTest, VersionsDecideTheLayout)
{
    // Too short or too old: no record and no type.
    const W::Bytes seven(7, 0x11);
    EXPECT_EQ(Parse(seven), nullptr);
    EXPECT_EQ(GetSubProgramEntryType(seven.data(), seven.data() + seven.size()), 0);
    W::Entry old;
    // The entry is complete and its type is 3, yet the type query must answer 0: the version is
    // judged before the type is believed.
    old.version = 201609010u;
    old.programType = 3;
    const W::Bytes oldBytes = W::Write(old);
    EXPECT_EQ(Parse(oldBytes), nullptr);
    EXPECT_EQ(GetSubProgramEntryType(oldBytes.data(), oldBytes.data() + oldBytes.size()), 0);

    // Before the struct version blocks end after their parameters.
    W::Entry noStructs;
    // One below the struct version, so the writer leaves out the struct count of each block. The
    // entry must still parse, with the vector parameter in its buffer.
    noStructs.version = 201703279u;
    noStructs.programType = 5;
    noStructs.blocks.push_back(W::Block{"CB", 16, {W::Parameter{"_A", 0, 1, 4, false, 0, 0}}, {}});
    const W::Bytes noStructBytes = W::Write(noStructs);
    EXPECT_EQ(GetSubProgramEntryType(noStructBytes.data(), noStructBytes.data() + noStructBytes.size()), 5);
    auto parsed = Parse(noStructBytes);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->m_GpuProgramType, 5);
    ASSERT_EQ(parsed->m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(parsed->m_ConstantBuffers[0].m_VectorParams.size(), 1u);
    // The same bytes read as a newer version expect a struct count that is missing.
    W::Bytes relabelled = noStructBytes;
    // Words are little-endian and 201703279 ends in 0x6F, so changing this one byte raises the
    // version by one. In the newer layout the global block's struct count then falls on the length
    // 2 of the name "CB", and the letters themselves become a struct name length of 16963, far
    // past the data.
    relabelled[0] = 0x70; // 201703280: the struct version
    EXPECT_EQ(Parse(relabelled), nullptr);

    // Textures carry the multisampled word from 201708220 on.
    struct Case
    {
        uint32_t version;
        uint32_t multisampled;
        bool expected;
    };
    // In the first row the writer omits the word although 1 was asked for, so the flag must come
    // out false and the entry must still end where the reader expects. The other two rows show
    // that the stored value, not the version alone, sets the flag.
    for (const Case& c : {Case{201708219u, 1, false}, Case{201708220u, 1, true}, Case{201708220u, 0, false}})
    {
        auto record = Parse(W::Write(TextureEntry(c.version, W::TextureWord(1, 2), c.multisampled)));
        ASSERT_NE(record, nullptr) << c.version;
        ASSERT_EQ(record->m_TextureParams.size(), 1u);
        EXPECT_EQ(record->m_TextureParams[0].m_MultiSampled, c.expected) << c.version;
        EXPECT_EQ(record->m_TextureParams[0].m_Index, 3);
    }
}

TEST_F(SubProgramEntryTest, TextureWordsAndResourceKinds)
{
    W::Entry entry;
    // The word of _NoSampler splits into dimension 2 in the low byte and 24 set bits above it,
    // which must come out as sampler -1 and not 16777215. TextureWord(7, 3) is 0x703, sampler 7
    // and dimension 3. The last row has a kind the reader does not know: it must be stepped over
    // without failing the entry or adding to any list.
    entry.resources = {
        W::Resource{"_NoSampler", 0, 1, 0xFFFFFF02u, 0},
        W::Resource{"_Sampled", 0, 2, W::TextureWord(7, 3), 1},
        W::Resource{"CB", 1, 4, 0, 0},
        W::Resource{"_Buffer", 2, 5, 0, 0},
        W::Resource{"_Target", 3, 6, 9, 0},
        W::Resource{"", 4, 8, 0x1234, 0},
        W::Resource{"_Unknown", 7, 1, 1, 0},
    };
    auto record = Parse(W::Write(entry));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_TextureParams.size(), 2u);
    EXPECT_EQ(record->m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(record->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(record->m_TextureParams[1].m_SamplerIndex, 7);
    EXPECT_EQ(record->m_TextureParams[1].m_Dim, 3);
    EXPECT_TRUE(record->m_TextureParams[1].m_MultiSampled);
    ASSERT_EQ(record->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(record->m_ConstantBufferBindings[0].m_Name, "CB");
    EXPECT_EQ(record->m_ConstantBufferBindings[0].m_Index, 4);
    ASSERT_EQ(record->m_BufferParams.size(), 1u);
    EXPECT_EQ(record->m_BufferParams[0].m_Index, 5);
    ASSERT_EQ(record->m_UAVParams.size(), 1u);
    EXPECT_EQ(record->m_UAVParams[0].m_Index, 6);
    // The second number of a random-write texture is kept as its original index, apart from the
    // bind index 6.
    EXPECT_EQ(record->m_UAVParams[0].m_OriginalIndex, 9);
    ASSERT_EQ(record->m_Samplers.size(), 1u);
    EXPECT_EQ(record->m_Samplers[0].bindPoint, 8);
    // For a sampler the first number is the bind point and the second is the sampler value, kept
    // whole. It is not split the way a texture word is.
    EXPECT_EQ(record->m_Samplers[0].sampler, 0x1234u);
}

TEST_F(SubProgramEntryTest, ParametersLandInTheRecordTheirBufferOrTheirStruct)
{
    W::Entry entry;
    entry.keywords = {"ENTRY_A", "ENTRY_B"};
    // Position decides where parameters go. Those of block 0 land directly in the record, and each
    // later block becomes a constant buffer, so two blocks give one buffer.
    entry.blocks = {
        W::Block{"", 0, {W::Parameter{"_Global", 0, 1, 4, false, 0, 0}, W::Parameter{"_GlobalM", 0, 4, 4, true, 0, 16}}, {}},
        W::Block{"VGlobals", 80,
            {W::Parameter{"_Color", 0, 1, 4, false, 0, 0}, W::Parameter{"S.x", 0, 1, 1, false, 0, 16}},
            {W::Struct{"S", 32, 2, 16, {W::Parameter{"x", 0, 1, 1, false, 0, 0}, W::Parameter{"m", 0, 4, 4, true, 0, 4}}}}},
    };
    auto record = Parse(W::Write(entry));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_VectorParams.size(), 1u);
    EXPECT_EQ(record->m_VectorParams[0].m_Name, "_Global");
    ASSERT_EQ(record->m_MatrixParams.size(), 1u);
    EXPECT_EQ(record->m_MatrixParams[0].m_RowCount, 4);
    ASSERT_EQ(record->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& buffer = record->m_ConstantBuffers[0];
    EXPECT_EQ(buffer.m_Name, "VGlobals");
    EXPECT_EQ(buffer.m_Size, 80);
    ASSERT_EQ(buffer.m_VectorParams.size(), 2u);
    EXPECT_EQ(buffer.m_VectorParams[1].m_Name, "S.x") << "a top-level dotted name stays whole";
    ASSERT_EQ(buffer.m_StructParams.size(), 1u);
    const StructParameter& s = buffer.m_StructParams[0];
    // Offset, array size and struct size are three different numbers, so fields read in the wrong
    // order would show up here.
    EXPECT_EQ(s.m_Index, 32);
    EXPECT_EQ(s.m_ArraySize, 2);
    EXPECT_EQ(s.m_StructSize, 16);
    ASSERT_EQ(s.m_VectorMembers.size(), 1u);
    EXPECT_EQ(s.m_VectorMembers[0].m_Name, "x");
    ASSERT_EQ(s.m_MatrixMembers.size(), 1u);
    EXPECT_EQ(s.m_MatrixMembers[0].m_Name, "m");
    EXPECT_TRUE(record->m_KeywordSet.IsEnabled(GetShaderKeywordIndex("ENTRY_A")));
    EXPECT_TRUE(record->m_KeywordSet.IsEnabled(GetShaderKeywordIndex("ENTRY_B")));
    EXPECT_EQ(record->m_KeywordSet.Count(), 2);
}

TEST_F(SubProgramEntryTest, EveryShortfallGivesNull)
{
    // Every section has content, so the cuts below fall inside each of them. The 14 code bytes are
    // padded to 16, which puts cuts inside padding as well.
    W::Entry entry;
    entry.code = "void main() {}";
    entry.bindings = {{0, 12}, {3, 13}};
    entry.blocks.push_back(W::Block{"CB", 16, {W::Parameter{"_A", 0, 1, 4, false, 0, 0}}, {W::Struct{"S", 0, 0, 4, {W::Parameter{"x"}}}}});
    entry.resources = {W::Resource{"_T", 0, 0, W::TextureWord(0, 2), 0}};
    const W::Bytes full = W::Write(entry);
    // The uncut entry has to parse first; otherwise the loop would pass for an entry that is
    // malformed at any length.
    ASSERT_NE(Parse(full), nullptr);
    for (size_t length = 0; length < full.size(); ++length)
    {
        // Each prefix is copied into its own vector, so the rest of the full entry does not sit
        // behind the end the reader is given.
        const W::Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Parse(cut), nullptr) << length;
    }
    // A count far beyond the data ends at the data's end instead of reserving for it.
    W::Entry huge;
    W::Bytes bytes = W::Write(huge);
    // The keyword count starts at byte 24, after the version, the type and four reserved words.
    // The four bytes make 0x7FFFFFFF, the largest count that is still positive as a signed 32-bit
    // number.
    bytes[24] = 0xFF; // the keyword count
    bytes[25] = 0xFF;
    bytes[26] = 0xFF;
    bytes[27] = 0x7F;
    EXPECT_EQ(Parse(bytes), nullptr);
}

TEST_F(SubProgramEntryTest, CodeMayEndExactlyAtTheEnd)
{
    // Six bytes is not a multiple of 4, so a code block at the very end has no room for padding
    // and must be accepted without it. A count of 7 asks for one byte too many.
    const W::Bytes code = {1, 2, 3, 4, 5, 6};
    for (uint32_t count : {6u, 7u})
    {
        const uint8_t* cursor = code.data();
        dynamic_array<UInt8> out(kMemTempAlloc);
        const bool read = ReadEntryCode(cursor, code.data() + code.size(), count, out);
        EXPECT_EQ(read, count == 6u) << count;
        // A refused read leaves no partial result: the output stays empty and the cursor stays at
        // the start.
        EXPECT_EQ(out.size(), count == 6u ? 6u : 0u);
        EXPECT_EQ(cursor, count == 6u ? code.data() + code.size() : code.data());
    }
    // A string whose padding does not fit is refused with the cursor unmoved.
    W::Bytes text;
    // The length word and three letters make 7 bytes, one short of the padded 8. Unlike code, a
    // string needs its padding to be present.
    W::Word(text, 3);
    text.insert(text.end(), {'a', 'b', 'c'});
    core::string out;
    const uint8_t* cursor = text.data();
    EXPECT_FALSE(ReadEntryString(cursor, text.data() + text.size(), out));
    EXPECT_EQ(cursor, text.data());
    text.push_back(0);
    EXPECT_TRUE(ReadEntryString(cursor, text.data() + text.size(), out));
    EXPECT_EQ(out, "abc");
}

TEST_F(SubProgramEntryTest, BindingsKeepTheLaterSourceAndOnlyLowSourcesSetBits)
{
    W::Entry entry;
    entry.sourceMap = 0x100;
    // Four bindings give three channels, because target 12 appears twice: source 2 replaces source
    // 1 and keeps its place at the front. The all-ones source is read as -1.
    entry.bindings = {{1, 12}, {2, 12}, {40, 14}, {0xFFFFFFFFu, 15}};
    auto record = Parse(W::Write(entry));
    ASSERT_NE(record, nullptr);
    const dynamic_array<ShaderBindChannel>& channels = record->m_Channels.m_Channels;
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].target, 12);
    EXPECT_EQ(channels[0].source, 2);
    EXPECT_EQ(channels[1].source, 40);
    EXPECT_EQ(channels[2].source, -1);
    // Sources 1 and 2 set bits; 40 and -1 have none; the stored map joins in.
    EXPECT_EQ(static_cast<uint32_t>(record->m_Channels.m_SourceMap), 0x106u);
}
