// The parsed shader's records in every transfer kind: exact streamed bytes, type-tree nodes,
// round trips, data stored under other layouts, name tables and damaged data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/SerializedShaderTestSupport.h"

namespace
{
// Builds expected streamed bytes.
struct ShaderBytes
{
    // Offsets count from the start of this buffer, so padding matches the stream only when the
    // expected record begins at offset 0.
    std::vector<uint8_t> data;
    // Appends the four bytes as they lie in memory, so the expectation is in the host's byte
    // order. The cases that spell 16-bit values out with U8 put the low byte first and so assume a
    // little-endian host.
    ShaderBytes& I32(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
    ShaderBytes& F32(float v)
    {
        int32_t bits;
        // Copies the bit pattern instead of converting the number: 2.0f must appear as its float
        // encoding, not as the integer 2. memcpy does this without breaking the aliasing rules.
        std::memcpy(&bits, &v, 4);
        return I32(bits);
    }
    ShaderBytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // Fills with zeros up to the next multiple of 4 and adds nothing when already there: 5 bytes
    // gain 3, 8 bytes gain none.
    ShaderBytes& Pad()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // A string is its byte count, its characters without a terminator, then padding. "abcde" takes
    // 4 + 5 + 3 = 12 bytes, "abcd" takes 8, and the empty string is just a zero count of 4 bytes.
    ShaderBytes& Str(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Pad();
    }
    // Stands for runs of zero fields or empty lists, where an empty list is a zero count of 4
    // bytes. It does not align, so the caller must give the full number of bytes.
    ShaderBytes& Zeros(int count)
    {
        data.insert(data.end(), static_cast<size_t>(count), 0);
        return *this;
    }
};

// Takes the record by value so that the case tables can pass temporaries.
template<class T>
std::vector<uint8_t> Write(T record)
{
    return WriteRecord(record);
}

// The nodes of a stored tree by dotted path.
struct NodeExpect
{
    const char* path;
    const char* type;
    // The size the tree node declares, -1 where the node has no fixed size, as for strings, arrays
    // and maps.
    int byteSize;
    uint32_t flags; // meta flags that must be set
    int version;
};

// The ASSERT leaves this helper only, not the calling test. The first missing path therefore ends
// the list, and the entries after it go unchecked.
void ExpectNodes(const StoredObject& stored, std::initializer_list<NodeExpect> expects)
{
    for (const NodeExpect& e : expects)
    {
        const TypeTreeCursor node = stored.tree.Root().FindChild(e.path);
        // Has to come before the reads below, which use the node that the path led to.
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
        EXPECT_EQ(node.GetNode().m_ByteSize, e.byteSize) << e.path;
        // Compares just the requested bits. An entry with flags 0 accepts any flags, so it does
        // not show that alignment is absent.
        EXPECT_EQ(node.GetNode().m_MetaFlag & e.flags, e.flags) << e.path;
        EXPECT_EQ(node.GetNode().m_Version, e.version) << e.path;
    }
}
} // namespace

TEST(SerializedShader, StreamedLayouts)
{
    StartShaderRegistries();
    // Built from a value alone, the record has no property name. Its index is -1 and it is
    // streamed under the name "<noninit>".
    SerializedShaderFloatValue constant(2.0f);
    SerializedShaderFloatValue unnamedProperty(1.0f);
    // The empty name is a real property with index 0, different from having no name. It is
    // streamed as an empty string, 12 bytes shorter than "<noninit>".
    unnamedProperty.name = PropertyId("");
    VectorParameter vector;
    vector.m_NameIndex = 7;
    vector.m_Index = 2;
    vector.m_ArraySize = 1;
    vector.m_Type = 3;
    vector.m_Dim = 4;
    MatrixParameter matrix;
    matrix.m_NameIndex = 1;
    matrix.m_RowCount = 3;
    TextureParameter texture;
    texture.m_NameIndex = 2;
    texture.m_SamplerIndex = -1;
    texture.m_MultiSampled = true;
    texture.m_Dim = 5;
    SerializedSubProgram withParams;
    withParams.m_VectorParams = {vector};
    // The two bytes differ so that the expected bytes 2, 1 pin down both the width and the byte
    // order of a keyword index.
    withParams.m_KeywordIndices.push_back(0x0102);
    // The -1 must come out as the single byte 0xFF, which shows that channel fields are signed
    // bytes.
    withParams.m_Channels.m_Channels.push_back(ShaderBindChannel{3, -1});

    struct Case
    {
        const char* what;
        // Runs in the loop below, not when the table is built. The lambdas capturing by reference
        // need their records to live until then.
        std::function<std::vector<uint8_t>()> write;
        std::vector<uint8_t> expected;
    };
    // An empty sub-program is blob index -1, no channels, source map 0, no keyword indices, tier 3
    // and program type 0 padded to 4 bytes, eight empty lists (32 bytes) and requirements 0. With
    // one vector the first list has an entry, so 28 zero bytes remain for the other seven. The
    // binding and UAV cases show that names are left out: "ignored" does not appear, only the
    // numbers do.
    const Case cases[] = {
        {"empty shader", [] { return Write(SerializedShader()); }, ShaderBytes().Zeros(28).data},
        {"strings of 5 and 4", [] { return Write(SerializedShaderDependency{core::string("abcde"), core::string("abcd")}); },
            ShaderBytes().Str("abcde").Str("abcd").data},
        {"constant value", [&] { return Write(constant); }, ShaderBytes().F32(2.0f).Str("<noninit>").data},
        {"value of the empty name", [&] { return Write(unnamedProperty); }, ShaderBytes().F32(1.0f).Str("").data},
        {"empty sub-program", [] { return Write(SerializedSubProgram()); },
            ShaderBytes().I32(-1).I32(0).I32(0).I32(0).U8(3).U8(0).Pad().Zeros(32).I32(0).data},
        {"sub-program with a channel, a keyword index and a vector",
            [&] { return Write(withParams); },
            ShaderBytes().I32(-1).I32(1).U8(3).U8(0xFF).Pad().I32(0).I32(1).U8(2).U8(1).Pad().U8(3).U8(0).Pad()
                .I32(1).I32(7).I32(2).I32(1).U8(3).U8(4).Pad().Zeros(28).I32(0).data},
        {"vector parameter", [&] { return Write(vector); }, ShaderBytes().I32(7).I32(2).I32(1).U8(3).U8(4).Pad().data},
        {"matrix parameter", [&] { return Write(matrix); }, ShaderBytes().I32(1).I32(0).I32(0).U8(0).U8(3).Pad().data},
        {"texture parameter", [&] { return Write(texture); }, ShaderBytes().I32(2).I32(0).I32(-1).U8(1).U8(5).Pad().data},
        {"buffer binding", [] { return Write(BufferBinding{core::string("ignored"), 4, 9}); }, ShaderBytes().I32(4).I32(9).data},
        {"sampler", [] { return Write(SamplerParameter{0xABCD, 6}); }, ShaderBytes().I32(0xABCD).I32(6).data},
        {"UAV", [] { return Write(UAVParameter{core::string(), 1, 2, 3}); }, ShaderBytes().I32(1).I32(2).I32(3).data},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.write(), c.expected) << c.what;

    // The empty shader reads back empty over a full one, consuming its 28 bytes.
    SerializedShader emptyRead = MakeRichShader();
    const std::vector<uint8_t> empty = Write(SerializedShader());
    // StreamRead returns the number of bytes consumed. Reading into a filled shader shows that
    // zero counts clear old contents and do not merely add nothing.
    EXPECT_EQ(StreamRead(empty, emptyRead), 28u);
    EXPECT_TRUE(emptyRead.m_SubShaders.empty() && emptyRead.m_Dependencies.empty() && emptyRead.m_Name.empty());
    EXPECT_FALSE(emptyRead.m_DisableNoSubshadersMessage);
    EXPECT_EQ(Write(emptyRead), empty);

    // The constant reads back as -1, the empty name as property 0.
    SerializedShaderFloatValue read;
    // A name is set first so that the -1 below can only come from the read, not from the record's
    // initial state.
    read.name = PropertyId("_Something");
    StreamRead(Write(constant), read);
    EXPECT_EQ(read.val, 2.0f);
    EXPECT_EQ(read.name.index, -1);
    StreamRead(Write(unnamedProperty), read);
    EXPECT_EQ(read.name.index, 0);

    // A pass's name table: no alignment after the pairs, then the pass kind.
    SerializedPass pass;
    pass.m_Type = 7; // an unknown kind is kept as a number
    // Bit 1 selects m_Programs[1]. Slots without their bit are left out when names are collected,
    // so without it the table would not hold "a".
    pass.m_ProgramMask = 2;
    SerializedSubProgram named;
    VectorParameter a;
    a.m_Name = "a";
    named.m_VectorParams = {a};
    pass.m_Programs[1].m_SubPrograms = {named};
    // The test never calls BuildNameIndices, yet the name table is in the bytes: writing a pass
    // numbers its names first.
    const std::vector<uint8_t> passBytes = WriteRecord(pass);
    // One pair, the key "a" with index 0, then the kind 7: 4 + 8 + 4 + 4 = 20 bytes. Padding after
    // the pairs or a field put before the kind would shift the last number.
    const std::vector<uint8_t> head = ShaderBytes().I32(1).Str("a").I32(0).I32(7).data;
    // std::equal walks the whole expected head, so the written bytes must be at least that long
    // before it runs.
    ASSERT_GE(passBytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), passBytes.begin()));
    SerializedPass passRead;
    EXPECT_EQ(StreamRead(passBytes, passRead), passBytes.size());
    EXPECT_EQ(passRead.m_Type, 7);
    // The stream holds just the vector's index. The name returns because reading a pass looks the
    // index up in the table read before it.
    EXPECT_EQ(passRead.m_Programs[1].m_SubPrograms.at(0).m_VectorParams.at(0).m_Name, "a");

    // Every render target's blend state is moved, separate blending or not; the streamed
    // reader never swaps, whatever the flags say.
    SerializedShaderState state;
    state.rtBlend[5].srcBlend.val = 7.0f;
    state.rtBlend[7].colMask.val = 3.0f;
    SerializedShaderState stateRead;
    StreamRead(WriteRecord(state), stateRead, kTransferSwapBytes);
    EXPECT_EQ(stateRead.rtBlend[5].srcBlend.val, 7.0f);
    EXPECT_EQ(stateRead.rtBlend[7].colMask.val, 3.0f);
    // Separate blending stayed off in the source, yet targets 5 and 7 came back. The flag must not
    // decide how many blend states are streamed, or old and new bytes would stop lining up.
    EXPECT_FALSE(stateRead.rtSeparateBlend);
    EXPECT_EQ(stateRead.fogMode, -1);
}

