// The collision module: constructor seeding and defaults, the stored form with its older versions
// and bad values, the binding rows, the planes of a step (live references only, simulation space),
// the plane response table, lifetime loss and kill speeds with collision sub-emitters, and the
// recording and order of collision events.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/ParticleSystem/Modules/CollisionModuleTransfer.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionWorld.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace collision_module_tests
{
// Gives the module a root object with a type name, so the helpers that store and read whole
// objects can take it. Transfer only forwards, so the fields end up directly under the root node.
struct CollisionRoot
{
    CollisionModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// An older stored node with the fields a case needs.
struct StoredCollision
{
    // Decides which upgrade steps the reader applies. 3 is the version the module itself stores
    // today, while 1 and 2 stand for older data.
    int version = 3;
    int32_t type = 0;
    int32_t collisionMode = 0;
    // While this is false the three numbers below are not written at all, which is different from
    // storing zeros: the reader finds no such fields and must keep its default curves.
    bool storeOldFloats = false;
    float dampen = 0.0f, bounce = 1.0f, energy = 0.0f;
    float radiusScale = 1.0f;
    // From here down the defaults are ones the reader accepts unchanged at version 3, so in the
    // table a difference between stored and read value comes from the version or from a field the
    // case set.
    float voxelSize = 0.5f;
    int32_t quality = 0;
    int32_t maxCollisionShapes = 256;
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version has to be set on the node for the reader to see an old form; without it the
        // same fields would not select the upgrade under test.
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        if (storeOldFloats)
        {
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(energy, "energyLossOnCollision");
        }
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    }
};

// The generator holds four lanes, each seeded by the recurrence next = 1812433253 * previous + 1
// modulo 2^32. From seed 0 this gives x = 0, y = 1, z = 1812433254, and w = 1812433253 *
// 1812433254 + 1, which wraps to 1900727103. Reset restores settings only; plane references and
// generator state survive it.
TEST(CollisionModuleSettings, ConstructorSeedsEveryLaneFromZeroAndResetKeepsPlanes)
{
    CollisionModule m(kMemTempAlloc);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(m.m_Random.x[lane], 0u);
        EXPECT_EQ(m.m_Random.y[lane], 1u);
        EXPECT_EQ(m.m_Random.z[lane], 1812433254u);
        EXPECT_EQ(m.m_Random.w[lane], 1900727103u);
    }
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.m_Dampen.scalar, 0.0f);
    EXPECT_EQ(m.m_Bounce.scalar, 1.0f);
    EXPECT_EQ(m.maxKillSpeed, 10000.0f);
    EXPECT_EQ(m.maxCollisionShapes, 256);
    EXPECT_EQ(m.collidesWith, 0xFFFFFFFFu);
    EXPECT_TRUE(m.collidesWithDynamic);
    EXPECT_TRUE(m.multiplyColliderForceByCollisionAngle);
    EXPECT_EQ(m.GetCollisionCache(), nullptr);
    for (int i = 0; i < CollisionModule::kMaxPlanes; ++i)
        EXPECT_EQ(m.planes[i], 0);

    // One value from each group is changed: a plane and a random lane that Reset must leave alone,
    // and a setting that it must return to 0.
    m.planes[2] = 77;
    m.m_Random.x[0] = 5;
    m.quality = 2;
    m.Reset();
    EXPECT_EQ(m.planes[2], 77);
    EXPECT_EQ(m.m_Random.x[0], 5u);
    EXPECT_EQ(m.quality, 0);
}

