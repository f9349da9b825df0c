// What the application-flow tests share: the game test harness over a temporary preferences
// folder, the device facts and settings calls of the start-up answered by fakes that note each call
// into the game's CallRecord (so one record holds the order of the flow's calls and of its
// collaborators' least forms), canvas groups whose switches are noted the same way, and a reset of
// every class-wide state the flow keeps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/AnalyticsConfig.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Services/WorldInteractionInit.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/CallRecord.h"
#include "Game/World/SteppedValueAnimator.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Game/Save/SaveTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/Managed/GameFixture/FlowFixture.h"

namespace FlowTestSupport
{
using ScriptingTestHarness::FakeInternalCall;

inline void Note(const std::string& text)
{
    Brelloq::CallRecord::Add(mr::String::FromUtf8(text.c_str()));
}

// The calls noted so far, as texts; the record starts empty again.
// The Design events the game's tracking queued first, then the recorded calls.
inline std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls = GameTestSupport::TakeDesignEvents();
    for (mr::String call : mr::Foreach(Brelloq::CallRecord::Take()))
        if (!call.View().starts_with(u"UsageMilestoneTracker.Notify ")) // each Design event's companion
            calls.push_back(call.ToUtf8());
    return calls;
}

// The class-wide state of the flow, as a new run has it.
inline void ResetFlowStatics()
{
    Brelloq::CallRecord::Clear();
    Brelloq::AppHelpers::StaticsStorage().startupDone = false;
    Brelloq::WorldInteractionInit::StaticsStorage().done = false;
    Brelloq::AppFlowManager::StaticsStorage().disabledCount = 0;
    Brelloq::UiScreenManager::S().openScreens->Clear();
    Brelloq::SceneEntry::Statics& entry = Brelloq::SceneEntry::S();
    entry.current = nullptr;
    entry.isLoading = false;
    entry.useCloudLastPlayed = false;
    entry.lastPlayedCloud = nullptr;
    entry.playedFlags = nullptr;
    entry.holdsTransitionLock = false;
    entry.currentChanged.Set(mr::New<Brelloq::SceneEntry::Handler>(mr::FromLambda([](mr::Ref<Brelloq::SceneEntry>) {})));
    Brelloq::LevelGroup::Statics& groups = Brelloq::LevelGroup::StaticsStorage();
    groups.groupUnlockFlags = nullptr;
    groups.lastUnlocked = 0;
    groups.progressValue = nullptr;
    groups.initialisedCatalog = nullptr;
    Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = nullptr;
    Brelloq::PlatformServices::StaticsStorage().instance = nullptr;
    Brelloq::SteppedValueAnimator::S().current = nullptr;
    Brelloq::SteppedValueAnimator::S().all->Clear();
    Brelloq::AnalyticsConfig::StaticsStorage().runBuildName = nullptr;
}

class FlowTest : public SaveTestSupport::SaveTest
{
protected:
    // The device the fakes describe.
    static inline int32_t s_DeviceType = 1;
    static inline bool s_HasGyroscope = true;
    static inline float s_TimeScale = 1.0f;
    static inline std::map<mr::Object*, std::string> s_GroupNames;

    static void NoteGroup(mr::Ref<OndrelEngine::CanvasGroup> group, const char* what, bool value)
    {
        auto found = s_GroupNames.find(group.ObjectStart());
        Note((found != s_GroupNames.end() ? found->second : std::string("?")) + "." + what + (value ? " true" : " false"));
    }

    FakeInternalCall timeScaleSet{"OndrelEngine.Time::set_timeScale", +[](float value) {
        s_TimeScale = value;
        Note("Time.timeScale " + std::to_string(value).substr(0, 3));
    }};
    FakeInternalCall timeScaleGet{"OndrelEngine.Time::get_timeScale", +[]() { return s_TimeScale; }};
    FakeInternalCall frameRate{"OndrelEngine.Application::set_targetFrameRate",
        +[](int32_t value) { Note("Application.targetFrameRate " + std::to_string(value)); }};
    FakeInternalCall deviceType{"OndrelEngine.SystemInfo::get_deviceType", +[]() { return s_DeviceType; }};
    FakeInternalCall deviceModel{"OndrelEngine.SystemInfo::get_deviceModel", +[]() { return mr::String::FromUtf8("Model9,9"); }};
    FakeInternalCall orientation{"OndrelEngine.Screen::set_orientation",
        +[](OndrelEngine::ScreenOrientation value) { Note("Screen.orientation " + std::to_string(static_cast<int>(value))); }};
    FakeInternalCall sleepTimeout{"OndrelEngine.Screen::set_sleepTimeout",
        +[](int32_t value) { Note("Screen.sleepTimeout " + std::to_string(value)); }};
    FakeInternalCall gyroIndex{"OndrelEngine.Input::mainGyroIndex_Internal", +[]() { return s_HasGyroscope ? 0 : -1; }};
    FakeInternalCall gyroEnabled{"OndrelEngine.Gyroscope::setEnabled_Internal",
        +[](int32_t, bool on) { Note(std::string("Gyroscope.enabled ") + (on ? "true" : "false")); }};
    FakeInternalCall runInBackground{"OndrelEngine.Application::set_runInBackground",
        +[](bool on) { Note(std::string("Application.runInBackground ") + (on ? "true" : "false")); }};
    FakeInternalCall playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    FakeInternalCall interactable{"OndrelEngine.CanvasGroup::set_interactable",
        +[](mr::Ref<OndrelEngine::CanvasGroup> group, bool value) { NoteGroup(group, "interactable", value); }};
    FakeInternalCall blocksRaycasts{"OndrelEngine.CanvasGroup::set_blocksRaycasts",
        +[](mr::Ref<OndrelEngine::CanvasGroup> group, bool value) { NoteGroup(group, "blocksRaycasts", value); }};
    UtilTestSupport::StandIns standIns;

    void SetUp() override
    {
        SaveTest::SetUp();
        s_DeviceType = 1;
        s_HasGyroscope = true;
        s_TimeScale = 1.0f;
        s_GroupNames.clear();
        ResetFlowStatics();
    }
    void TearDown() override
    {
        ResetFlowStatics();
        SaveTest::TearDown();
    }

    template <class T>
    mr::Ref<T> Add(GameObject& gameObject)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject)->GetInstance()));
    }
    template <class T>
    mr::Ref<T> AddTo(mr::Ref<OndrelEngine::GameObject> gameObject)
    {
        return Add<T>(*static_cast<GameObject*>(GameTestSupport::NativeOf(gameObject)));
    }
    // A canvas group for the screen (natives answered by the fakes above), named after the screen.
    mr::Ref<OndrelEngine::CanvasGroup> GroupFor(mr::Ref<Brelloq::UiScreenManager> screen)
    {
        mr::Ref<OndrelEngine::CanvasGroup> group = standIns.Make<OndrelEngine::CanvasGroup>();
        s_GroupNames[group.ObjectStart()] = screen->get_gameObject()->get_name().ToUtf8();
        screen->canvasGroup = group;
        return group;
    }
};
} // namespace FlowTestSupport
