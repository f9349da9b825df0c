/*
 * Holds the bytes behind memory files in two ways: one contiguous array, which can also borrow a
 * caller's buffer, and a table of fixed-size blocks in which an unwritten block stays a null
 * pointer and reads as zeros. Reads, writes and length changes take the object's mutex, so files
 * on different threads can share one store; LockContents keeps it held until the matching
 * UnlockContents. Writes and length changes stop at kMaxMemoryFileSize, and bytes that a gap or a
 * longer length brings in read as zeros.
 */
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <cstring>

namespace
{
// position + size without wrapping and inside the ceiling.
bool FitsInMemoryFile(uint64_t position, uint64_t size)
{
    return position <= kMaxMemoryFileSize && size <= kMaxMemoryFileSize - position;
}
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(label), m_OwnsWrappedBuffer(false)
{
    if (buffer && size > 0)
    {
        m_Bytes.assign_external(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        m_OwnsWrappedBuffer = takeOwnership;
    }
    else if (size > 0 && size <= kMaxMemoryFileSize)
    {
        // Only capacity is set aside; the size stays 0 until something is written.
        m_Bytes.reserve(static_cast<size_t>(size));
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // A wrapped buffer is freed here only while the array still points at it; once Grow has copied
    // it, the array looks after its own memory.
    if (m_OwnsWrappedBuffer && !m_Bytes.owns_data())
        ONDREL_FREE(GetMemoryLabel(), m_Bytes.data());
}

// Returns with the mutex held, so the pointer stays valid against writers on other threads. The
// caller must follow with UnlockContents even when contents is null.
bool SingleBlockMemoryFileData::LockContents(void*& contents)
{
    m_Mutex.Lock();
    contents = m_Bytes.empty() ? nullptr : m_Bytes.data();
    return true;
}

void SingleBlockMemoryFileData::UnlockContents(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t available = m_Bytes.size();
    // Also keeps the subtraction below from wrapping.
    if (position >= available)
        return 0;
    const uint64_t count = size < available - position ? size : available - position;
    std::memcpy(destination, m_Bytes.data() + position, static_cast<size_t>(count));
    return count;
}

// Called with m_Mutex held. Makes room for length bytes, moving a borrowed buffer into owned
// memory when it has to; the size does not change.
bool SingleBlockMemoryFileData::Grow(uint64_t length)
{
    if (length <= m_Bytes.capacity() && m_Bytes.owns_data())
        return true;
    if (length > kMaxMemoryFileSize)
        return false;
    // Taken before reserve, which replaces the array's pointer.
    uint8_t* borrowed = m_Bytes.owns_data() ? nullptr : m_Bytes.data();
    if (!m_Bytes.reserve(static_cast<size_t>(length)))
        return false;
    // The wrapped buffer was copied into owned memory; free it now when it was handed to us.
    if (borrowed && m_OwnsWrappedBuffer)
        ONDREL_FREE(GetMemoryLabel(), borrowed);
    m_OwnsWrappedBuffer = false;
    return true;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0 || !FitsInMemoryFile(position, size))
        return 0;
    uint64_t count = size;
    if (!m_Bytes.owns_data())
    {
        // A wrapped buffer cannot grow: only what fits is written.
        const uint64_t capacity = m_Bytes.capacity();
        if (position >= capacity)
            return 0;
        // With a 100-byte buffer, 20 bytes at position 90 are cut to 10.
        if (count > capacity - position)
            count = capacity - position;
    }
    else if (position + count > m_Bytes.capacity())
    {
        // Doubling keeps a run of small appends from copying the array each time: with capacity
        // 100, 10 bytes at 95 need 105 and ask for 200. The clamp cannot drop below the need,
        // which was checked against the ceiling above.
        const uint64_t doubled = uint64_t(m_Bytes.capacity()) * 2;
        const uint64_t wanted = position + count > doubled ? position + count : doubled;
        if (!Grow(wanted < kMaxMemoryFileSize ? wanted : kMaxMemoryFileSize))
            return 0;
    }
    if (position + count > m_Bytes.size())
    {
        const size_t oldSize = m_Bytes.size();
        m_Bytes.resize_uninitialized(static_cast<size_t>(position + count));
        // A gap before the written bytes reads as zeros.
        if (position > oldSize)
            std::memset(m_Bytes.data() + oldSize, 0, static_cast<size_t>(position - oldSize));
    }
    std::memcpy(m_Bytes.data() + position, source, static_cast<size_t>(count));
    return count;
}

// Unlike Write, this can go past the end of a wrapped buffer, since Grow copies it into owned
// memory; a length within its capacity keeps using the buffer.
bool SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    if (length > kMaxMemoryFileSize)
        return false;
    if (length > m_Bytes.capacity() && !Grow(length))
        return false;
    const size_t oldSize = m_Bytes.size();
    m_Bytes.resize_uninitialized(static_cast<size_t>(length));
    // Needed after an earlier shrink too, when the old bytes are still in the array.
    if (length > oldSize)
        std::memset(m_Bytes.data() + oldSize, 0, static_cast<size_t>(length - oldSize));
    return true;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Bytes.size();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = ONDREL_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Bytes.size(), false);
    // Write takes the copy's own mutex while the source's is held. A short count means the copy
    // could not get its memory, and it is dropped rather than returned truncated.
    if (!m_Bytes.empty() && copy->Write(0, m_Bytes.size(), m_Bytes.data()) != m_Bytes.size())
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize ? blockSize : kDefaultMemoryFileBlockSize), m_Blocks(label), m_Size(0), m_BlockLabel(label)
{
    m_Blocks.reserve(kReservedBlockPointers);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    FreeBlocksFrom(0);
}

