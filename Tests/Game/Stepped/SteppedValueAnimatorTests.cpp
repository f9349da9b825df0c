// The stepped value animator over a sliding test group (its value is its local position along its
// right axis), unsmoothed, at 1/60 s, with the ease curve 17 on the straight line and curve 3 as
// t squared: the snap table, the range that probe rays shorten, the bounded rule, blocking by the
// interaction lock, by a current group and by a blocker, nesting, the attach of what lies on a
// current group, and settings that are no numbers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <functional>

#include "Game/App/AppFlowManager.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Ease/EaseCurveData.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/World/Placeable.h"
#include "Managed/OndrelEngine/CoreModule/AnimationCurve.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/Managed/GameFixture/SteppedFixture.h"

namespace
{
using Brelloq::SteppedValueAnimator;
using GameFixture::SlidingGroup;
using OndrelEngine::Vector3;
using SteppedFake = ScriptingTestHarness::FakeInternalCall;

// Drives stepped value groups with faked time and faked rays, mainly through a sliding group whose
// value can be read from its pose. The usual order is Group to build and start one, DragTo to hold
// it at a value, Release to begin the snap, and StepUntilSettled to run frames until it ends.
// Probe rays go to an answer function that the test supplies. The current group is shared by all
// groups, so one that has become current must settle before another such group can move. Later
// tests put conditions, a value source and a quarter-turn rotator on top of the same groups.
constexpr float kSteppedFrame = 1.0f / 60.0f;

// Every probe ray asks the test's answer (origin, direction) -> hit point, or nothing.
struct SteppedRays
{
    // Static because the raycast fake is a captureless function pointer. The function stored here
    // may capture test state, so it is dropped both at the start and in the destructor.
    static inline std::function<bool(Vector3, Vector3, Vector3&)> answer;
    static inline int calls = 0;
    // Members are initialised in declaration order, so the old answer and count are gone before
    // the raycast fake below is installed.
    bool reset = [] {
        answer = nullptr;
        calls = 0;
        return true;
    }();
    SteppedFake one{"OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast", +[](Vector3& origin, Vector3& direction, OndrelEngine::RaycastHit& hit, float, int32_t, int32_t) {
        ++calls;
        // The hit is blanked first, so a miss cannot leave the data of an earlier ray behind.
        hit = OndrelEngine::RaycastHit{};
        Vector3 point;
        // Without an answer set, every ray is a miss.
        if (!answer || !answer(origin, direction, point))
            return false;
        hit.m_Point = point;
        return true;
    }};
    ~SteppedRays() { answer = nullptr; }
};

class SteppedTest : public GameTestSupport::GameTest
{
protected:
    SteppedFake deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return kSteppedFrame; }};
    SteppedRays rays;
    mr::Ref<Brelloq::AppFlowManager> flow;
    mr::Ref<Brelloq::EaseCurveSet> curves;

    void SetUp() override
    {
        GameTest::SetUp();
        flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        curves = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::EaseCurveSet>();
        // Both tangents get the same value, so one number fixes the slope of the curve at that
        // key.
        auto key = [](float time, float value, float tangent) {
            OndrelEngine::Keyframe made(time, value);
            made.m_InTangent = made.m_OutTangent = tangent;
            return made;
        };
        // With slope 1 at both ends the cubic between the keys is exactly t, so eased values can
        // be worked out by hand.
        mr::Array<OndrelEngine::Keyframe> line = mr::Array<OndrelEngine::Keyframe>::New(2);
        line[0] = key(0.0f, 0.0f, 1.0f);
        line[1] = key(1.0f, 1.0f, 1.0f);
        curves->entries->get_Item(17)->curve = mr::New<OndrelEngine::AnimationCurve>(line);
        // Slopes 0 and 2 give exactly t squared: (3t^2 - 2t^3) + 2(t^3 - t^2) = t^2.
        mr::Array<OndrelEngine::Keyframe> square = mr::Array<OndrelEngine::Keyframe>::New(2);
        square[0] = key(0.0f, 0.0f, 0.0f);
        square[1] = key(1.0f, 1.0f, 2.0f);
        // The index is the ease kind, so this curve is the one a group with snapCurveKind 3 uses.
        curves->entries->get_Item(3)->curve = mr::New<OndrelEngine::AnimationCurve>(square);
        UseCurveSet(curves);
    }
    void TearDown() override
    {
        // The managed references are let go before the base teardown, so the fixture holds none
        // while it runs.
        flow = nullptr;
        curves = nullptr;
        GameTest::TearDown();
    }
    template <class T>
    mr::Ref<T> Add(GameObject& gameObject, bool enabled = true)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
    }
    // A started, unsmoothed sliding group (or another kind); configure runs before its start.
    template <class G = SlidingGroup>
    mr::Ref<G> Group(const char* name, std::type_identity_t<std::function<void(G&)>> configure = nullptr)
    {
        // The configure parameter takes no part in template deduction, so callers can pass a plain
        // lambda and G stays the default or the type they name. Configuration has to come before
        // Initialize and Start, which work from the settings. Smoothing is switched off so that a
        // dragged value shows after one frame.
        mr::Ref<G> group = Add<G>(harness.NewGameObject(name));
        group->smoothed = false;
        if (configure)
            configure(*group);
        group->Initialize();
        group->Start();
        return group;
    }
    // Held, dragged to the value, and followed for a frame.
    template <class G>
    void DragTo(mr::Ref<G> group, float target)
    {
        // The group stays held afterwards. Nothing snaps until the caller releases it.
        group->SetDragValue(target);
        harness.Step(kSteppedFrame);
    }
    // Steps until the group stops moving; the frames stepped.
    template <class G>
    int StepUntilSettled(mr::Ref<G> group, int limit = 600)
    {
        // Returns 0 for a group that is not moving. One that never settles returns the limit, ten
        // seconds of frames, so the test goes on to its assertions and does not hang.
        int frames = 0;
        while (group->isMoving && frames < limit)
        {
            harness.Step(kSteppedFrame);
            ++frames;
        }
        return frames;
    }
    static float PoseOf(mr::Ref<SlidingGroup> group) { return group->get_transform()->get_localPosition().x; }
};

