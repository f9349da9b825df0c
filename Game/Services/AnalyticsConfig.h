// AnalyticsConfig: the analytics configuration (keys, user id, build name). Here the least the
// start-up's last steps need: the build name and the user-id hand-over, recorded until the
// analytics client exists; the asset, its keys and the service check come with the analytics
// work. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class AnalyticsConfig : public mr::Object
{
    MR_CLASS(AnalyticsConfig, mr::Object)
public:
    struct Statics
    {
        mr::String buildName;
    };
    MR_STATICS(Statics)
public:
    static mr::String get_buildName() { return S().buildName; }
    static void set_buildName(mr::String value);
    // Taken only when not empty.
    static void SetUserId(mr::String userId);
};
} // namespace Brelloq
