// GameServicesRegistry: the achievement and leaderboard platforms in use (Game Center on this
// device, chosen once on first use) and the online-service layer's guarded and delayed calls,
// here in their generic one-argument forms. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Online/AchievementPlatforms.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class GameServicesRegistry : public mr::Object
{
    MR_CLASS(GameServicesRegistry, mr::Object)
public:
    struct Statics
    {
        mr::Ref<IAchievementPlatform> achievements;
        mr::Ref<ILeaderboardPlatform> leaderboards;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static mr::Ref<IAchievementPlatform> get_Achievements() { return S().achievements; }
    static mr::Ref<ILeaderboardPlatform> get_Leaderboards() { return S().leaderboards; }

    // The action with the argument when the action is present.
    template <class T>
    static void SafeInvoke(mr::Ref<System::Action<T>> action, T argument)
    {
        if (action)
            action->Invoke(argument);
    }

    // A routine to run as a coroutine: the action with the argument in the first step whose
    // unscaled (real) time is at least delay seconds after the routine's first step, so also at
    // time scale 0; a delay of 0 or less calls it in the first step. A missing action ends the
    // routine at once; disposing it while it waits ends it without the call. Reset raises
    // NotSupportedException.
    template <class T>
    static mr::Ref<System::Collections::IEnumerator> DelayedInvoke(mr::Ref<System::Action<T>> action, T argument, float delay)
    {
        return DelayedInvokeSteps<T>(action, argument, delay);
    }

private:
    template <class T>
    static mr::Enumerator DelayedInvokeSteps(mr::Ref<System::Action<T>> action, T argument, float delay)
    {
        if (!action)
            co_return;
        const float start = OndrelEngine::Time::get_unscaledTime();
        while (OndrelEngine::Time::get_unscaledTime() - start < delay)
            co_yield nullptr;
        action->Invoke(argument);
    }
};
} // namespace Brelloq