TEST(SerializedShader, MinimalStreamedSizesAreLowerBounds)
{
    StartShaderRegistries();
    // Counts are checked against these sizes, so a record can never take fewer bytes.
    struct Case
    {
        const char* what;
        size_t declared;
        size_t written;
    };
    // Each default record must match its constant exactly, which is stricter than a lower bound. A
    // sub-program, for example, takes 5 * 4 + 32 + 4 = 56 bytes. A new streamed field changes the
    // written size and so needs the constant changed too; a constant that is too large would make
    // valid counts be refused.
    const Case cases[] = {
        {"sub-program", SerializedSubProgram::kMinimalStreamedByteSize, Write(SerializedSubProgram()).size()},
        {"vector", VectorParameter::kMinimalStreamedByteSize, Write(VectorParameter()).size()},
        {"structure", StructParameter::kMinimalStreamedByteSize, Write(StructParameter()).size()},
        {"constant buffer", ConstantBuffer::kMinimalStreamedByteSize, Write(ConstantBuffer()).size()},
        {"property", SerializedProperty::kMinimalStreamedByteSize, Write(SerializedProperty()).size()},
        {"subshader", SerializedSubShader::kMinimalStreamedByteSize, Write(SerializedSubShader()).size()},
        {"dependency", SerializedShaderDependency::kMinimalStreamedByteSize, Write(SerializedShaderDependency()).size()},
        {"channel", ShaderBindChannel::kMinimalStreamedByteSize, Write(ShaderBindChannel()).size()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.declared, c.written) << c.what;
    // A new pass's value records name "<noninit>", 12 bytes more than the empty name each: the
    // blend states, depth to alpha-to-mask, stencil operations, masks and reference, fog, and
    // the fog colour's four values and its own name.
    const size_t names = 8 * 7 + 7 + 3 * 4 + 3 + 3 + 5;
    // "<noninit>" takes 4 + 9 + 3 = 16 bytes and an empty name 4, hence the 12. The sum above is
    // 86 names, so a new pass is 1032 bytes larger than the minimum. The minimum has to assume
    // empty names, since stored data may hold them.
    EXPECT_EQ(SerializedPass::kMinimalStreamedByteSize + names * 12, Write(SerializedPass()).size());
}

TEST(SerializedShader, RoundTripsInBothReaders)
{
    StartShaderRegistries();
    SerializedShader shader = MakeRichShader();
    const StoredObject stored = Store(shader);
    const std::vector<uint8_t> written = WriteRecord(shader);
    // Equal bytes let one buffer serve both readers. They also show that writing the same shader a
    // second time changes nothing.
    ASSERT_EQ(written, stored.bytes);
    // Kind 0 reads by position alone; kind 1 goes through the stored type tree and matches fields
    // to it.
    for (int kind = 0; kind < 2; ++kind)
    {
        SerializedShader read;
        if (kind == 0)
            EXPECT_EQ(StreamRead(stored.bytes, read), stored.bytes.size());
        else
            CheckedRead(stored.tree, stored.bytes, read);
        // Writing again gives the same bytes: names, keyword sets, tags and values came back.
        EXPECT_EQ(WriteRecord(read), written) << kind;
        const SerializedSubProgram& program = read.m_SubShaders.at(0).m_Passes.at(0).m_Programs[1].m_SubPrograms.at(1);
        // The name sits three levels down, in a matrix of a structure of a constant buffer, so
        // resolving names must descend through each level.
        EXPECT_EQ(program.m_ConstantBuffers.at(0).m_StructParams.at(0).m_MatrixMembers.at(0).m_Name, "_WStructMatrix") << kind;
        EXPECT_TRUE(program.m_KeywordSet.IsEnabled(kKeywordShadowsScreen)) << kind;
        // This keyword is looked up by name, not by a fixed constant, because its index depends on
        // when it was registered.
        EXPECT_TRUE(program.m_KeywordSet.IsEnabled(GetShaderKeywordIndex("RICH_SHADER_KEYWORD"))) << kind;
        EXPECT_EQ(program.m_Channels.m_Channels[1].source, -2) << kind;
        EXPECT_EQ(program.m_VectorParams.capacity(), 1u) << kind; // read vectors carry no spare room
        const SerializedShaderState& state = read.m_SubShaders[0].m_Passes[0].m_State;
        EXPECT_STREQ(state.rtBlend[3].destBlend.name.GetName(), "_DstBlend") << kind;
        EXPECT_EQ(state.m_Tags.tags.at(g_BuiltinShaderTags.lightMode), GetShaderTagID("FORWARDBASE")) << kind;
        // Tag IDs ignore case, so the upper-case key and the lower-case value match however the
        // stored text was written.
        EXPECT_EQ(read.m_SubShaders[0].m_Passes[1].m_Tags.tags.at(GetShaderTagID("QUEUE")), GetShaderTagID("transparent")) << kind;
        EXPECT_EQ(read.m_PropInfo.m_Props.at(0).m_Attributes.at(1), "Header(Colours)") << kind;
    }
}

// The streamed reader takes short cuts where a run of constant render-state values, an empty
// list or a "<noninit>" name lies whole in the block it holds; every block size, with values and
// names cut at every place, reads the same.
TEST(SerializedShader, TheStreamedReadIsTheSameThroughAnyBlockSize)
{
    StartShaderRegistries();
    SerializedShader shader = MakeRichShader();
    // A name of the length of "<noninit>" that is not it, and a sub-program with nothing but
    // its blob index, tier, program type and requirements.
    shader.m_SubShaders[0].m_Passes[0].m_State.culling.name = PropertyId("<noninix>");
    // Such a sub-program streams the five values set below and otherwise zero counts, which makes
    // it the shape that the short cut for empty lists can take. The values are all different, so
    // fields read in the wrong order would show.
    SerializedSubProgram bare(SerializedSubProgram::ForReading{});
    bare.m_BlobIndex = 7;
    bare.m_Channels.m_SourceMap = 0x30;
    // A negative tier shows that the short cut, like the ordinary path, reads this byte as signed.
    bare.m_ShaderHardwareTier = -2;
    bare.m_GpuProgramType = 9;
    bare.m_ShaderRequirements = 0x81;
    shader.m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms.push_back(bare);
    // The same with 1, 2 and 3 keywords (their indices padded to 4 bytes or not), and with 33,
    // more than the short cut takes.
    const int keywordCounts[] = {1, 2, 3, 33};
    std::vector<ShaderKeywordSet> keywordSets;
    for (int count : keywordCounts)
    {
        // Two bytes per index give 2 + 2 padding for one keyword, 4 without padding for two, 6 + 2
        // for three and 66 + 2 for thirty-three. A short cut that forgot the padding would misread
        // the tier that follows.
        SerializedSubProgram withKeywords = bare;
        for (int k = 0; k < count; ++k)
            withKeywords.m_KeywordSet.Enable(GetShaderKeywordIndex(("BARE_KEYWORD_" + std::to_string(k)).c_str()));
        // Keeps the expected set outside the shader, so the comparison does not depend on anything
        // that writing does to the records.
        keywordSets.push_back(withKeywords.m_KeywordSet);
        shader.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms.push_back(withKeywords);
    }
    const std::vector<uint8_t> written = WriteRecord(shader);
    // A "<noninit>" name takes 16 bytes with its count and padding, so blocks of 4, 8 and 12 can
    // never hold one whole and force the ordinary path. Larger blocks mix both paths, depending on
    // where each block ends. The reader must consume the same total either way.
    for (size_t block : {4, 8, 12, 20, 28, 64, 100, 256, 7168})
    {
        SerializedShader read;
        EXPECT_EQ(StreamRead(written, read, 0, block), written.size()) << block;
        EXPECT_EQ(WriteRecord(read), written) << block;
        // This name has the same 9 characters up to the last. A short cut that compared the length
        // or just part of the text would turn it into the nameless constant.
        EXPECT_STREQ(read.m_SubShaders.at(0).m_Passes.at(0).m_State.culling.name.GetName(), "<noninix>") << block;
        EXPECT_EQ(read.m_SubShaders[0].m_Passes[1].m_State.zTest.name.index, -1) << block;
        const SerializedSubProgram& readBare = read.m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms.back();
        EXPECT_EQ(readBare.m_ShaderHardwareTier, -2) << block;
        EXPECT_EQ(readBare.m_ShaderRequirements, 0x81u) << block;
        const std::vector<SerializedSubProgram>& fragments = read.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms;
        // Guards the unsigned subtraction below, which would wrap round if fewer sub-programs had
        // come back.
        ASSERT_GE(fragments.size(), keywordSets.size()) << block;
        for (size_t i = 0; i < keywordSets.size(); ++i)
        {
            // The added sub-programs were appended after those the shader already had, so they are
            // found from the end: with four sets, i = 0 is the fourth from last.
            const SerializedSubProgram& readKeywords = fragments[fragments.size() - keywordSets.size() + i];
            EXPECT_TRUE(readKeywords.m_KeywordSet == keywordSets[i]) << block << " " << keywordCounts[i];
            EXPECT_EQ(readKeywords.m_KeywordIndices.size(), static_cast<size_t>(keywordCounts[i])) << block;
            EXPECT_EQ(readKeywords.m_BlobIndex, 7u) << block;
            EXPECT_EQ(readKeywords.m_GpuProgramType, 9) << block;
            EXPECT_EQ(readKeywords.m_ShaderRequirements, 0x81u) << block;
        }
    }
}

TEST(SerializedShader, TypeTreeNodes)
{
    StartShaderRegistries();
    SerializedShader shader = MakeRichShader();
    const StoredObject stored = Store(shader);
    const uint32_t align = kMetaAlignAfter;
    // "Array.data" is the node describing an array's element. A path names the element's layout,
    // so no index appears in it.
    const std::string pass = "m_SubShaders.Array.data.m_Passes.Array.data";
    const std::string state = pass + ".m_State";
    const std::string sub = pass + ".progVertex.m_SubPrograms.Array.data";
    const std::string tag = state + ".m_Tags.tags";
    // Sizes count the fields without padding: a VectorParameter is 3 * 4 + 2 * 1 = 14 here
    // although it takes 16 bytes in the stream, and its child-aligns flag records the difference.
    // The state and the sub-program are version 2, which is what sets them apart from the version
    // 1 fixtures below. The c_str() pointers come from temporaries that live until this call ends,
    // so the expectations must not be kept beyond it.
    ExpectNodes(stored, {
        {"m_PropInfo.m_Props", "vector", -1, kMetaChildAligns, 1},
        {"m_PropInfo.m_Props.Array", "Array", -1, align, 1},
        {"m_PropInfo.m_Props.Array.data.m_Name.Array", "Array", -1, align | kMetaInternalField, 1},
        {"m_PropInfo.m_Props.Array.data.m_DefValue[2]", "float", 4, 0, 1},
        {"m_PropInfo.m_Props.Array.data.m_DefTexture.m_TexDim", "int", 4, 0, 1},
        {"m_DisableNoSubshadersMessage", "bool", 1, align, 1},
        {(pass + ".m_NameIndices").c_str(), "map", -1, 0, 1},
        {(pass + ".m_NameIndices.Array.data").c_str(), "pair", -1, 0, 1},
        {(pass + ".m_NameIndices.Array.data.second").c_str(), "int", 4, 0, 1},
        {(pass + ".m_HasInstancingVariant").c_str(), "bool", 1, align, 1},
        {(pass + ".m_ProgramMask").c_str(), "unsigned int", 4, 0, 1},
        {tag.c_str(), "map", -1, 0, 1},
        {(tag + ".Array.data.second").c_str(), "string", -1, 0, 1},
        {state.c_str(), "SerializedShaderState", -1, 0, 2},
        {(state + ".rtBlend7.colMask.val").c_str(), "float", 4, 0, 1},
        {(state + ".rtSeparateBlend").c_str(), "bool", 1, align, 1},
        {(state + ".lighting").c_str(), "bool", 1, align, 1},
        {(state + ".fogColor.name").c_str(), "string", -1, 0, 1},
        {(state + ".fogMode").c_str(), "int", 4, 0, 1},
        {sub.c_str(), "SerializedSubProgram", -1, 0, 2},
        {(sub + ".m_BlobIndex").c_str(), "unsigned int", 4, 0, 1},
        {(sub + ".m_Channels.m_Channels").c_str(), "vector", -1, align, 1},
        {(sub + ".m_Channels.m_Channels.Array.data").c_str(), "ShaderBindChannel", 2, 0, 1},
        {(sub + ".m_Channels.m_Channels.Array.data.target").c_str(), "SInt8", 1, 0, 1},
        {(sub + ".m_KeywordIndices.Array").c_str(), "Array", -1, align, 1},
        {(sub + ".m_KeywordIndices.Array.data").c_str(), "UInt16", 2, 0, 1},
        {(sub + ".m_GpuProgramType").c_str(), "SInt8", 1, align, 1},
        {(sub + ".m_VectorParams.Array.data").c_str(), "VectorParameter", 14, kMetaChildAligns, 1},
        {(sub + ".m_VectorParams.Array.data.m_Dim").c_str(), "SInt8", 1, align, 1},
        {(sub + ".m_TextureParams.Array.data.m_MultiSampled").c_str(), "bool", 1, 0, 1},
        {(sub + ".m_ConstantBuffers.Array.data.m_StructParams.Array.data.m_StructSize").c_str(), "int", 4, 0, 1},
        {(sub + ".m_UAVParams.Array.data").c_str(), "UAVParameter", 12, 0, 1},
        {(sub + ".m_Samplers.Array.data.sampler").c_str(), "unsigned int", 4, 0, 1},
        {(sub + ".m_ShaderRequirements").c_str(), "int", 4, 0, 1},
    });
    // Fields of a sub-program in stored order.
    const TypeTreeCursor program = stored.tree.Root().FindChild(sub.c_str());
    std::vector<std::string> order;
    // Walks the direct children only. Their order is part of the format, because the streamed
    // reader has no names to go by: swapping two fields would break data already written even
    // though the tree reader could still match them.
    for (TypeTreeCursor child = program.Children(); !child.IsNull(); child = child.Next())
        order.push_back(child.Name());
    EXPECT_EQ(order, (std::vector<std::string>{"m_BlobIndex", "m_Channels", "m_KeywordIndices", "m_ShaderHardwareTier", "m_GpuProgramType",
                         "m_VectorParams", "m_MatrixParams", "m_TextureParams", "m_BufferParams", "m_ConstantBuffers",
                         "m_ConstantBufferBindings", "m_UAVParams", "m_Samplers", "m_ShaderRequirements"}));
}

namespace
{
// A property stored before it had a description.
struct PropertyWithoutDescription
{
    core::string m_Name{"_Glossiness"};
    std::vector<core::string> m_Attributes{core::string("Range")};
    int32_t m_Type = 2;
    uint32_t m_Flags = 32;
    float m_DefValue[4] = {0.5f, 0, 0, 0};
    // Reports the current record's type name, so the stored tree looks like an older layout of the
    // same type and not like another type.
    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_Name, "m_Name");
        SerializedShaderTransfer::TransferAlignedArray(t, m_Attributes, "m_Attributes");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_Flags, "m_Flags");
        // Stores the first of the four values. The other three have no node in the tree, so the
        // reader has nothing to put there.
        t.Transfer(m_DefValue[0], "m_DefValue[0]");
    }
};

