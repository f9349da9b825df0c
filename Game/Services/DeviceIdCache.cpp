#include "Game/Services/DeviceIdCache.h"

#include "Game/Behaviours/DeviceIdProvider.h"
#include "Game/Services/AppServiceRoot.h"

namespace Brelloq
{
mr::String DeviceIdCache::GetId()
{
    if (!mr::String::IsNullOrEmpty(cachedId))
        return cachedId;
    // Without a configuration the identifier is worked out as when the anonymous switch is clear.
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::S().instance;
    if (!config || !config->anonymous)
    {
        cachedId = DeviceIdProvider::GetDeviceId();
        if (!cachedId)
            cachedId = mr::String::Empty();
    }
    return cachedId;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DeviceIdCache, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DeviceIdCache");
    MR_FIELD(c, cachedId, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetId, mr::Public);
}
