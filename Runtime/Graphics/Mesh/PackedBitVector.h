#pragma once
// Bit-packed arrays of stored meshes and compressed curves: unsigned integers at the bit length
// of the largest, floats quantised over their range, and unit quaternions in 32 bits (a 3-bit
// selector of the largest component, the other three in 9 + 10 + 10 bits). Items are packed
// one after another, least significant bit first. Decoding reads only the items whose bits the
// data holds. Plain values; one thread per vector.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeTraits.h"

class PackedBitVector
{
public:
    /// Which fields the stored form carries (all three share one type name).
    enum Form
    {
        kIntegerForm,
        kFloatForm,
        kQuaternionForm
    };
    static constexpr int kMaxIntegerBitSize = 32;
    static constexpr int kMaxFloatBitSize = 24;
    static constexpr int kQuaternionBitSize = 32;

    explicit PackedBitVector(Form form = kIntegerForm, MemLabelId label = kMemDynamicArray) : m_Data(label), m_Form(form) {}

    Form GetForm() const { return m_Form; }

    /// Quantises chunkCount chunks of valuesPerChunk floats, chunkStride bytes apart.
    void EncodeFloats(const float* values, size_t valuesPerChunk, size_t chunkStride, size_t chunkCount, int bitSize, bool adjustBitSize);
    /// Items [first, first + count) into output (valuesPerChunk floats per chunk, chunkStride bytes
    /// apart); count SIZE_MAX for all. Returns the chunks written (those whose bits exist).
    size_t DecodeFloats(float* output, size_t valuesPerChunk, size_t chunkStride, size_t firstChunk = 0, size_t chunkCount = SIZE_MAX) const;
    void EncodeIntegers(const UInt32* values, size_t count);
    /// At most capacity items; returns how many were written.
    size_t DecodeIntegers(UInt32* output, size_t capacity) const;
    /// Normalises each quaternion first; a zero or non-finite one is stored as the identity.
    void EncodeQuaternions(const Quaternionf* values, size_t count);
    size_t DecodeQuaternions(Quaternionf* output, size_t capacity) const;

    // The stored meshes' packing rules. PackFloats differs from EncodeFloats only for no items:
    // the range is then -infinity, the start +infinity and the bit size the requested one.
    /// Quantises chunkCount chunks of itemsPerChunk floats (chunkStride bytes apart) in bitSize
    /// bits, plus ceil(log2(range)) when adjust is set (at most 24, never below 0).
    void PackFloats(const float* source, size_t itemsPerChunk, size_t chunkStride, size_t chunkCount, int bitSize, bool adjust);
    /// Decodes chunks starting at item firstItem; chunkCount -1 takes m_NumItems / itemsPerChunk.
    /// Stops at the items the data holds; returns the chunks written.
    size_t UnpackFloats(float* destination, size_t itemsPerChunk, size_t chunkStride, size_t firstItem, int chunkCount) const;
    /// Packs at the bit length of the largest value (0 bits when all are 0 or there are none).
    void PackInts(const UInt32* source, size_t count);
    void PackUInt16(const UInt16* source, size_t count);
    /// Writes the decodable items (at most m_NumItems); returns how many.
    size_t UnpackInts(UInt32* destination) const;
    size_t UnpackUInt16(UInt16* destination) const;
    /// The stored items as they are (quantised values for floats), at most m_NumItems.
    size_t UnpackItems(UInt32* destination) const;
    /// Each stored item looked up in table (2^bit size bytes), itemsPerChunk bytes to a chunk,
    /// chunks chunkStride bytes apart: at most chunkCount whole chunks of the decodable items;
    /// returns the chunks written.
    size_t UnpackItemsThroughTable(const UInt8* table, UInt8* destination, size_t itemsPerChunk, size_t chunkStride, size_t chunkCount) const;
    void PackQuats(const Quaternionf* source, size_t count) { EncodeQuaternions(source, count); }
    size_t UnpackQuats(Quaternionf* destination) const { return DecodeQuaternions(destination, m_NumItems); }
    /// True when the bit size is allowed for the form and the data holds every item's bits.
    bool HoldsAllItems() const;