// Each case is stored with a hand-made node, read into a fresh module, and compared on the
// settings an upgrade or a range check may alter. The second half then stores the module itself
// and reads it back.
TEST(CollisionModuleStoredForm, OlderVersionsAndBadValues)
{
    struct Case
    {
        const char* name;
        StoredCollision stored;
        float dampen, bounce, energy, radiusScale, voxelSize;
        int32_t quality, maxShapes;
    };
    auto make = [](int version) {
        StoredCollision s;
        s.version = version;
        return s;
    };
    StoredCollision floats = make(1);
    // Only version 1 data in this table carries the plain numbers. They become constant curves and
    // are range checked: 0.25 stays, a bounce of 3 drops to 2, and a NaN energy loss becomes 0.
    floats.storeOldFloats = true;
    floats.dampen = 0.25f;
    floats.bounce = 3.0f;
    floats.energy = NAN;
    StoredCollision world2 = make(2);
    // World collision in version 2 reads a radius scale of 1 back as 0.01, but only in 3D mode.
    // The 2D twin below differs in collisionMode alone and keeps 1, so both conditions are pinned.
    world2.type = 1;
    StoredCollision world2D = make(2);
    world2D.type = 1;
    world2D.collisionMode = 1;
    StoredCollision bad = make(3);
    // Every value here lies outside its range: the radius scale and voxel size rise to the floor
    // 0.0001, quality 5 drops to 2, and a shape count of -3 becomes 0.
    bad.radiusScale = -1.0f;
    bad.voxelSize = 0.0f;
    bad.quality = 5;
    bad.maxCollisionShapes = -3;
    StoredCollision nanVoxel = make(3);
    // NaN compares false with everything, so a floor written as a plain less-than test would let
    // it through; the expected result is the floor 0.0001. The radius scale has a lower bound
    // only, so infinity is kept.
    nanVoxel.voxelSize = NAN;
    nanVoxel.radiusScale = INFINITY;
    const Case cases[] = {
        {"v1 plain numbers", floats, 0.25f, 2.0f, 0.0f, 1.0f, 0.5f, 0, 256},
        {"v1 without the numbers keeps the curves", make(1), 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0, 256},
        {"v2 world 3D radius", world2, 0.0f, 1.0f, 0.0f, 0.01f, 0.5f, 0, 256},
        {"v2 world 2D keeps the radius", world2D, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0, 256},
        {"v3 bad values", bad, 0.0f, 1.0f, 0.0f, 0.0001f, 0.0001f, 2, 0},
        {"v3 NaN voxel", nanVoxel, 0.0f, 1.0f, 0.0f, INFINITY, 0.0001f, 0, 256},
    };
    for (const Case& c : cases)
    {
        // Storing goes through the non-const Transfer, so the const table entry is copied first.
        StoredCollision stored = c.stored;
        const StoredObject s = Store(stored);
        CollisionRoot read;
        CheckedRead(s.tree, s.bytes, read);
        const CollisionModule& m = read.module;
        EXPECT_EQ(m.m_Dampen.scalar, c.dampen) << c.name;
        EXPECT_EQ(m.m_Bounce.scalar, c.bounce) << c.name;
        EXPECT_EQ(m.m_EnergyLossOnCollision.scalar, c.energy) << c.name;
        EXPECT_EQ(m.radiusScale, c.radiusScale) << c.name;
        EXPECT_EQ(m.voxelSize, c.voxelSize) << c.name;
        EXPECT_EQ(m.quality, c.quality) << c.name;
        EXPECT_EQ(m.maxCollisionShapes, c.maxShapes) << c.name;
    }

    // The current form round-trips through both binary kinds and keeps the mask's node.
    CollisionRoot source;
    source.module.collidesWith = 0x00F0u;
    source.module.planes[3] = 12;
    // This bounce and the type below are out of range on purpose. After the round trip they must
    // come back as 0 and 1, while the mask and the plane reference return unchanged.
    source.module.m_Bounce.scalar = -4.0f;
    source.module.type = 9;
    const StoredObject s = Store(source);
    EXPECT_EQ(s.tree.Root().GetNode().m_Version, 3);
    // The type names are part of the stored form: the mask must appear as a BitField node and not
    // as a bare number, and a plane, though held as an integer id in memory, must appear as a
    // Transform reference.
    EXPECT_STREQ(s.tree.Root().FindChild("collidesWith").Type(), "BitField");
    EXPECT_STREQ(s.tree.Root().FindChild("plane3").Type(), "PPtr<Transform>");
    // Pass 0 reads with the help of the stored type tree, pass 1 from the bytes alone. The second
    // has no field names to match, so it depends on fields being read in exactly the order they
    // were written.
    for (int binary = 0; binary < 2; ++binary)
    {
        CollisionRoot read;
        if (binary != 0)
            ReadBytes<BinaryReadTransfer>(s.bytes, read);
        else
            CheckedRead(s.tree, s.bytes, read);
        EXPECT_EQ(read.module.collidesWith, 0x00F0u);
        EXPECT_EQ(read.module.planes[3], 12);
        EXPECT_EQ(read.module.m_Bounce.scalar, 0.0f);
        EXPECT_EQ(read.module.type, 1);
    }
}