// A sub-program stored without a tier or requirements, with one-byte fields that sign-extend.
struct SubProgramWithoutTier
{
    // Four different bytes, so a missing or doubled swap gives another number.
    uint32_t m_BlobIndex = 0x01020304;
    dynamic_array<UInt16> m_KeywordIndices{kMemTest};
    // Stored as the byte 0x80. A reader that widened it without its sign would give 128.
    SInt8 m_GpuProgramType = -128;
    std::vector<TextureParameter> m_TextureParams;
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(m_BlobIndex, "m_BlobIndex");
        SerializedShaderTransfer::TransferAlignedArray(t, m_KeywordIndices, "m_KeywordIndices");
        t.Transfer(m_GpuProgramType, "m_GpuProgramType");
        // The program type is one byte, so the array count that follows needs three bytes of
        // padding to start on a multiple of 4.
        t.Align();
        SerializedShaderTransfer::TransferAlignedArray(t, m_TextureParams, "m_TextureParams");
    }
};

// A render state of version 1: one blend state in the state itself.
struct StateVersion1
{
    core::string m_Name{"OLD"};
    SerializedShaderFloatValue srcBlend{5.0f};
    SerializedShaderFloatValue colMask{7.0f};
    // Deliberately true: the reader is expected to end with false for a version 1 state, so the
    // stored value must differ from that result.
    bool rtSeparateBlend = true;
    SerializedShaderFloatValue zTest{4.0f};
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(rtSeparateBlend, "rtSeparateBlend");
        t.Align();
        // The blend values lie directly in the state, where version 2 has rtBlend records. The
        // reader has to move them and cannot find them by their new path.
        t.Transfer(srcBlend, "srcBlend");
        t.Transfer(colMask, "colMask");
        t.Transfer(zTest, "zTest");
    }
};

