#pragma once
// Creation and the non-blending operations of value arrays: value constants, the one-block
// ValueArray, the parallel presence masks and blend weights, lookups by id and the copies
// between value sets. Plain functions over caller-owned records; any thread, one record set per
// thread. Creators allocate through the allocator given; every other operation is allocation-free.
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

namespace quorrel
{
/// One flag per value of a ValueArray (booleans and triggers have none), in the order position,
/// rotation, scale, float, integer.
struct ValueArrayMask
{
    UInt32 m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

/// One blend weight per value; the record lists integers before floats (its block does not).
struct ValueArrayWeight
{
    UInt32 m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

/// How many values of each storage a constant declares (4 and 9 both count as booleans).
struct ValueArrayCounts
{
    UInt32 positions = 0, rotations = 0, scales = 0, floats = 0, integers = 0, bools = 0;
};
ValueArrayCounts CountValues(const ValueArrayConstant& constant);

// Construction and destruction. Creators return null when the allocator cannot supply the
// memory; destroyers accept null.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator);
/// Count n and a copy of the first n entries (entries past the source's count stay unset).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, UInt32 count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

/// One 64-aligned block: the record, then positions, rotations, scales, floats, integers, bools.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
/// One 64-aligned block holding the record and the float values only.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void ClearValueArrayWeight(ValueArrayWeight& weight);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator);

/// Frees the third, second and first counted array (each allocated on its own) of a record
/// that starts with three counted arrays, then the record; null does nothing.
void DestroyArrayTriple(void* record, memory::Allocator& allocator);

/// Index of the first entry with this id; -1 for a null or empty constant or an unknown id.
SInt32 FindValueIndex(const ValueArrayConstant* constant, UInt32 id);

// Masks: source first, destination second; the shorter of two arrays bounds each loop.
void SetValueMask(ValueArrayMask& mask, bool flag);
void ClearValueMask(ValueArrayMask& mask);
void SetFloatValueMask(ValueArrayMask& mask, bool flag);
void ClearFloatValueMask(ValueArrayMask& mask);
void CopyValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void CopyFloatValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrFloatValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertValueMask(ValueArrayMask& mask);
/// The three flags of one transform; an index of -1 (or past the array) is skipped.
void SetTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, ValueArrayMask& mask, bool flag);
void ClearTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, ValueArrayMask& mask);
void CopyTransformMask(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArrayMask& source, ValueArrayMask& destination);

// Values: source first, destination second.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
void CopyFloatValues(const ValueArray& source, ValueArray& destination);
/// Flagged positions, rotations, scales, floats and integers; booleans are not copied.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyTransformValues(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& source, ValueArray& destination);
/// map[i] is the source entry of destination entry i, or -1; entries of different types are skipped.
void CopyValuesByMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                     ValueArray& destination, const SInt32* map);
/// map[i] is the destination entry of source entry i, or -1.
void CopyValuesByReverseMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const SInt32* map);
}
