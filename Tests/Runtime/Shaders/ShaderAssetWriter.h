#pragma once
// Stored shader assets for the tests, the fuzz seeds and the benchmarks: a writer of a Shader
// object's stored bytes (the engine's own writer for the asset name and the parsed form, then the
// program-data table and blob that writer leaves empty, each platform's program data an LZ4 slice,
// the dependency list and the baked flag) and small parsed forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/Compression.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"

namespace ShaderAssetWriter
{
using Bytes = std::vector<uint8_t>;

/// One platform's program data, uncompressed (SubProgramEntryWriter::WriteProgramData).
struct Slice
{
    uint32_t platform = 0;
    Bytes programData;
};

/// The five stored arrays as they are written; MakeTable fills them from slices, bad-input
/// tests edit them afterwards.
struct Table
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    Bytes blob;
};

/// A stored reference: file 0 is the file itself.
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

struct StoredShader
{
    std::string assetName;
    SerializedShader form;
    Table table;
    std::vector<Reference> dependencies;
    bool baked = true;
};

inline Bytes CompressLz4(const Bytes& data)
{
    Lz4Compressor compressor;
    Bytes out(compressor.GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
    uint64_t size = out.size();
    const bool compressed = compressor.Compress(data.data(), data.size(), out.data(), size);
    out.resize(compressed ? static_cast<size_t>(size) : 0);
    return out;
}

/// Each slice compressed and appended to the blob, in order.
inline Table MakeTable(const std::vector<Slice>& slices)
{
    Table table;
    for (const Slice& slice : slices)
    {
        const Bytes compressed = CompressLz4(slice.programData);
        table.platforms.push_back(slice.platform);
        table.offsets.push_back(static_cast<uint32_t>(table.blob.size()));
        table.compressedLengths.push_back(static_cast<uint32_t>(compressed.size()));
        table.decompressedLengths.push_back(static_cast<uint32_t>(slice.programData.size()));
        table.blob.insert(table.blob.end(), compressed.begin(), compressed.end());
    }
    return table;
}

template<class T>
void Put(Bytes& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

inline void Align4(Bytes& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

template<class T>
void PutArray(Bytes& out, const std::vector<T>& values)
{
    Put<int32_t>(out, static_cast<int32_t>(values.size()));
    for (T value : values)
        Put<T>(out, value);
    Align4(out);
}

/// The bytes the engine's writer gives after the parsed form of a shader without dependencies:
/// five empty arrays, an empty dependency list, the baked byte 1 and its padding.
inline Bytes EngineTail()
{
    Bytes tail(24, 0);
    tail.push_back(1);
    tail.insert(tail.end(), 3, 0);
    return tail;
}

/// The stored bytes of the shader, little-endian, as a file of this player holds them; empty when
/// the engine's writer no longer ends with the tail above (the layout here would be stale).
inline Bytes Write(const StoredShader& stored)
{
    Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    shader->NamedObject::SetName(stored.assetName.c_str());
    *shader->GetParsedForm() = stored.form;
    Bytes bytes = WriteObjectBytes(*shader, 0);
    ONDREL_DELETE(shader, kMemShader);
    const Bytes tail = EngineTail();
    if (bytes.size() < tail.size() || !std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<ptrdiff_t>(tail.size())))
        return Bytes();
    bytes.resize(bytes.size() - tail.size());
    PutArray(bytes, stored.table.platforms);
    PutArray(bytes, stored.table.offsets);
    PutArray(bytes, stored.table.compressedLengths);
    PutArray(bytes, stored.table.decompressedLengths);
    PutArray(bytes, stored.table.blob);
    Put<int32_t>(bytes, static_cast<int32_t>(stored.dependencies.size()));
    for (const Reference& reference : stored.dependencies)
    {
        Put<int32_t>(bytes, reference.fileID);
        Put<int64_t>(bytes, reference.pathID);
    }
    bytes.push_back(stored.baked ? 1 : 0);
    Align4(bytes);
    return bytes;
}

/// A normal pass named `name` whose vertex and fragment programs hold one variant per
/// (program type, vertex entry, fragment entry) given; render state: no blending, no depth test
/// or write, no culling, stencil off.
struct Variant
{
    int32_t programType = 0;
    uint32_t vertexEntry = 0xFFFFFFFFu;
    uint32_t fragmentEntry = 0xFFFFFFFFu;
    const char* keywords = "";
};
inline SerializedPass MakePass(const char* name, const std::vector<Variant>& variants)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    pass.m_State.zTest = SerializedShaderFloatValue(8.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(0.0f);
    pass.m_State.culling = SerializedShaderFloatValue(0.0f);
    pass.m_State.stencilReadMask = SerializedShaderFloatValue(255.0f);
    pass.m_State.stencilWriteMask = SerializedShaderFloatValue(255.0f);
    for (SerializedStencilOp* op : {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
        op->comp = SerializedShaderFloatValue(8.0f);
    for (const Variant& variant : variants)
    {
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            SerializedSubProgram record;
            record.m_GpuProgramType = variant.programType;
            record.m_BlobIndex = stage == kShaderStageVertex ? variant.vertexEntry : variant.fragmentEntry;
            record.m_KeywordSet.SetFromString(variant.keywords);
            pass.m_Programs[stage].m_SubPrograms.push_back(record);
            pass.m_ProgramMask |= 1u << stage;
        }
    }
    return pass;
}

inline SerializedPass MakeUsePass(const char* useName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = useName;
    return pass;
}

inline SerializedSubShader MakeSubShader(std::vector<SerializedPass> passes, int32_t lod = 0)
{
    SerializedSubShader subShader;
    subShader.m_Passes = std::move(passes);
    subShader.m_LOD = lod;
    return subShader;
}

inline SerializedShader MakeForm(const char* name, std::vector<SerializedSubShader> subShaders, const char* fallback = "")
{
    SerializedShader form;
    form.m_Name = name;
    form.m_FallbackName = fallback;
    form.m_SubShaders = std::move(subShaders);
    return form;
}

// A stored shader of one alpha-blended pass (source alpha over one minus source alpha, alpha
// added) with a _MainTex property; `programData` (the variants' programs) is the slice of
// platform 5.
inline Bytes WriteAlphaBlendedTexturedShader(const char* assetName, const char* formName, const char* passName,
    const std::vector<Variant>& variants, const Bytes& programData)
{
    SerializedPass pass = MakePass(passName, variants);
    pass.m_State.rtBlend[0].srcBlend = SerializedShaderFloatValue(5.0f);   // source alpha
    pass.m_State.rtBlend[0].destBlend = SerializedShaderFloatValue(10.0f); // one minus source alpha
    pass.m_State.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(1.0f);
    pass.m_State.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(10.0f);
    StoredShader stored;
    stored.assetName = assetName;
    stored.form = MakeForm(formName, {MakeSubShader({pass})});
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = MakeTable({Slice{5, programData}});
    return Write(stored);
}

} // namespace ShaderAssetWriter
