// The 2D physics module's managed side: the filter the layer-mask raycast builds, ClampLimits'
// repairs, the array-filling raycast (no managed allocation), the hit record's accessors, and a
// script raycasting the engine's 2D world.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace Physics2DQueryTests
{
using OndrelEngine::Vector2;
using OndrelEngine::RaycastHit2D;
using OndrelEngine::ContactFilter2D;
using OndrelEngine::Physics2D;
using OndrelEngine::Collider2D;
using OndrelEngine::Rigidbody2D;
using OndrelEngine::kPhysics2DModuleAssembly;
using EngineObject = OndrelEngine::Object;
using ManagedComponent = OndrelEngine::Component;
using ManagedTransform = OndrelEngine::Transform;
using Fake = ScriptingTestHarness::FakeInternalCall;
constexpr float kInf = std::numeric_limits<float>::infinity();
// This literal rounds to the largest finite float. The tests expect it, with the matching sign, as
// the depth bound when none is given and in place of an infinite or NaN one.
constexpr float kMax = 3.4028235e38f;

// The fakes are captureless lambdas turned into plain function pointers by the unary plus, so they
// can't reach the fixture and leave what they receive in these globals. The constructor doesn't
// reset the origin, direction or distance, so a test must raycast before reading them.
ContactFilter2D g_Filter;
Vector2 g_Origin, g_Direction;
float g_Distance = 0.0f;
// The count the array fake returns, whatever it wrote: it fills element 0 even when this is 0.
int32_t g_Written = 0;
bool g_HitTriggers = false;
// Keyed by the collider's wrapper; a collider with no entry has a null body.
std::map<mr::Object*, mr::Object*> g_Bodies;
// Keyed by the wrapper of a collider or a body, since both reach the transform through the same
// component call.
std::map<mr::Object*, mr::Object*> g_Transforms;

// The harness is declared before the fakes, so it is built before them and outlives them.
class Physics2DQueries : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{kPhysics2DModuleAssembly}};
    Fake triggers{"OndrelEngine.Physics2D::get_queriesHitTriggers", +[]() { return g_HitTriggers; }};
    Fake raycast{"OndrelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
        +[](Vector2& origin, Vector2& direction, float distance, ContactFilter2D& filter, RaycastHit2D& hit) {
            g_Origin = origin;
            g_Direction = direction;
            g_Distance = distance;
            g_Filter = filter;
            hit.m_Distance = 2.5f;
        }};
    // Writes element 0 without looking at the length, so the array passed must hold at least one
    // hit.
    Fake nonAlloc{"OndrelEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc",
        +[](Vector2&, Vector2&, float distance, ContactFilter2D& filter, mr::Array<RaycastHit2D> results) {
            g_Distance = distance;
            g_Filter = filter;
            results[0].m_Distance = 1.0f;
            return g_Written;
        }};
    Fake body{"OndrelEngine.Collider2D::get_attachedRigidbody", +[](mr::Ref<Collider2D> self) {
                  auto found = g_Bodies.find(self.ObjectStart());
                  return found != g_Bodies.end() ? mr::Ref<Rigidbody2D>::FromObject(found->second) : mr::Ref<Rigidbody2D>();
              }};
    Fake transform{"OndrelEngine.Component::get_transform", +[](mr::Ref<ManagedComponent> self) {
                       auto found = g_Transforms.find(self.ObjectStart());
                       return found != g_Transforms.end() ? mr::Ref<ManagedTransform>::FromObject(found->second) : mr::Ref<ManagedTransform>();
                   }};
    std::vector<mr::Ref<EngineObject>> standIns;

    template <class T>
    mr::Ref<T> StandIn()
    {
        alignas(16) static uint8_t zeroedNative[512] = {};
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
        standIns.push_back(mr::Ref<EngineObject>(object));
        return object;
    }
    Physics2DQueries()
    {
        g_Filter = {};
        g_HitTriggers = false;
        g_Written = 0;
    }
    ~Physics2DQueries() override
    {
        // Members are destroyed only after this body, so the harness is still up while the
        // pointers to the static block, which is no real native object, are taken out of the
        // wrappers.
        for (mr::Ref<EngineObject>& object : standIns)
            object.get()->cachedPtr.m_Value = 0;
        // The maps outlive the fixture, and entries left in them would carry this test's wrappers
        // into the next one.
        g_Bodies.clear();
        g_Transforms.clear();
    }
};

