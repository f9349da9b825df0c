/*
 * Implements the clip's life cycle, its motion queries, its time range and the load-time repair of
 * its data. The averages and the loop flag come from the muscle clip blob, while GetRange joins
 * the times of blob, curves and events and caches the result until the next AfterLoad. Changes and
 * removal reach dependents by message and the legacy states through one installed callback. The
 * blob lives in the clip's own allocator, so its pointer is valid no longer than that allocator's
 * blocks.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kDidModifyMotion("OnDidModifyMotion");
MessageIdentifier kDidDeleteMotion("OnDidDeleteMotion");

namespace
{
ClipChangedCallback* s_ClipChangedCallback = nullptr;

const bool kAnimationClipAttached = AttachClassImplementation(
    ClassType::AnimationClip, ClassImplementation{&AnimationClip::Produce, static_cast<int32_t>(sizeof(AnimationClip)), &AnimationClip::InitializeClass,
                                                  nullptr, &AnimationClip::CleanupClass});

// GetRange starts from (+infinity, -infinity), so the first finite time replaces both ends; the
// same pair in m_CachedRange means not computed yet.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Channels 0..13 are the motion and root curves; above them the human values begin.
constexpr int kLastRootChannel = 13;
constexpr int kAnimatorPersistentTypeID = 95;

template<class TCurve>
void WidenRange(float& start, float& stop, const dynamic_array<TCurve>& curves)
{
    for (const TCurve& curve : curves)
    {
        const std::pair<float, float> range = curve.curve.GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
}
}

void SetClipChangedCallback(ClipChangedCallback* callback)
{
    s_ClipChangedCallback = callback;
}

ClipChangedCallback* GetClipChangedCallback()
{
    return s_ClipChangedCallback;
}

AnimationClip::AnimationClip(MemLabelId label)
    : Motion(label)
    , m_ClipAllocator(label, quorrel::memory::ChainedAllocator::kDefaultBlockSize)
    , m_RotationCurves(label)
    , m_EulerCurves(label)
    , m_PositionCurves(label)
    , m_ScaleCurves(label)
    , m_FloatCurves(label)
    , m_PPtrCurves(label)
    , m_Events(label)
{
}

AnimationClip::~AnimationClip()
{
    // The blob lives only in the allocator's blocks: it is released all at once, first.
    m_MuscleClip = nullptr;
    m_ClipAllocator.FreeAll();
    m_AnimationStateList.clear();
}

Object* AnimationClip::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AnimationClip, label, 16)(label);
}

void AnimationClip::InitializeClass()
{
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

const TypeRecord* AnimationClip::GetType() const
{
    return &ClassType::AnimationClip;
}

// The callback runs first, with a null clip, while the list still holds the states that play it;
// clearing the list earlier would hand the receiver an empty one. The base class cleanup comes
// last.
void AnimationClip::CleanupOnMainThread()
{
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(nullptr, m_AnimationStateList);
    m_AnimationStateList.clear();
    NotifyDependents(kDidDeleteMotion);
    Super::CleanupOnMainThread();
}

void AnimationClip::AfterLoad(int)
{
    NotifyDependents(kDidModifyMotion);
    // Marks the range as unknown before the callback runs, so a receiver that calls GetRange there
    // gets the newly loaded times.
    m_CachedRange = {kInfinity, -kInfinity};
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(this, m_AnimationStateList);
}

void AnimationClip::SetName(const char* name)
{
    // A copy, because the base call may replace the text behind GetName. Setting the same name
    // again sends no message.
    const core::string previous(GetName());
    Super::SetName(name);
    if (previous != GetName())
        NotifyDependents(kDidModifyMotion);
}

float AnimationClip::GetAverageDuration()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const quorrel::float3& v = m_MuscleClip->m_AverageSpeed;
    return Vector3f(v.x, v.y, v.z);
}

// Scales the length of the average velocity by 1 plus the square of half the angular speed: speed
// 2 with angular speed 1 gives 2 * (0.25 + 1) = 2.5. The turning direction does not matter, and a
// clip that turns on the spot gets 0.
float AnimationClip::GetApparentSpeed()
{
    const Vector3f v = GetAverageSpeed();
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double half = static_cast<double>(GetAverageAngularSpeed()) * 0.5;
    return static_cast<float>(static_cast<double>(length) * (half * half + 1.0));
}

// The blob alone decides when present: an index other than -1 above the root channels means human
// values. Otherwise the animator's float curves are looked up by the CRC32 of their attribute. A
// clip with root motion alone is not human.
bool AnimationClip::IsHumanMotion()
{
    if (m_MuscleClip != nullptr)
    {
        for (int i = kLastRootChannel + 1; i < quorrel::kClipMuscleIndexCount; ++i)
        {
            if (m_MuscleClip->m_IndexArray[i] != -1)
                return true;
        }
        return false;
    }
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID.type == nullptr || curve.classID.type->persistentTypeID != kAnimatorPersistentTypeID)
            continue;
        const uint32_t hash = ComputeCRC32(curve.attribute.c_str(), curve.attribute.size());
        if (FindBuiltinBinding(hash) > kLastRootChannel)
            return true;
    }
    return false;
}

bool AnimationClip::IsLooping()
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::GetClipInstanceIDs() const
{
    dynamic_array<int32_t> ids(kMemAnimation);
    ids.push_back(GetInstanceID());
    return ids;
}

void AnimationClip::ReportBadSampleRateOnce()
{
    if (m_ReportedSampleRate)
        return;
    m_ReportedSampleRate = true;
    WarningStringObject(Format("Animation clip '%s' has the sample rate %g: object-reference keys get no frame of their own", GetName(),
                               static_cast<double>(m_SampleRate)),
                        GetInstanceID());
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    // A legacy clip takes its range from curves and events alone, even if it carries a blob.
    if (!IsLegacy() && m_MuscleClip != nullptr)
    {
        start = m_MuscleClip->m_StartTime;
        stop = m_MuscleClip->m_StopTime;
    }
    WidenRange(start, stop, m_RotationCurves);
    WidenRange(start, stop, m_EulerCurves);
    WidenRange(start, stop, m_PositionCurves);
    WidenRange(start, stop, m_ScaleCurves);
    WidenRange(start, stop, m_FloatCurves);
    // The last object-reference key holds for one frame. A rate of 0, below 0 or not finite has
    // no frame: the key's own time ends the range then.
    const bool rateUsable = m_SampleRate > 0.0f && std::isfinite(m_SampleRate);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // Front and back stand for the earliest and latest key, which relies on the keys being in
        // time order. Times that are not finite are ignored.
        const float first = curve.curve.front().time;
        const float last = curve.curve.back().time;
        if (std::isfinite(first))
            start = std::min(start, first);
        if (std::isfinite(last))
        {
            if (!rateUsable)
                ReportBadSampleRateOnce();
            // With the last key at 2.0 s and 50 frames per second the range ends at 2.02; at rate
            // 0 it ends at 2.0 instead of infinity.
            stop = std::max(stop, rateUsable ? last + 1.0f / m_SampleRate : last);
        }
    }
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // Nothing gave a time, as in an empty clip, so the range becomes (0, 1). That differs from the
    // not-computed pair, so the next call returns from the cache.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = {start, stop};
    return m_CachedRange;
}

void AnimationClip::SetEvents(const AnimationEvent* events, size_t count)
{
    m_Events.assign(events, events + count);
    // GetRange reads just the first and last event, so it depends on this order.
    std::stable_sort(m_Events.begin(), m_Events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

void AnimationClip::RenameOldRootCurves()
{
    // The two tables pair up by position, so a new entry needs its partner and a larger loop bound
    // than 7. Attributes with these names on other components are left alone.
    static const char* const kOldNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kNewNames[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID.type == nullptr || curve.classID.type->persistentTypeID != kAnimatorPersistentTypeID)
            continue;
        for (size_t i = 0; i < 7; ++i)
        {
            if (curve.attribute == kOldNames[i])
            {
                curve.attribute = kNewNames[i];
                break;
            }
        }
    }
}

// A store that fails its check is emptied instead of the whole clip being rejected, so the other
// curves stay usable.
void AnimationClip::ValidateMuscleClip()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull())
        return;
    quorrel::Clip& clip = *m_MuscleClip->m_Clip;
    const char* reason = nullptr;
    if (!quorrel::ValidateStreamedClip(clip.m_StreamedClip, m_MuscleClip->m_StopTime, &reason))
    {
        ErrorStringObject(Format("Animation clip '%s' has a corrupt streamed curve store (%s); its streamed curves sample as 0", GetName(), reason),
                          GetInstanceID());
        // The curves keep their places in the value order; only their keys are dropped.
        clip.m_StreamedClip.dataSize = 0;
        clip.m_StreamedClip.data.Set(nullptr);
    }
    quorrel::DenseClip& dense = clip.m_DenseClip;
    // The product needs 64 bits: 70000 frames by 70000 curves is 4.9 billion, which 32 bits would
    // wrap to about 605 million, and a short table could pass. A negative frame count is taken as
    // 0 here, since converting it to unsigned would give a huge number; the next test catches it
    // by its sign.
    const uint64_t cells = static_cast<uint64_t>(dense.m_FrameCount < 0 ? 0 : dense.m_FrameCount) * dense.m_CurveCount;
    if (dense.m_FrameCount < 0 || cells > dense.m_SampleArraySize)
    {
        ErrorStringObject(Format("Animation clip '%s' has a dense table of %d frames by %u curves but %u samples; its dense curves sample as 0", GetName(),
                                 dense.m_FrameCount, dense.m_CurveCount, dense.m_SampleArraySize),
                          GetInstanceID());
        // The curve count stays, so the dense curves keep their places among the clip's values.
        dense.m_FrameCount = 0;
    }
}
