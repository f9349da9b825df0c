// CloudEvents: the seven events through which the online-service provider reports what happened
// (initialisation, sign-in, the player's picture, cloud saves and loads, saved keys that cloud
// data changed). Each slot keeps its callbacks in the order they were added and invokes them in
// that order; adding and removing is lock-free and safe from any attached thread, raising is for
// the main thread. One object lives for the whole run (CloudService holds it), so subscriptions
// made before any provider exists reach every provider that raises through it.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
using CloudKeysHandler = System::Action<mr::Array<mr::String>>;
using PlayerImageHandler = System::Action<mr::Ref<OndrelEngine::Texture2D>>;

class CloudEvents : public mr::Object
{
    MR_CLASS(CloudEvents, mr::Object)
public:
    mr::Event<System::Action<>> initializeCompleted;
    mr::Event<System::Action<bool>> signedInChanged;
    mr::Event<System::Action<>> signInFailed;
    mr::Event<PlayerImageHandler> playerImageChanged;
    mr::Event<System::Action<bool>> cloudSaveCompleted;
    mr::Event<System::Action<bool>> cloudLoadCompleted;
    mr::Event<CloudKeysHandler> newCloudValues;

    void ctor() { Base::ctor(); }

    void add_InitializeCompleted(mr::Ref<System::Action<>> handler) { initializeCompleted.Add(handler); }
    void remove_InitializeCompleted(mr::Ref<System::Action<>> handler) { initializeCompleted.Remove(handler); }
    void add_SignedInChanged(mr::Ref<System::Action<bool>> handler) { signedInChanged.Add(handler); }
    void remove_SignedInChanged(mr::Ref<System::Action<bool>> handler) { signedInChanged.Remove(handler); }
    void add_SignInFailed(mr::Ref<System::Action<>> handler) { signInFailed.Add(handler); }
    void remove_SignInFailed(mr::Ref<System::Action<>> handler) { signInFailed.Remove(handler); }
    void add_PlayerImageChanged(mr::Ref<PlayerImageHandler> handler) { playerImageChanged.Add(handler); }
    void remove_PlayerImageChanged(mr::Ref<PlayerImageHandler> handler) { playerImageChanged.Remove(handler); }
    void add_CloudSaveCompleted(mr::Ref<System::Action<bool>> handler) { cloudSaveCompleted.Add(handler); }
    void remove_CloudSaveCompleted(mr::Ref<System::Action<bool>> handler) { cloudSaveCompleted.Remove(handler); }
    void add_CloudLoadCompleted(mr::Ref<System::Action<bool>> handler) { cloudLoadCompleted.Add(handler); }
    void remove_CloudLoadCompleted(mr::Ref<System::Action<bool>> handler) { cloudLoadCompleted.Remove(handler); }
    void add_NewCloudValues(mr::Ref<CloudKeysHandler> handler) { newCloudValues.Add(handler); }
    void remove_NewCloudValues(mr::Ref<CloudKeysHandler> handler) { newCloudValues.Remove(handler); }

    // Each invokes the slot's callbacks with the argument; an empty slot does nothing.
    void RaiseInitializeCompleted() { initializeCompleted.Invoke(); }
    void RaiseSignedInChanged(bool signedIn) { signedInChanged.Invoke(signedIn); }
    void RaiseSignInFailed() { signInFailed.Invoke(); }
    void RaisePlayerImageChanged(mr::Ref<OndrelEngine::Texture2D> image) { playerImageChanged.Invoke(image); }
    void RaiseCloudSaveCompleted(bool success) { cloudSaveCompleted.Invoke(success); }
    void RaiseCloudLoadCompleted(bool success) { cloudLoadCompleted.Invoke(success); }
    void RaiseNewCloudValues(mr::Array<mr::String> keys) { newCloudValues.Invoke(keys); }
};
} // namespace Brelloq
