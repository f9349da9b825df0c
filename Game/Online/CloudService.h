// CloudService: the static entry point through which the game reaches its online-service
// provider (sign-in, the player's identity texts and picture, cloud saving and the cloud storage)
// and the achievement and leaderboard service objects. It owns the events object for the whole
// run: subscriptions made before any provider exists stay valid, and every provider the facade
// hands out (also one made after an earlier provider was destroyed) raises through it.
// Subscribing: any attached thread; everything else: the main thread.
#pragma once

#include "Game/Online/AchievementPlatforms.h"
#include "Game/Online/CloudEvents.h"
#include "Game/Online/IGameServicesProvider.h"

namespace Brelloq
{
class CloudService : public mr::Object
{
    MR_CLASS(CloudService, mr::Object)
public:
    struct Statics
    {
        mr::Ref<CloudEvents> events;
        int32_t autoInterval; // seconds; 0 is off
        mr::Ref<mr::Object> setUpProvider; // the provider that was handed the events object
        mr::Ref<AchievementService> achievements;
        mr::Ref<LeaderboardService> leaderboards;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    // The provider, made and handed the events object on first use (and again for a provider that
    // replaced a destroyed one).
    static mr::Ref<IGameServicesProvider> get_Provider();
    static mr::Ref<CloudEvents> get_Events() { return S().events; }

    static void add_InitializeCompleted(mr::Ref<System::Action<>> handler) { S().events->add_InitializeCompleted(handler); }
    static void remove_InitializeCompleted(mr::Ref<System::Action<>> handler) { S().events->remove_InitializeCompleted(handler); }
    static void add_SignedInChanged(mr::Ref<System::Action<bool>> handler) { S().events->add_SignedInChanged(handler); }
    static void remove_SignedInChanged(mr::Ref<System::Action<bool>> handler) { S().events->remove_SignedInChanged(handler); }
    static void add_SignInFailed(mr::Ref<System::Action<>> handler) { S().events->add_SignInFailed(handler); }
    static void remove_SignInFailed(mr::Ref<System::Action<>> handler) { S().events->remove_SignInFailed(handler); }
    static void add_PlayerImageChanged(mr::Ref<PlayerImageHandler> handler) { S().events->add_PlayerImageChanged(handler); }
    static void remove_PlayerImageChanged(mr::Ref<PlayerImageHandler> handler) { S().events->remove_PlayerImageChanged(handler); }
    static void add_CloudSaveCompleted(mr::Ref<System::Action<bool>> handler) { S().events->add_CloudSaveCompleted(handler); }
    static void remove_CloudSaveCompleted(mr::Ref<System::Action<bool>> handler) { S().events->remove_CloudSaveCompleted(handler); }
    static void add_CloudLoadCompleted(mr::Ref<System::Action<bool>> handler) { S().events->add_CloudLoadCompleted(handler); }
    static void remove_CloudLoadCompleted(mr::Ref<System::Action<bool>> handler) { S().events->remove_CloudLoadCompleted(handler); }
    static void add_NewCloudValues(mr::Ref<CloudKeysHandler> handler) { S().events->add_NewCloudValues(handler); }
    static void remove_NewCloudValues(mr::Ref<CloudKeysHandler> handler) { S().events->remove_NewCloudValues(handler); }

    static mr::String get_ServiceText1() { return get_Provider()->get_ServiceText1(); }
    static mr::String get_ServiceText2() { return get_Provider()->get_ServiceText2(); }
    static mr::String get_ServiceText3() { return get_Provider()->get_ServiceText3(); }
    static mr::Ref<OndrelEngine::Texture2D> get_PlayerImage() { return get_Provider()->get_PlayerImage(); }
    static bool get_IsSignedIn() { return get_Provider()->get_IsSignedIn(); }
    static bool get_CloudSaveEnabled() { return get_Provider()->get_CloudSaveEnabled(); }
    static void set_CloudSaveEnabled(bool enabled) { get_Provider()->set_CloudSaveEnabled(enabled); }
    static mr::Ref<ICloudStorage> get_Storage() { return get_Provider()->get_Storage(); }
    static void Initialize(bool cloudSaveEnabled, bool autoSignIn, bool autoCloudLoad)
    {
        get_Provider()->Initialize(cloudSaveEnabled, autoSignIn, autoCloudLoad);
    }
    static void SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion) { get_Provider()->SignIn(autoCloudLoad, completion); }
    static void SignOut() { get_Provider()->SignOut(); }
    static void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<OndrelEngine::SocialPlatforms::ProfilesCallback> callback)
    {
        get_Provider()->LoadUsers(playerIds, callback);
    }
    // The storage's load, then its save (the cloud-sync controller's synchronisation).
    static void Synchronize() { get_Storage()->Synchronize(); }

    static int32_t get_AutoInterval() { return S().autoInterval; }
    static void set_AutoInterval(int32_t seconds) { S().autoInterval = seconds; }
    static mr::Ref<AchievementService> get_Achievements() { return S().achievements; }
    static mr::Ref<LeaderboardService> get_Leaderboards() { return S().leaderboards; }

    // Puts the class-wide state back as a new run has it (tests).
    static void ResetForTesting() { cctor(); }
};
} // namespace Brelloq
