/*
 * Works out the shader values one call of a recorded command list needs and copies them into the
 * recorded bytes. The constructor copies the bytes and patches from the recording context and
 * takes over the references of the called lists. For a call, WritePatchValues fills a buffer of
 * GetPatchValuesSize bytes from the property sheet and the built-in tables, and ApplyPatchValues
 * then copies it into place. These three methods walk the patches in the same order with the same
 * sizes, because the buffer carries no offsets of its own; a change to one has to be made in the
 * others.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace ThreadedDisplayListDetail
{
// Indexed by patch kind, like the table below: 0 is floats, 1 vectors and 2 matrices.
constexpr size_t kElementBytes[3] = {4, 16, 64};
constexpr int kPropertyType[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
constexpr size_t kTextureBindingBytes = 16;

// The size of one patch in the value buffer. Value kinds scale with the element count, so a vector
// patch of 3 elements takes 3 * 16 = 48 bytes; a texture patch is one binding and a buffer patch
// one 32-bit word.
size_t PatchBytes(int kind, const GfxPatch& patch)
{
    if (kind < 3)
        return kElementBytes[kind] * patch.parameterElementCount;
    return kind == GfxPatchInfo::kTexture ? kTextureBindingBytes : 4;
}

bool IsBuiltinSource(int32_t nameId)
{
    // The id -1 has all bits set and would pass the mask test, so it is ruled out first and goes
    // to the sheet lookup instead.
    return nameId != -1 && (static_cast<uint32_t>(nameId) & kPropertyIdKindMask) != 0;
}

// The bytes of built-in table entry `index` onwards, and how many there are.
const uint8_t* BuiltinEntries(const BuiltinShaderParamValues& builtins, uint32_t table, int index, size_t& available)
{
    available = 0;
    // `table` is the top two bits of the name id, so the constants are shifted down to match. An
    // index past the table's end falls through to null with 0 bytes available.
    if (table == (kPropertyIdBuiltinVector >> 30) && index < kBuiltinVectorParamCount)
    {
        // Counts up to the end of the table, so an array patch may read on through the entries
        // after `index`.
        available = size_t(kBuiltinVectorParamCount - index) * sizeof(BuiltinShaderVector);
        return reinterpret_cast<const uint8_t*>(&builtins.GetVectorParam(index));
    }
    if (table == (kPropertyIdBuiltinMatrix >> 30) && index < kBuiltinMatrixParamCount)
    {
        available = size_t(kBuiltinMatrixParamCount - index) * sizeof(Matrix4x4f);
        return reinterpret_cast<const uint8_t*>(&builtins.GetMatrixParam(index));
    }
    if (table == (kPropertyIdBuiltinTexEnv >> 30) && index < kBuiltinTexEnvParamCount)
    {
        available = size_t(kBuiltinTexEnvParamCount - index) * sizeof(BuiltinTextureBinding);
        return reinterpret_cast<const uint8_t*>(&builtins.GetTexEnvParam(index));
    }
    return nullptr;
}

// The sheet's values of the patch's property: by name when the offset was not known at
// recording, or when the stored one does not fit the sheet given to the call.
const uint8_t* SheetValues(const ShaderPropertySheet* sheet, int kind, const GfxPatch& patch, size_t& count)
{
    count = 0;
    if (sheet == nullptr)
        return nullptr;
    const size_t elementBytes = kElementBytes[kind];
    if (patch.valueIndex >= 0)
    {
        // The stored offset saves the lookup, but it is used only when the whole run fits: 8
        // floats at offset 96 need a value buffer of at least 96 + 32 = 128 bytes.
        const size_t stored = patch.propertyElementCount;
        if (size_t(patch.valueIndex) + stored * elementBytes <= sheet->GetValueBufferSize())
        {
            count = stored;
            return static_cast<const uint8_t*>(sheet->GetValuePtr(static_cast<uint32_t>(patch.valueIndex)));
        }
    }
    const int index = sheet->FindPropertyIndex(FastPropertyName(patch.nameId), kPropertyType[kind]);
    if (index < 0)
        return nullptr;
    const uint32_t desc = sheet->GetDescs()[index];
    // This count is the sheet's own and may be more or less than the patch wants; WriteValuePatch
    // cuts or pads it.
    count = static_cast<size_t>(GetShaderPropArraySize(desc));
    return static_cast<const uint8_t*>(sheet->GetValuePtr(GetShaderPropOffset(desc)));
}

// Fills exactly parameterElementCount elements whatever the source holds, because the caller
// advances by that size in any case.
void WriteValuePatch(uint8_t* out, int kind, const GfxPatch& patch, const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins)
{
    const size_t elementBytes = kElementBytes[kind];
    const size_t n = patch.parameterElementCount;
    size_t copiedBytes = 0;
    if (IsBuiltinSource(patch.nameId))
    {
        size_t available = 0;
        const uint8_t* source = BuiltinEntries(builtins, static_cast<uint32_t>(patch.nameId) >> 30,
            static_cast<int>(static_cast<uint32_t>(patch.nameId) & kPropertyIdIndexMask), available);
        // The limit is in bytes because a table entry need not be as large as the patch's element:
        // a patch of one float takes just the first 4 bytes of a vector.
        copiedBytes = source != nullptr ? (n * elementBytes < available ? n * elementBytes : available) : 0;
        if (copiedBytes > 0)
            std::memcpy(out, source, copiedBytes);
        // Uncounts a partly copied last element so that the loop below rewrites it whole. With 48
        // bytes available for a 64-byte matrix this leaves 0, and the identity replaces the
        // partial copy.
        copiedBytes -= copiedBytes % elementBytes;
    }
    else
    {
        size_t count = 0;
        const uint8_t* source = SheetValues(sheet, kind, patch, count);
        // A longer array in the sheet is cut here, or the copy would run into the next patch's
        // values.
        if (count > n)
            count = n;
        copiedBytes = source != nullptr ? count * elementBytes : 0;
        if (copiedBytes > 0)
            std::memcpy(out, source, copiedBytes);
    }
    // Elements the source lacks: zeros, matrices the identity.
    for (size_t at = copiedBytes; at < n * elementBytes; at += elementBytes)
    {
        // For a patch of 3 matrices with 1 in the sheet, `at` starts at 64 and identities go to 64
        // and 128.
        if (kind == GfxPatchInfo::kMatrix)
        {
            Matrix4x4f identity;
            identity.SetIdentity();
            std::memcpy(out + at, &identity, elementBytes);
        }
        else
            std::memset(out + at, 0, elementBytes);
    }
}

void WriteTexturePatch(uint8_t* out, const GfxPatch& patch, const ShaderTextureBinding& binding, const ShaderPropertySheet* sheet,
    const BuiltinShaderParamValues& builtins)
{
    // Also defines the bytes between the fields. The fields are copied one by one below, so the
    // padding of `made` does not reach the buffer.
    std::memset(out, 0, kTextureBindingBytes);
    const void* value = nullptr;
    if (IsBuiltinSource(patch.nameId))
    {
        size_t available = 0;
        value = BuiltinEntries(builtins, static_cast<uint32_t>(patch.nameId) >> 30,
            static_cast<int>(static_cast<uint32_t>(patch.nameId) & kPropertyIdIndexMask), available);
    }
    else if (sheet != nullptr)
    {
        int offset = patch.valueIndex;
        // The recorded offset counts only if a whole texture value fits behind it; otherwise the
        // property is sought by name, and a negative result leaves `value` null.
        if (offset < 0 || size_t(offset) + sizeof(ShaderTextureValue) > sheet->GetValueBufferSize())
            offset = sheet->FindTexturePropertyOffset(FastPropertyName(patch.nameId));
        if (offset >= 0)
            value = &sheet->GetTextureValue(offset);
    }
    if (value == nullptr)
        return; // no texture: an all-zero binding
    ShaderTextureBinding made;
    // The texture comes from this call, while unit, sampler and multisampling come from the
    // template kept at recording.
    MakeTextureBinding(value, binding.textureUnit, binding.samplerIndex, binding.multisampled != 0, made);
    std::memcpy(out + offsetof(ShaderTextureBinding, texID), &made.texID, sizeof(made.texID));
    std::memcpy(out + offsetof(ShaderTextureBinding, textureUnit), &made.textureUnit, sizeof(made.textureUnit));
    std::memcpy(out + offsetof(ShaderTextureBinding, samplerIndex), &made.samplerIndex, sizeof(made.samplerIndex));
    out[offsetof(ShaderTextureBinding, multisampled)] = made.multisampled;
}

uint32_t WordPatch(const GfxPatch& patch, const ShaderPropertySheet* sheet)
{
    // A missing sheet or property yields 0, so the patch still fills its four bytes.
    if (sheet == nullptr)
        return 0;
    int offset = patch.valueIndex;
    if (offset < 0 || size_t(offset) + 4 > sheet->GetValueBufferSize())
        offset = sheet->FindBufferPropertyOffset(FastPropertyName(patch.nameId));
    if (offset < 0)
        return 0;
    uint32_t word = 0;
    std::memcpy(&word, sheet->GetValuePtr(static_cast<uint32_t>(offset)), 4);
    return word;
}
} // namespace ThreadedDisplayListDetail

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size, ClientDeviceRecordingContext& context)
    : GfxDisplayList(kMemGfxDevice), m_Client(client), m_Data(kMemDynamicArray), m_TextureTemplates(kMemGfxDevice),
      m_CalledLists(kMemGfxDevice)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    m_Data.assign(data, data + size);
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
        m_PatchInfo.patches[kind].assign(context.patchInfo.patches[kind].begin(), context.patchInfo.patches[kind].end());
    for (int kind = 0; kind < 3; ++kind)
        m_PatchInfo.elementTotals[kind] = context.patchInfo.elementTotals[kind];
    // Texture patches keep the unit and sampler of their binding: the calls change only the texture.
    for (const GfxPatch& patch : m_PatchInfo.patches[GfxPatchInfo::kTexture])
    {
        ShaderTextureBinding binding;
        if (patch.bufferOffset + ThreadedDisplayListDetail::kTextureBindingBytes <= m_Data.size())
        {
            const uint8_t* record = m_Data.data() + patch.bufferOffset;
            std::memcpy(&binding.textureUnit, record + offsetof(ShaderTextureBinding, textureUnit), sizeof(binding.textureUnit));
            std::memcpy(&binding.samplerIndex, record + offsetof(ShaderTextureBinding, samplerIndex), sizeof(binding.samplerIndex));
            binding.multisampled = record[offsetof(ShaderTextureBinding, multisampled)];
        }
        // Pushed even when the record lies outside the data and nothing was read, because
        // WritePatchValues pairs texture patch i with template i.
        m_TextureTemplates.push_back(binding);
    }
    m_CalledLists.assign(context.calledLists.begin(), context.calledLists.end());
    // The references now belong to this list and its destructor releases them; left in the context
    // as well, they would have two owners.
    context.calledLists.clear();
    m_ShadersSet = context.shadersSet;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        m_ActiveStages[stage] = context.activeStages[stage];
    m_StencilRefBits = context.stencilRefBits;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* called : m_CalledLists)
        called->Release();
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    m_Client.CallDisplayList(*this, properties);
}

// Depends on the recording alone, not on a sheet. One patch each of 4 floats, 1 matrix, a texture
// and a buffer gives 16 + 64 + 16 + 4 = 100 bytes.
size_t ThreadedDisplayList::GetPatchValuesSize() const
{
    size_t bytes = 0;
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
        for (const GfxPatch& patch : m_PatchInfo.patches[kind])
            bytes += ThreadedDisplayListDetail::PatchBytes(kind, patch);
    return bytes;
}

void ThreadedDisplayList::WritePatchValues(uint8_t* destination, const ShaderPropertySheet* properties,
    const BuiltinShaderParamValues& builtins) const
{
    using namespace ThreadedDisplayListDetail;
    // Patches are packed without gaps, so a patch of 3 floats moves `out` by 12 and later blocks
    // may be unaligned. The writers therefore use memcpy and memset on plain bytes.
    uint8_t* out = destination;
    for (int kind = 0; kind < 3; ++kind)
        for (const GfxPatch& patch : m_PatchInfo.patches[kind])
        {
            WriteValuePatch(out, kind, patch, properties, builtins);
            out += PatchBytes(kind, patch);
        }
    const dynamic_array<GfxPatch>& textures = m_PatchInfo.patches[GfxPatchInfo::kTexture];
    for (size_t i = 0; i < textures.size(); ++i)
    {
        WriteTexturePatch(out, textures[i], m_TextureTemplates[i], properties, builtins);
        out += kTextureBindingBytes;
    }
    for (const GfxPatch& patch : m_PatchInfo.patches[GfxPatchInfo::kBuffer])
    {
        const uint32_t word = WordPatch(patch, properties);
        std::memcpy(out, &word, 4);
        out += 4;
    }
}

// `values` must come from WritePatchValues of this same list. The recorded bytes are overwritten,
// so the list holds the values of one call at a time and has to be replayed before the next ones
// are applied.
void ThreadedDisplayList::ApplyPatchValues(const uint8_t* values)
{
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
        for (const GfxPatch& patch : m_PatchInfo.patches[kind])
        {
            // The offset is tested before it is subtracted, so the unsigned difference cannot
            // wrap. With 100 recorded bytes, a 16-byte patch fits at 84 and is skipped at 88.
            const size_t bytes = ThreadedDisplayListDetail::PatchBytes(kind, patch);
            // A place outside the recorded bytes is never written.
            if (patch.bufferOffset <= m_Data.size() && bytes <= m_Data.size() - patch.bufferOffset)
                std::memcpy(m_Data.data() + patch.bufferOffset, values, bytes);
            // A skipped patch still has its bytes in the buffer; without this step the patches
            // after it would get the wrong values.
            values += bytes;
        }
}
