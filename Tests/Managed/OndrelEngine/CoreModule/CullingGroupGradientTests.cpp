// Culling groups and gradients, the two managed owners of engine memory: Dispose twice, the
// finaliser with and without Dispose (the missing Dispose reported, the group released on the main
// thread at the next frame), events sent by name to combined handlers, a script's group over
// three spheres told of exactly the changes a turning camera's culling makes, the sphere count
// kept inside the script's array, and a new gradient's keys and its clean-up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/CullingGroup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/Managed/EngineHelpersFixture/EngineHelpersFixture.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MainThreadReleases.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using ManagedCullingGroup = OndrelEngine::CullingGroup;
using ManagedGradient = OndrelEngine::Gradient;
using OndrelEngine::CullingGroupEvent;

// The full text of the finaliser's report, which one test expects exactly once. The tests that
// expect silence look only for its opening words.
constexpr const char* kNotDisposed =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.";

// Fixture for groups and gradients driven straight from C++, without a script component. The tests
// read the engine object through the address the managed object keeps in m_Ptr, where zero means
// that it owns nothing any more.
class CullingGroupApi : public ::testing::Test
{
protected:
    // A finalised group waits in a queue until a frame starts, so a test that ends without
    // stepping would leave it registered for the next one. TearDown runs before the harness member
    // is destroyed, so the drain still has a running engine behind it.
    void TearDown() override { DrainMainThreadReleases(); }

    // A managed group owning a registered engine group with three spheres.
    mr::Ref<ManagedCullingGroup> NewGroup()
    {
        mr::Ref<ManagedCullingGroup> managed = mr::New<ManagedCullingGroup>();
        // The engine pointer is kept as an integer, hence the cast back to the engine type.
        CullingGroup* group = reinterpret_cast<CullingGroup*>(managed->m_Ptr.m_Value);
        EXPECT_NE(group, nullptr) << "the constructor makes and registers the engine group";
        // EXPECT_NE records a failure but goes on, so the null check is still needed before the
        // call.
        if (group != nullptr)
            group->SetSphereCount(3);
        return managed;
    }
    // Compares addresses only and does not look inside the group, so it can also be asked about a
    // group that has already been released.
    bool IsRegistered(CullingGroup* group)
    {
        // The registry is read by index up to its current count, so the answer holds only until
        // the next registration or release.
        for (size_t i = 0; i < GetRegisteredCullingGroupCount(); ++i)
            if (GetRegisteredCullingGroup(i) == group)
                return true;
        return false;
    }

    ScriptHarness::Harness harness;
};

TEST_F(CullingGroupApi, DisposeReleasesOnceAndTheFinaliserThenStaysQuiet)
{
    mr::Ref<ManagedCullingGroup> managed = NewGroup();
    // Taken before Dispose sets the field to zero; afterwards this copy is only compared with the
    // registry and must not be dereferenced.
    CullingGroup* group = reinterpret_cast<CullingGroup*>(managed->m_Ptr.m_Value);
    EXPECT_TRUE(IsRegistered(group));
    managed->Dispose();
    EXPECT_EQ(managed->m_Ptr.m_Value, 0);
    EXPECT_FALSE(IsRegistered(group));
    managed->Dispose(); // finds a zero pointer
    // Calls the finaliser directly rather than waiting for a collection. With a zero pointer it
    // must neither log nor queue a release, which the next two checks confirm.
    managed->Finalize();
    EXPECT_EQ(harness.Log().Count("Culling group was not disposed"), 0u);
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
}

TEST_F(CullingGroupApi, AnUndisposedGroupIsReportedAndReleasedOnTheMainThreadNextFrame)
{
    mr::Ref<ManagedCullingGroup> managed = NewGroup();
    CullingGroup* group = reinterpret_cast<CullingGroup*>(managed->m_Ptr.m_Value);
    // Finalising without Dispose does three things: it logs the message, clears the managed
    // pointer and queues the engine group. It does not unregister the group itself, as that is
    // left to the main thread.
    managed->Finalize();
    EXPECT_EQ(harness.Log().Count(kNotDisposed), 1u);
    EXPECT_EQ(managed->m_Ptr.m_Value, 0);
    // Main-thread culling may still see the group until the next frame starts.
    EXPECT_TRUE(IsRegistered(group));
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 1u);
    // One frame is enough: the queue is emptied by the step, and the registration goes with it.
    harness.Step(0.02f);
    EXPECT_FALSE(IsRegistered(group));
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
}

