// Writing and reading the flat values buffer of a GpuProgramParameters record.
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderValueLookup.h"

namespace GpuProgramValuesDetail
{
constexpr size_t kTextureRecordBytes = 16;
static_assert(sizeof(ShaderTextureBinding) == kTextureRecordBytes, "a texture binding record is 16 bytes");

// Grows the buffer and returns the start of the new bytes. Their content is indeterminate, so the
// caller must write all of them, and the pointer holds only until the next append, which may move
// the storage.
uint8_t* AppendBytes(dynamic_array<uint8_t>& buffer, size_t bytes)
{
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + bytes);
    return buffer.data() + at;
}

void AppendWord(dynamic_array<uint8_t>& buffer, uint32_t word)
{
    std::memcpy(AppendBytes(buffer, 4), &word, 4);
}

uint32_t ReadWord(const uint8_t* cursor)
{
    uint32_t word;
    std::memcpy(&word, cursor, 4);
    return word;
}

// Packs the entry's position into the low 16 bits and its element count into the high 16. Position
// 3 with 2 elements gives 0x00020003. Both must fit 16 bits, since higher bits are cut off.
uint32_t HeaderWord(size_t position, int count)
{
    return static_cast<uint32_t>(position & 0xFFFF) | (static_cast<uint32_t>(count) << 16);
}

// The category of sorted entry i: 0 scalar, 1 vector, 2 matrix.
int EntryCategory(size_t i, int scalars, int vectors)
{
    // The list must be sorted scalars, then vectors, then matrices. With 2 scalars and 3 vectors,
    // entries 0 and 1 are scalars, 2 to 4 vectors, and 5 onwards matrices.
    return i < static_cast<size_t>(scalars) ? 0 : i < static_cast<size_t>(scalars + vectors) ? 1 : 2;
}

constexpr size_t kCategoryBytes[3] = {4, 16, 64};
constexpr int kCategoryPropertyType[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};

bool IsPatchedSource(int source)
{
    return source == kShaderValueSecondSheet || source == kShaderValueBuiltin || source == kShaderValueNotFound;
}

uint16_t Clamp16(int value)
{
    return static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

void AddPatch(GfxPatchInfo& patches, int kind, uint64_t offset, int32_t nameId, int32_t valueIndex, int propertyCount, int parameterCount)
{
    GfxPatch patch;
    patch.bufferOffset = offset;
    patch.nameId = nameId;
    patch.valueIndex = valueIndex;
    patch.propertyElementCount = Clamp16(propertyCount);
    patch.parameterElementCount = Clamp16(parameterCount);
    patches.patches[kind].push_back(patch);
    if (kind < 3)
        patches.elementTotals[kind] += static_cast<uint32_t>(parameterCount);
}

void WriteTextureRecord(dynamic_array<uint8_t>& buffer, const ShaderTextureBinding& binding)
{
    uint8_t* record = AppendBytes(buffer, kTextureRecordBytes);
    // Zeroing first gives the bytes between and after the fields a fixed value, so equal bindings
    // produce equal records.
    std::memset(record, 0, kTextureRecordBytes);
    std::memcpy(record + offsetof(ShaderTextureBinding, texID), &binding.texID, sizeof(binding.texID));
    std::memcpy(record + offsetof(ShaderTextureBinding, textureUnit), &binding.textureUnit, sizeof(binding.textureUnit));
    std::memcpy(record + offsetof(ShaderTextureBinding, samplerIndex), &binding.samplerIndex, sizeof(binding.samplerIndex));
    record[offsetof(ShaderTextureBinding, multisampled)] = binding.multisampled;
}

ShaderValueRef LookupValue(int category, const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    switch (category)
    {
    case 0: return GetShaderFloatValue(first, second, name);
    case 1: return GetShaderVectorValue(first, second, name);
    default: return GetShaderMatrixValue(first, second, name);
    }
}

// One value section of the full buffer: every parameter, zero-filled past the property's elements.
void WriteFullValueList(dynamic_array<uint8_t>& buffer, const GpuProgramParameters::ValueParameterArray& list, int scalars, int vectors,
    const ShaderPropertySheet* first, const ShaderPropertySheet* second, GfxPatchInfo* patches, uint64_t baseOffset)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuValueParameter& parameter = list[i];
        const int category = EntryCategory(i, scalars, vectors);
        const size_t elementBytes = kCategoryBytes[category];
        const int count = parameter.ElementCount();
        const ShaderValueRef ref = LookupValue(category, first, second, parameter.name);
        // The header carries the parameter's own count, not the property's, so the section has the
        // same size whichever sheets are given and offsets into it stay put.
        AppendWord(buffer, HeaderWord(i, count));
        const size_t dataOffset = buffer.size();
        uint8_t* data = AppendBytes(buffer, elementBytes * static_cast<size_t>(count));
        // A missing value copies nothing, and the copy is clamped to between 0 and the parameter's
        // count. For a vector parameter of 4 elements and a property of 2, 32 bytes are copied and
        // the remaining 32 zeroed.
        int copied = ref.value != nullptr ? ref.arraySize : 0;
        if (copied > count)
            copied = count;
        if (copied < 0)
            copied = 0;
        if (copied > 0)
            std::memcpy(data, ref.value, elementBytes * static_cast<size_t>(copied));
        std::memset(data + elementBytes * static_cast<size_t>(copied), 0, elementBytes * static_cast<size_t>(count - copied));
        // The patch points at the data, just past the 4-byte header, with baseOffset added. It
        // takes the property's own array size rather than the clipped copy count, so its two
        // counts can differ.
        if (patches != nullptr && IsPatchedSource(ref.source))
            AddPatch(*patches, category, dataOffset + baseOffset, parameter.name.index, ref.location, ref.arraySize, count);
    }
    AppendWord(buffer, kGpuValuesSectionEnd);
}

