/*
 * Moves a pass's compiled programs between memory and the serialized stream, and converts their
 * names to and from table indices. Each record type has one Transfer template that serves reading,
 * writing and type description, so the order of its calls is the stored layout. Reading a
 * sub-program from the plain binary stream first tries two shortcuts for empty lists, which must
 * consume the same bytes as the general path. BuildNameIndices fills the indices before a write.
 * ResolveNameIndices turns them back into names and a keyword set after a read, and until then the
 * records hold indices only.
 */
#include "Runtime/Shaders/SerializedProgram.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

using SerializedShaderTransfer::TransferEnumAsSInt8;

// Two single bytes with no padding of their own: three channels take 6 bytes, and the enclosing
// array does the aligning.
template<class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    TransferEnumAsSInt8(transfer, source, "source");
    TransferEnumAsSInt8(transfer, target, "target");
}

template<class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    // With no channels this part is just a count of 0, so the source map follows 4 bytes after the
    // count. ReadBareSubProgram relies on that spacing.
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Channels, "m_Channels");
    // The channel list's own node is aligned as well.
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

// Three 4-byte integers and two single bytes make 14 bytes, and the closing Align pads them to 16,
// the minimal size the type declares. A field added or moved here changes the stored layout for
// every reader and writer.
template<class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    // Held as a 32-bit integer in memory but stored in one byte, so only values from -128 to 127
    // survive a round trip.
    TransferEnumAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

// Same 16-byte shape as a vector record, with the row count in the place of the dimension.
template<class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferEnumAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

// The flag and the dimension take one byte each after three integers, so this record too is padded
// from 14 to 16 bytes.
template<class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    TransferEnumAsSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

// Four integers and two list counts, so a structure without members takes 24 bytes. Vector members
// come before matrix members, the reverse of the order in ConstantBuffer.
template<class TransferFunction>
void StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_VectorMembers, "m_VectorMembers");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_MatrixMembers, "m_MatrixMembers");
}

// The matrices are stored before the vectors, and the size comes after all three lists, so its
// offset depends on their contents. An empty buffer takes 20 bytes: the name index, three counts
// and the size.
template<class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_MatrixParams, "m_MatrixParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_VectorParams, "m_VectorParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_StructParams, "m_StructParams");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template<class TransferFunction>
void SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

// Reserving changes only the capacity, so the lists still start empty. The ForReading constructor
// skips this step.
SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

