/*
 * Picks the variant that fits the running device, keeps the values and resources set by name, and
 * hands them to the device at a dispatch. Each setter and each dispatch starts at RunningVariant,
 * which also lays out the constant-buffer block, so offsets exist before they are used. Names are
 * resolved against the variant's descriptions, and the position found there indexes the fixed
 * tables of the kernel's record. PrepareDispatch checks and binds everything, then the dispatch
 * runs and the dirty bits of the buffers the kernel uses are cleared. The end of the code holds
 * the counter helpers and a small name table of built-in shaders.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace ComputeShaderDetail
{
constexpr uint8_t kBufferAppend = 2;
constexpr uint8_t kBufferCounter = 4;
constexpr int kTable = ComputeShaderKernelState::kTableSize;

bool IsGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

// Levels 1 to 4 form one range and FindVariantIndex treats 5 to 12 as the other; a near match
// never crosses from one to the other.
bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

// How many bytes a write to the parameter may copy.
uint32_t ParamSize(const ComputeShaderValueParam& param)
{
    // Worked in 64 bits so that large counts do not overflow before the clamp. Each matrix column
    // and each array element takes 16 bytes: a 4x4 matrix is 64, an array of three of them 192, an
    // array of five floats 80. Only a single value is packed, so three columns in one row are 12.
    int64_t size;
    if (param.rows > 1)
    {
        size = int64_t(param.columns) * 16;
        if (param.arraySize >= 1)
            size *= param.arraySize;
    }
    else if (param.arraySize >= 1)
        size = int64_t(param.arraySize) * 16;
    else
        size = int64_t(param.columns) * 4;
    return size < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(size, 0x7FFFFFFF));
}

void Error(const char* text, const ComputeShader* shader)
{
    // Instance id 0 stands for no object, so a null shader still gets its message out.
    ErrorStringObject(text, shader != nullptr ? shader->GetInstanceID() : 0);
}
} // namespace ComputeShaderDetail

ComputeShaderKernelState::ComputeShaderKernelState()
{
    // Bind points start at -1 because 0 is a usable one: ClearKernelDirtyBits takes any value from
    // 0 up as a buffer the kernel uses.
    for (int i = 0; i < kTableSize; ++i)
    {
        constantBufferBindPoints[i] = -1;
        textureDimensions[i] = 0;
        inputBuffers[i] = nullptr;
        randomWriteBindPoints[i] = 0;
        randomWriteBuffers[i] = nullptr;
        randomWriteDimensions[i] = 0;
    }
}

ComputeShader::ComputeShader()
    : m_ConstantBufferData(kMemShader)
    , m_ConstantBufferOffsets(kMemShader)
    , m_ConstantBufferSizes(kMemShader)
    , m_ConstantBufferHandles(kMemShader)
{
}

ComputeShader::~ComputeShader() = default;

// ---------------------------------------------------------------------------------------------
// Filling

bool ComputeShader::CheckPosition(size_t position)
{
    if (position < static_cast<size_t>(ComputeShaderDetail::kTable))
        return true;
    // The flag is per shader and never reset, so a setter called every frame logs one message,
    // whichever table the position was meant for.
    if (!m_ReportedPosition)
    {
        m_ReportedPosition = true;
        ComputeShaderDetail::Error(Format("ComputeShader: parameter position %zu is beyond the %d the kernel tables hold; it is ignored.", position,
                                       ComputeShaderDetail::kTable)
                                       .c_str(),
            this);
    }
    return false;
}

void ComputeShader::AddVariant(const ComputeShaderVariant& variant)
{
    // Appending may move the variants, so references from FindVariant or GetVariants elements must
    // not be held across this call.
    m_Variants.push_back(variant);
    // Forces a new layout at the next RunningVariant, which zeroes the block; values set before a
    // variant is added have to be set again.
    m_LaidOutVariant = -1;
    // Only grows: records that exist keep their program and bindings, and a variant with fewer
    // kernels leaves the extra records in place.
    if (m_Kernels.size() < variant.kernels.size())
        m_Kernels.resize(variant.kernels.size());
    for (size_t k = 0; k < variant.kernels.size(); ++k)
    {
        const std::vector<ComputeShaderResourceParam>& writes = variant.kernels[k].randomWrites;
        // Bit 31 is masked off so that each slot starts out as a buffer slot; SetTextureParam sets
        // it later. The records are shared by all variants, so the variant added last decides
        // these bind points.
        for (size_t i = 0; i < writes.size() && i < static_cast<size_t>(ComputeShaderDetail::kTable); ++i)
            m_Kernels[k].randomWriteBindPoints[i] = writes[i].binding & 0x7FFFFFFF;
    }
}

void ComputeShader::SetKernelCount(int count)
{
    // A negative count becomes 0. Shrinking drops the records at the end with their bindings, and
    // any resize may invalidate pointers that GetKernelState returned.
    m_Kernels.resize(static_cast<size_t>(std::max(count, 0)));
}

ComputeShaderKernelState* ComputeShader::GetKernelState(int kernel)
{
    return kernel >= 0 && static_cast<size_t>(kernel) < m_Kernels.size() ? &m_Kernels[static_cast<size_t>(kernel)] : nullptr;
}

void ComputeShader::SetKernelConstantBufferBindPoint(int kernel, int buffer, int32_t bindPoint)
{
    ComputeShaderKernelState* state = GetKernelState(kernel);
    // The sign is tested before the cast; a negative index would otherwise turn into a huge
    // position and use up the shader's one report.
    if (state == nullptr || buffer < 0 || !CheckPosition(static_cast<size_t>(buffer)))
        return;
    state->constantBufferBindPoints[buffer] = bindPoint;
}

void ComputeShader::SetConstantBufferHandles(const dynamic_array<ComputeConstantBufferHandle>& handles)
{
    // The list is copied, the objects behind it are not. Its length also limits how many constant
    // buffers PrepareDispatch uploads.
    m_ConstantBufferHandles.assign(handles.begin(), handles.end());
}

// ---------------------------------------------------------------------------------------------
// Variants

int ComputeShader::FindVariantIndex(int32_t api, int32_t level)
{
    using namespace ComputeShaderDetail;
    bool nearMatches = false;
    // Only this special id allows near matches. It is replaced by the device's renderer, or the
    // null renderer without a device, and on GL the caller's level gives way to the context's
    // level.
    if (api == kRunningDeviceApi)
    {
        GfxDevice* device = GetGfxDevice();
        api = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
        nearMatches = true;
        if (IsGLRenderer(api))
            level = GetGraphicsCaps().gles3ContextLevel;
    }
    if (IsGLRenderer(api))
    {
        // A GL variant must match the level exactly or, for the running device, be the highest one
        // below it in the same range. With levels 5, 7 and 9 present and 8 wanted, 5 is kept, 7
        // replaces it and 9 is skipped as too high.
        const bool esRange = IsESLevel(level);
        int kept = -1;
        for (size_t i = 0; i < m_Variants.size(); ++i)
        {
            const ComputeShaderVariant& v = m_Variants[i];
            if (v.api != api)
                continue;
            // An exact match wins at once, even when a near one was already kept.
            if (v.level == level)
                return static_cast<int>(i);
            if (!nearMatches || IsESLevel(v.level) != esRange || (!esRange && (v.level < 5 || v.level > 12)) || v.level >= level)
                continue;
            if (kept < 0 || v.level > m_Variants[static_cast<size_t>(kept)].level)
                kept = static_cast<int>(i);
        }
        if (kept >= 0)
            return kept;
    }
    else
    {
        // Off GL the level plays no part: the first variant of the API is taken.
        for (size_t i = 0; i < m_Variants.size(); ++i)
            if (m_Variants[i].api == api)
                return static_cast<int>(i);
    }
    // The appended variant is found by the next search for the same API and level, so repeated
    // calls do not add more. It has no kernels, so a dispatch through it ends in the kernel range
    // error.
    ComputeShaderVariant created;
    created.api = api;
    created.level = level;
    m_Variants.push_back(created);
    return static_cast<int>(m_Variants.size() - 1);
}

ComputeShaderVariant& ComputeShader::FindVariant(int32_t api, int32_t level)
{
    // The reference is good only until the next append to the variants, and a search that finds
    // nothing appends.
    return m_Variants[static_cast<size_t>(FindVariantIndex(api, level))];
}

ComputeShaderVariant& ComputeShader::RunningVariant()
{
    // The level passed here matters only off GL, where it is stored in a variant that has to be
    // created; on GL the context's level replaces it.
    const int index = FindVariantIndex(kRunningDeviceApi, 0);
    LayOutConstantBuffers(index);
    return m_Variants[static_cast<size_t>(index)];
}

void ComputeShader::LayOutConstantBuffers(int variantIndex)
{
    // Keeps the values already set: without this return every setter call would zero the block
    // again. A switch to another variant does start over with zeros.
    if (m_LaidOutVariant == variantIndex)
        return;
    m_LaidOutVariant = variantIndex;
    const ComputeShaderVariant& variant = m_Variants[static_cast<size_t>(variantIndex)];
    size_t count = variant.constantBuffers.size();
    if (count > static_cast<size_t>(kMaxConstantBuffers))
    {
        if (!m_ReportedBufferCount)
        {
            m_ReportedBufferCount = true;
            ComputeShaderDetail::Error(
                Format("ComputeShader: %zu constant buffers are more than the %d supported; the rest are ignored.", count, kMaxConstantBuffers).c_str(),
                this);
        }
        count = static_cast<size_t>(kMaxConstantBuffers);
    }
    // The size of the offset table is the number of usable buffers everywhere else, so buffers cut
    // off by the limit are neither searched nor uploaded.
    m_ConstantBufferOffsets.resize_uninitialized(count);
    m_ConstantBufferSizes.resize_uninitialized(count);
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Buffers lie back to back in variant order without padding: sizes 64, 16 and 32 give
        // offsets 0, 64 and 80 and a block of 112 bytes.
        m_ConstantBufferOffsets[i] = static_cast<uint32_t>(total);
        m_ConstantBufferSizes[i] = variant.constantBuffers[i].byteSize;
        total += variant.constantBuffers[i].byteSize;
    }
    // Emptied first so that the resize fills every byte with zero, not just those beyond the old
    // size.
    m_ConstantBufferData.clear();
    m_ConstantBufferData.resize_initialized(static_cast<size_t>(total), 0);
    // A shift by 32 is undefined for a 32-bit value, so a full set gets its own case. Three
    // buffers give 7, none gives 0.
    m_DirtyMask = count >= 32 ? ~0u : (1u << count) - 1u;
}

// ---------------------------------------------------------------------------------------------
// Values, textures, buffers

int ComputeShader::SetValueParam(FastPropertyName name, int byteCount, const void* data)
{
    using namespace ComputeShaderDetail;
    const ComputeShaderVariant& variant = RunningVariant();
    // A null pointer or a size of 0 or less counts as no data: the name is still looked up, but
    // nothing is copied into the block.
    const size_t length = byteCount > 0 && data != nullptr ? static_cast<size_t>(byteCount) : 0;
    for (size_t i = 0; i < m_ConstantBufferOffsets.size(); ++i)
    {
        for (const ComputeShaderValueParam& param : variant.constantBuffers[i].params)
        {
            if (param.nameId != name.index)
                continue;
            // Set on a name match even if no byte ends up copied. The layout's limit of 32 buffers
            // keeps the shift in range.
            m_DirtyMask |= 1u << i;
            // Only inside the buffer's part of the block.
            const uint64_t bufferSize = m_ConstantBufferSizes[i];
            // A negative offset is treated as the buffer's end, which leaves no room and so no
            // copy.
            const uint64_t start = param.offset < 0 ? bufferSize : static_cast<uint64_t>(param.offset);
            const uint64_t room = start < bufferSize ? bufferSize - start : 0;
            // The smallest of the parameter's size, the caller's data and the space left wins.
            // Sixteen bytes for a four-column value at offset 56 of a 64-byte buffer copy only 8,
            // so the next buffer's values stay untouched.
            const size_t copy = static_cast<size_t>(std::min<uint64_t>({ParamSize(param), length, room}));
            if (copy > 0)
                std::memcpy(m_ConstantBufferData.data() + m_ConstantBufferOffsets[i] + start, data, copy);
            // The first match ends the search; later buffers and loose uniforms with the same name
            // do not get the value.
            return 1;
        }
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return 1;
    // Loose uniforms have no CPU copy here: the value goes straight to the device for each kernel
    // that has the name, so it needs a device at the time of the call.
    for (ComputeShaderKernelState& kernel : m_Kernels)
        for (const ComputeUniformParam& uniform : kernel.looseUniforms)
            if (uniform.nameId == name.index)
                device->SetComputeUniform(kernel.program, uniform, length, data);
    return 1;
}

int ComputeShader::SetValueParam(int kernel, FastPropertyName name, int byteCount, const void* data)
{
    (void)kernel;
    return SetValueParam(name, byteCount, data);
}

int ComputeShader::SetTextureParam(int kernel, FastPropertyName name, TextureID texture, int dimension, const Texture* object)
{
    const ComputeShaderVariant& variant = RunningVariant();
    // Both sizes are tested because they can differ: records grow to the largest variant's kernel
    // count, or are resized by SetKernelCount, while the running variant may have fewer or more.
    if (kernel < 0 || static_cast<size_t>(kernel) >= variant.kernels.size() || static_cast<size_t>(kernel) >= m_Kernels.size())
        return 0;
    // Reports success but leaves whatever was bound before in place. An invalid texture id skips
    // this test and so can be used to unbind.
    if (texture.IsValid() && object != nullptr && object->RefusesBinding())
        return 1;
    const ComputeShaderKernelDesc& desc = variant.kernels[static_cast<size_t>(kernel)];
    ComputeShaderKernelState& state = m_Kernels[static_cast<size_t>(kernel)];
    for (size_t i = 0; i < desc.textures.size(); ++i)
    {
        // The position is tested only after the name matches, so an oversized table is reported
        // only when a parameter beyond it is really set. There is no break: a texture name may
        // occur at several positions, and each one gets the texture.
        if (desc.textures[i].nameId != name.index || !CheckPosition(i))
            continue;
        state.textures[i] = texture;
        state.textureDimensions[i] = dimension;
    }
    for (size_t i = 0; i < desc.randomWrites.size(); ++i)
    {
        if (desc.randomWrites[i].nameId != name.index)
            continue;
        if (CheckPosition(i))
        {
            state.randomWriteTextures[i] = texture;
            state.randomWriteDimensions[i] = dimension;
            // Marks the slot as holding a texture while keeping its binding: 3 becomes 0x80000003.
            // The buffer pointer in the record stays, so this bit tells which of the two counts.
            state.randomWriteBindPoints[i] |= ComputeShaderKernelState::kTextureBindPointBit;
        }
        break;
    }
    return 1;
}

int ComputeShader::SetBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer)
{
    const ComputeShaderVariant& variant = RunningVariant();
    if (kernel < 0 || static_cast<size_t>(kernel) >= variant.kernels.size() || static_cast<size_t>(kernel) >= m_Kernels.size())
    {
        ComputeShaderDetail::Error(Format("Kernel index (%i) out of range", kernel).c_str(), this);
        return 0;
    }
    const ComputeShaderKernelDesc& desc = variant.kernels[static_cast<size_t>(kernel)];
    ComputeShaderKernelState& state = m_Kernels[static_cast<size_t>(kernel)];
    for (size_t i = 0; i < desc.inputBuffers.size(); ++i)
    {
        if (desc.inputBuffers[i].nameId != name.index)
            continue;
        // A null buffer is stored as it is, which unbinds the slot.
        if (CheckPosition(i))
            state.inputBuffers[i] = buffer;
        break;
    }
    for (size_t i = 0; i < desc.randomWrites.size(); ++i)
    {
        if (desc.randomWrites[i].nameId != name.index)
            continue;
        if (CheckPosition(i))
        {
            state.randomWriteBuffers[i] = buffer;
            // Takes the slot back from a texture: 0x80000003 becomes 3 again. The old texture id
            // remains in the record.
            state.randomWriteBindPoints[i] &= ~ComputeShaderKernelState::kTextureBindPointBit;
        }
        break;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

bool ComputeShader::PrepareDispatch(int kernel, ComputeShaderVariant*& variantOut)
{
    using namespace ComputeShaderDetail;
    GfxDevice* device = GetGfxDevice();
    // All checks come before BeginComputeEncoding, so a refused dispatch has not started anything
    // on the device.
    if (!GetGraphicsCaps().hasComputeShaders || device == nullptr)
    {
        Error("Platform does not support compute shaders", this);
        return false;
    }
    ComputeShaderVariant& variant = RunningVariant();
    if (kernel < 0 || static_cast<size_t>(kernel) >= variant.kernels.size() || static_cast<size_t>(kernel) >= m_Kernels.size())
    {
        Error(Format("Kernel index (%i) out of range", kernel).c_str(), this);
        return false;
    }
    const ComputeShaderKernelState& state = m_Kernels[static_cast<size_t>(kernel)];
    if (state.program == nullptr)
    {
        Error(Format("Kernel at index (%i) is invalid", kernel).c_str(), this);
        return false;
    }
    // Points into the variant list, so nothing may append a variant before the caller is done with
    // it.
    variantOut = &variant;
    device->BeginComputeEncoding(state.program);

    // The kernel's bind points cover the first 16 buffers; the handles those the owner gave.
    const int bufferCount =
        static_cast<int>(std::min({m_ConstantBufferOffsets.size(), static_cast<size_t>(kTable), m_ConstantBufferHandles.size()}));
    if (bufferCount > 0)
    {
        uint32_t bindPoints[kTable];
        // An unused buffer's -1 becomes 0xFFFFFFFF in the unsigned array; its entry stays so that
        // the arrays keep the same indices.
        for (int i = 0; i < bufferCount; ++i)
            bindPoints[i] = static_cast<uint32_t>(state.constantBufferBindPoints[i]);
        // The offsets are not passed: the sizes, in order, describe the block because the buffers
        // lie back to back.
        device->UpdateComputeConstantBuffers(bufferCount, m_ConstantBufferHandles.data(), bindPoints, m_ConstantBufferSizes.data(),
            m_ConstantBufferData.data());
    }

    const ComputeShaderKernelDesc& desc = variant.kernels[static_cast<size_t>(kernel)];
    ComputeTextureBinding textures[kTable];
    ComputeSamplerBinding samplers[kTable];
    // Positions past the tables were refused by CheckPosition when set, and the counts here are
    // cut the same way so that the local arrays are not overrun.
    const int textureCount = static_cast<int>(std::min(desc.textures.size(), static_cast<size_t>(kTable)));
    for (int i = 0; i < textureCount; ++i)
    {
        textures[i].texture = state.textures[i];
        textures[i].dimension = state.textureDimensions[i];
        textures[i].unit = desc.textures[static_cast<size_t>(i)].binding;
        textures[i].samplerBits = desc.textures[static_cast<size_t>(i)].samplerBits;
        // Every texture gets a sampler entry with the same unit and bits, which is why the texture
        // count is passed twice below.
        samplers[i].unit = desc.textures[static_cast<size_t>(i)].binding;
        samplers[i].samplerBits = desc.textures[static_cast<size_t>(i)].samplerBits;
    }
    ComputeBufferBinding buffers[kTable];
    const int bufferParamCount = static_cast<int>(std::min(desc.inputBuffers.size(), static_cast<size_t>(kTable)));
    for (int i = 0; i < bufferParamCount; ++i)
    {
        buffers[i].buffer = state.inputBuffers[i];
        buffers[i].binding = desc.inputBuffers[static_cast<size_t>(i)].binding;
    }
    ComputeRandomWriteBinding writes[kTable];
    const int writeCount = static_cast<int>(std::min(desc.randomWrites.size(), static_cast<size_t>(kTable)));
    for (int i = 0; i < writeCount; ++i)
    {
        writes[i].texture = state.randomWriteTextures[i];
        writes[i].buffer = state.randomWriteBuffers[i];
        // Taken from the record and not from the description, since only the record's value
        // carries the texture bit.
        writes[i].binding = state.randomWriteBindPoints[i];
    }
    device->UpdateComputeResources(textures, textureCount, samplers, textureCount, buffers, bufferParamCount, writes, writeCount);
    return true;
}

void ComputeShader::ClearKernelDirtyBits(int kernel, const ComputeShaderVariant& variant)
{
    (void)variant;
    // No range check: callers come here only after PrepareDispatch has accepted the kernel.
    const ComputeShaderKernelState& state = m_Kernels[static_cast<size_t>(kernel)];
    const size_t count = std::min(m_ConstantBufferOffsets.size(), static_cast<size_t>(ComputeShaderDetail::kTable));
    // Buffers this kernel does not use stay dirty for the kernels that do. With mask 7 and bind
    // points 0, -1 and 2, the mask becomes 2.
    for (size_t i = 0; i < count; ++i)
        if (state.constantBufferBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

int ComputeShader::Dispatch(int kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    ComputeShaderVariant* variant = nullptr;
    if (!PrepareDispatch(kernel, variant))
        return 0;
    // The device needs no null test here, because PrepareDispatch fails without one.
    GetGfxDevice()->DispatchComputeProgram(m_Kernels[static_cast<size_t>(kernel)].program, groupsX, groupsY, groupsZ);
    ClearKernelDirtyBits(kernel, *variant);
    return 1;
}

int ComputeShader::DispatchIndirect(int kernel, GfxBuffer* argumentBuffer, uint32_t argumentOffset)
{
    ComputeShaderVariant* variant = nullptr;
    if (!PrepareDispatch(kernel, variant))
        return 0;
    // The argument buffer and offset go to the device unchecked; the group counts come from that
    // buffer instead of the caller.
    GetGfxDevice()->DispatchComputeProgramIndirect(m_Kernels[static_cast<size_t>(kernel)].program, argumentBuffer, argumentOffset);
    ClearKernelDirtyBits(kernel, *variant);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Compute buffers

void SetComputeBufferCounterValue(uint8_t typeFlags, GfxBuffer* buffer, uint32_t value)
{
    using namespace ComputeShaderDetail;
    GfxDevice* device = GetGfxDevice();
    // Either flag is enough, as both kinds of buffer carry a counter.
    if (device == nullptr || buffer == nullptr || (typeFlags & (kBufferAppend | kBufferCounter)) == 0)
        return;
    device->SetComputeBufferCounterValue(buffer, value);
}

void CopyComputeBufferCount(uint8_t sourceTypeFlags, GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    using namespace ComputeShaderDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || source == nullptr || destination == nullptr)
        return;
    if (offset % 4 != 0)
        WarningString("dstOffsetBytes must be a multiple of 4");
    // Tested after the alignment warning, so a source without a counter can still cause the
    // warning although nothing is copied.
    if ((sourceTypeFlags & (kBufferAppend | kBufferCounter)) != 0)
        device->CopyComputeBufferCount(source, destination, offset);
}

// ---------------------------------------------------------------------------------------------
// Built-in compute shaders

namespace ComputeShaderBuiltins
{
// A null name marks a free entry. The name pointer is kept without copying the text.
struct BuiltinComputeShaderEntry
{
    const char* name;
    ComputeShader* shader;
};
// Few built-in compute shaders exist; a small fixed table serves them.
constexpr int kMaxBuiltinComputeShaders = 8;
BuiltinComputeShaderEntry g_BuiltinComputeShaders[kMaxBuiltinComputeShaders] = {};
} // namespace ComputeShaderBuiltins

ComputeShader* FindBuiltinComputeShader(const char* name)
{
    using namespace ComputeShaderBuiltins;
    if (name == nullptr)
        return nullptr;
    // Names are compared by their text, so the caller need not pass the pointer that was
    // registered. Freed entries can lie between used ones, hence the null test on each.
    for (const BuiltinComputeShaderEntry& entry : g_BuiltinComputeShaders)
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
            return entry.shader;
    return nullptr;
}

void RegisterBuiltinComputeShader(const char* name, ComputeShader* shader)
{
    using namespace ComputeShaderBuiltins;
    if (name == nullptr)
        return;
    BuiltinComputeShaderEntry* freeEntry = nullptr;
    // The whole table is searched before a free entry is used. If entry 0 was freed and the name
    // sits in entry 3, stopping at the first gap would store the name twice.
    for (BuiltinComputeShaderEntry& entry : g_BuiltinComputeShaders)
    {
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
        {
            // Registering a known name again replaces its shader and keeps the first name pointer,
            // so that earlier string is the one that must stay alive.
            entry.shader = shader;
            if (shader == nullptr)
                entry.name = nullptr;
            return;
        }
        if (entry.name == nullptr && freeEntry == nullptr)
            freeEntry = &entry;
    }
    // Removing a name that is not in the table does nothing, and must not take up a free entry.
    if (shader == nullptr)
        return;
    if (freeEntry == nullptr)
    {
        ErrorString("RegisterBuiltinComputeShader: the table of built-in compute shaders is full");
        return;
    }
    freeEntry->name = name;
    freeEntry->shader = shader;
}
