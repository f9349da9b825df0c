// The persistent-object test, and the menu behaviour that binds the sound toggle and answers the
// back key: the toggle's start state and its changes, the back-press table (normal and restricted
// mode by the target's state), and a missing target.
#include <string>
#include <vector>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Behaviours/SoundToggleAndBackKey.h"
#include "Game/Util/PersistentObjects.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using Brelloq::AudioCueManager;
using Brelloq::PersistentObjects;
using Brelloq::SoundToggleAndBackKey;
using GameFixture::StepProbe;
using GameTestSupport::Wrap;
using ManagedGameObject = OndrelEngine::GameObject;

constexpr float kMenuFrame = 1.0f / 60.0f;

// The sound switches are preferences: they live in a temporary library folder here.
class BackKeyTest : public SaveTestSupport::SaveTest
{
protected:
    static inline bool s_Escape = false;
    static inline int s_Quits = 0;
    static bool KeyDown(int32_t key) { return key == 27 && s_Escape; }
    static bool MouseUp(int32_t) { return false; }
    static void Quit() { ++s_Quits; }
    ScriptingTestHarness::FakeInternalCall keyDown{"OndrelEngine.Input::GetKeyDownInt(System.Int32)", &BackKeyTest::KeyDown};
    ScriptingTestHarness::FakeInternalCall mouseUp{"OndrelEngine.Input::GetMouseButtonUp(System.Int32)", &BackKeyTest::MouseUp};
    ScriptingTestHarness::FakeInternalCall quit{"OndrelEngine.Application::Quit()", &BackKeyTest::Quit};

    void SetUp() override
    {
        SaveTest::SetUp();
        s_Escape = false;
        s_Quits = 0;
        AudioCueManager::SetSoundEnabled(false);
    }
    void TearDown() override
    {
        AudioCueManager::SetSoundEnabled(true);
        SaveTest::TearDown();
    }
    template <class T>
    mr::Ref<T> Add(GameObject& gameObject)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject)->GetInstance()));
    }
    // A back press in the next frame only.
    void PressBack()
    {
        s_Escape = true;
        harness.Step(kMenuFrame);
        s_Escape = false;
    }
};

TEST_F(BackKeyTest, PersistentObjectsCoverTheKeptObjectsSubtrees)
{
    GameObject& parent = harness.NewGameObject("Parent");
    GameObject& kept = harness.NewGameObject("Kept");
    GameObject& child = harness.NewGameObject("Child");
    GameObject& grandchild = harness.NewGameObject("Grandchild");
    kept.QueryTransform()->SetParent(parent.QueryTransform());
    child.QueryTransform()->SetParent(kept.QueryTransform());
    grandchild.QueryTransform()->SetParent(child.QueryTransform());
    PersistentObjects::Keep(Wrap<ManagedGameObject>(kept));
    EXPECT_TRUE(PersistentObjects::IsKept(Wrap<ManagedGameObject>(kept)));
    EXPECT_TRUE(PersistentObjects::IsKept(Wrap<ManagedGameObject>(child)));
    EXPECT_TRUE(PersistentObjects::IsKept(Wrap<ManagedGameObject>(grandchild)));
    EXPECT_TRUE(PersistentObjects::IsKept(Wrap<OndrelEngine::Component>(*grandchild.QueryTransform())));
    EXPECT_FALSE(PersistentObjects::IsKept(Wrap<ManagedGameObject>(parent)));
    EXPECT_FALSE(PersistentObjects::IsKept(mr::Ref<ManagedGameObject>()));

    // A destroyed kept object no longer matches, nor does what was under it.
    GameObject& gone = harness.NewGameObject("Gone");
    mr::Ref<ManagedGameObject> goneRef = Wrap<ManagedGameObject>(gone);
    PersistentObjects::Keep(goneRef);
    EXPECT_TRUE(PersistentObjects::IsKept(goneRef));
    harness.Destroy(gone);
    EXPECT_FALSE(PersistentObjects::IsKept(goneRef));
}

