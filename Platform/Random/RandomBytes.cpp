/*
 * Fills the buffer by calling getrandom until the whole count is met.
 */
#include "Platform/Random/RandomBytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

bool GetRandomBytes(void* bytes, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    // A short read resumes at the next unfilled byte; a count of 0 succeeds at once.
    while (done < count)
    {
        const ssize_t n = getrandom(out + done, count - done, 0);
        if (n < 0)
        {
            // A signal interrupted the call, so the same remainder is requested again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
