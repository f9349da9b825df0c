#pragma once
// The per-type map a blob copy follows: where each run of plain fields of a record lies in
// memory and in its packed block, which bytes of the block stay zero, and the record's offset
// pointers in the order its Transfer routine visits them. A map is recorded once per type from
// that routine over a construction-value instance; afterwards any thread may read it.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Serialize/TransferBase.h"

namespace quorrel
{
struct BlobLayout;
/// Returns the map of one record type, built on first use (thread-safe).
using BlobLayoutGetter = const BlobLayout& (*)();

struct BlobLayout
{
    // A record with more runs, gaps or pointers than these is packed field by field instead.
    static constexpr uint32_t kMaxRuns = 48;
    static constexpr uint32_t kMaxGaps = 48;
    static constexpr uint32_t kMaxLinks = 32;

    enum class LinkKind : uint8_t
    {
        kRecord,   // an offset pointer to one record
        kBytes,    // a counted array whose elements are their bytes
        kPointers, // a counted array of offset pointers to records
        kRecords,  // a counted array of records that hold offset pointers
    };
    struct Run
    {
        uint32_t source; // offset in the record in memory (unused for a gap)
        uint32_t target; // offset in the packed record
        uint32_t size;
    };
    struct Link
    {
        uint32_t source;      // the offset pointer in the record
        uint32_t target;      // the offset pointer in the packed record
        uint32_t countSource; // the 32-bit count member of an array
        uint32_t elementSize;
        uint32_t elementAlign;
        LinkKind kind;
        BlobLayoutGetter element; // the record pointed to, or an array's element record
    };

    uint32_t size = 0;   // a pointed-to record's block: its memory size
    uint32_t align = 1;
    uint32_t stride = 0; // an array element's step: the end of its fields rounded to align
    bool inPlace = true; // every run lies in the block where it lies in memory
    bool regular = true; // false: the map cannot describe the record, which is packed field by field
    uint32_t runCount = 0;
    uint32_t gapCount = 0;
    uint32_t linkCount = 0;
    Run runs[kMaxRuns];
    Run gaps[kMaxGaps];
    Link links[kMaxLinks];
};

/// The transfer kind that records a map: it sees the fields the record's Transfer routine
/// visits, in the same order and at the same cursor positions as the field-by-field packer.
class BlobLayoutRecorder : public TransferBase
{
public:
    BlobLayoutRecorder(BlobLayout& layout, const void* record, size_t size, size_t align);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferMetaFlags)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            WriteBytes(&data, sizeof(T), alignof(T));
        }
        else
        {
            AlignCursor(alignof(T));
            data.Transfer(*this);
            AlignCursor(alignof(T));
        }
    }
    /// A field copied as its bytes (a scalar, a plain record, an inline array).
    void WriteBytes(const void* bytes, size_t size, size_t align);
    /// An offset pointer; countField is an array's count member (null for a single record).
    void AddLink(BlobLayout::LinkKind kind, const void* pointerField, const void* countField, size_t elementSize, size_t elementAlign, BlobLayoutGetter element);
    void AlignCursor(size_t align) { m_Cursor = (m_Cursor + align - 1) & ~(align - 1); }
    /// Stream alignment has no place in a blob copy.
    void Align() {}
    /// Closes the map: the stride, the gaps and whether the runs lie in place.
    void Finish();

private:
    /// The field's offset in the record; a field outside it (a temporary) makes the map irregular.
    bool Locate(const void* field, size_t size, uint32_t& offset);

    BlobLayout& m_Layout;
    uintptr_t m_Record;
    size_t m_Cursor = 0;
};

template<class T>
BlobLayout BuildBlobLayout()
{
    BlobLayout layout;
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        // Packed whole, padding included, as the field-by-field packer copies such a record.
        layout.size = sizeof(T);
        layout.align = alignof(T);
        layout.stride = sizeof(T);
        layout.runs[0] = {0, 0, static_cast<uint32_t>(sizeof(T))};
        layout.runCount = 1;
    }
    else
    {
        // Only the fields' addresses are read from this instance.
        alignas(T) unsigned char storage[sizeof(T)];
        T* record = new (storage) T();
        BlobLayoutRecorder recorder(layout, record, sizeof(T), alignof(T));
        record->Transfer(recorder);
        recorder.Finish();
        record->~T();
    }
    return layout;
}

template<class T>
const BlobLayout& GetBlobLayout()
{
    static const BlobLayout layout = BuildBlobLayout<T>();
    return layout;
}

/// The packed size of the record at root and everything it reaches, laid out as the
/// field-by-field packer lays it out; 0 when a record it reaches has no regular map.
size_t MeasureBlob(const BlobLayout& layout, const void* root);
/// Packs root into out, which holds exactly the size MeasureBlob gave.
void WriteBlob(const BlobLayout& layout, const void* root, void* out, size_t size);
}