TEST_F(CullingGroupApi, EventsReachEveryHandlerInOrderAndTheHandlerIsReadPerEvent)
{
    mr::Ref<ManagedCullingGroup> managed = NewGroup();
    // The fields are the sphere index, the previous state and the current state. Bit 128 of a
    // state means visible and the low bits hold the distance band, so {1, 3, 129} is sphere 1,
    // hidden before in band 3, now visible in band 1.
    CullingGroupEvent events[3] = {{0, 0, 128}, {2, 128, 0}, {1, 3, 129}};
    std::vector<std::string> seen;
    using Handler = ManagedCullingGroup::StateChanged;
    // Makes a handler that writes its tag, the index, v if visible now, w if visible before, and
    // the current band. The event {2, 128, 0} read by handler a gives "a2w0".
    auto handler = [&](const char* who) {
        return mr::New<Handler>(mr::FromLambda([&seen, who](CullingGroupEvent e) {
            seen.push_back(std::string(who) + std::to_string(e.get_index()) + (e.get_isVisible() ? "v" : "") + (e.get_wasVisible() ? "w" : "") +
                           std::to_string(e.get_currentDistance()));
        }));
    };
    // Called by the engine by name: (group, events pointer, count).
    auto send = [&](mr::Ref<ManagedCullingGroup> group, int32_t count) {
        mr::IntPtr pointer{reinterpret_cast<intptr_t>(events)};
        ScriptingObjectPtr exception = nullptr;
        // The object reference is passed as it is, while the pointer and the count are passed by
        // address, as the runtime's invoke call expects of value types.
        ScriptingObjectPtr arguments[] = {group.ObjectStart(), &pointer, &count};
        {
            // The capture covers the call alone, since the null group below is meant to raise.
            ScriptingTestHarness::LogEntryCapture quiet;
            Scripting::InvokeStatic(GetCoreScriptingClasses().sendEvents, arguments, 3, &exception);
        }
        // An exception raised in the managed method comes back through the out parameter instead
        // of unwinding into the test, so its class name can be compared as text.
        return exception != nullptr ? std::string(static_cast<mr::Object*>(exception)->GetClass()->m_Name) : std::string("none");
    };
    ASSERT_NE(GetCoreScriptingClasses().sendEvents, nullptr);
    EXPECT_EQ(send(nullptr, 3), "NullReferenceException");
    EXPECT_EQ(send(managed, 3), "none"); // no handler
    managed->m_OnStateChanged = mr::Combine(handler("a"), handler("b"));
    // Counts of zero and below read no events, even though a valid pointer and two handlers are
    // present.
    EXPECT_EQ(send(managed, 0), "none");
    EXPECT_EQ(send(managed, -2), "none");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(send(managed, 3), "none");
    // Both handlers get an event before the next one is read, and events keep the order of the
    // array (0, 2, 1), not that of their indices.
    EXPECT_EQ(seen, (std::vector<std::string>{"a0v0", "b0v0", "a2w0", "b2w0", "a1v1", "b1v1"}));

    // A handler that replaces the group's handler: the events after it go to the new one.
    seen.clear();
    mr::Ref<Handler> replacement = handler("r");
    // Runs for the first event only, as it swaps itself for the replacement. Had the handler been
    // read once before the loop, the result would be x0, x2, x1.
    managed->m_OnStateChanged = mr::New<Handler>(mr::FromLambda([&seen, managed, replacement](CullingGroupEvent e) {
        seen.push_back("x" + std::to_string(e.get_index()));
        managed->m_OnStateChanged = replacement;
    }));
    ManagedCullingGroup::SendEvents(managed, mr::IntPtr{reinterpret_cast<intptr_t>(events)}, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"x0", "r2w0", "r1v1"}));
    managed->Dispose();
}