TEST_F(BackKeyTest, TheToggleStartsFromTheSwitchesAndSetsThem)
{
    GameObject& menu = harness.NewGameObject("Menu", false);
    mr::Ref<OndrelEngine::UI::CheckToggle> toggle = Add<OndrelEngine::UI::CheckToggle>(menu);
    toggle->isChecked = true;
    mr::Ref<SoundToggleAndBackKey> binder = Add<SoundToggleAndBackKey>(menu);
    binder->soundToggle = toggle;
    menu.Activate();
    harness.Step(kMenuFrame); // Start
    EXPECT_FALSE(toggle->get_isChecked()); // both switches off
    EXPECT_FALSE(AudioCueManager::S().soundEnabled->get_Value());

    toggle->set_isChecked(true);
    EXPECT_TRUE(AudioCueManager::S().soundEnabled->get_Value());
    EXPECT_TRUE(AudioCueManager::S().loopEnabled->get_Value());
    toggle->set_isChecked(false);
    EXPECT_FALSE(AudioCueManager::S().loopEnabled->get_Value());

    // One switch on is enough for the toggle to start on.
    AudioCueManager::S().loopEnabled->set_Value(true);
    GameObject& second = harness.NewGameObject("Second", false);
    mr::Ref<OndrelEngine::UI::CheckToggle> secondToggle = Add<OndrelEngine::UI::CheckToggle>(second);
    Add<SoundToggleAndBackKey>(second)->soundToggle = secondToggle;
    second.Activate();
    harness.Step(kMenuFrame);
    EXPECT_TRUE(secondToggle->get_isChecked());
}

struct BackCase
{
    bool restricted;
    bool targetOn;
    int quits;
};

TEST_F(BackKeyTest, BackPressTable)
{
    const BackCase cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
    mr::Ref<Brelloq::GameConfig> config = LoadConfig();
    for (const BackCase& row : cases)
    {
        SCOPED_TRACE(std::string(row.restricted ? "restricted" : "normal") + (row.targetOn ? ", target on" : ", target off"));
        config->restrictedMode = row.restricted;
        s_Quits = 0;
        mr::Ref<StepProbe> target = Add<StepProbe>(harness.NewGameObject("Target"));
        target->state = row.targetOn;
        GameObject& menu = harness.NewGameObject("Menu");
        mr::Ref<SoundToggleAndBackKey> binder = Add<SoundToggleAndBackKey>(menu);
        binder->backTarget = target;
        harness.Step(kMenuFrame);
        harness.TakeEvents();
        harness.Step(kMenuFrame); // no press: nothing
        EXPECT_TRUE(harness.TakeEvents().empty());
        PressBack();
        EXPECT_EQ(s_Quits, row.quits);
        // The target is activated in every row, after the quit request too.
        EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{std::string("Target.CanActivate(") + (row.targetOn ? "on" : "off") + ")"}));
        EXPECT_EQ(target->get_State(), !row.targetOn);
        EXPECT_EQ(CountLog("the back key quits the game"), row.quits);
        EXPECT_EQ(CountLog("no sound toggle to bind on"), 1);
        harness.DestroyAllObjects();
        harness.Log().Clear();
    }
    frames.clear();
}

TEST_F(BackKeyTest, RestrictedModeSwitchesTheSoundOffAndAMissingTargetIsReportedOnce)
{
    mr::Ref<Brelloq::GameConfig> config = LoadConfig();
    config->restrictedMode = true;
    AudioCueManager::SetSoundEnabled(true);
    GameObject& menu = harness.NewGameObject("Menu", false);
    mr::Ref<OndrelEngine::UI::CheckToggle> toggle = Add<OndrelEngine::UI::CheckToggle>(menu);
    mr::Ref<SoundToggleAndBackKey> binder = Add<SoundToggleAndBackKey>(menu);
    binder->soundToggle = toggle;
    menu.Activate();
    harness.Step(kMenuFrame);
    EXPECT_TRUE(toggle->get_isChecked());
    for (int press = 0; press < 2; ++press)
        PressBack();
    // The press switched the toggle off through its notification; without a target nothing else.
    EXPECT_FALSE(toggle->get_isChecked());
    EXPECT_FALSE(AudioCueManager::S().soundEnabled->get_Value());
    EXPECT_EQ(s_Quits, 0);
    EXPECT_EQ(CountLog("no back target, the back key does nothing"), 1);

    // A missing toggle is skipped.
    binder->soundToggle = nullptr;
    binder->SetToggle(true);
    EXPECT_FALSE(toggle->get_isChecked());
}
} // namespace
