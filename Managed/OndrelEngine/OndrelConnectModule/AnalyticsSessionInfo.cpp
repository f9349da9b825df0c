// The descriptions of the analytics session notice and the remote-settings notice.
#include "Managed/OndrelEngine/OndrelConnectModule/AnalyticsSessionInfo.h"

// Describes two notice classes to the managed runtime, along with the session state enum and the
// handler delegates, giving each its assembly, namespace and name. Both classes have the same
// shape: a private static listener field, a public add and remove pair, and an internal method for
// raising the notice.
MR_DESCRIBE_ENUM(OndrelEngine::Analytics::AnalyticsSessionState, c)
{
    using S = OndrelEngine::Analytics::AnalyticsSessionState;
    c.Name(OndrelEngine::kOndrelConnectModuleAssembly, "OndrelEngine.Analytics", "AnalyticsSessionState");
    // Each value is registered under its name as text, with the number taken from the enum itself,
    // so renumbering the enum needs no change here, but renaming a member does.
    c.Value("kSessionStopped", S::kSessionStopped).Value("kSessionStarted", S::kSessionStarted);
    c.Value("kSessionPaused", S::kSessionPaused).Value("kSessionResumed", S::kSessionResumed);
}

// Only the simple name is given; the nesting comes from the Nested call in the owning class's
// description.
MR_DESCRIBE_DELEGATE(OndrelEngine::Analytics::AnalyticsSessionInfo::StateChangeHandler, c)
{
    c.Name(OndrelEngine::kOndrelConnectModuleAssembly, "OndrelEngine.Analytics", "StateChangeHandler");
}

MR_DESCRIBE(OndrelEngine::Analytics::AnalyticsSessionInfo, c)
{
    using OndrelEngine::Analytics::AnalyticsSessionInfo;
    c.Name(OndrelEngine::kOndrelConnectModuleAssembly, "OndrelEngine.Analytics", "AnalyticsSessionInfo")
        .Sealed()
        .Nested<AnalyticsSessionInfo::StateChangeHandler>();
    MR_STATIC_FIELD(c, StateChangeListeners, mr::Private);
    // The add_ and remove_ prefixes follow the .NET naming of event accessors.
    MR_STATIC_METHOD(c, add_sessionStateChanged, mr::Public);
    MR_STATIC_METHOD(c, remove_sessionStateChanged, mr::Public);
    MR_STATIC_METHOD(c, CallSessionStateChanged, mr::Internal);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::RemoteSettings::UpdateHandler, c)
{
    c.Name(OndrelEngine::kOndrelConnectModuleAssembly, "OndrelEngine", "UpdateHandler");
}

MR_DESCRIBE(OndrelEngine::RemoteSettings, c)
{
    using OndrelEngine::RemoteSettings;
    // Unlike the session class, this one sits directly in "OndrelEngine", so a lookup by full name
    // must leave out "Analytics".
    c.Name(OndrelEngine::kOndrelConnectModuleAssembly, "OndrelEngine", "RemoteSettings").Sealed().Nested<RemoteSettings::UpdateHandler>();
    MR_STATIC_FIELD(c, UpdateListeners, mr::Private);
    MR_STATIC_METHOD(c, add_Updated, mr::Public);
    MR_STATIC_METHOD(c, remove_Updated, mr::Public);
    MR_STATIC_METHOD(c, CallOnUpdate, mr::Internal);
}
