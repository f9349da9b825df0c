#include "Game/Analytics/MessageReporter.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void MessageReporter::Report(mr::String text, int32_t level)
{
    CallRecord::Add(mr::String::Concat(mr::String::Format(u"MessageReporter.Report {0} "_ms, level), text ? text : u""_ms));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MessageReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MessageReporter");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Report, mr::Public);
}
