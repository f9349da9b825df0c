/*
 * Keeps a dynamic clock that follows real time frame by frame and a fixed clock that catches up
 * with it in equal steps, plus a copy of whichever is active. Update moves the dynamic clock once
 * per frame; StepFixedTime is then called until it returns false, which hands the active copy back
 * to the dynamic clock. Resets, scene loads and pause changes only raise flags or rebase the
 * times, and the next Update calls act on them. The settings are stored with the object, while the
 * clocks are run-time state.
 */
#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

namespace TimeManagerDetail
{
TimeManagerClock g_Clock = &GetTimeSinceStartup;

// Frames closer together than this still advance by it, so deltas never reach zero.
constexpr double kMinimumFrameAdvance = 0.00001;
// What a frame after a pause, reset or scene load advances, before the time scale.
constexpr double kFrameAfterPauseAdvance = 0.02;
// At or below this delta the inverse is reported as 1 instead of a huge or infinite number.
constexpr float kMinimumInverseDelta = 0.00001f;
constexpr double kExactScaleTolerance = 0.000001;

const bool kTimeManagerAttached = AttachClassImplementation(
    ClassType::TimeManager, ClassImplementation{&TimeManager::Produce, static_cast<int32_t>(sizeof(TimeManager)), nullptr, nullptr, nullptr});

double ReadClock()
{
    return g_Clock();
}
} // namespace TimeManagerDetail

// Null selects the engine clock again, and the returned clock lets a caller restore the earlier
// one. The stored start times are not rebased here, so a clock with another origin needs a
// ResetTime.
TimeManagerClock SetTimeManagerClock(TimeManagerClock clock)
{
    TimeManagerClock previous = TimeManagerDetail::g_Clock;
    TimeManagerDetail::g_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
    return previous;
}

TimeManagerClock GetTimeManagerClock()
{
    return TimeManagerDetail::g_Clock;
}

TimeManager::TimeManager(MemLabelId label) : GlobalGameManager(label)
{
    // Set before ResetTime, which divides by the fixed step.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime(IsWorldPlaying());
}

TimeManager::~TimeManager()
{
}

Object* TimeManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(TimeManager, label, 16)(label);
}

const TypeRecord* TimeManager::GetType() const
{
    return &ClassType::TimeManager;
}