TEST_F(Physics2DQueries, TheShortRaycastBuildsALayerAndDepthFilter)
{
    g_HitTriggers = true;
    // With distance, mask and depths left out, the defaults show in the filter: infinite distance,
    // mask -5 and the whole finite depth range, with the depth test still switched on.
    const RaycastHit2D hit = Physics2D::Raycast(Vector2(1, 2), Vector2(0, -1));
    EXPECT_EQ(hit.get_distance(), 2.5f);
    EXPECT_EQ(g_Origin.y, 2.0f);
    EXPECT_EQ(g_Direction.y, -1.0f);
    EXPECT_EQ(g_Distance, kInf);
    EXPECT_TRUE(g_Filter.m_UseTriggers);
    EXPECT_TRUE(g_Filter.m_UseLayerMask);
    EXPECT_TRUE(g_Filter.m_UseDepth);
    EXPECT_FALSE(g_Filter.m_UseOutsideDepth || g_Filter.m_UseNormalAngle || g_Filter.m_UseOutsideNormalAngle);
    // As bits, -5 is ~4: everything set except bit 2.
    EXPECT_EQ(g_Filter.m_LayerMask, -5);
    EXPECT_EQ(g_Filter.m_MinDepth, -kMax);
    EXPECT_EQ(g_Filter.m_MaxDepth, kMax);
    EXPECT_EQ(g_Filter.m_MinNormalAngle, 0.0f);

    g_HitTriggers = false;
    // The minimum depth 3 is given above the maximum -1, so the filter must come out as -1 to 3.
    // The trigger setting changed just before, which shows that it is read on each call.
    Physics2D::Raycast(Vector2(0, 0), Vector2(1, 0), 4.0f, 8, 3.0f, -1.0f);
    EXPECT_FALSE(g_Filter.m_UseTriggers);
    EXPECT_EQ(g_Distance, 4.0f);
    EXPECT_EQ(g_Filter.m_LayerMask, 8);
    EXPECT_EQ(g_Filter.m_MinDepth, -1.0f); // put in order
    EXPECT_EQ(g_Filter.m_MaxDepth, 3.0f);
}

TEST_F(Physics2DQueries, ClampLimitsRepairsEveryRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    const float top = ContactFilter2D::kMaxNormalAngle;
    // NaN falls back to the end its own field stands for: a minimum angle to 0, a maximum to the
    // top, and depths to -kMax and kMax. Angles are held to the range as well as ordered, so 400
    // and 500 both end at the top.
    const Row rows[] = {
        {5, 1, 10, 20, 1, 5, 10, 20},                     // depths swapped
        {0, 1, 400, 500, 0, 1, top, top},                 // angles above the top
        {0, 1, 30, 10, 0, 1, 10, 30},                     // angles swapped
        {0, 1, nan, 90, 0, 1, 0, 90},                     // NaN minimum angle
        {0, 1, 10, nan, 0, 1, 10, top},                   // NaN maximum angle
        {0, 1, -20, 10, 0, 1, 0, 10},                     // below zero
        {-kInf, kInf, 0, 0, -kMax, kMax, 0, 0},           // infinite depths
        {kInf, -kInf, 0, 0, -kMax, kMax, 0, 0},           // infinities the wrong way round
        {nan, nan, 0, 0, -kMax, kMax, 0, 0},              // NaN depths
    };
    for (const Row& row : rows)
    {
        ContactFilter2D filter{};
        filter.m_MinDepth = row.minDepth;
        filter.m_MaxDepth = row.maxDepth;
        filter.m_MinNormalAngle = row.minAngle;
        filter.m_MaxNormalAngle = row.maxAngle;
        filter.ClampLimits();
        SCOPED_TRACE(::testing::Message() << row.minDepth << " " << row.maxDepth << " " << row.minAngle << " " << row.maxAngle);
        // The comparisons are exact, and a NaN left in a field would fail them because it equals
        // nothing.
        EXPECT_EQ(filter.m_MinDepth, row.wantMinDepth);
        EXPECT_EQ(filter.m_MaxDepth, row.wantMaxDepth);
        EXPECT_EQ(filter.m_MinNormalAngle, row.wantMinAngle);
        EXPECT_EQ(filter.m_MaxNormalAngle, row.wantMaxAngle);
    }
    // 360 is 0x43B40000, so the top angle is three float steps below it, about 359.9999. Comparing
    // bits pins the exact value.
    EXPECT_EQ(std::bit_cast<uint32_t>(top), 0x43B3FFFDu);
}

