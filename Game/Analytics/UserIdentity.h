// UserIdentity: who sends the analytics events and in which run. The user id is the device's
// identifier (the platform's when longer than 5 characters, else the installation's stored one),
// taken on first request, unless the game owns the ids (the configuration's custom user id), in
// which case it stays empty until the game sets it. The session id is a new lower-case GUID per
// run, made on first use and again on every return from pause. It also builds the Message events
// that describe the start-up. Main thread.
#pragma once

#include <string_view>

#include "Game/Analytics/EventKeys.h"
#include "Game/Analytics/EventKind.h"
#include "Game/GameAssembly.h"
#include "Game/Services/DeviceIdCache.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class UserIdentity : public mr::Object
{
    MR_CLASS(UserIdentity, mr::Object)
public:
    using EventDataList = System::Collections::Generic::List<mr::Ref<EventData>>;
    // A platform identifier this long or shorter is no identifier.
    static constexpr int32_t kShortestPlatformId = 5;
    static constexpr std::u16string_view kFallbackText = u"unknown";
    static constexpr std::u16string_view kSdkVersionText = u"ondrel 2.3";
    // Between a message's text and its detail.
    static constexpr std::u16string_view kDetailSeparator = u" - ";
    static constexpr std::u16string_view kStartupPrefix = u"Analytics started: ";
    static constexpr std::u16string_view kStartupGreeting = u"Session begins";

    mr::String userId;
    mr::String sessionId;
    mr::String fallbackText;
    mr::Ref<DeviceIdCache> deviceIdCache; // the device identifier, worked out once

    void ctor();
    // The platform's device identifier when longer than 5 characters, else the stored one.
    static mr::String DeviceUserId();
    // userId when not empty; otherwise, unless the game owns the ids, the device id first.
    mr::String GetUserId();
    void SetUserId(mr::String text) { userId = text; }
    mr::String GetSessionId();
    // A new session id when text is null.
    void SetSessionId(mr::String text) { sessionId = text ? text : NewSessionId(); }
    // 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12.
    static mr::String NewSessionId();
    static mr::String SdkVersionText() { return mr::String::FromUtf16(kSdkVersionText.data(), kSdkVersionText.size()); }
    // A Message event's data (not queued): the level, text (with " - detail" when detail is not
    // empty) and the area.
    static mr::Ref<EventData> MessageEvent(MessageLevel level, mr::String text, mr::String detail);
    // The two Info events that describe the start-up, both with detail.
    mr::Ref<EventDataList> StartupMessages(mr::String detail);
};
} // namespace Brelloq