// One value section of a sheet's buffer: only what the sheet holds, as many elements as it holds.
void WriteSheetValueList(dynamic_array<uint8_t>& buffer, const GpuProgramParameters::ValueParameterArray& list, int scalars, int vectors,
    const ShaderPropertySheet& sheet)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuValueParameter& parameter = list[i];
        const int category = EntryCategory(i, scalars, vectors);
        const int index = sheet.FindPropertyIndex(parameter.name, kCategoryPropertyType[category]);
        if (index < 0)
            continue;
        const uint32_t desc = sheet.GetDescs()[index];
        int count = GetShaderPropArraySize(desc);
        if (count > parameter.ElementCount())
            count = parameter.ElementCount();
        // The header holds i, the position in the whole list, not the number of entries written,
        // so an entry can still be matched to its parameter after others were skipped. If the
        // sheet holds only entries 0 and 4, the headers carry 0 and 4.
        AppendWord(buffer, HeaderWord(i, count));
        const size_t bytes = kCategoryBytes[category] * static_cast<size_t>(count);
        std::memcpy(AppendBytes(buffer, bytes), sheet.GetValuePtr(GetShaderPropOffset(desc)), bytes);
    }
    AppendWord(buffer, kGpuValuesSectionEnd);
}

// The samplers are stored as raw GpuSamplerParameter bytes behind a count, which
// BindSamplersFromValues reads back with the same struct size. An empty list writes the count 0
// alone.
void WriteSamplers(dynamic_array<uint8_t>& buffer, const dynamic_array<GpuSamplerParameter>& samplers)
{
    AppendWord(buffer, static_cast<uint32_t>(samplers.size()));
    if (!samplers.empty())
        std::memcpy(AppendBytes(buffer, samplers.size() * sizeof(GpuSamplerParameter)), samplers.data(),
            samplers.size() * sizeof(GpuSamplerParameter));
}
} // namespace GpuProgramValuesDetail

