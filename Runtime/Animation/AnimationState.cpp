/*
 * Plays one clip along the global clock. UpdateAnimationState turns elapsed time into a step,
 * moves the unbounded double m_Time and its wrapped float image m_WrappedTime, fires clip events
 * on the way, then lets UpdateAutoStop and UpdateFading change the weight and perhaps stop the
 * state. The setters keep the derived values in step: the wrapped time, the stop time and the
 * trust placed in the event index. Work left to the owner, such as rebinding curves or sorting
 * layers, is only marked in m_DirtyMask.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace AnimationStateDetail
{
constexpr float kStateInfinity = std::numeric_limits<float>::infinity();

// Zero has a sign of its own, so SetSpeed sees a change of direction when going from 0 to 1 as
// well as from 1 to -1.
int StateSign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// The remainder of x over a positive length, towards minus infinity (x - L floor(x / L)).
double FlooredMod(double x, double length)
{
    // std::fmod would keep the sign of x. Here x = -0.25 with length 2 gives -0.25 - 2 * (-1) =
    // 1.75, so a loop played backwards past its start lands near its end. The length must not be
    // 0; callers test it first.
    return x - length * std::floor(x / length);
}
} // namespace AnimationStateDetail

using AnimationStateDetail::FlooredMod;
using AnimationStateDetail::StateSign;
using AnimationStateDetail::kStateInfinity;

double GetAnimationGlobalTime()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

AnimationState::AnimationState() : m_ClipListNode(this), m_Name(kMemAnimation), m_ParentName(kMemAnimation), m_MixingTransforms(kMemAnimation)
{
}

AnimationState::~AnimationState()
{
    // The clip's list links to this node, so it has to be unlinked before the record's memory
    // goes.
    m_ClipListNode.RemoveFromList();
    FreeCurves();
    // Scripts that still hold the wrapper meet a null native record ("GetRef").
    if (ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve())
        Scripting::SetCachedNativePtr(wrapper, nullptr);
    // Released last, because Resolve above still needs the handle to reach the wrapper.
    m_ScriptingObject.Release();
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime)
{
    m_Name = name;
    m_Clip = clip;
    m_Time = 0.0;
    m_WrappedTime = 0.0f;
    m_Weight = 0.0f;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    m_AutoStopFadeLength = 0.0f;
    m_EventIndex = -1;
    m_BlendMode = kBlend;
    m_FadeSpeed = 0.0f;
    m_FadeTarget = 0.0f;
    // Read before the flags are rebuilt. That rebuild keeps kOwnsCurves, since FreeCurves frees
    // only an array marked with it.
    const bool hasEvents = clip != nullptr && !clip->GetEvents().empty();
    // Bits 11-15 carry no meaning and stay as they were.
    m_Flags = static_cast<uint16_t>((m_Flags & 0xF800u) | (m_Flags & kOwnsCurves));
    SetFlag(kHasEvents, hasEvents);
    SetFlag(kIsClone, isClone);
    // Marks the -1 stored above as a placeholder rather than a usable index.
    SetEventIndexState(kEventIndexSearch);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_RangeStart = range.first;
        m_RangeStop = range.second;
        clip->GetAnimationStateList().push_back(m_ClipListNode);
    }
    else
    {
        m_ClipListNode.RemoveFromList();
    }
    // Must follow the range: this wraps the time and derives m_StopAtTime from range, speed and
    // mode. A range of 0 to 2 at speed 1 under kWrapClamp gives a stop time of 2.
    SetWrapMode(wrapMode);
    m_WrappedTime = WrapTime(0.0f);
    m_DirtyMask = kRebindCurves | kResortStates;
}

float AnimationState::WrapTime(float start, float stop, int32_t wrapMode, float t)
{
    // The test is half open, so t == stop goes on to the switch: a loop maps it to start, while
    // clamping and ping-pong give stop.
    if (start <= t && t < stop)
        return t;
    const float v = t < start ? start : stop;
    const float length = stop - start;
    switch (wrapMode)
    {
        case kWrapClamp:
        case kWrapClampForever:
            return v;
        case kWrapLoop:
            // A range of length 0 has no cycle to repeat: the time stays at its start.
            if (!(length > 0.0f))
                return start;
            // For a range of 1 to 3, t = 7.5 gives 6.5 - 2 * 3 = 0.5 and so 1.5. A time before the
            // start works too: t = 0 gives -1 - 2 * (-1) = 1 and so 2.
            return start + ((t - start) - length * std::floor((t - start) / length));
        case kWrapPingPong:
        {
            if (!(length > 0.0f))
                return start;
            // One full swing lasts two lengths, and u runs from -length to length across it. For a
            // range of 0 to 2, t = 3 gives u = 1 and the result 1 on the way back; t = 5 gives u =
            // -1 and again 1, now on the way forward.
            const float u = (t - start) - 2.0f * length * std::floor((t - start) / (2.0f * length)) - length;
            return start + (length - std::fabs(u));
        }
        default:
            // The default mode, like an unknown one, passes the time through even when it lies
            // outside the range.
            return t;
    }
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(static_cast<float>(t));
    // The time jumped, so the old index may name the wrong event. Nothing between the old and the
    // new time is fired here.
    SetEventIndexState(kEventIndexSearch);
}

float AnimationState::GetNormalizedTime() const
{
    if (m_RangeStop == m_RangeStart)
        return 0.0f;
    // m_Time is not wrapped, so the result can exceed 1: a loop over 0 to 2 at time 5 reports 2.5.
    return static_cast<float>(m_Time / static_cast<double>(m_RangeStop));
}

void AnimationState::SetNormalizedTime(float value)
{
    if (m_RangeStop == m_RangeStart)
        SetTime(m_RangeStart);
    else
        SetTime(m_RangeStop * value);
}

// Only the default and clamp modes end by themselves; the others get an infinity in the direction
// of play. The result depends on range, speed and wrap mode, so a setter for one of these has to
// call this. Speed 0 counts as forward.
void AnimationState::UpdateStopAtTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapClamp)
        m_StopAtTime = m_Speed >= 0.0f ? m_RangeStop : m_RangeStart;
    else
        m_StopAtTime = m_Speed >= 0.0f ? kStateInfinity : -kStateInfinity;
}

void AnimationState::SetSpeed(float speed)
{
    if (GetEventIndexState() == kEventIndexPaused && speed != 0.0f)
    {
        // The time stopped exactly on an event: step past it in the new direction so that it does
        // not fire again.
        int direction = StateSign(speed);
        const double length = static_cast<double>(m_RangeStop) - m_RangeStart;
        if (m_WrapMode == kWrapPingPong && length > 0.0)
        {
            // Odd ping-pong cycles run through the clip backwards, so the step in the event list
            // flips. With a range of 0 to 2 and m_Time = 3, floor(1.5) = 1 is odd, and a positive
            // speed lowers the index.
            const double cycle = std::floor((m_Time - m_RangeStart) / length);
            // fabs is needed because fmod keeps the sign: cycle -1 would give -1 and not be
            // recognised as odd.
            if (std::fmod(std::fabs(cycle), 2.0) == 1.0)
                direction = -direction;
        }
        SetEventIndexState(kEventIndexValid);
        m_EventIndex += direction > 0 ? 1 : -1;
    }
    else if (StateSign(m_Speed) != StateSign(speed))
    {
        // Another direction means another next event. A change from 1 to 2 keeps the index.
        SetEventIndexState(kEventIndexSearch);
    }
    m_Speed = speed;
    // The synced speed is what drives the step in UpdateAnimationState, so a synchronised value
    // has to be set again after this call.
    m_SyncedSpeed = speed;
    UpdateStopAtTime();
}

void AnimationState::SetWrapMode(int32_t mode)
{
    // The mode is stored unchecked; for an unknown one, UpdateAnimationState logs an error on each
    // step that is not 0.
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time));
    UpdateStopAtTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Without the new clock value the next update would take the whole disabled period as one
    // step: disabled at 10 and enabled at 15, the clip would jump by 5 seconds at speed 1. A state
    // already enabled keeps its clock.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = GetAnimationGlobalTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared below, so stopping a state that is already disabled does
    // not mark it for deletion.
    if (IsEnabled() && HasFlag(kAutoCleanup))
        SetFlag(kDeleteNow, true);
    SetFlag(kEnabled | kFading | kStopWhenFaded, false);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    SetEventIndexState(kEventIndexSearch);
}

void AnimationState::SetLayer(int32_t layer)
{
    if (layer != m_Layer)
        m_DirtyMask |= kResortStates;
    m_Layer = layer;
}

void AnimationState::SetRange(float start, float stop)
{
    m_RangeStart = start;
    m_RangeStop = stop;
    UpdateStopAtTime();
}

void AnimationState::ClearClip()
{
    m_Clip = nullptr;
    // Cleared together with the clip, so that updates no longer try to fire events.
    SetFlag(kHasEvents, false);
    m_ClipListNode.RemoveFromList();
}

void AnimationState::SetupFade(float target, float length, bool stopWhenFaded)
{
    // The rate is weight per second: from 0.25 to 1 in 0.5 seconds gives 1.5. For lengths up to
    // 0.001 the difference is scaled instead, here to 75000, which passes the target within any
    // ordinary frame and avoids a division by 0.
    const float rate = static_cast<double>(length) > 0.001 ? (target - m_Weight) / length : (target - m_Weight) * kImmediateFadeSpeed;
    // A running fade towards the same target that is already faster keeps its speed. A fade
    // that starts while another runs continues from the current weight either way.
    const bool sameTarget = HasFlag(kFading) && std::fabs(m_FadeTarget - target) <= 0.0001f;
    if (!(sameTarget && std::fabs(m_FadeSpeed) > std::fabs(rate)))
        m_FadeSpeed = rate;
    // A weight already at its target gives a rate of 0, and such a fade would never pass the
    // target and complete. The large positive speed pushes the weight over it, so the next
    // positive step ends the fade and a requested stop still happens.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = kImmediateFadeSpeed;
    m_FadeTarget = target;
    // UpdateAutoStop sets this flag again after its own call; a fade started by anyone else must
    // not count as the automatic one.
    SetFlag(kAutoFadeStarted, false);
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    // Ends a running fade, or the next update would pull the weight away again.
    SetFlag(kFading | kAutoFadeStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Returns true only when the finished fade also stopped the state, not merely when the fade is
// complete.
bool AnimationState::UpdateFading(bool immediate, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    // The comparisons are strict: a weight that lands exactly on the target completes at the next
    // step that carries it past.
    const bool complete = immediate || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!complete)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kAutoFadeStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Stop rewinds the wrapped time, so the value is kept first for BeginFinalSample.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateAutoStop(float dt)
{
    // Once the automatic fade runs it must not be set up again each frame, which would restart it
    // from the current weight.
    if (!HasFlag(kAutoFadeStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapClamp))
    {
        // The fade begins its own length before the end. Forward with stop time 2, fade length 0.5
        // and time 1.6, the overshoot is 1.6 - 1.5 = 0.1; backwards with stop time 0 and time 0.4
        // it is 0.5 - 0.4 = 0.1.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (static_cast<double>(m_StopAtTime) - m_AutoStopFadeLength)
                                                 : (static_cast<double>(m_StopAtTime) + m_AutoStopFadeLength) - m_Time;
        const float over = static_cast<float>(overshoot);
        if (over > 0.0f)
        {
            SetupFade(0.0f, m_AutoStopFadeLength, true);
            // Has to follow SetupFade, which clears the flag.
            SetFlag(kAutoFadeStarted, true);
            // A fade length of 0 completes at once, which stops the state within this call.
            const bool stopped = UpdateFading(m_AutoStopFadeLength == 0.0f, over);
            // The fade advances by the overshoot and by the whole frame time in this update.
            if (HasFlag(kFading))
                return UpdateFading(false, dt);
            return stopped;
        }
    }
    return HasFlag(kFading) ? UpdateFading(false, dt) : false;
}

// The order matters. m_Time moves first, events fire while m_WrappedTime still holds the old
// position, the new position is stored after that, and fades come last so that they see the new
// time.
bool AnimationState::UpdateAnimationState(Animation& owner, double globalTime)
{
    // Subtracted in double and narrowed afterwards, so a large global time does not cost the small
    // step its precision.
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = dt * m_SyncedSpeed;
    if (step != 0.0f)
    {
        const double timeBefore = m_Time;
        m_Time += step;
        const float old = m_WrappedTime;
        float next = old + step;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_RangeStart;
        const float stop = m_RangeStop;
        const float length = stop - start;
        const bool events = HasFlag(kHasEvents);
        switch (m_WrapMode)
        {
            case kWrapDefault:
                if (events)
                    FireStateEvents(*this, forward, owner, next, start, start, false);
                break;
            case kWrapClamp:
            case kWrapClampForever:
                // Derived from m_Time, which runs on past the ends. A state that ran 3 seconds
                // beyond the stop therefore holds its end position for 3 seconds after its speed
                // turns from 1 to -1.
                next = m_Time < start ? start : (m_Time > stop ? stop : static_cast<float>(m_Time));
                if (events)
                    FireStateEvents(*this, forward, owner, static_cast<float>(m_Time), start, start, false);
                break;
            case kWrapLoop:
                if (next >= stop)
                {
                    next = length > 0.0f ? static_cast<float>(start + FlooredMod(m_Time - start, length)) : start;
                    if (events)
                    {
                        // The unwrapped time at which the cycle just left began. With a range of 0
                        // to 2 and a step from 1.9 to 2.2, next is 0.2 and the anchor 2.2 - 0.2 -
                        // 2 = 0; the new cycle then starts at 0 + 2 = 2.
                        const double anchor = m_Time - (next - start) - length;
                        // The step is split at the wrap point: first the rest of the old cycle,
                        // then the new one from its first event. A false result drops the second
                        // part.
                        if (FireStateEvents(*this, forward, owner, stop, start, anchor, false))
                        {
                            m_EventIndex = 0;
                            SetEventIndexState(kEventIndexValid);
                            FireStateEvents(*this, forward, owner, next, start, anchor + length, false);
                        }
                    }
                }
                else if (next >= start)
                {
                    if (events)
                        FireStateEvents(*this, forward, owner, next, start, m_Time - (next - start), false);
                }
                else
                {
                    next = length > 0.0f ? static_cast<float>(start + FlooredMod(m_Time - start, length)) : start;
                    if (events)
                    {
                        // Going backwards from 0.1 to -0.2 in a range of 0 to 2, next is 1.8 and
                        // the anchor -0.2 + 0.2 = 0, the moment of the wrap. The cycle entered
                        // begins one length earlier, at -2.
                        const double anchor = m_Time + (stop - next);
                        if (FireStateEvents(*this, forward, owner, start, start, anchor, false))
                        {
                            // A cycle entered backwards starts at its last event; an empty list
                            // gives -1.
                            m_EventIndex = m_Clip != nullptr ? static_cast<int32_t>(m_Clip->GetEvents().size()) - 1 : -1;
                            SetEventIndexState(kEventIndexValid);
                            FireStateEvents(*this, forward, owner, next, start, anchor - length, false);
                        }
                    }
                }
                break;
            case kWrapPingPong:
            {
                next = WrapTime(static_cast<float>(m_Time));
                if (!events)
                    break;
                // A range without length would divide by 0 below; 1.0 stands in to keep the cycle
                // numbers finite.
                const double cycleLength = length > 0.0f ? length : 1.0;
                const double oldCycle = std::floor((timeBefore - start) / cycleLength);
                const double newCycle = std::floor((m_Time - start) / cycleLength);
                const bool oddCycle = std::fmod(std::fabs(newCycle), 2.0) == 1.0;
                // Direction within the clip, not of the clock: in an odd cycle, forward time moves
                // backwards through the clip.
                const bool clipForward = oddCycle ? !forward : forward;
                const int32_t count = m_Clip != nullptr ? static_cast<int32_t>(m_Clip->GetEvents().size()) : 0;
                if (oldCycle == newCycle)
                {
                    FireStateEvents(*this, clipForward, owner, next, start, m_Time - (next - start), false);
                }
                else if (!clipForward)
                {
                    // The moment of the turn at the stop. In a range of 0 to 2, a step from 1.9 to
                    // 2.2 folds to next = 1.8, and the anchor is 2.2 - 0.2 = 2.
                    const double anchor = m_SyncedSpeed >= 0.0f ? m_Time - (stop - next) : m_Time + (stop - next);
                    if (FireStateEvents(*this, true, owner, stop, stop, anchor, m_SyncedSpeed < 0.0f))
                    {
                        // An event exactly at the stop belongs to the leg towards the turn. The
                        // way back starts one event earlier, so that it is not met twice.
                        const bool lastAtStop = count > 0 && m_Clip->GetEvents()[count - 1].time == stop;
                        m_EventIndex = lastAtStop ? count - 2 : count - 1;
                        SetEventIndexState(kEventIndexValid);
                        FireStateEvents(*this, false, owner, next, start, anchor, m_SyncedSpeed >= 0.0f);
                    }
                }
                else
                {
                    // The turn at the start, mirrored: from 3.9 to 4.2 in a range of 0 to 2, next
                    // is 0.2 and the anchor 4.
                    const double anchor = m_SyncedSpeed >= 0.0f ? m_Time - (next - start) : m_Time + (next - start);
                    if (FireStateEvents(*this, false, owner, start, start, anchor, m_SyncedSpeed >= 0.0f))
                    {
                        const bool firstAtStart = count > 0 && m_Clip->GetEvents()[0].time == start;
                        m_EventIndex = firstAtStart ? 1 : 0;
                        SetEventIndexState(kEventIndexValid);
                        FireStateEvents(*this, true, owner, next, stop, anchor, m_SyncedSpeed < 0.0f);
                    }
                }
                break;
            }
            default:
                ErrorString("Unknown wrapMode");
                break;
        }
        // An event handler that set the time keeps its time.
        if (m_WrappedTime == old)
            m_WrappedTime = next;
    }
    // Also runs when the step is 0: fades use the elapsed time, not the speed, so a state held at
    // speed 0 still fades.
    return UpdateAutoStop(dt);
}

// Must be paired with EndFinalSample. The swap puts the stop position in place and parks the
// rewound one, and the second swap brings it back. A second call in between would overwrite the
// saved weight with the tiny sample weight.
void AnimationState::BeginFinalSample()
{
    m_SavedWeight = m_Weight;
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = kFinalSampleWeight;
    // Set directly, because SetEnabled would also restart the clock.
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

// With a count of 0 or a failed allocation there is no array and the state owns nothing: GetCurve
// then returns null, but SetCurve must not be called.
void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    if (count != 0)
    {
        m_Curves = static_cast<const void**>(ONDREL_MALLOC(kMemAnimation, count * sizeof(void*)));
        if (m_Curves != nullptr)
        {
            for (size_t i = 0; i < count; ++i)
                m_Curves[i] = nullptr;
        }
    }
    SetFlag(kOwnsCurves, m_Curves != nullptr);
}

void AnimationState::FreeCurves()
{
    if (HasFlag(kOwnsCurves) && m_Curves != nullptr)
        ONDREL_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

// FreeCurves leaves kOwnsCurves off, so only the owner frees the array. The borrowed pointer is
// good until the owner frees or reallocates it and must then be shared again. The source must be
// another state, as sharing from itself would drop the array.
void AnimationState::ShareCurvesFrom(const AnimationState& source)
{
    FreeCurves();
    m_Curves = source.m_Curves;
}

bool AnimationState::AffectsTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    const int32_t id = transform.GetInstanceID();
    for (const MixingTransform& mixing : m_MixingTransforms)
    {
        if (mixing.transformID == id)
            return true;
        if (!mixing.recursive)
            continue;
        // With a recursive entry for a shoulder, a hand below it is reached by climbing hand,
        // elbow, shoulder. The climb ends at the root, whose parent is null.
        for (Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        {
            if (ancestor->GetInstanceID() == mixing.transformID)
                return true;
        }
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Removing first keeps at most one entry per transform and lets a repeated call change the
    // recursive setting.
    RemoveMixingTransform(transform);
    m_MixingTransforms.push_back(MixingTransform{transform.GetInstanceID(), recursive});
    m_DirtyMask |= kRebindCurves;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    const int32_t id = transform.GetInstanceID();
    for (size_t i = 0; i < m_MixingTransforms.size(); ++i)
    {
        if (m_MixingTransforms[i].transformID == id)
        {
            m_MixingTransforms.erase(m_MixingTransforms.begin() + i);
            m_DirtyMask |= kRebindCurves;
            // One match is enough, as AddMixingTransform keeps entries unique. Without a match the
            // dirty mask stays untouched.
            return;
        }
    }
}
