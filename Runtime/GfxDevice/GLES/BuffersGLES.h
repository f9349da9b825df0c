// GPU buffers of the OpenGL ES device in three layers: the wrapper's buffer helpers (one GL buffer
// object through the binding shadows, GLWrapperGLES), DataBufferGLES (one GL buffer with its size,
// usage and frame stamps, recycled through the buffer pool instead of deleted) and BufferGLES (the
// device's GfxBuffer, which owns a DataBufferGLES for its data and, for append and counter kinds,
// a 4-byte one for the counter). ConstantBufferSetGLES is the device's cache of uniform-buffer
// contents: a CPU copy per buffer, uploads of dirty copies only, a fresh pooled GL buffer in place
// of one the GPU may still read. Used by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferPoolGLES;
class DataBufferGLES;

/// A free list of the buffer pool: buffers by size in bytes, lowest first.
using DataBufferFreeListGLES = std::multimap<uint64_t, DataBufferGLES*>;

/// Kinds of DataBufferGLES (the GL usage hint and the upload target follow from them).
enum DataBufferUsageGLES : int
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferVertexCopy = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferUnused7 = 7,
    kDataBufferConstant = 8,
    kDataBufferCompute = 9,
    kDataBufferDeviceCounter = 10,
    kDataBufferUsageCount = 11,
};

/// The target index an invalid usage uploads through (no GL target has it).
inline constexpr int kInvalidUploadTargetGLES = static_cast<int>(0xDEADDEADu);

/// The GL usage hint of a usage; above 10 prints "ERROR: Invalid DataBufferGLES usage: %d" and
/// answers GL_DYNAMIC_DRAW.
GLenum GetDataBufferGLUsage(int usage);
/// The buffer-target index data of the usage is written through (kInvalidUploadTargetGLES for
/// usages outside the table).
int GetDataBufferUploadTarget(int usage);

class DataBufferGLES
{
public:
    /// With `clear` the storage is made at once and zero-filled.
    DataBufferGLES(DataBufferPoolGLES& pool, uint64_t size, int usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    /// Hands the buffer back to its pool (pending while the GPU may still read it).
    void Release();
    /// New storage of `size` bytes (with data when given). When the driver cannot store it the
    /// error is reported and the buffer keeps no storage (size 0): writes to it do nothing.
    void RecreateStorage(uint64_t size, const void* data);
    void EnsureStorage(uint64_t size);
    /// Ranges outside the buffer are refused with an error.
    void Upload(uint64_t offset, uint64_t size, const void* data);
    void MarkWritten();
    void* Map(uint64_t offset, uint64_t size, GLbitfield access);
    void FlushMappedRange(uint64_t offset, uint64_t size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void MarkUsed();
    /// Current frame >= last use and last completed frame < last use.
    bool IsInFlight() const;

    GLuint GetName() const { return m_Name; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool HasStorage() const { return m_StorageAllocated; }
    uint32_t GetAllocationFrame() const { return m_AllocationFrame; }
    uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    DataBufferPoolGLES& GetPool() const { return m_Pool; }
    /// The pool's alone: the free-list node the buffer last occupied, kept for its return, so
    /// that a steady round of acquisitions and releases allocates nothing.
    DataBufferFreeListGLES::node_type& PoolNode() { return m_PoolNode; }

private:
    bool RangeFits(uint64_t offset, uint64_t size, const char* what) const;

    DataBufferPoolGLES& m_Pool;
    GLuint m_Name = 0;
    uint64_t m_Size = 0;
    int m_Usage = 0;
    GLenum m_GLUsage = GL_STATIC_DRAW;
    bool m_StorageAllocated = false;
    bool m_MappedForReading = false;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_LastWriteFrame = 0;
    uint32_t m_LastUseFrame = 0;
    DataBufferFreeListGLES::node_type m_PoolNode;
};

/// Target bits of a buffer description as this backend reads them.
enum : uint32_t
{
    kBufferTargetComputeKindsGLES = 0x7C,
    kBufferTargetAppendCounterKindsGLES = 0x30,
};

class BufferGLES : public GfxBuffer
{
public:
    enum Slot
    {
        kSlotData = 0,
        kSlotCounter = 1,
    };

    BufferGLES(const GfxBufferDesc& desc, const void* initialData);
    ~BufferGLES() override;

    /// Replaces the slot's buffer when it is smaller than `size` or in flight.
    void Reallocate(int slot, uint64_t size, int usage);

    DataBufferGLES* GetDataBuffer() const { return m_Buffers[kSlotData]; }
    DataBufferGLES* GetCounterBuffer() const { return m_Buffers[kSlotCounter]; }
    int GetDataUsage() const { return m_DataUsage; }
    /// The GL name of the data buffer (0 without one).
    GLuint GetGLName() const { return m_Buffers[kSlotData] != nullptr ? m_Buffers[kSlotData]->GetName() : 0; }
    /// Whether the data buffer has GL storage (draws naming a buffer without it are skipped).
    bool HasStorage() const { return m_Buffers[kSlotData] != nullptr && m_Buffers[kSlotData]->HasStorage(); }
    void MarkUsed()
    {
        if (m_Buffers[kSlotData] != nullptr)
            m_Buffers[kSlotData]->MarkUsed();
    }

    // Compute use: when a shader last wrote the data and the counter, the shared counter slot the
    // counter lives in (-1 none), its atomic-counter binding and the texture-buffer view (0 none).
    struct ComputeTracking
    {
        uint64_t lastWrite = 0;
        uint64_t lastCounterWrite = 0;
        int counterSlot = -1;
        int counterBinding = -1;
        TextureID textureView;
    };
    ComputeTracking compute;
    // The device's buffer writes.
    dynamic_array<uint8_t> staging;
    bool pendingMappedWrite = false;
    size_t writeOffset = 0;

private:
    DataBufferGLES* m_Buffers[2] = {};
    int m_DataUsage = 0;
};

/// The DataBufferGLES usage of a buffer description (see BufferGLES's construction).
int GetBufferDataUsageGLES(const GfxBufferDesc& desc);

class ConstantBufferSetGLES
{
public:
    struct Record
    {
        Record* leftEye = nullptr;
        Record* rightEye = nullptr;
        uint8_t* cpuCopy = nullptr;
        DataBufferGLES* buffer = nullptr;
        uint32_t size = 0;
        int16_t slot = -1;
        bool dirty = false;
        bool writeRefused = false; // a write outside the entry was reported already
    };

    ConstantBufferSetGLES() = default;
    ~ConstantBufferSetGLES() { Clear(); }
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    int Create(ConstantBufferKey key, const void* data, size_t size);
    int Find(ConstantBufferKey key) const;
    /// Writes outside the entry are refused with an error (once per entry).
    void Write(int index, uint32_t offset, const void* data, uint32_t size);
    void SetBinding(int index, int slot);
    void MoveBinding(int fromIndex, int toIndex);
    void ResetBindings();
    void LinkStereo(int32_t leftName, int32_t rightName, int32_t combinedName, uint32_t size);
    /// Eye 0 left, 1 right, 2 none.
    void UploadAndBind(int eye, bool stereoOnly);
    void MarkUsed();
    void Clear();

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    ConstantBufferKey GetKey(int index) const { return m_Entries[index].key; }
    const Record& GetRecord(int index) const { return *m_Entries[index].record; }

private:
    struct Entry
    {
        ConstantBufferKey key = 0;
        Record* record = nullptr;
    };
    dynamic_array<Entry> m_Entries;
};
