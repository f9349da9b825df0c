// A text builder that grows by fixed-size blocks and hands out write windows, so writers copy
// straight into its storage; and the decimal and byte appends written against that window
// protocol. A builder belongs to one thread at a time.
#pragma once

#include <cstddef>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

class ChunkedTextBuilder
{
public:
    ChunkedTextBuilder(size_t blockSize, MemLabelId label);
    ~ChunkedTextBuilder();
    ChunkedTextBuilder(const ChunkedTextBuilder&) = delete;
    ChunkedTextBuilder& operator=(const ChunkedTextBuilder&) = delete;

    // Records how far the current block is filled (position, when it lies in that block). With
    // moreToCome, returns the start of the free space of the current block or of a new block and
    // sets position to the window's end; without it only records the position and returns it.
    char* NextWriteWindow(char*& position, bool moreToCome);
    // Where the next write goes: the fill position of the current block (null before the first block).
    char* GetWritePosition() const;

    size_t GetLength() const;
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // Copies the text (no terminator) to destination, which holds at least GetLength() bytes.
    void CopyTo(char* destination) const;

private:
    size_t m_BlockSize;
    MemLabelId m_Label;
    dynamic_array<char*> m_Blocks;
    size_t m_LastBlockUsed;
};

void AppendBytes(ChunkedTextBuilder& builder, const char* bytes, size_t length);
void AppendInt(ChunkedTextBuilder& builder, int value);
void AppendUnsigned(ChunkedTextBuilder& builder, unsigned int value);
