/*
 * Keeps the constant buffers of the current shaders as records packed into three blocks of scratch
 * memory, and binds them to the encoder. AddBuffer registers records, the first write or bind lays
 * a block out, and BindAll or BindPerDrawBlock hands it to the stages. A block's state drives all
 * this: once it is bound, a write that changes it moves it to new memory, since encoded draws may
 * still read the old bytes. The device methods below fill the records when shaders are set, write
 * the matrices before each draw and then bind.
 */
#include "Runtime/GfxDevice/Metal/MetalConstants.h"

#include <cstring>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace MetalConstantsDetail
{
// Name and size both go into the key, so a shader's buffer counts as built in only when its size
// matches too.
uint64_t BuiltinKey(int index)
{
    const BuiltinConstantBuffer& buffer = g_BuiltinConstantBuffers[index];
    return MakeConstantBufferKey(buffer.name.index, buffer.size);
}

// A value that is already a multiple stays: with a granularity of 256, 256 gives 256 and 300 gives
// 512. The sum is made in 64 bits so that it can't wrap.
uint32_t RoundUp(uint64_t value, uint32_t granularity)
{
    return uint32_t((value + granularity - 1) / granularity * granularity);
}
} // namespace MetalConstantsDetail

MetalConstantBufferState::MetalConstantBufferState(GfxDeviceMetal& device, MetalScratchBuffer& scratch)
    : m_Device(device), m_Scratch(scratch), m_Records(kMemGfxDevice)
{
    // AddBuffer grows the list by doubling its capacity, which would stay at 0 without this first
    // element.
    m_Records.reserve(1);
    ResetForFrame();
}

void MetalConstantBufferState::ResetForFrame()
{
    // Block 0 restarts in a fresh region: it is taken at its first layout of the frame, so a
    // frame that writes no constants takes no scratch memory.
    MetalConstantBlock& first = m_Blocks[0];
    first.storage = ScratchAllocation();
    first.position = first.size = 0;
    // Blocks 1 and 2 keep their memory and step past the bytes last used, which the GPU may still
    // read: position 512 and size 256 become 768 and 0. The size is cleared because LayoutBlock
    // adds it again.
    for (int b = 1; b < 3; ++b)
        m_Blocks[b].position += m_Blocks[b].size, m_Blocks[b].size = 0;
    ResetRecords();
}

// Forgets the records but keeps each block's position and size, so the next layout starts behind
// the bytes that encoded draws use. Record indices handed out before are no longer valid.
void MetalConstantBufferState::ResetRecords()
{
    m_Records.clear();
    for (MetalConstantBlock& block : m_Blocks)
        block.state = MetalConstantBlock::kEmpty;
    m_DrawCallInfo = m_StereoGlobals = m_StereoEyeIndex = -1;
}

void MetalConstantBufferState::DropStorage()
{
    // Only the size is cleared, which makes EnsureStorage take new memory at the next layout or
    // copy. The contents pointer stays, so a block already laid out can still be read and copied
    // from until then.
    for (MetalConstantBlock& block : m_Blocks)
        block.storage.size = 0;
}

// Makes the next BindAll send bound blocks again without touching their bytes. A block marked this
// way still counts as read by earlier draws, so a write to it goes through the copy as for a bound
// one.
void MetalConstantBufferState::MarkRebind()
{
    for (MetalConstantBlock& block : m_Blocks)
        if (block.state == MetalConstantBlock::kBound)
            block.state = MetalConstantBlock::kRebind;
}