// Pairs stored with repeated keys, in the stored shape of a string map.
template<class TValue>
struct StoredPairs
{
    const char* field;
    // A vector of pairs, since a map could not hold the repeated keys that these fixtures need to
    // store.
    std::vector<std::pair<core::string, TValue>> pairs;
    template<class T>
    void Transfer(T& t)
    {
        // The field name is used during the transfer, so it must be set before the record is
        // stored; it has no default.
        SerializedShaderTransfer::TransferStringKeyedPairs(t, pairs, field);
    }
};
struct StoredTagPairs : StoredPairs<core::string>
{
    static const char* GetTypeString() { return "SerializedTagMap"; }
};
struct StoredNamePairs : StoredPairs<int32_t>
{
    static const char* GetTypeString() { return "SerializedPass"; }
};

// Puts a program below a root record, so that its array can be stored and read without a whole
// pass around it.
struct ProgramHolder
{
    SerializedProgram program;
    static const char* GetTypeString() { return "ProgramHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(program, "program"); }
};
} // namespace

TEST(SerializedShader, ConvertingReaderFixtures)
{
    StartShaderRegistries();
    {
        PropertyWithoutDescription old;
        const StoredObject stored = Store(old);
        SerializedProperty read;
        // Set before reading, as is the second default value below: fields missing from the stored
        // tree must keep what the object held, not be reset.
        read.m_Description = "kept";
        read.m_DefValue[1] = 9.0f;
        CheckedRead(stored.tree, stored.bytes, read);
        EXPECT_EQ(read.m_Name, "_Glossiness");
        EXPECT_EQ(read.m_Description, "kept");
        EXPECT_EQ(read.m_Attributes.at(0), "Range");
        EXPECT_EQ(read.m_Flags, 32u);
        EXPECT_EQ(read.m_DefValue[0], 0.5f);
        EXPECT_EQ(read.m_DefValue[1], 9.0f);
    }
    {
        // Missing tier and requirements keep the defaults; the byte swap reverses 2- and 4-byte
        // fields only.
        SubProgramWithoutTier old;
        old.m_KeywordIndices.push_back(0x0102);
        old.m_KeywordIndices.push_back(0x0304);
        TextureParameter texture;
        texture.m_NameIndex = 0x11223344;
        texture.m_MultiSampled = true;
        // A negative one-byte value next to a bool: both must pass through the swapped read
        // unchanged, while the 4-byte name index beside them is reversed.
        texture.m_Dim = -3;
        old.m_TextureParams = {texture};
        const StoredObject stored = Store(old);
        const std::vector<uint8_t> swapped = SwapStoredBytes(stored);
        // Without a real difference the second round below would repeat the first and prove
        // nothing about swapping.
        ASSERT_NE(swapped, stored.bytes);
        for (int pass = 0; pass < 2; ++pass)
        {
            SerializedSubProgram read;
            if (pass == 0)
                CheckedRead(stored.tree, stored.bytes, read);
            else
                CheckedRead(stored.tree, swapped, read, kTransferSwapBytes);
            EXPECT_EQ(read.m_ShaderHardwareTier, 3) << pass;
            EXPECT_EQ(read.m_ShaderRequirements, 0u) << pass;
            EXPECT_EQ(read.m_BlobIndex, 0x01020304u) << pass;
            EXPECT_EQ(read.m_GpuProgramType, -128) << pass;
            ASSERT_EQ(read.m_KeywordIndices.size(), 2u) << pass;
            EXPECT_EQ(read.m_KeywordIndices[1], 0x0304) << pass;
            ASSERT_EQ(read.m_TextureParams.size(), 1u) << pass;
            EXPECT_EQ(read.m_TextureParams[0].m_NameIndex, 0x11223344) << pass;
            EXPECT_TRUE(read.m_TextureParams[0].m_MultiSampled) << pass;
            EXPECT_EQ(read.m_TextureParams[0].m_Dim, -3) << pass;
        }
    }
    {
        StateVersion1 old;
        const StoredObject stored = Store(old);
        SerializedShaderState read;
        CheckedRead(stored.tree, stored.bytes, read);
        EXPECT_EQ(read.m_Name, "OLD");
        // The single old blend state becomes render target 0. Its destBlend was not stored and
        // stays at the default 0.
        EXPECT_EQ(read.rtBlend[0].srcBlend.val, 5.0f);
        EXPECT_EQ(read.rtBlend[0].colMask.val, 7.0f);
        EXPECT_EQ(read.rtBlend[0].destBlend.val, 0.0f);
        EXPECT_FALSE(read.rtSeparateBlend);
        // Targets 1 and up keep the defaults, source blend 1 and colour mask 15. The old values 5
        // and 7 must not be spread over them.
        for (int i = 1; i < kSerializedRenderTargetCount; ++i)
        {
            EXPECT_EQ(read.rtBlend[i].srcBlend.val, 1.0f) << i;
            EXPECT_EQ(read.rtBlend[i].colMask.val, 15.0f) << i;
        }
        EXPECT_EQ(read.zTest.val, 4.0f);
        // Fields the old state lacks keep their defaults.
        EXPECT_EQ(read.fogColor.x.val, 0.0f);
        EXPECT_EQ(read.fogColor.name.index, -1);
        EXPECT_EQ(read.gpuProgramID, -1);
    }
    {
        // Repeated tag names keep their first value; names that differ only in case are one
        // tag, whose value comes from the later name in byte order ("QUEUE" < "Queue").
        StoredTagPairs stored;
        stored.field = "tags";
        // The second "Queue" is dropped, leaving "Queue" with Transparent and "QUEUE" with
        // Overlay. Both are the same tag, and as 'U' sorts before 'u' in byte order, "Queue" is
        // applied last and Transparent wins. With RenderType that makes two tags from four pairs.
        stored.pairs = {{core::string("Queue"), core::string("Transparent")}, {core::string("Queue"), core::string("Geometry")},
            {core::string("QUEUE"), core::string("Overlay")}, {core::string("RenderType"), core::string("Opaque")}};
        const StoredObject object = Store(stored);
        for (int kind = 0; kind < 2; ++kind)
        {
            SerializedTagMap read;
            if (kind == 0)
                StreamRead(object.bytes, read);
            else
                CheckedRead(object.tree, object.bytes, read);
            EXPECT_EQ(read.tags.size(), 2u) << kind;
            EXPECT_EQ(read.tags.at(g_BuiltinShaderTags.queue), GetShaderTagID("transparent")) << kind;
            EXPECT_EQ(read.tags.at(g_BuiltinShaderTags.renderType), GetShaderTagID("Opaque")) << kind;
        }
    }
    {
        // Repeated name-table keys keep the first pair.
        StoredNamePairs stored;
        stored.field = "m_NameIndices";
        // The second "a" is dropped with its 5, so the table becomes a = 3 and b = 1.
        stored.pairs = {{core::string("a"), 3}, {core::string("a"), 5}, {core::string("b"), 1}};
        const StoredObject object = Store(stored);
        for (int kind = 0; kind < 2; ++kind)
        {
            SerializedPass read;
            // An entry from before the read, which must be gone afterwards: the stored table
            // replaces the old one and is not merged into it.
            read.m_NameIndices[core::string("old")] = 1;
            // Reading the pass's later fields runs past the end of these bytes and is reported.
            // The capture takes those messages, and the table read before them must still be
            // right.
            LogCapture log; // the stream holds only the name table
            if (kind == 0)
                StreamRead(object.bytes, read);
            else
                CheckedRead(object.tree, object.bytes, read);
            EXPECT_EQ(read.m_NameIndices, (SerializedNameIndices{{core::string("a"), 3}, {core::string("b"), 1}})) << kind;
        }
    }
    {
        // A stored count smaller than the array shrinks it exactly.
        ProgramHolder one;
        one.program.m_SubPrograms.resize(1);
        one.program.m_SubPrograms[0].m_BlobIndex = 8;
        const StoredObject stored = Store(one);
        for (int kind = 0; kind < 2; ++kind)
        {
            ProgramHolder read;
            // Starts with more elements than are stored, so the read has to remove two. The
            // capacity check below then shows that their memory is not kept as spare room.
            read.program.m_SubPrograms.resize(3);
            if (kind == 0)
                StreamRead(stored.bytes, read);
            else
                CheckedRead(stored.tree, stored.bytes, read);
            EXPECT_EQ(read.program.m_SubPrograms.size(), 1u) << kind;
            EXPECT_EQ(read.program.m_SubPrograms.capacity(), 1u) << kind;
            EXPECT_EQ(read.program.m_SubPrograms[0].m_BlobIndex, 8u) << kind;
        }
    }
}