TEST_F(CullingGroupApi, CameraCullingSendsTheChangesToTheHandler)
{
    mr::Ref<ManagedCullingGroup> managed = NewGroup();
    CullingGroup* group = reinterpret_cast<CullingGroup*>(managed->m_Ptr.m_Value);
    // Inside, outside, inside the half space x <= 10.
    const float spheres[] = {0, 0, 0, 1, 20, 0, 0, 1, 9, 0, 0, 0.5f};
    // Four floats per sphere: the centre, then the radius.
    group->SetSpheres(spheres, 3);
    // 42 is just a number here, matched against the one given to the culling calls below; no
    // camera object stands behind it.
    group->SetTargetCamera(42);
    std::vector<std::string> seen;
    managed->m_OnStateChanged = mr::New<ManagedCullingGroup::StateChanged>(mr::FromLambda([&seen](CullingGroupEvent e) {
        seen.push_back(std::to_string(e.get_index()) + (e.get_isVisible() ? "v" : "h"));
    }));
    // The normal points to -x with distance 10, so a centre lies 10 - x inside. Sphere 0 gives 10
    // and sphere 2 gives 1, both in; sphere 1 gives -10, further out than its radius of 1.
    const Plane plane(Vector3f(-1.0f, 0.0f, 0.0f), 10.0f);
    // Evaluating works out the new states and dispatching sends the differences, so the two calls
    // go in this order and with the same camera number. Sphere 1 starts hidden and stays hidden,
    // which is no change and sends nothing.
    EvaluateCullingGroups(42, &plane, 1);
    DispatchCullingGroupEvents(42);
    EXPECT_EQ(seen, (std::vector<std::string>{"0v", "2v"}));
    seen.clear();
    EvaluateCullingGroups(7, &plane, 1);
    DispatchCullingGroupEvents(7);
    EXPECT_TRUE(seen.empty()) << "another camera's culling reports nothing";
    // The same plane gives the same states as the last report to this target, so even after the
    // other camera's pass no event is due.
    EvaluateCullingGroups(42, &plane, 1);
    DispatchCullingGroupEvents(42);
    EXPECT_TRUE(seen.empty()) << "the target's culling restores the reported states";
    managed->Dispose();
}

// A square screen gives an aspect ratio of 1, so the 60 degree field of view holds horizontally as
// well and a sphere leaves the view roughly 30 degrees from the axis.
class SquareCullingScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 100; }
    int GetHeight() override { return 100; }
};

// The watcher script on a camera at the origin: each turn of the camera is one camera culling,
// which evaluates the script's group and reports what changed.
TEST(CullingGroupScript, ATurningCameraReportsExactlyTheSpheresThatEnterAndLeaveItsView)
{
    SquareCullingScreen screen;
    // The previous manager goes back only after the inner block has destroyed the harness, so the
    // engine does not lose the square screen while objects still exist.
    ScreenManager* previousScreen = SetScreenManager(&screen);
    {
        ScriptHarness::Harness harness{{EngineHelpersFixture::kAssembly}};
        GameObject& eye = harness.NewGameObject("eye", false);
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before the setters so that the field of view and clip planes given here are
        // the ones that remain.
        camera->Reset();
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        eye.AddComponentInternal(camera);
        // Activated only once the camera is attached and configured.
        eye.Activate();
        harness.AddScript<EngineHelpersFixture::CullingGroupWatcher>(eye);
        harness.Step(0.02f); // Start makes the group
        EXPECT_EQ(GetRegisteredCullingGroupCount(), 1u);

        const auto cull = [&](float yawDegrees) {
            // A quaternion takes half the angle, so degrees times pi over 360. For 90 degrees half
            // is about 0.785, sine and cosine are both 0.707, and the view turns from +z to +x.
            const float half = yawDegrees * 3.14159265f / 360.0f;
            eye.QueryTransform()->SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
            CullResults results;
            camera->Cull(results, 0);
            // Hands over the events gathered since the last call, so every result belongs to a
            // single culling.
            return harness.TakeEvents();
        };
        using Events = std::vector<std::string>;
        EXPECT_EQ(cull(0.0f), (Events{"onStateChanged:0:visible"})) << "looking along +z";
        EXPECT_EQ(cull(0.0f), Events{}) << "nothing changed";
        EXPECT_EQ(cull(90.0f), (Events{"onStateChanged:2:visible", "onStateChanged:0:hidden"})) << "turned to +x: the new one first";
        EXPECT_EQ(cull(180.0f), (Events{"onStateChanged:1:visible", "onStateChanged:2:hidden"}));
        // The spheres towards +x and -z are both 45 degrees off the axis here, outside the 30
        // degree half angle. Sphere 2 was already reported hidden at 180 degrees, so only sphere 1
        // changes.
        EXPECT_EQ(cull(135.0f), (Events{"onStateChanged:1:hidden"})) << "between +x and -z neither is in view";
        EXPECT_EQ(cull(135.0f), Events{});
        // Destroyed by hand while the harness still lives, so that the effect of OnDestroy on the
        // registry and the log can be checked.
        harness.DestroyAllObjects();
        EXPECT_EQ(GetRegisteredCullingGroupCount(), 0u) << "OnDestroy disposed the group";
        EXPECT_EQ(harness.Log().Count("Culling group was not disposed"), 0u);
    }
    SetScreenManager(previousScreen);
}

