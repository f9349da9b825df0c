/*
 * Builds, fills, copies and frees typed value storage described by a ValueArrayConstant, whose
 * entries give each value an id, a type and an index into the array of that type. CountValues
 * tallies the entries per type, and the create functions size value arrays, masks and weights from
 * that tally, so records made from one constant line up index by index. Copies and mask operations
 * between two records stop at the shorter count, which lets records of different sizes meet
 * without a check by the caller. Masks and weights cover positions, rotations, scales, floats and
 * integers but not booleans, so masked copies leave booleans alone. Whatever is created here must
 * go back through the matching destroy function with the same allocator, because the block layouts
 * differ.
 */
#include "Runtime/Animation/Quorrel/ValueArray.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Quorrel/Memory/InPlaceAllocator.h"

namespace quorrel
{
namespace ValueArrayFile
{
UInt32 MinCount(UInt32 a, UInt32 b)
{
    return a < b ? a : b;
}

template<class T>
T* CarveElements(memory::InPlaceAllocator& carver, UInt32 count, uint64_t align)
{
    // An empty array takes no space and gets a null pointer, so code that walks the arrays must go
    // by the count and not by the pointer.
    if (count == 0)
        return nullptr;
    // This is raw storage without constructed elements; the caller has to write every element
    // before the first read.
    return static_cast<T*>(carver.Allocate(uint64_t(count) * sizeof(T), align));
}

template<class T>
void FillElements(T* elements, UInt32 count, const T& value)
{
    for (UInt32 i = 0; i < count; ++i)
        elements[i] = value;
}

// Visits the five flag arrays of two masks pairwise, the shorter count bounding each.
template<class Op>
void ForEachFlagPair(const ValueArrayMask& source, ValueArrayMask& destination, Op op)
{
    // The op is also called with n equal to 0, when either pointer may be null, so it must not
    // touch the pointers before looking at n.
    op(source.m_PositionValues.Get(), destination.m_PositionValues.Get(), MinCount(source.m_PositionCount, destination.m_PositionCount));
    op(source.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(), MinCount(source.m_QuaternionCount, destination.m_QuaternionCount));
    op(source.m_ScaleValues.Get(), destination.m_ScaleValues.Get(), MinCount(source.m_ScaleCount, destination.m_ScaleCount));
    op(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), MinCount(source.m_FloatCount, destination.m_FloatCount));
    op(source.m_IntValues.Get(), destination.m_IntValues.Get(), MinCount(source.m_IntCount, destination.m_IntCount));
}

template<class Op>
void ForEachFlagArray(ValueArrayMask& mask, Op op)
{
    op(mask.m_PositionValues.Get(), mask.m_PositionCount);
    op(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount);
    op(mask.m_ScaleValues.Get(), mask.m_ScaleCount);
    op(mask.m_FloatValues.Get(), mask.m_FloatCount);
    op(mask.m_IntValues.Get(), mask.m_IntCount);
}

template<class T>
void CopyPrefix(const T* source, UInt32 sourceCount, T* destination, UInt32 destinationCount)
{
    // Elements of a longer destination past the source count keep their old values: with 3 source
    // and 5 destination floats, 0 to 2 are written and 3 and 4 stay.
    const UInt32 n = MinCount(sourceCount, destinationCount);
    // Empty arrays have null pointers, and memcpy must not be given null even for a size of zero.
    if (n != 0)
        std::memcpy(static_cast<void*>(destination), source, size_t(n) * sizeof(T));
}

template<class T>
void CopyFlagged(const T* source, UInt32 sourceCount, T* destination, UInt32 destinationCount, const bool* flags, UInt32 flagCount)
{
    // Three lengths bound the loop because the flags may come from a mask built for another
    // constant; an element without a flag counts as not selected.
    const UInt32 n = MinCount(MinCount(sourceCount, destinationCount), flagCount);
    for (UInt32 i = 0; i < n; ++i)
        if (flags[i])
            destination[i] = source[i];
}

bool IndexInside(SInt32 index, UInt32 count)
{
    // A negative index stands for an absent value and is rejected before the cast to unsigned.
    return index >= 0 && static_cast<UInt32>(index) < count;
}

// The position, rotation and scale entries at their indices, each where both sides have it; the
// same for masks and for value arrays.
template<class Record>
void CopyTransformEntries(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const Record& source, Record& destination)
{
    // The three indices are independent, so a transform with only a rotation passes -1 for the
    // others and just the rotation is copied.
    if (IndexInside(positionIndex, source.m_PositionCount) && IndexInside(positionIndex, destination.m_PositionCount))
        destination.m_PositionValues[positionIndex] = source.m_PositionValues[positionIndex];
    if (IndexInside(rotationIndex, source.m_QuaternionCount) && IndexInside(rotationIndex, destination.m_QuaternionCount))
        destination.m_QuaternionValues[rotationIndex] = source.m_QuaternionValues[rotationIndex];
    if (IndexInside(scaleIndex, source.m_ScaleCount) && IndexInside(scaleIndex, destination.m_ScaleCount))
        destination.m_ScaleValues[scaleIndex] = source.m_ScaleValues[scaleIndex];
}

// Copies one value of the type both entries share; false for types without storage.
bool CopyOneValue(UInt32 type, const ValueArray& source, UInt32 sourceIndex, ValueArray& destination, UInt32 destinationIndex)
{
    // The result tells whether the type has storage, not whether something was copied: an index
    // outside either array copies nothing and still yields true.
    switch (type)
    {
        case kFloatType:
            if (sourceIndex < source.m_FloatCount && destinationIndex < destination.m_FloatCount)
                std::memcpy(&destination.m_FloatValues[destinationIndex], &source.m_FloatValues[sourceIndex], 4);
            return true;
        case kIntType:
            if (sourceIndex < source.m_IntCount && destinationIndex < destination.m_IntCount)
                std::memcpy(&destination.m_IntValues[destinationIndex], &source.m_IntValues[sourceIndex], 4);
            return true;
        // Booleans and triggers share one array, so both types index into m_BoolValues.
        case kBoolType:
        case kTriggerType:
            if (sourceIndex < source.m_BoolCount && destinationIndex < destination.m_BoolCount)
                destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex];
            return true;
        case kPositionType:
            if (sourceIndex < source.m_PositionCount && destinationIndex < destination.m_PositionCount)
                destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
            return true;
        case kQuaternionType:
            if (sourceIndex < source.m_QuaternionCount && destinationIndex < destination.m_QuaternionCount)
                destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
            return true;
        case kScaleType:
            if (sourceIndex < source.m_ScaleCount && destinationIndex < destination.m_ScaleCount)
                destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex];
            return true;
        default:
            return false;
    }
}

void CopyMappedEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // Types must match exactly. A boolean is not copied to a trigger, although both live in the
    // boolean array.
    if (from.m_Type != to.m_Type)
        return;
    // Each side uses its own m_Index, since the same value can sit at different places in the two
    // arrays, such as float 0 in one and float 4 in the other.
    CopyOneValue(from.m_Type, source, from.m_Index, destination, to.m_Index);
}

// The flag block (masks) or weight block holds every non-boolean value once.
UInt32 CountMaskedValues(const ValueArrayCounts& c)
{
    return c.positions + c.rotations + c.scales + c.floats + c.integers;
}
}

// Tallies entries by type alone and never reads m_Index. Entries of types float, bool, float,
// trigger give floats 2 and bools 2, so the indices that fit the resulting arrays are 0, 0, 1, 1.
ValueArrayCounts CountValues(const ValueArrayConstant& constant)
{
    ValueArrayCounts counts;
    const ValueConstant* entries = constant.m_ValueArray.Get();
    for (UInt32 i = 0; i < constant.m_ValueCount; ++i)
    {
        switch (entries[i].m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.rotations; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.integers; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            // An entry of another type, such as the placeholders of a cloned constant, gets no
            // storage.
            default: break;
        }
    }
    return counts;
}

// Makes a constant whose entries all have the same type. The record and its entries are two
// separate allocations; if the second fails the first is released, so a null result leaves nothing
// behind.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator)
{
    void* record = allocator.Allocate(sizeof(ValueArrayConstant), 8);
    if (record == nullptr)
        return nullptr;
    ValueArrayConstant* constant = new (record) ValueArrayConstant();
    if (count != 0)
    {
        void* memory = allocator.Allocate(uint64_t(count) * sizeof(ValueConstant), 4);
        if (memory == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        ValueConstant* entries = static_cast<ValueConstant*>(memory);
        for (UInt32 i = 0; i < count; ++i)
            new (entries + i) ValueConstant();
        // With one type throughout, the position in the list is also the index within that type's
        // array, hence i for the index.
        for (UInt32 i = 0; i < count; ++i)
            entries[i] = ValueConstant{0, type, i};
        constant->m_ValueArray.Set(entries);
    }
    constant->m_ValueCount = count;
    return constant;
}

// Resizes while copying: a smaller count truncates, a larger one pads with default entries.
// Cloning 3 entries to a count of 5 copies 0 to 2 and leaves 3 and 4 at the default; a null source
// gives defaults only.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, UInt32 count, memory::Allocator& allocator)
{
    ValueArrayConstant* clone = CreateValueArrayConstant(kLastType, count, allocator);
    if (clone == nullptr)
        return nullptr;
    const UInt32 copied = constant == nullptr ? 0 : ValueArrayFile::MinCount(count, constant->m_ValueCount);
    ValueConstant* entries = clone->m_ValueArray.Get();
    // Every entry is overwritten here, so the type and indices set by CreateValueArrayConstant do
    // not survive. Copied entries keep their id, type and index unchanged.
    for (UInt32 i = 0; i < count; ++i)
        entries[i] = i < copied ? constant->m_ValueArray[i] : ValueConstant();
    return clone;
}

// Expects the two-allocation layout of CreateValueArrayConstant. The entries go first because
// their address is read from the record.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

namespace ValueArrayFile
{
// One 64-aligned block: the record, then positions, rotations, scales (16-aligned), floats,
// integers (4-aligned) and bools, every element at its default.
ValueArray* CreateValueArrayBlock(const ValueArrayCounts& c, memory::Allocator& allocator)
{
    // Positions, rotations and scales count 16 bytes each, floats and integers 4, booleans 1. For
    // 2 positions, 1 rotation, 1 scale, 3 floats, 1 integer and 2 booleans that is 64 + 16 + 2 =
    // 82 bytes after the record. An array added to the carving below needs its bytes added here
    // too. The casts to 64 bits keep large counts from wrapping.
    const uint64_t size = sizeof(ValueArray) + 16 * (uint64_t(c.positions) + c.rotations + c.scales) + 4 * (uint64_t(c.floats) + c.integers) + c.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator carver(block, size);
    // The record must be carved first so that it sits at the start of the block: DestroyValueArray
    // hands the record's address to the allocator as the address of the whole block.
    ValueArray* values = new (carver.Allocate(sizeof(ValueArray), 16)) ValueArray();
    // The arrays follow in falling order of alignment (16, 4, 1), so no padding is needed between
    // them; putting the booleans earlier would break that.
    float3* positions = CarveElements<float3>(carver, c.positions, 16);
    float4* rotations = CarveElements<float4>(carver, c.rotations, 16);
    float3* scales = CarveElements<float3>(carver, c.scales, 16);
    float* floats = CarveElements<float>(carver, c.floats, 4);
    SInt32* integers = CarveElements<SInt32>(carver, c.integers, 4);
    bool* bools = CarveElements<bool>(carver, c.bools, 1);
    FillElements(positions, c.positions, float3{0.0f, 0.0f, 0.0f, 0.0f});
    // The defaults form an identity transform: zero position, a rotation with w of 1 and a scale
    // of 1. A zeroed block would not do, as it would give a zero quaternion and a zero scale.
    FillElements(rotations, c.rotations, float4{0.0f, 0.0f, 0.0f, 1.0f});
    FillElements(scales, c.scales, float3{1.0f, 1.0f, 1.0f, 0.0f});
    FillElements(floats, c.floats, 0.0f);
    FillElements(integers, c.integers, SInt32(0));
    FillElements(bools, c.bools, false);
    values->m_PositionCount = c.positions;
    values->m_PositionValues.Set(positions);
    values->m_QuaternionCount = c.rotations;
    values->m_QuaternionValues.Set(rotations);
    values->m_ScaleCount = c.scales;
    values->m_ScaleValues.Set(scales);
    values->m_FloatCount = c.floats;
    values->m_FloatValues.Set(floats);
    values->m_IntCount = c.integers;
    values->m_IntValues.Set(integers);
    values->m_BoolCount = c.bools;
    values->m_BoolValues.Set(bools);
    return values;
}
}

// A null constant gives a valid array with no values, not null; null is returned only when the
// allocation fails.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return ValueArrayFile::CreateValueArrayBlock(constant == nullptr ? ValueArrayCounts() : CountValues(*constant), allocator);
}

