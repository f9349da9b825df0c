// The animator toggle step over scripted animator states, and the small behaviours: the tap that
// skips a step, the stub step, the stored progress counter across a restart of the preferences, and
// the style settings' defaults.
#include <string>
#include <vector>

#include "Game/Behaviours/AnimatorToggleStep.h"
#include "Game/Behaviours/ProgressCounters.h"
#include "Game/Behaviours/SnapshotRenderer.h"
#include "Game/Behaviours/StubStepBehaviour.h"
#include "Game/Behaviours/StyleSettings.h"
#include "Game/Behaviours/TapToSkip.h"
#include "Game/Effects/ImageEffectBase.h"
#include "Tests/Game/Save/SaveTestSupport.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::AnimatorToggleStep;
using GameFixture::AccessorProbeTween;

// The scripted layer state the animator reports, and the triggers it was given ("on"/"off").
struct ScriptedAnimator
{
    static inline bool looping = false;
    static inline float normalizedTime = 0.0f;
    static inline std::vector<std::string> triggers;
    ScriptedAnimator()
    {
        looping = false;
        normalizedTime = 0.0f;
        triggers.clear();
    }
    ScriptingTestHarness::FakeInternalCall trigger{"OndrelEngine.Animator::SetTriggerID(System.Int32)", +[](ScriptingObjectPtr, int32_t id) {
        triggers.push_back(id == AnimatorToggleStep::S().onTriggerId ? "on" : id == AnimatorToggleStep::S().offTriggerId ? "off" : "?");
    }};
    ScriptingTestHarness::FakeInternalCall inTransition{"OndrelEngine.Animator::IsInTransition(System.Int32)", +[](ScriptingObjectPtr, int32_t) { return false; }};
    ScriptingTestHarness::FakeInternalCall state{"OndrelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)",
        +[](ScriptingObjectPtr, int32_t) -> OndrelEngine::AnimatorStateInfo {
            OndrelEngine::AnimatorStateInfo info{};
            info.m_NormalizedTime = normalizedTime;
            info.m_Loop = looping ? 1 : 0;
            return info;
        }};
};

class SmallBehaviourTest : public TweenTestSupport::TweenTest
{
public:
    ScriptedAnimator animator;
    static inline bool s_Pressed = false;
    ScriptingTestHarness::FakeInternalCall mouseDown{"OndrelEngine.Input::GetMouseButtonDown(System.Int32)", +[](int32_t button) { return button == 0 && s_Pressed; }};

    mr::Ref<AnimatorToggleStep> Toggle(bool useOffTrigger)
    {
        GameObject& door = Sleeping("door");
        StandInOn<OndrelEngine::Animator>(door);
        mr::Ref<AnimatorToggleStep> step = Add<AnimatorToggleStep>(door);
        step->useOffTrigger = useOffTrigger;
        Wake(door);
        return step;
    }
    static std::vector<std::string> Triggers()
    {
        std::vector<std::string> taken;
        taken.swap(ScriptedAnimator::triggers);
        return taken;
    }
};

using Names = std::vector<std::string>;

TEST_F(SmallBehaviourTest, ASecondActivationStopsTheWaitAndTurnsOff)
{
    mr::Ref<AnimatorToggleStep> step = Toggle(true);
    EXPECT_FALSE(step->CompleteWhenForced());
    step->Activate();
    Frames(3);
    EXPECT_TRUE(step->isOn);
    EXPECT_TRUE(step->get_IsRunning()) << "waiting for the animation";
    step->Activate();
    Frames(2);
    EXPECT_FALSE(step->isOn);
    EXPECT_FALSE(step->get_IsRunning());
    EXPECT_EQ(Triggers(), (Names{"on", "off"}));
    // Once the animation has played through, the step ends by itself.
    step->Activate();
    Frames(2);
    EXPECT_TRUE(step->get_IsRunning());
    ScriptedAnimator::normalizedTime = 1.0f;
    Frames(2);
    EXPECT_FALSE(step->get_IsRunning());
    const int logs = static_cast<int>(harness.Log().Entries().size());
    step->ApplyCompletion(nullptr);
    EXPECT_EQ(static_cast<int>(harness.Log().Entries().size()), logs) << "completion logs nothing";
}

