/*
 * Drives a target callback at whole multiples of the screen's refresh period, as a timed source of
 * a run loop. The loop asks for the next fire time and calls the tick, which advances the schedule
 * before it runs the target. The refresh rate comes from the device profile, and a preferred rate
 * above 0 overrides the frame interval. Adding the link to a loop takes a reference that is given
 * back only once the link is invalidated and no target call is in progress.
 */
#include "Platform/QuartzCore/DisplayLink.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/UIKit/DeviceProfile.h"

namespace
{
std::function<void()> g_DisplayLinkTickObserver;

void BuiltInSetPreferredFramesPerSecond(CADisplayLink* link, int64_t framesPerSecond)
{
    link->StorePreferredFramesPerSecond(framesPerSecond);
}
} // namespace

RuntimeMethodSlot<CADisplayLink::SetPreferredFramesPerSecondMethod>& CADisplayLink::SetPreferredFramesPerSecondSlot()
{
    static RuntimeMethodSlot<SetPreferredFramesPerSecondMethod> slot("10.0", &BuiltInSetPreferredFramesPerSecond);
    return slot;
}

bool CADisplayLink::InstancesRespondToSelector(const char* name)
{
    // Only this selector depends on the method slot, so the answer can change when an
    // implementation is installed; the others are fixed.
    if (std::strcmp(name, "setPreferredFramesPerSecond:") == 0)
        return SetPreferredFramesPerSecondSlot().IsPresent();
    return std::strcmp(name, "setPaused:") == 0 || std::strcmp(name, "setFrameInterval:") == 0 || std::strcmp(name, "invalidate") == 0 ||
           std::strcmp(name, "addToRunLoop:forMode:") == 0;
}

bool CADisplayLink::RespondsToSelector(const char* name) const
{
    return InstancesRespondToSelector(name);
}

NSRef<CADisplayLink> CADisplayLink::DisplayLinkWithTarget(Target target)
{
    return NSRef<CADisplayLink>::Adopt(new CADisplayLink(std::move(target)));
}

void CADisplayLink::SetTickObserver(std::function<void()> observer)
{
    g_DisplayLinkTickObserver = std::move(observer);
}

double CADisplayLink::Duration() const
{
    return 1.0 / std::max(1, GetDeviceProfile().maximumFramesPerSecond);
}

void CADisplayLink::UpdatePeriod()
{
    const int64_t refresh = std::max(1, GetDeviceProfile().maximumFramesPerSecond);
    int64_t interval = m_FrameInterval;
    if (m_PreferredFramesPerSecond > 0)
    {
        // The nearest rate the screen can give: every n-th refresh.
        const int64_t rate = std::min(m_PreferredFramesPerSecond, refresh);
        // With 60 refreshes and 25 asked, 60 / 25 = 2.4 rounds to 2, giving 30 ticks a second.
        // Rates above the screen's were capped, so the interval is 1 for them.
        interval = std::max<int64_t>(1, std::llround(static_cast<double>(refresh) / static_cast<double>(rate)));
    }
    m_Period = static_cast<double>(interval) / static_cast<double>(refresh);
}

void CADisplayLink::AddToRunLoop(NSRunLoop& loop, const char* mode)
{
    // A link joins one loop once: a second call, or one after Invalidate(), changes nothing and
    // takes no further reference.
    if (m_Loop != nullptr || m_Invalidated)
        return;
    m_Loop = &loop;
    Retain();
    UpdatePeriod();
    m_NextFire = loop.Now() + m_Period;
    loop.AddTimedSource(this, mode);
}

void CADisplayLink::Invalidate()
{
    if (m_Invalidated)
        return;
    // Set before the loop is told, so a nested call through RunLoopWillForget() returns at once.
    m_Invalidated = true;
    if (m_Loop != nullptr)
    {
        m_Loop->RemoveTimedSource(this);
        m_Loop = nullptr;
        m_HoldsLoopReference = true;
    }
    // During a tick the target is still running: Fire() finishes once it returns.
    if (!m_Firing)
        FinishInvalidate();
}

void CADisplayLink::FinishInvalidate()
{
    // Destroys the callable and whatever it captured, which is why it must not happen while Fire()
    // is still inside it.
    m_Target = nullptr;
    if (m_HoldsLoopReference)
    {
        m_HoldsLoopReference = false;
        Release(); // may destroy the link: nothing may follow
    }
}

void CADisplayLink::SetPaused(bool paused)
{
    if (m_Paused == paused)
        return;
    m_Paused = paused;
    // After a long pause the next tick is the next refresh, not a burst of missed ones.
    if (!paused && m_Loop != nullptr)
    {
        const double now = m_Loop->Now();
        if (m_NextFire < now)
        {
            // Whole periods are added, so the tick phase is kept: next 1.0, period 0.1 and now
            // 1.25 give 1.3.
            m_NextFire += m_Period * std::ceil((now - m_NextFire) / m_Period);
        }
    }
}

void CADisplayLink::SetFrameInterval(int64_t interval)
{
    if (interval >= 1)
        m_FrameInterval = interval;
    UpdatePeriod();
}

bool CADisplayLink::SetPreferredFramesPerSecond(int64_t framesPerSecond)
{
    SetPreferredFramesPerSecondMethod method = SetPreferredFramesPerSecondSlot().Get();
    if (method == nullptr)
        return false;
    method(this, framesPerSecond);
    return true;
}

void CADisplayLink::StorePreferredFramesPerSecond(int64_t framesPerSecond)
{
    m_PreferredFramesPerSecond = framesPerSecond > 0 ? framesPerSecond : 0;
    UpdatePeriod();
}

double CADisplayLink::NextFireTime() const
{
    if (m_Paused || m_Invalidated || m_Loop == nullptr)
        return std::numeric_limits<double>::infinity();
    return m_NextFire;
}

void CADisplayLink::Fire(double now)
{
    const double period = m_Period;
    m_Timestamp = m_NextFire;
    m_NextFire += period;
    // Missed ticks are dropped, not replayed: due at 10.0 with period 0.1 and now 10.35, the next
    // is 10.4. The 1e-9 moves a next time equal to now one period on.
    if (m_NextFire <= now)
        m_NextFire += period * std::ceil((now - m_NextFire) / period + 1e-9);
    ++m_TickCount;
    // The run loop's reference keeps the link alive through the tick, even when the target
    // invalidates it and lets go of its own reference.
    m_Firing = true;
    if (m_Target)
        m_Target(this);
    m_Firing = false;
    if (g_DisplayLinkTickObserver)
        g_DisplayLinkTickObserver();
    if (m_Invalidated)
        FinishInvalidate(); // may destroy the link: nothing may follow
}