class CollisionModuleSystemTest : public ParticleSystemFixture
{
};

// Writes a value through each listed row and reads it back through the same row, so the expected
// number shows the clamp that row applies. Rows run from 0 to 11.
TEST_F(CollisionModuleSystemTest, BindingRows)
{
    ParticleSystem* system = MakeSystem();
    CollisionModule& m = system->GetModules().collision;
    CollisionModulePropertyBindings bindings;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    ASSERT_EQ(table.size(), 12u);
    struct Case
    {
        int32_t row;
        float value;
        float expect;
    } cases[] = {
        {1, 1.5f, 1.0f}, {2, -1.0f, 0.0f}, {3, 2.5f, 2.0f}, {4, NAN, 0.0f}, {5, 0.25f, 0.25f}, {7, -3.0f, 0.0f},
        {8, 50.0f, 50.0f}, {9, 0.0005f, 0.0f}, {9, -1.0f, 1.0f}, {10, 0.0f, 0.0001f}, {11, -2.0f, 0.0f}, {0, 1.0f, 1.0f},
    };
    // Row 9 acts as a switch: 0.0005 is close enough to zero to read back as 0, while -1 reads
    // back as 1, so the size of the value counts and not its sign. The upper limits differ by row:
    // 1.5 becomes 1 in row 1, but 2.5 becomes 2 in row 3.
    for (const Case& c : cases)
    {
        bindings.SetValue(*system, c.row, c.value);
        EXPECT_EQ(bindings.GetValue(*system, c.row), c.expect) << "row " << c.row;
    }
    // Row 0 was written last with 1, and this looks at the module directly, so the row is shown to
    // reach the real field and not just to echo its value.
    EXPECT_TRUE(m.enabled);
    // Row 12 is one past the end; reading it must give 0 and not touch memory beyond the table.
    EXPECT_EQ(bindings.GetValue(*system, 12), 0.0f);
}

// ---- planes ---------------------------------------------------------------------------------------

// A world-space step with the given planes and one particle per entry.
struct PlaneStep
{
    PlaneStep()
    {
        settings.moveWithTransform = 1;
        // The update data points into this same object, so a PlaneStep must stay where it was
        // built: a copy would still point at the settings and state of its source.
        data.settings = &settings;
        data.state = &state;
        module.Reset();
        module.enabled = true;
    }
    void AddPlane(float nx, float ny, float nz, float distance, int32_t id)
    {
        // A plane holds the points where dot(normal, point) + distance = 0, so normal (1, 0, 0)
        // with distance 5 lies at x = -5, and particles belong on the side the normal points to.
        data.collisionPlanes.push_back(CollisionPlane{{nx, ny, nz}, distance, id});
    }
    // Emits one particle and then overwrites the fields the response depends on, so the emitted
    // values cannot influence a case. Returns the index of the new particle.
    size_t AddParticle(const Vector3f& position, const Vector3f& velocity, float agePercent = 10.0f, float size = 1.0f)
    {
        // The count before emission is the index the new particle will get, so it must be read
        // first.
        const size_t i = p.GetParticleCount();
        EmitTestParticles(p, 1000, 1, state.random);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Particle data is one array per axis, while the vector is indexed from its x member,
            // which relies on x, y and z lying next to each other.
            p.position[axis][i] = (&position.x)[axis];
            p.velocity[axis][i] = (&velocity.x)[axis];
        }
        // With the default radius scale of 1, size 1 gives a collision radius of 0.5, the height
        // at which the ground cases touch.
        p.startSize[0][i] = size;
        p.agePercent[i] = agePercent;
        return i;
    }
    Vector3f Position(size_t i) const { return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]); }
    void Run()
    {
        // One time step per lane of a group of four, all equal here. Positions given to
        // AddParticle are those after the step's movement, so a fall at speed 2 to y = 0.3 started
        // at y = 0.5.
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        module.PostUpdate(data, p, 0, dt);
    }

    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
    ParticleSystemUpdateData data{kMemTempAlloc};
    ParticleSystemParticles p{kMemTempAlloc};
    CollisionModule module{kMemTempAlloc};
};

