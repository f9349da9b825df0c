// The 3D physics module's query overloads against recording natives (each shorter form's
// defaults), and the hit record's body and transform accessors, also on a boxed record.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace PhysicsQueryTests
{
using OndrelEngine::Vector3;
using OndrelEngine::Ray;
using OndrelEngine::RaycastHit;
using OndrelEngine::Physics;
using OndrelEngine::QueryTriggerInteraction;
using OndrelEngine::BoxCollider;
using OndrelEngine::Collider;
using OndrelEngine::Rigidbody;
using OndrelEngine::kPhysicsModuleAssembly;
using EngineObject = OndrelEngine::Object;
using ManagedComponent = OndrelEngine::Component;
using ManagedTransform = OndrelEngine::Transform;
using Fake = ScriptingTestHarness::FakeInternalCall;
using Trigger = QueryTriggerInteraction;
// The distance a row expects when its form leaves the distance out, so the cast has no end.
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the last query native received.
struct Query
{
    // A short label chosen by each fake, so a row can tell which native a form ended in: forms
    // with a hit record reach "Raycast", those without reach "RaycastTest".
    std::string native;
    // Origin, centre or first capsule end in a; only the capsule fake fills b. Whatever a native
    // does not take stays zero, so whole records can be compared.
    Vector3 a{}, b{}, direction{};
    float radius = 0.0f;
    float distance = 0.0f;
    int32_t layers = 0;
    // Kept as a number: the rows expect 1 for Ignore, 2 for Collide and 0 where the argument is
    // left out.
    int32_t trigger = 0;
};
// Global because the fakes are plain function pointers and cannot capture the fixture.
Query g_Query;

// Compares exactly, without a tolerance, since the arguments should pass through untouched.
// Infinity equals itself here, but a NaN never does, so the NaN case below reads the recorded
// direction instead.
bool Same(const Query& x, const Query& y)
{
    auto same = [](Vector3 p, Vector3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return x.native == y.native && same(x.a, y.a) && same(x.b, y.b) && same(x.direction, y.direction) && x.radius == y.radius &&
           x.distance == y.distance && x.layers == y.layers && x.trigger == y.trigger;
}

std::string Describe(const Query& q)
{
    char text[256];
    // Output longer than the buffer is cut at 255 characters, which shortens a failure message and
    // nothing more.
    std::snprintf(text, sizeof(text), "%s a(%g,%g,%g) b(%g,%g,%g) dir(%g,%g,%g) r %g d %g layers %d trigger %d", q.native.c_str(), q.a.x, q.a.y,
        q.a.z, q.b.x, q.b.y, q.b.z, q.direction.x, q.direction.y, q.direction.z, q.radius, q.distance, q.layers, q.trigger);
    return text;
}

// Engine-object wrappers whose natives are the test's fakes: live while the test runs.
class StandIns
{
public:
    // Makes a wrapper that counts as live because its cachedPtr is not zero. The wrapper is
    // remembered so that the destructor can undo this.
    template <class T>
    mr::Ref<T> Make()
    {
        // One buffer for each T, shared by every wrapper of that type: two BoxColliders hold the
        // same native address and differ only as managed objects. It is static so the address
        // stays valid after the call.
        alignas(16) static uint8_t zeroedNative[512] = {};
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
        m_Made.push_back(mr::Ref<EngineObject>(object));
        return object;
    }
    // Detaches the wrappers, so that none still points at the static buffer once the test is over.
    ~StandIns()
    {
        for (mr::Ref<EngineObject>& object : m_Made)
            object.get()->cachedPtr.m_Value = 0;
    }

private:
    std::vector<mr::Ref<EngineObject>> m_Made;
};

// Collider to body, keyed by the managed object's address, because cachedPtr is the same for two
// wrappers of one type. A collider with no entry has no body.
std::map<mr::Object*, mr::Object*> g_Bodies;
std::map<mr::Object*, mr::Object*> g_Transforms;

class PhysicsQueries : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{kPhysicsModuleAssembly}};
    Fake test{"OndrelEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", +[](Vector3& o, Vector3& d, float distance, int32_t layers, Trigger t) {
                  g_Query = {"RaycastTest", o, {}, d, 0.0f, distance, layers, static_cast<int32_t>(t)};
                  return true;
              }};
    // Writes only the distance of the hit record; the 4 is what the overload test later reads back
    // through the caller's own record.
    Fake hit{"OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
        +[](Vector3& o, Vector3& d, RaycastHit& out, float distance, int32_t layers, Trigger t) {
            g_Query = {"Raycast", o, {}, d, 0.0f, distance, layers, static_cast<int32_t>(t)};
            out.m_Distance = 4.0f;
            return true;
        }};
    // Answers with an empty array rather than null; the rows check the arguments, not the result.
    Fake all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3& o, Vector3& d, float distance, int32_t layers, Trigger t) {
                 g_Query = {"RaycastAll", o, {}, d, 0.0f, distance, layers, static_cast<int32_t>(t)};
                 return mr::Array<RaycastHit>::New(0);
             }};
    Fake overlap{"OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere", +[](Vector3& centre, float radius, int32_t layers, Trigger t) {
                     g_Query = {"OverlapSphere", centre, {}, {}, radius, 0.0f, layers, static_cast<int32_t>(t)};
                     return mr::Array<mr::Ref<Collider>>::New(0);
                 }};
    Fake capsule{"OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
        +[](Vector3& p1, Vector3& p2, float radius, Vector3& d, float distance, int32_t layers, Trigger t) {
            g_Query = {"CapsuleCastAll", p1, p2, d, radius, distance, layers, static_cast<int32_t>(t)};
            return mr::Array<RaycastHit>::New(0);
        }};
    // Looks the collider up at call time, so a test can fill the map after the fixture is built.
    // No entry gives a null reference.
    Fake body{"OndrelEngine.Collider::get_attachedRigidbody", +[](mr::Ref<Collider> self) {
                  auto found = g_Bodies.find(self.ObjectStart());
                  return found != g_Bodies.end() ? mr::Ref<Rigidbody>::FromObject(found->second) : mr::Ref<Rigidbody>();
              }};
    // Serves colliders and bodies alike, since both reach get_transform as components.
    Fake transform{"OndrelEngine.Component::get_transform", +[](mr::Ref<ManagedComponent> self) {
                       auto found = g_Transforms.find(self.ObjectStart());
                       return found != g_Transforms.end() ? mr::Ref<ManagedTransform>::FromObject(found->second) : mr::Ref<ManagedTransform>();
                   }};
    StandIns standIns;

    // The globals outlive each fixture, so every test starts by emptying what the one before left.
    PhysicsQueries()
    {
        g_Query = {};
        g_Bodies.clear();
        g_Transforms.clear();
    }
    ~PhysicsQueries() override
    {
        g_Bodies.clear();
        g_Transforms.clear();
    }
};

