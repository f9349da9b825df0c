#include "Game/Services/AnalyticsConfig.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void AnalyticsConfig::set_buildName(mr::String value)
{
    S().buildName = value;
    CallRecord::Add(mr::String::Concat(u"AnalyticsConfig.buildName "_ms, value ? value : u""_ms));
}

void AnalyticsConfig::SetUserId(mr::String userId)
{
    if (mr::String::IsNullOrEmpty(userId))
        return;
    CallRecord::Add(u"AnalyticsConfig.SetUserId"_ms);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnalyticsConfig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsConfig");
    MR_STATIC_FIELD(c, buildName, mr::Private);
    MR_PROPERTY(c, buildName);
    MR_STATIC_METHOD(c, SetUserId, mr::Public);
}
