#pragma once
// The typed value records every constant and the runtime share: ValueConstant (one value's
// name hash, type and index), ValueArrayConstant (the set of them) and ValueArray (the six
// typed value arrays). Blob records: built on the loading path, read by any thread afterwards.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"

namespace quorrel
{
/// Value types; 10 is the unset type of a fresh element and, like any other code, has no storage.
enum ValueType : UInt32
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

struct ValueConstant
{
    UInt32 m_ID = 0;
    UInt32 m_Type = kLastType;
    UInt32 m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    UInt32 m_ValueCount = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_ValueArray, m_ValueCount, "m_ValueArray", transfer);
    }
};

struct ValueArray
{
    UInt32 m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<SInt32> m_IntValues;
    UInt32 m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr size_t kMinimalStreamedByteSize = 24;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_PositionValues, m_PositionCount, "m_PositionValues", transfer);
        TransferBlobArray(m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues", transfer);
        TransferBlobArray(m_ScaleValues, m_ScaleCount, "m_ScaleValues", transfer);
        TransferBlobArray(m_FloatValues, m_FloatCount, "m_FloatValues", transfer);
        TransferBlobArray(m_IntValues, m_IntCount, "m_IntValues", transfer);
        TransferBlobArray(m_BoolValues, m_BoolCount, "m_BoolValues", transfer);
        transfer.Align();
    }
};

static_assert(sizeof(ValueConstant) == 12 && alignof(ValueConstant) == 4, "ValueConstant is three 32-bit members");
static_assert(offsetof(ValueArray, m_QuaternionCount) == 16 && offsetof(ValueArray, m_FloatValues) == 56 && offsetof(ValueArray, m_BoolValues) == 88 && sizeof(ValueArray) == 96,
              "ValueArray keeps its blob layout");
}
