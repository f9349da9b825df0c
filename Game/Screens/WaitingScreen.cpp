/*
 * Runs one action at a time behind a screen and holds off the next until a timer ends. OpenLink
 * goes through RunBehind, which hands the action to Run when the scene has a screen; Run opens it,
 * invokes the action and schedules FinishWait. The flag ready is the gate between them: Run clears
 * it, and FinishWait or a scene change sets it again.
 */
#include "Game/Screens/WaitingScreen.h"

#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void WaitingScreen::ctor()
{
    ready = true;
    Base::ctor();
}

void WaitingScreen::OpenLink(mr::String url, Callback callback)
{
    RunBehind(mr::New<System::Action<>>(mr::FromLambda([url]() { PlatformServices::OpenUrl(url); })), callback);
}

void WaitingScreen::RunBehind(Callback action, Callback callback)
{
    CallRecord::Add(u"WaitingScreen.RunBehind");
    // The path without a screen invokes the callback unchecked, so a null one becomes an empty
    // action here.
    if (!callback)
        callback = mr::New<System::Action<>>(mr::FromLambda([]() {}));
    if (SingletonExists())
    {
        LockedSingletonInstance()->Run(action, callback);
        return;
    }
    if (action)
        action->Invoke();
    callback->Invoke();
}

void WaitingScreen::Run(Callback action, Callback callback)
{
    // An action accepted at 0 s makes one at 0.5 s end here, callback included; after FinishWait
    // at 2 s the next is accepted.
    if (!ready)
    {
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"WaitingScreen: an action is still under way; this one is dropped"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    Open();
    if (action)
        action->Invoke();
    ready = false;
    // The reference keeps the managed object until the timer fires, but not the engine object
    // behind it, which is why FinishWait tests IsLive first.
    mr::Ref<WaitingScreen> self(this);
    Task::Create(mr::New<System::Action<>>(mr::FromLambda([self, callback]() { self->FinishWait(callback); })), false, kBusySeconds);
}

void WaitingScreen::FinishWait(Callback callback)
{
    if (!IsLive(mr::Ref<WaitingScreen>(this)))
        return;
    Close();
    // Set before the callback runs, so a callback that calls RunBehind again is accepted.
    ready = true;
    if (callback)
        callback->Invoke();
}

mr::Ref<WaitingScreen> WaitingScreen::PrepareScreen()
{
    if (IsLive(Panel))
        Panel->closableByBack = false;
    return mr::Ref<WaitingScreen>(this);
}

void WaitingScreen::OnStarted()
{
    PrepareScreen();
}

void WaitingScreen::OnSingletonAwake()
{
    // Also before the screen is prepared: the back key must never close a wait.
    PrepareScreen();
    Statics& s = S();
    // The handler is class-wide: a second waiting screen finds it set and does not subscribe
    // again.
    if (!s.sceneChangedHandler)
    {
        s.sceneChangedHandler = mr::New<System::Action<mr::Ref<SceneEntry>>>(mr::Bind<&WaitingScreen::OnSceneChanged>());
        SceneEntry::add_CurrentChanged(s.sceneChangedHandler);
    }
}

void WaitingScreen::OnSceneChanged(mr::Ref<SceneEntry> entry)
{
    (void)entry;
    // The 2-second timer belongs to the scene that is being left and ends with it; a waiting
    // screen that outlives that scene would otherwise refuse every later action.
    if (!SingletonExists())
        return;
    mr::Ref<WaitingScreen> screen = LockedSingletonInstance();
    // The callback of the interrupted wait is not run on this path.
    if (!screen->ready)
    {
        screen->ready = true;
        if (IsLive(screen->Panel))
            UiScreenManager::Close(screen->Panel);
    }
}

void WaitingScreen::SetShown(bool shown)
{
    Base::SetShown(shown);
    if (IsLive(linkedBehaviour))
        linkedBehaviour->set_State(shown);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WaitingScreen, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WaitingScreen");
    MR_STATIC_FIELD(c, sceneChangedHandler, mr::Private);
    MR_FIELD(c, linkedBehaviour, mr::Public);
    // Not stored, so a screen starts with the constructor's true.
    MR_FIELD(c, ready, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, OpenLink, mr::Public);
    MR_STATIC_METHOD(c, RunBehind, mr::Public);
    MR_METHOD(c, Run, mr::Public);
    MR_METHOD(c, PrepareScreen, mr::Public);
    MR_METHOD(c, OnStarted, mr::Public).Virtual();
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, OnSingletonAwake, mr::Protected).Virtual();
    MR_METHOD(c, FinishWait, mr::Public);
    MR_STATIC_METHOD(c, OnSceneChanged, mr::Public);
}
