/*
 * Gives access to a file by range or as one whole buffer. The constructor fixes the size, which
 * bounds each later access; ranges go straight to the file, while the whole read runs once and
 * keeps its buffer until destruction.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializeLog.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
const char* const kResourceImageError = "Resource image couldn't be loaded completely";
}

ResourceImage::ResourceImage(const core::string& path) : m_Path(path)
{
    const uint64_t length = IsFileCreated(path) ? GetFileLength(path) : 0;
    // Tested again because length 0 alone is ambiguous: an existing empty file is no error, a
    // missing one is.
    if (!IsFileCreated(path) || length > UINT32_MAX)
    {
        // Missing, or too large for the 32-bit size: the image stays empty.
        SerializeError(kResourceImageError);
        return;
    }
    m_Size = static_cast<uint32_t>(length);
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, kMemResource);
}

const uint8_t* ResourceImage::GetData() const
{
    // Concurrent first callers wait here. A failed read also returns normally, so it counts as
    // done and is not retried.
    std::call_once(m_ReadOnce, [this] { ReadWhole(); });
    return m_Data;
}

bool ResourceImage::Read(uint64_t offset, uint64_t size, void* out) const
{
    // Subtracting avoids the wrap that offset + size could have.
    if (offset > m_Size || size > m_Size - offset)
        return false;
    if (size == 0)
        return true;
    if (!ReadFromFile(m_Path, out, offset, size))
    {
        SerializeError(kResourceImageError);
        return false;
    }
    return true;
}

void ResourceImage::ReadWhole() const
{
    if (m_Size == 0)
        return;
    // Piece by piece, the buffer doubling as the bytes arrive: the stated size alone never
    // decides how much is allocated.
    uint8_t* data = nullptr;
    uint64_t capacity = 0, done = 0;
    while (done < m_Size)
    {
        const uint64_t piece = std::min<uint64_t>(kReadPieceSize, m_Size - done);
        if (done + piece > capacity)
        {
            // A 2.5 MiB file grows the buffer to 1, 2, then 2.5 MiB.
            capacity = std::min<uint64_t>(m_Size, std::max(capacity * 2, done + piece));
            data = static_cast<uint8_t*>(ReallocateMemory(data, static_cast<size_t>(capacity), kAlignment, kMemResource, 0, __FILE__, __LINE__));
        }
        if (!ReadFromFile(m_Path, data + done, done, piece))
        {
            FreeMemory(data, kMemResource);
            SerializeError(kResourceImageError);
            return;
        }
        done += piece;
    }
    m_Data = data;
}