void MetalConstantBufferState::AddBuffer(uint64_t key, uint32_t size, bool kindIsInstancing, int stage, int bindIndex)
{
    using namespace MetalConstantsDetail;
    if (stage < 0 || stage >= MetalConstantBufferRecord::kStages)
        return;
    const int existing = FindBuffer(key);
    // One buffer used by several stages is one record with a bind index per stage: at index 0 in
    // stage 1 and index 3 in stage 2, it is stored once and bound twice.
    if (existing != -1)
    {
        m_Records[size_t(existing)].bindIndex[stage] = bindIndex;
        return;
    }
    const int index = int(m_Records.size());
    // Block 1 takes instancing buffers, block 2 the small ones that change per draw, block 0 the
    // rest. A write to a bound block copies the whole block, so the split keeps per-draw writes
    // from copying everything. The stereo globals stay in block 0; only their index is noted.
    uint8_t block = 0;
    if (kindIsInstancing)
        block = 1;
    else if (key == BuiltinKey(kBuiltinCBDrawCallInfo))
        block = 2, m_DrawCallInfo = index;
    else if (key == BuiltinKey(kBuiltinCBStereoEyeIndex))
        block = 2, m_StereoEyeIndex = index;
    else if (key == BuiltinKey(kBuiltinCBStereoGlobals))
        m_StereoGlobals = index;
    if (m_Records.size() == m_Records.capacity())
        m_Records.reserve(m_Records.capacity() * 2);
    MetalConstantBufferRecord record;
    record.key = key;
    record.block = block;
    record.size = size;
    record.bindIndex[stage] = bindIndex;
    m_Records.push_back(record);
    // The layout waits for the first write or bind, so adding several buffers in a row costs a
    // single layout.
    m_Blocks[block].state = MetalConstantBlock::kChanged;
}

// A linear search. The index stays valid until ResetRecords; -1 means that no current shader uses
// the buffer.
int MetalConstantBufferState::FindBuffer(uint64_t key) const
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].key == key)
            return int(i);
    return -1;
}

// The new size is the high half of the key: 0x0000010000000007 gives 256 bytes. The block is laid
// out again in other memory and its values are not carried over, so sizes have to be set before
// values are written. A record of -1, from a failed search, is ignored.
void MetalConstantBufferState::SetBufferSize(int record, uint64_t newKey)
{
    if (record < 0 || size_t(record) >= m_Records.size())
        return;
    MetalConstantBufferRecord& r = m_Records[size_t(record)];
    r.key = newKey;
    r.size = uint32_t(newKey >> 32);
    m_Blocks[r.block].state = MetalConstantBlock::kChanged;
}

void MetalConstantBufferState::LayoutBlock(int index)
{
    MetalConstantBlock& block = m_Blocks[index];
    // Steps over the previous layout, whose bytes encoded draws may still read.
    block.position += block.size;
    uint64_t running = 0;
    for (MetalConstantBufferRecord& record : m_Records)
    {
        if (record.block != index)
            continue;
        record.offset = uint32_t(running);
        // Each record starts at a multiple of kAlignment, so that it can be bound by its offset.
        // If that were 256, records of 80 and 300 bytes would lie at 0 and 256, and the block
        // would take 768.
        running = (running + record.size + (kAlignment - 1)) / kAlignment * kAlignment;
    }
    block.size = uint32_t(running);
    EnsureStorage(block);
    block.state = MetalConstantBlock::kLaidOut;
}

// Keeps the current memory while the block still fits behind its position: in 4096 bytes, a block
// of 256 at 3840 just fits, while one of 512 gets a new range and restarts at 0. If the allocation
// fails the storage is left empty, and callers have to test its contents pointer.
void MetalConstantBufferState::EnsureStorage(MetalConstantBlock& block)
{
    if (block.storage.size != 0 && uint64_t(block.position) + block.size <= block.storage.size)
        return;
    block.storage = ScratchAllocation();
    if (m_Scratch.Allocate(MetalConstantsDetail::RoundUp(std::max<uint64_t>(block.size, 1), kBlockGranularity), &block.storage, kAlignment) ==
        nullptr)
        block.storage = ScratchAllocation();
    block.position = 0;
}

