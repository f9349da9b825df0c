// The constant buffers of the Metal device. No Metal buffer is made per constant buffer: each
// constant buffer the bound programs declare gets a 64-byte aligned place in one of three blocks
// of per-frame scratch memory and is bound as (scratch buffer, offset). Writes go straight into
// that memory; once a block was bound its bytes may be read by draws already encoded, so a write
// that changes them first copies the block to a fresh place (copy on write). Thread that drives
// the device.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"

class GfxDeviceMetal;

struct MetalConstantBlock
{
    enum State : uint8_t
    {
        kEmpty = 0,     // no records
        kChanged = 1,   // records changed, a layout is needed
        kLaidOut = 2,   // laid out, not bound yet
        kBound = 3,     // bound on the current encoder
        kRebind = 4,    // laid out and bound before, must be bound again
    };

    ScratchAllocation storage;
    uint32_t position = 0; // offset of the current data inside the allocation
    uint32_t size = 0;     // bytes of the current layout
    uint8_t state = kEmpty;

    uint8_t* Data() const { return storage.contents + storage.offset + position; }
};

struct MetalConstantBufferRecord
{
    static constexpr int kStages = 6; // 0 compute, 1 vertex, 2 fragment; 3-5 unused on Metal

    uint64_t key = 0; // size << 32 | name id (compute: the index in the kernel)
    uint8_t block = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    int32_t bindIndex[kStages] = {-1, -1, -1, -1, -1, -1};
};

/// The key of a constant buffer: its size in the high half, its name id in the low half.
inline uint64_t MakeConstantBufferKey(int32_t nameId, int32_t size)
{
    return (uint64_t(uint32_t(size)) << 32) | uint32_t(nameId);
}

class MetalConstantBufferState
{
public:
    static constexpr uint32_t kBlockGranularity = 0x40000; // 256 KB
    static constexpr uint32_t kAlignment = 64;
    enum : int
    {
        kDrawCallInfoSize = 16,
        kStereoGlobalsSize = 1088,
        kStereoEyeIndexSize = 16,
    };

    MetalConstantBufferState(GfxDeviceMetal& device, MetalScratchBuffer& scratch);

    void ResetForFrame();
    void ResetRecords();
    void DropStorage();
    void MarkRebind();
    void AddBuffer(uint64_t key, uint32_t size, bool kindIsInstancing, int stage, int bindIndex);
    int FindBuffer(uint64_t key) const;
    void SetBufferSize(int record, uint64_t newKey);
    void LayoutBlock(int block);
    void EnsureStorage(MetalConstantBlock& block);
    /// Whether anything was written; a write outside its record is reported and refused. An
    /// unchanged 64-byte write into bound data (the per-draw matrices) costs one comparison.
    bool WriteConstants(int record, uint32_t byteOffset, const void* source, uint32_t length)
    {
        if (length == 64 && size_t(record) < m_Records.size())
        {
            const MetalConstantBufferRecord& r = m_Records[size_t(record)];
            const MetalConstantBlock& block = m_Blocks[r.block];
            if ((block.state == MetalConstantBlock::kBound || block.state == MetalConstantBlock::kRebind) &&
                uint64_t(byteOffset) + 64 <= r.size && block.storage.contents != nullptr &&
                std::memcmp(block.Data() + r.offset + byteOffset, source, 64) == 0)
                return false;
        }
        return WriteConstantsSlow(record, byteOffset, source, length);
    }
    bool WriteConstantsSlow(int record, uint32_t byteOffset, const void* source, uint32_t length);
    void CopyBlockOnWrite(MetalConstantBlock& block);
    void BindRecord(uint32_t dataOffset, const int32_t bindIndex[MetalConstantBufferRecord::kStages], MTLBuffer* buffer);
    void BindAll();
    void BindPerDrawBlock();

    struct SavedBlocks
    {
        const uint8_t* data[3] = {};
        uint32_t size[3] = {};
    };
    void SaveBlocks(SavedBlocks& saved) const;
    void RestoreBlocks(const SavedBlocks& saved);

    int GetDrawCallInfoRecord() const { return m_DrawCallInfo; }
    int GetStereoGlobalsRecord() const { return m_StereoGlobals; }
    int GetStereoEyeIndexRecord() const { return m_StereoEyeIndex; }
    const MetalConstantBlock& GetBlock(int block) const { return m_Blocks[block]; }
    const dynamic_array<MetalConstantBufferRecord>& GetRecords() const { return m_Records; }
    /// The record's current data (null while its block has no layout).
    const uint8_t* GetRecordData(int record) const;

private:
    void Bind(const MetalConstantBlock& block, const MetalConstantBufferRecord& record);

    GfxDeviceMetal& m_Device;
    MetalScratchBuffer& m_Scratch;
    MetalConstantBlock m_Blocks[3];
    dynamic_array<MetalConstantBufferRecord> m_Records;
    int m_DrawCallInfo = -1;
    int m_StereoGlobals = -1;
    int m_StereoEyeIndex = -1;
};

/// One built-in matrix as the bound programs use it.
struct MetalBuiltinMatrixBinding
{
    uint8_t stageMask = 0;                              // bit j: stage j + 1 uses the matrix
    const BuiltinMatrixParameter* entry[5] = {};        // stages 1 to 5
    int32_t record[5] = {-1, -1, -1, -1, -1};           // its constant-buffer record per stage
};