TEST_F(SmallBehaviourTest, WithoutTheOffTriggerEveryActivationFiresOn)
{
    mr::Ref<AnimatorToggleStep> step = Toggle(false);
    ScriptedAnimator::normalizedTime = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        step->Activate();
        Frames(4);
        EXPECT_FALSE(step->get_IsRunning());
    }
    EXPECT_EQ(Triggers(), (Names{"on", "on", "on"}));
}

TEST_F(SmallBehaviourTest, ALoopingStateKeepsTheStepRunning)
{
    mr::Ref<AnimatorToggleStep> step = Toggle(true);
    ScriptedAnimator::looping = true;
    step->Activate();
    Frames(120);
    EXPECT_TRUE(step->get_IsRunning());
    step->Activate();
    Frames(1);
    EXPECT_FALSE(step->get_IsRunning());
    EXPECT_EQ(Triggers(), (Names{"on", "off"}));
}

TEST_F(SmallBehaviourTest, TapToSkipFinishesTheRunningStep)
{
    GameObject& lonely = Sleeping("lonely");
    mr::Ref<Brelloq::TapToSkip> untargeted = Add<Brelloq::TapToSkip>(lonely);
    Wake(lonely);
    Frames(2);
    s_Pressed = true;
    Frames(2);
    s_Pressed = false;
    EXPECT_FALSE(untargeted->get_enabled());
    EXPECT_EQ(Count("TapToSkip: no behaviour to skip; disabled"), 1);

    GameObject& fadeObject = Sleeping("fade");
    mr::Ref<AccessorProbeTween> fade = Add<AccessorProbeTween>(fadeObject);
    mr::Ref<GameFixture::FloatCell> cell = Cell(0.0f);
    fade->created = cell->Accessor();
    fade->to = 1.0f;
    Wake(fadeObject);
    GameObject& tapObject = Sleeping("tap");
    mr::Ref<Brelloq::TapToSkip> tap = Add<Brelloq::TapToSkip>(tapObject);
    tap->target = fade;
    Wake(tapObject);
    // A click with no running step changes nothing.
    s_Pressed = true;
    Frames(1);
    s_Pressed = false;
    EXPECT_EQ(cell->value, 0.0f);
    fade->Activate();
    Frames(10);
    EXPECT_TRUE(fade->get_IsRunning());
    s_Pressed = true;
    Frames(1);
    s_Pressed = false;
    EXPECT_FALSE(fade->get_IsRunning());
    EXPECT_EQ(Count("TapToSkip: no behaviour to skip; disabled"), 1);
}

TEST_F(SmallBehaviourTest, TheStubStepReportsOncePerRun)
{
    mr::Ref<Brelloq::StubStepBehaviour> stub = Add<Brelloq::StubStepBehaviour>(harness.NewGameObject("stub"));
    for (int run = 1; run <= 2; ++run)
    {
        stub->Activate();
        Frames(2);
        EXPECT_EQ(Count("StubStepBehaviour: this step has no work of its own"), run);
        EXPECT_FALSE(stub->get_IsRunning());
    }
    // Two sequences of the body, each reporting when first advanced and yielding nothing.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(stub->StepBody(nullptr)->MoveNext());
    EXPECT_EQ(Count("StubStepBehaviour: this step has no work of its own"), 4);
}

// The camera's calls and the effect's switching, in order.
struct SnapshotRecord
{
    static inline std::vector<std::string> calls;
    static inline mr::Object* camera = nullptr;
    static inline mr::Object* effect = nullptr;
    static inline void (*previousFastPath)(ScriptingObjectPtr, ScriptingObjectPtr, mr::IntPtr) = nullptr;
};