TEST_F(SteppedTest, ReleasesSnapToTheNearestStepHalfToEven)
{
    // Halves go to the even step, so 2.5 falls to 2 while 3.5 rises to 4. 3.005 lies within 0.01
    // of a step and is taken without a ramp. For -0.4 a negative zero would pass too, as it
    // compares equal to 0.
    struct Case
    {
        float released;
        float snapped;
        bool atOnce;
    } cases[] = {{2.5f, 2.0f, false}, {3.5f, 4.0f, false}, {3.005f, 3.0f, true}, {-0.4f, 0.0f, false}};
    for (const Case& test : cases)
    {
        mr::Ref<SlidingGroup> group = Group("Slider");
        DragTo(group, test.released);
        // Exact comparison works because the group is unsmoothed: value and pose are the dragged
        // number itself.
        ASSERT_EQ(group->value, test.released);
        ASSERT_EQ(PoseOf(group), test.released);
        group->Release();
        // At the default 0.45 units a second even the shortest ramp, 0.4 units, lasts about 53
        // frames, well clear of the limit of 10 below.
        const int frames = StepUntilSettled(group);
        EXPECT_EQ(group->value, test.snapped) << test.released;
        EXPECT_EQ(PoseOf(group), test.snapped) << test.released;
        if (test.atOnce)
            EXPECT_LE(frames, 2) << "no ramp within 0.01 of a step";
        else
            EXPECT_GT(frames, 10) << test.released;
    }
}

TEST_F(SteppedTest, ASnapTakesItsDistanceOverTheSnapSpeedAlongItsCurve)
{
    mr::Ref<SlidingGroup> group = Group("Slider", [](SlidingGroup& g) { g.snapCurveKind = 3; });
    DragTo(group, 1.0f);
    // The hold is ended by hand because Release would start its own snap to the nearest step, and
    // this test wants a target between steps.
    group->isHeld = false;
    group->SnapTo(1.9f, true);
    std::vector<float> poses;
    int frames = 0;
    // Stepped here and not by StepUntilSettled because the pose after each frame is needed.
    while (group->isMoving && frames < 600)
    {
        harness.Step(kSteppedFrame);
        ++frames;
        poses.push_back(PoseOf(group));
    }
    // 0.9 units at 0.45 a second: 120 frames of ramp (2 s), then the frame that ends the move.
    EXPECT_EQ(frames, 122);
    // Fatal, because the loop below indexes the first 120 poses.
    ASSERT_GE(poses.size(), 120u);
    for (int k = 1; k <= 120; ++k)
    {
        // Ramp frame k is compared at k/120 of the way. Halfway, at k = 60, t squared gives 1 +
        // 0.9 * 0.25 = 1.225, where a straight line would give 1.45, so using the wrong curve
        // shows clearly.
        const float expected = Brelloq::EaseUtil::Evaluate(static_cast<Brelloq::EaseType>(3), 1.0f, 1.9f, static_cast<float>(k) / 120.0f);
        ASSERT_NEAR(poses[static_cast<size_t>(k - 1)], expected, 1e-4f) << "ramp frame " << k;
    }
    EXPECT_FLOAT_EQ(group->value, 1.9f);
}

