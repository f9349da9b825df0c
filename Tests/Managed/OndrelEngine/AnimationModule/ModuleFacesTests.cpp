// The small module faces as scripts reach them: the animation's state enumeration, a new
// animation event, the playable wrappers' construction checks and null instances, StringToHash
// against the engine's hash; JsonUtility.ToJson of null; the particle system's defaulting
// overloads; and the analytics and remote-settings notices with none, one and two subscribers.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/AnimationModule/Animation.h"
#include "Managed/OndrelEngine/AnimationModule/AnimationEvent.h"
#include "Managed/OndrelEngine/AnimationModule/AnimationPlayables.h"
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"
#include "Managed/OndrelEngine/OndrelConnectModule/AnalyticsSessionInfo.h"
#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace ModuleFacesTestsDetail
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using OE::Playables::PlayableHandle;

// Runs the callable and gives the class name, without namespace, of the managed exception it
// throws, or "none" when it returns normally. A C++ exception of another kind is not caught here
// and leaves the helper.
template <class F>
std::string ThrownClass(F run)
{
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return e.Object()->GetClass()->m_Name;
    }
    return "none";
}

// The fakes below are lambdas without captures, turned into plain function pointers by the leading
// plus, so what they answer with has to sit in globals.
int32_t g_StateCount = 0;
// Points at a vector local to the test, so it is set before the walk and cleared before the vector
// goes out of scope.
std::vector<mr::Ref<OE::AnimationState>>* g_States = nullptr;

TEST(AnimationFace, StatesEnumerateUpToTheCountAndResetStartsAgain)
{
    ScriptHarness::Harness harness{{OE::kAnimationModuleAssembly}};
    std::vector<mr::Ref<OE::AnimationState>> states;
    // Three separate objects, so comparing addresses later shows both which states were given and
    // in what order.
    for (int i = 0; i < 3; ++i)
        states.push_back(mr::New<OE::AnimationState>());
    g_States = &states;
    g_StateCount = 3;
    Fake count{"OndrelEngine.Animation::GetStateCount", +[](mr::Ref<OE::Animation>) { return g_StateCount; }};
    // The index is used unchecked: the enumerator may ask only for 0 to 2 here, and a read of the
    // current state before the first MoveNext would index outside the vector.
    Fake at{"OndrelEngine.Animation::GetStateAtIndex", +[](mr::Ref<OE::Animation>, int32_t index) { return (*g_States)[static_cast<size_t>(index)]; }};
    mr::Ref<OE::Animation> animation = mr::New<OE::Animation>();
    mr::Ref<OE::AnimationStateEnumerator> walk = animation->EnumerateStates();
    std::vector<mr::Object*> seen;
    while (walk->MoveNext())
        seen.push_back(walk->get_Current().ObjectStart());
    EXPECT_EQ(seen, (std::vector<mr::Object*>{states[0].ObjectStart(), states[1].ObjectStart(), states[2].ObjectStart()}));
    // Past the end the walk stays ended; it takes Reset to bring back the first state.
    EXPECT_FALSE(walk->MoveNext());
    walk->Reset();
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->get_Current().ObjectStart(), states[0].ObjectStart());

    // The count is read every step: a state gone during the walk ends it sooner.
    g_StateCount = 1;
    // The walk stands on index 0 after the Reset and one step. With the count lowered from 3 to 1,
    // the next index, 1, is already out of range, so the step fails although two more states were
    // there when the walk began.
    EXPECT_FALSE(walk->MoveNext());

    // Building an enumerator over a null animation is accepted; the exception comes only when it
    // is stepped or read.
    mr::Ref<OE::AnimationStateEnumerator> orphan = mr::New<OE::AnimationStateEnumerator>(mr::Ref<OE::Animation>());
    EXPECT_EQ(ThrownClass([&] { orphan->MoveNext(); }), "NullReferenceException");
    EXPECT_EQ(ThrownClass([&] { orphan->get_Current(); }), "NullReferenceException");
    g_States = nullptr;
}

