#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/SerializeLog.h"
#include "Runtime/Utilities/FileUtilities.h"

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead)
    : FileCacherRead(label, path, blockSize, readAhead, GetAsyncReadManager())
{
}

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead, AsyncReadManager& manager)
    : m_Label(label), m_BlockSize(blockSize == 0 ? 4 : blockSize), m_ReadAhead(readAhead), m_Manager(manager)
{
    m_Path = PathToAbsolutePath(path);
    m_FileLength = static_cast<size_t>(::GetFileLength(m_Path));
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(AllocateMemory(m_BlockSize, kBufferAlignment, m_Label, 0, __FILE__, __LINE__));
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < kSlotCount; ++i)
        m_Manager.WaitForCompletion(m_Commands[i]);
    for (Slot& slot : m_Slots)
        FreeMemory(slot.buffer, m_Label);
    m_Manager.CloseCachedFile(m_Path);
}

void FileCacherRead::ReportFailedRead()
{
    if (m_ReportedFailure)
        return;
    m_ReportedFailure = true;
    core::string message("The file '");
    message += m_Path;
    message += "' is corrupted! Remove it and launch ondrel again!\n[Position out of bounds!]";
    SerializeCorruption(message.c_str());
}

bool FileCacherRead::ReadBlock(int slot, int block, bool wait)
{
    const size_t position = static_cast<size_t>(block) * m_BlockSize;
    if (block < 0 || position >= m_FileLength)
        return false;
    AsyncReadCommand& command = m_Commands[slot];
    command.fileName = m_Path;
    command.buffer = m_Slots[slot].buffer;
    command.size = std::min(m_BlockSize, m_FileLength - position);
    command.offset = position;
    m_Slots[slot].block = block;
    if (!wait)
    {
        m_Manager.Request(command);
        return true;
    }
    // A read waited for at once is done on this thread: queueing it would wake the worker only
    // for the waiter to take the command back (or to wait for the worker's hand-off).
    m_Manager.SyncRequest(command);
    return command.status == kAsyncReadCompleted;
}

int FileCacherRead::FindOrLoad(int block)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Slots[i].block == block)
            return i;
    }
    int chosen = -1;
    for (int i = kSlotCount - 1; i >= 0; --i)
    {
        if (m_Commands[i].status != kAsyncReadQueued)
        {
            chosen = i;
            break;
        }
    }
    if (chosen == -1)
    {
        m_Manager.WaitForCompletion(m_Commands[0]);
        chosen = 0;
    }
    ReadBlock(chosen, block, true);
    return chosen;
}

void FileCacherRead::LockCacheBlock(int block, uint8_t** start, uint8_t** end)
{
    if (block < 0 || static_cast<size_t>(block) * m_BlockSize >= m_FileLength)
    {
        // Past the end of the file: an empty range, never stale buffer contents.
        *start = *end = m_Slots[0].buffer;
        return;
    }
    const int slot = FindOrLoad(block);
    AsyncReadCommand& command = m_Commands[slot];
    m_Manager.WaitForCompletion(command);
    m_Slots[slot].locked = 1;
    *start = m_Slots[slot].buffer;
    *end = *start + command.size;
    if (command.status == kAsyncReadFailed)
    {
        // A failed read must not hand out what the buffer held before: readers see zeros.
        std::memset(*start, 0, static_cast<size_t>(command.size));
        ReportFailedRead();
    }

    if (m_ReadAhead)
    {
        const int other = 1 - slot;
        if (m_Commands[other].status != kAsyncReadQueued && m_Slots[other].block != block + 1)
            ReadBlock(other, block + 1, false);
    }
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == block && slot.locked != 0)
        {
            slot.locked = 0;
            return;
        }
    }
}

void FileCacherRead::DirectRead(void* data, size_t position, size_t size)
{
    size_t available = size;
    if (position > m_FileLength || size > m_FileLength - position)
    {
        SerializeCorruption("m_FileSize - position < size");
        // Read only the bytes that exist; the rest read as zeros.
        available = position < m_FileLength ? m_FileLength - position : 0;
        std::memset(static_cast<uint8_t*>(data) + available, 0, size - available);
    }
    if (available == 0)
        return;
    AsyncReadCommand& command = m_Commands[kSlotCount];
    command.fileName = m_Path;
    command.buffer = data;
    command.size = available;
    command.offset = position;
    m_Manager.SyncRequest(command);
    if (command.status != kAsyncReadCompleted)
    {
        std::memset(data, 0, available);
        ReportFailedRead();
    }
}
