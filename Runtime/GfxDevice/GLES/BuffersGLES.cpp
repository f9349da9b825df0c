/*
 * Creates, fills, maps, copies and recycles OpenGL ES buffers. The wrapper helpers bind a name to
 * a target and issue the GL call; DataBufferGLES builds on them, puts off storage until a write or
 * map needs it unless asked to clear, and stamps frames read from the pool. BufferGLES and
 * ConstantBufferSetGLES hold such buffers and swap one in flight for another from the pool instead
 * of waiting for the GPU. That relies on MarkUsed: without its stamp a buffer counts as idle and
 * is rewritten in place. Constants go to a CPU copy first and reach GL in UploadAndBind.
 */
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace BuffersGLESLocal
{
const void* OffsetPointer(GLintptr offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

// Dereferences the current wrapper, so one must exist; ~DataBufferGLES, which can run without one,
// tests for it itself.
GLWrapperGLES& Wrapper()
{
    return *GetCurrentGLWrapper();
}

const GraphicsCapsGLES& CapsGLES()
{
    return GetGraphicsCaps().gles;
}
} // namespace BuffersGLESLocal

// ---- wrapper buffer helpers ----

GLuint GLWrapperGLES::CreateBuffer(int targetIndex, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    // GL buffer calls act on whatever is bound to a target, so each helper binds first and uses
    // the target enum the bind returns.
    const GLenum target = BindBuffer(name, targetIndex);
    gl.glBufferData(target, size, data, usage);
    return name;
}

// Replaces the whole storage under the same name: the old contents are lost, and null data leaves
// the new bytes undefined.
GLuint GLWrapperGLES::BufferData(GLuint name, int targetIndex, GLsizeiptr size, const void* data, GLenum usage)
{
    const GLenum target = BindBuffer(name, targetIndex);
    gl.glBufferData(target, size, data, usage);
    return name;
}

void GLWrapperGLES::BufferSubData(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size, const void* data)
{
    const GLenum target = BindBuffer(name, targetIndex);
    gl.glBufferSubData(target, offset, size, data);
}

void* GLWrapperGLES::MapBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size, GLbitfield access)
{
    const GLenum target = BindBuffer(name, targetIndex);
    // Null means the entry point is missing or the driver refused the map; ClearBuffer then
    // uploads zeros instead.
    return gl.glMapBufferRange != nullptr ? gl.glMapBufferRange(target, offset, size, access) : nullptr;
}

void GLWrapperGLES::UnmapBuffer(GLuint name, int targetIndex)
{
    const GLenum target = BindBuffer(name, targetIndex);
    if (gl.glUnmapBuffer != nullptr)
        gl.glUnmapBuffer(target);
}

void GLWrapperGLES::FlushMappedBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size)
{
    const GLenum target = BindBuffer(name, targetIndex);
    // GL counts this offset from the start of the mapped range, not of the buffer, and accepts the
    // call only for a map made with GL_MAP_FLUSH_EXPLICIT_BIT.
    gl.glFlushMappedBufferRange(target, offset, size);
}