// Keeps the float array at its full length, so float indices from the constant stay valid, while
// the other arrays are empty. The bounded copies above then simply skip the missing types.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayCounts floatsOnly;
    floatsOnly.floats = constant == nullptr ? 0 : CountValues(*constant).floats;
    return ValueArrayFile::CreateValueArrayBlock(floatsOnly, allocator);
}

// One deallocation releases the record and its arrays together, so pointers taken from any of the
// arrays end with it.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

namespace ValueArrayFile
{
// A mask or weight record plus one block holding an element for every non-boolean value,
// carved in the order position, rotation, scale, float, integer (whatever order the record
// lists them in). The position pointer addresses the block even without positions: the block
// is freed through it.
template<class Record, class E>
Record* CreateParallelRecord(const ValueArrayConstant* constant, memory::Allocator& allocator, uint64_t align)
{
    const ValueArrayCounts c = constant == nullptr ? ValueArrayCounts() : CountValues(*constant);
    void* memory = allocator.Allocate(sizeof(Record), 8);
    if (memory == nullptr)
        return nullptr;
    Record* record = new (memory) Record();
    const UInt32 total = CountMaskedValues(c);
    // Without any maskable value, for instance in a constant of triggers only, there is no second
    // block and the record keeps its initial pointers and counts.
    if (total == 0)
        return record;
    void* block = allocator.Allocate(uint64_t(total) * sizeof(E), align);
    if (block == nullptr)
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    // Zero bytes mean false for a mask and 0.0 for a weight, so the one fill serves both element
    // types.
    std::memset(block, 0, size_t(total) * sizeof(E));
    E* cursor = static_cast<E*>(block);
    // Hands out the next n elements and moves the cursor on. Since a type without values gets
    // null, only the first carve can lose the block's address.
    auto carve = [&cursor](OffsetPtr<E>& pointer, UInt32& count, UInt32 n) {
        pointer.Set(n != 0 ? cursor : nullptr);
        count = n;
        cursor += n;
    };
    carve(record->m_PositionValues, record->m_PositionCount, c.positions);
    // Restores the block address when there are no positions. With 0 positions, 2 rotations and 3
    // floats, the position pointer and the rotation pointer both address element 0 and the floats
    // start at element 2; the position count of 0 keeps readers from using the shared address.
    record->m_PositionValues.Set(static_cast<E*>(block));
    carve(record->m_QuaternionValues, record->m_QuaternionCount, c.rotations);
    carve(record->m_ScaleValues, record->m_ScaleCount, c.scales);
    carve(record->m_FloatValues, record->m_FloatCount, c.floats);
    carve(record->m_IntValues, record->m_IntCount, c.integers);
    return record;
}

template<class Record>
void DestroyParallelRecord(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    // The position pointer is the only one that may be freed. The other four point into the same
    // block, so freeing them as well would corrupt the allocator's state.
    if (!record->m_PositionValues.IsNull())
        allocator.Deallocate(record->m_PositionValues.Get());
    allocator.Deallocate(record);
}
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return ValueArrayFile::CreateParallelRecord<ValueArrayMask, bool>(constant, allocator, 1);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    ValueArrayFile::DestroyParallelRecord(mask, allocator);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayWeight* weight = ValueArrayFile::CreateParallelRecord<ValueArrayWeight, float>(constant, allocator, 4);
    if (weight != nullptr)
        ClearValueArrayWeight(*weight);
    return weight;
}