TEST(AnimationFace, EventTextsAreEmptyAndStringToHashIsTheEngineHash)
{
    ScriptHarness::Harness harness{{OE::kAnimationModuleAssembly}};
    mr::Ref<OE::AnimationEvent> event = mr::New<OE::AnimationEvent>();
    // Null and empty are different answers for a managed string. The assertions stop the test on
    // null before the lengths are read.
    ASSERT_TRUE(event->get_functionName());
    ASSERT_TRUE(event->get_stringParameter());
    EXPECT_EQ(event->get_functionName().get_Length(), 0);
    EXPECT_EQ(event->get_stringParameter().get_Length(), 0);
    EXPECT_EQ(event->get_time(), 0.0f);
    EXPECT_FALSE(event->m_ObjectReferenceParameter);

    // The state snapshot: the fourth field is the normalized time, the ninth a flag.
    const OE::AnimatorStateInfo snapshot{1, 2, 3, 0.75f, 2.0f, 1.0f, 1.0f, 9, 2};
    // 0.75 has an exact binary form, so plain equality is enough for the float.
    EXPECT_EQ(snapshot.get_normalizedTime(), 0.75f);
    // The ninth value is 2 here and 0 in the next check, so the flag is not a comparison with 1.
    EXPECT_TRUE(snapshot.get_stateFlag());
    EXPECT_FALSE((OE::AnimatorStateInfo{1, 2, 3, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0}).get_stateFlag());

    // Static: no animator is needed.
    for (const char* name : {"", "Speed", "Base Layer.Run", "isGrounded", "trigger/jump", "\xC3\xA9lan"})
        EXPECT_EQ(OE::Animator::StringToHash(mr::String::FromUtf8(name)), ::Animator::StringToHash(name, std::strlen(name))) << name;
}

// Read by the validity fake at each call; while it is false no handle counts as valid there.
bool g_HandleValid = false;
// Declared ahead so that the test can call the body inside one try block, with the body itself
// defined after it.
void PlayableWrappersBody();
// The type fake reads through this pointer when it is called, so assigning another type to the
// pointed-to local changes its answer without a new fake.
mr::Ref<System::Type>* g_HandleType = nullptr;

TEST(AnimationFace, PlayableWrappersTakeOnlyTheirOwnHandles)
{
    ScriptHarness::Harness harness{{OE::kAnimationModuleAssembly}};
    // A managed exception that the body does not expect becomes a test failure carrying its class
    // and message.
    try {
        PlayableWrappersBody();
    } catch (const mr::MirrakExceptionWrapper& e) {
        ADD_FAILURE() << e.Object()->GetClass()->m_Name << ": " << e.Get()->get_Message().ToUtf8();
    }
}

