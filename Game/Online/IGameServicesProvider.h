// IGameServicesProvider and ICloudStorage: what the online-service facade (CloudService) asks of
// the platform end of the game's online services, and of the storage object through which the
// local saved data goes to the cloud and comes back merged. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Save/SaveStore.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class ICloudStorage : public virtual mr::Interface
{
public:
    // Writes the local copy, then uploads the data set when cloud saving is on and it changed.
    virtual void Save() = 0;
    // Downloads the cloud copy and merges it into the local data set.
    virtual void Load() = 0;
    // One load, then one save.
    virtual void Synchronize() = 0;
    virtual bool Delete(mr::String key) = 0;
    // The keys removed.
    virtual mr::Ref<SaveKeyList> RemoveUnregistered() = 0;
    virtual void DeleteAll() = 0;
};

class IGameServicesProvider : public virtual mr::Interface
{
public:
    virtual mr::String get_ServiceName() = 0;
    // The signed-in player's identity texts (the platform decides what each is).
    virtual mr::String get_ServiceText1() = 0;
    virtual mr::String get_ServiceText2() = 0;
    virtual mr::String get_ServiceText3() = 0;
    virtual mr::Ref<OndrelEngine::Texture2D> get_PlayerImage() = 0;
    virtual bool get_IsSignedIn() = 0;
    virtual bool get_CloudSaveEnabled() = 0;
    virtual void set_CloudSaveEnabled(bool enabled) = 0;
    virtual mr::Ref<ICloudStorage> get_Storage() = 0;
    virtual void Initialize(bool cloudSaveEnabled, bool autoSignIn, bool autoCloudLoad) = 0;
    // The completion (may be null) hears whether the player is signed in.
    virtual void SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion) = 0;
    virtual void SignOut() = 0;
    // Passed on to the platform's social service.
    virtual void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<OndrelEngine::SocialPlatforms::ProfilesCallback> callback) = 0;
};
} // namespace Brelloq
