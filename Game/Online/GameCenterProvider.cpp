/*
 * Provides two interchangeable ends for the game's online services: one backed by Game Center and
 * one that answers locally. SetupEvents must run before Initialize or SignIn, because both use the
 * events object and the Game Center provider also uses the storage made there. Its Initialize may
 * lead into SignIn, whose answer arrives in a callback that raises the events, reconciles the
 * achievements, starts the cloud load and then calls the completion. Two flags keep initialisation
 * and sign-in from running twice at once.
 */
#include "Game/Online/GameCenterProvider.h"

#include "Game/Online/CloudStorage.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"

namespace Brelloq
{
namespace
{
namespace social = OndrelEngine::SocialPlatforms;

// The social front hands out the user as an interface; the identifier, name and image are read
// from the concrete class, so the object behind the interface is cast. Callers use it only after a
// sign-in has been established.
mr::Ref<social::SocialLocalUser> LocalUser()
{
    return mr::Cast<social::SocialLocalUser>(mr::Ref<mr::Object>::FromObject(social::SocialFront::GetLocalUser().ObjectStart()));
}
} // namespace

void GameCenterProvider::ctor()
{
    Base::ctor(u"Game Center"_ms);
    cloudSaveEnabled = true;
}

void GameCenterProvider::SetupEvents(mr::Ref<CloudEvents> cloudEvents)
{
    events = cloudEvents;
    storage = mr::New<GameCenterCloudStorage>(cloudEvents);
}

bool GameCenterProvider::get_IsSignedIn()
{
    mr::Ref<social::ISocialLocalUser> user = social::SocialFront::GetLocalUser();
    // A missing user object counts as signed out, which lets the text and image getters rely on
    // this one test.
    return user && user->get_authenticated();
}

mr::String GameCenterProvider::get_ServiceText1()
{
    return get_IsSignedIn() ? LocalUser()->get_userId() : mr::String::Empty();
}

mr::String GameCenterProvider::get_ServiceText2()
{
    return get_IsSignedIn() ? LocalUser()->get_displayName() : mr::String::Empty();
}

mr::String GameCenterProvider::get_ServiceText3()
{
    return mr::String::Empty();
}

// Falls back to the white texture in two cases: nobody is signed in, or the signed-in player has
// no image.
mr::Ref<OndrelEngine::Texture2D> GameCenterProvider::get_PlayerImage()
{
    if (get_IsSignedIn())
    {
        mr::Ref<OndrelEngine::Texture2D> image = LocalUser()->get_image();
        if (image)
            return image;
    }
    return OndrelEngine::Texture2D::get_whiteTexture();
}

void GameCenterProvider::Initialize(bool cloudSaveEnabledFlag, bool autoSignIn, bool autoCloudLoad)
{
    if (initializing)
        return;
    initializing = true;
    // Stored before SignIn is called, because the sign-in answer reads the field, not this
    // parameter, to decide on the cloud load.
    cloudSaveEnabled = cloudSaveEnabledFlag;
    mr::Ref<GameCenterProvider> self(this);
    if (autoSignIn)
    {
        // The outcome is ignored: initialisation counts as completed after a failed sign-in too.
        // The flag is cleared after the event, so a listener that calls Initialize from within it
        // returns at once.
        SignIn(autoCloudLoad, mr::New<System::Action<bool>>(mr::FromLambda([self](bool) {
            self->events->RaiseInitializeCompleted();
            self->initializing = false;
        })));
        return;
    }
    // Without automatic sign-in, the load is started before completion is announced, and only when
    // cloud saving is on and the caller asked for it.
    if (cloudSaveEnabled && autoCloudLoad)
        storage->Load();
    events->RaiseInitializeCompleted();
    initializing = false;
}

void GameCenterProvider::SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion)
{
    if (signingIn)
        return;
    signingIn = true;
    // An already authenticated player gets the completion and, if wanted, the cloud load, but no
    // signed-in event and no reconciliation; those belong to a fresh sign-in. The completion comes
    // before the load here, and after it in the callback below.
    if (get_IsSignedIn())
    {
        if (completion)
            completion->Invoke(true);
        if (cloudSaveEnabled && autoCloudLoad)
            storage->Load();
        signingIn = false;
        return;
    }
    mr::Ref<GameCenterProvider> self(this);
    social::SocialFront::GetLocalUser()->Authenticate(mr::New<social::SuccessCallback>(mr::FromLambda([self, autoCloudLoad, completion](bool success) {
        if (success)
        {
            // Listeners hear of the sign-in first, then get the image. Reconciliation follows here
            // because the achievement states belong to the player who has just been authenticated.
            self->events->RaiseSignedInChanged(true);
            self->events->RaisePlayerImageChanged(LocalUser()->get_image());
            AchievementCatalog::Reconcile();
            if (self->cloudSaveEnabled && autoCloudLoad)
                self->storage->Load();
        }
        else
        {
            self->events->RaiseSignInFailed();
        }
        if (completion)
            completion->Invoke(success);
        // Cleared last, on success and failure alike, so that a SignIn called from an event
        // listener or the completion does not start a second authentication.
        self->signingIn = false;
    })));
}

