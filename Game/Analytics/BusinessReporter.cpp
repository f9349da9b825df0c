/*
 * Builds one Business event from a purchase, queues it and then notifies the usage milestone. The
 * notification does not depend on the queue: it goes out even when Enqueue drops the event because
 * the queue is stopped.
 */
#include "Game/Analytics/BusinessReporter.h"

#include <string>

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/EventReporter.h"

namespace Brelloq
{
void BusinessReporter::ReportPurchase(mr::String item, mr::String currency, int32_t amount)
{
    mr::Ref<EventData> data = mr::New<EventData>();
    EventReporter::Put(data, EventKeys::kEventId, item);
    EventReporter::Put(data, EventKeys::kCurrency, currency);
    // The amount travels as text: 499 becomes "499", and a negative amount keeps its minus sign.
    EventReporter::Put(data, EventKeys::kAmount, mr::String::FromUtf8(std::to_string(amount).c_str()));
    EventReporter::Put(data, EventKeys::kArea, EventReporter::CurrentArea());
    EventQueue::Enqueue(data, EventKind::Business);
    AnalyticsCallouts::NotifyMilestone(2, 1, item);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::BusinessReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BusinessReporter");
    MR_CTOR(c, ctor);
    MR_METHOD(c, ReportPurchase, mr::Public);
}
