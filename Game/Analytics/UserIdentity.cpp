/*
 * Supplies the user id and the session id, both made lazily and then kept, and builds the data of
 * Message events. Message data is returned to the caller and not queued here.
 */
#include "Game/Analytics/UserIdentity.h"

#include "Game/Analytics/EventReporter.h"
#include "Game/Behaviours/DeviceIdProvider.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"

namespace Brelloq
{
void UserIdentity::ctor()
{
    Base::ctor();
    // The session id is not set here; GetSessionId tests for null and makes it on first use.
    userId = mr::String::Empty();
    fallbackText = TextOf(kFallbackText);
    deviceIdCache = mr::New<DeviceIdCache>();
}

mr::String UserIdentity::DeviceUserId()
{
    mr::String platform = OndrelEngine::SystemInfo::get_deviceUniqueIdentifier();
    // A five-character identifier is refused and one of six is accepted; null also falls through
    // to the stored id.
    if (platform && platform.get_Length() > kShortestPlatformId)
        return platform;
    return DeviceIdProvider::StoredId();
}

mr::String UserIdentity::GetUserId()
{
    if (!mr::String::IsNullOrEmpty(userId))
        return userId;
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    // Without a configuration the device id is used as well. Once taken it is kept, so a
    // configuration that arrives later with custom ids does not clear it; only SetUserId replaces
    // it.
    if (!config || !config->customUserId)
    {
        mr::String device = DeviceUserId();
        userId = device ? device : mr::String::Empty();
    }
    return userId ? userId : mr::String::Empty();
}

mr::String UserIdentity::GetSessionId()
{
    // Only null leads to a new id. SetSessionId turns null into a new id itself, so after either
    // call the value stays until the next SetSessionId.
    if (!sessionId)
        sessionId = NewSessionId();
    return sessionId;
}

mr::String UserIdentity::NewSessionId()
{
    return System::Guid::ToString(System::Guid::NewGuid()).ToLowerInvariant();
}

mr::Ref<EventData> UserIdentity::MessageEvent(MessageLevel level, mr::String text, mr::String detail)
{
    mr::String message = text ? text : mr::String::Empty();
    // Text "Load" with detail "slow" gives "Load - slow"; a null or empty detail adds no
    // separator.
    if (!mr::String::IsNullOrEmpty(detail))
        message = mr::String::Concat(message, TextOf(kDetailSeparator), detail);
    mr::Ref<EventData> data = mr::New<EventData>();
    EventReporter::Put(data, EventKeys::kSeverity, TextOf(MessageLevelName(level)));
    EventReporter::Put(data, EventKeys::kMessage, message);
    // The area is the one current when the data is built, not when the event is sent.
    EventReporter::Put(data, EventKeys::kArea, EventReporter::CurrentArea());
    return data;
}

mr::Ref<UserIdentity::EventDataList> UserIdentity::StartupMessages(mr::String detail)
{
    mr::Ref<EventDataList> events = mr::New<EventDataList>();
    // The version message is added before the greeting, and callers receive the two in that order.
    // Each call builds a new list.
    events->Add(MessageEvent(MessageLevel::Info, mr::String::Concat(TextOf(kStartupPrefix), AnalyticsConfig::get_sdkVersion()), detail));
    events->Add(MessageEvent(MessageLevel::Info, TextOf(kStartupGreeting), detail));
    return events;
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
    MR_METHOD(c, GetSessionId, mr::Public);
    MR_METHOD(c, SetSessionId, mr::Public);
    MR_STATIC_METHOD(c, NewSessionId, mr::Public);
    MR_STATIC_METHOD(c, SdkVersionText, mr::Public);
    MR_STATIC_METHOD(c, MessageEvent, mr::Public);
    MR_METHOD(c, StartupMessages, mr::Public);
}