TEST_F(SteppedTest, AStillSnapMovesAtOnceWithOneLog)
{
    // A speed of zero gives no finite duration for the 0.4 units to cover. The group lands on its
    // step within two frames and logs one error.
    mr::Ref<SlidingGroup> group = Group("Slider", [](SlidingGroup& g) { g.snapSpeed = 0.0f; });
    DragTo(group, 2.4f);
    group->Release();
    EXPECT_LE(StepUntilSettled(group), 2);
    EXPECT_EQ(group->value, 2.0f);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

TEST_F(SteppedTest, ProbesShortenTheRange)
{
    // The limits follow from the value 1 and the probe offset of 0.5. Ahead: 1 + (3.2 - 0.5) =
    // 3.7, or maxValue if that is lower. Behind: 1 - (2.0 - 0.5) = -0.5. A side without a hit
    // keeps its full limit.
    struct Case
    {
        const char* name;
        float maxValue;
        bool secondProbe;
        bool hit;
        float rangeMin, rangeMax;
    } cases[] = {
        {"a hit 3.2 ahead with the track at 1", 1000.0f, false, true, -1000.0f, 3.7f},
        {"maxValue is lower", 3.0f, false, true, -1000.0f, 3.0f},
        {"a second probe on the negative side", 1000.0f, true, true, -0.5f, 3.7f},
        {"a miss leaves the full range", 1000.0f, false, false, -1000.0f, 1000.0f},
    };
    for (const Case& test : cases)
    {
        GameObject& root = harness.NewGameObject("Probes");
        mr::Ref<OndrelEngine::Transform> rootTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*root.QueryTransform());
        // A yaw of 90 turns the probe's forward to +x and -90 turns it to -x, which is what the
        // answer below tells apart.
        auto probe = [&](const char* name, float yaw) {
            GameObject& made = harness.NewGameObject(name);
            mr::Ref<OndrelEngine::Transform> t = GameTestSupport::Wrap<OndrelEngine::Transform>(*made.QueryTransform());
            t->SetParent(rootTransform, false);
            t->set_rotation(OndrelEngine::Quaternion::Euler(0, yaw, 0));
        };
        probe("Probe", 90.0f);
        if (test.secondProbe)
            probe("Probe", -90.0f);
        // This child points to -x as well. If it were taken for a probe, the lower limit would be
        // -0.5 in the rows that expect -1000.
        probe("Other", -90.0f);
        // The flag is copied into the lambda because the answer is stored in a static and must not
        // refer to the loop variable.
        SteppedRays::answer = [hit = test.hit](Vector3 origin, Vector3 direction, Vector3& point) {
            if (!hit)
                return false;
            point = direction.x > 0 ? Vector3(3.2f, 0, 0) : Vector3(-2.0f, 0, 0);
            return true;
        };
        mr::Ref<SlidingGroup> group = Group("Slider", [&](SlidingGroup& g) {
            g.maxValue = test.maxValue;
            g.probeRoot = rootTransform;
        });
        // Its first enable came before the scene data gave it probes.
        ASSERT_FALSE(group->get_enabled());
        // Enabled by hand now that the group has been started with a probe root; the range update
        // stays on only when there are probes.
        group->set_enabled(true);
        ASSERT_TRUE(group->get_enabled());
        ASSERT_EQ(group->probes->get_Count(), test.secondProbe ? 2 : 1) << "only the children named Probe";
        // The limits are measured from the current value, so the group is first brought to 1.
        DragTo(group, 1.0f);
        group->UpdateRange();
        EXPECT_FLOAT_EQ(group->rangeMin, test.rangeMin) << test.name;
        EXPECT_FLOAT_EQ(group->rangeMax, test.rangeMax) << test.name;
        group->Release();
        StepUntilSettled(group);
        // Each row builds its own group, and the old one is settled and destroyed so that it takes
        // no part in the next row.
        OndrelEngine::Object::DestroyImmediate(group->get_gameObject());
    }
    mr::Ref<SlidingGroup> bare = Group("Bare");
    bare->set_enabled(true);
    EXPECT_FALSE(bare->get_enabled()) << "without probes the range update is off";
}