TEST_F(CullingGroupApi, TheScriptsSetterskeepTheCountInsideTheArrayAndRefuseANegativeCount)
{
    // Made directly rather than with NewGroup, which would already have set a count of three.
    mr::Ref<ManagedCullingGroup> managed = mr::New<ManagedCullingGroup>();
    CullingGroup* group = reinterpret_cast<CullingGroup*>(managed->m_Ptr.m_Value);
    ASSERT_NE(group, nullptr);
    mr::Array<OndrelEngine::BoundingSphere> spheres = mr::Array<OndrelEngine::BoundingSphere>::New(2);
    spheres[1] = OndrelEngine::BoundingSphere(OndrelEngine::Vector3(1.0f, 2.0f, 3.0f), 4.0f);
    managed->SetBoundingSpheres(spheres);
    // The requested count is stored as given, while the evaluated one is the smaller of count and
    // array length: 5 asked, 2 available, 2 evaluated.
    managed->SetBoundingSphereCount(5);
    EXPECT_EQ(group->GetSphereCount(), 5);
    EXPECT_EQ(group->GetEvaluatedSphereCount(), 2) << "never past the array the script gave";
    ASSERT_NE(group->GetSpheres(), nullptr);
    // Index 7 is the radius of sphere 1, after the four floats of sphere 0 and its own three
    // centre coordinates.
    EXPECT_EQ(group->GetSpheres()[4 + 3], 4.0f) << "the engine reads the script's array in place";
    // A null array counts as length zero, so nothing is evaluated although the requested count
    // stays at 5.
    managed->SetBoundingSpheres(nullptr);
    EXPECT_EQ(group->GetEvaluatedSphereCount(), 0);
    bool refused = false;
    try
    {
        ScriptingTestHarness::LogEntryCapture quiet;
        managed->SetBoundingSphereCount(-1);
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        refused = true;
    }
    EXPECT_TRUE(refused) << "a negative count raises";
    // The refused call must leave the earlier count untouched.
    EXPECT_EQ(group->GetSphereCount(), 5);
    EXPECT_EQ(managed->get_targetCamera().ObjectStart(), nullptr);
    managed->Dispose();
}

TEST_F(CullingGroupApi, ANewGradientHasWhiteOpaqueKeysAndItsCleanupClearsThePointer)
{
    mr::Ref<ManagedGradient> gradient = mr::New<ManagedGradient>();
    const Gradient* native = reinterpret_cast<const Gradient*>(gradient->m_Ptr.m_Value);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_NumColorKeys, 2);
    EXPECT_EQ(native->m_NumAlphaKeys, 2);
    for (int i = 0; i < 2; ++i)
    {
        // A single key value carries both colour and alpha, so this loop covers the two colour
        // keys and the two alpha keys together.
        const ColorRGBAf& key = native->GetKey(i);
        EXPECT_EQ(key.r, 1.0f);
        EXPECT_EQ(key.g, 1.0f);
        EXPECT_EQ(key.b, 1.0f);
        EXPECT_EQ(key.a, 1.0f);
    }
    EXPECT_EQ(native->m_ColorTime[0], 0);
    // The largest 16-bit value, so the two keys lie at the opposite ends of the time range.
    EXPECT_EQ(native->m_ColorTime[1], 65535);
    EXPECT_EQ(native->m_AlphaTime[0], 0);
    EXPECT_EQ(native->m_AlphaTime[1], 65535);
    // After this call the native pointer above refers to freed memory and must not be read again;
    // only the managed field is looked at.
    gradient->Finalize();
    EXPECT_EQ(gradient->m_Ptr.m_Value, 0);
    gradient->Finalize(); // another finaliser reaching it finds nothing to free
}
} // namespace