// Returns true only when bytes were stored; false covers both a refused write and one that would
// change nothing.
bool MetalConstantBufferState::WriteConstantsSlow(int recordIndex, uint32_t byteOffset, const void* source, uint32_t length)
{
    if (recordIndex < 0 || size_t(recordIndex) >= m_Records.size())
        return false;
    const MetalConstantBufferRecord& record = m_Records[size_t(recordIndex)];
    // The sum is 64-bit: offset 0xFFFFFFF0 plus 32 would wrap to 16 and pass the test in 32 bits.
    if (uint64_t(byteOffset) + length > record.size)
    {
        ErrorString(Format("Metal: constant write of %u bytes at offset %u is outside its constant buffer of %u bytes", length, byteOffset,
            record.size));
        return false;
    }
    MetalConstantBlock& block = m_Blocks[record.block];
    if (block.state == MetalConstantBlock::kEmpty)
        return false;
    if (block.state == MetalConstantBlock::kChanged)
        LayoutBlock(record.block);
    if (block.storage.contents == nullptr)
        return false;
    uint8_t* destination = block.Data() + record.offset + byteOffset;
    if (block.state == MetalConstantBlock::kBound || block.state == MetalConstantBlock::kRebind)
    {
        // The bytes may be read by draws already encoded.
        if (length <= 64 && std::memcmp(destination, source, length) == 0)
            return false;
        CopyBlockOnWrite(block);
        if (block.storage.contents == nullptr)
            return false;
        // The copy moved the block, so the address is worked out again.
        destination = block.Data() + record.offset + byteOffset;
    }
    // Constant lengths let the compiler turn the two commonest small copies into plain moves.
    if (length == 8)
        std::memcpy(destination, source, 8);
    else if (length == 4)
        std::memcpy(destination, source, 4);
    else
        std::memcpy(destination, source, length);
    return true;
}

// Moves a block to unused memory with all its bytes, because its records are bound together and a
// single write changes only part of it. The old address is taken first, as EnsureStorage may
// replace the storage. The state returns to kLaidOut, so the next bind sends every record of the
// block at its new place.
void MetalConstantBufferState::CopyBlockOnWrite(MetalConstantBlock& block)
{
    // The old data stays alive: the allocation is only recycled once the GPU finished the frame.
    const uint8_t* old = block.Data();
    block.position += block.size;
    EnsureStorage(block);
    if (block.storage.contents != nullptr && block.Data() != old)
        std::memmove(block.Data(), old, block.size);
    block.state = MetalConstantBlock::kLaidOut;
}

// A bind index of -1 means that the stage does not use the buffer. Stage 0 is compute; the render
// encoder may be null when only that stage is bound.
void MetalConstantBufferState::BindRecord(uint32_t dataOffset, const int32_t bindIndex[MetalConstantBufferRecord::kStages], MTLBuffer* buffer)
{
    MTLRenderCommandEncoder* render = m_Device.GetCommandContext().GetRenderEncoder();
    for (int stage = 0; stage < 3; ++stage)
        if (bindIndex[stage] != -1)
            m_Device.SetStageBuffer(stage, render, buffer, dataOffset, bindIndex[stage]);
}

void MetalConstantBufferState::Bind(const MetalConstantBlock& block, const MetalConstantBufferRecord& record)
{
    // Three offsets add up: the range in the Metal buffer, the block in the range and the record
    // in the block, for example 4096 + 768 + 256 = 5120.
    BindRecord(block.storage.offset + block.position + record.offset, record.bindIndex, block.storage.buffer.Get());
}

void MetalConstantBufferState::BindAll()
{
    // A block whose records changed is laid out first: marking it bound without a layout would
    // let its next write skip the layout and land outside the block's memory.
    for (int b = 0; b < 3; ++b)
        if (m_Blocks[b].state == MetalConstantBlock::kChanged)
            LayoutBlock(b);
    for (const MetalConstantBufferRecord& record : m_Records)
    {
        const MetalConstantBlock& block = m_Blocks[record.block];
        if ((block.state == MetalConstantBlock::kLaidOut || block.state == MetalConstantBlock::kRebind) && block.storage.contents != nullptr)
            Bind(block, record);
    }
    // The states change in a loop of their own because several records share a block: marked at
    // its first record, a block would leave its other records unbound.
    for (MetalConstantBlock& block : m_Blocks)
        if (block.state != MetalConstantBlock::kEmpty && block.state != MetalConstantBlock::kBound)
            block.state = MetalConstantBlock::kBound;
}