TEST(SerializedPass, NameIndicesFollowTheBuildOrder)
{
    StartShaderRegistries();
    SerializedPass pass;
    // Slots 1 and 2 take part. Slot 3 is filled further down but has no bit here, so it serves as
    // the control.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram first = MakeRichSubProgram("_N");
    first.m_VectorParams[0].m_NameIndex = 40; // whatever it held before
    SerializedSubProgram second;
    VectorParameter reused;
    reused.m_Name = "_NVector"; // same name, same index
    VectorParameter empty;      // the empty name is indexed like any other
    second.m_VectorParams = {reused, empty};
    second.m_KeywordSet.Enable(kKeywordFogLinear);
    pass.m_Programs[1].m_SubPrograms = {first};
    pass.m_Programs[2].m_SubPrograms = {second};
    SerializedSubProgram unmasked = MakeRichSubProgram("_U");
    unmasked.m_VectorParams[0].m_NameIndex = 99;
    pass.m_Programs[3].m_SubPrograms = {unmasked};

    pass.BuildNameIndices();
    // Parameters first, then keywords in keyword-index order (SHADOWS_SCREEN is 6, the other new);
    // the bindings reuse the constant buffer's name, the second program its vector's.
    const char* order[] = {"_NVector", "_NMatrix", "_NTexture", "_NUAV", "_NCB", "_NCBVector", "_NCBMatrix", "_NStruct",
        "_NStructVector", "_NStructMatrix", "_NBuffer", "SHADOWS_SCREEN", "RICH_SHADER_KEYWORD", "", "FOG_LINEAR"};
    // Fifteen names in total. The exact size also shows that the repeated "_NVector" took no
    // second index and that none of the "_U" names of the unmasked slot got in.
    ASSERT_EQ(pass.m_NameIndices.size(), std::size(order));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(order)); ++i)
        EXPECT_EQ(pass.m_NameIndices.at(core::string(order[i])), i) << order[i];
    const SerializedSubProgram& built = pass.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ(built.m_VectorParams[0].m_NameIndex, 0);
    // The binding shares the entry "_NCB" with the constant buffer. Equal names get one index no
    // matter which kind of record holds them.
    EXPECT_EQ(built.m_ConstantBufferBindings[0].m_NameIndex, 4);
    EXPECT_EQ(built.m_ConstantBuffers[0].m_StructParams[0].m_MatrixMembers[0].m_NameIndex, 9);
    EXPECT_EQ(built.m_BufferParams[0].m_NameIndex, 10);
    EXPECT_EQ(pass.m_Programs[2].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(pass.m_Programs[2].m_SubPrograms[0].m_VectorParams[1].m_NameIndex, 13);
    // This is the position of "FOG_LINEAR" in the pass's table, not its index in the global
    // keyword table. Stored data therefore does not depend on the order in which keywords are
    // registered.
    EXPECT_EQ(pass.m_Programs[2].m_SubPrograms[0].m_KeywordIndices[0], 14);
    EXPECT_EQ(pass.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, 99);

    // Reading: masked slots get their names and keyword sets back; the unmasked slot's
    // records are neither renumbered nor named.
    SerializedPass read;
    StreamRead(WriteRecord(pass), read);
    EXPECT_EQ(read.m_Programs[1].m_SubPrograms[0].m_ConstantBuffers[0].m_Name, "_NCB");
    EXPECT_EQ(read.m_Programs[2].m_SubPrograms[0].m_KeywordSet, pass.m_Programs[2].m_SubPrograms[0].m_KeywordSet);
    EXPECT_EQ(read.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, 99);
    // The name is not streamed with the vector, so a slot that is not resolved has just its number
    // left.
    EXPECT_EQ(read.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_Name, "");
    EXPECT_TRUE(read.m_Programs[3].m_SubPrograms[0].m_KeywordSet.IsEmpty());

    // Resolving ignores indices the table lacks; a keyword first met joins the keyword table;
    // of two names with one index the first in name order wins.
    SerializedPass resolve;
    resolve.m_ProgramMask = 2;
    // Index 0 is a keyword and index 1 has two names. The map is ordered, so "_Named" is met
    // before "_Other" and is the one that is used.
    resolve.m_NameIndices = {{core::string("KEYWORD_FIRST_MET_IN_DATA"), 0}, {core::string("_Named"), 1}, {core::string("_Other"), 1}};
    SerializedSubProgram program;
    VectorParameter known, unknown, none;
    known.m_NameIndex = 1;
    // The table ends at index 1, so 7 finds nothing and the old name must stay. The third vector
    // keeps its default index, which the table does not hold either.
    unknown.m_NameIndex = 7;
    unknown.m_Name = "kept";
    none.m_Name = "also kept";
    program.m_VectorParams = {known, unknown, none};
    program.m_KeywordIndices.push_back(0);
    // Has no entry in the table and must be skipped, leaving one keyword in the set instead of
    // two.
    program.m_KeywordIndices.push_back(9);
    resolve.m_Programs[1].m_SubPrograms = {program};
    // Taken before resolving, since resolving is what registers the keyword. The +1 below needs a
    // name that nothing has registered earlier in the run.
    const int keywordsBefore = GetShaderKeywordTable()->GetCount();
    resolve.ResolveNameIndices();
    const SerializedSubProgram& resolved = resolve.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ(resolved.m_VectorParams[0].m_Name, "_Named");
    EXPECT_EQ(resolved.m_VectorParams[1].m_Name, "kept");
    EXPECT_EQ(resolved.m_VectorParams[2].m_Name, "also kept");
    // Checked before GetShaderKeywordIndex is called with the name, because that lookup can
    // register a keyword itself and would hide a failure to do so while resolving. One more entry
    // also shows that "_Named" and "_Other" were not taken for keywords.
    EXPECT_EQ(GetShaderKeywordTable()->GetCount(), keywordsBefore + 1);
    EXPECT_EQ(resolved.m_KeywordSet.Count(), 1);
    EXPECT_TRUE(resolved.m_KeywordSet.IsEnabled(GetShaderKeywordIndex("KEYWORD_FIRST_MET_IN_DATA")));
}