// A NaN component fails these comparisons, so cases that expect NaN must be checked separately.
void ExpectNear(const Vector3f& a, const Vector3f& b, const char* name)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << name;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << name;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << name;
}

TEST(CollisionModulePlanes, ResponseTable)
{
    struct Case
    {
        const char* name;
        bool plane;
        Vector3f position, velocity;
        float bounce, dampen;
        Vector3f expectPosition, expectVelocity;
        bool collides;
    } cases[] = {
        {"no planes", false, {0, 0.3f, 0}, {0, -2, 0}, 1, 0, {0, 0.3f, 0}, {0, -2, 0}, false},
        {"ground, full bounce", true, {0, 0.3f, 0}, {0, -2, 0}, 1, 0, {0, 0.7f, 0}, {0, 2, 0}, true},
        {"half bounce, half dampen", true, {0, 0.3f, 0}, {0, -2, 0}, 0.5f, 0.5f, {0, 0.55f, 0}, {0, 0.5f, 0}, true},
        {"tangential part halved", true, {0, 0.3f, 0}, {1, -2, 0}, 0.5f, 0.5f, {-0.05f, 0.55f, 0}, {0.5f, 0.5f, 0}, true},
        {"parallel inside the radius", true, {0, 0.3f, 0}, {1, 0, 0}, 1, 0, {0, 0.3f, 0}, {1, 0, 0}, false},
        {"far above", true, {0, 3.0f, 0}, {0, -2, 0}, 1, 0, {0, 3.0f, 0}, {0, -2, 0}, false},
        {"behind, moving away", true, {0, -1.0f, 0}, {0, -1, 0}, 1, 0, {0, 2.0f, 0}, {0, 1, 0}, true},
        {"NaN position", true, {NAN, NAN, NAN}, {0, -2, 0}, 1, 0, {NAN, NAN, NAN}, {0, -2, 0}, false},
    };
    for (const Case& c : cases)
    {
        PlaneStep s;
        // Events are the evidence for the collides column, and they are recorded only with this
        // on.
        s.module.collisionMessages = true;
        s.module.m_Bounce.Reset(kMinMaxCurveConstant, c.bounce);
        s.module.m_Dampen.Reset(kMinMaxCurveConstant, c.dampen);
        if (c.plane)
            s.AddPlane(0, 1, 0, 0, 501);
        const size_t i = s.AddParticle(c.position, c.velocity);
        s.Run();
        if (std::isnan(c.position.x))
        {
            EXPECT_TRUE(std::isnan(s.Position(i).x)) << c.name;
        }
        else
        {
            ExpectNear(s.Position(i), c.expectPosition, c.name);
        }
        ExpectNear(s.Velocity(i), c.expectVelocity, c.name);
        ASSERT_EQ(s.p.collisionEvents.size(), c.collides ? 1u : 0u) << c.name;
        // Selects the straight falls that end in front of the plane, where the incoming speed is
        // -2 in every case, so fixed numbers can be compared. The recorded velocity is the one
        // before the bounce.
        if (c.collides && c.velocity.x == 0.0f && c.position.y > 0.0f)
        {
            EXPECT_NEAR(s.p.collisionEvents[0].intersection[1], 0.5f, 1e-5f) << c.name; // the centre on touching
            EXPECT_EQ(s.p.collisionEvents[0].velocity[1], -2.0f) << c.name;
            // A plane has no separate body, so its own id fills both fields.
            EXPECT_EQ(s.p.collisionEvents[0].colliderInstanceID, 501) << c.name;
            EXPECT_EQ(s.p.collisionEvents[0].bodyInstanceID, 501) << c.name;
        }
    }
}