// Appends, in this fixed order, the loose values, one section per constant buffer, the counted
// textures, the buffer list and the counted samplers. No table of sections is written, so a reader
// must walk them in the same order. What the buffer already holds is kept.
void GpuProgramParameters::PrepareValues(dynamic_array<uint8_t>& buffer, const ShaderPropertySheet* first,
    const ShaderPropertySheet* second, GfxPatchInfo* patches, uint64_t baseOffset, bool* texturesFromPerRenderer) const
{
    using namespace GpuProgramValuesDetail;
    buffer.reserve(buffer.size() + m_ValuesSize);

    WriteFullValueList(buffer, m_ValueParams, m_ScalarCount, m_VectorCount, first, second, patches, baseOffset);
    for (const GpuConstantBuffer& constantBuffer : m_ConstantBuffers)
    {
        // A constant buffer of another kind still gets an end marker, so the number of sections
        // matches m_ConstantBuffers and a reader stays in step with the list.
        if (constantBuffer.kind != kConstantBufferOrdinary)
            AppendWord(buffer, kGpuValuesSectionEnd);
        else
            WriteFullValueList(buffer, constantBuffer.valueParams, constantBuffer.scalarCount, constantBuffer.vectorCount, first, second,
                patches, baseOffset);
    }

    AppendWord(buffer, static_cast<uint32_t>(m_TextureParams.size()));
    for (const GpuTextureParameter& parameter : m_TextureParams)
    {
        const ShaderValueRef ref = GetShaderTextureValue(first, second, parameter.name, parameter.dimension, parameter.multisampled != 0);
        ShaderTextureBinding binding;
        MakeTextureBinding(ref.value, parameter.index, parameter.samplerIndex, parameter.multisampled != 0, binding);
        const size_t recordOffset = buffer.size();
        WriteTextureRecord(buffer, binding);
        // A texture found nowhere is reported through the flag instead of a patch. Its record is
        // still written, so the count stored before the loop holds.
        if (ref.source == kShaderValueNotFound)
        {
            if (texturesFromPerRenderer != nullptr)
                *texturesFromPerRenderer = true;
        }
        else if (patches != nullptr && (ref.source == kShaderValueSecondSheet || ref.source == kShaderValueBuiltin))
        {
            // A built-in's name id is marked with the kPropertyIdKindMask bits, while one from the
            // second sheet is stored as it is. The bits are set on an unsigned value, which is
            // then cast back.
            const int32_t nameId = ref.source == kShaderValueBuiltin
                ? static_cast<int32_t>(static_cast<uint32_t>(parameter.name.index) | kPropertyIdKindMask)
                : parameter.name.index;
            AddPatch(*patches, GfxPatchInfo::kTexture, recordOffset + baseOffset, nameId, ref.location, 1, 1);
        }
    }

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const GpuBufferParameter& parameter = m_BufferParams[i];
        const ShaderValueRef ref = GetShaderBufferValue(first, second, parameter.name);
        AppendWord(buffer, static_cast<uint32_t>(i));
        // Each entry is two words, the parameter's index and then the handle. The offset is taken
        // between them so that a patch points at the handle; a buffer without a value writes 0.
        const size_t handleOffset = buffer.size();
        AppendWord(buffer, ref.value != nullptr ? ReadWord(static_cast<const uint8_t*>(ref.value)) : 0u);
        if (patches != nullptr && IsPatchedSource(ref.source))
            AddPatch(*patches, GfxPatchInfo::kBuffer, handleOffset + baseOffset, parameter.name.index, ref.location, 1, 1);
    }
    AppendWord(buffer, kGpuValuesBufferListEnd);

    WriteSamplers(buffer, m_Samplers);
}

