#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializeLog.h"
#include "Runtime/Utilities/FileUtilities.h"

ResourceImage::ResourceImage(const core::string& path)
{
    const uint64_t length = IsFileCreated(path) ? GetFileLength(path) : 0;
    if (!IsFileCreated(path) || length > UINT32_MAX)
    {
        // Missing, or too large for the 32-bit size: the image stays empty.
        SerializeError("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = static_cast<uint32_t>(length);
    m_Data = static_cast<uint8_t*>(AllocateMemory(m_Size, kAlignment, kMemResource, 0, __FILE__, __LINE__));
    if (m_Size > 0 && !ReadFromFile(path, m_Data, 0, m_Size))
    {
        // Never hand out what the buffer held before.
        std::memset(m_Data, 0, m_Size);
        SerializeError("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, kMemResource);
}
