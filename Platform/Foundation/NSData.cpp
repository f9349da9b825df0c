/*
 * Wraps borrowed bytes with a deallocator that runs on destruction, and reads whole files in 64 KB
 * chunks.
 */
#include "Platform/Foundation/NSData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

NSRef<NSData> NSData::DataWithBytesNoCopy(void* bytes, size_t length, Deallocator deallocator)
{
    return NSRef<NSData>::Adopt(new NSData(bytes, length, std::move(deallocator)));
}

NSData::~NSData()
{
    if (m_Deallocator)
        m_Deallocator(m_Bytes, m_Length);
}

bool ReadContentsOfFile(const std::string& path, std::string& out, uint64_t maximumSize)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        // With a maximum of 10, a 50-byte file leaves 11 bytes and returns false. The default
        // maximum can never be exceeded, so the + 1 cannot wrap.
        if (out.size() > maximumSize)
        {
            out.resize(static_cast<size_t>(maximumSize) + 1);
            ok = false;
            break;
        }
    }
    // close may change errno, and the caller should see the error of the read.
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}