// The update reads its probes a block at a time before casting their rays: counts around the
// block, with destroyed probes and probes without a direction (a rotation that is not a number)
// among them, cast the same rays in the same order and give the same range as a plain walk over
// the live probes that reads each one's own properties.
TEST_F(SteppedTest, ProbesAcrossReadBlocksMatchAPlainWalk)
{
    struct Ray
    {
        Vector3 origin, direction;
    };
    // Static so that the answer lambda can use it without a capture.
    static std::vector<Ray> cast;
    cast.clear();
    // Hits at a distance that varies with the ray; every third ray along -z misses.
    SteppedRays::answer = [](Vector3 origin, Vector3 direction, Vector3& point) {
        // The ray is recorded before the outcome is decided, so misses are compared too and the
        // first ray already sees a size of 1.
        cast.push_back({origin, direction});
        if (direction.z < -0.2f && cast.size() % 3 == 0)
            return false;
        // The distance depends on how many rays came before: 1.75 for the first, 1.5 for the
        // fifth. A change in ray order therefore changes the range as well.
        point = origin + direction * (1.5f + 0.25f * static_cast<float>(cast.size() % 5));
        return true;
    };
    // One probe alone, then one less than, exactly and one more than 8, then 16 and 17 to cross a
    // second boundary.
    for (int count : {1, 7, 8, 9, 16, 17})
    {
        SCOPED_TRACE(count);
        GameObject& root = harness.NewGameObject("Probes");
        mr::Ref<OndrelEngine::Transform> rootTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*root.QueryTransform());
        // The root is moved and turned so that local and world poses differ; reading the wrong one
        // gives different rays.
        rootTransform->set_position(Vector3(0.3f, -1.0f, 2.0f));
        rootTransform->set_rotation(OndrelEngine::Quaternion::Euler(0, 20, 5));
        std::vector<GameObject*> made;
        for (int p = 0; p < count; ++p)
        {
            GameObject& probe = harness.NewGameObject("Probe");
            mr::Ref<OndrelEngine::Transform> t = GameTestSupport::Wrap<OndrelEngine::Transform>(*probe.QueryTransform());
            t->SetParent(rootTransform, false);
            t->set_localPosition(Vector3(0.1f * static_cast<float>(p), 0.0f, -0.2f));
            // Yaws are spread over the full circle with a growing pitch, so hits fall on both
            // sides of the group and no two rays are alike.
            t->set_localRotation(OndrelEngine::Quaternion::Euler(3.0f * static_cast<float>(p), 360.0f * static_cast<float>(p) / static_cast<float>(count) + 11.0f, 0));
            made.push_back(&probe);
        }
        mr::Ref<SlidingGroup> group = Group("Slider", [&](SlidingGroup& g) { g.probeRoot = rootTransform; });
        // The range is measured in the parent's frame, so turning it keeps the frame's axes off
        // the world axes.
        group->get_transform()->get_parent()->set_rotation(OndrelEngine::Quaternion::Euler(0, -35, 0));
        group->set_enabled(true);
        ASSERT_EQ(group->probes->get_Count(), count);
        // Destroyed probes stay in the list: the first, and every fourth after it when there are several.
        for (int p = count > 1 ? 0 : count; p < count; p += 4)
            OndrelEngine::Object::DestroyImmediate(GameTestSupport::Wrap<OndrelEngine::Object>(*made[static_cast<size_t>(p)]));
        // Live probes whose rotation is not a number (kept as given) see nothing: the third, and
        // every fifth after it.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Probes destroyed above must not be touched, as their pointers dangle. With 17 probes
        // this loop visits 2, 7 and 12; 12 is already gone, so 2 and 7 get the rotation.
        for (int p = 2; p < count; p += 5)
            if (p % 4 != 0)
                GameTestSupport::Wrap<OndrelEngine::Transform>(*made[static_cast<size_t>(p)]->QueryTransform())
                    ->set_localRotation(OndrelEngine::Quaternion(nan, 0.0f, 0.0f, 1.0f));
        DragTo(group, 0.75f);

        cast.clear();
        group->UpdateRange();
        // The rays of the real update are copied before the list is cleared for the plain walk.
        const std::vector<Ray> seen = cast;

        // Clearing also restarts the ray count that the answer's distances and misses depend on;
        // otherwise the two passes would get different hits.
        cast.clear();
        // Starts from the full range; each hit can only narrow it.
        float rangeMin = group->minValue, rangeMax = group->maxValue;
        mr::Ref<OndrelEngine::Transform> frame = group->get_transform()->get_parent();
        const Vector3 position = frame->get_position();
        const Vector3 axis = frame->get_forward();
        const Vector3 right = frame->get_right();
        for (int32_t i = 0; i < group->probes->get_Count(); ++i)
        {
            mr::Ref<OndrelEngine::Transform> probe = group->probes->get_Item(i);
            // A destroyed probe is still in the list, but its reference tests false.
            if (!probe)
                continue;
            const Vector3 direction = probe->get_forward();
            // Skipped before the answer is asked, so such a probe neither records a ray nor shifts
            // the count for the ones after it.
            if (!std::isfinite(Vector3::SqrMagnitude(direction)))
                continue;
            // The ray starts ahead of the probe by the offset, which is also taken off the
            // measured distance further down.
            const Vector3 origin = probe->get_position() + direction * SteppedValueAnimator::kProbeOffset;
            Vector3 point;
            if (!SteppedRays::answer(origin, direction, point))
                continue;
            // The hit is projected onto the line through the frame's position along its forward,
            // so only the distance across that line counts, not how far along it the hit lies.
            const Vector3 onAxis = position + axis * Vector3::Dot(point - position, axis);
            const bool positive = Vector3::Dot(point - position, right) > 0.0f;
            // A hit 2 units to the right with the value at 0.75 gives 0.75 + (2 - 0.5) = 2.25. The
            // result is compared exactly below, so the order of these float operations matters.
            const float candidate = group->valueAnimator->value + (positive ? 1.0f : -1.0f) * (Vector3::Magnitude(point - onAxis) - SteppedValueAnimator::kProbeOffset);
            if (positive)
                rangeMax = std::min(std::min(candidate, group->maxValue), rangeMax);
            else
                rangeMin = std::max(std::max(candidate, group->minValue), rangeMin);
        }
        // Rules out a match between two empty lists. Even with a count of 1 the only probe is left
        // alive.
        ASSERT_FALSE(seen.empty());
        ASSERT_EQ(seen.size(), cast.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            // Compared as bytes, which is stricter than ==: a difference between 0 and -0 would
            // show.
            EXPECT_EQ(std::memcmp(&seen[i].origin, &cast[i].origin, sizeof(Vector3)), 0) << "ray " << i;
            EXPECT_EQ(std::memcmp(&seen[i].direction, &cast[i].direction, sizeof(Vector3)), 0) << "ray " << i;
        }
        EXPECT_EQ(group->rangeMin, rangeMin);
        EXPECT_EQ(group->rangeMax, rangeMax);
        group->Release();
        StepUntilSettled(group);
        OndrelEngine::Object::DestroyImmediate(group->get_gameObject());
    }
}

