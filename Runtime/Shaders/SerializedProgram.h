// The compiled programs of a pass in the parsed shader: per stage a list of variants
// (sub-programs), each with its tier, program type, requirements, blob index, channel bindings,
// keywords and parameter records. Names are not stored in the records: each holds an index into
// its pass's name table, which the pass rebuilds before writing and resolves after reading.
// Plain values, deep-copied; transfers run on the thread that reads or writes the shader.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    static constexpr size_t kMinimalStreamedByteSize = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    // Bit s set for every bound source channel s.
    int32_t m_SourceMap = 0;

    // Records a binding: a target other than -1 replaces the source of the pair with that target
    // or appends one; the source's bit is set for sources 0 to 31 (others have no bit).
    void Bind(int32_t source, int32_t target);

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VectorParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    SInt8 m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Always 4 columns; only the row count is stored.
struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    SInt8 m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static const char* GetTypeString() { return "BufferBinding"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// New elements are all zero, the name index included.
struct StructParameter
{
    core::string m_Name;
    int32_t m_NameIndex = 0;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;

    static const char* GetTypeString() { return "StructParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 24;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    static constexpr size_t kMinimalStreamedByteSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static const char* GetTypeString() { return "UAVParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    uint32_t sampler = 0; // packed sampler state
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "SamplerParameter"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A pass's name table: name to index.
using SerializedNameIndices = std::map<core::string, int32_t>;
// The reverse of a name table, built after reading (the first name in name order wins an index).
using SerializedNameLookup = HashMap<int32_t, const core::string*, IntegerKeyHasher>;
// The keyword indices of the first few names resolved in a pass, so that the records of one pass
// look each of those names up in the keyword table once; names beyond its room are looked up
// every time.
struct SerializedKeywordMemo
{
    static constexpr int kCapacity = 8;
    int32_t nameIndices[kCapacity];
    int32_t keywords[kCapacity];
    int count = 0;

    const int32_t* Find(int32_t nameIndex) const
    {
        for (int i = 0; i < count; ++i)
            if (nameIndices[i] == nameIndex)
                return &keywords[i];
        return nullptr;
    }
    void Insert(int32_t nameIndex, int32_t keyword)
    {
        if (count == kCapacity)
            return;
        nameIndices[count] = nameIndex;
        keywords[count] = keyword;
        ++count;
    }
};

// Tiers above 2 (the default 3) suit every device tier.
inline constexpr int32_t kSerializedSubProgramAnyTier = 3;

// One compiled variant of a stage. Stored with version 2.
struct SerializedSubProgram
{
    int32_t m_ShaderHardwareTier = kSerializedSubProgramAnyTier;
    int32_t m_GpuProgramType = 0;
    uint32_t m_ShaderRequirements = 0;
    // Never stored; filled when a sub-program is built from program data.
    dynamic_array<UInt8> m_ProgramCode{kMemDynamicArray};
    // Entry of the shader's program data holding this variant's binary; 0xFFFFFFFF for none.
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    // Name-table indices of the keywords that select this variant.
    dynamic_array<UInt16> m_KeywordIndices{kMemShader};
    // Never stored; rebuilt from the keyword indices after every read.
    ShaderKeywordSet m_KeywordSet;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<SamplerParameter> m_Samplers;

    // Room for the usual parameter counts of a variant being built.
    SerializedSubProgram();
    // A record for a reader to fill, without that room: the reader sizes each list to its
    // stored count.
    struct ForReading
    {
    };
    explicit SerializedSubProgram(ForReading) {}

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    static constexpr size_t kMinimalStreamedByteSize = 56;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Gives every parameter name and keyword an index in the table (new names at its end).
    void BuildNameIndices(SerializedNameIndices& table);
    // Names the parameters whose index the lookup holds and rebuilds the keyword set (keywords
    // met for the first time join the keyword table); other records keep their names.
    void ResolveNameIndices(const SerializedNameLookup& lookup, SerializedKeywordMemo* keywords = nullptr);
};

struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