// Runs each overload and compares all that reached the native. Raycast(o, d, 7, 3) must arrive as
// distance 7, layers 3 and trigger 0, while Raycast(o, d) must arrive as infinity, -5 and 0.
TEST_F(PhysicsQueries, EachOverloadPassesItsArgumentsAndTheDefaults)
{
    const Vector3 o(1, 2, 3), d(0, 0, 1), p2(1, 5, 3);
    const Ray ray(o, d);
    // Shared by all the hit rows through their reference captures, so it still holds the fake's
    // distance after the loop.
    RaycastHit out{};
    struct Row
    {
        const char* form;
        std::function<void()> call;
        Query expected;
    };
    // The sphere sweeps have no native of their own here: they are expected at the capsule native
    // with both ends at the ray's origin, as a capsule of no length is a sphere.
    const std::vector<Row> rows = {
        {"Raycast(o, d)", [&] { Physics::Raycast(o, d); }, {"RaycastTest", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(o, d, 7)", [&] { Physics::Raycast(o, d, 7.0f); }, {"RaycastTest", o, {}, d, 0, 7, -5, 0}},
        {"Raycast(o, d, 7, 3)", [&] { Physics::Raycast(o, d, 7.0f, 3); }, {"RaycastTest", o, {}, d, 0, 7, 3, 0}},
        {"Raycast(o, d, 7, 3, Collide)", [&] { Physics::Raycast(o, d, 7.0f, 3, Trigger::Collide); }, {"RaycastTest", o, {}, d, 0, 7, 3, 2}},
        {"Raycast(ray)", [&] { Physics::Raycast(ray); }, {"RaycastTest", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(ray, 7, 3, Ignore)", [&] { Physics::Raycast(ray, 7.0f, 3, Trigger::Ignore); }, {"RaycastTest", o, {}, d, 0, 7, 3, 1}},
        {"Raycast(o, d, hit)", [&] { Physics::Raycast(o, d, out); }, {"Raycast", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(o, d, hit, 7, 3)", [&] { Physics::Raycast(o, d, out, 7.0f, 3); }, {"Raycast", o, {}, d, 0, 7, 3, 0}},
        {"Raycast(ray, hit)", [&] { Physics::Raycast(ray, out); }, {"Raycast", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(ray, hit, 7, 3, Collide)", [&] { Physics::Raycast(ray, out, 7.0f, 3, Trigger::Collide); }, {"Raycast", o, {}, d, 0, 7, 3, 2}},
        {"RaycastAll(ray)", [&] { Physics::RaycastAll(ray); }, {"RaycastAll", o, {}, d, 0, kInf, -5, 0}},
        {"RaycastAll(ray, 7)", [&] { Physics::RaycastAll(ray, 7.0f); }, {"RaycastAll", o, {}, d, 0, 7, -5, 0}},
        {"RaycastAll(o, d)", [&] { Physics::RaycastAll(o, d); }, {"RaycastAll", o, {}, d, 0, kInf, -5, 0}},
        {"RaycastAll(o, d, 7, 3, Ignore)", [&] { Physics::RaycastAll(o, d, 7.0f, 3, Trigger::Ignore); }, {"RaycastAll", o, {}, d, 0, 7, 3, 1}},
        {"OverlapSphere(o, 2, 3)", [&] { Physics::OverlapSphere(o, 2.0f, 3); }, {"OverlapSphere", o, {}, {}, 2, 0, 3, 0}},
        {"CapsuleCastAll", [&] { Physics::CapsuleCastAll(o, p2, 1.5f, d, 7.0f, 3, Trigger::Collide); }, {"CapsuleCastAll", o, p2, d, 1.5f, 7, 3, 2}},
        {"SphereSweepAll(ray, 1.5, 7, 3)", [&] { Physics::SphereSweepAll(ray, 1.5f, 7.0f, 3); }, {"CapsuleCastAll", o, o, d, 1.5f, 7, 3, 0}},
        {"SphereSweepAll(ray, 1.5, 7, 3, Ignore)", [&] { Physics::SphereSweepAll(ray, 1.5f, 7.0f, 3, Trigger::Ignore); },
            {"CapsuleCastAll", o, o, d, 1.5f, 7, 3, 1}},
    };
    for (const Row& row : rows)
    {
        // Without this reset, a form that called no native could pass on the record of the row
        // before.
        g_Query = {};
        row.call();
        EXPECT_TRUE(Same(g_Query, row.expected)) << row.form << ": got " << Describe(g_Query) << ", expected " << Describe(row.expected);
    }
    // The hit forms hand back what the engine wrote; a NaN direction reaches it unchanged.
    EXPECT_EQ(out.get_distance(), 4.0f);
    Physics::Raycast(o, Vector3(NAN, 0, 0));
    EXPECT_TRUE(std::isnan(g_Query.direction.x));
}

// Checks the order of choice: the body's transform first, then the collider's own, then null.
TEST_F(PhysicsQueries, AHitsTransformIsItsBodysElseItsCollidersElseNull)
{
    mr::Ref<BoxCollider> loose = standIns.Make<BoxCollider>();
    mr::Ref<BoxCollider> held = standIns.Make<BoxCollider>();
    mr::Ref<Rigidbody> rigidbody = standIns.Make<Rigidbody>();
    mr::Ref<ManagedTransform> looseTransform = standIns.Make<ManagedTransform>(), heldTransform = standIns.Make<ManagedTransform>(),
                       bodyTransform = standIns.Make<ManagedTransform>();
    // All three transforms differ, so the one returned shows which branch was taken. The held
    // collider has its own as well, which must lose to its body's.
    g_Transforms = {{loose.ObjectStart(), looseTransform.ObjectStart()}, {held.ObjectStart(), heldTransform.ObjectStart()},
        {rigidbody.ObjectStart(), bodyTransform.ObjectStart()}};
    g_Bodies = {{held.ObjectStart(), rigidbody.ObjectStart()}};

    RaycastHit hit{};
    hit.m_Collider = loose;
    EXPECT_EQ(hit.get_rigidbody().ObjectStart(), nullptr);
    EXPECT_EQ(hit.get_transform(), looseTransform);
    hit.m_Collider = held;
    EXPECT_EQ(hit.get_rigidbody(), rigidbody);
    EXPECT_EQ(hit.get_transform(), bodyTransform);

    // Through a box, as an interface call or an invoker reaches a value-type method.
    mr::Ref<mr::Object> boxed = mr::Box(hit);
    // The last argument is the parameter count, which picks the accessor that takes none.
    const MirrakMethod* getTransform = Scripting::FindMethod(mr::ClassOf<RaycastHit>(), "get_transform", 0);
    ASSERT_NE(getTransform, nullptr);
    // The box was made while the hit still named the held collider, so the body's transform is the
    // answer.
    EXPECT_EQ(mirrak_runtime_invoke(getTransform, boxed.ObjectStart(), nullptr, nullptr), bodyTransform.ObjectStart());

    // The collider keeps its entry in g_Transforms, so a null transform below shows that the
    // accessor treats a zero cachedPtr as no collider instead of asking the native.
    loose->cachedPtr.m_Value = 0; // destroyed
    hit.m_Collider = loose;
    EXPECT_EQ(hit.get_rigidbody().ObjectStart(), nullptr);
    EXPECT_EQ(hit.get_transform().ObjectStart(), nullptr);
    hit.m_Collider = nullptr;
    EXPECT_EQ(hit.get_transform().ObjectStart(), nullptr);
}

TEST_F(PhysicsQueries, ColliderCastRayPassesItselfAndTheRay)
{
    // Static locals, because a lambda without captures may still use them.
    static mr::Object* s_Self = nullptr;
    static Ray s_Ray;
    static float s_Distance = 0.0f;
    // Registered for this test only. It returns false, which CastRay must hand back.
    Fake cast{"OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast", +[](mr::Ref<Collider> self, Ray& ray, RaycastHit&, float distance) {
                  s_Self = self.ObjectStart();
                  s_Ray = ray;
                  s_Distance = distance;
                  return false;
              }};
    mr::Ref<BoxCollider> box = standIns.Make<BoxCollider>();
    RaycastHit out{};
    // The call is made on a BoxCollider, yet it arrives at the native registered under Collider,
    // with the same managed object as self.
    EXPECT_FALSE(box->CastRay(Ray(Vector3(1, 2, 3), Vector3(0, 1, 0)), out, 9.0f));
    EXPECT_EQ(s_Self, box.ObjectStart());
    EXPECT_EQ(s_Ray.m_Origin.y, 2.0f);
    EXPECT_EQ(s_Ray.m_Direction.y, 1.0f);
    EXPECT_EQ(s_Distance, 9.0f);
}
} // namespace PhysicsQueryTests