// Follows the section order of PrepareValues but appends only what this one sheet holds, so the
// length varies with the sheet and nothing is zero-filled or patched.
void GpuProgramParameters::PrepareSheetValues(dynamic_array<uint8_t>& buffer, const ShaderPropertySheet& sheet) const
{
    using namespace GpuProgramValuesDetail;
    buffer.reserve(buffer.size() + m_ValuesSize);

    WriteSheetValueList(buffer, m_ValueParams, m_ScalarCount, m_VectorCount, sheet);
    for (const GpuConstantBuffer& constantBuffer : m_ConstantBuffers)
    {
        if (constantBuffer.kind == kConstantBufferBuiltin)
            AppendWord(buffer, kGpuValuesSectionEnd);
        else
            WriteSheetValueList(buffer, constantBuffer.valueParams, constantBuffer.scalarCount, constantBuffer.vectorCount, sheet);
    }

    const size_t countOffset = buffer.size();
    // The number of textures is unknown until the loop has skipped the unusable ones, so a 0 holds
    // its place. It is filled in later by offset, because the appends may move the storage.
    AppendWord(buffer, 0);
    uint32_t written = 0;
    for (const GpuTextureParameter& parameter : m_TextureParams)
    {
        const int index = sheet.FindPropertyIndex(parameter.name, kShaderPropTexture);
        if (index < 0)
            continue;
        const ShaderTextureValue& value = sheet.GetTextureValue(static_cast<int>(GetShaderPropOffset(sheet.GetDescs()[index])));
        if (!value.texID.IsValid())
            continue;
        // A parameter dimension of 1 accepts a texture of whatever dimension; for other values the
        // two must be equal, or the texture is left out.
        if (parameter.dimension != 1 && value.texDim != parameter.dimension)
            continue;
        ShaderTextureBinding binding;
        MakeTextureBinding(&value, parameter.index, parameter.samplerIndex, parameter.multisampled != 0, binding);
        WriteTextureRecord(buffer, binding);
        ++written;
    }
    if (written >= 1)
        std::memcpy(buffer.data() + countOffset, &written, 4);

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const int index = sheet.FindPropertyIndex(m_BufferParams[i].name, kShaderPropBuffer);
        if (index < 0)
            continue;
        AppendWord(buffer, static_cast<uint32_t>(i));
        AppendWord(buffer, ReadWord(static_cast<const uint8_t*>(sheet.GetValuePtr(GetShaderPropOffset(sheet.GetDescs()[index])))));
    }
    AppendWord(buffer, kGpuValuesBufferListEnd);

    AppendWord(buffer, 0); // no samplers from a sheet
}

// Expects the cursor on the texture count, binds all records in one device call and returns the
// cursor just past them. Two textures advance it by 4 + 2 * 16 = 36 bytes; a count of 0 moves it
// by 4 and leaves the device untouched. The buffer must hold every record the count announces.
const uint8_t* BindTexturesFromValues(const uint8_t* cursor, GfxDevice& device, int stage)
{
    using namespace GpuProgramValuesDetail;
    const uint32_t count = ReadWord(cursor);
    cursor += 4;
    if (count == 0)
        return cursor;
    dynamic_array<GfxTextureParam> textures(kMemTempAlloc);
    textures.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ShaderTextureBinding binding;
        const uint8_t* record = cursor + i * kTextureRecordBytes;
        std::memcpy(&binding.texID, record + offsetof(ShaderTextureBinding, texID), sizeof(binding.texID));
        std::memcpy(&binding.textureUnit, record + offsetof(ShaderTextureBinding, textureUnit), sizeof(binding.textureUnit));
        std::memcpy(&binding.samplerIndex, record + offsetof(ShaderTextureBinding, samplerIndex), sizeof(binding.samplerIndex));
        GfxTextureParam& texture = textures[i];
        texture = GfxTextureParam();
        texture.textureID = binding.texID;
        texture.bindPoint = binding.textureUnit;
        texture.samplerBindPoint = binding.samplerIndex;
    }
    device.SetTextures(stage, static_cast<int>(count), textures.data());
    return cursor + static_cast<size_t>(count) * kTextureRecordBytes;
}

// Works like BindTexturesFromValues, for the sampler list that PrepareValues puts last. Values
// from PrepareSheetValues hold a 0 there, so nothing is bound and the cursor moves 4 bytes.
const uint8_t* BindSamplersFromValues(const uint8_t* cursor, GfxDevice& device, int stage)
{
    using namespace GpuProgramValuesDetail;
    const uint32_t count = ReadWord(cursor);
    cursor += 4;
    if (count == 0)
        return cursor;
    dynamic_array<GfxSamplerParam> samplers(kMemTempAlloc);
    samplers.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        GpuSamplerParameter record;
        std::memcpy(&record, cursor + i * sizeof(GpuSamplerParameter), sizeof(record));
        samplers[i].bindPoint = static_cast<int32_t>(record.bindPoint);
        samplers[i].sampler = record.sampler;
    }
    device.SetSamplers(stage, static_cast<int>(count), samplers.data());
    return cursor + static_cast<size_t>(count) * sizeof(GpuSamplerParameter);
}