TEST(SerializedShader, DamagedDataGivesDefinedResults)
{
    StartShaderRegistries();
    SerializedShader shader = MakeRichShader();
    const std::vector<uint8_t> bytes = WriteRecord(shader);
    {
        // Every cut-short stream reads partly, reports the file, and stops at its end.
        LogCapture log;
        // Steps of 7 give lengths with the remainders 0, 3, 2 and 1 against 4 in turn, so cuts
        // fall inside values and padding as well as between fields. The full length is never
        // reached, so each round is really short.
        for (size_t length = 0; length < bytes.size(); length += 7)
        {
            // The counts below are per length, so messages from the round before must not remain.
            log.Clear();
            // A copy of its own size, so the reader is given exactly the shortened data and not a
            // view into the complete bytes.
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
            SerializedShader read;
            // The position may stop before the end, when a value does not fit, but must never pass
            // it.
            EXPECT_LE(StreamRead(prefix, read), length);
            // The first failing read reports (the reader checks file and range apart); later reads are silent.
            EXPECT_GE(log.CountContaining("[Position out of bounds!]"), 1u) << length;
            EXPECT_LE(log.Entries().size(), 2u) << length;
        }
    }
    {
        // A count the remaining bytes cannot hold is refused before anything is made.
        const int32_t huge = 0x00FFFFFF;
        SerializedShader emptyShader;
        std::vector<uint8_t> empty = WriteRecord(emptyShader);
        // Bytes 0 to 3 are the property count and 4 to 7 the subshader count. After it 20 of the
        // 28 bytes remain, far too few for 16777215 subshaders.
        std::memcpy(empty.data() + 4, &huge, 4); // the subshader count
        LogCapture log;
        SerializedShader read;
        StreamRead(empty, read);
        EXPECT_TRUE(read.m_SubShaders.empty());
        // An empty vector alone could have been grown and cleared again. Zero capacity shows that
        // no memory was set aside for the false count.
        EXPECT_EQ(read.m_SubShaders.capacity(), 0u);
        EXPECT_GE(log.CountContaining("[Position out of bounds!]"), 1u);
    }
}
