// What a GPU program reads and where it goes (loose values, constant buffers with their members
// and structs, textures, random-write targets, buffers, samplers and the built-in matrices), the
// operations its two producers (the serialized-shader loader and the GLSL reflection) fill it
// with, and the flat values buffer written from it and the current property values before a draw.
// A record is filled and made ready once on the main thread and only read afterwards (also by the
// render thread while it walks values buffers).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GfxDevice;
class ShaderPropertySheet;

// Flag bits of a value parameter.
enum : uint8_t
{
    kGpuParamFlagMatrix = 1,
    kGpuParamFlagVectorizedMatrix = 2,
};

// The flag bits that travel in the upper half of AddValueParam's struct-index argument.
inline constexpr uint64_t kGpuParamStructFlagMatrix = uint64_t(1) << 32;
inline constexpr uint64_t kGpuParamStructFlagVectorized = uint64_t(1) << 33;

// Headers carry 16-bit positions and counts and 0xFFFF ends a section, so lists and arrays are
// bounded below that.
inline constexpr int kGpuMaxParameterListEntries = 65534;
inline constexpr int kGpuMaxParameterArraySize = 65535;
inline constexpr uint32_t kGpuValuesSectionEnd = 0xFFFFu;
inline constexpr uint32_t kGpuValuesBufferListEnd = 0xFFFFFFFFu;

enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferInstancing = 1,
    kConstantBufferBuiltin = 2,
};

struct GpuValueParameter
{
    FastPropertyName name;
    int32_t index = -1;     // location or byte offset inside its constant buffer
    int32_t arraySize = 0;  // 0: not an array
    int32_t dataType = 0;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
    uint8_t flags = 0;

    int ElementCount() const { return arraySize == 0 ? 1 : arraySize; }
    bool IsMatrix() const { return (flags & kGpuParamFlagMatrix) != 0; }
};

struct GpuTextureParameter
{
    FastPropertyName name;
    int32_t index = -1;
    int32_t samplerIndex = -1;
    uint8_t multisampled = 0;
    int32_t dimension = 0;
};

struct GpuUAVParameter
{
    FastPropertyName name;
    int32_t index = -1;
    int32_t originalIndex = -1;
};

struct GpuBufferParameter
{
    FastPropertyName name;
    int32_t index = -1;
    int32_t value0 = -1;
    int32_t value1 = -1;
};

struct GpuSamplerParameter
{
    uint32_t sampler = 0;
    uint32_t bindPoint = 0;
};
static_assert(sizeof(GpuSamplerParameter) == 8, "a sampler record is 8 bytes");

struct GpuStructMember
{
    FastPropertyName name;
    int32_t offset = 0;
    int32_t dataType = 0;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
};

struct GpuStructParameter
{
    explicit GpuStructParameter(MemLabelId label = kMemShader) : members(label) {}
    FastPropertyName name;
    int32_t index = 0;
    int32_t structSize = 0;
    int32_t arraySize = 0;
    dynamic_array<GpuStructMember> members;
};

struct GpuConstantBuffer
{
    explicit GpuConstantBuffer(MemLabelId label = kMemShader) : valueParams(label), structParams(label) {}
    FastPropertyName name;
    dynamic_array<GpuValueParameter> valueParams;
    dynamic_array<GpuStructParameter> structParams;
    int32_t size = 0; // bytes, a multiple of 16
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

struct GpuImageBinding
{
    FastPropertyName name;
    int32_t binding = 0;
    int32_t location = 0;
    int32_t reserved = 0;
};

struct BuiltinMatrixParameter
{
    int32_t index = -1; // -1: the program does not use the matrix
    uint16_t rowCount = 0;
    uint16_t columnCount = 0;
    int32_t constantBufferName = 0;
    int32_t constantBufferSize = 0;
    uint8_t vectorized = 0;
};

// The built-in matrix slots, in the order of the first entries of the built-in matrix names.
enum BuiltinMatrixSlot : int
{
    kBuiltinMatrixObjectToWorld = 0,
    kBuiltinMatrixWorldToObject = 1,
    kBuiltinMatrixView = 2,
    kBuiltinMatrixInverseView = 3,
    kBuiltinMatrixProjection = 4,
    kBuiltinMatrixViewProjection = 5,
    kBuiltinMatrixSlotCount = 6,
};

// One recorded place of a values buffer whose value did not come from the first sheet (32 bytes).
struct GfxPatch
{
    uint64_t bufferOffset = 0;
    int32_t nameId = -1;
    int32_t valueIndex = -1;
    uint32_t zero32 = 0;
    uint16_t zero16 = 0;
    uint16_t propertyElementCount = 0;
    uint16_t parameterElementCount = 0;
    uint16_t reservedTail[3] = {};
};
static_assert(sizeof(GfxPatch) == 32, "a patch record is 32 bytes");

// The patch lists of a recording context.
struct GfxPatchInfo
{
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kKindCount = 5,
    };
    GfxPatchInfo();
    void Reset();

    dynamic_array<GfxPatch> patches[kKindCount];
    // Elements recorded in the float, vector and matrix lists.
    uint32_t elementTotals[3] = {};
    uint64_t baseOffset = 0;
};

