/*
 * Turns a record's fields into a layout of byte runs, links and gaps, then uses such layouts to
 * pack a tree of records into one contiguous block. The recorder's WriteBytes and AddLink calls
 * advance one cursor through the packed form, and Finish closes the layout by deriving stride,
 * gaps and the in-place flag. MeasureBlob and WriteBlob then run the same walk, first only to
 * place blocks and then to fill them, so both arrive at the same positions. Whatever a layout
 * cannot express clears its regular flag, which makes MeasureBlob return 0.
 */
#include "Runtime/Animation/Quorrel/Blob/BlobLayout.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace quorrel
{
// Sets only size and align. The other members are appended to or have flags lowered, so the layout
// has to arrive with zero counts and with regular and inPlace true.
BlobLayoutRecorder::BlobLayoutRecorder(BlobLayout& layout, const void* record, size_t size, size_t align)
    : m_Layout(layout), m_Record(reinterpret_cast<uintptr_t>(record))
{
    m_Layout.size = static_cast<uint32_t>(size);
    m_Layout.align = static_cast<uint32_t>(align);
}

// Turns a field's address into its offset in the sample record. A field outside the record, such
// as a temporary, has no fixed source offset, so it makes the layout irregular.
bool BlobLayoutRecorder::Locate(const void* field, size_t size, uint32_t& offset)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(field);
    // The order matters: the first two tests keep the unsigned subtractions from wrapping before
    // the last one compares the field's size with the bytes left.
    if (address < m_Record || address - m_Record > m_Layout.size || size > m_Layout.size - (address - m_Record))
    {
        m_Layout.regular = false;
        return false;
    }
    offset = static_cast<uint32_t>(address - m_Record);
    return true;
}

void BlobLayoutRecorder::WriteBytes(const void* bytes, size_t size, size_t align)
{
    AlignCursor(align);
    uint32_t source = 0;
    // An empty field is still located, so one outside the record counts as irregular, but it adds
    // no run.
    if (Locate(bytes, size, source) && size != 0)
    {
        const uint32_t target = static_cast<uint32_t>(m_Cursor);
        BlobLayout::Run* last = m_Layout.runCount != 0 ? &m_Layout.runs[m_Layout.runCount - 1] : nullptr;
        // A run grows only when both sides are contiguous. After {source 0, target 0, size 4},
        // four bytes from source 4 to target 4 make one run of 8, while four from source 8 to
        // target 4 start a second run.
        if (last != nullptr && last->target + last->size == target && last->source + last->size == source)
            last->size += static_cast<uint32_t>(size);
        else if (m_Layout.runCount < BlobLayout::kMaxRuns)
            m_Layout.runs[m_Layout.runCount++] = {source, target, static_cast<uint32_t>(size)};
        else
            m_Layout.regular = false;
    }
    m_Cursor += size;
}

void BlobLayoutRecorder::AddLink(BlobLayout::LinkKind kind, const void* pointerField, const void* countField, size_t elementSize, size_t elementAlign,
                                 BlobLayoutGetter element)
{
    // Offset pointers are 8 bytes at 8 in the packed form.
    AlignCursor(8);
    uint32_t source = 0;
    uint32_t countSource = 0;
    // A null countField leaves countSource at 0; the walk reads no count for a kRecord link.
    const bool located = Locate(pointerField, 8, source) && (countField == nullptr || Locate(countField, 4, countSource));
    if (located && m_Layout.linkCount < BlobLayout::kMaxLinks)
    {
        m_Layout.links[m_Layout.linkCount++] = {source,
                                                static_cast<uint32_t>(m_Cursor),
                                                countSource,
                                                static_cast<uint32_t>(elementSize),
                                                static_cast<uint32_t>(elementAlign),
                                                kind,
                                                element};
    }
    else
    {
        m_Layout.regular = false;
    }
    // The cursor moves on even when the link was not recorded, as it does in WriteBytes, so later
    // fields keep their positions.
    m_Cursor += 8;
}

