// AnimationState: the playback record of one clip inside a legacy Animation component: where the
// clip is in time, how fast it plays, its blend weight and layer, how it wraps at the ends of the
// clip, its weight fades, the next clip event to fire and, per bound curve of its component, the
// clip curve that drives it. A plain heap record owned by its component (never serialized, no
// instance id); scripts see it through a managed wrapper made on first request. Main thread.
#pragma once

#include <cstdint>
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Core/String.h"

class Animation;
class AnimationClip;
class AnimationState;
class Transform;

// Fires the state's clip events between its wrapped time and the target (AnimationEvent.cpp).
bool FireStateEvents(AnimationState& state, bool forward, Animation& owner, float target, float anchorWrapped, double anchorTime, bool reverse);

class AnimationState
{
public:
    enum WrapMode : int32_t
    {
        kWrapDefault = 0,
        kWrapClamp = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };
    enum BlendMode : int32_t
    {
        kBlend = 0,
        kAdditive = 1,
    };
    enum Flags : uint16_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kAutoCleanup = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeStarted = 1 << 5,
        kDeleteNow = 1 << 6,
        kHasEvents = 1 << 7,
        kIsClone = 1 << 8,
        kEventIndexStateMask = 3 << 9,
    };
    /// The two bits at 9-10: whether m_EventIndex can be trusted.
    enum EventIndexState : uint16_t
    {
        kEventIndexValid = 0,
        kEventIndexSearch = 1,
        kEventIndexNone = 2,
        kEventIndexPaused = 3,
    };
    enum DirtyBits : int32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };
    /// The weight a stopped state blends with in its final sample: just above the 0.0001
    /// threshold, so that it counts fully on properties no other state drives.
    static constexpr float kFinalSampleWeight = 0.000100100005510000551f;
    /// m_FadeSpeed of an immediate fade.
    static constexpr float kImmediateFadeSpeed = 100000.0f;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Prepares a freshly constructed state for the clip at the given global time.
    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime);

    /// The time inside [start, stop] a time t maps to under the wrap mode (single precision).
    /// A range of length 0 keeps every looping or ping-pong time at its start.
    static float WrapTime(float start, float stop, int32_t wrapMode, float t);
    float WrapTime(float t) const { return WrapTime(m_RangeStart, m_RangeStop, m_WrapMode, t); }

    void SetTime(double t);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    /// "normalizedTime": the time over the range stop (0 for a range of length 0).
    float GetNormalizedTime() const;
    /// Sets the range stop times the value (the range start for a range of length 0).
    void SetNormalizedTime(float value);
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    /// Enabling a disabled state restarts its clock at the time manager's current time.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    /// Disables the state and rewinds it to 0 (the weight stays); a queued clone is marked for
    /// deletion.
    void Stop();

    void SetupFade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetAutoStopFadeLength(float length) { m_AutoStopFadeLength = length; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }

    /// Advances the state to the global time: time, wrapping, events, fades and the automatic
    /// stop. True when the state stopped in this update.
    bool UpdateAnimationState(Animation& owner, double globalTime);
    /// Re-enables a state that stopped in this update for one blend at its stop time.
    void BeginFinalSample();
    void EndFinalSample();

    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer);
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetRangeStop() const { return m_RangeStop; }
    void SetRange(float start, float stop);
    float GetStopAtTime() const { return m_StopAtTime; }
    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? static_cast<uint16_t>(m_Flags | flag) : static_cast<uint16_t>(m_Flags & ~flag); }
    EventIndexState GetEventIndexState() const { return static_cast<EventIndexState>((m_Flags & kEventIndexStateMask) >> 9); }
    void SetEventIndexState(EventIndexState state) { m_Flags = static_cast<uint16_t>((m_Flags & ~kEventIndexStateMask) | (state << 9)); }
    int32_t GetEventIndex() const { return m_EventIndex; }
    void SetEventIndex(int32_t index) { m_EventIndex = index; }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int32_t mask) { m_DirtyMask = mask; }
    void MarkDirty(int32_t bits) { m_DirtyMask |= bits; }

    AnimationClip* GetClip() const { return m_Clip; }
    /// Drops the clip (it goes away); the state keeps its range.
    void ClearClip();
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    ListNode<AnimationState>& GetClipListNode() { return m_ClipListNode; }

    // ---- the bound curves' drivers (the owner's binding pass) ----
    /// Per bound curve of the owner: the clip curve that drives it, or null.
    const void* const* GetCurves() const { return m_Curves; }
    const void* GetCurve(size_t index) const { return m_Curves != nullptr ? m_Curves[index] : nullptr; }
    void SetCurve(size_t index, const void* curve) { m_Curves[index] = curve; }
    /// A new array of count null entries, owned by this state.
    void AllocateCurves(size_t count);
    /// Frees the array when this state owns it; the pointer is cleared either way.
    void FreeCurves();
    /// Takes the source's array without owning it (queued clones follow their source).
    void ShareCurvesFrom(const AnimationState& source);

    /// Whether the state's transform curves apply to the transform: true without mixing
    /// transforms, else when an entry names it (or, recursively, one of its ancestors).
    bool AffectsTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);

    ScriptingObjectHandle& GetScriptingObject() { return m_ScriptingObject; }

private:
    bool UpdateFading(bool immediate, float dt);
    bool UpdateAutoStop(float dt);
    void UpdateStopAtTime();
    friend bool FireStateEvents(AnimationState& state, bool forward, Animation& owner, float target, float anchorWrapped, double anchorTime, bool reverse);

    struct MixingTransform
    {
        int32_t transformID;
        bool recursive;
    };

    // First: the managed wrapper's native pointer is this record's address.
    ScriptingObjectHandle m_ScriptingObject;
    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopAtTime = 0.0f;
    float m_AutoStopFadeLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 0;
    int32_t m_WrapMode = kWrapDefault;
    int32_t m_BlendMode = kBlend;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipListNode;
    core::string m_Name;
    core::string m_ParentName;
    dynamic_array<MixingTransform> m_MixingTransforms;
};

/// The time manager's current time (the fixed-step time while a fixed step runs); 0 without one.
double GetAnimationGlobalTime();
