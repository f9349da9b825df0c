#include "Game/Services/AnalyticsConfig.h"

#include "Game/Util/CallRecord.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void AnalyticsConfig::ctor()
{
    Base::ctor();
    gameKey = mr::String::Empty();
    secretKey = mr::String::Empty();
    buildName = TextOf(kDefaultBuildName);
    anonymous = true;
    debugLog = true;
    verboseLog = false;
}

void AnalyticsConfig::SetBuildName(mr::String value)
{
    S().runBuildName = value;
    CallRecord::Add(mr::String::Concat(u"AnalyticsConfig.buildName "_ms, value ? value : u""_ms));
}

void AnalyticsConfig::SetUserId(mr::String userId)
{
    if (mr::String::IsNullOrEmpty(userId))
        return;
    CallRecord::Add(u"AnalyticsConfig.SetUserId"_ms);
}

mr::Enumerator AnalyticsConfig::StartServiceCheck(bool first)
{
    CallRecord::Add(first ? u"AnalyticsConfig.StartServiceCheck true"_ms : u"AnalyticsConfig.StartServiceCheck false"_ms);
    co_return;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnalyticsConfig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsConfig");
    MR_FIELD(c, gameKey, mr::Public);
    MR_FIELD(c, secretKey, mr::Public);
    MR_FIELD(c, buildName, mr::Public);
    MR_FIELD(c, anonymous, mr::Public);
    MR_FIELD(c, debugLog, mr::Public);
    MR_FIELD(c, verboseLog, mr::Public);
    MR_STATIC_FIELD(c, runBuildName, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, get_RunBuildName, mr::Public);
    MR_STATIC_METHOD(c, SetBuildName, mr::Public);
    MR_STATIC_METHOD(c, SetUserId, mr::Public);
    MR_METHOD(c, StartServiceCheck, mr::Public);
}
