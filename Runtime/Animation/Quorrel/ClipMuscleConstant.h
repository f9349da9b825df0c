/*
 * Defines the muscle clip record and the serialization of it and of the human pose types it
 * embeds. One Transfer per type serves every backend: type tree building, stream writing and
 * reading, and blob sizing, packing and checking, with TransferFixedArray choosing the array
 * handling at compile time. A packed block is later viewed as the struct itself, so each Transfer
 * has to visit the fields in declaration order with their in-memory sizes. Older records are
 * upgraded in place, after the data concerned has been read.
 */
#pragma once
// The run-time form of a clip for the state-machine runtime: the curve store (ClipSampling.h),
// the root and foot placements at the clip's ends, its summary speeds, the map from the 200
// built-in values to clip curves and the loop and mirror settings, with the stored form of the
// human pose it carries. Blob records built while the owning clip loads, read-only afterwards
// by any thread.
#include "Runtime/Animation/Quorrel/ClipSampling.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"

namespace quorrel
{
constexpr int kClipMuscleIndexCount = 200;

/// Records stored before the three extra index channels moved entries 48..196 to 51..199.
void MoveOldMuscleIndexEntries(SInt32 (&indices)[kClipMuscleIndexCount]);
/// Translation offsets of poses stored with n ≤ 20 entries: n..20 zeroed, then 17←7, 13←6, 9←5, 5←4.
void MoveOldTDoFEntries(float4 (&tdof)[kHumanTDoFCount], SInt64 storedCount);

namespace detail
{
/// A fixed-capacity inline array stored as "staticvector": writers store all N, readers keep at
/// most N (stepping over the surplus) and leave the rest. storedCount gets the stored count, or
/// -1 when the field is absent.
template<class E, size_t N, class TTransfer>
void TransferFixedArray(E (&data)[N], const char* name, TTransfer& transfer, SInt64* storedCount = nullptr)
{
    // Set before any branch, so -1 also remains when a read gives up early.
    if (storedCount != nullptr)
        *storedCount = -1;
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        transfer.BeginTransfer(name, "staticvector", &data, kNoTransferMetaFlags);
        SInt32 size = 0;
        // The tree describes the element type once, so the count is a dummy 0 and no element of
        // data is visited.
        transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
        BuildBlobElement<E>(transfer);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BinaryWriteTransfer>)
    {
        SInt32 stored = static_cast<SInt32>(N);
        transfer.TransferBasicData(stored);
        StreamBlobElements(data, N, transfer);
    }
    else if constexpr (IsStreamedRead<TTransfer>::value)
    {
        SInt32 stored = 0;
        transfer.TransferBasicData(stored);
        const size_t left = transfer.GetCache().GetBytesLeftInRange();
        // Tested before the count drives any loop: a stored -1 cast to uint64_t would ask for 2^64
        // - 1 elements. On rejection data is untouched and storedCount stays -1.
        if (!BlobElement<E>::IsCountPlausible(stored, left))
        {
            BlobReadScope::ReportCount(name, static_cast<UInt32>(stored), left);
            transfer.GetCache().ReportOutOfBounds();
            return;
        }
        if (storedCount != nullptr)
            *storedCount = stored;
        // With N = 200, a stored count of 197 fills entries 0 to 196 and leaves the last three as
        // they were; a count of 203 keeps 200 and reads three more into a throwaway.
        const uint64_t kept = static_cast<uint64_t>(stored) < N ? static_cast<uint64_t>(stored) : N;
        StreamBlobElements(data, kept, transfer);
        for (uint64_t i = kept; i < static_cast<uint64_t>(stored); ++i)
        {
            // Surplus elements are decoded, not ignored, because the next field starts right after
            // them in the stream.
            E surplus{};
            StreamBlobElements(&surplus, 1, transfer);
        }
    }
    else if constexpr (std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
    {
        // An absent field leaves data at its prior values, which is how defaults survive in older
        // records.
        if (transfer.BeginTransfer(name, "staticvector", nullptr, true) == 0)
            return;
        SInt32 stored = 0;
        if (transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, stored))
        {
            const uint64_t n = static_cast<UInt32>(stored);
            if (storedCount != nullptr)
                *storedCount = static_cast<SInt64>(n);
            ReadCheckedElements(data, n < N ? n : N, transfer);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BlobSize>)
    {
        // Size and alignment match those given to WriteBytes below; if they differed, the measured
        // and the packed layout would drift apart.
        transfer.AddField(sizeof(data), alignof(E));
    }
    else if constexpr (std::is_same_v<TTransfer, BlobWrite> || std::is_same_v<TTransfer, BlobLayoutRecorder>)
    {
        // Rejects elements such as OffsetPtr, whose copy constructor is its own: copied as bytes,
        // its distance would still be counted from the old address.
        static_assert(std::is_trivially_copyable_v<E>, "inline arrays of blob records are plain bytes");
        transfer.WriteBytes(data, sizeof(data), alignof(E));
    }
    // BlobValidate and the reference remap: plain values, nothing to check or visit.
}

/// A four-lane memory value stored as "float3" (three lanes); reading keeps the fourth lane.
template<class TTransfer>
void TransferAsFloat3(float4& value, const char* name, TTransfer& transfer)
{
    // Starts from the value's own lanes, so a lane the reader does not touch is written back
    // unchanged.
    float3 stored{value.x, value.y, value.z, value.w};
    transfer.Transfer(stored, name);
    if constexpr (TTransfer::IsReading())
        value = float4{stored.x, stored.y, stored.z, value.w};
}
}
}

