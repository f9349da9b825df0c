#pragma once
// A companion resource file of a serialized file, read when its bytes are asked for: in pieces
// for a range, or whole into one 16-byte-aligned buffer under label Resource on first use. Its
// length is what the file system states; memory grows only with the bytes that really arrive,
// so a file that states more than it holds costs what it holds. Made by the thread that opens
// the serialized file; any thread may read it afterwards.
#include <cstdint>
#include <mutex>

#include "Runtime/Core/String.h"

class ResourceImage
{
public:
    static constexpr size_t kAlignment = 16;
    // The most a whole read takes from the file at once (and so its first allocation).
    static constexpr uint32_t kReadPieceSize = 1u << 20;

    /// Notes the file and its length; reads nothing. A missing file, or one too large for the
    /// 32-bit size, logs an error and leaves the image empty.
    explicit ResourceImage(const core::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    /// The whole file, read on the first call; null when it could not be read completely (the
    /// error is logged then and the buffer freed).
    const uint8_t* GetData() const;
    uint32_t GetSize() const { return m_Size; }
    /// Copies `size` bytes from `offset` into `out`; false for a range beyond the size or a read
    /// that fails (logged).
    bool Read(uint64_t offset, uint64_t size, void* out) const;

private:
    void ReadWhole() const;

    core::string m_Path;
    uint32_t m_Size = 0;
    mutable std::once_flag m_ReadOnce;
    mutable uint8_t* m_Data = nullptr;
};