// The two copy targets let source and destination be bound at once without touching the vertex or
// index bindings. Within one buffer GL rejects overlapping ranges.
void GLWrapperGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    BindBufferAt(kGLBufferCopyWrite, destination);
    BindBufferAt(kGLBufferCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void GLWrapperGLES::ClearBuffer(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size)
{
    if (size <= 0)
        return;
    if (Caps().gles.hasMapBufferRange && gl.glMapBufferRange != nullptr)
    {
        // Every byte of the range is overwritten, so its old contents may be discarded and the
        // driver need not preserve them.
        void* memory = MapBufferRange(name, targetIndex, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (memory != nullptr)
        {
            std::memset(memory, 0, static_cast<size_t>(size));
            UnmapBuffer(name, targetIndex);
            return;
        }
    }
    // Without mapping (ES 2.0) the zeros are uploaded.
    std::vector<uint8_t> zeros(static_cast<size_t>(size), 0);
    BufferSubData(name, targetIndex, offset, size, zeros.data());
}

// Clears the name from the binding shadows before deleting it. GL may give the same number to a
// later buffer, and a shadow still holding it would claim that the new buffer is bound when it is
// not.
void GLWrapperGLES::DeleteBuffer(GLuint& name)
{
    // 0 means never created and 0xFFFFFFFF already deleted, so a second call with the same
    // variable does nothing.
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    const GraphicsCaps& caps = Caps();
    if (m_Buffers[kGLBufferArray] == name)
    {
        m_Buffers[kGLBufferArray] = 0;
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_Buffers[kGLBufferElementArray] == name)
        BindElementArrayBuffer(0);
    const auto unbind = [this, name](int targetIndex) {
        if (m_Buffers[targetIndex] != name)
            return;
        m_Buffers[targetIndex] = 0;
        gl.glBindBuffer(kGLBufferTargetEnumsGLES[targetIndex], 0);
    };
    // These targets exist only with the matching capability; binding to one the context does not
    // know raises a GL error.
    if (caps.gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if ((caps.shaderCaps & kShaderCapsComputeGLES) != 0)
        unbind(kGLBufferDispatchIndirect);
    if (caps.gles.hasIndirectDraw)
        unbind(kGLBufferDrawIndirect);

    struct IndexedSlots
    {
        GLuint* shadows;
        int count;
        GLenum target;
    };
    // The counts are the lengths of the shadow arrays walked below and must change with them. No
    // capability test is needed, since GL is called just for slots that hold this name.
    const IndexedSlots indexed[] = {{m_UniformBuffers, 64, GL_UNIFORM_BUFFER}, {m_TransformFeedbackBuffers, 4, GL_TRANSFORM_FEEDBACK_BUFFER},
        {m_ShaderStorageBuffers, 24, GL_SHADER_STORAGE_BUFFER}, {m_AtomicCounterBuffers, 8, GL_ATOMIC_COUNTER_BUFFER}};
    for (const IndexedSlots& slots : indexed)
    {
        for (int slot = 0; slot < slots.count; ++slot)
        {
            if (slots.shadows[slot] != name)
                continue;
            slots.shadows[slot] = 0;
            gl.glBindBufferBase(slots.target, static_cast<GLuint>(slot), 0);
        }
    }
    gl.glDeleteBuffers(1, &name);
    // The caller's variable takes the deleted marker, which RecreateStorage also reads as having
    // no GL buffer.
    name = 0xFFFFFFFFu;
}

// ---- usage table ----

GLenum GetDataBufferGLUsage(int usage)
{
    // Indexed by DataBufferUsageGLES, so the order must follow the enum: 3 (vertex copy) gives
    // GL_STATIC_COPY, 8 (constant) gives GL_DYNAMIC_DRAW.
    static const GLenum kUsages[kDataBufferUsageCount] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW,
        GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    if (usage >= 0 && usage < kDataBufferUsageCount)
        return kUsages[usage];
    ConsoleWrite(0, "ERROR: Invalid DataBufferGLES usage: %d", usage);
    return GL_DYNAMIC_DRAW;
}

// Prefers the copy-write target, because binding there leaves the vertex and index bindings alone.
// Without it, or for vertex and index data when isMaliCopy is set, index data goes through the
// element-array target and the rest through the array target.
int GetDataBufferUploadTarget(int usage)
{
    const GraphicsCapsGLES& gles = BuffersGLESLocal::CapsGLES();
    const int copyOrArray = gles.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    switch (usage)
    {
    case kDataBufferVertexCopy:
    case kDataBufferUnused7:
    case kDataBufferConstant:
    case kDataBufferCompute:
    case kDataBufferDeviceCounter:
        return copyOrArray;
    case kDataBufferVertexStatic:
    case kDataBufferVertexDynamic:
    case kDataBufferVertexStream:
        return gles.isMaliCopy ? kGLBufferArray : copyOrArray;
    case kDataBufferIndexStatic:
    case kDataBufferIndexDynamic:
    case kDataBufferIndexStream:
        if (gles.isMaliCopy)
            return kGLBufferElementArray;
        return gles.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferElementArray;
    default:
        return kInvalidUploadTargetGLES;
    }
}

// ---- DataBufferGLES ----

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, uint64_t size, int usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage), m_GLUsage(GetDataBufferGLUsage(usage))
{
    // Without clear no GL object is made yet: the name stays 0 and m_Size is just the size asked
    // for, until a write, map or EnsureStorage creates the storage.
    if (!clear)
        return;
    RecreateStorage(size, nullptr);
    if (m_StorageAllocated)
        BuffersGLESLocal::Wrapper().ClearBuffer(m_Name, GetDataBufferUploadTarget(m_Usage), 0, static_cast<GLsizeiptr>(m_Size));
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && GetCurrentGLWrapper() != nullptr)
        GetCurrentGLWrapper()->DeleteBuffer(m_Name);
}

// The caller must drop its pointer afterwards, as the pool may hand the buffer to another owner or
// delete it.
void DataBufferGLES::Release()
{
    m_Pool.Release(this);
}

void DataBufferGLES::RecreateStorage(uint64_t size, const void* data)
{
    GLWrapperGLES& wrapper = BuffersGLESLocal::Wrapper();
    const int target = GetDataBufferUploadTarget(m_Usage);
    // Errors left by earlier calls belong to them; only this allocation's answer is read below.
    wrapper.CheckErrors("OpenGL ES: error before a buffer allocation", __FILE__, __LINE__);
    // GL sizes are signed; a larger value would turn negative in the casts below.
    if (size > static_cast<uint64_t>(INT64_MAX))
        size = static_cast<uint64_t>(INT64_MAX);
    // An existing name is kept, so holders of the GL name stay valid while the storage behind it
    // changes.
    if (m_Name != 0 && m_Name != 0xFFFFFFFFu)
        wrapper.BufferData(m_Name, target, static_cast<GLsizeiptr>(size), data, m_GLUsage);
    else
        m_Name = wrapper.CreateBuffer(target, static_cast<GLsizeiptr>(size), data, m_GLUsage);
    // CheckErrors answers true when no error was found. On failure the size drops to 0, and
    // RangeFits then refuses every range that is not empty.
    if (!wrapper.CheckErrors(Format("OpenGL ES: a buffer of %llu bytes could not be allocated", static_cast<unsigned long long>(size)).c_str(),
            __FILE__, __LINE__))
    {
        // The driver stores nothing: the buffer has no storage and refuses every write.
        m_Size = 0;
        m_StorageAllocated = false;
        return;
    }
    m_Size = size;
    m_StorageAllocated = true;
    m_AllocationFrame = m_Pool.GetCurrentFrame();
}

// Never copies old contents. With 256 bytes stored, a request for 100 changes nothing, while one
// for 300 makes new storage with undefined bytes.
void DataBufferGLES::EnsureStorage(uint64_t size)
{
    if (m_StorageAllocated && m_Size >= size)
        return;
    RecreateStorage(size, nullptr);
}

bool DataBufferGLES::RangeFits(uint64_t offset, uint64_t size, const char* what) const
{
    // Subtracts instead of adding, so a huge offset plus size cannot wrap round and pass. In a
    // 256-byte buffer, 10 bytes at 250 fail because only 6 remain; an empty range at 256 passes.
    if (offset <= m_Size && size <= m_Size - offset)
        return true;
    ErrorString(Format("OpenGL ES: %s of %llu bytes at %llu does not fit a buffer of %llu bytes; ignored", what,
        static_cast<unsigned long long>(size), static_cast<unsigned long long>(offset), static_cast<unsigned long long>(m_Size)));
    return false;
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    if (!RangeFits(offset, size, "an upload"))
        return;
    if (!m_StorageAllocated)
    {
        // A first write that covers the whole buffer creates and fills the storage in one call. A
        // partial one needs the full storage first, and the bytes it does not cover stay
        // undefined.
        if (offset == 0 && size == m_Size)
        {
            RecreateStorage(size, data);
            m_LastWriteFrame = m_Pool.GetCurrentFrame();
            return;
        }
        RecreateStorage(m_Size, nullptr);
        if (!m_StorageAllocated)
            return;
    }
    // Null data writes nothing, though storage has been made by now and the write frame is still
    // stamped.
    if (data != nullptr && size > 0)
        BuffersGLESLocal::Wrapper().BufferSubData(m_Name, GetDataBufferUploadTarget(m_Usage), static_cast<GLintptr>(offset),
            static_cast<GLsizeiptr>(size), data);
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

// Touches no GL state. The write stamp plays no part in the in-flight rule, which reads the last
// use.
void DataBufferGLES::MarkWritten()
{
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

// Returns null when the range does not fit, the storage cannot be made or the driver refuses the
// map, so callers must test the result.
void* DataBufferGLES::Map(uint64_t offset, uint64_t size, GLbitfield access)
{
    if (!RangeFits(offset, size, "a map"))
        return nullptr;
    if (!m_StorageAllocated)
    {
        RecreateStorage(m_Size, nullptr);
        if (!m_StorageAllocated)
            return nullptr;
    }
    void* memory = BuffersGLESLocal::Wrapper().MapBufferRange(m_Name, GetDataBufferUploadTarget(m_Usage), static_cast<GLintptr>(offset),
        static_cast<GLsizeiptr>(size), access);
    // Remembered for Unmap, so that a read-only map does not count as a write; a map with both
    // bits does.
    m_MappedForReading = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return memory;
}

void DataBufferGLES::FlushMappedRange(uint64_t offset, uint64_t size)
{
    if (!BuffersGLESLocal::CapsGLES().hasMapBufferRange)
        return;
    BuffersGLESLocal::Wrapper().FlushMappedBufferRange(m_Name, GetDataBufferUploadTarget(m_Usage), static_cast<GLintptr>(offset),
        static_cast<GLsizeiptr>(size));
}

// Stamps the write here and not in Map, since the mapped bytes may change until this point.
void DataBufferGLES::Unmap()
{
    BuffersGLESLocal::Wrapper().UnmapBuffer(m_Name, GetDataBufferUploadTarget(m_Usage));
    if (!m_MappedForReading)
        m_LastWriteFrame = m_Pool.GetCurrentFrame();
    m_MappedForReading = false;
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    if (!RangeFits(destinationOffset, size, "a copy") || !source.RangeFits(sourceOffset, size, "a copy source"))
        return;
    // The destination may still be without storage. A source without any has no contents to give,
    // so the copy is then dropped without an error.
    EnsureStorage(m_Size);
    if (!m_StorageAllocated || !source.m_StorageAllocated)
        return;
    BuffersGLESLocal::Wrapper().CopyBufferSubData(source.m_Name, m_Name, static_cast<GLintptr>(sourceOffset),
        static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

// Puts the buffer in flight until the pool's completed frame reaches this one: used in frame 7, it
// is busy while the completed frame is 6 and idle at 7. A buffer never used has stamp 0, which no
// completed frame is below, so it is never in flight.
void DataBufferGLES::MarkUsed()
{
    m_LastUseFrame = m_Pool.GetCurrentFrame();
}

bool DataBufferGLES::IsInFlight() const
{
    return m_Pool.IsInFlight(*this);
}

// ---- BufferGLES ----

int GetBufferDataUsageGLES(const GfxBufferDesc& desc)
{
    // The order decides for descriptions with several target bits: compute kinds win over index,
    // and index over vertex.
    if ((desc.target & kBufferTargetComputeKindsGLES) != 0)
        return kDataBufferCompute;
    // Index usages sit 4 above the description's: 0, 1 and 2 become 4, 5 and 6, and any other
    // value becomes 5 (dynamic).
    if ((desc.target & kGfxBufferTargetIndex) != 0)
        return desc.usage >= 0 && desc.usage <= 2 ? desc.usage + kDataBufferIndexStatic : kDataBufferIndexDynamic;
    // Values 0 to 3 match the vertex usages directly; 3 is vertex copy.
    if ((desc.target & kGfxBufferTargetVertex) != 0)
        return desc.usage >= 0 && desc.usage <= 3 ? desc.usage : kDataBufferVertexDynamic;
    return kDataBufferVertexStatic;
}

BufferGLES::BufferGLES(const GfxBufferDesc& desc, const void* initialData) : GfxBuffer(desc), staging(kMemGfxDevice)
{
    const bool compute = (desc.target & kBufferTargetComputeKindsGLES) != 0;
    // Leaves both slots null, so GetGLName answers 0 and HasStorage false; code using the buffers
    // must allow for that.
    if (compute && (GetGraphicsCaps().shaderCaps & kShaderCapsComputeGLES) == 0)
        return;
    m_DataUsage = GetBufferDataUsageGLES(desc);
    Reallocate(kSlotData, desc.size, m_DataUsage);
    if ((desc.target & kBufferTargetAppendCounterKindsGLES) != 0)
        Reallocate(kSlotCounter, 4, kDataBufferCompute);
    if (initialData != nullptr)
    {
        // Keeps the buffer acquired above unless it is in flight or too small, as it is at size 0
        // after a failed allocation.
        Reallocate(kSlotData, desc.size, m_DataUsage);
        m_Buffers[kSlotData]->Upload(0, desc.size, initialData);
    }
}

BufferGLES::~BufferGLES()
{
    for (DataBufferGLES*& buffer : m_Buffers)
    {
        if (buffer != nullptr)
            buffer->Release();
        buffer = nullptr;
    }
}

// Old contents are not carried over to a replacement, so the caller must write the data again. Any
// slot other than the counter means the data slot.
void BufferGLES::Reallocate(int slot, uint64_t size, int usage)
{
    DataBufferGLES*& buffer = m_Buffers[slot == kSlotCounter ? kSlotCounter : kSlotData];
    if (buffer != nullptr && (buffer->GetSize() < size || buffer->IsInFlight()))
    {
        buffer->Release();
        buffer = nullptr;
    }
    // Compute kinds ask for zeroed storage at once, since a shader can read or write them before
    // any upload.
    if (buffer == nullptr)
        buffer = DataBufferPoolGLES::Get().Acquire(size, usage, (m_Desc.target & kBufferTargetComputeKindsGLES) != 0);
    // Vertex-copy buffers get their storage here; the other kinds acquired without it wait for
    // their first write or map.
    if (m_DataUsage == kDataBufferVertexCopy)
        buffer->EnsureStorage(size);
}

// ---- ConstantBufferSetGLES ----

int ConstantBufferSetGLES::Create(ConstantBufferKey key, const void* data, size_t size)
{
    // The key fixes the entry's size, not the caller's. For a 64-byte key, 100 bytes of data are
    // cut to 64, and 16 bytes leave the other 48 zero in a new entry or unchanged in an existing
    // one.
    const uint32_t entrySize = GetConstantBufferKeySize(key);
    const size_t copied = std::min<size_t>(size, entrySize);
    const int found = Find(key);
    if (found >= 0)
    {
        Record& record = *m_Entries[found].record;
        if (data != nullptr && copied > 0)
            std::memcpy(record.cpuCopy, data, copied);
        record.dirty = true;
        return found;
    }
    Record* record = ONDREL_NEW(Record, kMemGfxDevice)();
    record->size = entrySize;
    // Asks for at least one byte, so a key of size 0 still gets a block of its own.
    record->cpuCopy = static_cast<uint8_t*>(ONDREL_MALLOC(kMemGfxDevice, entrySize > 0 ? entrySize : 1));
    std::memset(record->cpuCopy, 0, entrySize);
    if (data != nullptr && copied > 0)
        std::memcpy(record->cpuCopy, data, copied);
    // No storage is requested, because the first UploadAndBind writes the whole buffer and creates
    // it then.
    record->buffer = DataBufferPoolGLES::Get().Acquire(entrySize, kDataBufferConstant, false);
    record->dirty = true;
    // Entries are only appended, so an index stays valid until Clear. Records are separate
    // allocations, so the eye pointers between them survive growth of the array.
    m_Entries.push_back(Entry{key, record});
    return static_cast<int>(m_Entries.size()) - 1;
}

int ConstantBufferSetGLES::Find(ConstantBufferKey key) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// Changes the CPU copy alone, and marks it dirty only when the bytes differ, so repeating a value
// costs no upload.
void ConstantBufferSetGLES::Write(int index, uint32_t offset, const void* data, uint32_t size)
{
    if (index < 0 || index >= GetCount() || data == nullptr)
        return;
    Record& record = *m_Entries[index].record;
    // Written without a sum that could overflow: in a 64-byte record, 16 bytes at 56 are refused
    // because only 8 remain.
    if (offset > record.size || size > record.size - offset)
    {
        if (!record.writeRefused)
            ErrorString(Format("OpenGL ES: a constant-buffer write of %u bytes at %u does not fit its buffer of %u bytes; ignored", size,
                offset, record.size));
        record.writeRefused = true;
        return;
    }
    uint8_t* destination = record.cpuCopy + offset;
    if (size == 4)
    {
        uint32_t oldValue, newValue;
        // Copied through locals because neither pointer is known to be aligned for a 32-bit
        // access.
        std::memcpy(&oldValue, destination, 4);
        std::memcpy(&newValue, data, 4);
        if (oldValue == newValue)
            return;
        std::memcpy(destination, &newValue, 4);
        record.dirty = true;
        return;
    }
    if (std::memcmp(destination, data, size) == 0)
        return;
    std::memcpy(destination, data, size);
    record.dirty = true;
}

// A negative slot is ignored here; unbinding goes through ResetBindings or MoveBinding.
void ConstantBufferSetGLES::SetBinding(int index, int slot)
{
    if (index >= 0 && index < GetCount() && slot >= 0)
        m_Entries[index].record->slot = static_cast<int16_t>(slot);
}

void ConstantBufferSetGLES::MoveBinding(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= GetCount() || toIndex < 0 || toIndex >= GetCount())
        return;
    m_Entries[toIndex].record->slot = m_Entries[fromIndex].record->slot;
    // Moving an entry onto itself must not clear its slot. A source without a slot passes -1 on,
    // which unbinds the target.
    if (fromIndex != toIndex)
        m_Entries[fromIndex].record->slot = -1;
}

// Forgets the slots but makes no GL call, so uniform bindings already set in GL remain.
void ConstantBufferSetGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.record->slot = -1;
}

// The three names are looked up with the same size, and the combined entry must exist already. An
// eye not found is stored as null, so link again after creating it.
void ConstantBufferSetGLES::LinkStereo(int32_t leftName, int32_t rightName, int32_t combinedName, uint32_t size)
{
    const int combined = Find(MakeConstantBufferKey(combinedName, size));
    if (combined < 0)
        return;
    const int left = Find(MakeConstantBufferKey(leftName, size));
    const int right = Find(MakeConstantBufferKey(rightName, size));
    Record& record = *m_Entries[combined].record;
    record.leftEye = left >= 0 ? m_Entries[left].record : nullptr;
    record.rightEye = right >= 0 ? m_Entries[right].record : nullptr;
}

void ConstantBufferSetGLES::UploadAndBind(int eye, bool stereoOnly)
{
    GLWrapperGLES& wrapper = BuffersGLESLocal::Wrapper();
    for (Entry& entry : m_Entries)
    {
        Record* record = entry.record;
        if (eye == 0 || eye == 1)
        {
            // Equal pointers mean there is nothing per eye to switch. This covers ordinary
            // entries, where both are null.
            if (stereoOnly && record->leftEye == record->rightEye)
                continue;
            // An eye without a record of its own falls back to the combined one.
            Record* eyeRecord = eye == 0 ? record->leftEye : record->rightEye;
            if (eyeRecord != nullptr)
                record = eyeRecord;
        }
        if (record->dirty)
        {
            // Overwriting a buffer the GPU may still read would disturb earlier draws, so another
            // takes its place. Nothing is lost, because the whole CPU copy is uploaded, not just
            // the changed bytes.
            if (record->buffer->IsInFlight())
            {
                record->buffer->Release();
                record->buffer = DataBufferPoolGLES::Get().Acquire(record->size, kDataBufferConstant, false);
            }
            record->buffer->Upload(0, record->size, record->cpuCopy);
            record->dirty = false;
        }
        // The slot comes from the entry itself even when an eye's record supplies the data, so
        // both eyes bind to the combined buffer's slot. Dirty entries without a slot are uploaded
        // but not bound.
        if (entry.record->slot >= 0)
            wrapper.BindUniformBuffer(entry.record->slot, record->buffer->GetName());
    }
}

// Entries without a slot are not stamped, so this call does not keep their buffers from being
// rewritten in place.
void ConstantBufferSetGLES::MarkUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.record->buffer != nullptr && entry.record->slot >= 0)
            entry.record->buffer->MarkUsed();
}

// Invalidates every index and eye link. The buffers go back to their pool, so it must still exist
// here, and also when the destructor calls this.
void ConstantBufferSetGLES::Clear()
{
    for (Entry& entry : m_Entries)
    {
        ONDREL_FREE(kMemGfxDevice, entry.record->cpuCopy);
        if (entry.record->buffer != nullptr)
            entry.record->buffer->Release();
        ONDREL_DELETE(entry.record, kMemGfxDevice);
    }
    m_Entries.clear();
}