namespace SerializedProgramDetail
{
// A list the streamed reader found stored empty, as reading it leaves it.
template<class T>
void ClearReadList(std::vector<T>& list)
{
    list.clear();
    SerializedShaderTransfer::FitCapacity(list);
}

// A sub-program stored without channels or parameters (its parameters in its program-data
// entry), with at most a few keywords: its bytes read in one step where they lie, as the general
// read below reads them. False (nothing read) for any other.
bool ReadBareSubProgram(BlockCacheReader& cache, SerializedSubProgram& program)
{
    // Blob index 0, channel count 4, source map 8, keyword count 12, the keyword indices from 16
    // padded to 4 bytes, then (from t) tier t, program type t + 1, padding, the eight list counts
    // t + 4 to t + 35 and the requirements t + 36.
    constexpr size_t kHeadSize = 16;
    // One byte each for tier and type, 2 of padding, 32 for the eight counts and 4 for the
    // requirements add up to 40. With the 16-byte head, a record without keywords takes 56 bytes,
    // the declared minimum.
    constexpr size_t kTailSize = 40;
    // Bounds the second peek: 32 keywords take 64 bytes, so at most 16 + 64 + 40 = 120 bytes are
    // requested.
    constexpr SInt32 kMaxKeywords = 32;
    const uint8_t* head = cache.PeekContiguous(kHeadSize);
    // The fixed offsets below already include the padding to 4 bytes, so they hold only when the
    // record starts on a multiple of 4. Any other start, or a peek that yields nothing, goes to
    // the general read.
    if (head == nullptr || cache.GetPosition() % 4 != 0)
        return false;
    SInt32 channels = 0;
    SInt32 keywords = 0;
    std::memcpy(&channels, head + 4, sizeof channels);
    std::memcpy(&keywords, head + 12, sizeof keywords);
    // The negative test has to come before the count is cast to size_t below, where it would turn
    // into a huge length.
    if (channels != 0 || keywords < 0 || keywords > kMaxKeywords)
        return false;
    // Rounds the keyword bytes up to a multiple of 4. For example, 3 keywords take 6 bytes,
    // rounded to 8, so the tail starts at 24 and the whole record is 64 bytes.
    const size_t tail = kHeadSize + ((static_cast<size_t>(keywords) * sizeof(UInt16) + 3) & ~size_t(3));
    const uint8_t* at = cache.PeekContiguous(tail + kTailSize);
    static const uint8_t kNoLists[32] = {};
    // One comparison of 32 zero bytes proves all eight list counts are 0. Up to here nothing in
    // the program or the stream position has changed, so returning false leaves the general read a
    // clean start.
    if (at == nullptr || std::memcmp(at + tail + 4, kNoLists, sizeof kNoLists) != 0)
        return false;
    // From here the read cannot fail. Every stored field must be set, because the record may be an
    // existing one being refilled with old values still in it.
    std::memcpy(&program.m_BlobIndex, at, sizeof program.m_BlobIndex);
    program.m_Channels.m_Channels.clear();
    std::memcpy(&program.m_Channels.m_SourceMap, at + 8, sizeof program.m_Channels.m_SourceMap);
    program.m_KeywordIndices.resize_uninitialized(static_cast<size_t>(keywords));
    if (keywords > 0)
        std::memcpy(program.m_KeywordIndices.data(), at + kHeadSize, static_cast<size_t>(keywords) * sizeof(UInt16));
    // The signed cast keeps a stored negative byte negative when it widens to 32 bits.
    program.m_ShaderHardwareTier = static_cast<SInt8>(at[tail]);
    program.m_GpuProgramType = static_cast<SInt8>(at[tail + 1]);
    ClearReadList(program.m_VectorParams);
    ClearReadList(program.m_MatrixParams);
    ClearReadList(program.m_TextureParams);
    ClearReadList(program.m_BufferParams);
    ClearReadList(program.m_ConstantBuffers);
    ClearReadList(program.m_ConstantBufferBindings);
    ClearReadList(program.m_UAVParams);
    ClearReadList(program.m_Samplers);
    std::memcpy(&program.m_ShaderRequirements, at + tail + 36, sizeof program.m_ShaderRequirements);
    // Peeking does not advance the stream, so this skip is what consumes the record. It must cover
    // exactly the bytes the general read would take, or the next record is read from the wrong
    // place.
    cache.Skip(tail + kTailSize);
    return true;
}
} // namespace SerializedProgramDetail