// Restores the settings only; the clocks are rebased by ResetTime.
void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // NaN passes every comparison below unchanged, so it takes the reset value first.
    float& fixedTimestep = m_FixedTime.m_DeltaTime;
    if (std::isnan(fixedTimestep))
        fixedTimestep = kDefaultFixedTimestep;
    if (std::isnan(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (std::isnan(m_MaximumParticleTimestep))
        m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;

    // The fixed step is clamped first because both maximums are raised to it: with a step of 0.5,
    // a maximum of 0.3 becomes 0.5.
    fixedTimestep = std::clamp(fixedTimestep, kMinFixedTimestep, kMaxFixedTimestep);
    m_MaximumTimestep = std::max(m_MaximumTimestep, fixedTimestep);
    m_MaximumParticleTimestep = std::max(m_MaximumParticleTimestep, fixedTimestep);
    m_TimeScale = std::clamp(m_TimeScale, 0.0f, kMaxTimeScale);
    // The fixed record's derived values follow the repaired step (after-load computed them from
    // the stored one, which may have been 0 or NaN).
    m_FixedTime.m_SmoothDeltaTime = fixedTimestep;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixedTimestep;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return; // no references
    else
    {
        // A field missing from stored data keeps the value it had.
        transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_UnscaledTime = 0.0;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;
    if (playing)
    {
        m_DynamicTime.m_DeltaTime = static_cast<float>(TimeManagerDetail::kFrameAfterPauseAdvance);
        m_DynamicTime.m_UnscaledDeltaTime = static_cast<float>(TimeManagerDetail::kFrameAfterPauseAdvance);
        // The inverse of the 0.02 second first frame.
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_UnscaledTime = 0.0;
    m_FixedTime.m_UnscaledDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    // The active time is a copy, so it is taken after both clocks are set and must be taken again
    // whenever a clock moves.
    m_ActiveTime = m_DynamicTime;
    m_IsInFixedStep = false;
    // Together these flags make the first Update leave the game time at 0 and the second advance
    // it by 0.02 times the scale.
    m_SkipNextAdvance = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedStepPending = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One reading serves both bases, so game time and real time start from the same instant.
    const double now = TimeManagerDetail::ReadClock();
    m_ZeroTime = now;
    m_StartupTime = now;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = TimeManagerDetail::ReadClock();
    const double real = now - m_StartupTime;
    // Taken before the unscaled time is overwritten. Neither the maximum timestep nor the time
    // scale applies to it.
    m_DynamicTime.m_UnscaledDeltaTime = static_cast<float>(real - m_DynamicTime.m_UnscaledTime);
    m_DynamicTime.m_UnscaledTime = real;

    // The skipped frame still counts and moves the unscaled time, but the active copy is not
    // refreshed and the first-frame flag stays up for the next call.
    if (m_SkipNextAdvance)
    {
        m_SkipNextAdvance = false;
        return;
    }

    const double oldTime = m_DynamicTime.m_CurFrameTime;
    double newTime;
    if (m_FirstFrameAfterPause)
        newTime = oldTime + TimeManagerDetail::kFrameAfterPauseAdvance * m_TimeScale;
    else
    {
        // Real time since the last advance, since m_ZeroTime was placed so that the clock minus it
        // gave the game time then. The maximum caps this before scaling: 0.5 elapsed with a
        // maximum of 0.1 and a scale of 2 advances 0.2. At scale 1 the time is read straight from
        // the clock, so rounding does not add up over the frames.
        const double elapsed = (now - m_ZeroTime) - oldTime;
        if (elapsed > m_MaximumTimestep)
            newTime = oldTime + m_MaximumTimestep * m_TimeScale;
        else if (elapsed < TimeManagerDetail::kMinimumFrameAdvance)
            newTime = oldTime + TimeManagerDetail::kMinimumFrameAdvance * m_TimeScale;
        else if (std::fabs(m_TimeScale - 1.0) <= TimeManagerDetail::kExactScaleTolerance)
            newTime = now - m_ZeroTime;
        else
            newTime = oldTime + static_cast<float>(elapsed) * m_TimeScale;
    }

    const float delta = static_cast<float>(newTime - oldTime);
    m_DynamicTime.m_InvDeltaTime = delta > TimeManagerDetail::kMinimumInverseDelta ? 1.0f / delta : 1.0f;

    float& weight = m_DynamicTime.m_SmoothingWeight;
    // The weight climbs from 0 towards 1, so the blend starts at 1 and falls towards 0.2: the
    // first weight 0.2 gives 1, the second 0.36 gives about 0.56. Early frames thus are not
    // dragged down by the initial 0.
    weight = weight * 0.8f + 0.2f;
    const float blend = 0.2f / weight;
    m_DynamicTime.m_SmoothDeltaTime = delta * blend + m_DynamicTime.m_SmoothDeltaTime * (1.0f - blend);

    m_DynamicTime.m_LastFrameTime = oldTime;
    m_DynamicTime.m_CurFrameTime = newTime;
    m_DynamicTime.m_DeltaTime = delta;
    m_ActiveTime = m_DynamicTime;

    // The next frame measures real time from here, whatever the scale.
    m_ZeroTime = now - newTime;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // Smoothing restarts, so the next frame's blend is 1 and the made-up 0.02 frame drops out
        // of the average.
        weight = 0.0f;
    }
}

// True means one fixed step is to be run with the fixed clock active. The first step after a reset
// runs without advancing the clock. With a step of 0.02 and a dynamic time of 0.05, later calls
// step to 0.02 and 0.04, then return false because 0.06 lies ahead.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (next > m_DynamicTime.m_CurFrameTime)
    {
        if (!m_FirstFixedStepPending)
        {
            m_ActiveTime = m_DynamicTime;
            m_IsInFixedStep = false;
            return false;
        }
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    }
    else
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        if (!m_FirstFixedStepPending)
            m_FixedTime.m_CurFrameTime = next;
    }

    // A zero scale leaves the unscaled fixed clock where it is (no division by zero).
    if (m_TimeScale != 0.0f)
    {
        // The fixed clock's distance from the dynamic one is converted to real time: at scale 0.5,
        // a step 0.1 behind an unscaled time of 30 lands at 29.8.
        const double unscaled =
            m_DynamicTime.m_UnscaledTime + (m_FixedTime.m_CurFrameTime - m_DynamicTime.m_CurFrameTime) / m_TimeScale;
        m_FixedTime.m_UnscaledDeltaTime = static_cast<float>(unscaled - m_FixedTime.m_UnscaledTime);
        m_FixedTime.m_UnscaledTime = unscaled;
    }

    m_ActiveTime = m_FixedTime;
    m_IsInFixedStep = true;
    m_FirstFixedStepPending = false;
    return true;
}

// Same test as StepFixedTime, without moving a clock.
bool TimeManager::IsFixedStepDue() const
{
    return m_FirstFixedStepPending || m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime <= m_DynamicTime.m_CurFrameTime;
}

void TimeManager::DidLoadLevel()
{
    // Added to the current time this gives the time since the load: loaded at 12, it yields 3 at
    // 15.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_SkipNextAdvance = true;
    m_FirstFrameAfterPause = true;
}

// Pausing and resuming both raise the flag, so the next advance is the 0.02 step rather than the
// real time spent paused.
void TimeManager::DidChangePause(bool)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons and is rejected like any value out of range; the old scale stays.
    if (scale >= 0.0f && scale <= kMaxTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

// Reads the clock on each call, so unlike the frame times it moves on within a frame.
double TimeManager::GetRealtimeSinceStartup() const
{
    return TimeManagerDetail::ReadClock() - m_StartupTime;
}

TimeManager* GetTimeManager()
{
    return GetTimeManagerIfExists();
}

TimeManager* GetTimeManagerIfExists()
{
    GameManager* manager = GetGameManagerIfExists(kTimeManagerIndex);
    // The class is checked before the cast, so a slot holding another kind of manager gives null.
    return manager != nullptr && manager->IsDerivedFrom(&ClassType::TimeManager) ? static_cast<TimeManager*>(manager) : nullptr;
}

float GetTimeManagerCurTimeForWind()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? static_cast<float>(manager->GetCurTime()) : 0.0f;
}
