// AnimationClip: the asset that holds one animation: keyframe curves for transforms, float
// properties and object references, the events along its time line and, for the state-machine
// runtime, a muscle clip blob with its generic binding table. Loaded on the loading thread
// (the transfers), then read on the main thread and, for the blob, by animation jobs.
#pragma once

#include <utility>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/CompressedRotationCurves.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Geometry/AABB.h"

class AnimationClip;
class AnimationState;

extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidDeleteMotion;

/// The head of the legacy states that play a clip; each state links its own node.
typedef List<AnimationState> AnimationStateList;
/// Called with the clip that changed (null when it goes away) and the states that play it.
typedef void ClipChangedCallback(AnimationClip* clip, AnimationStateList& states);
/// Installs the one clip-changed callback (null removes it).
void SetClipChangedCallback(ClipChangedCallback* callback);
ClipChangedCallback* GetClipChangedCallback();

class AnimationClip final : public Motion
{
public:
    typedef Motion Super;
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<AnimationEvent> Events;

    /// Version of the stored form.
    static constexpr int kClipVersion = 6;
    /// Transfer flag: a compressed clip's stream leaves its compressed rotation curves out.
    static constexpr TransferInstructionFlags kTransferNoCompressedRotationCurves = 0x2000000;

    explicit AnimationClip(MemLabelId label);
    ~AnimationClip() override;

    void CleanupOnMainThread() override;
    /// Tells dependents, resets the range cache and the clip-changed callback; the mode is ignored.
    void AfterLoad(int mode) override;
    void CheckConsistency() override {}
    const TypeRecord* GetType() const override;
    void SetName(const char* name) override;

    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy; }
    /// One element: this clip's instance id.
    dynamic_array<int32_t> GetClipInstanceIDs() const;

    /// (start, stop) in seconds, computed once after each AfterLoad.
    std::pair<float, float> GetRange();
    bool HasMuscleClip() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    /// The blob when "m_MuscleClipSize" is not 0, else null.
    const quorrel::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    /// Replaces the events, sorted by time (stable: equal times keep their order).
    void SetEvents(const AnimationEvent* events, size_t count);
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    AnimationStateList& GetAnimationStateList() { return m_AnimationStateList; }

    /// The blob's arena; building a blob for a clip allocates here.
    quorrel::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    /// Installs a blob built in GetClipAllocator() with its stored byte size (0: no muscle clip).
    void SetMuscleClip(quorrel::ClipMuscleConstant* blob, UInt32 byteSize)
    {
        m_MuscleClip = blob;
        m_MuscleClipSize = byteSize;
    }
    UInt32 GetMuscleClipSize() const { return m_MuscleClipSize; }

    /// One compressed record per rotation curve; logs negative or clamped times once.
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& output);
    /// Replaces the rotation curves with the records' curves.
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& input);

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    ONDREL_DECLARE_OBJECT_SERIALIZE(AnimationClip)

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    /// Version ≤ 4 clips named the root curves of the animator "MotionT.x" … "MotionQ.w".
    void RenameOldRootCurves();
    /// The load-time check of the blob's curve store that lets sampling trust it.
    void ValidateMuscleClip();
    void ReportBadSampleRateOnce();

    quorrel::memory::ChainedAllocator m_ClipAllocator;
    AnimationStateList m_AnimationStateList;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    SInt32 m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    quorrel::ClipMuscleConstant* m_MuscleClip = nullptr;
    UInt32 m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds;
    bool m_ReportedSampleRate = false;
};