void BlobLayoutRecorder::Finish()
{
    // A record whose fields run past its memory size would spill into the next block.
    if (m_Cursor > m_Layout.size)
        m_Layout.regular = false;
    // Rounds the cursor up to the alignment, which must be a power of two: cursor 13 with align 4
    // gives stride 16, even if the record takes 20 bytes in memory.
    m_Layout.stride = static_cast<uint32_t>((m_Cursor + m_Layout.align - 1) & ~size_t(m_Layout.align - 1));
    for (uint32_t i = 0; i < m_Layout.runCount; ++i)
    {
        if (m_Layout.runs[i].source != m_Layout.runs[i].target)
            m_Layout.inPlace = false;
    }
    // Runs and pointers each come in cursor order; the bytes between them are zero.
    uint32_t run = 0;
    uint32_t link = 0;
    uint32_t covered = 0;
    while (run < m_Layout.runCount || link < m_Layout.linkCount)
    {
        uint32_t start;
        uint32_t end;
        // Merges the two lists by target. With a run ending at 12 and a link at 16, the gap
        // recorded is 4 bytes at 12.
        if (link == m_Layout.linkCount || (run < m_Layout.runCount && m_Layout.runs[run].target < m_Layout.links[link].target))
        {
            start = m_Layout.runs[run].target;
            end = start + m_Layout.runs[run].size;
            ++run;
        }
        else
        {
            start = m_Layout.links[link].target;
            end = start + 8;
            ++link;
        }
        if (start > covered)
        {
            if (m_Layout.gapCount < BlobLayout::kMaxGaps)
                m_Layout.gaps[m_Layout.gapCount++] = {0, covered, start - covered};
            else
                m_Layout.regular = false;
        }
        if (end > covered)
            covered = end;
    }
    // The tail up to the full memory size is a gap too, because Fill copies or clears layout.size
    // bytes and not just the stride.
    if (covered < m_Layout.size)
    {
        if (m_Layout.gapCount < BlobLayout::kMaxGaps)
            m_Layout.gaps[m_Layout.gapCount++] = {0, covered, m_Layout.size - covered};
        else
            m_Layout.regular = false;
    }
}

namespace
{
// The offset counts from the pointer field's own address, so it must be read in the source record;
// the same bytes copied elsewhere would lead to another place. A stored 0 means null.
const uint8_t* FollowBlobOffset(const uint8_t* pointerField)
{
    int64_t offset;
    std::memcpy(&offset, pointerField, sizeof(offset));
    return offset == 0 ? nullptr : pointerField + offset;
}

// Gaps are padding, mostly a few bytes: cleared by two overlapping fixed-size stores rather than
// a library call.
void ZeroGap(uint8_t* at, uint32_t size)
{
    // Most blocks follow the one before without padding.
    if (size == 0)
        return;
    // The two stores overlap to cover sizes in between: for 11 bytes they clear 0 to 7 and 3 to
    // 10.
    if (size > 16)
        std::memset(at, 0, size);
    else if (size >= 8)
    {
        std::memset(at, 0, 8);
        std::memset(at + size - 8, 0, 8);
    }
    else if (size >= 4)
    {
        std::memset(at, 0, 4);
        std::memset(at + size - 4, 0, 4);
    }
    else if (size >= 2)
    {
        std::memset(at, 0, 2);
        std::memset(at + size - 2, 0, 2);
    }
    else
    {
        *at = 0;
    }
}

// One walk for both passes: the measuring pass places blocks only; the writing pass also fills
// them. Blocks follow in depth-first pre-order, each at the next multiple of its alignment,
// with zero bytes between them.
template<bool kWrite>
class BlobPacker
{
public:
    explicit BlobPacker(uint8_t* out) : m_Out(out) {}

    size_t GetEnd() const { return m_End; }
    bool IsRegular() const { return m_Regular; }

    void Block(const BlobLayout& layout, const uint8_t* source)
    {
        const size_t at = Place(layout.size, layout.align);
        if constexpr (kWrite)
            Fill(layout, source, m_Out + at);
        Links(layout, source, at);
    }

private:
    // Reserves the next block and returns its start. With m_End at 13 and align 8 the block starts
    // at 16, and the writing pass clears the 3 bytes between.
    size_t Place(size_t size, size_t align)
    {
        const size_t at = (m_End + align - 1) & ~(align - 1);
        if constexpr (kWrite)
        {
            ZeroGap(m_Out + m_End, static_cast<uint32_t>(at - m_End));
        }
        m_End = at + size;
        return at;
    }

    // Stores the distance from the pointer field to its target: a field at 40 whose block lies at
    // 64 gets 24.
    void PutOffset(size_t position, size_t target)
    {
        if constexpr (kWrite)
        {
            // Target 0 stands for none: only the root lies there.
            const int64_t offset = target == 0 ? 0 : static_cast<int64_t>(target) - static_cast<int64_t>(position);
            std::memcpy(m_Out + position, &offset, sizeof(offset));
        }
    }

    static void Fill(const BlobLayout& layout, const uint8_t* source, uint8_t* target)
    {
        if (layout.inPlace)
        {
            // One copy of the whole record; padding and pointers are overwritten after.
            std::memcpy(target, source, layout.size);
            // Pointer fields are not gaps and still hold the source's offsets here, so Links has
            // to store a value for every link, null ones included.
            for (uint32_t i = 0; i < layout.gapCount; ++i)
                ZeroGap(target + layout.gaps[i].target, layout.gaps[i].size);
        }
        else
        {
            std::memset(target, 0, layout.size);
            FillRuns(layout, source, target);
        }
    }

    static void FillRuns(const BlobLayout& layout, const uint8_t* source, uint8_t* target)
    {
        for (uint32_t i = 0; i < layout.runCount; ++i)
            std::memcpy(target + layout.runs[i].target, source + layout.runs[i].source, layout.runs[i].size);
    }

