/*
 * Packs floats, unsigned integers and unit quaternions into one run of fixed-width items, lowest
 * bit first with no padding between items, and unpacks them again. The encoders set the item
 * count, let ResizePackedData zero the bytes, then OR each item in through PutPackedBits. The
 * unpacking methods first ask GetDecodableCount, which trims the stated count to what the bytes
 * hold, and then read through PackedBitReader or GetPackedBits. For floats and integers a width of
 * 0 is a normal case: no bytes are stored and every item decodes to one value.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>

namespace
{
// Appends bits of value, least significant first, at bit position `bit` of data (already zeroed).
void PutPackedBits(UInt8* data, uint64_t bit, UInt32 value, int bits)
{
    // Each pass fills what is left of one byte. Ten bits at position 6 put 2 bits in the top of
    // byte 0, then 8 bits in byte 1.
    for (int done = 0; done < bits;)
    {
        const uint64_t byte = bit >> 3;
        const int shift = static_cast<int>(bit & 7);
        const int take = bits - done < 8 - shift ? bits - done : 8 - shift;
        const UInt32 part = (value >> done) & ((1u << take) - 1u);
        // OR leaves the neighbouring items in the byte intact, but it also means stale bits would
        // survive, hence the zeroed data.
        data[byte] = static_cast<UInt8>(data[byte] | (part << shift));
        done += take;
        bit += static_cast<uint64_t>(take);
    }
}

// Mirror of PutPackedBits. It touches only the bytes that hold the item, so it can read the last
// item without passing the end, and with 0 bits it reads nothing and returns 0.
UInt32 GetPackedBits(const UInt8* data, uint64_t bit, int bits)
{
    UInt32 value = 0;
    for (int done = 0; done < bits;)
    {
        const uint64_t byte = bit >> 3;
        const int shift = static_cast<int>(bit & 7);
        const int take = bits - done < 8 - shift ? bits - done : 8 - shift;
        const UInt32 part = (static_cast<UInt32>(data[byte]) >> shift) & ((1u << take) - 1u);
        value |= part << done;
        done += take;
        bit += static_cast<uint64_t>(take);
    }
    return value;
}

// Reads b-bit items (b <= 32) at any bit position: one unaligned 8-byte load where eight bytes
// remain, the byte-wise reader near the end of the data.
struct PackedBitReader
{
    const UInt8* data;
    size_t size;
    UInt32 mask;
    int bits;

    // The mask treats 32 bits apart because shifting a 32-bit value by 32 is undefined.
    PackedBitReader(const dynamic_array<UInt8>& bytes, int bitCount)
        : data(bytes.data()), size(bytes.size()), mask(bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1u), bits(bitCount)
    {
    }
    // Items starting below this bit take the 8-byte load.
    uint64_t FastEnd() const { return size >= 8 ? (static_cast<uint64_t>(size) - 7) * 8 : 0; }
    // An item starts at most 7 bits into its first byte, so 7 + 32 = 39 bits always fit the 64-bit
    // word. The load takes the lowest byte first, matching PutPackedBits on a little-endian CPU.
    // The caller must keep bit below FastEnd: with 10 bytes that is 24, and the last load covers
    // bytes 2 to 9.
    UInt32 Fast(uint64_t bit) const
    {
        uint64_t word;
        std::memcpy(&word, data + (bit >> 3), 8);
        return static_cast<UInt32>(word >> (bit & 7)) & mask;
    }
    UInt32 At(uint64_t bit) const { return bit < FastEnd() ? Fast(bit) : GetPackedBits(data, bit, bits); }
};

// Rounds up to whole bytes: 3 items of 11 bits are 33 bits, so 5 bytes. The product is taken in 64
// bits so that large counts do not wrap.
void ResizePackedData(dynamic_array<UInt8>& data, uint64_t items, int bits)
{
    const uint64_t bytes = (items * static_cast<uint64_t>(bits) + 7) / 8;
    data.resize_uninitialized(static_cast<size_t>(bytes));
    if (bytes != 0)
        std::memset(data.data(), 0, static_cast<size_t>(bytes));
}

// Bits needed to hold the value: 5 gives 3. Zero is handled apart because __builtin_clz(0) is
// undefined.
int BitLength(UInt32 value)
{
    return value == 0 ? 0 : 32 - __builtin_clz(value);
}

UInt32 MaxForBits(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}
}

// The item count that decoding may rely on. A width outside the form's limit yields 0, and short
// data lowers the count: 4 bytes of 11-bit items hold 32 / 11 = 2, even if m_NumItems says 3.
size_t PackedBitVector::GetDecodableCount() const
{
    const int bits = GetBitSize();
    const int limit = m_Form == kFloatForm ? kMaxFloatBitSize : kMaxIntegerBitSize;
    if (bits < 0 || bits > limit)
        return 0;
    // Zero-width items need no data, so the stored count stands; this also keeps the division
    // below from dividing by zero.
    if (bits == 0)
        return m_NumItems;
    const uint64_t held = static_cast<uint64_t>(m_Data.size()) * 8u / static_cast<uint64_t>(bits);
    return static_cast<size_t>(held < m_NumItems ? held : m_NumItems);
}

// Two passes over the same chunks: the first finds minimum and range, the second stores each value
// as a fraction of that range. chunkStride is in bytes, so values can be picked out of interleaved
// vertices.
void PackedBitVector::EncodeFloats(const float* values, size_t valuesPerChunk, size_t chunkStride, size_t chunkCount, int bitSize, bool adjustBitSize)
{
    const auto at = [&](size_t chunk, size_t k) -> float {
        return reinterpret_cast<const float*>(reinterpret_cast<const UInt8*>(values) + chunk * chunkStride)[k];
    };
    const size_t count = valuesPerChunk * chunkCount;
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool first = true;
    for (size_t c = 0; c < chunkCount; ++c)
    {
        for (size_t k = 0; k < valuesPerChunk; ++k)
        {
            const float v = at(c, k);
            // Seeding from the first value keeps the initial 0 out of the range; values 5 to 7
            // must give a minimum of 5.
            if (first)
            {
                minimum = maximum = v;
                first = false;
            }
            minimum = v < minimum ? v : minimum;
            maximum = v > maximum ? v : maximum;
        }
    }
    m_NumItems = static_cast<UInt32>(count);
    m_Start = minimum;
    m_Range = maximum - minimum;
    int bits = bitSize;
    // With adjustment, bitSize is the precision for a range of 1 and the width follows the real
    // range. For bitSize 10, a range of 6 adds 3 bits and a range of 0.25 takes 2 away, so the
    // step size stays similar.
    if (adjustBitSize && m_Range > 0.0f)
        bits += static_cast<int>(std::ceil(std::log2(m_Range)));
    bits = bits > kMaxFloatBitSize ? kMaxFloatBitSize : (bits < 0 ? 0 : bits);
    // Equal values need no bits; decoders return m_Start for each item.
    if (minimum == maximum)
        bits = 0;
    m_BitSize = static_cast<UInt8>(bits);
    ResizePackedData(m_Data, count, bits);
    if (bits == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const UInt32 top = MaxForBits(bits);
    uint64_t bit = 0;
    for (size_t c = 0; c < chunkCount; ++c)
    {
        for (size_t k = 0; k < valuesPerChunk; ++k)
        {
            float unit = (at(c, k) - minimum) * scale;
            unit = unit < 0.0f ? 0.0f : (unit > 1.0f ? 1.0f : unit);
            // NaN passes both comparisons of the clamp unchanged, and converting it to an integer
            // would be undefined.
            if (unit != unit)
                unit = 0.0f;
            // Adding 0.5 rounds to the nearest step: with 2 bits, a fraction of 0.5 gives 1.5 +
            // 0.5, stored as 2. The cap below matters for wide items, where float rounding can
            // exceed top: 16777215 + 0.5 becomes 16777216.
            UInt32 q = static_cast<UInt32>(static_cast<float>(top) * unit + 0.5f);
            q = q > top ? top : q;
            PutPackedBits(m_Data.data(), bit, q, bits);
            bit += static_cast<uint64_t>(bits);
        }
    }
}

// Writes whole chunks only and returns how many; 10 items in chunks of 3 give 3. Output begins at
// the first requested chunk, not at that chunk's place in the full array.
size_t PackedBitVector::DecodeFloats(float* output, size_t valuesPerChunk, size_t chunkStride, size_t firstChunk, size_t chunkCount) const
{
    if (valuesPerChunk == 0)
        return 0;
    const size_t items = GetDecodableCount();
    const size_t chunks = items / valuesPerChunk;
    if (firstChunk >= chunks)
        return 0;
    // Comparing with the chunks left, rather than adding first, keeps a huge chunkCount from
    // overflowing.
    const size_t last = chunkCount > chunks - firstChunk ? chunks : firstChunk + chunkCount;
    const int bits = m_BitSize;
    const double step = bits == 0 ? 0.0 : static_cast<double>(m_Range) / static_cast<double>(MaxForBits(bits));
    uint64_t bit = static_cast<uint64_t>(firstChunk) * valuesPerChunk * static_cast<uint64_t>(bits);
    const PackedBitReader reader(m_Data, bits);
    for (size_t c = firstChunk; c < last; ++c)
    {
        float* row = reinterpret_cast<float*>(reinterpret_cast<UInt8*>(output) + (c - firstChunk) * chunkStride);
        for (size_t k = 0; k < valuesPerChunk; ++k)
        {
            const UInt32 q = bits == 0 ? 0 : reader.At(bit);
            row[k] = static_cast<float>(step * static_cast<double>(q) + static_cast<double>(m_Start));
            bit += static_cast<uint64_t>(bits);
        }
    }
    return last - firstChunk;
}

// The largest value sets the width for all: 0, 3, 9 take 4 bits each. If all are zero, no bytes
// are stored and the loop below writes nothing.
void PackedBitVector::EncodeIntegers(const UInt32* values, size_t count)
{
    UInt32 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = values[i] > largest ? values[i] : largest;
    const int bits = BitLength(largest);
    m_NumItems = static_cast<UInt32>(count);
    m_BitSize = static_cast<UInt8>(bits);
    ResizePackedData(m_Data, count, bits);
    for (size_t i = 0; i < count && bits != 0; ++i)
        PutPackedBits(m_Data.data(), static_cast<uint64_t>(i) * bits, values[i], bits);
}

size_t PackedBitVector::DecodeIntegers(UInt32* output, size_t capacity) const
{
    size_t count = GetDecodableCount();
    count = count < capacity ? count : capacity;
    const int bits = m_BitSize;
    if (bits == 0)
    {
        std::fill(output, output + count, 0u);
        return count;
    }
    const PackedBitReader reader(m_Data, bits);
    const uint64_t fastEnd = reader.FastEnd();
    uint64_t bit = 0;
    size_t i = 0;
    // Bit positions only grow, so once one reaches fastEnd the rest do too, and a second loop can
    // finish the tail.
    for (; i < count && bit < fastEnd; ++i, bit += static_cast<uint64_t>(bits))
        output[i] = reader.Fast(bit);
    for (; i < count; ++i, bit += static_cast<uint64_t>(bits))
        output[i] = reader.At(bit);
    return count;
}

// Each item is 32 bits: 2 for the index of the largest component, 1 for its sign, and 9 + 10 + 10
// for the other three. The largest is left out because unit length determines its size.
void PackedBitVector::EncodeQuaternions(const Quaternionf* values, size_t count)
{
    m_NumItems = static_cast<UInt32>(count);
    ResizePackedData(m_Data, count, kQuaternionBitSize);
    for (size_t i = 0; i < count; ++i)
    {
        float q[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Zero, NaN or infinite lengths cannot be normalised, so the identity rotation is stored
        // instead.
        if (!(length > 0.0f) || !std::isfinite(length))
        {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
        }
        else
        {
            for (float& c : q)
                c /= length;
        }
        int largest = 0;
        for (int k = 1; k < 4; ++k)
        {
            if (std::fabs(q[k]) > std::fabs(q[largest]))
                largest = k;
        }
        UInt32 item = static_cast<UInt32>(largest) | (q[largest] < 0.0f ? 4u : 0u);
        int shift = 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component cyclically after the largest gets 9 bits; if w is largest, that is x.
            // DecodeQuaternions repeats this rule and the order of k, so both must change
            // together.
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            float unit = (q[k] + 1.0f) * 0.5f;
            unit = unit < 0.0f ? 0.0f : (unit > 1.0f ? 1.0f : unit);
            // The conversion truncates: a component of 0 in 10 bits is 511.5, stored as 511, and
            // reads back as about -0.001.
            const UInt32 stored = static_cast<UInt32>(static_cast<float>(MaxForBits(bits)) * unit);
            item |= stored << shift;
            shift += bits;
        }
        PutPackedBits(m_Data.data(), static_cast<uint64_t>(i) * kQuaternionBitSize, item, kQuaternionBitSize);
    }
}

size_t PackedBitVector::DecodeQuaternions(Quaternionf* output, size_t capacity) const
{
    size_t count = GetDecodableCount();
    count = count < capacity ? count : capacity;
    for (size_t i = 0; i < count; ++i)
    {
        const UInt32 item = GetPackedBits(m_Data.data(), static_cast<uint64_t>(i) * kQuaternionBitSize, kQuaternionBitSize);
        const int largest = static_cast<int>(item & 3u);
        float q[4] = {0, 0, 0, 0};
        float sum = 0.0f;
        int shift = 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            const UInt32 stored = (item >> shift) & MaxForBits(bits);
            q[k] = static_cast<float>(static_cast<double>(stored) / (static_cast<double>(MaxForBits(bits)) * 0.5) - 1.0);
            sum += q[k] * q[k];
            shift += bits;
        }
        // Rounding or arbitrary bits can push the sum above 1; the test keeps a negative number
        // out of sqrt.
        const float rest = 1.0f - sum;
        q[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if ((item & 4u) != 0)
            q[largest] = -q[largest];
        output[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
    return count;
}

// All or nothing, where GetDecodableCount would trim: 3 items of 11 bits need 5 bytes, and 4 give
// false.
bool PackedBitVector::HoldsAllItems() const
{
    const int limit = m_Form == kFloatForm ? kMaxFloatBitSize : kMaxIntegerBitSize;
    const int bits = GetBitSize();
    if (bits > limit)
        return false;
    return static_cast<uint64_t>(m_Data.size()) >= (static_cast<uint64_t>(bits) * m_NumItems + 7) / 8;
}

void PackedBitVector::PackFloats(const float* source, size_t itemsPerChunk, size_t chunkStride, size_t chunkCount, int bitSize, bool adjust)
{
    if (itemsPerChunk * chunkCount != 0)
    {
        EncodeFloats(source, itemsPerChunk, chunkStride, chunkCount, bitSize, adjust);
        return;
    }
    // Empty input keeps the requested width, clamped but not adjusted, and an infinite start and
    // range instead of the zeros EncodeFloats would leave.
    m_NumItems = 0;
    m_Start = std::numeric_limits<float>::infinity();
    m_Range = -std::numeric_limits<float>::infinity();
    const int bits = bitSize < 0 ? 0 : (bitSize > kMaxFloatBitSize ? kMaxFloatBitSize : bitSize);
    m_BitSize = static_cast<UInt8>(bits);
    m_Data.clear();
}

// Unlike DecodeFloats, the start is given in items, so it may fall inside a chunk. A negative
// chunkCount takes every whole chunk left after it.
size_t PackedBitVector::UnpackFloats(float* destination, size_t itemsPerChunk, size_t chunkStride, size_t firstItem, int chunkCount) const
{
    if (itemsPerChunk == 0)
        return 0;
    const size_t items = GetDecodableCount();
    if (firstItem >= items)
        return 0;
    size_t chunks = (items - firstItem) / itemsPerChunk;
    if (chunkCount >= 0 && static_cast<size_t>(chunkCount) < chunks)
        chunks = static_cast<size_t>(chunkCount);
    else if (chunkCount < 0 && m_NumItems / itemsPerChunk < chunks)
        chunks = m_NumItems / itemsPerChunk;
    const int bits = m_BitSize;
    const double step = bits == 0 ? static_cast<double>(m_Range) : static_cast<double>(m_Range) / static_cast<double>(MaxForBits(bits));
    const double start = m_Start;
    UInt8* row = reinterpret_cast<UInt8*>(destination);
    if (bits == 0)
    {
        for (size_t c = 0; c < chunks; ++c, row += chunkStride)
            for (size_t k = 0; k < itemsPerChunk; ++k)
                reinterpret_cast<float*>(row)[k] = static_cast<float>(start);
        return chunks;
    }
    // Many items of few bits decode through a table of every value (the same arithmetic).
    dynamic_array<float> table(kMemTempAlloc);
    const size_t decoded = chunks * itemsPerChunk;
    // The table pays off only when it has at least two items per entry: 8 bits need 512 items for
    // 256 entries. The 16-bit cap limits it to 65536 floats.
    if (bits <= 16 && decoded >= (size_t(2) << bits))
    {
        table.resize_uninitialized(size_t(1) << bits);
        for (size_t q = 0; q < table.size(); ++q)
            table[q] = static_cast<float>(step * static_cast<double>(q) + start);
    }
    const PackedBitReader reader(m_Data, bits);
    const uint64_t fastEnd = reader.FastEnd();
    const uint64_t step64 = static_cast<uint64_t>(bits);
    uint64_t bit = static_cast<uint64_t>(firstItem) * step64;
    // Captures bit by reference, so each call resumes where the last ended; rows must be decoded
    // in order.
    const auto decode = [&](float* out, size_t count) {
        size_t k = 0;
        if (!table.empty())
        {
            const float* values = table.data();
            for (; k < count && bit < fastEnd; ++k, bit += step64)
                out[k] = values[reader.Fast(bit)];
            for (; k < count; ++k, bit += step64)
                out[k] = values[reader.At(bit)];
        }
        else
        {
            for (; k < count && bit < fastEnd; ++k, bit += step64)
                out[k] = static_cast<float>(step * static_cast<double>(reader.Fast(bit)) + start);
            for (; k < count; ++k, bit += step64)
                out[k] = static_cast<float>(step * static_cast<double>(reader.At(bit)) + start);
        }
    };
    if (chunkStride == itemsPerChunk * sizeof(float))
        decode(destination, decoded); // contiguous chunks: one run
    else
        for (size_t c = 0; c < chunks; ++c, row += chunkStride)
            decode(reinterpret_cast<float*>(row), itemsPerChunk);
    return chunks;
}

void PackedBitVector::PackInts(const UInt32* source, size_t count)
{
    EncodeIntegers(source, count);
}

// Same scheme as EncodeIntegers, read from 16-bit input, so the width is at most 16.
void PackedBitVector::PackUInt16(const UInt16* source, size_t count)
{
    UInt32 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = source[i] > largest ? source[i] : largest;
    const int bits = BitLength(largest);
    m_NumItems = static_cast<UInt32>(count);
    m_BitSize = static_cast<UInt8>(bits);
    ResizePackedData(m_Data, count, bits);
    for (size_t i = 0; i < count && bits != 0; ++i)
        PutPackedBits(m_Data.data(), static_cast<uint64_t>(i) * bits, source[i], bits);
}

// The destination needs room for m_NumItems values; fewer are written when the data is short, and
// the return value tells how many.
size_t PackedBitVector::UnpackItems(UInt32* destination) const
{
    return DecodeIntegers(destination, m_NumItems);
}

size_t PackedBitVector::UnpackInts(UInt32* destination) const
{
    return DecodeIntegers(destination, m_NumItems);
}

size_t PackedBitVector::UnpackItemsThroughTable(const UInt8* table, UInt8* destination, size_t itemsPerChunk, size_t chunkStride,
    size_t chunkCount) const
{
    if (itemsPerChunk == 0)
        return 0;
    const size_t chunks = std::min(GetDecodableCount() / itemsPerChunk, chunkCount);
    const int bits = m_BitSize;
    const PackedBitReader reader(m_Data, bits);
    const uint64_t fastEnd = reader.FastEnd();
    const uint64_t step = static_cast<uint64_t>(bits);
    uint64_t bit = 0;
    // Stored values index the table unchecked, so it needs an entry for every value of the width:
    // 256 for 8 bits. A width of 0 uses entry 0 throughout.
    for (size_t c = 0; c < chunks; ++c, destination += chunkStride)
        for (size_t k = 0; k < itemsPerChunk; ++k, bit += step)
            destination[k] = table[bits == 0 ? 0 : (bit < fastEnd ? reader.Fast(bit) : reader.At(bit))];
    return chunks;
}

size_t PackedBitVector::UnpackUInt16(UInt16* destination) const
{
    const size_t count = GetDecodableCount();
    const int bits = m_BitSize;
    const PackedBitReader reader(m_Data, bits);
    const uint64_t fastEnd = reader.FastEnd();
    uint64_t bit = 0;
    for (size_t i = 0; i < count; ++i, bit += static_cast<uint64_t>(bits))
        destination[i] = static_cast<UInt16>(bits == 0 ? 0 : (bit < fastEnd ? reader.Fast(bit) : reader.At(bit)));
    return count;
}

// Starts from the vector's own data pointer, so the vector must outlive the reader and keep its
// data in place. No item count is taken, so the caller bounds its reads.
PackedItemReader::PackedItemReader(const PackedBitVector& vector, size_t firstItem)
    : m_Data(vector.m_Data.data())
    , m_FastEnd(vector.m_Data.size() >= 8 ? (static_cast<uint64_t>(vector.m_Data.size()) - 7) * 8 : 0)
    , m_Bit(static_cast<uint64_t>(firstItem) * static_cast<uint64_t>(vector.GetBitSize()))
    , m_Step(static_cast<uint64_t>(vector.GetBitSize()))
    , m_Mask(MaxForBits(vector.GetBitSize()))
{
    // A bit size of 0 stores no bits: every item reads as 0 from the slow path, which reads nothing.
    if (m_Step == 0)
        m_FastEnd = 0;
}

UInt32 PackedItemReader::Slow(const UInt8* data, uint64_t bit, uint64_t step)
{
    return step == 0 ? 0u : GetPackedBits(data, bit, static_cast<int>(step));
}

PackedFloatReader::PackedFloatReader(const PackedBitVector& vector, size_t firstItem, size_t expectedItems)
    : m_Items(vector, firstItem), m_Table(kMemTempAlloc)
{
    const int bits = vector.m_BitSize;
    m_Start = vector.m_Start;
    if (bits == 0)
    {
        // Every item is the start, as UnpackFloats writes it (whatever the range holds).
        m_Only = static_cast<float>(m_Start);
        // Here and for the table, m_Values points at storage owned by this reader.
        m_Values = &m_Only;
        return;
    }
    m_StepSize = static_cast<double>(vector.m_Range) / static_cast<double>(MaxForBits(bits));
    // Up to 12 bits the table (16 KiB) stays in the cache beside the vertices being written; a
    // larger one misses on nearly every item, which costs more than the arithmetic it saves.
    if (bits <= kTableBits && expectedItems >= (size_t(2) << bits))
    {
        m_Table.resize_uninitialized(size_t(1) << bits);
        for (size_t q = 0; q < m_Table.size(); ++q)
            m_Table[q] = static_cast<float>(m_StepSize * static_cast<double>(q) + m_Start);
        m_Values = m_Table.data();
    }
}
