/*
 * Builds sample records of the parsed shader and moves them through the binary transfers.
 * MakeRichShader fills its normal pass with programs from MakeRichSubProgram; WriteRecord turns a
 * record into bytes and StreamRead fills a record from bytes. SwapStoredBytes walks a stored
 * object's type tree to give the same data in the other byte order. StartShaderRegistries has to
 * run before the two makers, because they look up keywords, tags or property names while they
 * build.
 */
#pragma once
// Writers and readers of the parsed shader's records in memory, a byte swapper driven by a
// stored type tree, and a shader that uses every kind of record.
#include <cstring>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

/// The streamed bytes of a record (writing may renumber a pass's name table).
template<class T>
std::vector<uint8_t> WriteRecord(T& data)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    data.Transfer(write);
    // Writing is completed before the length is taken, because that length sizes both the result
    // and the reader. The reader works on the writer's own blocks, so `memory` has to stay alive
    // until the bytes are copied out.
    write.CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

/// Streamed read over blocks of 256 bytes (or `kBlock`); returns where the reader stopped.
template<class T>
size_t StreamRead(const std::vector<uint8_t>& bytes, T& data, TransferInstructionFlags flags = 0, size_t kBlock = 256)
{
    // `copy` holds the blocks the cacher points to, so it has to outlive the read. A smaller
    // `kBlock` makes more values straddle a block edge.
    BlockCopy copy(bytes, kBlock);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), kBlock);
    BinaryReadTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    data.Transfer(read);
    // Equals bytes.size() when the record consumed its whole input, which lets a caller notice a
    // field that was skipped.
    return read.GetCache().End();
}

/// The same data in the other byte order: every 2-, 4- and 8-byte value and array count the
/// stored tree describes is reversed.
inline void SwapStoredNode(const TypeTreeCursor& node, std::vector<uint8_t>& bytes, size_t& position)
{
    // `position` is shared by the whole recursion and only moves forward, so nodes are visited in
    // stored order. The tree has to describe these bytes exactly: one wrong size would shift all
    // the values after it.
    const TypeTreeNode& record = node.GetNode();
    auto reverse = [&](size_t size) {
        std::reverse(bytes.begin() + static_cast<ptrdiff_t>(position), bytes.begin() + static_cast<ptrdiff_t>(position + size));
        position += size;
    };
    if (record.m_IsArray != 0)
    {
        int32_t count = 0;
        // The count is copied out before its bytes are reversed. On a little-endian machine 3 is
        // stored as 03 00 00 00; after the reversal the same bytes would read as 50331648 and the
        // loop would run far past the data.
        std::memcpy(&count, bytes.data() + position, 4);
        reverse(4);
        // An array node's first child describes the count, handled above, and the second describes
        // the element. That one element node is walked again for each stored element, and not at
        // all when the count is 0.
        const TypeTreeCursor element = node.Children().Next();
        for (int32_t i = 0; i < count; ++i)
            SwapStoredNode(element, bytes, position);
    }
    else if (node.Children().IsNull())
    {
        // A single byte has no order to reverse, so it is just stepped over; text therefore stays
        // readable.
        if (record.m_ByteSize == 1)
            ++position;
        else
            reverse(static_cast<size_t>(record.m_ByteSize));
    }
    else
    {
        for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
            SwapStoredNode(child, bytes, position);
    }
    // Alignment is counted from the start of the buffer: position 5 moves to 8, while 8 stays at
    // 8. The padding bytes are left as they are.
    if ((record.m_MetaFlag & kMetaAlignAfter) != 0)
        position = (position + 3) & ~size_t(3);
}

inline std::vector<uint8_t> SwapStoredBytes(const StoredObject& stored)
{
    // The swap works on a copy, so the stored object keeps its bytes for comparison.
    std::vector<uint8_t> swapped = stored.bytes;
    size_t position = 0;
    SwapStoredNode(stored.tree.Root(), swapped, position);
    return swapped;
}

/// The registries the records use (property names, keywords, tags, the log-once set).
inline void StartShaderRegistries()
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
}

inline FastPropertyName PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