TEST_F(Physics2DQueries, TheArrayFormPassesTheFilterAsGivenAndAllocatesNothing)
{
    mr::Array<RaycastHit2D> results = mr::Array<RaycastHit2D>::New(4);
    ContactFilter2D filter{};
    filter.m_MinDepth = kInf; // the caller's filter goes unrepaired
    filter.m_LayerMask = 6;
    g_Written = 1;
    EXPECT_EQ(Physics2D::Raycast(Vector2(0, 0), Vector2(1, 0), filter, results), 1);
    // The distance was left out of the call, so it defaults to infinity here too.
    EXPECT_EQ(g_Distance, kInf);
    EXPECT_EQ(g_Filter.m_MinDepth, kInf);
    EXPECT_EQ(g_Filter.m_LayerMask, 6);
    EXPECT_EQ(results[0].get_distance(), 1.0f);

    // This counter is a running total that a collection doesn't lower, so a difference of zero
    // means that nothing was allocated, not that it was freed again. The array already exists and
    // the call has run once, which keeps first-use work out of the measure.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 1000; ++i)
        Physics2D::Raycast(Vector2(0, 0), Vector2(1, 0), filter, results, 10.0f);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}

TEST_F(Physics2DQueries, AHitsTransformIsItsBodysElseItsCollidersElseNull)
{
    mr::Ref<Collider2D> loose = StandIn<Collider2D>(), held = StandIn<Collider2D>();
    mr::Ref<Rigidbody2D> rigidbody = StandIn<Rigidbody2D>();
    mr::Ref<ManagedTransform> looseTransform = StandIn<ManagedTransform>(), bodyTransform = StandIn<ManagedTransform>();
    // The held collider gets no transform of its own, so an answer taken from it instead of its
    // body would be null and fail below.
    g_Transforms = {{loose.ObjectStart(), looseTransform.ObjectStart()}, {rigidbody.ObjectStart(), bodyTransform.ObjectStart()}};
    g_Bodies = {{held.ObjectStart(), rigidbody.ObjectStart()}};

    RaycastHit2D hit{};
    hit.m_Collider = loose;
    EXPECT_EQ(hit.get_transform(), looseTransform);
    hit.m_Collider = held;
    EXPECT_EQ(hit.get_rigidbody(), rigidbody);
    EXPECT_EQ(hit.get_transform(), bodyTransform);
    // The same accessor is now found by name and invoked on a boxed copy, taken while the hit
    // still names the held collider. The invoke is given the start of the box, not a pointer to
    // the value inside.
    mr::Ref<mr::Object> boxed = mr::Box(hit);
    const MirrakMethod* getRigidbody = Scripting::FindMethod(mr::ClassOf<RaycastHit2D>(), "get_rigidbody", 0);
    ASSERT_NE(getRigidbody, nullptr);
    EXPECT_EQ(mirrak_runtime_invoke(getRigidbody, boxed.ObjectStart(), nullptr, nullptr), rigidbody.ObjectStart());
    // A zero native pointer makes the wrapper count as destroyed although the reference isn't
    // null. Its transform is still in the map, so the null must come from the hit's own check and
    // not from the fake.
    loose->cachedPtr.m_Value = 0;
    hit.m_Collider = loose;
    EXPECT_EQ(hit.get_transform().ObjectStart(), nullptr);
}
} // namespace Physics2DQueryTests