    // Irregularity sticks: once one layout fails, this returns false for all later ones and the
    // walk winds down.
    bool Usable(const BlobLayout& layout)
    {
        if (!layout.regular)
            m_Regular = false;
        return m_Regular;
    }

    // Places one record and everything below it before returning, which gives the depth-first
    // order. Nothing remembers earlier targets, so a record reached through two pointers is
    // written twice.
    void Records(const BlobLayout& layout, const uint8_t* target, size_t position)
    {
        if (target == nullptr)
        {
            PutOffset(position, 0);
            return;
        }
        const size_t at = Place(layout.size, layout.align);
        PutOffset(position, at);
        if constexpr (kWrite)
            Fill(layout, target, m_Out + at);
        Links(layout, target, at);
    }

    void Links(const BlobLayout& layout, const uint8_t* source, size_t at)
    {
        for (uint32_t l = 0; l < layout.linkCount && m_Regular; ++l)
        {
            const BlobLayout::Link& link = layout.links[l];
            const size_t position = at + link.target;
            const uint8_t* field = source + link.source;
            if (link.kind == BlobLayout::LinkKind::kRecord)
            {
                const uint8_t* target = FollowBlobOffset(field);
                if (target == nullptr)
                {
                    PutOffset(position, 0);
                    continue;
                }
                // The element layout is asked for only once a target exists, so a null link cannot
                // make the blob irregular.
                const BlobLayout& record = link.element();
                if (!Usable(record))
                    return;
                Records(record, target, position);
                continue;
            }
            uint32_t count;
            std::memcpy(&count, source + link.countSource, sizeof(count));
            // A count of 0 is a null array whatever the pointer holds.
            const uint8_t* elements = count == 0 ? nullptr : FollowBlobOffset(field);
            if (elements == nullptr)
            {
                PutOffset(position, 0);
                continue;
            }
            const size_t bytes = static_cast<size_t>(count) * link.elementSize;
            // Plain elements are copied as they lie, without a layout.
            if (link.kind == BlobLayout::LinkKind::kBytes)
            {
                const size_t payload = Place(bytes, link.elementAlign);
                PutOffset(position, payload);
                if constexpr (kWrite)
                    std::memcpy(m_Out + payload, elements, bytes);
                continue;
            }
            const BlobLayout& element = link.element();
            // Items are packed at the element's stride inside a block sized by elementSize, so a
            // larger stride would run past the block.
            if (!Usable(element) || (link.kind == BlobLayout::LinkKind::kRecords && element.stride > link.elementSize))
            {
                m_Regular = false;
                return;
            }
            // The whole array is placed before anything its elements point to, which keeps the
            // elements consecutive.
            const size_t payload = Place(bytes, link.elementAlign);
            PutOffset(position, payload);
            if (link.kind == BlobLayout::LinkKind::kPointers)
            {
                for (uint32_t i = 0; i < count && m_Regular; ++i)
                    Records(element, FollowBlobOffset(elements + static_cast<size_t>(i) * 8), payload + static_cast<size_t>(i) * 8);
            }
            else
            {
                // FillRuns writes only the runs, so padding and the unused tail must be cleared
                // first.
                if constexpr (kWrite)
                    std::memset(m_Out + payload, 0, bytes);
                for (uint32_t i = 0; i < count && m_Regular; ++i)
                {
                    const uint8_t* item = elements + static_cast<size_t>(i) * link.elementSize;
                    // Source and packed spacing can differ: with elementSize 20 and stride 16,
                    // item 2 is read at 40 and written at 32, and three items leave the last 12 of
                    // 60 bytes zero.
                    const size_t itemAt = payload + static_cast<size_t>(i) * element.stride;
                    if constexpr (kWrite)
                        FillRuns(element, item, m_Out + itemAt);
                    Links(element, item, itemAt);
                }
            }
        }
    }

    uint8_t* m_Out;
    // End of the last placed block, relative to the root's start at 0.
    size_t m_End = 0;
    bool m_Regular = true;
};
}

// Returns the packed size in bytes, or 0 when the root's layout or one met on the way is
// irregular.
size_t MeasureBlob(const BlobLayout& layout, const void* root)
{
    if (!layout.regular)
        return 0;
    BlobPacker<false> packer(nullptr);
    packer.Block(layout, static_cast<const uint8_t*>(root));
    return packer.IsRegular() ? packer.GetEnd() : 0;
}

// Expects out to hold the non-zero size that MeasureBlob returned for the same layout and root,
// with the records unchanged in between, since counts and pointers are read again here.
void WriteBlob(const BlobLayout& layout, const void* root, void* out, size_t size)
{
    BlobPacker<true> packer(static_cast<uint8_t*>(out));
    packer.Block(layout, static_cast<const uint8_t*>(root));
    AssertMsg(packer.GetEnd() == size, "The packed blob does not have its measured size");
    (void)size;
}
}