// Resets the weights but keeps counts and storage, so a record can be used again without a new
// allocation.
void ClearValueArrayWeight(ValueArrayWeight& weight)
{
    using namespace ValueArrayFile;
    FillElements(weight.m_PositionValues.Get(), weight.m_PositionCount, 0.0f);
    FillElements(weight.m_QuaternionValues.Get(), weight.m_QuaternionCount, 0.0f);
    FillElements(weight.m_ScaleValues.Get(), weight.m_ScaleCount, 0.0f);
    FillElements(weight.m_IntValues.Get(), weight.m_IntCount, 0.0f);
    FillElements(weight.m_FloatValues.Get(), weight.m_FloatCount, 0.0f);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator)
{
    ValueArrayFile::DestroyParallelRecord(weight, allocator);
}

namespace ValueArrayFile
{
// The head every record handed to DestroyArrayTriple starts with.
struct ArrayTripleHead
{
    // The pairs of count and pointer must keep this order and these types, because records of
    // other types are read through this struct.
    UInt32 count0;
    OffsetPtr<UInt8> array0;
    UInt32 count1;
    OffsetPtr<UInt8> array1;
    UInt32 count2;
    OffsetPtr<UInt8> array2;
};
}

// Each of the three arrays must be an allocation of its own, unlike the arrays of masks and
// weights, which share a block. The counts are not consulted; a null pointer alone marks an array
// as absent. The record goes last because it holds the pointers.
void DestroyArrayTriple(void* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    ValueArrayFile::ArrayTripleHead* head = static_cast<ValueArrayFile::ArrayTripleHead*>(record);
    if (!head->array2.IsNull())
        allocator.Deallocate(head->array2.Get());
    if (!head->array1.IsNull())
        allocator.Deallocate(head->array1.Get());
    if (!head->array0.IsNull())
        allocator.Deallocate(head->array0.Get());
    allocator.Deallocate(record);
}

