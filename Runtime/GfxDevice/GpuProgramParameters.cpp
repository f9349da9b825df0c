/*
 * Fills the record of what a GPU program reads and prepares it for writing values. The value
 * adders meet in one routine that sends a parameter to the loose list, a constant buffer, a struct
 * in that buffer or a built-in matrix slot. Constant buffers and their structs must therefore
 * exist before parameters that name them are added. A parameter that does not fit is reported and
 * skipped, and its name stays out of the caller's id set. After the last add, MakeReady sorts and
 * counts the value lists and estimates the buffer size from those counts.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace GpuProgramParametersDetail
{
// Ids of registered names (top bits 00) and -1 enter the caller's set; built-in ids never do.
void InsertNameId(GpuProgramParameters::NameIdSet* nameIds, FastPropertyName name)
{
    // A null set means the caller does not collect ids.
    if (nameIds == nullptr)
        return;
    // As an unsigned number -1 has its top bits set too, so it needs its own exemption from the
    // mask test.
    if (name.index != -1 && (static_cast<uint32_t>(name.index) & kPropertyIdKindMask) != 0)
        return;
    // The binary search relies on the set being sorted on entry, and the insertion below keeps it
    // sorted and free of duplicates. Adding 5 to {3, 9} finds offset 1, appends to get {3, 9, 5}
    // and rotates to {3, 5, 9}.
    int32_t* position = std::lower_bound(nameIds->begin(), nameIds->end(), name.index);
    if (position != nameIds->end() && *position == name.index)
        return;
    // Appended and rotated into place: the array's insert copies its source first.
    const size_t at = static_cast<size_t>(position - nameIds->begin());
    // Growing may move the storage and invalidate the pointer found above, so the place is kept as
    // an offset and begin() is read again.
    nameIds->push_back(name.index);
    std::rotate(nameIds->begin() + at, nameIds->end() - 1, nameIds->end());
}

FastPropertyName RegisterName(const char* name)
{
    FastPropertyName id;
    id.Init(name != nullptr ? name : "");
    return id;
}

const char* SafeName(const char* name)
{
    return name != nullptr ? name : "";
}

// Values-buffer headers hold 16-bit counts and positions: refuse what does not fit.
bool CheckArraySize(const char* name, int arraySize)
{
    // Zero passes because it marks a parameter that is not an array. 65535 is the largest size
    // accepted.
    if (arraySize >= 0 && arraySize <= kGpuMaxParameterArraySize)
        return true;
    WarningString(Format("GpuProgram parameter '%s' skipped: its array size %d is outside 0 to %d.", SafeName(name), arraySize,
        kGpuMaxParameterArraySize));
    return false;
}

template<class T>
bool CheckListRoom(const char* name, const dynamic_array<T>& list)
{
    // Tested before an entry is appended, so a list can reach 65534 entries but not exceed them.
    if (list.size() < static_cast<size_t>(kGpuMaxParameterListEntries))
        return true;
    WarningString(Format("GpuProgram parameter '%s' skipped: its list already holds %d entries.", SafeName(name),
        kGpuMaxParameterListEntries));
    return false;
}

// Puts single-row values first, by column count, and matrices after plain values of the same
// shape. A float (1 by 1) comes before a four-component vector (1 by 4), which comes before a 4 by
// 4 matrix. SortAndCount depends on this grouping.
bool ValueParameterLess(const GpuValueParameter& a, const GpuValueParameter& b)
{
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.columnCount != b.columnCount)
        return a.columnCount < b.columnCount;
    return !a.IsMatrix() && b.IsMatrix();
}

// Sorts the list, then finds the group borders in one pass. A matrix, a float, a vector and
// another float become float, float, vector, matrix, which gives 2 scalars, 1 vector and 1 matrix.
// Entries that compare equal keep the order in which they were added.
void SortAndCount(GpuProgramParameters::ValueParameterArray& list, int32_t& scalars, int32_t& vectors, int32_t& matrices)
{
    // A program's lists are short: an insertion sort (stable, as the library's) needs no
    // scratch buffer; long lists take the library's sort.
    constexpr size_t kInsertionSortLimit = 32;
    if (list.size() > kInsertionSortLimit)
        std::stable_sort(list.begin(), list.end(), ValueParameterLess);
    else
        for (size_t i = 1; i < list.size(); ++i)
        {
            // A copy is needed because the shifting below overwrites slot i. The strict comparison
            // stops at an equal entry, which keeps the sort stable.
            const GpuValueParameter moving = list[i];
            size_t j = i;
            for (; j > 0 && ValueParameterLess(moving, list[j - 1]); --j)
                list[j] = list[j - 1];
            list[j] = moving;
        }
    size_t i = 0;
    while (i < list.size() && list[i].columnCount == 1)
        ++i;
    scalars = static_cast<int32_t>(i);
    while (i < list.size() && !list[i].IsMatrix())
        ++i;
    vectors = static_cast<int32_t>(i) - scalars;
    matrices = static_cast<int32_t>(list.size() - i);
}

// Needs a sorted list with its counts, since the position alone decides whether an element takes
// 4, 16 or 64 bytes. One float and a vector array of 3 give 4 + (4 + 4) + (4 + 48) = 64. A matrix
// counts as 64 bytes whatever its row count.
uint64_t ListSizeEstimate(const GpuProgramParameters::ValueParameterArray& list, int scalars, int vectors)
{
    uint64_t bytes = 4;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const uint64_t elementBytes = i < static_cast<size_t>(scalars) ? 4 : i < static_cast<size_t>(scalars + vectors) ? 16 : 64;
        const int arraySize = list[i].arraySize;
        bytes += arraySize == 0 ? 4 + elementBytes : 4 + elementBytes * static_cast<uint64_t>(arraySize);
    }
    return bytes;
}
} // namespace GpuProgramParametersDetail

// Each list is given its memory label by position, so a new patch kind needs another entry here.
GfxPatchInfo::GfxPatchInfo()
    : patches{dynamic_array<GfxPatch>(kMemShader), dynamic_array<GfxPatch>(kMemShader), dynamic_array<GfxPatch>(kMemShader),
          dynamic_array<GfxPatch>(kMemShader), dynamic_array<GfxPatch>(kMemShader)}
{
}

// Empties the lists and zeroes their totals together so that they keep agreeing; baseOffset is
// left as it was.
void GfxPatchInfo::Reset()
{
    for (dynamic_array<GfxPatch>& list : patches)
        list.clear();
    for (uint32_t& total : elementTotals)
        total = 0;
}

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(kMemShader), m_TextureParams(kMemShader), m_UAVParams(kMemShader), m_BufferParams(kMemShader),
      m_Samplers(kMemShader), m_ConstantBuffers(kMemShader), m_ImageBindings(kMemShader), m_AtomicCounterBindings(kMemShader)
{
}

void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension,
    int constantBufferIndex, int structIndex, NameIdSet* nameIds)
{
    // The cast to unsigned matters: widening -1 directly to 64 bits would also set bits 32 and 33,
    // the matrix and vectorized flags.
    AddValueParamImpl(name, index, arraySize, dataType, 1, dimension, constantBufferIndex, static_cast<uint32_t>(structIndex), nameIds,
        false);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount,
    int constantBufferIndex, int structIndex, NameIdSet* nameIds)
{
    // The struct index fills the low half and the matrix flag sits above it, so -1 becomes
    // 0x1FFFFFFFF. The column count is fixed at 4.
    AddValueParam(name, index, arraySize, dataType, rowCount, 4, constantBufferIndex,
        static_cast<int64_t>(static_cast<uint32_t>(structIndex)) | static_cast<int64_t>(kGpuParamStructFlagMatrix), nameIds);
}

void GpuProgramParameters::AddValueParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
    int constantBufferIndex, int64_t structIndexAndFlags, NameIdSet* nameIds)
{
    AddValueParamImpl(name, index, arraySize, dataType, rowCount, columnCount, constantBufferIndex, structIndexAndFlags, nameIds, true);
}

void GpuProgramParameters::AddValueParamImpl(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
    int constantBufferIndex, int64_t structIndexAndFlags, NameIdSet* nameIds, bool builtinMatrixLookup)
{
    using namespace GpuProgramParametersDetail;
    // Narrowing the low half back to a signed value turns 0xFFFFFFFF into -1 again, whatever flags
    // are set above it.
    const int structIndex = static_cast<int32_t>(static_cast<uint32_t>(structIndexAndFlags & 0xFFFFFFFF));
    const uint64_t flagBits = static_cast<uint64_t>(structIndexAndFlags);
    if (!CheckArraySize(name, arraySize))
        return;
    // A negative index means a loose value and passes. This check comes first because the code
    // below indexes the constant buffers without testing the upper bound again.
    if (constantBufferIndex >= 0 && static_cast<size_t>(constantBufferIndex) >= m_ConstantBuffers.size())
    {
        ErrorString(Format("GpuProgram parameter '%s' names constant buffer %d of %d.", SafeName(name), constantBufferIndex,
            static_cast<int>(m_ConstantBuffers.size())));
        return;
    }

    FastPropertyName id;
    if (structIndex == -1)
    {
        int slot = -1;
        if (builtinMatrixLookup && name != nullptr && FindBuiltinInstanceMatrixParam(name, slot) && slot >= 0 && slot < kBuiltinMatrixSlotCount)
        {
            // Object-to-world and world-to-object stop after this record is filled and enter
            // neither the value list nor the id set. The other slots are recorded here and then
            // also added as ordinary parameters.
            BuiltinMatrixParameter& builtin = m_BuiltinMatrices[slot];
            builtin.index = index;
            builtin.rowCount = static_cast<uint16_t>(rowCount);
            builtin.columnCount = static_cast<uint16_t>(columnCount);
            if (constantBufferIndex >= 0)
            {
                builtin.constantBufferName = m_ConstantBuffers[constantBufferIndex].name.index;
                builtin.constantBufferSize = m_ConstantBuffers[constantBufferIndex].size;
            }
            builtin.vectorized = (flagBits & kGpuParamStructFlagVectorized) != 0 ? 1 : 0;
            // The device supplies object-to-world and world-to-object itself.
            if (slot == kBuiltinMatrixObjectToWorld || slot == kBuiltinMatrixWorldToObject)
                return;
        }
        ValueParameterArray& list = constantBufferIndex >= 0 ? m_ConstantBuffers[constantBufferIndex].valueParams : m_ValueParams;
        if (!CheckListRoom(name, list))
            return;
        // The name is registered only once the list is known to have room.
        id = RegisterName(name);
        GpuValueParameter parameter;
        parameter.name = id;
        parameter.index = index;
        parameter.arraySize = arraySize;
        parameter.dataType = dataType;
        parameter.rowCount = static_cast<uint8_t>(rowCount);
        parameter.columnCount = static_cast<uint8_t>(columnCount);
        // Moves the flags from bits 32 and 33 of the argument to the stored bits 1 and 2.
        parameter.flags = static_cast<uint8_t>(((flagBits & kGpuParamStructFlagMatrix) != 0 ? kGpuParamFlagMatrix : 0) |
            ((flagBits & kGpuParamStructFlagVectorized) != 0 ? kGpuParamFlagVectorizedMatrix : 0));
        list.push_back(parameter);
    }
    else
    {
        // The negative buffer index must be tested first, because the last condition uses it as a
        // subscript. A struct member thus always needs a constant buffer.
        if (constantBufferIndex < 0 || structIndex < 0 ||
            static_cast<size_t>(structIndex) >= m_ConstantBuffers[constantBufferIndex].structParams.size())
        {
            ErrorString(Format("GpuProgram struct member '%s' names struct %d of constant buffer %d, which does not exist.",
                SafeName(name), structIndex, constantBufferIndex));
            return;
        }
        GpuStructParameter& owner = m_ConstantBuffers[constantBufferIndex].structParams[structIndex];
        if (!CheckListRoom(name, owner.members))
            return;
        id = RegisterName(name);
        GpuStructMember member;
        member.name = id;
        // For a struct member the index argument is its offset. The array size and flags are not
        // stored, and members stay in the order they were added.
        member.offset = index;
        member.dataType = dataType;
        member.rowCount = static_cast<uint8_t>(rowCount);
        member.columnCount = static_cast<uint8_t>(columnCount);
        owner.members.push_back(member);
    }
    // Skipped parameters have returned earlier, so the set receives just the ids of entries that
    // were added.
    InsertNameId(nameIds, id);
}

// Adding the same name twice makes two entries, while the id set holds an id at most once.
void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled, int dimension,
    NameIdSet* nameIds)
{
    using namespace GpuProgramParametersDetail;
    if (!CheckListRoom(name, m_TextureParams))
        return;
    GpuTextureParameter parameter;
    parameter.name = RegisterName(name);
    parameter.index = index;
    parameter.samplerIndex = samplerIndex;
    parameter.multisampled = multisampled ? 1 : 0;
    parameter.dimension = dimension;
    m_TextureParams.push_back(parameter);
    InsertNameId(nameIds, parameter.name);
}

void GpuProgramParameters::AddUAVParam(const char* name, int index, int originalIndex, NameIdSet* nameIds)
{
    using namespace GpuProgramParametersDetail;
    if (!CheckListRoom(name, m_UAVParams))
        return;
    GpuUAVParameter parameter;
    parameter.name = RegisterName(name);
    parameter.index = index;
    parameter.originalIndex = originalIndex;
    m_UAVParams.push_back(parameter);
    InsertNameId(nameIds, parameter.name);
}

void GpuProgramParameters::AddBufferParam(const char* name, int index, NameIdSet* nameIds, int value0, int value1)
{
    using namespace GpuProgramParametersDetail;
    if (!CheckListRoom(name, m_BufferParams))
        return;
    GpuBufferParameter parameter;
    parameter.name = RegisterName(name);
    parameter.index = index;
    parameter.value0 = value0;
    parameter.value1 = value1;
    m_BufferParams.push_back(parameter);
    InsertNameId(nameIds, parameter.name);
}

// Call after the last add: a value appended later would be neither sorted nor counted. The
// estimate comes last because it reads the counts set here.
void GpuProgramParameters::MakeReady()
{
    using namespace GpuProgramParametersDetail;
    SortAndCount(m_ValueParams, m_ScalarCount, m_VectorCount, m_MatrixCount);
    for (GpuConstantBuffer& buffer : m_ConstantBuffers)
        SortAndCount(buffer.valueParams, buffer.scalarCount, buffer.vectorCount, buffer.matrixCount);
    m_ValuesSize = ComputeValuesSizeEstimate();
}

uint32_t GpuProgramParameters::ComputeValuesSizeEstimate() const
{
    using namespace GpuProgramParametersDetail;
    uint64_t bytes = ListSizeEstimate(m_ValueParams, m_ScalarCount, m_VectorCount);
    // A buffer of another kind than ordinary adds a flat 4 bytes, whatever values it holds.
    for (const GpuConstantBuffer& buffer : m_ConstantBuffers)
        bytes += buffer.kind != kConstantBufferOrdinary ? 4 : ListSizeEstimate(buffer.valueParams, buffer.scalarCount, buffer.vectorCount);
    // Random-write targets add nothing. An empty record comes to 4 + 12 = 16 bytes; one texture
    // and one sampler raise it to 40.
    bytes += 16 * static_cast<uint64_t>(m_TextureParams.size()) + 20 * static_cast<uint64_t>(m_BufferParams.size()) +
        8 * static_cast<uint64_t>(m_Samplers.size()) + 12;
    // The sum is kept in 64 bits and capped here, so a huge record gives the largest 32-bit value
    // instead of wrapping to a small one.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}
