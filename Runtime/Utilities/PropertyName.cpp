#include "Runtime/Utilities/PropertyName.h"

#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Utilities/Checksum.h"

uint32_t PropertyNameFromString(const ManagedStringSpan& name)
{
    if (name.IsNull() || name.length == 0)
        return 0;
    bool ascii = true;
    for (size_t i = 0; i < name.length && ascii; ++i)
        ascii = name.chars[i] < 128;
    uint32_t crc = CRC32Begin();
    if (ascii)
    {
        // Units below 128 are their own UTF-8 bytes: hash them in small batches.
        uint8_t batch[256];
        for (size_t done = 0; done < name.length;)
        {
            size_t n = name.length - done < sizeof(batch) ? name.length - done : sizeof(batch);
            for (size_t i = 0; i < n; ++i)
                batch[i] = static_cast<uint8_t>(name.chars[done + i]);
            crc = CRC32Update(crc, batch, n);
            done += n;
        }
        return CRC32End(crc);
    }
    core::string utf8(kMemTempAlloc);
    UTF16ToUTF8(name.chars, name.length, utf8);
    return CRC32End(CRC32Update(crc, utf8.c_str(), utf8.size()));
}