// Leaves the freed slots in the table as null pointers. A caller that shortens the table must call
// this first, because dropping a slot does not free its block.
void MultiBlocksMemoryFileData::FreeBlocksFrom(size_t index)
{
    for (size_t i = index; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i])
            ONDREL_FREE(m_BlockLabel, m_Blocks[i]);
        m_Blocks[i] = nullptr;
    }
}

// Contents that fit in one allocated block are handed out in place, so edits reach the file.
// Anything longer, or a first block never allocated, is gathered into a temporary copy that
// UnlockContents frees, and edits to it are lost. With 8,192-byte blocks, 8,192 bytes come back
// directly and 8,193 as a copy.
bool MultiBlocksMemoryFileData::LockContents(void*& contents)
{
    m_Mutex.Lock();
    contents = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size <= m_BlockSize && m_Blocks.size() > 0 && m_Blocks[0])
    {
        contents = m_Blocks[0];
        return true;
    }
    void* copy = ONDREL_MALLOC_NULL(GetMemoryLabel(), static_cast<size_t>(m_Size));
    // Read locks m_Mutex again on this thread, so the mutex has to be recursive.
    if (copy)
        Read(0, m_Size, copy);
    contents = copy;
    return true;
}

void MultiBlocksMemoryFileData::UnlockContents(void* contents)
{
    // Repeats the test made when locking; the mutex held in between keeps other threads from
    // changing its answer.
    const bool isCopy = contents && !(m_Size <= m_BlockSize && m_Blocks.size() > 0 && contents == m_Blocks[0]);
    if (isCopy)
        ONDREL_FREE(GetMemoryLabel(), contents);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = size < m_Size - position ? size : m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        const size_t block = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        const uint64_t left = count - done;
        const uint64_t piece = left < m_BlockSize - offset ? left : m_BlockSize - offset;
        // A slot without a block is a hole, left by a write further on or by SetLength.
        if (block < m_Blocks.size() && m_Blocks[block])
            std::memcpy(out + done, m_Blocks[block] + offset, static_cast<size_t>(piece));
        else
            std::memset(out + done, 0, static_cast<size_t>(piece));
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0 || !FitsInMemoryFile(position, size))
        return 0;
    // One slot more than the number of full blocks, as in SetLength: an end at exactly 8,192 with
    // 8,192-byte blocks asks for two slots, though this write fills only the first.
    const size_t slots = static_cast<size_t>((position + size) / m_BlockSize + 1);
    if (slots > m_Blocks.size())
    {
        if (!m_Blocks.reserve(slots))
            return 0;
        m_Blocks.resize_initialized(slots, nullptr);
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const size_t block = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        const uint64_t left = size - done;
        // With 8,192-byte blocks, 400 bytes at position 8,000 put 192 in block 0 and 208 in block
        // 1.
        const uint64_t piece = left < m_BlockSize - offset ? left : m_BlockSize - offset;
        if (!m_Blocks[block])
        {
            m_Blocks[block] = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(m_BlockLabel, m_BlockSize, 16));
            // Pieces already copied stay written, and the returned count tells the caller how far
            // it got.
            if (!m_Blocks[block])
                break;
            // Bytes of the block outside this write may fall in a gap and must read as zeros.
            std::memset(m_Blocks[block], 0, m_BlockSize);
        }
        std::memcpy(m_Blocks[block] + offset, in + done, static_cast<size_t>(piece));
        done += piece;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

bool MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    if (length > kMaxMemoryFileSize)
        return false;
    const size_t slots = static_cast<size_t>(length / m_BlockSize + 1);
    if (slots < m_Blocks.size())
    {
        FreeBlocksFrom(slots);
        m_Blocks.resize_uninitialized(slots);
    }
    else if (slots > m_Blocks.size())
    {
        if (!m_Blocks.reserve(slots))
            return false;
        m_Blocks.resize_initialized(slots, nullptr);
    }
    // Bytes past the new end inside the last kept block must read as zeros if the file grows again.
    if (length < m_Size && m_Blocks[slots - 1])
    {
        // For a length of 10,000 with 8,192-byte blocks, offset is 1,808 and the last 6,384 bytes
        // of block 1 are cleared.
        const uint64_t offset = length % m_BlockSize;
        std::memset(m_Blocks[slots - 1] + offset, 0, static_cast<size_t>(m_BlockSize - offset));
    }
    m_Size = length;
    return true;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// Counts holes as well as allocated blocks.
size_t MultiBlocksMemoryFileData::GetBlockSlotCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = ONDREL_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    if (!copy->m_Blocks.reserve(m_Blocks.size()))
    {
        copy->Release();
        return nullptr;
    }
    // Null slots let the destructor free just the blocks made so far when a half-made copy is
    // released, and they keep the source's holes as holes.
    copy->m_Blocks.resize_initialized(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (!m_Blocks[i])
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(copy->m_BlockLabel, m_BlockSize, 16));
        if (!copy->m_Blocks[i])
        {
            copy->Release();
            return nullptr;
        }
        std::memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    copy->m_Size = m_Size;
    return copy;
}
