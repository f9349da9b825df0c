// The input layout of the engine-class transfer fuzz target, shared with its seed writer: the
// class's persistent type id (4 bytes, little-endian), a flags byte, then the object's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace classtransferfuzz
{
constexpr size_t kHeaderSize = 5;
// Read through the checked reader with the class's own type tree (else the plain reader).
constexpr uint8_t kCheckedRead = 1;
// The checked reader takes the bytes as the other byte order.
constexpr uint8_t kSwapped = 2;
// The reads go through 16-byte blocks (else one block holds everything).
constexpr uint8_t kSmallBlocks = 4;

inline std::vector<uint8_t> Seed(int32_t persistentTypeID, uint8_t flags, const std::vector<uint8_t>& bytes)
{
    const uint32_t id = static_cast<uint32_t>(persistentTypeID);
    std::vector<uint8_t> out = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), flags};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

inline int32_t PersistentTypeIDOf(const uint8_t* data)
{
    return static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
}
} // namespace classtransferfuzz
