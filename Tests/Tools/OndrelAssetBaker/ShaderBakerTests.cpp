// The asset baker: a description becomes the parsed form, the program-data entries and the stored
// slices it says, which the engine reads back (only the running platform's slice) and builds on
// the recording device as every renderer of this player; faulty descriptions and texts name their
// file and line; the primitive meshes are exact and read back through their stored form; the
// built-in resources file holds the table's entries the baker has content for.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Masking/UiShaderProperties.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgramEntry.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"
#include "Tools/OndrelAssetBaker/BuiltinResources.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

namespace ShaderBakerTestsDetail
{
// The folder lies in the source tree, so these tests bake the player's own built-in texts. Editing
// Standard300.glsl or Standard.metal there can therefore change the block sizes, offsets and
// bindings expected further down.
std::string ShaderFolder()
{
    return TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders");
}

// Reads four bytes at a byte offset in the host's byte order. The copy through memcpy lets the
// offset be unaligned. Nothing checks the range, so callers must first know that at + 4 lies
// within the vector.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A folder with the Standard shader's texts beside a description of two passes and two variants.
struct DescribedShaderFolder
{
    // The program lines of a description name their texts without a folder, so the three Standard
    // texts are written next to Lit.shader, where the baker finds them. A case that needs another
    // text adds it through the folder member before baking.
    explicit DescribedShaderFolder(const std::string& description)
    {
        for (const char* name : {"Standard100.glsl", "Standard300.glsl", "Standard.metal"})
            folder.Write(name, ReadSource(name));
        folder.Write("Lit.shader", description);
    }
    // Binary mode keeps the bytes, and so the line ends, as they are in the source. A file that
    // can't be opened gives an empty string here, not an error; the fault then shows up only when
    // the baker works on the empty text.
    static std::string ReadSource(const char* name)
    {
        std::ifstream in(ShaderFolder() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Path() const { return folder / "Lit.shader"; }
    // As a member it is constructed before the constructor's body writes into it. The
    // description's path points into it, so the struct must stay alive until the bake has
    // finished.
    TemporaryFolder folder;
};

// A pass needs all three platforms. The GL texts hold both stages in one file, while the Metal
// line also names the vertex and the fragment function. These are exactly three lines, which the
// line numbers expected in the fault cases count on.
constexpr const char* kPrograms = "    program gles2 Standard100.glsl\n"
                                  "    program gles3 Standard300.glsl\n"
                                  "    program metal Standard.metal vert frag\n";

// The first pass has two variants and the second has none, which counts as one. With a vertex and
// a fragment entry for each, a platform gets 2 * 2 + 1 * 2 = 6 entries; the indices checked below
// follow from that. Adding a variant or a pass moves them.
const std::string kDescription = std::string("shader Tests/Lit\n"
                                             "property _Color Color \"Tint\" 1 0.5 0.25 1\n"
                                             "property _ZWrite Float \"Depth write\" 1\n"
                                             "property _Shine Range \"Shine\" 0.5 0 2\n"
                                             "property _MainTex 2D \"Albedo\" gray\n"
                                             "subshader\n"
                                             "  lod 250\n"
                                             "  tag RenderType Opaque\n"
                                             "  pass FORWARD\n"
                                             "    tag LightMode ForwardBase\n"
                                             "    ztest less\n"
                                             "    zwrite [_ZWrite]\n"
                                             "    cull front\n"
                                             "    blend srcalpha oneminussrcalpha\n"
                                             "    colormask RGB\n") +
    kPrograms +
    "    variant SHINY\n"
    "    variant MATTE\n"
    "  pass MARK\n"
    "    stencil 3 255 15 equal replace keep keep\n" +
    kPrograms;

using ShaderBakerTest = ShaderPassTesting::ShaderDeviceFixture;

// One bake feeds the whole test: first the parsed form, then the entries, then the raw stored
// bytes, and last those same bytes loaded into a Shader for each renderer. Sizes are asserted
// before anything is indexed, so a short result stops the test instead of reading past the end.
TEST_F(ShaderBakerTest, ADescriptionBecomesItsParsedFormEntriesAndSlices)
{
    DescribedShaderFolder described(kDescription);
    BakedShader baked;
    std::vector<std::string> errors;
    ASSERT_TRUE(BakeShaderFile(described.Path(), ShaderBakeOptions(), baked, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(baked.name, "Tests/Lit");
    EXPECT_EQ(baked.assetName, "Lit.shader") << "the file's name by default";

    // Properties: kinds, defaults and the texture's dimension and default name.
    const std::vector<SerializedProperty>& props = baked.form.m_PropInfo.m_Props;
    ASSERT_EQ(props.size(), 4u);
    // A Range keeps its default first and its limits after it, so "0.5 0 2" becomes {0.5, 0, 2,
    // 0}. A Float fills only the first number, and a texture leaves all four at 0 because its
    // default is a name.
    const struct
    {
        const char* name;
        int32_t type;
        float defaults[4];
    } expectedProps[] = {{"_Color", kSerializedPropertyColor, {1, 0.5f, 0.25f, 1}}, {"_ZWrite", kSerializedPropertyFloat, {1, 0, 0, 0}},
        {"_Shine", kSerializedPropertyFloatAlternate, {0.5f, 0, 2, 0}}, {"_MainTex", kSerializedPropertyTexture, {0, 0, 0, 0}}};
    for (size_t i = 0; i < props.size(); ++i)
    {
        EXPECT_STREQ(props[i].m_Name.c_str(), expectedProps[i].name);
        EXPECT_EQ(props[i].m_Type, expectedProps[i].type) << expectedProps[i].name;
        // Exact comparison is fine here: 1, 0.5, 0.25 and 2 are all represented exactly in a
        // float.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(props[i].m_DefValue[c], expectedProps[i].defaults[c]) << expectedProps[i].name;
    }
    EXPECT_STREQ(props[1].m_Description.c_str(), "Depth write");
    EXPECT_STREQ(props[3].m_DefTexture.m_DefaultName.c_str(), "gray");
    EXPECT_EQ(props[3].m_DefTexture.m_TexDim, 2);

    // The subshader, its passes' tags and render state.
    ASSERT_EQ(baked.form.m_SubShaders.size(), 1u);
    const SerializedSubShader& subShader = baked.form.m_SubShaders[0];
    EXPECT_EQ(subShader.m_LOD, 250);
    EXPECT_EQ(subShader.m_Tags.tags.at(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
    ASSERT_EQ(subShader.m_Passes.size(), 2u);
    const SerializedShaderState& forward = subShader.m_Passes[0].m_State;
    EXPECT_STREQ(forward.m_Name.c_str(), "FORWARD");
    EXPECT_EQ(forward.m_Tags.tags.at(GetShaderTagID("LightMode")), GetShaderTagID("ForwardBase"));
    // A state value refers to a property by the index of its name, not by its text, so the name is
    // turned into an index before it can be compared.
    FastPropertyName zWrite;
    zWrite.Init("_ZWrite");
    // A property of -1 means the constant counts; "zwrite [_ZWrite]" instead stores constant 0 and
    // the property's index. Two blend factors serve alpha as well, hence srcBlendAlpha 5. RGB is 8
    // + 4 + 2 = 14, the alpha bit 1 left out. The description has no line for zClip, so its 1 is
    // the default. The rows hold references into the baked form, which must outlive them.
    const struct
    {
        const SerializedShaderFloatValue& value;
        float constant;
        int32_t property;
    } states[] = {{forward.zTest, 2, -1}, {forward.zWrite, 0, zWrite.index}, {forward.culling, 1, -1}, {forward.rtBlend[0].srcBlend, 5, -1},
        {forward.rtBlend[0].destBlend, 10, -1}, {forward.rtBlend[0].srcBlendAlpha, 5, -1}, {forward.rtBlend[0].colMask, 14, -1},
        {forward.zClip, 1, -1}};
    for (size_t i = 0; i < std::size(states); ++i)
    {
        EXPECT_EQ(states[i].value.val, states[i].constant) << "state " << i;
        EXPECT_EQ(states[i].value.name.index, states[i].property) << "state " << i;
    }
    // Without a stencil line the stored comparison is always and the masks are whole: the stored
    // default 0 would turn stenciling on.
    for (const SerializedStencilOp* op : {&forward.stencilOp, &forward.stencilOpFront, &forward.stencilOpBack})
        EXPECT_EQ(op->comp.val, 8.0f);
    EXPECT_EQ(forward.stencilReadMask.val, 255.0f);
    EXPECT_EQ(forward.stencilWriteMask.val, 255.0f);
    // The line "stencil 3 255 15 equal replace keep keep" gives the reference, the read mask and
    // the write mask, then the comparison (equal is 3) and the operations (replace is 2, keep is
    // 0). The back-face operation is looked at too, since one line has to serve both faces.
    const SerializedShaderState& mark = subShader.m_Passes[1].m_State;
    EXPECT_EQ(mark.stencilRef.val, 3.0f);
    EXPECT_EQ(mark.stencilReadMask.val, 255.0f);
    EXPECT_EQ(mark.stencilWriteMask.val, 15.0f);
    EXPECT_EQ(mark.stencilOp.comp.val, 3.0f);
    EXPECT_EQ(mark.stencilOp.pass.val, 2.0f);
    EXPECT_EQ(mark.stencilOpBack.fail.val, 0.0f);

    // Records: a vertex and a fragment record per variant and platform, each naming its entry of
    // that platform's program data; keywords as the variant lists them.
    const SerializedProgram& vertex = subShader.m_Passes[0].m_Programs[kShaderStageVertex];
    ASSERT_EQ(vertex.m_SubPrograms.size(), 6u) << "two variants on three platforms";
    // The variant is the outer loop and the platform the inner one: records 0 to 2 are SHINY for
    // ES 2, ES 3 and Metal, and records 3 to 5 are MATTE. So i % 3 picks the platform and i < 3
    // the variant.
    const int32_t types[3] = {kBakedGLES2ProgramType, kBakedGLES3ProgramType, kBakedMetalVertexProgramType};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(vertex.m_SubPrograms[i].m_GpuProgramType, types[i % 3]) << i;
        // The index counts within one platform's entries, so it is the same for all three
        // platforms. SHINY takes 0 and 1, MATTE 2 and 3, and the pass MARK 4 and 5.
        EXPECT_EQ(vertex.m_SubPrograms[i].m_BlobIndex, i < 3 ? 0u : 2u) << "vertex, fragment, then the next variant's";
        EXPECT_TRUE(vertex.m_SubPrograms[i].m_KeywordSet.IsEnabled(GetShaderKeywordIndex(i < 3 ? "SHINY" : "MATTE"))) << i;
    }
    EXPECT_EQ(subShader.m_Passes[1].m_Programs[kShaderStageFragment].m_SubPrograms[0].m_BlobIndex, 5u) << "after the first pass's four";

    // The entries: platforms in the order 5, 9, 14, each with both passes' entries.
    ASSERT_EQ(baked.platforms.size(), 3u);
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(baked.platforms[p].platform, kBakedShaderPlatforms[p]);
        ASSERT_EQ(baked.platforms[p].entries.size(), 6u);
        // Every entry opens with the format version as its first word, whatever its platform or
        // stage.
        for (const std::vector<uint8_t>& entry : baked.platforms[p].entries)
            EXPECT_EQ(Word(entry, 0), kBakedEntryVersion);
    }
    // The ES 3 vertex entry of the SHINY variant: the whole text with the keyword defined, the
    // vertex inputs bound to their channels, the two blocks with std140 offsets, the texture.
    const std::vector<uint8_t>& es3 = baked.platforms[1].entries[0];
    EXPECT_EQ(GetSubProgramEntryType(es3.data(), es3.data() + es3.size()), kBakedGLES3ProgramType);
    // The parser takes the begin and end of the entry and can return null, so the pointer is
    // asserted before any field is read.
    std::unique_ptr<SerializedSubProgram> parsed = ParseSubProgramEntry(es3.data(), es3.data() + es3.size());
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(parsed->m_KeywordSet.IsEnabled(GetShaderKeywordIndex("SHINY")));
    const std::string code(parsed->m_ProgramCode.begin(), parsed->m_ProgramCode.end());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // GLSL ES 3.00 wants the version line first, so the keyword's define has to come after it and
    // not at the top of the text.
    EXPECT_EQ(code.rfind("#version 300 es\n#define SHINY 1\n", 0), 0u) << code.substr(0, 64);
    // 0x0B is 8 + 2 + 1, that is bits 0, 1 and 3. The bits are source channels, which is why the
    // third channel below has source 3, not 2.
    EXPECT_EQ(parsed->m_Channels.m_SourceMap, 0x0B) << "position, normal, first texture coordinate";
    ASSERT_EQ(parsed->m_Channels.m_Channels.size(), 3u);
    EXPECT_EQ(parsed->m_Channels.m_Channels[2].source, 3);
    EXPECT_EQ(parsed->m_Channels.m_Channels[2].target, 15);
    ASSERT_EQ(parsed->m_ConstantBuffers.size(), 2u);
    const ConstantBuffer& vglobals = parsed->m_ConstantBuffers[0];
    EXPECT_STREQ(vglobals.m_Name.c_str(), "VGlobals");
    // Two matrices take 2 * 64 = 128 bytes and 13 + 8 vectors take 21 * 16 = 336, together 464.
    // The array starts at 128 + 13 * 16 = 336 and its eight elements end at 336 + 128 = 464,
    // exactly the end of the block. A new uniform in the text changes these numbers.
    EXPECT_EQ(vglobals.m_Size, 128 + 21 * 16) << "two matrices, thirteen vectors and an array of eight";
    ASSERT_EQ(vglobals.m_MatrixParams.size(), 2u);
    EXPECT_STREQ(vglobals.m_MatrixParams[1].m_Name.c_str(), "ondrel_MatrixVP") << "the vectorised matrix's own name";
    EXPECT_EQ(vglobals.m_MatrixParams[1].m_Index, 64);
    EXPECT_EQ(vglobals.m_MatrixParams[1].m_RowCount, 4);
    ASSERT_FALSE(vglobals.m_VectorParams.empty());
    EXPECT_STREQ(vglobals.m_VectorParams.back().m_Name.c_str(), "ondrel_LightColor");
    EXPECT_EQ(vglobals.m_VectorParams.back().m_ArraySize, 8);
    EXPECT_EQ(vglobals.m_VectorParams.back().m_Index, 128 + 13 * 16);
    EXPECT_STREQ(parsed->m_ConstantBuffers[1].m_Name.c_str(), "FGlobals");
    EXPECT_EQ(parsed->m_ConstantBuffers[1].m_Size, 16);
    ASSERT_EQ(parsed->m_ConstantBufferBindings.size(), 2u);
    EXPECT_EQ(parsed->m_ConstantBufferBindings[1].m_Index, 1);
    ASSERT_EQ(parsed->m_TextureParams.size(), 1u);
    EXPECT_STREQ(parsed->m_TextureParams[0].m_Name.c_str(), "_MainTex");
    // In GLSL ES the sampler is part of the texture uniform, so there is no separate index and -1
    // is stored. The Metal entry below has a sampler of its own, at index 0.
    EXPECT_EQ(parsed->m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(parsed->m_TextureParams[0].m_Dim, 2);
    // Its fragment entry has no code: the GL program of the vertex entry holds both stages.
    std::unique_ptr<SerializedSubProgram> fragment = ParseSubProgramEntry(baked.platforms[1].entries[1].data(),
        baked.platforms[1].entries[1].data() + baked.platforms[1].entries[1].size());
    ASSERT_NE(fragment, nullptr);
    EXPECT_TRUE(fragment->m_ProgramCode.empty());
    // The Metal fragment entry: the function's blob, the buffer's binding, the texture's sampler.
    const std::vector<uint8_t>& metal = baked.platforms[2].entries[1];
    std::unique_ptr<SerializedSubProgram> metalFragment = ParseSubProgramEntry(metal.data(), metal.data() + metal.size());
    ASSERT_NE(metalFragment, nullptr);
    EXPECT_EQ(metalFragment->m_GpuProgramType, kBakedMetalFragmentProgramType);
    // Nine bytes are what the next two checks read: the word at 0 and five bytes from offset 4.
    ASSERT_GE(metalFragment->m_ProgramCode.size(), 9u);
    // The first word is the offset just after the function's name: 4 bytes for the word itself, 4
    // for "frag" and 1 for its terminator make 9. Comparing five bytes below includes that
    // terminator, so a longer name such as "fragment" would not pass. The code is copied because
    // Word takes a vector of bytes.
    EXPECT_EQ(Word(std::vector<uint8_t>(metalFragment->m_ProgramCode.begin(), metalFragment->m_ProgramCode.end()), 0), 9u);
    EXPECT_EQ(std::memcmp(metalFragment->m_ProgramCode.data() + 4, "frag", 5), 0);
    ASSERT_EQ(metalFragment->m_TextureParams.size(), 1u);
    EXPECT_EQ(metalFragment->m_TextureParams[0].m_SamplerIndex, 0);

    // The stored table after the parsed form: the platforms, each slice's offset, its compressed
    // and decompressed lengths, the blob, no dependencies and the baked flag.
    ShaderAssetWriter::StoredShader plain;
    // This shader has the same name and form but no platforms, so its stored bytes match the baked
    // ones up to the tables and show where those begin.
    plain.assetName = baked.assetName;
    plain.form = baked.form;
    // With nothing in them the tables take seven words: the counts of the four arrays, the blob's
    // length, the number of dependencies and the baked flag padded to four bytes. 7 * 4 = 28, so
    // taking 28 off the size leaves the offset of the first table. A new field after the parsed
    // form would change this number.
    const size_t engine = ShaderAssetWriter::Write(plain).size() - 28;
    const std::vector<uint8_t>& bytes = baked.bytes;
    // Four arrays of a count and three words each take 4 * 16 = 64 bytes, so the arrays below can
    // be read without running off the end.
    ASSERT_GT(bytes.size(), engine + 64);
    size_t at = engine;
    // Reads one array, a count followed by that many words, and moves the shared position past it.
    // The calls must therefore follow the stored order, and the position afterwards is that of the
    // blob's length.
    auto array = [&](std::vector<uint32_t>& out) {
        const uint32_t count = Word(bytes, at);
        at += 4;
        for (uint32_t i = 0; i < count; ++i, at += 4)
            out.push_back(Word(bytes, at));
    };
    std::vector<uint32_t> platforms, offsets, compressed, decompressed;
    array(platforms);
    array(offsets);
    array(compressed);
    array(decompressed);
    EXPECT_EQ(platforms, (std::vector<uint32_t>{5, 9, 14}));
    ASSERT_EQ(offsets.size(), 3u);
    // The slices lie back to back: each offset is the sum of the compressed lengths before it.
    // After the loop the sum is the length of the whole blob.
    uint32_t next = 0;
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(offsets[p], next);
        EXPECT_GT(compressed[p], 0u);
        EXPECT_EQ(decompressed[p], baked.platforms[p].programData.size());
        next += compressed[p];
    }
    EXPECT_EQ(Word(bytes, at), next) << "the blob holds the three slices";
    // Steps over the length word and the blob, rounded up to a multiple of four: a blob of 10
    // bytes takes 12. The position is then at the count of dependencies.
    at += 4 + ((next + 3) & ~3u);
    EXPECT_EQ(Word(bytes, at), 0u) << "no dependencies";
    // Four bytes for the count and four for the flag with its padding end the data, so nothing may
    // follow them.
    EXPECT_EQ(bytes.size(), at + 8);
    EXPECT_EQ(bytes[at + 4], 1) << "m_ShaderIsBaked";

    // Read back on each renderer: only the running platform's slice is unpacked (entry 0 without a
    // real device), and the runtime shader builds with the variants of its program types.
    const struct
    {
        // The renderer is the one to run as, the platform is a position in baked.platforms (not a
        // platform number such as 5 or 9), and the last number is how many vertex variants must
        // survive. Without a real device no program type is filtered out, so all 2 * 3 = 6 remain;
        // each real renderer keeps the two of its own type.
        int renderer;
        size_t platform;
        int vertexVariants;
    } renderers[] = {{kGfxRendererNull, 0, 6}, {kGfxRendererOpenGLES20, 0, 2}, {kGfxRendererOpenGLES3x, 1, 2}, {kGfxRendererMetal, 2, 2}};
    for (const auto& row : renderers)
    {
        SCOPED_TRACE(row.renderer);
        UseRenderer(row.renderer);
        // The program types the OpenGL ES device lists at these levels (the recording profile's
        // own are those of the hand-made test programs).
        GraphicsCaps& caps = GetGraphicsCaps();
        if (row.renderer == kGfxRendererOpenGLES20 || row.renderer == kGfxRendererOpenGLES3x)
        {
            // The override comes after UseRenderer, on the caps of the renderer just chosen, and
            // before the runtime shader is built, since the number of variants checked below
            // depends on the types listed here.
            caps.supportedGpuProgramTypeCount = 1;
            caps.supportedGpuProgramTypes[0] = row.renderer == kGfxRendererOpenGLES20 ? kBakedGLES2ProgramType : kBakedGLES3ProgramType;
        }
        if (row.renderer != kGfxRendererNull)
            SetRealGfxDevice(&device);
        Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        // The stored bytes are handed over in blocks of 256, so reading has to cope with values
        // that span two blocks. The reader and the cacher only refer to this copy, so it must
        // outlive both.
        BlockCopy copy(bytes, 256);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, bytes.size());
        shader->TransferRead(read);
        const uint8_t* blob = nullptr;
        uint32_t length = 0;
        // Entry 0 is asked for in each row, but its bytes must be those of the row's own platform.
        // Reading the wrong slice would give other bytes under the same index.
        ASSERT_TRUE(shader->GetProgramDataBlob(0, blob, length));
        const std::vector<uint8_t>& expected = baked.platforms[row.platform].entries[0];
        ASSERT_EQ(length, expected.size());
        EXPECT_EQ(std::memcmp(blob, expected.data(), length), 0);
        EXPECT_TRUE(shader->IsBaked());
        // The two load steps run in this order, and the runtime shader is looked at only after
        // both.
        shader->AfterLoadOnLoadingThread();
        shader->AfterLoad(0);
        ASSERT_NE(shader->GetRuntimeShader(), nullptr);
        EXPECT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 1);
        EXPECT_EQ(shader->GetRuntimeShader()->GetSubShader(0)->GetPassCount(), 2);
        const ShaderProgram* program = shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetState().GetProgram(kShaderStageVertex);
        ASSERT_NE(program, nullptr);
        // Counts the variants the build kept out of the six stored vertex records. Too many means
        // records of another platform got through; too few means the renderer's own were dropped.
        EXPECT_EQ(program->GetSubProgramCount(), row.vertexVariants);
        ONDREL_DELETE(shader, kMemShader);
        // Taking the device away at the end of the row keeps it from being seen by the next row or
        // the next test.
        SetRealGfxDevice(nullptr);
    }
}

// Faults of a description or a text: each names its file and line, and nothing is baked.
TEST_F(ShaderBakerTest, FaultsNameTheirFileAndLine)
{
    const std::string head = "shader Tests/Bad\nsubshader\n  pass\n";
    // The assignment in the vertex main lacks its semicolon, on the fourth line of the text. The
    // message must give that line as counted in the file itself, whatever the baker puts in front
    // of the text to compile it.
    const std::string broken = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0 }\n#endif\n"
                               "#ifdef FRAGMENT\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }\n#endif\n";
    // This text is valid GLSL, so the validator has nothing against it. It fails only because
    // in_WEIGHT0 has no channel of the engine to be bound to.
    const std::string foreignInput = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec4 in_WEIGHT0;\n"
                                     "void main() { gl_Position = in_POSITION0 + in_WEIGHT0; }\n#endif\n"
                                     "#ifdef FRAGMENT\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }\n#endif\n";
    const struct
    {
        const char* name;
        std::string description;
        std::string extraFile; // Extra.glsl beside the description
        std::string expected;  // after "<path>"
    } cases[] = {
        {"no shader line", "subshader\n", "", ":1: the description must begin with \"shader <name>\""},
        {"unknown statement", head + "    shade on\n" + kPrograms, "", ":4: \"shade\" is not a statement of a shader description"},
        {"bad comparison", head + "    ztest sometimes\n" + kPrograms, "", ":4: \"sometimes\" is not one of never, less, equal"},
        {"property kind", "shader Tests/Bad\nproperty _X Colour \"x\" 1 1 1 1\n", "", ":2: \"Colour\" is not a property kind"},
        {"property defaults", "shader Tests/Bad\nproperty _X Color \"x\" 1 1 1\n", "", ":2: a Color property takes 4 default numbers"},
        {"missing program file", head + "    program gles2 Missing100.glsl\n", "", ":4: cannot read the program file "},
        {"missing platform", head + "    program gles2 Standard100.glsl\n    program metal Standard.metal vert frag\n", "",
            ":3: the pass needs a gles2, a gles3 and a metal program"},
        {"metal function", head + "    program gles2 Standard100.glsl\n    program gles3 Standard300.glsl\n    program metal Standard.metal vert fragment\n",
            "", "Standard.metal: the Metal text has no fragment function fragment"},
        {"text fault", head + "    program gles2 Standard100.glsl\n    program gles3 Extra.glsl\n    program metal Standard.metal vert frag\n", broken,
            "Extra.glsl:4: "},
        {"foreign vertex input", head + "    program gles2 Standard100.glsl\n    program gles3 Extra.glsl\n    program metal Standard.metal vert frag\n",
            foreignInput, ":5: Extra.glsl: the vertex input in_WEIGHT0 is none of the engine's"},
        {"keyword", head + kPrograms + "    variant 9LIVES\n", "", ":3: the keyword \"9LIVES\" is not an identifier"},
        {"unclosed quote", "shader \"Tests/Bad\n", "", ":1: a quoted word is not closed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so an Extra.glsl from one case can't be picked up by
        // another.
        DescribedShaderFolder described(c.description);
        if (!c.extraFile.empty())
            described.folder.Write("Extra.glsl", c.extraFile);
        BakedShader baked;
        std::vector<std::string> errors;
        EXPECT_FALSE(BakeShaderFile(described.Path(), ShaderBakeOptions(), baked, errors));
        ASSERT_FALSE(errors.empty());
        bool found = false;
        // Any of the errors may be the expected one, as a fault can bring others with it. The
        // match must also begin with the folder's path, so a message without its full file name
        // doesn't count.
        for (const std::string& error : errors)
            found = found || (error.find(c.expected) != std::string::npos && error.find(described.folder.path) == 0);
        EXPECT_TRUE(found) << errors[0];
    }
    // A description made in code skips the parser's check: a pass without its Metal program is
    // refused the same way, not read past its programs.
    ShaderDescription made;
    // There is no file behind this description, so the source is just a word that stands where the
    // path would be.
    made.source = "made";
    made.name = "Tests/Made";
    made.subShaders.emplace_back();
    made.subShaders[0].passes.emplace_back();
    // Both GL platforms are given and only Metal is left out, so the refusal can come only from
    // the check for all three. Their file doesn't exist, which is why the expected message is
    // looked for in the last error, where others may come before it.
    for (DescribedPlatform platform : {kDescribedGLES2, kDescribedGLES3})
    {
        DescribedProgram program;
        program.platform = platform;
        program.file = "Missing.glsl";
        made.subShaders[0].passes[0].programs.push_back(program);
    }
    BakedShader baked;
    std::vector<std::string> errors;
    EXPECT_FALSE(BakeShader(made, ShaderBakeOptions(), baked, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("the pass needs a gles2, a gles3 and a metal program"), std::string::npos) << errors.back();
}

// Every built-in shader bakes, its GLSL stages accepted by the validator, and reads back and builds
// on every renderer; the table's shaders and every primitive mesh go into the built-in resources
// file at the table's ids, the rest stays out.
TEST_F(ShaderBakerTest, TheBuiltinShadersBakeAndTheBuiltinResourcesHoldTheTablesEntries)
{
    std::vector<BakedShader> shaders;
    std::vector<std::string> errors;
    ASSERT_TRUE(BakeShaderFolder(ShaderFolder(), ShaderBakeOptions(), shaders, errors)) << (errors.empty() ? "" : errors[0]);
    // A second name for the whole list. The renderer loop below uses the same name for a single
    // shader, which hides this one inside that loop.
    const std::vector<BakedShader>& baked = shaders;
    std::vector<std::string> names;
    for (const BakedShader& shader : baked)
        names.push_back(shader.name);
    // These names must be among the baked ones, but others may be there too, so adding a shader to
    // the folder doesn't break this check.
    for (const char* name : {"Hidden/InternalErrorShader", "Hidden/InternalClear", "Hidden/Internal-Colored", "GUI/Text Shader", "Standard",
             "Hidden/BlitCopy", "Hidden/Internal-StencilWrite"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const BakedShader& shader : baked)
    {
        if (shader.name == "Hidden/InternalClear")
        {
            // Three flags that are each on or off give 2 * 2 * 2 = 8 passes.
            EXPECT_EQ(shader.form.m_SubShaders[0].m_Passes.size(), 8u) << "one pass for each combination of the clear flags";
        }
        else if (shader.name == "Hidden/InternalErrorShader")
        {
            EXPECT_EQ(shader.form.m_SubShaders[0].m_Passes.size(), 1u);
        }
    }

    // Each reads back on every renderer of this player: only the running platform's slice (entry 0
    // of the list without a real device), every entry of it parses, and the runtime form builds.
    const struct
    {
        int renderer;
        size_t platform;
    } renderers[] = {{kGfxRendererNull, 0}, {kGfxRendererOpenGLES20, 0}, {kGfxRendererOpenGLES3x, 1}, {kGfxRendererMetal, 2}};
    for (const auto& row : renderers)
    {
        UseRenderer(row.renderer);
        GraphicsCaps& caps = GetGraphicsCaps();
        if (row.renderer == kGfxRendererOpenGLES20 || row.renderer == kGfxRendererOpenGLES3x)
        {
            caps.supportedGpuProgramTypeCount = 1;
            caps.supportedGpuProgramTypes[0] = row.renderer == kGfxRendererOpenGLES20 ? kBakedGLES2ProgramType : kBakedGLES3ProgramType;
        }
        // Set anew for each row, the null row included; the call after the loop takes the last
        // device away again.
        SetRealGfxDevice(row.renderer == kGfxRendererNull ? nullptr : &device);
        for (const BakedShader& baked : shaders)
        {
            SCOPED_TRACE(baked.name + " on renderer " + std::to_string(row.renderer));
            Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
            BlockCopy copy(baked.bytes, 256);
            MemoryCacherReadBlocks cacher(copy.blocks.data(), baked.bytes.size(), 256);
            BinaryReadTransfer read;
            read.SetupRead(0).InitRead(cacher, 0, baked.bytes.size());
            shader->TransferRead(read);
            const std::vector<std::vector<uint8_t>>& entries = baked.platforms[row.platform].entries;
            // The list position is also the index a record uses to name its entry, so every index
            // the runtime shader can ask for is tried here. The bytes must match before the parse
            // is checked.
            for (uint32_t e = 0; e < entries.size(); ++e)
            {
                const uint8_t* blob = nullptr;
                uint32_t length = 0;
                ASSERT_TRUE(shader->GetProgramDataBlob(e, blob, length));
                ASSERT_EQ(std::vector<uint8_t>(blob, blob + length), entries[e]) << "entry " << e;
                EXPECT_NE(ParseSubProgramEntry(blob, blob + length), nullptr) << "entry " << e;
            }
            shader->AfterLoadOnLoadingThread();
            shader->AfterLoad(0);
            EXPECT_NE(shader->GetRuntimeShader(), nullptr);
            ONDREL_DELETE(shader, kMemShader);
        }
    }
    SetRealGfxDevice(nullptr);

    // Both results are declared outside the block because they are used after the objects they
    // were written from are gone.
    BuiltinResourcesContent content;
    BuiltinResourcesContent given; // with objects made elsewhere, below
    {
        // The model lasts only for this block: it is gone before the folder below, with its
        // persistent manager, is made.
        ShaderObjectModel model; // the shader and mesh objects the file is written from
        content = BuildBuiltinResources(baked);
        Object* atlas = Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
        Object* beside = Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
        // A material on a stand-in for the baked font shader, which the file holds anyway.
        Object* standIn = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemBaseObject, kCreateObjectDefault);
        Material* material = static_cast<Material*>(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault));
        material->SetShaderInstanceID(standIn->GetInstanceID());
        // The objects are passed out of id order on purpose of the sorting check below: 10110,
        // 10103, 10101, 10100. The fourth field marks an entry that only lends its id to
        // references and is not written itself.
        given = BuildBuiltinResources(
            baked, {{beside, 10110, "beside"}, {atlas, 10103, "atlas"}, {standIn, 10101, "stand-in", true}, {material, 10100, "material"}});
        // The caller still owns the objects it passed in, so they are deleted here, while the
        // model is alive.
        for (Object* object : {static_cast<Object*>(material), standIn, atlas, beside})
            DeleteObjectInternal(object);
    }
    // An entry is the file id, a space and the name, and the whole text must match.
    auto has = [](const std::vector<std::string>& list, const char* entry) { return std::find(list.begin(), list.end(), entry) != list.end(); };
    for (const char* entry : {"17 Internal-ErrorShader.shader", "68 Internal-Clear.shader", "69 Internal-Colored.shader", "10101 Font.shader",
             "10202 Cube.fbx", "10200 Sphere.fbx", "10203 Cylinder.fbx", "10205 Capsule.fbx", "10204 Plane.fbx", "10210 Quad.fbx",
             "10206 New-Cylinder.fbx", "10207 New-Sphere.fbx", "10208 New-Capsule.fbx", "10209 New-Plane.fbx", "10211 icosphere.fbx",
             "10212 icosahedron.fbx", "10213 pyramid.fbx"})
        EXPECT_TRUE(has(content.written, entry)) << entry;
    // Four shaders and thirteen meshes. The exact count also shows that baked shaders without a
    // table entry, such as Standard, were not written.
    EXPECT_EQ(content.written.size(), 17u);
    EXPECT_TRUE(has(content.absent, "10001 Soft.psd")) << "no content for it yet: it keeps its message";
    EXPECT_FALSE(IsBuiltinTableShader("Standard.shader"));
    EXPECT_TRUE(IsBuiltinTableShader("Font.shader"));

    // The file reads back through a persistent manager: every object is there with its class.
    ShaderFileFolder folder;
    const std::string path = folder.GetFolder() + "/default resources";
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the manager opens it. The same holds for the second file below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.file.data()), static_cast<std::streamsize>(content.file.size()));
    SerializedFile* file = folder.GetManager().GetSerializedFile(core::string(path.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetClassOfObject(17), &ClassType::Shader);
    EXPECT_EQ(file->GetClassOfObject(10202), &ClassType::Mesh);
    // An id that was listed as absent has no object in the file either, so asking for its class
    // gives null.
    EXPECT_EQ(file->GetClassOfObject(10001), nullptr);
    // An object no larger than the persistent manager's cache block lies in one block, so that
    // loading it reads one block of the file.
    const size_t block = PersistentManager::kCacheBlockSize;
    for (const SerializedFile::ObjectEntry& object : file->GetObjects())
        if (object.byteSize <= block && object.byteSize != 0)
        {
            // The first and the last byte must fall in the same block. The last is start + size -
            // 1, so an object that ends exactly at a block's end still counts as inside. For a
            // size of 0 that byte would lie before the start, hence the condition above.
            EXPECT_EQ(object.byteStart / block, (object.byteStart + object.byteSize - 1) / block) << object.pathID;
        }

    // Objects made elsewhere (the writer's built-in font and atlas) fill their table entry or sit
    // beside the table's, in file-id order.
    EXPECT_EQ(given.written.size(), 20u);
    EXPECT_TRUE(has(given.written, "10103 atlas") && has(given.written, "10110 beside") && has(given.written, "10100 material"));
    EXPECT_TRUE(has(given.written, "10101 Font.shader")) << "a stand-in is not written: the baked shader is";
    EXPECT_FALSE(has(given.absent, "10103 Arial.ttf")) << "the given object fills the table's entry";
    // The number at the front of each entry is compared, as stoll stops at the space. Compared as
    // text, "10100 material" would come before "17 Internal-ErrorShader.shader".
    EXPECT_TRUE(std::is_sorted(given.written.begin(), given.written.end(),
        [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); }));
    const std::string givenPath = folder.GetFolder() + "/given resources";
    std::ofstream(givenPath, std::ios::binary).write(reinterpret_cast<const char*>(given.file.data()), static_cast<std::streamsize>(given.file.size()));
    SerializedFile* givenFile = folder.GetManager().GetSerializedFile(core::string(givenPath.c_str()));
    ASSERT_NE(givenFile, nullptr);
    EXPECT_EQ(givenFile->GetObjects().size(), 20u);
    EXPECT_EQ(givenFile->GetClassOfObject(10101), &ClassType::Shader);
    EXPECT_EQ(givenFile->GetClassOfObject(10100), &ClassType::Material);
    EXPECT_EQ(givenFile->GetClassOfObject(10103), &ClassType::Texture2D);
    EXPECT_EQ(givenFile->GetClassOfObject(10110), &ClassType::Texture2D);
    EXPECT_EQ(givenFile->GetClassOfObject(10202), &ClassType::Mesh);
    // Starting from the smallest value lets the first object pass whatever its id. The strict
    // comparison in the loop rules out duplicates as well as a wrong order.
    int64_t previousID = INT64_MIN;
    for (const SerializedFile::ObjectEntry& object : givenFile->GetObjects())
    {
        EXPECT_LT(previousID, object.pathID) << "objects in file-id order";
        previousID = object.pathID;
    }
}

// Each primitive: exact bounds, unit normals, unit tangents across them, triangles wound to face
// their normals (the engine's front faces), and a stored form that reads back to the same bytes.
TEST_F(ShaderBakerTest, ThePrimitiveMeshesAreExactAndReadBackThroughTheirStoredForm)
{
    ShaderObjectModel model;
    ASSERT_EQ(GetBuiltinMeshNames().size(), 13u);
    for (const std::string& name : GetBuiltinMeshNames())
    {
        SCOPED_TRACE(name);
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        // The model takes over the mesh, and the copy made further down, so a failed assertion can
        // return early without deleting them by hand.
        model.Own(mesh->GetInstanceID());
        ASSERT_TRUE(BuildBuiltinMesh(name, *mesh));
        EXPECT_STREQ(mesh->GetName(), name.c_str());
        const VertexData& data = mesh->GetVertexData();
        const uint32_t count = mesh->GetVertexCount();
        ASSERT_GT(count, 2u);
        // 0x8B is 128 + 8 + 2 + 1, that is bits 0, 1, 3 and 7, and no further channel may be
        // present.
        EXPECT_EQ(mesh->GetAvailableChannels(), 0x8Bu) << "positions, normals, first texture coordinates and tangents";
        StrideIterator<Vector3f> positions = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<Vector3f> normals = data.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector4f> tangents = data.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        // Starting from the first vertex and not from zero keeps the origin out of the bounds
        // unless the mesh really reaches it. The count asserted above makes sure that vertex
        // exists.
        Vector3f low = positions[0], high = positions[0];
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vector3f p = positions[i], n = normals[i];
            const Vector4f t = tangents[i];
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            ASSERT_NEAR(Magnitude(n), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(Magnitude(Vector3f(t.x, t.y, t.z)), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(Dot(n, Vector3f(t.x, t.y, t.z)), 0.0f, 1e-5f) << i;
            // The fourth number is only the sign that tells which way the bitangent points, so it
            // must be exactly 1 or -1, without a tolerance.
            ASSERT_TRUE(t.w == 1.0f || t.w == -1.0f) << i;
        }
        const AABB& bounds = mesh->GetLocalAABB();
        // Compared without a tolerance: the stored bounds must be the midpoint and half the size
        // of the vertices as they are stored, not values taken from the ideal shape.
        EXPECT_EQ(bounds.m_Center, (low + high) * 0.5f);
        EXPECT_EQ(bounds.m_Extent, (high - low) * 0.5f);
        const uint32_t indices = mesh->GetTotalIndexCount();
        // Whole triangles only, so that t + 1 and t + 2 in the loop stay within the indices.
        ASSERT_EQ(indices % 3, 0u);
        for (uint32_t t = 0; t < indices; t += 3)
        {
            const uint32_t a = mesh->GetSharedData().GetIndex(t), b = mesh->GetSharedData().GetIndex(t + 1), c = mesh->GetSharedData().GetIndex(t + 2);
            // Checked before the positions are read, because an index beyond the vertices would
            // read outside the vertex data.
            ASSERT_TRUE(a < count && b < count && c < count);
            // The length of this cross product is twice the triangle's area and its direction
            // follows the winding. The limit is on the squared length: legs of 0.01 at a right
            // angle give a length of 1e-4 and a square of 1e-8, well above 1e-10, so such a
            // triangle is still checked.
            const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
            if (SqrMagnitude(face) > 1e-10f) // the poles' degenerate triangles face nowhere
            {
                // The sum of the three corner normals needs no scaling, since only the sign
                // counts. Swapping two indices of a triangle turns the face around and makes the
                // product negative.
                ASSERT_GT(Dot(face, normals[a] + normals[b] + normals[c]), 0.0f) << "triangle " << t / 3;
            }
        }

        // The same transfer flag is used for writing, for reading and for writing again, so that
        // all three work on the same layout.
        const std::vector<uint8_t> bytes = WriteObjectBytes(*mesh, kTransferPersistentReferences);
        Mesh* copy = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        model.Own(copy->GetInstanceID());
        BlockCopy blocks(bytes, 256);
        MemoryCacherReadBlocks cacher(blocks.blocks.data(), bytes.size(), 256);
        BinaryReadTransfer read;
        read.SetupRead(kTransferPersistentReferences).InitRead(cacher, 0, bytes.size());
        copy->TransferRead(read);
        // A reader that skips a field at the end would still give a mesh that looks right; the
        // position shows that it stopped early.
        EXPECT_EQ(read.GetCache().GetPosition(), bytes.size()) << "every stored byte read";
        EXPECT_EQ(copy->GetVertexCount(), count);
        EXPECT_EQ(copy->GetTotalIndexCount(), indices);
        EXPECT_EQ(copy->GetLocalAABB().m_Extent, bounds.m_Extent);
        // The first submesh covers all the indices, so a primitive is drawn with a single one.
        EXPECT_EQ(copy->GetSubMesh(0).indexCount, indices);
        EXPECT_EQ(std::memcmp(copy->GetVertexData().GetDataPtr(), data.GetDataPtr(), static_cast<size_t>(data.GetDataSize())), 0);
        // Writing the copy again also covers the stored fields that the checks above don't name
        // one by one.
        EXPECT_EQ(WriteObjectBytes(*copy, kTransferPersistentReferences), bytes) << "the copy stores the same bytes";
    }
}
} // namespace ShaderBakerTestsDetail

// The built-in UI shader takes its stencil state and colour write mask from the properties the
// UI library's stencil material cache sets, under the names the library defines.
TEST(UiShaderDescription, TheStencilStateAndColourMaskReadTheLibrarysProperties)
{
    using namespace OndrelEngine::UI::UiShaderProperties;
    ShaderDescription description;
    std::vector<std::string> errors;
    // The description is only parsed, not baked, so this test needs neither a device nor the
    // fixture.
    ASSERT_TRUE(ParseShaderDescriptionFile(ShaderBakerTestsDetail::ShaderFolder() + "/UI-Default.shader", description, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(description.name, "UI/Default");
    std::vector<std::string> properties;
    for (const DescribedProperty& property : description.properties)
        properties.push_back(property.name);
    // The names come from the library's constants, so renaming a property either there or in the
    // shader's text makes this fail.
    for (const char* name : {kStencilRef, kStencilOp, kStencilComp, kStencilReadMask, kStencilWriteMask, kColorMask, kAlphaClipToggle})
        EXPECT_NE(std::find(properties.begin(), properties.end(), name), properties.end()) << name;
    ASSERT_EQ(description.subShaders.size(), 1u);
    ASSERT_EQ(description.subShaders[0].passes.size(), 1u);
    const DescribedPass& pass = description.subShaders[0].passes[0];
    // Asserted first, because the values below mean something only if the pass has a stencil line.
    ASSERT_TRUE(pass.stencil);
    // The slots have the order of a stencil line: reference, read mask, write mask, comparison,
    // then the first operation. Each must name its property, since a constant in its place would
    // ignore what the material sets. Only these five slots are checked.
    const char* const stencil[] = {kStencilRef, kStencilReadMask, kStencilWriteMask, kStencilComp, kStencilOp};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pass.stencilValues[i].property, stencil[i]) << i;
    EXPECT_EQ(pass.colorMask.property, kColorMask);
}
