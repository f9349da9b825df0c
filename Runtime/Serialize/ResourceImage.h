#pragma once
// A whole companion resource file read into one 16-byte-aligned buffer under label Resource.
// Made and read by the thread that opens the serialized file; read-only afterwards.
#include <cstdint>

#include "Runtime/Core/String.h"

class ResourceImage
{
public:
    static constexpr size_t kAlignment = 16;

    /// Reads the whole file; on failure logs an error and holds zeros (or nothing).
    explicit ResourceImage(const core::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};