    /// The items that can be decoded: the stored count, cut to what the data's bits hold; 0 for
    /// a bit size the form does not allow. A bit size of 0 stores no bits: then all items exist.
    size_t GetDecodableCount() const;
    int GetBitSize() const { return m_Form == kQuaternionForm ? kQuaternionBitSize : m_BitSize; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        if (m_Form == kFloatForm)
        {
            transfer.Transfer(m_Range, "m_Range");
            transfer.Transfer(m_Start, "m_Start");
        }
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        if (m_Form != kQuaternionForm)
            transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<UInt8> m_Data;
    UInt8 m_BitSize = 0;

private:
    Form m_Form;
};

// Reads the items of a vector one after another from a given item: one unaligned 8-byte load per
// item where eight bytes of data remain, byte by byte near the end. The caller keeps to the items
// the data holds (HoldsAllItems); a bit size of 0 reads zeros without touching the data.
class PackedItemReader
{
public:
    PackedItemReader(const PackedBitVector& vector, size_t firstItem);
    UInt32 Next()
    {
        const uint64_t bit = m_Bit;
        m_Bit += m_Step;
        if (bit < m_FastEnd)
        {
            uint64_t word;
            std::memcpy(&word, m_Data + (bit >> 3), 8);
            return static_cast<UInt32>(word >> (bit & 7)) & m_Mask;
        }
        return Slow(m_Data, bit, m_Step);
    }
    /// Whether the next `count` items all lie where one 8-byte load reads them (NextFast).
    bool AllFast(size_t count) const { return count == 0 || m_Bit + (static_cast<uint64_t>(count) - 1) * m_Step < m_FastEnd; }
    /// Next() for an item AllFast has vouched for.
    UInt32 NextFast()
    {
        const uint64_t bit = m_Bit;
        m_Bit += m_Step;
        uint64_t word;
        std::memcpy(&word, m_Data + (bit >> 3), 8);
        return static_cast<UInt32>(word >> (bit & 7)) & m_Mask;
    }
    /// The next `count` items into output.
    void NextInto(UInt32* output, size_t count)
    {
        PackedItemReader items = *this; // a local copy stays in registers while output is written
        if (items.AllFast(count))
            for (size_t i = 0; i < count; ++i)
                output[i] = items.NextFast();
        else
            for (size_t i = 0; i < count; ++i)
                output[i] = items.Next();
        *this = items;
    }

private:
    // Takes the fields, not the reader, so that a reader never needs an address and stays in registers.
    static UInt32 Slow(const UInt8* data, uint64_t bit, uint64_t step);

    const UInt8* m_Data;
    uint64_t m_FastEnd;
    uint64_t m_Bit;
    uint64_t m_Step;
    UInt32 m_Mask;
};

// Decodes float items one after another, each (float)(step × q + start) in double precision as
// UnpackFloats computes it: through a table of every value when `expectedItems` (how many the
// caller will read) is many for the bit size, else item by item. Holds the table; one thread.
class PackedFloatReader
{
public:
    PackedFloatReader(const PackedBitVector& vector, size_t firstItem, size_t expectedItems);
    PackedFloatReader(const PackedFloatReader&) = delete;
    PackedFloatReader& operator=(const PackedFloatReader&) = delete;
    float Next()
    {
        const UInt32 q = m_Items.Next();
        return m_Values != nullptr ? m_Values[q] : static_cast<float>(m_StepSize * static_cast<double>(q) + m_Start);
    }
    /// The next count × dimension items as Next() gives them: `dimension` floats at each of
    /// `count` places `stride` bytes apart from output.
    void NextInto(UInt8* output, size_t stride, int dimension, size_t count)
    {
        PackedItemReader items = m_Items; // a local copy stays in registers while output is written
        const bool fast = items.AllFast(count * static_cast<size_t>(dimension));
        if (m_Values != nullptr)
        {
            const float* values = m_Values;
            if (fast)
                Fill(output, stride, dimension, count, [&] { return values[items.NextFast()]; });
            else
                Fill(output, stride, dimension, count, [&] { return values[items.Next()]; });
        }
        else
        {
            const double step = m_StepSize, start = m_Start;
            if (fast)
                Fill(output, stride, dimension, count, [&] { return static_cast<float>(step * static_cast<double>(items.NextFast()) + start); });
            else
                Fill(output, stride, dimension, count, [&] { return static_cast<float>(step * static_cast<double>(items.Next()) + start); });
        }
        m_Items = items;
    }

private:
    template <int Dimension, class NextValue>
    static void FillFixed(UInt8* output, size_t stride, size_t count, NextValue& next)
    {
        for (size_t v = 0; v < count; ++v, output += stride)
        {
            float* out = reinterpret_cast<float*>(output);
            for (int i = 0; i < Dimension; ++i)
                out[i] = next();
        }
    }
    template <class NextValue>
    static void Fill(UInt8* output, size_t stride, int dimension, size_t count, NextValue next)
    {
        switch (dimension)
        {
        case 1: FillFixed<1>(output, stride, count, next); return;
        case 2: FillFixed<2>(output, stride, count, next); return;
        case 3: FillFixed<3>(output, stride, count, next); return;
        case 4: FillFixed<4>(output, stride, count, next); return;
        default:
            for (size_t v = 0; v < count; ++v, output += stride)
            {
                float* out = reinterpret_cast<float*>(output);
                for (int i = 0; i < dimension; ++i)
                    out[i] = next();
            }
        }
    }

    static constexpr int kTableBits = 12;
    PackedItemReader m_Items;
    dynamic_array<float> m_Table;
    const float* m_Values = nullptr;
    float m_Only = 0.0f;
    double m_StepSize = 0.0;
    double m_Start = 0.0;
};

// The three forms under their own names; they differ only in the fields they store.
struct PackedBitVectorFloat : PackedBitVector
{
    explicit PackedBitVectorFloat(MemLabelId label = kMemDynamicArray) : PackedBitVector(kFloatForm, label) {}
};
struct PackedBitVectorInt : PackedBitVector
{
    explicit PackedBitVectorInt(MemLabelId label = kMemDynamicArray) : PackedBitVector(kIntegerForm, label) {}
};
struct PackedBitVectorQuat : PackedBitVector
{
    explicit PackedBitVectorQuat(MemLabelId label = kMemDynamicArray) : PackedBitVector(kQuaternionForm, label) {}
};
