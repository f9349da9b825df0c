// The stored form of AnimationClip in every transfer kind: the field sequence, the rotation
// curves in their plain or compressed form, the muscle clip blob, and the conversions of older
// stored versions applied by the converting read.
#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedRotationCurves.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

template<>
struct SerializeTraits<AABB> : ValueSerializeTraits<AABB>
{
    static const char* GetTypeString() { return AABB::kTypeName; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

namespace
{
/// The compressed rotation curves of a stream, remembering whether the reader found them.
struct CompressedRotationCurveList
{
    dynamic_array<CompressedAnimationCurve> curves{kMemAnimation};
    // Stays false unless SerializeTraits::Transfer runs for this object, which lets
    // TransferRotationCurves tell a field the reader skipped from a stored list with no curves.
    bool found = false;
};

// Vector fields of the clip carry the internal-field meta flag; two of its bools carry 16.
constexpr TransferMetaFlags kClipCurveMetaFlags = kMetaInternalField;
constexpr TransferMetaFlags kClipQualityMetaFlags = 0x10;
}

template<>
struct SerializeTraits<CompressedRotationCurveList>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_vector; }
    template<class TransferFunction>
    static void Transfer(CompressedRotationCurveList& data, TransferFunction& transfer)
    {
        // Set before the array is transferred, so a stored empty array counts as found and clears
        // the clip's rotation curves, while an absent field leaves them as they were.
        data.found = true;
        transfer.TransferSTLStyleArray(data.curves);
    }
};

// Fills output with one compressed curve per rotation curve, at the same index, and leaves
// m_RotationCurves unchanged. Whatever output held before is dropped, so a clip without rotation
// curves gives an empty list.
void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& output)
{
    output.clear();
    output.resize_initialized(m_RotationCurves.size());
    // Both flags live for one call: ten curves with negative times log a single message, and the
    // next compression of the clip logs it again.
    bool reportedNegative = false;
    bool reportedClamp = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const CompressedAnimationCurve::Findings findings = output[i].FromQuaternionCurve(m_RotationCurves[i]);
        if (findings.negativeTimes && !reportedNegative)
        {
            reportedNegative = true;
            LogStringObject(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys are "
                                   "not supported in compressed animation clips!",
                                   GetName()),
                            GetInstanceID());
        }
        if (findings.clampedTimes && !reportedClamp)
        {
            reportedClamp = true;
            WarningStringObject(Format("Animation Clip %s has key times beyond what a compressed clip can store; they are clamped to %.2f s", GetName(),
                                       CompressedAnimationCurve::kMaxStoredHundredths * 0.01),
                                GetInstanceID());
        }
    }
}

// The reverse of CompressRotationCurves: rebuilds m_RotationCurves index by index and discards
// what it held, so an empty input leaves the clip with no rotation curves.
void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& input)
{
    m_RotationCurves.clear();
    m_RotationCurves.resize_initialized(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i].ToQuaternionCurve(m_RotationCurves[i]);
}

// Plain and compressed curves take two stored fields in a fixed order, each followed by an
// alignment, and the branches below must agree on that layout. m_Compressed picks the field that
// holds the real curves, so it has to be transferred before this is called.
template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool leaveOutCompressed = m_Compressed && (transfer.GetFlags() & kTransferNoCompressedRotationCurves) != 0;
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Compressed)
        {
            // A compressed clip's plain rotation curves are not its curves, even when stored.
            QuaternionCurves ignored(kMemTempAlloc);
            transfer.Transfer(ignored, "m_RotationCurves", kClipCurveMetaFlags);
            transfer.Align();
            // The writing branch stops after the plain field under the same condition, so a
            // streamed read that expected a second field here would consume the bytes of
            // m_EulerCurves.
            if (!leaveOutCompressed)
            {
                CompressedRotationCurveList compressed;
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipCurveMetaFlags);
                transfer.Align();
                if (compressed.found)
                    DecompressRotationCurves(compressed.curves);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipCurveMetaFlags);
            transfer.Align();
            CompressedRotationCurveList ignored;
            transfer.Transfer(ignored, "m_CompressedRotationCurves", kClipCurveMetaFlags);
            transfer.Align();
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        CompressedRotationCurveList compressed;
        if (m_Compressed)
        {
            QuaternionCurves none(kMemTempAlloc);
            transfer.Transfer(none, "m_RotationCurves", kClipCurveMetaFlags);
            transfer.Align();
            if (leaveOutCompressed)
                return;
            CompressRotationCurves(compressed.curves);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipCurveMetaFlags);
            transfer.Align();
        }
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipCurveMetaFlags);
        transfer.Align();
    }
    else
    {
        // The type tree and the reference visit (rotation curves hold no references).
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipCurveMetaFlags);
        transfer.Align();
        if (leaveOutCompressed)
            return;
        CompressedRotationCurveList compressed;
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipCurveMetaFlags);
        transfer.Align();
    }
}