TEST_F(SteppedTest, TheBoundedRuleAsWritten)
{
    // Width does not decide the matter: 50 to 150 is unbounded although the wider -50 to 100 is
    // bounded. Equal limits, as in 0 to 0, count as unbounded.
    struct Case
    {
        float minValue, maxValue;
        bool bounded;
    } cases[] = {{0, 3, true}, {-1000, 1000, false}, {0, 0, false}, {50, 150, false}, {100, 150, true}, {-50, 100, true}};
    for (const Case& test : cases)
    {
        mr::Ref<SlidingGroup> group = Group("Slider", [&](SlidingGroup& g) {
            g.minValue = test.minValue;
            g.maxValue = test.maxValue;
        });
        EXPECT_EQ(group->valueAnimator->bounded, test.bounded) << test.minValue << " to " << test.maxValue;
        // An unbounded group clamps nothing, so 5000 comes back unchanged even where maxValue is
        // 1000.
        EXPECT_EQ(group->ClampValue(5000.0f), test.bounded ? test.maxValue : 5000.0f);
    }
}

TEST_F(SteppedTest, BlockedGroupsLightTheirIndicatorsAndRaiseChanged)
{
    // Two groups that can become current and one that cannot, to show that only the former hold
    // each other back.
    mr::Ref<SlidingGroup> first = Group("First", [](SlidingGroup& g) { g.becomesCurrent = true; });
    mr::Ref<SlidingGroup> second = Group("Second", [](SlidingGroup& g) { g.becomesCurrent = true; });
    mr::Ref<SlidingGroup> plain = Group("Plain");
    mr::Ref<Brelloq::GameBehaviourBase> lamps[3];
    mr::Ref<SlidingGroup> groups[3] = {first, second, plain};
    int changes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        lamps[i] = Add<Brelloq::GameBehaviourBase>(harness.NewGameObject("Lamp"));
        groups[i]->RegisterIndicator(lamps[i]);
        // The lambda copies the index but refers to the local array, so the groups must not raise
        // Changed after this test returns.
        groups[i]->add_Changed(mr::New<System::Action<>>(mr::FromLambda([&changes, i]() { ++changes[i]; })));
    }
    // Interaction disabled: every group is blocked, every indicator on.
    flow->interactionEnabled->set_Value(false);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(groups[i]->IsBlocked()) << i;
        EXPECT_TRUE(lamps[i]->get_State()) << i;
        EXPECT_EQ(changes[i], 1) << "the blocked state changed";
    }
    first->SetDragValue(1.0f);
    EXPECT_FALSE(first->isHeld) << "a blocked group does not move";
    flow->interactionEnabled->set_Value(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(lamps[i]->get_State()) << i;

    // A current group moving blocks the other current-taking group until its snap ends.
    for (int& count : changes)
        count = 0;
    DragTo(first, 0.6f);
    EXPECT_EQ(SteppedValueAnimator::S().current, first);
    EXPECT_EQ(changes[0], 2) << "the move began and the pose changed";
    EXPECT_TRUE(second->IsBlocked());
    EXPECT_TRUE(lamps[1]->get_State());
    EXPECT_FALSE(plain->IsBlocked()) << "a group that never becomes current is not held back";
    second->SetDragValue(2.0f);
    EXPECT_FALSE(second->isHeld);
    first->Release();
    // Taken after the release and before the first frame of the snap, so the difference below
    // covers just the snap's poses.
    const int poses = first->poses;
    StepUntilSettled(first);
    EXPECT_EQ(SteppedValueAnimator::S().current, nullptr);
    EXPECT_FALSE(lamps[1]->get_State());
    EXPECT_FALSE(second->IsBlocked());
    EXPECT_EQ(changes[0], 2 + (first->poses - poses) + 1) << "each pose and the move's end";

    // A blocker that blocks holds the group back and lights its indicator.
    GameObject& blockerObject = harness.NewGameObject("Blocker");
    mr::Ref<GameFixture::ScriptedBlocker> blocker = Add<GameFixture::ScriptedBlocker>(blockerObject);
    blocker->blocking = true;
    // The blocker is added during configuration so that it is in the list when the group starts.
    mr::Ref<SlidingGroup> guarded = Group("Guarded", [&](SlidingGroup& g) { g.blockerSources->Add(blocker); });
    mr::Ref<Brelloq::GameBehaviourBase> guardLamp = Add<Brelloq::GameBehaviourBase>(harness.NewGameObject("GuardLamp"));
    guarded->RegisterIndicator(guardLamp);
    // Setting the blocker's flag tells the group nothing, so the indicators have to be updated by
    // hand, here and after the flag is cleared.
    guarded->UpdateIndicators();
    EXPECT_TRUE(guardLamp->get_State());
    guarded->SetDragValue(1.0f);
    EXPECT_FALSE(guarded->isHeld);
    blocker->blocking = false;
    guarded->UpdateIndicators();
    EXPECT_FALSE(guardLamp->get_State());
}