void PlayableWrappersBody()
{
    // From the null handle: accepted, and equal in handle to the type's null instance.
    OE::Animations::AnimationClipPlayable clip{};
    clip.ctor(PlayableHandle::get_Null());
    EXPECT_TRUE(PlayableHandle::op_Equality(clip.GetHandle(), OE::Animations::AnimationClipPlayable::get_Null().GetHandle()));
    OE::Animations::AnimationMixerPlayable mixer{};
    mixer.ctor(PlayableHandle::get_Null());
    EXPECT_TRUE(PlayableHandle::op_Equality(mixer.GetHandle(), OE::Animations::AnimationMixerPlayable::get_Null().GetHandle()));
    EXPECT_FALSE(mixer.Equals(PlayableHandle::get_Null())); // a wrapper is never its handle
    OE::Animations::AnimationLayerMixerPlayable layers{};
    layers.ctor(PlayableHandle::get_Null());
    EXPECT_TRUE(PlayableHandle::op_Equality(layers.GetHandle(), OE::Animations::AnimationLayerMixerPlayable::get_Null().GetHandle()));
    OE::Animations::AnimatorControllerPlayable controller{};
    controller.ctor(PlayableHandle::get_Null());
    // The controller is checked by the version its handle carries, not against a null instance as
    // the three wrappers before it.
    EXPECT_EQ(controller.GetHandle().m_Version, OE::Playables::kNullPlayableVersion);

    // A valid handle of another type is refused; of the wrapper's own type it is kept.
    mr::Ref<System::Type> type = mr::TypeOf<OE::Animations::AnimationMixerPlayable>();
    g_HandleType = &type;
    g_HandleValid = true;
    // Both conditions must hold, so a handle whose value is zero stays invalid even while
    // g_HandleValid is true. The controller step below depends on this.
    Fake valid{"OndrelEngine.Playables.PlayableHandle::IsValid_Injected", +[](PlayableHandle* h) { return g_HandleValid && h->m_Handle.m_Value != 0; }};
    Fake kind{"OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected", +[](PlayableHandle*) { return *g_HandleType; }};
    // The fakes never follow the value, they only need it to be non-zero. Version 3 is what later
    // shows that a wrapper took this handle.
    PlayableHandle handle{mr::IntPtr{0x40}, 3};
    // The type fake answers with the mixer type at this point, so the clip and layer mixer
    // wrappers both meet a valid handle of a foreign type.
    EXPECT_EQ(ThrownClass([&] { OE::Animations::AnimationClipPlayable c{}; c.ctor(handle); }), "InvalidCastException");
    EXPECT_EQ(ThrownClass([&] { OE::Animations::AnimationLayerMixerPlayable l{}; l.ctor(handle); }), "InvalidCastException");
    // The mixer still holds the null handle from above; building it again with a matching handle
    // replaces that, and the version becomes 3.
    mixer.ctor(handle);
    EXPECT_EQ(mixer.GetHandle().m_Version, 3);
    // The controller playable is set once: a valid handle already held refuses another.
    type = mr::TypeOf<OE::Animations::AnimatorControllerPlayable>();
    // Accepted because the handle held so far is the null one, which does not count as valid.
    controller.ctor(handle);
    EXPECT_EQ(controller.GetHandle().m_Version, 3);
    // Even the same handle is refused now: the check looks at what is already held, not at whether
    // the new one differs.
    EXPECT_EQ(ThrownClass([&] { controller.SetHandle(handle); }), "InvalidOperationException");
    // The pointed-to type is a local of this function, so the pointer must not outlive it.
    g_HandleType = nullptr;
}

TEST(JsonFace, ToJsonOfNullIsTheEmptyTextAndBothModuleNamesFindTheClass)
{
    ScriptHarness::Harness harness{{"OndrelEngine.JSONSerializeModule.dll"}};
    const ScriptingClassPtr core = Scripting::FindClassInAssembly("OndrelEngine.CoreModule.dll", "OndrelEngine", "JsonUtility");
    // The lookup by name has to end at the very class the C++ type is bound to, not at a second
    // class with the same name.
    EXPECT_EQ(core, mr::ClassOf<OE::JsonUtility>());
    EXPECT_EQ(Scripting::FindClassInAssembly("OndrelEngine.JSONSerializeModule.dll", "OndrelEngine", "JsonUtility"), core);
    // The JSON module's name does not stand for the whole engine: a class from an unrelated module
    // is not found under it.
    EXPECT_EQ(Scripting::FindClassInAssembly("OndrelEngine.JSONSerializeModule.dll", "OndrelEngine", "ParticleSystem"), nullptr);
    mr::String text = OE::JsonUtility::ToJson(nullptr);
    // A null string would be a different answer from an empty one, so it is ruled out before the
    // length is read.
    ASSERT_TRUE(text);
    EXPECT_EQ(text.get_Length(), 0);
    EXPECT_EQ(OE::JsonUtility::ToJson(nullptr, true).get_Length(), 0);
}

// Filled by the two fakes, which cannot capture a local, and emptied at the start of the test.
std::vector<std::string> g_ParticleCalls;

TEST(ParticleSystemFace, TheShortFormsIncludeChildrenRestartAndFixedSteps)
{
    ScriptHarness::Harness harness{{OE::kParticleSystemModuleAssembly}};
    g_ParticleCalls.clear();
    // The time is cut to four characters, so 1.5 turns from "1.500000" into "1.50"; the three
    // flags follow as digits in the order children, restart, fixed.
    Fake simulate{"OndrelEngine.ParticleSystem::Simulate", +[](mr::Ref<OE::ParticleSystem>, float t, bool children, bool restart, bool fixed) {
                      g_ParticleCalls.push_back("Simulate " + std::to_string(t).substr(0, 4) + " " + std::to_string(children) + std::to_string(restart) +
                                                std::to_string(fixed));
                  }};
    Fake play{"OndrelEngine.ParticleSystem::Play",
        +[](mr::Ref<OE::ParticleSystem>, bool children) { g_ParticleCalls.push_back("Play " + std::to_string(children)); }};
    mr::Ref<OE::ParticleSystem> system = mr::New<OE::ParticleSystem>();
    // Only the time is given; the overload fills in true for the other three, which the fake
    // records as "111".
    system->Simulate(1.5f);
    system->Play();
    // The full form hands its flags on unchanged: false, true, false is recorded as "010", against
    // the "111" of the short form.
    system->Simulate(0.25f, false, true, false);
    system->Play(false);
    EXPECT_EQ(g_ParticleCalls, (std::vector<std::string>{"Simulate 1.50 111", "Play 1", "Simulate 0.25 010", "Play 0"}));
}