void GameCenterProvider::LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<social::ProfilesCallback> callback)
{
    social::SocialFront::LoadUsers(playerIds, callback);
}

void NullGameServicesProvider::ctor()
{
    Base::ctor(u"No game services"_ms);
}

void NullGameServicesProvider::SetupEvents(mr::Ref<CloudEvents> cloudEvents)
{
    events = cloudEvents;
    storage = mr::New<NullCloudStorage>(cloudEvents);
}

mr::String NullGameServicesProvider::get_ServiceText1()
{
    return u"Local player"_ms;
}

mr::String NullGameServicesProvider::get_ServiceText2()
{
    return u"This device"_ms;
}

mr::Ref<OndrelEngine::Texture2D> NullGameServicesProvider::get_PlayerImage()
{
    return OndrelEngine::Texture2D::get_whiteTexture();
}

// Everything happens before the call returns, and completion is announced before the sign-in
// attempt, unlike in the Game Center provider with automatic sign-in. The cloud-save flag has no
// effect, since this provider always reports cloud saving as off.
void NullGameServicesProvider::Initialize(bool cloudSaveEnabledFlag, bool autoSignIn, bool autoCloudLoad)
{
    events->RaiseInitializeCompleted();
    events->RaisePlayerImageChanged(OndrelEngine::Texture2D::get_whiteTexture());
    if (autoSignIn)
        SignIn(autoCloudLoad, nullptr);
}

// Sign-in never succeeds here. A caller that asked for a cloud load still gets a load event, with
// false, so code waiting for that event is not left without an answer.
void NullGameServicesProvider::SignIn(bool autoCloudLoad, mr::Ref<System::Action<bool>> completion)
{
    if (completion)
        completion->Invoke(false);
    if (autoCloudLoad)
        events->RaiseCloudLoadCompleted(false);
}
} // namespace Brelloq

// The description entries both providers share, kept in one place so that they stay in step with
// IGameServicesProvider. Storage is left out because only the Game Center provider has a setter
// for it. SetupEvents is not marked virtual, as it is no part of the interface. The last entry has
// no semicolon; the place of use supplies it.
#define BRELLOQ_DESCRIBE_PROVIDER_SLOTS(c)                                                                                                           \
    MR_CTOR(c, ctor);                                                                                                                                \
    c.Property("ServiceName", MR_METHOD(c, get_ServiceName, mr::Public).Virtual().Info(), nullptr);                                                 \
    c.Property("ServiceText1", MR_METHOD(c, get_ServiceText1, mr::Public).Virtual().Info(), nullptr);                                               \
    c.Property("ServiceText2", MR_METHOD(c, get_ServiceText2, mr::Public).Virtual().Info(), nullptr);                                               \
    c.Property("ServiceText3", MR_METHOD(c, get_ServiceText3, mr::Public).Virtual().Info(), nullptr);                                               \
    c.Property("PlayerImage", MR_METHOD(c, get_PlayerImage, mr::Public).Virtual().Info(), nullptr);                                                 \
    c.Property("IsSignedIn", MR_METHOD(c, get_IsSignedIn, mr::Public).Virtual().Info(), nullptr);                                                   \
    c.Property("CloudSaveEnabled", MR_METHOD(c, get_CloudSaveEnabled, mr::Public).Virtual().Info(),                                                 \
        MR_METHOD(c, set_CloudSaveEnabled, mr::Public).Virtual().Info());                                                                            \
    MR_METHOD(c, Initialize, mr::Public).Virtual();                                                                                                  \
    MR_METHOD(c, SignIn, mr::Public).Virtual();                                                                                                      \
    MR_METHOD(c, SignOut, mr::Public).Virtual();                                                                                                     \
    MR_METHOD(c, LoadUsers, mr::Public).Virtual();                                                                                                   \
    MR_METHOD(c, SetupEvents, mr::Public)

MR_DESCRIBE(Brelloq::GameCenterProvider, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameCenterProvider");
    c.Implements<Brelloq::IGameServicesProvider>();
    MR_FIELD(c, events, mr::Private);
    MR_FIELD(c, initializing, mr::Private);
    MR_FIELD(c, signingIn, mr::Private);
    MR_FIELD(c, cloudSaveEnabled, mr::Private);
    MR_FIELD(c, storage, mr::Private);
    BRELLOQ_DESCRIBE_PROVIDER_SLOTS(c);
    // The getter fills the interface's slot, while the setter exists on this class alone and so is
    // not virtual.
    c.Property("Storage", MR_METHOD(c, get_Storage, mr::Public).Virtual().Info(), MR_METHOD(c, set_Storage, mr::Public).Info());
}

MR_DESCRIBE(Brelloq::NullGameServicesProvider, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "NullGameServicesProvider");
    c.Implements<Brelloq::IGameServicesProvider>();
    MR_FIELD(c, events, mr::Private);
    MR_FIELD(c, storage, mr::Private);
    BRELLOQ_DESCRIBE_PROVIDER_SLOTS(c);
    c.Property("Storage", MR_METHOD(c, get_Storage, mr::Public).Virtual().Info(), nullptr);
}