TEST_F(SteppedTest, ANestedGroupMovesByThePushedChangesTimesItsScale)
{
    mr::Ref<SlidingGroup> inner = Group("Inner", [](SlidingGroup& g) { g.unitScale = 2.0f; });
    // Starting the outer group is what marks the inner one as nested, so the inner one must exist
    // first.
    mr::Ref<SlidingGroup> outer = Group("Outer", [&](SlidingGroup& g) { g.memberSources->Add(inner); });
    EXPECT_TRUE(inner->isNested);
    const int sounds = Brelloq::AudioCueManager::S().dragSoundRequests;
    DragTo(outer, 1.0f);
    // The outer group pushes its changes, 1.0 and then 0.25. Times the inner scale of 2 that makes
    // 2.0 + 0.5 = 2.5.
    DragTo(outer, 1.25f);
    EXPECT_FLOAT_EQ(PoseOf(outer), 1.25f);
    EXPECT_FLOAT_EQ(PoseOf(inner), 2.5f) << "the pushed changes times the nested scale";
    EXPECT_GT(Brelloq::AudioCueManager::S().dragSoundRequests, sounds);
    EXPECT_EQ(Brelloq::AudioCueManager::S().dragSoundGroup, mr::Ref<mr::Object>(outer)) << "one stream, the outer group's";
    const int outerSounds = Brelloq::AudioCueManager::S().dragSoundRequests;
    // The snap from 1.25 back to 1 pushes -0.25 in all, which takes the inner group from 2.5 to
    // 2.0.
    outer->Release();
    StepUntilSettled(outer);
    // A few frames more, in which an inner group with a snap of its own would give itself away.
    Steps(3);
    EXPECT_EQ(outer->value, 1.0f);
    EXPECT_FLOAT_EQ(PoseOf(inner), 2.0f) << "the nested group follows the outer snap and never snaps by itself";
    EXPECT_EQ(Brelloq::AudioCueManager::S().dragSoundGroup, mr::Ref<mr::Object>(outer));
    EXPECT_GT(Brelloq::AudioCueManager::S().dragSoundRequests, outerSounds);
    EXPECT_FALSE(inner->isMoving);
}

TEST_F(SteppedTest, AGroupNestedInsideItselfIsRefused)
{
    GameObject& aObject = harness.NewGameObject("LoopA");
    GameObject& bObject = harness.NewGameObject("LoopB");
    // Added without starting, so that both member lists are filled before the nesting is resolved.
    mr::Ref<SlidingGroup> a = Add<SlidingGroup>(aObject);
    mr::Ref<SlidingGroup> b = Add<SlidingGroup>(bObject);
    a->memberSources->Add(b);
    b->memberSources->Add(a);
    a->Initialize();
    a->Start();
    EXPECT_EQ(a->followers->get_Count(), 0);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    mr::Ref<SlidingGroup> self = Add<SlidingGroup>(harness.NewGameObject("Self"));
    self->memberSources->Add(self);
    self->Initialize();
    self->Start();
    EXPECT_EQ(self->followers->get_Count(), 0) << "the group itself is skipped";
    EXPECT_FALSE(self->isNested);
}

TEST_F(SteppedTest, ACurrentGroupCarriesWhatLiesOnIt)
{
    for (int mode : {0, 1})
    {
        mr::Ref<SlidingGroup> group = Group("Carrier", [mode](SlidingGroup& g) {
            g.becomesCurrent = true;
            g.attachMode = mode;
        });
        // On the plane through the group's position (mode 0) or along its right axis (mode 1).
        mr::Ref<Brelloq::Placeable> lying = Add<Brelloq::Placeable>(harness.NewGameObject("Lying"));
        // Both spots lie at z = 0: one off the right axis but on the plane, the other on the axis
        // itself. The second object at z = 4 is on neither, so it must stay where it is in both
        // modes.
        lying->get_transform()->set_position(mode == 0 ? Vector3(1.5f, 2.0f, 0.0f) : Vector3(3.0f, 0.0f, 0.0f));
        mr::Ref<Brelloq::Placeable> away = Add<Brelloq::Placeable>(harness.NewGameObject("Away"));
        away->get_transform()->set_position(Vector3(1.0f, 1.0f, 4.0f));
        flow->placeables = mr::Array<mr::Ref<Brelloq::Placeable>>::New(2);
        flow->placeables[0] = lying;
        flow->placeables[1] = away;
        // Called directly, so the attaching is checked at the start of the move, without a drag or
        // a frame.
        group->BeginMove();
        EXPECT_EQ(lying->get_transform()->get_parent(), group->get_transform()) << mode;
        EXPECT_NE(away->get_transform()->get_parent(), group->get_transform()) << mode;
        group->Release();
        StepUntilSettled(group);
        OndrelEngine::Object::DestroyImmediate(group->get_gameObject());
    }
}