// The order of calls here defines the layout that both shortcuts hard-code, so a change to it must
// be made in ReadBareSubProgram and in the empty-list block as well. Program code and the keyword
// set are not transferred: after a refill the set still holds its earlier contents until
// ResolveNameIndices rebuilds it.
template<class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        if (SerializedProgramDetail::ReadBareSubProgram(transfer.GetCache(), *this))
            return;
    }
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_KeywordIndices, "m_KeywordIndices");
    TransferEnumAsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferEnumAsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    // Catches the records ReadBareSubProgram turned down, such as one with bound channels or more
    // than 32 keywords, whose parameter lists are still all empty.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // The parameter lists that follow are usually all stored empty (a sub-program's
        // parameters live in its program-data entry): eight counts of 0 in a row.
        constexpr size_t kListCount = 8;
        static const uint8_t kEmptyLists[kListCount * sizeof(SInt32)] = {};
        BlockCacheReader& cache = transfer.GetCache();
        const uint8_t* at = cache.PeekContiguous(sizeof kEmptyLists);
        // Every condition must hold before anything is skipped. If one fails, the position is
        // unchanged and the lists are read one by one below.
        if (at != nullptr && cache.GetPosition() % 4 == 0 && std::memcmp(at, kEmptyLists, sizeof kEmptyLists) == 0)
        {
            cache.Skip(sizeof kEmptyLists);
            SerializedProgramDetail::ClearReadList(m_VectorParams);
            SerializedProgramDetail::ClearReadList(m_MatrixParams);
            SerializedProgramDetail::ClearReadList(m_TextureParams);
            SerializedProgramDetail::ClearReadList(m_BufferParams);
            SerializedProgramDetail::ClearReadList(m_ConstantBuffers);
            SerializedProgramDetail::ClearReadList(m_ConstantBufferBindings);
            SerializedProgramDetail::ClearReadList(m_UAVParams);
            SerializedProgramDetail::ClearReadList(m_Samplers);
            // The requirements follow the lists in the stream, so they must be read before this
            // early return, just as on the general path. The field is unsigned but is described
            // under the type name int.
            transfer.TransferWithTypeString(m_ShaderRequirements, "m_ShaderRequirements", CommonString::k_int);
            return;
        }
    }
    // This stored order differs from the order in which VisitNamedRecords walks the same lists.
    // The two are independent: this one fixes the byte layout, the other the numbering of names.
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_VectorParams, "m_VectorParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_MatrixParams, "m_MatrixParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_TextureParams, "m_TextureParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_BufferParams, "m_BufferParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_UAVParams, "m_UAVParams");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Samplers, "m_Samplers");
    transfer.TransferWithTypeString(m_ShaderRequirements, "m_ShaderRequirements", CommonString::k_int);
}

// The binary read handles the list by hand, while the other transfers use the shared array helper.
// Both must agree on the layout: a count, the records, then alignment.
template<class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // As the array transfer reads it (existing records are refilled, the list takes the
        // stored count exactly), but new records are made without the room a built one reserves,
        // which the read would only give back.
        const size_t count = static_cast<size_t>(transfer.template ReadCount<SerializedSubProgram>());
        // Surplus records are dropped from the end. With 5 in memory and 3 stored, the last two go
        // and the first three are refilled. When the list must grow past its capacity, reserving
        // the full count first avoids repeated reallocation while records are added.
        if (count < m_SubPrograms.size())
            m_SubPrograms.erase(m_SubPrograms.begin() + static_cast<std::ptrdiff_t>(count), m_SubPrograms.end());
        else if (count > m_SubPrograms.capacity())
            m_SubPrograms.reserve(count);
        while (m_SubPrograms.size() < count)
            m_SubPrograms.emplace_back(SerializedSubProgram::ForReading());
        for (SerializedSubProgram& program : m_SubPrograms)
            transfer.Transfer(program, "data");
        transfer.Align();
        SerializedShaderTransfer::FitCapacity(m_SubPrograms);
    }
    else
        SerializedShaderTransfer::TransferAlignedArray(transfer, m_SubPrograms, "m_SubPrograms");
}