/// A sub-program with one record of every parameter kind, all named, and two keywords.
inline SerializedSubProgram MakeRichSubProgram(const char* prefix)
{
    // The prefix keeps the names of different sub-programs apart: "_V" gives "_VVector" and "_W"
    // gives "_WVector".
    auto name = [&](const char* suffix) { return core::string(prefix) + suffix; };
    SerializedSubProgram program;
    program.m_ShaderHardwareTier = 1;
    program.m_GpuProgramType = 9;
    program.m_ShaderRequirements = 0x21;
    program.m_BlobIndex = 4;
    program.m_Channels.m_Channels.push_back(ShaderBindChannel{0, 1});
    // A negative value shows whether the sign survives the transfer; the texture's sampler index
    // of -1 below does the same.
    program.m_Channels.m_Channels.push_back(ShaderBindChannel{-2, 3});
    program.m_Channels.m_SourceMap = 5;
    program.m_KeywordSet.Enable(kKeywordShadowsScreen);
    program.m_KeywordSet.Enable(GetShaderKeywordIndex("RICH_SHADER_KEYWORD"));
    VectorParameter vector;
    vector.m_Name = name("Vector");
    vector.m_Index = 16;
    vector.m_ArraySize = 1;
    vector.m_Type = 2;
    vector.m_Dim = 4;
    // The list receives a copy, so `vector` can serve again as the pattern for the buffer and
    // struct members, which change only the name. `matrix` is reused in the same way.
    program.m_VectorParams.push_back(vector);
    MatrixParameter matrix;
    matrix.m_Name = name("Matrix");
    matrix.m_Index = 32;
    matrix.m_RowCount = 3;
    program.m_MatrixParams.push_back(matrix);
    TextureParameter texture;
    texture.m_Name = name("Texture");
    texture.m_Index = 2;
    texture.m_SamplerIndex = -1;
    texture.m_MultiSampled = true;
    texture.m_Dim = 4;
    program.m_TextureParams.push_back(texture);
    UAVParameter uav;
    uav.m_Name = name("UAV");
    uav.m_Index = 1;
    uav.m_OriginalIndex = 7;
    program.m_UAVParams.push_back(uav);
    BufferBinding buffer;
    buffer.m_Name = name("Buffer");
    buffer.m_Index = 3;
    program.m_BufferParams.push_back(buffer);
    ConstantBuffer cb;
    cb.m_Name = name("CB");
    cb.m_Size = 20;
    VectorParameter member = vector;
    member.m_Name = name("CBVector");
    cb.m_VectorParams.push_back(member);
    MatrixParameter cbMatrix = matrix;
    cbMatrix.m_Name = name("CBMatrix");
    cb.m_MatrixParams.push_back(cbMatrix);
    StructParameter structure;
    structure.m_Name = name("Struct");
    structure.m_StructSize = 32;
    VectorParameter structVector = vector;
    structVector.m_Name = name("StructVector");
    structure.m_VectorMembers.push_back(structVector);
    MatrixParameter structMatrix = matrix;
    structMatrix.m_Name = name("StructMatrix");
    structure.m_MatrixMembers.push_back(structMatrix);
    // The struct has to be complete here, and the buffer complete at its own push below, since
    // later changes to the locals would not reach the stored copies.
    cb.m_StructParams.push_back(structure);
    program.m_ConstantBuffers.push_back(cb);
    BufferBinding binding;
    // Bears the same name as the constant buffer above, so the index 5 can be matched to that
    // buffer by name.
    binding.m_Name = name("CB");
    binding.m_Index = 5;
    program.m_ConstantBufferBindings.push_back(binding);
    program.m_Samplers.push_back(SamplerParameter{0xABCD, 6});
    return program;
}

/// A shader with a property of each kind, a normal pass with programs in two stages and a
/// grab pass, tags and a dependency.
inline SerializedShader MakeRichShader()
{
    SerializedShader shader;
    shader.m_Name = "Rich/Shader";
    shader.m_FallbackName = "Diffuse";
    shader.m_CustomEditorName = "RichEditor";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Main colour";
    color.m_Attributes = {core::string("HDR"), core::string("Header(Colours)")};
    color.m_Type = kSerializedPropertyColor;
    color.m_Flags = kSerializedPropertyFlagGamma;
    color.m_DefValue[0] = 0.5f;
    color.m_DefValue[3] = 1.0f;
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = 2;
    shader.m_PropInfo.m_Props = {color, texture};

    SerializedPass pass;
    pass.m_State.m_Name = "FORWARD";
    // State values come in two forms, a literal in `val` or a property in `name`. The blend
    // entries use one form each, and the fog colour below uses both together.
    pass.m_State.rtBlend[0].srcBlend.val = 5.0f;
    pass.m_State.rtBlend[3].destBlend.name = PropertyId("_DstBlend");
    pass.m_State.zWrite.name = PropertyId("_ZWrite");
    pass.m_State.stencilOpFront.comp.val = 8.0f;
    pass.m_State.fogColor.y.val = 0.25f;
    pass.m_State.fogColor.name = PropertyId("_FogTint");
    pass.m_State.gpuProgramID = 12;
    pass.m_State.lighting = true;
    pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("ForwardBase");
    // One bit for each stage that has programs: 6 is (1 << 1) | (1 << 2), matching the entries 1
    // and 2 filled below.
    pass.m_ProgramMask = 6;
    // Two variants in one stage, with different prefixes, give the pass's name table distinct
    // names from the same stage as well as from two stages.
    pass.m_Programs[1].m_SubPrograms = {MakeRichSubProgram("_V"), MakeRichSubProgram("_W")};
    pass.m_Programs[2].m_SubPrograms = {MakeRichSubProgram("_F")};
    pass.m_HasInstancingVariant = true;
    SerializedPass grab;
    grab.m_Type = kSerializedPassGrab;
    // A grab pass carries its name and tags on the pass itself, whereas the normal pass above
    // keeps them in `m_State`.
    grab.m_Name = "GRABBED";
    grab.m_TextureName = "_GrabTexture";
    grab.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent");

    SerializedSubShader sub;
    sub.m_Passes = {pass, grab};
    sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    sub.m_LOD = 200;
    shader.m_SubShaders = {sub};
    shader.m_Dependencies = {SerializedShaderDependency{core::string("BaseMap"), core::string("Hidden/BaseMap")}};
    shader.m_DisableNoSubshadersMessage = true;
    return shader;
}