TEST_F(SteppedTest, SettingsThatAreNoNumbersKeepTheirLastFiniteValue)
{
    // Neither number can be used, so starting the group puts back the values held before
    // configuration, 1 and 0.45.
    mr::Ref<SlidingGroup> group = Group("Slider", [](SlidingGroup& g) {
        g.stepSize = std::nanf("");
        g.snapSpeed = INFINITY;
    });
    EXPECT_EQ(group->stepSize, 1.0f);
    EXPECT_EQ(group->snapSpeed, 0.45f);
    group->minValue = -INFINITY;
    group->UpdateRange();
    EXPECT_EQ(group->minValue, -1000.0f);
    EXPECT_EQ(group->rangeMin, -1000.0f);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1) << "logged once";
    // A finite change is kept as the new last value.
    group->maxValue = 7.0f;
    group->UpdateRange();
    // The fallback is the 7 accepted by the update before, not the 1000 the group began with.
    group->maxValue = std::nanf("");
    group->UpdateRange();
    EXPECT_EQ(group->maxValue, 7.0f);
    EXPECT_EQ(group->rangeMax, 7.0f);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1) << "still logged once";
    DragTo(group, 2.4f);
    // The restored step size of 1 is really in use: 2.4 snaps to 2.
    group->Release();
    StepUntilSettled(group);
    EXPECT_EQ(group->value, 2.0f);
}
} // namespace

// ---- the value companions and the quarter-turn rotator
#include "Game/Stepped/GroupValueComponent.h"
#include "Game/Stepped/StepRotator.h"
#include "Game/Tasks/TaskUtil.h"

namespace
{
// A clock that moves only when a test sets it. Stepping frames does not advance it, so waiting
// times can be checked to the hundredth of a second. The fake is in place only while an object of
// this type lives.
struct SteppedClock
{
    static inline float now = 0.0f;
    bool reset = [] {
        now = 0.0f;
        return true;
    }();
    SteppedFake time{"OndrelEngine.Time::get_time", +[]() { return now; }};
};

TEST_F(SteppedTest, TheIdleConditionWaitsStrictlyLongerThanItsSeconds)
{
    SteppedClock clock;
    mr::Ref<SlidingGroup> group = Group("Slider");
    // Created inactive so that the target is set before the condition wakes up and looks for its
    // group.
    GameObject& holder = harness.NewGameObject("Idle", false);
    mr::Ref<Brelloq::SteppedValueIdleCondition> idle = Add<Brelloq::SteppedValueIdleCondition>(holder);
    idle->target = group;
    holder.Activate();
    harness.Step(kSteppedFrame);
    ASSERT_EQ(idle->group, group);
    int raised = 0;
    idle->add_Changed(mr::New<System::Action<>>(mr::FromLambda([&raised]() { ++raised; })));
    // The time is set before the change is raised, so the wait is counted from 10.
    SteppedClock::now = 10.0f;
    group->RaiseChanged();
    EXPECT_EQ(raised, 1) << "the group's change is passed on";
    // The wait is 2 seconds and must be exceeded: at 12 exactly 2 have passed and the group is not
    // yet idle, at 12.01 it is.
    struct Case
    {
        float now;
        bool idle;
    } cases[] = {{11.0f, false}, {12.0f, false}, {12.01f, true}};
    for (const Case& test : cases)
    {
        SteppedClock::now = test.now;
        EXPECT_EQ(idle->GetValue(), test.idle) << test.now;
    }
    group->RaiseChanged();
    EXPECT_FALSE(idle->GetValue()) << "the next change";
    // Almost 8 seconds after the last RaiseChanged call, so the wait itself is over before
    // interaction is switched off.
    SteppedClock::now = 20.0f;
    flow->interactionEnabled->set_Value(false);
    EXPECT_FALSE(idle->GetValue()) << "a blocked group is never idle";
    flow->interactionEnabled->set_Value(true);

    // The flags and the value.
    mr::Ref<Brelloq::SteppedValueHeldCondition> held = Add<Brelloq::SteppedValueHeldCondition>(*static_cast<GameObject*>(GameTestSupport::NativeOf(group->get_gameObject())));
    mr::Ref<Brelloq::SteppedValueMovingCondition> moving = Add<Brelloq::SteppedValueMovingCondition>(holder);
    mr::Ref<Brelloq::SteppedValueSource> source = Add<Brelloq::SteppedValueSource>(holder);
    moving->target = group;
    source->target = group;
    // The new components find their group during this frame, so their targets must be set before
    // it.
    harness.Step(kSteppedFrame);
    EXPECT_EQ(held->group, group) << "no target: the group on its own object";
    DragTo(group, 1.5f);
    EXPECT_TRUE(held->GetValue());
    EXPECT_TRUE(moving->GetValue());
    EXPECT_EQ(source->GetValue(), 1.5f);
    // Releasing ends the hold at once, while the move lasts until the snap from 1.5 reaches 2, the
    // even neighbour.
    group->Release();
    EXPECT_FALSE(held->GetValue());
    EXPECT_TRUE(moving->GetValue()) << "until the snap ends";
    StepUntilSettled(group);
    EXPECT_FALSE(moving->GetValue());
    EXPECT_EQ(source->GetValue(), 2.0f);

    harness.Log().Clear();
    mr::Ref<Brelloq::SteppedValueSource> lonely = Add<Brelloq::SteppedValueSource>(harness.NewGameObject("Lonely"));
    harness.Step(kSteppedFrame);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1) << "no group: one error naming it";
    // Without a group the source still answers, with 0.
    EXPECT_EQ(lonely->GetValue(), 0.0f);
}

