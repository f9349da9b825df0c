#include "Game/Analytics/MessageReporter.h"

#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/EventReporter.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void MessageReporter::Report(MessageLevel level, mr::String text)
{
    mr::Ref<EventData> data = mr::New<EventData>();
    EventReporter::Put(data, EventKeys::kSeverity, TextOf(MessageLevelName(level)));
    EventReporter::Put(data, EventKeys::kMessage, text);
    EventReporter::Put(data, EventKeys::kArea, EventReporter::CurrentArea());
    EventQueue::Enqueue(data, EventKind::Message);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MessageReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MessageReporter");
    MR_CTOR(c, ctor);
    MR_METHOD_SIG(c, Report, mr::Public, void(Brelloq::MessageLevel, mr::String));
    MR_METHOD_SIG(c, Report, mr::Public, void(mr::String, int32_t));
}