// Binds block 2 alone, for values that change between draws of the same shaders. AddBuffer puts
// only the draw call info and the eye index there, so the two stored indices reach all its records
// without a search.
void MetalConstantBufferState::BindPerDrawBlock()
{
    MetalConstantBlock& block = m_Blocks[2];
    if (block.state == MetalConstantBlock::kEmpty || block.state == MetalConstantBlock::kBound)
        return;
    if (block.state == MetalConstantBlock::kChanged)
        LayoutBlock(2);
    if (block.storage.contents == nullptr)
        return;
    if (m_DrawCallInfo != -1)
        Bind(block, m_Records[size_t(m_DrawCallInfo)]);
    if (m_StereoEyeIndex != -1)
        Bind(block, m_Records[size_t(m_StereoEyeIndex)]);
    block.state = MetalConstantBlock::kBound;
}

// Saves pointers into the scratch memory, not copies, so the result is good only while that memory
// has not been recycled. The comparison relies on the order of the states: those without a layout
// come before kLaidOut.
void MetalConstantBufferState::SaveBlocks(SavedBlocks& saved) const
{
    for (int b = 0; b < 3; ++b)
    {
        const MetalConstantBlock& block = m_Blocks[b];
        const bool laidOut = block.state >= MetalConstantBlock::kLaidOut && block.storage.contents != nullptr;
        saved.data[b] = laidOut ? block.Data() : nullptr;
        saved.size[b] = laidOut ? block.size : 0;
    }
}

// Carries saved values into the blocks' present memory. Only the total size is compared, so the
// same buffers have to be registered in the same order for the bytes to land in the right records.
void MetalConstantBufferState::RestoreBlocks(const SavedBlocks& saved)
{
    for (int b = 0; b < 3; ++b)
    {
        if (saved.data[b] == nullptr)
            continue;
        MetalConstantBlock& block = m_Blocks[b];
        if (block.state == MetalConstantBlock::kChanged)
            LayoutBlock(b);
        if (block.size == saved.size[b] && block.storage.contents != nullptr && block.Data() != saved.data[b])
            std::memcpy(block.Data(), saved.data[b], block.size);
    }
}

// Null until the block has been laid out. The pointer is current only until a write moves the
// block.
const uint8_t* MetalConstantBufferState::GetRecordData(int record) const
{
    if (record < 0 || size_t(record) >= m_Records.size())
        return nullptr;
    const MetalConstantBlock& block = m_Blocks[m_Records[size_t(record)].block];
    if (block.state < MetalConstantBlock::kLaidOut || block.storage.contents == nullptr)
        return nullptr;
    return block.Data() + m_Records[size_t(record)].offset;
}

// ---- the device's constant operations ------------------------------------------------------------
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
    const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const values[kGfxShaderStageCount])
{
    EnsureRenderPass();
    m_Constants->ResetRecords();
    // Render stages start at 1; index 0 belongs to compute.
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        m_Programs[stage] = programs[stage];
        m_Parameters[stage] = parameters[stage];
        if (programs[stage] == nullptr || parameters[stage] == nullptr)
            continue;
        for (const GpuConstantBuffer& buffer : parameters[stage]->GetConstantBuffers())
            m_Constants->AddBuffer(MakeConstantBufferKey(buffer.name.index, buffer.size), uint32_t(buffer.size),
                buffer.kind == kConstantBufferInstancing, stage, buffer.bindIndex);
    }
    // Values are applied only after all stages have registered their buffers, because the first
    // write fixes the layout of a block.
    if (values != nullptr)
        for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
            if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr && values[stage] != nullptr &&
                m_Programs[stage]->GetImplementationKind() == GpuProgramMetal::kImplementationMetal)
                static_cast<GpuProgramMetal*>(m_Programs[stage])->ApplyParameters(*this, *m_Parameters[stage], values[stage]);
    // Comes last, as it looks up the record indices of the buffers added above.
    BuildBuiltinMatrixBindings();
}

