#include "Runtime/Serialize/ResourceImage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializeLog.h"

namespace
{
bool ReadWhole(int fd, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
}

ResourceImage::ResourceImage(const core::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > UINT32_MAX)
    {
        // Unreadable, or too large for the 32-bit size: the image stays empty.
        if (fd >= 0)
            ::close(fd);
        SerializeError("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = static_cast<uint32_t>(info.st_size);
    m_Data = static_cast<uint8_t*>(AllocateMemory(m_Size, kAlignment, kMemResource, 0, __FILE__, __LINE__));
    if (!ReadWhole(fd, m_Data, m_Size))
    {
        std::memset(m_Data, 0, m_Size);
        SerializeError("Resource image couldn't be loaded completely");
    }
    ::close(fd);
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, kMemResource);
}
