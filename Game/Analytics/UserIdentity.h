// UserIdentity: who sends the analytics events. Here the device's identifier rule (the platform's
// identifier when it is longer than 5 characters, else the installation's stored one), the user id
// and the fallback text; the session ids and the start-up messages come with the analytics work.
// Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Game/Services/DeviceIdCache.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class UserIdentity : public mr::Object
{
    MR_CLASS(UserIdentity, mr::Object)
public:
    // A platform identifier this long or shorter is no identifier.
    static constexpr int32_t kShortestPlatformId = 5;
    static constexpr std::u16string_view kFallbackText = u"unknown";

    mr::String userId;
    mr::String sessionId;
    mr::String fallbackText;
    mr::Ref<DeviceIdCache> deviceIdCache; // the device identifier, worked out once

    void ctor();
    // The platform's device identifier when longer than 5 characters, else the stored one.
    static mr::String DeviceUserId();
    mr::String GetUserId() { return userId ? userId : mr::String::Empty(); }
    void SetUserId(mr::String text) { userId = text; }
};
} // namespace Brelloq