// Resolves, for each matrix and stage, the record and the offset once, so that the writes before a
// draw need no search. Stage numbers shift down by one here: a matrix used in stages 1 and 2 has
// mask 3 and entries 0 and 1.
void GfxDeviceMetal::BuildBuiltinMatrixBindings()
{
    for (MetalBuiltinMatrixBinding& binding : m_BuiltinMatrices)
        binding = MetalBuiltinMatrixBinding();
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        if (m_Parameters[stage] == nullptr)
            continue;
        for (int k = 0; k < kBuiltinMatrixSlotCount; ++k)
        {
            const BuiltinMatrixParameter& entry = m_Parameters[stage]->GetBuiltinMatrixParam(k);
            m_BuiltinMatrices[k].entry[stage - 1] = &entry;
            if (entry.index >= 0)
            {
                m_BuiltinMatrices[k].stageMask |= uint8_t(1u << (stage - 1));
                m_BuiltinMatrices[k].record[stage - 1] =
                    m_Constants->FindBuffer(MakeConstantBufferKey(entry.constantBufferName, entry.constantBufferSize));
            }
        }
    }
}

// Prepares the sheet's values in each stage's own parameter layout and applies them to the records
// in place, so the shaders have to be set first. An empty sheet returns before a render pass is
// opened.
void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (properties.GetDescs().empty())
        return;
    EnsureRenderPass();
    dynamic_array<uint8_t> values(kMemTempAlloc);
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr ||
            m_Programs[stage]->GetImplementationKind() != GpuProgramMetal::kImplementationMetal)
            continue;
        values.clear();
        m_Parameters[stage]->PrepareSheetValues(values, properties);
        static_cast<GpuProgramMetal*>(m_Programs[stage])->ApplyParameters(*this, *m_Parameters[stage], values.data());
    }
}

bool GfxDeviceMetal::IsShaderActive(int stage) const
{
    return stage >= 0 && stage < kGfxShaderStageCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return;
    // The stages using these parameters forget them, so that ApplyShaderProperties skips those
    // stages instead of reading freed memory.
    for (const GpuProgramParameters*& current : m_Parameters)
        if (current == parameters)
            current = nullptr;
    ONDREL_DELETE(parameters, kMemShader);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && program->GetImplementationKind() == GpuProgramMetal::kImplementationMetal)
        static_cast<GpuProgramMetal*>(program)->SetLabel(name);
}

void GfxDeviceMetal::UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size)
{
    if (data == nullptr)
        return;
    const int record = m_Constants->FindBuffer(key);
    // The size is clamped rather than cut to 32 bits: 0x100000010 would otherwise turn into a
    // valid-looking write of 16 bytes.
    if (record != -1)
        m_Constants->WriteConstants(record, 0, data, uint32_t(std::min<size_t>(size, 0xFFFFFFFFu)));
}

void GfxDeviceMetal::SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int)
{
    if (oldKeys == nullptr || newKeys == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        m_Constants->SetBufferSize(m_Constants->FindBuffer(oldKeys[i]), newKeys[i]);
}

// The entry's index is the matrix's byte offset in its constant buffer, and 64 bytes are its 16
// floats. Stages whose buffer was not found have record -1 and are skipped.
void GfxDeviceMetal::WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix)
{
    const MetalBuiltinMatrixBinding& binding = m_BuiltinMatrices[slot];
    for (int stage = 0; stage < 5; ++stage)
        if ((binding.stageMask & (1u << stage)) != 0 && binding.entry[stage] != nullptr && binding.record[stage] != -1)
            m_Constants->WriteConstants(binding.record[stage], uint32_t(binding.entry[stage]->index), matrix.GetPtr(), 64);
}

