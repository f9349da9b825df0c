// Hands a geometry writer room in its vertex or index range for blocks that may store a few bytes
// past what they keep (wide stores, lanes past the last vertex): straight in the range while the
// block's whole room fits, else in a small stage whose kept bytes are copied in, so that nothing is
// ever written past the range's end. One writer per range and thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class BoundedRangeWriter
{
public:
    // The most bytes one Reserve may ask for.
    static constexpr size_t kMaxReserve = 4096;

    BoundedRangeWriter(uint8_t* begin, size_t bytes) : m_Cursor(begin), m_End(begin + bytes) {}
    BoundedRangeWriter(const BoundedRangeWriter&) = delete;
    BoundedRangeWriter& operator=(const BoundedRangeWriter&) = delete;

    // Room for a block of up to `bytes` (at most kMaxReserve); Commit says how many it keeps.
    uint8_t* Reserve(size_t bytes)
    {
        m_Staged = static_cast<size_t>(m_End - m_Cursor) < bytes;
        return m_Staged ? m_Stage : m_Cursor;
    }
    // Keeps the block's first `bytes` (never more than the range still holds).
    void Commit(size_t bytes)
    {
        const size_t left = static_cast<size_t>(m_End - m_Cursor);
        if (bytes > left)
            bytes = left;
        if (m_Staged)
            std::memcpy(m_Cursor, m_Stage, bytes);
        m_Cursor += bytes;
    }
    uint8_t* Cursor() const { return m_Cursor; }
    // Bytes the range still holds, and a move past bytes written straight at Cursor() (at most
    // Left()): for a run of blocks known to fit, which then needs no stage.
    size_t Left() const { return static_cast<size_t>(m_End - m_Cursor); }
    void Advance(size_t bytes) { m_Cursor += bytes; }

private:
    uint8_t* m_Cursor;
    uint8_t* m_End;
    bool m_Staged = false;
    alignas(64) uint8_t m_Stage[kMaxReserve];
};