// Energy loss is a fraction of the whole lifetime added to the age in percent: 0.25 adds 25
// points, so 10 becomes 35. From 80 the sum 105 passes 100, and the particle gets the death mark
// just above 100. The collision that kills a particle is still recorded and its velocity still
// reflected; one already dead on entry is reflected without an event.
TEST(CollisionModulePlanes, LifetimeLossKillSpeedsAndCurveStart)
{
    struct Case
    {
        const char* name;
        float energy, minKill, maxKill;
        float age;
        bool curveBounce;
        float expectAge;
        bool event;
        float expectVy;
    } cases[] = {
        {"energy loss adds its points", 0.25f, 0.0f, 10000.0f, 10.0f, false, 35.0f, true, 2.0f},
        {"the collision passing 100 kills", 0.25f, 0.0f, 10000.0f, 80.0f, false, 100.00001f, true, 2.0f},
        {"slower than the minimum kill speed", 0.0f, 3.0f, 10000.0f, 10.0f, false, 100.00001f, true, 2.0f},
        {"faster than the maximum kill speed", 0.0f, 0.0f, 1.0f, 10.0f, false, 100.00001f, true, 2.0f},
        {"already dead: reflected, nothing recorded", 0.0f, 0.0f, 10000.0f, 101.0f, false, 100.00001f, false, 2.0f},
        // A ramp from 0 at its start: bounce 0 at every age, so the normal speed is gone.
        {"curve bounce reads the curve's start", 0.0f, 0.0f, 10000.0f, 90.0f, true, 90.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        PlaneStep s;
        s.module.collisionMessages = true;
        s.module.m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, c.energy);
        // The particle moves at speed 2, so a minimum of 3 or a maximum of 1 kills it, while the
        // limits 0 and 10000 leave it alone.
        s.module.minKillSpeed = c.minKill;
        s.module.maxKillSpeed = c.maxKill;
        // Read at age 90 percent the ramp would give a bounce of about 0.9; the expected speed of
        // 0 shows its start is used. The stopped particle survives, since speed 0 is not below the
        // minimum of 0.
        if (c.curveBounce)
            s.module.m_Bounce.Reset(kMinMaxCurveCurve, 1.0f);
        s.AddPlane(0, 1, 0, 0, 7);
        const size_t i = s.AddParticle(Vector3f(0, 0.3f, 0), Vector3f(0, -2, 0), c.age);
        s.Run();
        EXPECT_FLOAT_EQ(s.p.agePercent[i], c.expectAge) << c.name;
        EXPECT_EQ(s.p.collisionEvents.size(), c.event ? 1u : 0u) << c.name;
        EXPECT_NEAR(s.Velocity(i).y, c.expectVy, 1e-5f) << c.name;
    }
}

