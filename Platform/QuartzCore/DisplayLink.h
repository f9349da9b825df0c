// The display link of the stand-in: calls its target once per refresh of a screen that refreshes
// `maximum-frames-per-second` times a second (the device profile), or every n-th refresh as the
// frame interval or preferred frame rate ask, on the run loop it was added to. On the monotonic
// clock ticks are paced by real time; on the virtual clock the loop jumps from tick to tick.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/RuntimeMethods.h"

class CADisplayLink : public NSObject, private NSRunLoopTimedSource
{
public:
    using Target = std::function<void(CADisplayLink*)>;
    using SetPreferredFramesPerSecondMethod = void (*)(CADisplayLink* link, int64_t framesPerSecond);

    const char* ClassName() const override { return "CADisplayLink"; }
    bool RespondsToSelector(const char* name) const override;
    static bool InstancesRespondToSelector(const char* name);

    /// A new link (not yet added to a run loop) that calls `target` on each tick.
    static NSRef<CADisplayLink> DisplayLinkWithTarget(Target target);

    /// Starts ticking on `loop` in `mode`; the loop keeps the link alive until Invalidate().
    void AddToRunLoop(NSRunLoop& loop, const char* mode);
    /// Stops for good and lets go of the target (after the tick in progress, if any).
    void Invalidate();
    bool IsValid() const { return !m_Invalidated; }

    bool IsPaused() const { return m_Paused; }
    void SetPaused(bool paused);
    /// Refreshes per tick; values below 1 are ignored.
    int64_t FrameInterval() const { return m_FrameInterval; }
    void SetFrameInterval(int64_t interval);
    /// Present on systems 10.0 and newer, or once an implementation was installed; without one
    /// the call does nothing and answers false.
    bool SetPreferredFramesPerSecond(int64_t framesPerSecond);
    int64_t PreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    /// The built-in behaviour of SetPreferredFramesPerSecond (0: the screen's rate).
    void StorePreferredFramesPerSecond(int64_t framesPerSecond);

    /// Time of the current (last) tick on the loop's clock, the next one, and one refresh.
    double Timestamp() const { return m_Timestamp; }
    double TargetTimestamp() const { return m_Timestamp + m_Period; }
    double Duration() const;
    /// Ticks delivered by this link.
    uint64_t TickCount() const { return m_TickCount; }

    /// Called after every tick of every link (the application counts frames with it).
    static void SetTickObserver(std::function<void()> observer);

    static RuntimeMethodSlot<SetPreferredFramesPerSecondMethod>& SetPreferredFramesPerSecondSlot();

private:
    explicit CADisplayLink(Target target) : m_Target(std::move(target)) { UpdatePeriod(); }
    /// Seconds between ticks, from the screen's refresh rate and the interval or rate asked.
    void UpdatePeriod();
    double NextFireTime() const override;
    void Fire(double now) override;
    void RunLoopWillForget() override { Invalidate(); }
    void FinishInvalidate();

    Target m_Target;
    NSRunLoop* m_Loop = nullptr;
    bool m_Paused = false;
    bool m_Invalidated = false;
    bool m_Firing = false;
    bool m_HoldsLoopReference = false;
    int64_t m_FrameInterval = 1;
    int64_t m_PreferredFramesPerSecond = 0;
    double m_Period = 1.0 / 60;
    double m_NextFire = 0.0;
    double m_Timestamp = 0.0;
    uint64_t m_TickCount = 0;
};