void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& world = GetWorldMatrix();
    GetWorldViewMatrix(); // recomputes view x world when the world changed
    EnsureRenderPass();
    WriteBuiltinMatrix(kBuiltinMatrixObjectToWorld, world);
    // The inverse is computed only when a stage reads it.
    if (m_BuiltinMatrices[kBuiltinMatrixWorldToObject].stageMask != 0)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(world, inverse);
        WriteBuiltinMatrix(kBuiltinMatrixWorldToObject, inverse);
    }
    const uint32_t changes = GetMatrixChanges();
    if (changes != 0)
    {
        const BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
        if ((changes & kMatrixChangedView) != 0)
        {
            WriteBuiltinMatrix(kBuiltinMatrixView, builtins.GetMatrixParam(kShaderMatView));
            WriteBuiltinMatrix(kBuiltinMatrixInverseView, builtins.GetMatrixParam(kShaderMatInvView));
        }
        if ((changes & kMatrixChangedProjection) != 0)
            WriteBuiltinMatrix(kBuiltinMatrixProjection, builtins.GetMatrixParam(kShaderMatProj));
        // Depends on both view and projection, so it is written when either changed.
        WriteBuiltinMatrix(kBuiltinMatrixViewProjection, builtins.GetMatrixParam(kShaderMatViewProj));
        ClearMatrixChanges();
    }
    // The stereo support's per-draw step: one mono pass until stereo rendering is built for Metal.
    ApplyConstantBuffers(GetStereoSupport().GetCurrentEye(), 0);
    // Binds the random-write targets to stage 2 without a sampler; a slot holds a texture or a
    // buffer, and the texture wins. Buffers are bound as written. With a highest slot of -1 the
    // loop does not run.
    for (int k = 0; k <= m_RandomWriteHighest; ++k)
    {
        if (m_RandomWriteTextures[k].IsValid())
        {
            GfxTextureParam texture;
            texture.textureID = m_RandomWriteTextures[k];
            texture.bindPoint = k;
            texture.samplerBindPoint = -1;
            SetTextures(2, 1, &texture);
        }
        else if (m_RandomWriteBuffers[k] != nullptr)
            BindComputeBufferToStage(m_RandomWriteBuffers[k]->GetDesc().computeBufferID, k, 2, true);
    }
}

// Writes the eye's values first and binds last, since a write can move a block. With bit 0 of the
// flags set, only the per-draw block is bound and the stereo globals are left as they are.
void GfxDeviceMetal::ApplyConstantBuffers(int eye, uint32_t flags)
{
    const int eyeRecord = m_Constants->GetStereoEyeIndexRecord();
    if (eyeRecord != -1)
    {
        const int32_t value = eye == kStereoscopicEyeShared ? 0 : eye;
        m_Constants->WriteConstants(eyeRecord, 0, &value, 4);
    }
    if ((flags & 1u) != 0)
    {
        m_Constants->BindPerDrawBlock();
        return;
    }
    const int globals = m_Constants->GetStereoGlobalsRecord();
    if (globals != -1)
    {
        // Piece by piece, so that unchanged pieces cost a comparison and no copy.
        const uint8_t* block = m_StereoConstants[eye == kStereoscopicEyeShared ? 0 : 1];
        // A piece of 64 bytes is the longest that WriteConstantsSlow compares; larger ones would
        // copy the block even when unchanged. The 16 pieces cover bytes 0 to 1023, and the loop
        // after this one adds four of 16 bytes, up to 1088.
        for (uint32_t m = 0; m < 8; ++m)
        {
            m_Constants->WriteConstants(globals, 128 * m, block + 128 * m, 64);
            m_Constants->WriteConstants(globals, 128 * m + 64, block + 128 * m + 64, 64);
        }
        for (uint32_t offset = 1024; offset < 1088; offset += 16)
            m_Constants->WriteConstants(globals, offset, block + offset, 16);
    }
    m_Constants->BindAll();
}

// Binds only the per-draw block, so ApplyConstantBuffers has to have bound the others. A count of
// zero or less stands for a draw without instancing and is passed as 1: (0, 0) gives 0, 1, 0, 0.
void GfxDeviceMetal::SetDrawCallInfo(int firstInstance, int instanceCount)
{
    const int record = m_Constants->GetDrawCallInfoRecord();
    if (record != -1)
    {
        const int32_t info[4] = {firstInstance, instanceCount <= 0 ? 1 : instanceCount, 0, 0};
        m_Constants->WriteConstants(record, 0, info, sizeof(info));
    }
    m_Constants->BindPerDrawBlock();
}
