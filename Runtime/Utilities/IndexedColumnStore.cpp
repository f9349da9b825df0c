/*
 * Keeps many parallel arrays in step, so that one index addresses the same row in each registered
 * column. The store holds the addresses of its owners' pointers and rewrites those pointers
 * whenever it grows. Allocate takes a released index or raises the high-water count, then writes
 * the columns' starting values; Release writes their release values and stacks the index for
 * reuse. Columns are registered before the first row is allocated, because existing rows would not
 * receive their starting values.
 */
#include "Runtime/Utilities/IndexedColumnStore.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

IndexedColumnStore::IndexedColumnStore()
    : m_Capacity(0), m_HighWaterCount(0), m_SpareCount(0), m_FreeIndices(kMemDynamicArray), m_BitColumns(kMemDynamicArray),
      m_DataColumns(kMemDynamicArray)
{
}

IndexedColumnStore::~IndexedColumnStore()
{
    // Columns normally remove themselves first; free what is left so nothing leaks.
    for (BitColumnEntry& column : m_BitColumns)
    {
        FreeMemory(*column.words, kMemDefault);
        *column.words = nullptr;
    }
    for (DataColumnEntry& column : m_DataColumns)
    {
        FreeMemory(*column.data, kMemDefault);
        *column.data = nullptr;
    }
}