namespace SerializedProgramDetail
{
// Visits every named record of a sub-program in name-table order: the vector, matrix, texture
// and random-write parameters; the constant buffers' names; per buffer its vectors, matrices,
// structure names and the structures' members; the buffer bindings, then the buffers.
template<class TVisit>
void VisitNamedRecords(SerializedSubProgram& program, TVisit visit)
{
    // The visiting order decides which index a new name gets, so changing it renumbers the names
    // in newly written data. Samplers are absent because they carry no name.
    for (VectorParameter& p : program.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : program.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : program.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : program.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& buffer : program.m_ConstantBuffers)
        visit(buffer.m_Name, buffer.m_NameIndex);
    for (ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        for (VectorParameter& p : buffer.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : buffer.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
        for (StructParameter& s : buffer.m_StructParams)
            visit(s.m_Name, s.m_NameIndex);
        // A second pass over the structures, so that all structure names of a buffer are numbered
        // before any of their members.
        for (StructParameter& s : buffer.m_StructParams)
        {
            for (VectorParameter& p : s.m_VectorMembers)
                visit(p.m_Name, p.m_NameIndex);
            for (MatrixParameter& p : s.m_MatrixMembers)
                visit(p.m_Name, p.m_NameIndex);
        }
    }
    for (BufferBinding& p : program.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : program.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}

// The name's index in the table; a new name takes the next index.
int32_t IndexOfName(SerializedNameIndices& table, const core::string& name)
{
    // The size is taken before the insertion, so in a table of 5 names a new one gets index 5. If
    // the name is already there, emplace changes nothing and the existing index is returned.
    // Indices stay unique as long as no entry is removed from the table.
    auto inserted = table.emplace(name, static_cast<int32_t>(table.size()));
    return inserted.first->second;
}
} // namespace SerializedProgramDetail

// Passing the same table for several sub-programs makes them share indices for equal names.
// Existing entries keep their index, so earlier sub-programs stay valid as later ones add names.
void SerializedSubProgram::BuildNameIndices(SerializedNameIndices& table)
{
    SerializedProgramDetail::VisitNamedRecords(*this, [&](core::string& name, int32_t& index) {
        index = SerializedProgramDetail::IndexOfName(table, name);
    });
    // The list is rebuilt entirely from the keyword set, so whatever it held before is lost.
    // Keywords are numbered after all parameter names and listed in ascending keyword order. Their
    // indices are stored in 16 bits, so the range is 0 to 65535.
    m_KeywordIndices.clear();
    for (int k = 0; k < kMaxShaderKeywords; ++k)
    {
        if (m_KeywordSet.IsEnabled(k))
            m_KeywordIndices.push_back(static_cast<UInt16>(SerializedProgramDetail::IndexOfName(table, core::string(GetShaderKeywordName(k)))));
    }
}

// The reverse of BuildNameIndices, to be run once the lookup has been built from the pass's table.
// The memo is optional; when given, it must be used only with the lookup it was filled from, since
// it is keyed by that table's indices.
void SerializedSubProgram::ResolveNameIndices(const SerializedNameLookup& lookup, SerializedKeywordMemo* keywords)
{
    SerializedProgramDetail::VisitNamedRecords(*this, [&](core::string& name, int32_t& index) {
        // -1 marks a record that was never given an index, so its name is left alone.
        if (index == -1)
            return;
        // Find returns a pointer to the stored value, which is itself a pointer to the name, hence
        // the double dereference. The name is copied, so the record does not depend on the table
        // afterwards.
        if (const core::string* const* found = lookup.Find(index))
            name = **found;
    });
    // Cleared first so that no keyword from an earlier state of the record survives. An index the
    // lookup does not hold adds nothing to the set.
    m_KeywordSet.Reset();
    for (UInt16 index : m_KeywordIndices)
    {
        // A name's keyword index never changes once given, so a pass asks the table once per name.
        if (keywords != nullptr)
            if (const int32_t* known = keywords->Find(index))
            {
                m_KeywordSet.Enable(*known);
                continue;
            }
        if (const core::string* const* found = lookup.Find(index))
        {
            const int32_t keyword = GetShaderKeywordIndex((*found)->c_str());
            m_KeywordSet.Enable(keyword);
            if (keywords != nullptr)
                keywords->Insert(index, keyword);
        }
    }
}

// The template bodies are defined in this source file, so other sources can link only against the
// instantiations made here. A new transfer type needs a line in this macro, and a new record type
// needs a line in the list below.
#define ONDREL_SERIALIZED_PROGRAM_TRANSFERS(TYPE)                                            \
    template void TYPE::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);             \
    template void TYPE::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&); \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                   \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);

ONDREL_SERIALIZED_PROGRAM_TRANSFERS(ShaderBindChannel)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(ParserBindChannels)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(VectorParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(MatrixParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(TextureParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(BufferBinding)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(StructParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(ConstantBuffer)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(UAVParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(SamplerParameter)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(SerializedSubProgram)
ONDREL_SERIALIZED_PROGRAM_TRANSFERS(SerializedProgram)
#undef ONDREL_SERIALIZED_PROGRAM_TRANSFERS