TEST_F(SmallBehaviourTest, TheSnapshotEnablesTheEffectForOneRenderOnly)
{
    using Fake = ScriptingTestHarness::FakeInternalCall;
    SnapshotRecord::calls.clear();
    GameObject& rig = harness.NewGameObject("rig");
    mr::Ref<OndrelEngine::Camera> camera = StandInOn<OndrelEngine::Camera>(rig);
    mr::Ref<Brelloq::ImageEffectBase> effect = Add<Brelloq::ImageEffectBase>(harness.NewGameObject("effectHolder"));
    SnapshotRecord::camera = camera.ObjectStart();
    SnapshotRecord::effect = effect.ObjectStart();
    SnapshotRecord::previousFastPath = TweenTestSupport::FastPathWithStandIns;
    // The camera's component lookup finds the effect.
    Fake lookup{kFastPath, +[](ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot) {
        if (static_cast<mr::Object*>(self) == SnapshotRecord::camera)
        {
            *reinterpret_cast<mr::Object**>(slot.m_Value) = SnapshotRecord::effect;
            return;
        }
        SnapshotRecord::previousFastPath(self, type, slot);
    }};
    Fake target{"OndrelEngine.Camera::set_targetTexture(OndrelEngine.RenderTexture)", +[](ScriptingObjectPtr, ScriptingObjectPtr texture) {
        SnapshotRecord::calls.push_back(texture ? "target set" : "target cleared");
    }};
    Fake render{"OndrelEngine.Camera::Render()", +[](ScriptingObjectPtr) { SnapshotRecord::calls.push_back("render"); }};
    Fake enabled{"OndrelEngine.Behaviour::set_enabled(System.Boolean)", +[](ScriptingObjectPtr self, bool on) {
        if (static_cast<mr::Object*>(self) == SnapshotRecord::effect)
            SnapshotRecord::calls.push_back(on ? "effect on" : "effect off");
    }};
    mr::Ref<Brelloq::SnapshotRenderer> snapshot = Add<Brelloq::SnapshotRenderer>(harness.NewGameObject("snapshot"));
    snapshot->snapshotCamera = camera;
    snapshot->snapshotTarget = mr::New<OndrelEngine::RenderTexture>();
    snapshot->RenderSnapshot();
    EXPECT_EQ(SnapshotRecord::calls, (Names{"target set", "effect on", "render", "effect off", "target cleared"}));
}

TEST_F(SmallBehaviourTest, StyleSettingsDefaults)
{
    mr::Ref<Brelloq::StyleSettings> style = Add<Brelloq::StyleSettings>(harness.NewGameObject("style"));
    using OndrelEngine::Color;
    const struct
    {
        const char* field;
        bool same;
    } rows[] = {
        {"showShadow", style->showShadow},
        {"showOutline", style->showOutline},
        {"shadowAlpha", style->shadowAlpha == 0.5f},
        {"outlineWidth", style->outlineWidth == 0.5f},
        {"fontSize", style->fontSize == 20},
        {"lineSpacing", style->lineSpacing == 2},
        {"smallFontSize", style->smallFontSize == 14},
        {"padding", style->padding == 0.5f},
        {"textColour", style->textColour == Color(0, 0, 0, 1)},
        {"wrapText", style->wrapText},
        {"richText", style->richText},
        {"bestFit", style->bestFit},
        {"backgroundColour", style->backgroundColour == Color(1, 1, 1, 1)},
        {"highlightColour", style->highlightColour == Color(1, 0.92156863f, 0.015686275f, 1)},
        {"margins", style->margins.x == 1.0f && style->margins.y == 0.5f && style->margins.z == 0.5f && style->margins.w == 0.0f},
        {"animate", style->animate},
        {"maxLines", style->maxLines == 5},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(row.same) << row.field;
    EXPECT_EQ(Brelloq::StyleSettings::S().all->get_Count(), 0);
}

class ProgressCountersTest : public SaveTestSupport::SaveTest
{
};

TEST_F(ProgressCountersTest, ReviewAgreementsSurviveARestart)
{
    Brelloq::ProgressCounters::S().reviewAgreements->set_Value(3);
    Restart();
    // The class set-up of a new run.
    Brelloq::ProgressCounters::cctor();
    EXPECT_EQ(Brelloq::ProgressCounters::S().reviewAgreements->get_Value(), 3);
    Brelloq::ProgressCounters::S().reviewAgreements->set_Value(0);
}
} // namespace
