// OndrelEngine.Analytics.AnalyticsSessionInfo and OndrelEngine.RemoteSettings: the notices the
// engine's online-services client sends scripts, a change of the analytics session's state and
// fresh remote settings. The client calls CallSessionStateChanged and CallOnUpdate by name; each
// runs the handlers scripts subscribed, in subscription order, and nothing when none is. Main
// thread (subscription: any attached thread).
#pragma once

#include <cstdint>

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine
{
inline constexpr const char* kOndrelConnectModuleAssembly = "OndrelEngine.OndrelConnectModule.dll";

namespace Analytics
{
// The session state as the client reports it.
enum class AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

class AnalyticsSessionInfo : public mr::Object
{
    MR_CLASS(AnalyticsSessionInfo, mr::Object)
public:
    // (state, session id, elapsed session time in milliseconds, whether the session is new).
    class StateChangeHandler : public mr::Delegate<void(AnalyticsSessionState, int64_t, int64_t, bool)>
    {
        MR_CLASS(StateChangeHandler, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Event<StateChangeHandler> StateChangeListeners;
    };
    MR_STATICS(Statics)

public:
    static void add_sessionStateChanged(mr::Ref<StateChangeHandler> value) { S().StateChangeListeners.Add(value); }
    static void remove_sessionStateChanged(mr::Ref<StateChangeHandler> value) { S().StateChangeListeners.Remove(value); }
    static void CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged)
    {
        S().StateChangeListeners.Invoke(state, sessionId, sessionElapsedTime, sessionChanged);
    }
};
} // namespace Analytics

class RemoteSettings : public mr::Object
{
    MR_CLASS(RemoteSettings, mr::Object)
public:
    class UpdateHandler : public mr::Delegate<void()>
    {
        MR_CLASS(UpdateHandler, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Event<UpdateHandler> UpdateListeners;
    };
    MR_STATICS(Statics)

public:
    static void add_Updated(mr::Ref<UpdateHandler> value) { S().UpdateListeners.Add(value); }
    static void remove_Updated(mr::Ref<UpdateHandler> value) { S().UpdateListeners.Remove(value); }
    static void CallOnUpdate() { S().UpdateListeners.Invoke(); }
};
} // namespace OndrelEngine
