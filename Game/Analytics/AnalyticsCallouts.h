// AnalyticsCallouts: the two calls the event pipeline makes into the analytics behaviours: the
// usage milestone tracker's notification of a reported event (trigger, rule kind, event name) and
// the performance monitor's frame-rate report before each send. Those behaviours install their
// handlers; until one is installed its call is recorded (CallRecord) and does nothing else.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class AnalyticsCallouts : public mr::Object
{
    MR_CLASS(AnalyticsCallouts, mr::Object)
public:
    using MilestoneNotify = System::Action<int32_t, int32_t, mr::String>;
    using FrameRateReport = System::Action<>;

    struct Statics
    {
        mr::Ref<MilestoneNotify> milestoneNotify; // UsageMilestoneTracker::Notify
        mr::Ref<FrameRateReport> frameRateReport; // PerformanceMonitor::ReportFrameRate
    };
    MR_STATICS(Statics)
public:
    // Recorded as "UsageMilestoneTracker.Notify <trigger> <kind> <name>" without a handler.
    static void NotifyMilestone(int32_t trigger, int32_t ruleKind, mr::String name);
    // Recorded as "PerformanceMonitor.ReportFrameRate" without a handler.
    static void ReportFrameRate();
};
} // namespace Brelloq
