// GameCenterProvider: the online-service provider of this device. It signs the player in through
// the engine's Game Center platform, reports who the player is, decides whether saved data goes
// to the cloud and owns the cloud storage; every outcome is raised through the facade's events
// object. NullGameServicesProvider answers every request at once without effect, for a build
// without game services. Main thread.
#pragma once

#include "Game/Online/CloudEvents.h"
#include "Game/Online/IGameServicesProvider.h"
#include "Game/Online/ServiceProviderBase.h"

namespace Brelloq
{
class GameCenterProvider : public ServiceProviderBase<GameCenterProvider>, public IGameServicesProvider
{
    MR_CLASS(GameCenterProvider, ServiceProviderBase<GameCenterProvider>)
public:
    mr::Ref<CloudEvents> events;
    bool initializing = false;
    bool signingIn = false;
    bool cloudSaveEnabled = true;
    mr::Ref<ICloudStorage> storage;

    void ctor();

    mr::String get_ServiceName() override { return Base::get_ServiceName(); }
    mr::String get_ServiceText1() override; // the player's identifier
    mr::String get_ServiceText2() override; // the player's display name
    mr::String get_ServiceText3() override; // empty: the platform has no third text
    mr::Ref<OndrelEngine::Texture2D> get_PlayerImage() override;
    bool get_IsSignedIn() override;
    bool get_CloudSaveEnabled() override { return cloudSaveEnabled; }
    void set_CloudSaveEnabled(bool enabled) override { cloudSaveEnabled = enabled; }
    mr::Ref<ICloudStorage> get_Storage() override { return storage; }
    void set_Storage(mr::Ref<ICloudStorage> value) { storage = value; }
    void Initialize(bool cloudSaveEnabledFlag, bool autoSignIn, bool autoCloudLoad) override;
    void SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion) override;
    void SignOut() override {}
    void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<OndrelEngine::SocialPlatforms::ProfilesCallback> callback) override;

    // Keeps the events object and makes the cloud storage that raises through it.
    void SetupEvents(mr::Ref<CloudEvents> cloudEvents);
};

class NullGameServicesProvider : public ServiceProviderBase<NullGameServicesProvider>, public IGameServicesProvider
{
    MR_CLASS(NullGameServicesProvider, ServiceProviderBase<NullGameServicesProvider>)
public:
    mr::Ref<CloudEvents> events;
    mr::Ref<ICloudStorage> storage;

    void ctor();

    mr::String get_ServiceName() override { return Base::get_ServiceName(); }
    mr::String get_ServiceText1() override;
    mr::String get_ServiceText2() override;
    mr::String get_ServiceText3() override { return nullptr; }
    mr::Ref<OndrelEngine::Texture2D> get_PlayerImage() override;
    bool get_IsSignedIn() override { return false; }
    bool get_CloudSaveEnabled() override { return false; }
    void set_CloudSaveEnabled(bool) override {}
    mr::Ref<ICloudStorage> get_Storage() override { return storage; }
    void Initialize(bool cloudSaveEnabledFlag, bool autoSignIn, bool autoCloudLoad) override;
    void SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion) override;
    void SignOut() override {}
    void LoadUsers(mr::Array<mr::String>, mr::Ref<OndrelEngine::SocialPlatforms::ProfilesCallback>) override {}

    void SetupEvents(mr::Ref<CloudEvents> cloudEvents);
};
} // namespace Brelloq
