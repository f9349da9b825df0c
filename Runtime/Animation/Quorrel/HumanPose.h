#pragma once
// The humanoid pose in muscle space (body root, four goals, look-at, 55 body muscles, 20 finger
// muscles per hand, 21 translation offsets), its 83-bit part mask and the pose algebra the
// mixers, layers and clips use: reset, zero, copy, mask, add, subtract, weight, weighted sum,
// override and additive blends, mirroring. Plain functions over caller-owned records, no
// allocation or locks; any thread, one record set per thread. An output may be an input.
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/HumanNames.h"

namespace quorrel
{
/// Bit k is bit (k mod 32) of word k div 32: 0 root, 1..55 muscles, 56..59 goals, 60/61 the
/// left/right hand muscles, 62..82 translation offsets.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    bool Test(int bit) const
    {
        const uint32_t word = bit < 32 ? word0 : (bit < 64 ? word1 : word2);
        return ((word >> (bit & 31)) & 1u) != 0;
    }
    void Set(int bit, bool on)
    {
        uint32_t& word = bit < 32 ? word0 : (bit < 64 ? word1 : word2);
        const uint32_t b = 1u << (bit & 31);
        word = on ? (word | b) : (word & ~b);
    }
    bool operator==(const HumanPoseMask& o) const { return word0 == o.word0 && word1 == o.word1 && word2 == o.word2; }

    static const char* GetTypeString() { return "HumanPoseMask"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};

constexpr int kMaskRootIndex = 0;
constexpr int kMaskDoFStartIndex = 1;
constexpr int kMaskGoalStartIndex = 56;
constexpr int kMaskLeftHandIndex = 60;
constexpr int kMaskRightHandIndex = 61;
constexpr int kMaskTDoFStartIndex = 62;

/// All 83 bits: 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFF.
HumanPoseMask FullHumanPoseMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

enum HumanGoalIndex
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT;
    float m_HintWeightT = 0.0f;
    static const char* GetTypeString() { return "HumanGoal"; }
    static constexpr size_t kMinimalStreamedByteSize = 64;
    /// The stored form, defined beside the muscle clip that stores it (ClipMuscleConstant.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandMuscleCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
    static const char* GetTypeString() { return "HandPose"; }
    /// The stored form, defined beside the muscle clip that stores it (ClipMuscleConstant.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A new pose has identity root, goals and grab transforms and every other value 0.
struct alignas(16) HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanMuscleCount] = {};
    float4 m_TDoFArray[kHumanTDoFCount];
    static const char* GetTypeString() { return "HumanPose"; }
    /// The stored form, defined beside the muscle clip that stores it (ClipMuscleConstant.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// Identity root and goal transforms, zero muscles and offsets; look-at, weights and hints kept.
void ResetHumanPose(HumanPose& pose);
/// A weighted-sum accumulator: zero values, root and goal q = (0, 0, 0, 0), s = 1.
void ZeroHumanPose(HumanPose& pose);
/// Root and goal transforms (unless musclesOnly), muscles, hand muscles and offsets.
void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool musclesOnly);
/// The masked parts from src, the others reset; the full mask is a plain copy.
void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);
/// Root and goals a ∘ b, values a + b.
void AddHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b);
/// Root and goals b⁻¹ ∘ a with scale 1, values a − b.
void SubtractHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b);
/// Root and goals scaled towards the identity by w (scale 1), values w · src.
void WeightHumanPose(HumanPose& dst, const HumanPose& src, float w);
/// acc += w · src, rotations sign-aligned against the accumulator.
void AccumulateHumanPose(HumanPose& acc, const HumanPose& src, float w);
/// Completes a weighted sum: the weight short of 1 becomes identity rotation, then normalises.
void FinishHumanPoseBlend(HumanPose& acc, float weightSum);
/// Moves the masked parts of dst towards src by w; nothing for w ≤ 0 or NaN, a copy for w ≥ 1.
void LerpHumanPose(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
/// Adds w · src onto the masked parts of dst (nothing unless w > 0).
void AdditiveBlendHumanPose(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
/// Mirrors across the body's sagittal plane (x becomes −x), in place.
void MirrorHumanPose(HumanPose& pose);
}
