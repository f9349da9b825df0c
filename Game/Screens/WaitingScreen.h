// WaitingScreen: the screen shown while an action that leaves or blocks the game runs (opening a
// link in the browser, a language change). Its class-wide RunBehind runs such an action behind the
// screen and refuses a second one for 2 seconds, so that a double tap never opens a link twice;
// without a waiting screen in the scene the action and its callback run at once. Every external
// link of the game opens through OpenLink. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/UI/ScreenPanel.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class SceneEntry;

class WaitingScreen : public ScreenPanel<WaitingScreen>
{
    MR_CLASS(WaitingScreen, ScreenPanel<WaitingScreen>)
public:
    using Callback = mr::Ref<System::Action<>>;
    // How long an accepted action keeps the screen up and refuses the next one, in seconds.
    static constexpr float kBusySeconds = 2.0f;

    struct Statics
    {
        // Added once: makes a waiting screen that outlived its scene's timer ready again.
        mr::Ref<System::Action<mr::Ref<SceneEntry>>> sceneChangedHandler;
    };
    MR_STATICS(Statics)
public:
    // A scene behaviour that follows the screen's visibility.
    mr::Ref<GameBehaviourBase> linkedBehaviour;
    // False from an accepted action until 2 seconds later.
    bool ready;

    void ctor();

    // Opens the URL through the platform services behind the screen; callback may be null.
    static void OpenLink(mr::String url, Callback callback);
    // The action behind the scene's waiting screen, else the action and the callback at once.
    static void RunBehind(Callback action, Callback callback);
    // Shows the screen, runs the action and closes the screen (then the callback) 2 seconds later;
    // while not ready the action and its callback are dropped (an info line).
    void Run(Callback action, Callback callback);
    // The screen is not closed by the back key.
    mr::Ref<WaitingScreen> PrepareScreen();
    void OnStarted() override;
    void SetShown(bool shown) override;
    void OnSingletonAwake() override;
    void FinishWait(Callback callback);
    static void OnSceneChanged(mr::Ref<SceneEntry> entry);
};
} // namespace Brelloq
