// A table of rows addressed by reusable indices. Owners register columns (bit sets with set counts,
// or fixed-size data arrays) that grow together and get per-column values on allocation and
// release. Register columns while the store is empty. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

// A bit array with a count of its set bits. The words belong to whoever registered the array.
class CountedBitArray
{
public:
    bool Test(uint32_t index) const { return (m_Words[index >> 5] >> (index & 31)) & 1u; }
    void Set(uint32_t index, bool value)
    {
        const uint32_t mask = 1u << (index & 31);
        uint32_t& word = m_Words[index >> 5];
        if (((word & mask) != 0) == value)
            return;
        word ^= mask;
        if (value)
            ++*m_Count;
        else
            --*m_Count;
    }
    // Whole-word forms of Set for passes over every index: bits 32w .. 32w + 31.
    void SetWordBits(uint32_t word, uint32_t bits)
    {
        *m_Count += static_cast<uint32_t>(__builtin_popcount(bits & ~m_Words[word]));
        m_Words[word] |= bits;
    }
    void ClearWord(uint32_t word)
    {
        *m_Count -= static_cast<uint32_t>(__builtin_popcount(m_Words[word]));
        m_Words[word] = 0;
    }
    uint32_t GetSetCount() const { return *m_Count; }
    const uint32_t* GetWords() const { return m_Words; }

protected:
    CountedBitArray() : m_Words(nullptr), m_OwnCount(0), m_Count(&m_OwnCount) {}

    uint32_t* m_Words;
    uint32_t m_OwnCount;
    uint32_t* m_Count; // m_OwnCount, or the store's spare count for an array without its own
};

class IndexedColumnStore
{
public:
    static constexpr size_t kColumnAlignment = 16;

    IndexedColumnStore();
    ~IndexedColumnStore();
    IndexedColumnStore(const IndexedColumnStore&) = delete;
    IndexedColumnStore& operator=(const IndexedColumnStore&) = delete;

    // The most recently released index, or the next new one (growing every column).
    uint32_t Allocate();
    void Release(uint32_t index);

    void AddBitColumn(uint32_t** words, uint32_t* count, bool defaultBit);
    void RemoveBitColumn(uint32_t** words);
    // allocationValue and releaseValue point at elementSize bytes that outlive the column.
    void AddDataColumn(size_t elementSize, void** data, const void* allocationValue, const void* releaseValue);
    void RemoveDataColumn(void** data);

    // Sets count 32-bit values to -1 (every byte 0xFF).
    static void FillWithMinusOne(int32_t* array, size_t count);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetHighWaterCount() const { return m_HighWaterCount; }
    uint32_t* GetSpareCount() { return &m_SpareCount; }

    // A bit column registered for the handle's lifetime.
    class BitColumn : public CountedBitArray
    {
    public:
        // keepCount false: a plain bit array whose set count goes to the store's spare count.
        BitColumn(IndexedColumnStore& store, bool defaultBit, bool keepCount = true);
        ~BitColumn();
        BitColumn(const BitColumn&) = delete;
        BitColumn& operator=(const BitColumn&) = delete;

    private:
        IndexedColumnStore& m_Store;
    };

    // A data column of T registered for the handle's lifetime.
    template <typename T>
    class DataColumn
    {
    public:
        DataColumn(IndexedColumnStore& store, const T& allocationValue, const T& releaseValue)
            : m_Data(nullptr), m_AllocationValue(allocationValue), m_ReleaseValue(releaseValue), m_Store(store)
        {
            m_Store.AddDataColumn(sizeof(T), reinterpret_cast<void**>(&m_Data), &m_AllocationValue, &m_ReleaseValue);
        }
        ~DataColumn() { m_Store.RemoveDataColumn(reinterpret_cast<void**>(&m_Data)); }
        DataColumn(const DataColumn&) = delete;
        DataColumn& operator=(const DataColumn&) = delete;

        T& operator[](uint32_t index) { return m_Data[index]; }
        const T& operator[](uint32_t index) const { return m_Data[index]; }
        T* GetData() { return m_Data; }

    private:
        T* m_Data;
        T m_AllocationValue;
        T m_ReleaseValue;
        IndexedColumnStore& m_Store;
    };

private:
    struct BitColumnEntry
    {
        uint32_t** words;
        uint32_t* count;
        bool defaultBit;
    };
    struct DataColumnEntry
    {
        size_t elementSize;
        void** data;
        const void* allocationValue;
        const void* releaseValue;
    };

    void Grow(uint32_t newCapacity);
    static uint32_t WordCount(uint32_t capacity) { return (capacity + 31) / 32; }

    uint32_t m_Capacity;
    uint32_t m_HighWaterCount;
    uint32_t m_SpareCount;
    dynamic_array<uint32_t> m_FreeIndices;
    dynamic_array<BitColumnEntry> m_BitColumns;
    dynamic_array<DataColumnEntry> m_DataColumns;
};