class GpuProgramParameters
{
public:
    using NameIdSet = dynamic_array<int32_t>;
    using ValueParameter = GpuValueParameter;
    using TextureParameter = GpuTextureParameter;
    using UAVParameter = GpuUAVParameter;
    using BufferParameter = GpuBufferParameter;
    using SamplerParameter = GpuSamplerParameter;
    using StructMember = GpuStructMember;
    using StructParameter = GpuStructParameter;
    using ConstantBuffer = GpuConstantBuffer;
    using ValueParameterArray = dynamic_array<GpuValueParameter>;

    GpuProgramParameters();
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

    void AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension, int constantBufferIndex,
        int structIndex, NameIdSet* nameIds);
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount, int constantBufferIndex,
        int structIndex, NameIdSet* nameIds);
    // The low 32 bits of `structIndexAndFlags` are the struct index (-1: not a struct member),
    // the upper half carries kGpuParamStructFlagMatrix / kGpuParamStructFlagVectorized.
    void AddValueParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
        int constantBufferIndex, int64_t structIndexAndFlags, NameIdSet* nameIds);
    void AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled, int dimension, NameIdSet* nameIds);
    void AddUAVParam(const char* name, int index, int originalIndex, NameIdSet* nameIds);
    void AddBufferParam(const char* name, int index, NameIdSet* nameIds, int value0, int value1);

    // Sorts and counts the value lists and computes the size estimate (once, after the adds).
    void MakeReady();

    // Appends the full values buffer for a draw. `patches` (may be null) records values that did
    // not come from the first sheet; `texturesFromPerRenderer` is set when a texture came from a
    // per-renderer default source.
    void PrepareValues(dynamic_array<uint8_t>& buffer, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
        GfxPatchInfo* patches, uint64_t baseOffset, bool* texturesFromPerRenderer) const;
    // Appends a values buffer with only the properties that `sheet` holds.
    void PrepareSheetValues(dynamic_array<uint8_t>& buffer, const ShaderPropertySheet& sheet) const;

    int GetScalarCount() const { return m_ScalarCount; }
    int GetVectorCount() const { return m_VectorCount; }
    int GetMatrixCount() const { return m_MatrixCount; }
    uint32_t GetValuesSizeEstimate() const { return m_ValuesSize; }

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<GpuTextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<GpuUAVParameter>& GetUAVParams() const { return m_UAVParams; }
    const dynamic_array<GpuBufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<GpuSamplerParameter>& GetSamplers() const { return m_Samplers; }
    const dynamic_array<GpuConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParameter& GetBuiltinMatrixParam(int slot) const { return m_BuiltinMatrices[slot]; }

    // The producers size and fill these directly.
    dynamic_array<GpuConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    dynamic_array<GpuSamplerParameter>& GetSamplers() { return m_Samplers; }
    dynamic_array<GpuImageBinding>& GetImageBindings() { return m_ImageBindings; }
    dynamic_array<int32_t>& GetAtomicCounterBindings() { return m_AtomicCounterBindings; }

private:
    // Vector parameters skip the built-in matrix lookup.
    void AddValueParamImpl(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
        int constantBufferIndex, int64_t structIndexAndFlags, NameIdSet* nameIds, bool builtinMatrixLookup);
    uint32_t ComputeValuesSizeEstimate() const;

    int32_t m_ScalarCount = 0;
    int32_t m_VectorCount = 0;
    int32_t m_MatrixCount = 0;
    uint32_t m_ValuesSize = 0;
    ValueParameterArray m_ValueParams;
    dynamic_array<GpuTextureParameter> m_TextureParams;
    dynamic_array<GpuUAVParameter> m_UAVParams;
    dynamic_array<GpuBufferParameter> m_BufferParams;
    dynamic_array<GpuSamplerParameter> m_Samplers;
    dynamic_array<GpuConstantBuffer> m_ConstantBuffers;
    dynamic_array<GpuImageBinding> m_ImageBindings;
    dynamic_array<int32_t> m_AtomicCounterBindings;
    BuiltinMatrixParameter m_BuiltinMatrices[kBuiltinMatrixSlotCount];
};

// Read one texture or sampler section of a values buffer at `cursor`, hand its records to the
// device (nothing is called for a count of 0) and return the cursor past the section.
const uint8_t* BindTexturesFromValues(const uint8_t* cursor, GfxDevice& device, int stage);
const uint8_t* BindSamplersFromValues(const uint8_t* cursor, GfxDevice& device, int stage);

// The block of `source` between "#ifdef <name>" and its matching "#endif" (all such blocks, in
// order); `rest` (may be null) gets the source without them.
core::string ExtractDefineBlock(const char* name, const core::string& source, core::string* rest);
// Whether a reflected uniform name is an array: it ends in "[0]" (then `endsInZero` is set and
// the caller strips those three characters) or the reported size is above 1.
bool IsArrayUniformName(const char* name, size_t length, int reportedArraySize, bool& endsInZero);
// Splits "s[i].m": 0 when the name has no "]." part, else 1 with either the three parts filled
// or `errorText` set.
int SplitStructArrayMemberName(const char* name, core::string& structName, core::string& memberName, int& index,
    core::string& errorText);