// A linear search in which the first match wins if an id occurs twice. The result is the position
// in the entry list, not the index into a typed array: for a float entry followed by a bool entry,
// finding the bool gives 1, while its value is at m_BoolValues[0]. Go through m_Index of the found
// entry to reach the value.
SInt32 FindValueIndex(const ValueArrayConstant* constant, UInt32 id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (UInt32 i = 0; i < constant->m_ValueCount; ++i)
        if (entries[i].m_ID == id)
            return static_cast<SInt32>(i);
    return -1;
}

void SetValueMask(ValueArrayMask& mask, bool flag)
{
    ValueArrayFile::ForEachFlagArray(mask, [flag](bool* flags, UInt32 n) {
        for (UInt32 i = 0; i < n; ++i)
            flags[i] = flag;
    });
}

void ClearValueMask(ValueArrayMask& mask)
{
    SetValueMask(mask, false);
}

void SetFloatValueMask(ValueArrayMask& mask, bool flag)
{
    ValueArrayFile::FillElements(mask.m_FloatValues.Get(), mask.m_FloatCount, flag);
}

void ClearFloatValueMask(ValueArrayMask& mask)
{
    SetFloatValueMask(mask, false);
}

void CopyValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ValueArrayFile::ForEachFlagPair(source, destination, [](const bool* from, bool* to, UInt32 n) {
        // The count is passed as a byte size, which holds because bool takes one byte here. The
        // two masks must be different records, as memcpy does not allow overlapping ranges.
        if (n != 0)
            std::memcpy(to, from, n);
    });
}

void CopyFloatValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ValueArrayFile::CopyPrefix(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount);
}

// Can only turn destination flags on; flags past the end of a shorter source stay as they are.
void OrValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ValueArrayFile::ForEachFlagPair(source, destination, [](const bool* from, bool* to, UInt32 n) {
        for (UInt32 i = 0; i < n; ++i)
            to[i] = to[i] || from[i];
    });
}

void OrFloatValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    const UInt32 n = ValueArrayFile::MinCount(source.m_FloatCount, destination.m_FloatCount);
    for (UInt32 i = 0; i < n; ++i)
        destination.m_FloatValues[i] = destination.m_FloatValues[i] || source.m_FloatValues[i];
}

// Flags past the end of a shorter source are not cleared: with 3 source and 5 destination floats,
// flags 3 and 4 keep their value as if the source had them set.
void AndValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ValueArrayFile::ForEachFlagPair(source, destination, [](const bool* from, bool* to, UInt32 n) {
        for (UInt32 i = 0; i < n; ++i)
            to[i] = to[i] && from[i];
    });
}

// Covers all five flag arrays, so applying it twice restores the mask.
void InvertValueMask(ValueArrayMask& mask)
{
    ValueArrayFile::ForEachFlagArray(mask, [](bool* flags, UInt32 n) {
        for (UInt32 i = 0; i < n; ++i)
            flags[i] = !flags[i];
    });
}

// Takes indices into the typed arrays, not positions in the constant's entry list. An index of -1
// or one past the end skips that part and leaves the others to be set.
void SetTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, ValueArrayMask& mask, bool flag)
{
    using ValueArrayFile::IndexInside;
    if (IndexInside(positionIndex, mask.m_PositionCount))
        mask.m_PositionValues[positionIndex] = flag;
    if (IndexInside(rotationIndex, mask.m_QuaternionCount))
        mask.m_QuaternionValues[rotationIndex] = flag;
    if (IndexInside(scaleIndex, mask.m_ScaleCount))
        mask.m_ScaleValues[scaleIndex] = flag;
}

void ClearTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, ValueArrayMask& mask)
{
    SetTransformMask(positionIndex, rotationIndex, scaleIndex, mask, false);
}

void CopyTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArrayMask& source, ValueArrayMask& destination)
{
    ValueArrayFile::CopyTransformEntries(positionIndex, rotationIndex, scaleIndex, source, destination);
}

// Copies booleans and triggers as well, which the masked variant cannot do. Both arrays are
// matched by index only; no ids are compared, so they should come from constants with the same
// layout, otherwise a value lands under another id. CopyValuesByMap handles differing layouts.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    using ValueArrayFile::CopyPrefix;
    CopyPrefix(source.m_PositionValues.Get(), source.m_PositionCount, destination.m_PositionValues.Get(), destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues.Get(), source.m_QuaternionCount, destination.m_QuaternionValues.Get(), destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues.Get(), source.m_ScaleCount, destination.m_ScaleValues.Get(), destination.m_ScaleCount);
    CopyPrefix(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount);
    CopyPrefix(source.m_IntValues.Get(), source.m_IntCount, destination.m_IntValues.Get(), destination.m_IntCount);
    CopyPrefix(source.m_BoolValues.Get(), source.m_BoolCount, destination.m_BoolValues.Get(), destination.m_BoolCount);
}

void CopyFloatValues(const ValueArray& source, ValueArray& destination)
{
    ValueArrayFile::CopyPrefix(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount);
}

// Destination values whose flag is false stay untouched, so several sources can be layered into
// one destination with different masks. Booleans and triggers are never written, since a mask has
// no flags for them.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    using ValueArrayFile::CopyFlagged;
    CopyFlagged(source.m_PositionValues.Get(), source.m_PositionCount, destination.m_PositionValues.Get(), destination.m_PositionCount,
                mask.m_PositionValues.Get(), mask.m_PositionCount);
    CopyFlagged(source.m_QuaternionValues.Get(), source.m_QuaternionCount, destination.m_QuaternionValues.Get(), destination.m_QuaternionCount,
                mask.m_QuaternionValues.Get(), mask.m_QuaternionCount);
    CopyFlagged(source.m_ScaleValues.Get(), source.m_ScaleCount, destination.m_ScaleValues.Get(), destination.m_ScaleCount, mask.m_ScaleValues.Get(),
                mask.m_ScaleCount);
    CopyFlagged(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount, mask.m_FloatValues.Get(),
                mask.m_FloatCount);
    CopyFlagged(source.m_IntValues.Get(), source.m_IntCount, destination.m_IntValues.Get(), destination.m_IntCount, mask.m_IntValues.Get(),
                mask.m_IntCount);
}

void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    ValueArrayFile::CopyFlagged(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount,
                                mask.m_FloatValues.Get(), mask.m_FloatCount);
}

void CopyTransformValues(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& source, ValueArray& destination)
{
    ValueArrayFile::CopyTransformEntries(positionIndex, rotationIndex, scaleIndex, source, destination);
}

// The map is indexed by destination entry and gives the source entry for it, so it must hold
// destinationConstant.m_ValueCount elements. With the map {2, -1, 0}, destination 0 takes source
// 2, destination 1 keeps its value and destination 2 takes source 0. One source entry may feed
// several destinations.
void CopyValuesByMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                     ValueArray& destination, const SInt32* map)
{
    for (UInt32 i = 0; i < destinationConstant.m_ValueCount; ++i)
    {
        const SInt32 s = map[i];
        // Both negative and too large map entries mean that no source exists; the destination
        // keeps what it had, so defaults should be in place beforehand.
        if (!ValueArrayFile::IndexInside(s, sourceConstant.m_ValueCount))
            continue;
        ValueArrayFile::CopyMappedEntry(sourceConstant.m_ValueArray[s], source, destinationConstant.m_ValueArray[i], destination);
    }
}

// The same copy driven from the other side: the map is indexed by source entry and gives the
// destination entry, so it must hold sourceConstant.m_ValueCount elements. With the map {1, 1},
// both sources write destination 1 and, if their types match it, the later one wins. Passing a map
// made for CopyValuesByMap would pair the wrong entries and could read past its end.
void CopyValuesByReverseMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const SInt32* map)
{
    for (UInt32 i = 0; i < sourceConstant.m_ValueCount; ++i)
    {
        const SInt32 d = map[i];
        if (!ValueArrayFile::IndexInside(d, destinationConstant.m_ValueCount))
            continue;
        ValueArrayFile::CopyMappedEntry(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[d], destination);
    }
}
}
