/*
 * Both overloads end in one helper, which fills the event's data, reads the area at that moment,
 * queues the event and then tells the milestone callouts about the same id. The value travels as a
 * pointer, so a missing value and a value of 0 stay different. No state is kept between calls.
 */
#include "Game/Analytics/EventReporter.h"

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Services/AppServiceRoot.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"

namespace Brelloq
{
namespace
{
void QueueDesign(mr::String eventId, const float* value)
{
    mr::Ref<EventData> data = mr::New<EventData>();
    EventReporter::Put(data, EventKeys::kEventId, eventId);
    EventReporter::Put(data, EventKeys::kArea, EventReporter::CurrentArea());
    // Null means no value was given; a pointer to 0.0 still writes the key.
    if (value)
        EventReporter::Put(data, EventKeys::kValue, mr::Box(*value));
    EventQueue::Enqueue(data, EventKind::Design);
    AnalyticsCallouts::NotifyMilestone(2, 0, eventId);
}
} // namespace

mr::String EventReporter::CurrentArea()
{
    // Without a configuration the scene's name is used.
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (config && !mr::String::IsNullOrEmpty(config->areaOverride))
        return config->areaOverride;
    return OndrelEngine::Application::GetActiveSceneName();
}

void EventReporter::ReportEvent(mr::String eventId)
{
    QueueDesign(eventId, nullptr);
}

void EventReporter::ReportEvent(mr::String eventId, float value)
{
    QueueDesign(eventId, &value);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EventReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventReporter");
    MR_CTOR(c, ctor);
    MR_METHOD_SIG(c, ReportEvent, mr::Public, void(mr::String));
    MR_METHOD_SIG(c, ReportEvent, mr::Public, void(mr::String, float));
    MR_STATIC_METHOD(c, CurrentArea, mr::Public);
}
