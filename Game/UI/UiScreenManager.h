// UiScreenManager: one screen of the game (a full-screen or pop-up panel), and the stack of open
// screens through which the rest of the game opens, closes and goes back. The instance half makes
// its screen visible or hidden, interactable or inert, and tells the screen's companions; the
// class-wide half is the stack (the last entry is on top; a screen occurs at most once). The
// stack outlives scene loads: each stack operation first drops the entries whose screens were
// destroyed with their scene. ScreenRoot, the scene's singleton, names the root (home) screen that
// back navigation never closes, parents every opened screen and polls the back input. Screens are
// never created or destroyed here: they exist in the scene, are prepared once by the application
// flow and are only shown and hidden. Main thread.
#pragma once

#include <string_view>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Behaviours/PlainBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
// A screen's companion component (on the screen's own game object).
class IScreenListener : public virtual mr::Interface
{
public:
    // Once, when the screen is prepared.
    virtual void OnScreenInit() = 0;
    // The screen itself was opened (true) or closed (false).
    virtual void OnScreenOpenChanged(bool visible) = 0;
    // Hidden under a screen that opened over it (false), or shown again when that one closed (true).
    virtual void OnScreenCoverChanged(bool visible) = 0;
    // The back key while this screen is on top and closable, instead of the default close.
    virtual void OnScreenBack() = 0;
};

// What Open does with the screen on top.
enum class OpenMode : int32_t
{
    HideCurrent = 0,
    KeepCurrent = 1,
    CloseCurrent = 2,
};

class UiScreenManager : public PlainBehaviourBase
{
    MR_CLASS(UiScreenManager, PlainBehaviourBase)
public:
    using ScreenList = System::Collections::Generic::List<mr::Ref<UiScreenManager>>;

    // ---- settings (scene data)
    bool openAtStart;
    // In release mode openAtStart is cleared before use (screens meant for test builds stay shut).
    bool skipInReleaseMode;
    bool closableByBack;
    // Every visibility change sends a screen view carrying the screen object's name.
    bool reportViews;
    // Behaviours elsewhere that follow the screen: each gets the new visible state.
    mr::Array<mr::Ref<GameBehaviourBase>> linkedBehaviours;
    // Opened only while the platform services report the store review as available.
    bool needsReviewSupport;

    // ---- found by Initialize
    mr::Ref<IScreenListener> listener;
    mr::Ref<OndrelEngine::CanvasGroup> canvasGroup;
    // When present it takes over the screen's activation: its State is the negation of visible.
    mr::Ref<GameBehaviourBase> behaviour;

    struct Statics
    {
        mr::Ref<ScreenList> openScreens;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().openScreens = mr::New<ScreenList>(); }
    void ctor();

    // ---- the stack
    static void Show(mr::Ref<UiScreenManager> screen) { Open(screen, OpenMode::HideCurrent); }
    static void ShowOverlay(mr::Ref<UiScreenManager> screen) { Open(screen, OpenMode::KeepCurrent); }
    static void ShowInstead(mr::Ref<UiScreenManager> screen) { Open(screen, OpenMode::CloseCurrent); }
    static void Open(mr::Ref<UiScreenManager> screen, OpenMode mode);
    static void Close(mr::Ref<UiScreenManager> screen);
    // OnBack of the top screen, when there is one.
    static void Back();
    static void HandleBackKey();
    // Escape went down this frame, or else mouse button 3 went up. In restricted mode a press
    // first switches the sound toggles off (the first SoundToggleAndBackKey's, else the settings
    // panel's two, each with its notification).
    static bool IsBackPressed();
    static mr::Ref<UiScreenManager> Top();
    static bool Contains(mr::Ref<UiScreenManager> screen);
    static bool IsTop(mr::Ref<UiScreenManager> screen);
    // Removes the top screen (never the root screen: logged with the label) and shows the one
    // beneath as covered with show.
    static void PopTop(mr::String label, bool show);
    // Empties the stack without touching any screen.
    static void ClearStack();
    static int32_t get_Count();

    // ---- one screen
    void Initialize();
    void ApplyStartState();
    void SetVisible(bool visible) { SetVisible(visible, true); }
    void SetVisible(bool visible, bool covered);
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    void ToggleInteractable();
    bool IsRoot();
    void Remove();
    void OnBack();
    // Activates t and its inactive ancestors up to the one that carries the screen host.
    static void ActivateUpToCanvas(mr::Ref<OndrelEngine::Transform> t);

private:
    // The entries whose screens were destroyed (with their scene) leave the stack, silently.
    static void DropDeadEntries();
    // PopTop whose label (prefix and the screen's name) is made only for the error line, so that
    // the stack operations allocate nothing.
    static void PopTopFor(std::u16string_view prefix, mr::Ref<UiScreenManager> screen, bool show);
    static void PopTopCore(mr::String label, std::u16string_view prefix, mr::Ref<UiScreenManager> screen, bool show);
    void ReportMissingGroup(std::u16string_view text);
};

class ScreenRoot : public Singleton<ScreenRoot>
{
    MR_CLASS(ScreenRoot, Singleton<ScreenRoot>)
public:
    mr::Ref<UiScreenManager> rootScreen;
    // Not read by the screen stack.
    float openDelay;
    mr::Ref<UiScreenManager::ScreenList> screens;

    void ctor()
    {
        openDelay = 0.5f;
        screens = mr::New<UiScreenManager::ScreenList>();
        Base::ctor();
    }
    // Show of the root screen, when it is a live object.
    void ShowRootScreen();
    void Update() { UiScreenManager::HandleBackKey(); }
};
} // namespace Brelloq
