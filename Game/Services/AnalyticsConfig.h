// AnalyticsConfig: the analytics configuration asset, which AppServiceRoot loads from the resources
// on first use: the account keys, the build name (the prefix of forwarded log messages), the
// diagnostic switches and the anonymous switch (no device identifier is needed or made), and the
// start-up routine that checks the service. Here what the service root reads, the build name and
// the user-id hand-over of the start-up (recorded until the analytics client exists); the limits,
// statistics and the service check's work come with the analytics work. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class AnalyticsConfig : public OndrelEngine::ScriptableObject
{
    MR_CLASS(AnalyticsConfig, OndrelEngine::ScriptableObject)
public:
    static constexpr std::u16string_view kDefaultBuildName = u"brelloq";

    mr::String gameKey;
    mr::String secretKey;
    mr::String buildName;
    bool anonymous;
    bool debugLog;
    bool verboseLog;

    struct Statics
    {
        mr::String runBuildName; // the build name the start-up handed over
    };
    MR_STATICS(Statics)
public:
    void ctor();
    static mr::String get_RunBuildName() { return S().runBuildName; }
    static void SetBuildName(mr::String value);
    // Taken only when not empty.
    static void SetUserId(mr::String userId);
    // The start-up routine of the services: recorded as "AnalyticsConfig.StartServiceCheck".
    mr::Enumerator StartServiceCheck(bool first);
};
} // namespace Brelloq