// For streamed data the order of these calls is the layout itself, so moving one changes what
// existing data reads as. Order matters in memory too: TransferRotationCurves needs m_Compressed,
// and the version 5 conversion replaces a value read further up.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClipVersion);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kClipQualityMetaFlags);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kClipQualityMetaFlags);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kClipCurveMetaFlags);
    transfer.Align();
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kClipCurveMetaFlags);
    transfer.Align();
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kClipCurveMetaFlags);
    transfer.Align();
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kClipCurveMetaFlags);
    transfer.Align();
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kClipCurveMetaFlags);
    transfer.Align();
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    // Version 3 data goes through this conversion, unless the clip is human motion, and through
    // the next one too; version 5 gets only the next, version 6 neither.
    if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
        RenameOldRootCurves();
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Before the legacy flag, an animation type of 1 (or none stored) meant legacy playback.
        SInt32 animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        // Overrides the m_Legacy transferred above: a stored 1 gives true, a stored 2 gives false.
        m_Legacy = animationType == 1;
    }
    // The bytes the stored blob can fill: a size beyond what they could take in memory is corrupt.
    uint64_t blobBytesLeft = UINT64_MAX;
    // Has to be measured before the blob transfer, which uses up these bytes. Transfers that are
    // neither kind of read keep UINT64_MAX, which switches the size check off.
    if constexpr (quorrel::detail::IsStreamedRead<TransferFunction>::value)
        blobBytesLeft = transfer.GetCache().GetBytesLeftInRange();
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        blobBytesLeft = quorrel::detail::CheckedBytesLeft(transfer);
    quorrel::TransferBlobRoot(transfer, m_MuscleClipSize, "m_MuscleClipSize", m_MuscleClip, "m_MuscleClip", m_ClipAllocator, GetName());
    // With 100 bytes left the limit is 100 times kBlobMemoryPerStoredByte plus 64; the added 64
    // keeps the limit above zero even when no bytes are left.
    if (blobBytesLeft != UINT64_MAX && m_MuscleClip != nullptr && m_MuscleClipSize > blobBytesLeft * quorrel::kBlobMemoryPerStoredByte + 64)
    {
        ErrorStringObject(Format("Animation clip '%s' stores a muscle clip size of %u for %llu bytes; its muscle clip is dropped", GetName(), m_MuscleClipSize,
                              static_cast<unsigned long long>(blobBytesLeft)),
                          GetInstanceID());
        // The pointer and the size are reset together with the allocator, because the pointer
        // would otherwise refer to freed memory. The transfer then goes on, so the fields after
        // the blob are still read.
        m_ClipAllocator.FreeAll();
        m_MuscleClip = nullptr;
        m_MuscleClipSize = 0;
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kClipCurveMetaFlags);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Runs after the blob and the bindings have been read, and may meet a null m_MuscleClip
        // when the size check dropped it.
        ValidateMuscleClip();
        // Event firing and the range rely on time order; equal times keep their stored order.
        std::stable_sort(m_Events.begin(), m_Events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
}

// The bodies of the Transfer templates exist only in this file, so their instantiations have to be
// made here.
ONDREL_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