// Runs the same three planes and particles twice, first with messages off and then on. The ids 30,
// 10, 20 are out of order with respect to the particles, so a result of 10, 20, 30 can only come
// from sorting by body.
TEST(CollisionModulePlanes, EventsOffRecordNothingAndEventsSortByBody)
{
    PlaneStep s;
    s.AddPlane(0, 1, 0, 0, 30);  // ground
    s.AddPlane(1, 0, 0, 5, 10);  // x = −5
    s.AddPlane(0, 0, 1, 5, 20);  // z = −5
    s.AddParticle(Vector3f(0, 0.3f, 0), Vector3f(0, -1, 0));
    // Sits 0.2 from the plane at x = -5, inside the radius of 0.5, and 3 above the ground, so it
    // meets just one plane. The third particle does the same along z.
    s.AddParticle(Vector3f(-4.8f, 3, 0), Vector3f(-1, 0, 0));
    s.AddParticle(Vector3f(0, 3, -4.8f), Vector3f(0, 0, -1));
    // A leftover event and the recording flag are planted first, so the step has to clear both and
    // not merely avoid adding to them.
    s.p.collisionEvents.push_back(ParticleCollisionEvent{});
    s.p.SetRecordsCollisions(true);
    s.module.collisionMessages = false;
    s.Run();
    EXPECT_TRUE(s.p.collisionEvents.empty());
    EXPECT_FALSE(s.p.recordsCollisionEvents);
    EXPECT_GT(s.Velocity(0).y, 0.0f); // the collisions still happened

    PlaneStep t;
    t.AddPlane(0, 1, 0, 0, 30);
    t.AddPlane(1, 0, 0, 5, 10);
    t.AddPlane(0, 0, 1, 5, 20);
    t.AddParticle(Vector3f(0, 0.3f, 0), Vector3f(0, -1, 0));
    t.AddParticle(Vector3f(-4.8f, 3, 0), Vector3f(-1, 0, 0));
    t.AddParticle(Vector3f(0, 3, -4.8f), Vector3f(0, 0, -1));
    t.module.collisionMessages = true;
    t.Run();
    ASSERT_EQ(t.p.collisionEvents.size(), 3u);
    EXPECT_EQ(t.p.collisionEvents[0].bodyInstanceID, 10);
    EXPECT_EQ(t.p.collisionEvents[1].bodyInstanceID, 20);
    EXPECT_EQ(t.p.collisionEvents[2].bodyInstanceID, 30);
}

// Preparation turns the referenced transforms into plane values, skipping ids that no longer lead
// to an object and keeping slot order for the rest. The transform's up axis is the normal, and the
// distance is -dot(normal, position).
TEST_F(CollisionModuleSystemTest, PlanesFromLiveTransformsInSimulationSpace)
{
    ParticleSystem* system = MakeSystem();
    CollisionModule& m = system->GetModules().collision;
    m.enabled = true;
    GameObject* ground = MakeGameObject("Ground");
    ground->QueryTransform()->SetLocalPosition(Vector3f(0, 2, 0));
    GameObject* wall = MakeGameObject("Wall");
    wall->QueryTransform()->SetLocalPosition(Vector3f(3, 0, 0));
    // A turn of -90 degrees about z; with the wall at x = 3 the plane gets normal (1, 0, 0) and
    // distance -3.
    wall->QueryTransform()->SetLocalRotation(Quaternionf(0.0f, 0.0f, -0.70710678f, 0.70710678f)); // up becomes +x
    GameObject* gone = MakeGameObject("Gone");
    m.planes[0] = gone->QueryTransform()->GetInstanceID();
    m.planes[1] = ground->QueryTransform()->GetInstanceID();
    m.planes[4] = wall->QueryTransform()->GetInstanceID();
    m.planes[5] = 987654; // never an object
    DestroyObjectHighLevel(gone);

    ParticleSystemUpdateData world(kMemTempAlloc);
    system->GetMainSettings().moveWithTransform = 1;
    system->PrepareUpdate(world);
    // Four slots are filled but two planes arrive: the destroyed object and the unknown id leave
    // no gap, so the ground from slot 1 comes first.
    ASSERT_EQ(world.collisionPlanes.size(), 2u);
    EXPECT_EQ(world.collisionPlanes[0].instanceID, ground->QueryTransform()->GetInstanceID());
    EXPECT_NEAR(world.collisionPlanes[0].normal[1], 1.0f, 1e-6f);
    EXPECT_NEAR(world.collisionPlanes[0].distance, -2.0f, 1e-6f);
    EXPECT_NEAR(world.collisionPlanes[1].normal[0], 1.0f, 1e-5f);
    EXPECT_NEAR(world.collisionPlanes[1].distance, -3.0f, 1e-5f);

    // A local system one unit up sees the ground one unit above its origin.
    system->GetMainSettings().moveWithTransform = 0;
    // Moves world points down by one, so the ground at y = 2 becomes y = 1 in local space and its
    // distance changes from -2 to -1.
    system->GetState().worldToLocal.SetTranslate(Vector3f(0, -1, 0));
    ParticleSystemUpdateData local(kMemTempAlloc);
    system->PrepareUpdate(local);
    ASSERT_EQ(local.collisionPlanes.size(), 2u);
    EXPECT_NEAR(local.collisionPlanes[0].distance, -1.0f, 1e-6f);

    // The planes are copies: the ground destroyed after the preparation is never read by the step.
    DestroyObjectHighLevel(ground);
    ParticleSystemParticles& p = system->GetParticles();
    EmitTestParticles(p, 1000, 1, system->GetState().random);
    // Places the particle 0.2 above the local ground plane and moving down, so only a collision
    // can turn its velocity upward.
    p.position[1][0] = 1.2f;
    p.velocity[1][0] = -1.0f;
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    m.PostUpdate(local, p, 0, dt);
    EXPECT_GT(p.velocity[1][0], 0.0f);
    // Ending the update empties the plane list, so the next preparation starts without planes from
    // this step.
    CollisionModule::EndUpdate(local);
    EXPECT_TRUE(local.collisionPlanes.empty());
}

