// PerformanceMonitor: measures frames per second and the time between reports and turns them
// into analytics Design events: the session time at start and at quit, the average frame rate
// when the event queue sends, and low frame rates on its own routine. Its switches are the
// analytics manager's. A frame without a report allocates nothing. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class PerformanceMonitor : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PerformanceMonitor, OndrelEngine::MonoBehaviour)
public:
    static constexpr std::u16string_view kSessionTimeEvent = u"Performance:SessionTime";
    static constexpr std::u16string_view kFrameRateEvent = u"Performance:FrameRate";
    static constexpr std::u16string_view kLowFrameRateEvent = u"Performance:LowFrameRate";

    float lastSessionMark;  // seconds of game time
    int32_t lowRateFrames;  // frames counted for the low-rate check
    float lastLowRateCheck; // seconds of game time

    struct Statics
    {
        int32_t frameCount;   // frames counted for the average rate
        float lastRateReport; // seconds of game time
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    // The second session-time report: the time since the last one when the application quits.
    void OnApplicationQuit() { SessionTimeStep(OndrelEngine::Time::get_time()); }

    // The average frame rate since the last report, when more than a second has passed; the
    // event queue calls it when it sends.
    static void ReportFrameRate() { ReportFrameRateAt(OndrelEngine::Time::get_time()); }
    static void ReportFrameRateAt(float now);
    // The session time since the last mark, then the mark becomes now.
    void SessionTimeStep(float now);
    // One low-rate measurement when a full second has passed since the last.
    void LowRateCheckAt(float now);
    mr::Enumerator LowRateRoutine();
};
} // namespace Brelloq