namespace quorrel
{
// A curve's value at the two ends of the clip; DeltaStartToHumanPose indexes an array of these by
// curve slot.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    // Marks all channels unbound. Zero would not do, since 0 is a valid slot and would tie each
    // channel to the first curve.
    ClipMuscleConstant()
    {
        for (SInt32& index : m_IndexArray)
            index = -1;
    }

    // The start-to-stop mismatch of the pose, added in proportion to clip time when both
    // m_LoopTime and m_LoopBlend are set.
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    // Added to the player's own cycle offset when the clip time is computed.
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    // Entry c is the curve slot that feeds channel c; a negative entry means unbound, and the
    // reader falls back to a default.
    SInt32 m_IndexArray[kClipMuscleIndexCount];
    UInt32 m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    UInt32 m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    // Compared with the player's mirror setting, so the pose is mirrored only when the two differ.
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};


template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    // Version 1 records pass both upgrades below, version 2 records only the index move. The
    // embedded HumanPose keeps a version number of its own.
    transfer.SetVersion(3);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_StopX, "m_StopX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    TransferOffsetPtr(m_Clip, "m_Clip", transfer);
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    detail::TransferFixedArray(m_IndexArray, "m_IndexArray", transfer);
    TransferBlobArray(m_ValueArrayDelta, m_ValueArrayDeltaCount, "m_ValueArrayDelta", transfer);
    TransferBlobArray(m_ValueArrayReferencePose, m_ValueArrayReferencePoseCount, "m_ValueArrayReferencePose", transfer);
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Records stored before the loop-time flag looped exactly when they blended.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_LoopTime = m_LoopBlend;
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
    // Waits until the array has been read, as it shifts entries in place: 199 takes 196, down to
    // 51 taking 48. Run on a version 3 record, it would displace entries that are already right.
    if (transfer.IsVersionSmallerOrEqual(2))
        MoveOldMuscleIndexEntries(m_IndexArray);
}
// Relies on the helpers above, so code that serializes a goal needs this header and not just the
// one declaring the type.
template<class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    detail::TransferAsFloat3(m_HintT, "m_HintT", transfer);
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
}

template<class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    detail::TransferFixedArray(m_DoFArray, "m_DoFArray", transfer);
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_RootX, "m_RootX");
    detail::TransferAsFloat3(m_LookAtPosition, "m_LookAtPosition", transfer);
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    detail::TransferFixedArray(m_GoalArray, "m_GoalArray", transfer);
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    detail::TransferFixedArray(m_DoFArray, "m_DoFArray", transfer);
    // Offsets are four lanes in memory and three in the stream.
    float3 tdof[kHumanTDoFCount];
    // The fourth lane is copied along because blob packing writes all 16 bytes of each element, so
    // the packed pose keeps it even though the stream does not.
    for (int i = 0; i < kHumanTDoFCount; ++i)
        tdof[i] = float3{m_TDoFArray[i].x, m_TDoFArray[i].y, m_TDoFArray[i].z, m_TDoFArray[i].w};
    // Stays -1 if the field is absent, which keeps the upgrade below from rearranging offsets that
    // were never read.
    SInt64 stored = -1;
    detail::TransferFixedArray(tdof, "m_TDoFArray", transfer, &stored);
    if constexpr (TransferFunction::IsReading())
    {
        // Must come before the upgrade, which works on m_TDoFArray and not on the local copy.
        for (int i = 0; i < kHumanTDoFCount; ++i)
            m_TDoFArray[i] = float4{tdof[i].x, tdof[i].y, tdof[i].z, m_TDoFArray[i].w};
        // Applies to version 1 poses with at most 20 stored offsets. With 20 stored, entries from
        // 20 up are zeroed, then 17 takes 7, 13 takes 6, 9 takes 5 and 5 takes 4.
        if (transfer.IsVersionSmallerOrEqual(1) && stored >= 0 && stored <= 20)
            MoveOldTDoFEntries(m_TDoFArray, stored);
    }
}
}