TEST_F(SteppedTest, RotateToStepTakesTheShortWayWithItsSign)
{
    // Four steps make a full turn. From 3 to 0 is one step forward, not three back, and from 0 to
    // 3 one step back. From 1 to 3 both ways are equally long, and the positive one is taken.
    struct Case
    {
        float from;
        float to;
        float turned; // in steps
    } cases[] = {{3, 0, 1}, {0, 3, -1}, {1, 3, 2}, {2, 1, -1}};
    for (const Case& test : cases)
    {
        // Its start wraps it in a parent that takes its rotation: it starts at step 0 and is dragged.
        mr::Ref<Brelloq::StepRotator> rotator = Group<Brelloq::StepRotator>("Rotator");
        ASSERT_EQ(rotator->value, 0.0f);
        DragTo(rotator, test.from);
        rotator->Release();
        StepUntilSettled(rotator);
        ASSERT_NEAR(rotator->value, test.from, 1e-4f);
        rotator->RotateToStep(test.to);
        // Waits for the snap task itself, for at most 600 frames.
        for (int i = 0; i < 600 && Brelloq::TaskUtil::IsRunning(rotator->snapTask); ++i)
            harness.Step(kSteppedFrame);
        // The value is not wrapped to one turn: going from 3 to 0 ends at 4, and from 0 to 3 at
        // -1.
        EXPECT_NEAR(rotator->value, test.from + test.turned, 1e-4f) << test.from << " to " << test.to;
        float remainder = 0, base = 0;
        rotator->GetStepRemainder(remainder, base);
        // Shifting by a half before the wrap keeps a remainder just under 4 close to 0: 3.9999
        // becomes -0.0001 and matches step 0, while 3 stays 3.
        EXPECT_NEAR(std::fmod(remainder + 0.5f, 4.0f) - 0.5f, test.to, 1e-3f) << "ends on the step asked";
        OndrelEngine::Object::DestroyImmediate(rotator->get_gameObject());
    }
}

TEST_F(SteppedTest, TheStepAngleConditionCountsAFullTurnAsNone)
{
    GameObject& holder = harness.NewGameObject("Condition", false);
    mr::Ref<Brelloq::StepAngleCondition> condition = Add<Brelloq::StepAngleCondition>(holder);
    condition->comparison = 1;
    condition->threshold = 0.0f;
    // The remainder wraps at 4, so 3.95 is as close to 0 as 0.05 is. The tolerance ends before
    // 0.1, which leaves out 0.1 and 3.9.
    struct Case
    {
        float remainder;
        bool met;
    } cases[] = {{3.95f, true}, {0.05f, true}, {2.0f, false}, {0.1f, false}, {3.9f, false}};
    // Evaluate works on the number given, so it can be checked before the condition has a rotator.
    for (const Case& test : cases)
        EXPECT_EQ(condition->Evaluate(test.remainder), test.met) << test.remainder;
    mr::Ref<Brelloq::StepRotator> rotator = Group<Brelloq::StepRotator>("Rotator");
    condition->targetReference = rotator;
    holder.Activate();
    harness.Step(kSteppedFrame);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_TRUE(condition->IsMet()) << "the rotator at step 0";
    // The step is applied directly; the condition sees it without a frame being stepped.
    rotator->ApplyStep(2.0f);
    EXPECT_FALSE(condition->IsMet());
    mr::Ref<Brelloq::StepAngleCondition> wrong = Add<Brelloq::StepAngleCondition>(harness.NewGameObject("Wrong"));
    wrong->targetReference = rotator;
    // Comparison was left untouched here, and binding reports it. No error had been logged before,
    // so the one counted is this one.
    wrong->Bind();
    EXPECT_EQ(CountLogOfType(LogType_Error), 1) << "a mode other than 1";
}
} // namespace
