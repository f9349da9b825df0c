#pragma once
// Rotation curves of compressed clips: key times in hundredths of a second as bit-packed deltas,
// values in 32 bits per quaternion and tangents quantised to 6 bits per component. Converting
// never fails: a malformed record decodes the keys its items hold. Thread of the clip's transfer.
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedBitVector m_Times{PackedBitVector::kIntegerForm, kMemAnimation};
    PackedBitVector m_Values{PackedBitVector::kQuaternionForm, kMemAnimation};
    PackedBitVector m_Slopes{PackedBitVector::kFloatForm, kMemAnimation};
    SInt32 m_PreInfinity = kInternalClamp;
    SInt32 m_PostInfinity = kInternalClamp;

    /// What compressing one curve met that the clip reports once.
    struct Findings
    {
        bool negativeTimes = false; ///< a first key time below −0.00001 (keys shift to start at 0)
        bool clampedTimes = false; ///< a time beyond the largest storable hundredth
    };

    static constexpr int kSlopeBitSize = 6;
    /// The largest key time stored, in hundredths of a second.
    static constexpr UInt32 kMaxStoredHundredths = 0x7FFFFFFFu;

    Findings FromQuaternionCurve(const QuaternionCurve& curve);
    /// Rebuilds the keys; keys whose value or slope items are missing get the identity and slope 0.
    void ToQuaternionCurve(QuaternionCurve& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Align();
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
