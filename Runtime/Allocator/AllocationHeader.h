// The one-word block header of the default allocator and of the dynamic heap's large blocks:
// header = size × 2 + gap flag just below the user pointer; with the flag set, the 32-bit word
// below the header holds the gap length and the gap bytes from the raw start are 0xAA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace allocation_header
{
    constexpr size_t kHeaderSize = 8;
    constexpr unsigned char kGapFill = 0xAA;

    // Bytes a raw block needs for `size` bytes at `align` (the caller checks for overflow).
    inline size_t RawSize(size_t size, size_t align) { return size + align + 7; }

    // Gap between the raw start and the header so that raw + gap + 8 is aligned. Raw blocks
    // are 16-aligned, so a non-zero gap is always at least 8 and has room for its length word.
    inline size_t GapFor(const void* raw, size_t align)
    {
        uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeaderSize;
        if ((align & (align - 1)) == 0)
            return static_cast<size_t>(-first & (align - 1)); // no division for the usual alignments
        return (align - first % align) % align;
    }

    // Writes gap fill, gap length and header; returns the user pointer.
    inline void* Write(void* raw, size_t size, size_t align)
    {
        size_t gap = GapFor(raw, align);
        unsigned char* user = static_cast<unsigned char*>(raw) + gap + kHeaderSize;
        uint64_t word = static_cast<uint64_t>(size) * 2 + (gap != 0 ? 1 : 0);
        if (gap != 0)
        {
            if (gap == 8)
                memset(raw, kGapFill, 4); // the usual case: a constant-size fill the compiler inlines
            else
                memset(raw, kGapFill, gap - 4);
            uint32_t gap32 = static_cast<uint32_t>(gap);
            memcpy(user - kHeaderSize - 4, &gap32, 4);
        }
        memcpy(user - kHeaderSize, &word, 8);
        return user;
    }

    inline uint64_t Word(const void* user)
    {
        uint64_t word;
        memcpy(&word, static_cast<const unsigned char*>(user) - kHeaderSize, 8);
        return word;
    }

    inline size_t Size(const void* user) { return static_cast<size_t>(Word(user) >> 1); }

    inline size_t Gap(const void* user)
    {
        if ((Word(user) & 1) == 0)
            return 0;
        uint32_t gap;
        memcpy(&gap, static_cast<const unsigned char*>(user) - kHeaderSize - 4, 4);
        return gap;
    }

    inline void* Raw(void* user) { return static_cast<unsigned char*>(user) - kHeaderSize - Gap(user); }
}