TEST(AnalyticsFace, NoticesReachTheirSubscribersInOrder)
{
    using OE::Analytics::AnalyticsSessionInfo;
    using OE::Analytics::AnalyticsSessionState;
    ScriptHarness::Harness harness{{OE::kOndrelConnectModuleAssembly}};
    // The class cache is dropped before and after the test, so the lookups further down belong to
    // this harness and nothing of them is left for the next one.
    ReleaseConnectScriptingClasses();
    // Nobody listens: nothing happens.
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionStarted, 1, 2, true);
    OE::RemoteSettings::CallOnUpdate();

    std::vector<std::string> heard;
    // The handler holds a reference to the local list, so it has to be unsubscribed before the
    // test ends. The name is kept as a bare pointer, which is enough for string literals.
    auto listener = [&heard](const char* who) {
        return mr::New<AnalyticsSessionInfo::StateChangeHandler>(
            mr::FromLambda([&heard, who](AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed) {
                heard.push_back(std::string(who) + " " + std::to_string(static_cast<int32_t>(state)) + " " + std::to_string(id) + " " +
                                std::to_string(elapsed) + " " + (changed ? "new" : "same"));
            }));
    };
    // Both delegates stay in variables because the removals at the end need the same objects that
    // were added.
    auto first = listener("first");
    auto second = listener("second");
    AnalyticsSessionInfo::add_sessionStateChanged(first);
    AnalyticsSessionInfo::add_sessionStateChanged(second);
    auto updated = [&heard](const char* who) { return mr::New<OE::RemoteSettings::UpdateHandler>(mr::FromLambda([&heard, who] { heard.push_back(who); })); };
    auto a = updated("update a");
    auto b = updated("update b");
    OE::RemoteSettings::add_Updated(a);
    OE::RemoteSettings::add_Updated(b);

    // The online services client finds both through its class cache.
    ConnectScriptingClasses& connect = *GetConnectScriptingClasses();
    // Asserted, not just expected, since both methods are called through this cache next.
    ASSERT_NE(connect.callSessionStateChanged, nullptr);
    ASSERT_NE(connect.remoteSettingsCallOnUpdate, nullptr);
    // Exceptions from the two engine-side calls come back through this slot, which is why it is
    // checked after each of them.
    ScriptingExceptionPtr exception = nullptr;
    // The id needs more than 32 bits: 0x123456789 is 4886718345, and a narrowed value would print
    // differently. The -7 shows that the sign of the elapsed time survives as well.
    ModuleScripting::CallSessionStateChanged(2, 0x123456789ll, -7, false, &exception);
    EXPECT_EQ(exception, nullptr);
    ScriptingMethodCall(connect.remoteSettingsCallOnUpdate).Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2 4886718345 -7 same", "second 2 4886718345 -7 same", "update a", "update b"}));

    AnalyticsSessionInfo::remove_sessionStateChanged(first);
    AnalyticsSessionInfo::remove_sessionStateChanged(second);
    OE::RemoteSettings::remove_Updated(a);
    OE::RemoteSettings::remove_Updated(b);
    // Emptied after the removals, so anything found at the end can only come from the two notices
    // that follow.
    heard.clear();
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionStopped, 0, 0, false);
    OE::RemoteSettings::CallOnUpdate();
    EXPECT_TRUE(heard.empty());
    ReleaseConnectScriptingClasses();
}
} // namespace ModuleFacesTestsDetail