// A particle killed by its speed during the collision must still trigger the collision
// sub-emitter, while one that was dead before the step must not. Both get the same position and
// velocity, so age alone separates them.
TEST_F(CollisionModuleSystemTest, KilledBySpeedStillFiresCollisionSubEmitters)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child");
    child->GetModules().shape.enabled = false;
    child->GetModules().emission.m_BurstCount = 1;
    // One collision emits exactly 3 child particles, so the child's count tells how many
    // collisions fired: 3 means one, 6 would mean the dead particle fired too.
    child->GetModules().emission.bursts[0].countCurve.Reset(kMinMaxCurveConstant, 3.0f);
    parent->GetModules().sub.enabled = true;
    parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), kParticleSubEmitterCollision, 0});
    CollisionModule& m = parent->GetModules().collision;
    m.enabled = true;
    // Above the particles' speed of 2, so the live one dies in the very response that should fire
    // the burst.
    m.minKillSpeed = 3.0f;
    m.collisionMessages = true;
    GameObject* ground = MakeGameObject("Ground");
    m.planes[0] = ground->QueryTransform()->GetInstanceID();
    parent->GetMainSettings().moveWithTransform = 1;

    ParticleSystemUpdateData data(kMemTempAlloc);
    // Must follow the setup of the plane and the sub-emitter link, since the step works from what
    // is gathered here.
    parent->PrepareUpdate(data);
    ASSERT_EQ(data.collisionCount, 1);
    ParticleSystemParticles& p = parent->GetParticles();
    EmitTestParticles(p, 1000, 2, parent->GetState().random);
    for (size_t i = 0; i < 2; ++i)
    {
        p.position[1][i] = 0.3f;
        p.velocity[1][i] = -2.0f;
    }
    p.agePercent[1] = 150.0f; // dead before the step's response
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    m.PostUpdate(data, p, 0, dt);
    EXPECT_FLOAT_EQ(p.agePercent[0], 100.00001f);
    EXPECT_EQ(child->GetParticleCount(), 3u); // the live one's burst only
    EXPECT_EQ(p.collisionEvents.size(), 1u);
    EXPECT_GT(p.velocity[1][1], 0.0f); // the dead one is still reflected
}
} // namespace collision_module_tests
