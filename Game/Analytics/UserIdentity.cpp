#include "Game/Analytics/UserIdentity.h"

#include "Game/Behaviours/DeviceIdProvider.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

namespace Brelloq
{
void UserIdentity::ctor()
{
    Base::ctor();
    userId = mr::String::Empty();
    fallbackText = TextOf(kFallbackText);
    deviceIdCache = mr::New<DeviceIdCache>();
}

mr::String UserIdentity::DeviceUserId()
{
    mr::String platform = OndrelEngine::SystemInfo::get_deviceUniqueIdentifier();
    if (platform && platform.get_Length() > kShortestPlatformId)
        return platform;
    return DeviceIdProvider::StoredId();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UserIdentity, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UserIdentity");
    MR_FIELD(c, userId, mr::Private);
    MR_FIELD(c, sessionId, mr::Private);
    MR_FIELD(c, fallbackText, mr::Private);
    MR_FIELD(c, deviceIdCache, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, DeviceUserId, mr::Public);
    MR_METHOD(c, GetUserId, mr::Public);
    MR_METHOD(c, SetUserId, mr::Public);
}
