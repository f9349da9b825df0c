/*
 * Stores text in equal blocks and appends to it through write windows. A writer asks
 * NextWriteWindow for free space, fills it, and passes back the position it reached, which is how
 * the builder learns the fill of the last block. A new block is added only when the last is full,
 * so length and copying can treat all earlier blocks as complete.
 */
#include "Runtime/Core/ChunkedTextBuilder.h"

#include <cstdio>
#include <cstring>

// A block size of 0 becomes 1, because an empty window would keep AppendBytes looping without
// progress.
ChunkedTextBuilder::ChunkedTextBuilder(size_t blockSize, MemLabelId label)
    : m_BlockSize(blockSize ? blockSize : 1), m_Label(label), m_Blocks(label), m_LastBlockUsed(0)
{
}

ChunkedTextBuilder::~ChunkedTextBuilder()
{
    for (char* block : m_Blocks)
        ONDREL_FREE(m_Label, block);
}

char* ChunkedTextBuilder::GetWritePosition() const
{
    return m_Blocks.empty() ? nullptr : m_Blocks.back() + m_LastBlockUsed;
}

char* ChunkedTextBuilder::NextWriteWindow(char*& position, bool moreToCome)
{
    if (!m_Blocks.empty() && position)
    {
        char* block = m_Blocks.back();
        // The block's end counts as inside: it is the position of a full block.
        if (position >= block && position <= block + m_BlockSize)
            m_LastBlockUsed = static_cast<size_t>(position - block);
    }
    if (!moreToCome)
        return position;

    if (m_Blocks.empty() || m_LastBlockUsed == m_BlockSize)
    {
        char* block = static_cast<char*>(ONDREL_MALLOC(m_Label, m_BlockSize));
        m_Blocks.push_back(block);
        m_LastBlockUsed = 0;
    }
    char* start = m_Blocks.back() + m_LastBlockUsed;
    position = m_Blocks.back() + m_BlockSize;
    return start;
}

size_t ChunkedTextBuilder::GetLength() const
{
    // With blocks of 8, three blocks and 3 bytes used in the last, this is 2 × 8 + 3 = 19.
    return m_Blocks.empty() ? 0 : (m_Blocks.size() - 1) * m_BlockSize + m_LastBlockUsed;
}

void ChunkedTextBuilder::CopyTo(char* destination) const
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        const size_t n = i + 1 == m_Blocks.size() ? m_LastBlockUsed : m_BlockSize;
        std::memcpy(destination, m_Blocks[i], n);
        destination += n;
    }
}

void AppendBytes(ChunkedTextBuilder& builder, const char* bytes, size_t length)
{
    if (length == 0)
        return;
    char* end = builder.GetWritePosition();
    char* window = builder.NextWriteWindow(end, true);
    for (;;)
    {
        const size_t room = static_cast<size_t>(end - window);
        const size_t n = length < room ? length : room;
        std::memcpy(window, bytes, n);
        bytes += n;
        length -= n;
        if (length == 0)
        {
            char* finalPosition = window + n;
            builder.NextWriteWindow(finalPosition, false);
            return;
        }
        // Here end still marks the end of the filled window, so the call records a full block and
        // opens another. Six bytes into empty blocks of 4 are written as 4, then 2.
        window = builder.NextWriteWindow(end, true);
    }
}

void AppendInt(ChunkedTextBuilder& builder, int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%i", value);
    AppendBytes(builder, text, static_cast<size_t>(length));
}

void AppendUnsigned(ChunkedTextBuilder& builder, unsigned int value)
{
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%u", value);
    AppendBytes(builder, text, static_cast<size_t>(length));
}