// Reallocation can move the arrays, so pointers and references taken from a column are stale after
// an Allocate that grows. Doubling from 1 to 32 rows needs a single bit word throughout; the
// second word comes with 64 rows.
void IndexedColumnStore::Grow(uint32_t newCapacity)
{
    const uint32_t oldWords = WordCount(m_Capacity);
    const uint32_t newWords = WordCount(newCapacity);
    for (BitColumnEntry& column : m_BitColumns)
    {
        if (newWords == oldWords)
            continue;
        uint32_t* words = static_cast<uint32_t*>(ReallocateMemory(*column.words, newWords * sizeof(uint32_t), kColumnAlignment, kMemDefault,
            kAllocateOptionNone, __FILE__, __LINE__));
        // New words start clear; Allocate sets each row's default.
        std::memset(words + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
        *column.words = words;
    }
    for (DataColumnEntry& column : m_DataColumns)
        *column.data = ReallocateMemory(*column.data, static_cast<size_t>(newCapacity) * column.elementSize, kColumnAlignment, kMemDefault,
            kAllocateOptionNone, __FILE__, __LINE__);
    m_Capacity = newCapacity;
}

uint32_t IndexedColumnStore::Allocate()
{
    uint32_t index;
    if (!m_FreeIndices.empty())
    {
        index = m_FreeIndices.back();
        m_FreeIndices.pop_back();
    }
    else
    {
        // Capacity runs 0, 1, 2, 4, 8 and so on, so the cost of growth is spread over many
        // allocations.
        if (m_HighWaterCount >= m_Capacity)
            Grow(m_Capacity == 0 ? 1 : m_Capacity * 2);
        index = m_HighWaterCount++;
    }
    for (BitColumnEntry& column : m_BitColumns)
    {
        uint32_t& word = (*column.words)[index >> 5];
        const uint32_t mask = 1u << (index & 31);
        // The count needs no decrement here, because Release has already cleared and counted a
        // reused bit and new words start at zero. Index 37 is bit 5 of word 1.
        word &= ~mask;
        if (column.defaultBit)
        {
            word |= mask;
            ++*column.count;
        }
    }
    for (DataColumnEntry& column : m_DataColumns)
        std::memcpy(static_cast<char*>(*column.data) + static_cast<size_t>(index) * column.elementSize, column.allocationValue, column.elementSize);
    return index;
}

// The caller must release an index once per Allocate, since the check covers just the range and a
// second push would hand the same row out twice.
void IndexedColumnStore::Release(uint32_t index)
{
    if (index >= m_HighWaterCount)
    {
        ErrorString("IndexedColumnStore::Release: index was never allocated; ignored");
        return;
    }
    for (BitColumnEntry& column : m_BitColumns)
    {
        uint32_t& word = (*column.words)[index >> 5];
        const uint32_t mask = 1u << (index & 31);
        if (word & mask)
        {
            word &= ~mask;
            --*column.count;
        }
    }
    // A released row stays below the high-water count and holds releaseValue, which is what a pass
    // over the whole array will see there.
    for (DataColumnEntry& column : m_DataColumns)
        std::memcpy(static_cast<char*>(*column.data) + static_cast<size_t>(index) * column.elementSize, column.releaseValue, column.elementSize);
    m_FreeIndices.push_back(index);
}

// The two addresses are kept, not their contents, so the pointer and the counter must stay in
// place until the column is removed.
void IndexedColumnStore::AddBitColumn(uint32_t** words, uint32_t* count, bool defaultBit)
{
    AssertMsg(m_HighWaterCount == 0, "IndexedColumnStore: columns are registered while the store is empty");
    const uint32_t wordCount = WordCount(m_Capacity);
    *words = nullptr;
    // Before the first growth the capacity is 0 and the column stays null; Grow then allocates it.
    if (wordCount > 0)
    {
        *words = static_cast<uint32_t*>(AllocateMemory(wordCount * sizeof(uint32_t), kColumnAlignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
        std::memset(*words, 0, wordCount * sizeof(uint32_t));
    }
    m_BitColumns.push_back(BitColumnEntry{words, count, defaultBit});
}

void IndexedColumnStore::RemoveBitColumn(uint32_t** words)
{
    for (size_t i = 0; i < m_BitColumns.size(); ++i)
    {
        if (m_BitColumns[i].words != words)
            continue;
        FreeMemory(*words, kMemDefault);
        *words = nullptr;
        // The last entry fills the gap, so column order is not preserved; the passes over the
        // columns do not depend on it.
        m_BitColumns[i] = m_BitColumns.back();
        m_BitColumns.pop_back();
        return;
    }
}

// Rows are set by copying raw bytes, so the element type must be trivially copyable and both value
// pointers must stay valid while the column is registered.
void IndexedColumnStore::AddDataColumn(size_t elementSize, void** data, const void* allocationValue, const void* releaseValue)
{
    AssertMsg(m_HighWaterCount == 0, "IndexedColumnStore: columns are registered while the store is empty");
    *data = nullptr;
    if (m_Capacity > 0)
        *data = AllocateMemory(static_cast<size_t>(m_Capacity) * elementSize, kColumnAlignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    m_DataColumns.push_back(DataColumnEntry{elementSize, data, allocationValue, releaseValue});
}

void IndexedColumnStore::RemoveDataColumn(void** data)
{
    // The column is found by the address of its owner's pointer, not by the array it points to; an
    // unregistered address is ignored.
    for (size_t i = 0; i < m_DataColumns.size(); ++i)
    {
        if (m_DataColumns[i].data != data)
            continue;
        FreeMemory(*data, kMemDefault);
        *data = nullptr;
        m_DataColumns[i] = m_DataColumns.back();
        m_DataColumns.pop_back();
        return;
    }
}

void IndexedColumnStore::FillWithMinusOne(int32_t* array, size_t count)
{
    // A null array is accepted and left alone, as a data column has no memory before the first
    // growth.
    if (array != nullptr)
        std::memset(array, 0xFF, count * sizeof(int32_t));
}

IndexedColumnStore::BitColumn::BitColumn(IndexedColumnStore& store, bool defaultBit, bool keepCount) : m_Store(store)
{
    // The counter is chosen before registration because the store copies this pointer. Columns
    // without their own count share the spare one, so their GetSetCount does not describe a single
    // column.
    if (!keepCount)
        m_Count = store.GetSpareCount();
    m_Store.AddBitColumn(&m_Words, m_Count, defaultBit);
}

IndexedColumnStore::BitColumn::~BitColumn()
{
    // Calls back into the store, so the store must outlive its columns.
    m_Store.RemoveBitColumn(&m_Words);
}
