/*
 * Forwards two analytics calls to handlers kept in static slots, or adds a line to CallRecord
 * while a slot is empty. Each method first copies its slot into a local reference, so a handler
 * that replaces the slot while it runs does not disturb the call under way.
 */
#include "Game/Analytics/AnalyticsCallouts.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void AnalyticsCallouts::NotifyMilestone(int32_t trigger, int32_t ruleKind, mr::String name)
{
    if (mr::Ref<MilestoneNotify> handler = S().milestoneNotify)
    {
        handler->Invoke(trigger, ruleKind, name);
        return;
    }
    // A null name is written as empty text: trigger 2, kind 1 and no name give
    // "UsageMilestoneTracker.Notify 2 1 ".
    CallRecord::Add(mr::String::Concat(mr::String::Format(u"UsageMilestoneTracker.Notify {0} {1} "_ms, mr::Box(trigger), mr::Box(ruleKind)),
        name ? name : mr::String::Empty()));
}

void AnalyticsCallouts::ReportFrameRate()
{
    if (mr::Ref<FrameRateReport> handler = S().frameRateReport)
    {
        handler->Invoke();
        return;
    }
    CallRecord::Add(u"PerformanceMonitor.ReportFrameRate");
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnalyticsCallouts, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsCallouts");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, milestoneNotify, mr::Public);
    MR_STATIC_FIELD(c, frameRateReport, mr::Public);
    MR_STATIC_METHOD(c, NotifyMilestone, mr::Public);
    MR_STATIC_METHOD(c, ReportFrameRate, mr::Public);
}
