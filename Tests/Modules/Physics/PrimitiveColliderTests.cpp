// Box, capsule and sphere colliders: effective sizes under scale, world bounds under rotation,
// the negative-scale warning, the stored forms (old box version, round trips, repairs of values
// that are not finite) and a raycast onto a scaled sphere.
#include <cmath>
#include <limits>

#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace PhysicsTest;

namespace
{
// The smallest half extent or sphere radius expected when the stored size is zero. The box test
// compares it with zero tolerance, so it must be this exact float.
constexpr float kBoxMinimum = 1.1920929e-7f;
// Half the square root of two, the sine and cosine of 45°. The capsule test compares rotation
// components with it exactly.
constexpr float kRoot2 = 0.70710677f;

// Carries a type name as a template argument, so that one transfer wrapper or one bad-data struct
// can serve several collider types.
struct BoxTypeName
{
    static constexpr const char* kTypeName = "BoxCollider";
};
struct SphereTypeName
{
    static constexpr const char* kTypeName = "SphereCollider";
};

// A box as version 1 stored it: half extents.
struct VersionOneBox
{
    // Half extents of (0.5, 1, 2) have to load as a full size of (1, 2, 4); each component
    // differs, so a swapped axis would show.
    Vector3f extents = Vector3f(0.5f, 1.0f, 2.0f);
    Vector3f center = Vector3f(0.0f, 3.0f, 0.0f);
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class T>
    void Transfer(T& t)
    {
        // The version goes into the stored image, so the box reads it as the old form and looks
        // for m_Extents, not m_Size.
        t.SetVersion(1);
        t.Transfer(extents, "m_Extents");
        t.Transfer(center, "m_Center");
    }
};

struct CapsuleTypeName
{
    static constexpr const char* kTypeName = "CapsuleCollider";
};

// Stored collider values that are not finite.
template<class Name>
struct BadPrimitive
{
    float value = std::numeric_limits<float>::quiet_NaN();
    // Only y is infinite. The test still expects the whole vector to be replaced, so a repaired
    // size is (1, 1, 1) and not (0, 1, 0).
    Vector3f vector = Vector3f(0.0f, std::numeric_limits<float>::infinity(), 0.0f);
    static const char* GetTypeString() { return Name::kTypeName; }
    template<class T>
    void Transfer(T& t)
    {
        // One layout serves three colliders: the box test looks at m_Size and m_Center, the
        // capsule test at m_Radius and m_Height, the sphere test at m_Radius.
        t.SetVersion(2);
        t.Transfer(vector, "m_Size");
        t.Transfer(vector, "m_Center");
        t.Transfer(value, "m_Radius");
        t.Transfer(value, "m_Height");
    }
};

class PrimitiveColliderTest : public PhysicsFixture
{
public:
    template<class Via, class Stored>
    void ReadInto(Object* object, Stored& stored)
    {
        StoredObject image = Store(stored);
        Via via{object};
        CheckedRead(image.tree, image.bytes, via);
    }
    // Reads the kit's geometry, not the collider's own size, so it shows what reached the kit. The
    // box must have a shape when this is called.
    static Vector3f HalfExtents(const BoxCollider& box) { return FromKitVec(box.GetShape()->getGeometry().halfExtents); }
};

TEST_F(PrimitiveColliderTest, BoxHalfExtentsFollowSizeAndScale)
{
    struct Case
    {
        const char* name;
        Vector3f size;
        Vector3f scale;
        Vector3f halfExtents;
    };
    // Each half extent is the absolute value of size times scale, halved, then raised to the
    // minimum. For "scaled", (2 * 1.5, 1 * 2, 4 * 0.5) is (3, 2, 2), which halves to (1.5, 1, 1).
    const Case cases[] = {
        {"unit", Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"scaled", Vector3f(2.0f, 1.0f, 4.0f), Vector3f(1.5f, 2.0f, 0.5f), Vector3f(1.5f, 1.0f, 1.0f)},
        {"flat", Vector3f(1.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.5f, kBoxMinimum, 0.5f)},
        {"negative size", Vector3f(-2.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        // AddBox sets the size after the box has joined an active object, so the expected extents
        // also depend on SetSize reaching the shape.
        BoxCollider* box = AddBox(*MakeObject(c.name, Vector3f(0.0f, 0.0f, 0.0f), c.scale), c.size);
        ASSERT_NE(box->GetShape(), nullptr) << c.name;
        ExpectVectorNear(HalfExtents(*box), c.halfExtents, 0.0f, c.name);
        // The object is not rotated, so the world extents equal the kit's half extents; the small
        // tolerance allows for rounding in the bounds calculation.
        ExpectVectorNear(box->GetBounds().m_Extent, c.halfExtents, 1e-6f, c.name);
    }
}

TEST_F(PrimitiveColliderTest, NegativeScaleWarnsOnceInTheNextStep)
{
    GameObject* go = MakeObject("Mirror");
    BoxCollider* box = AddBox(*go);
    // The scale changes once the collider exists, so it reaches the shape only as a pending
    // transform change that Sync applies. The x half extent becomes 2 * 1 / 2 = 1.
    go->QueryTransform()->SetLocalScale(Vector3f(-2.0f, 1.0f, 1.0f));
    Sync();
    ExpectVectorNear(HalfExtents(*box), Vector3f(1.0f, 0.5f, 0.5f), 0.0f, "mirrored");
    EXPECT_EQ(m_Manager->GetDeferredWarningCount(), 1u);
    LogCapture log;
    m_Manager->Simulate(0.02f);
    // The second step must add no entry: the first one logs the warning and empties the queue.
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give "
        "unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider. Scene "
        "hierarchy path \"Mirror\"");
    EXPECT_EQ(log.Entries()[0].instanceID, box->GetInstanceID());
    // A collider that goes away takes its queued warning with it.
    go->QueryTransform()->SetLocalScale(Vector3f(-3.0f, 1.0f, 1.0f));
    // No step runs between this sync and the count below, so logging cannot be what empties the
    // queue.
    Sync();
    box->SetEnabled(false);
    EXPECT_EQ(m_Manager->GetDeferredWarningCount(), 0u);
}

TEST_F(PrimitiveColliderTest, BoxBoundsUnderRotationAndCentre)
{
    GameObject* go = MakeObject("Turned", Vector3f(1.0f, 2.0f, 3.0f));
    // A quaternion holds the sine and cosine of half the angle, so 45° is written with 0.3926991,
    // an eighth of pi.
    go->QueryTransform()->SetRotation(Quaternionf(0.0f, std::sin(0.3926991f), 0.0f, std::cos(0.3926991f))); // 45° about y
    BoxCollider* box = AddBox(*go, Vector3f(2.0f, 1.0f, 1.0f));
    box->SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    const AABB bounds = box->GetBounds();
    // The local centre (1, 0, 0) turned 45° about y is (0.7071, 0, -0.7071), which is added to the
    // position (1, 2, 3).
    ExpectVectorNear(bounds.m_Center, Vector3f(1.0f + kRoot2, 2.0f, 3.0f - kRoot2), 1e-5f, "centre");
    // The half extents are (1, 0.5, 0.5). Along world x and z the turned box reaches 1 * 0.7071 +
    // 0.5 * 0.7071 = 1.5 * 0.7071; y is not touched by the turn.
    ExpectVectorNear(bounds.m_Extent, Vector3f(1.5f * kRoot2, 0.5f, 1.5f * kRoot2), 1e-5f, "extent");
}

TEST_F(PrimitiveColliderTest, CapsuleSizeAndAxisFollowDirectionAndScale)
{
    struct Case
    {
        const char* name;
        float radius;
        float height;
        int direction;
        Vector3f scale;
        float kitRadius;
        float kitHalfHeight;
        Vector3f extent; // of the world bounds
    };
    // The radius takes the larger scale of the two axes across the capsule, and the height takes
    // the scale along it. The kit's half height is half the scaled height less the radius: for "x
    // under (2, 1, 1)", 4 * 2 / 2 - 0.5 = 3.5. Where that is zero or less, as in "z under (1, 3,
    // 1)" with 1 - 1.5, a tiny cylinder remains. With a zero radius the half height stays 0.5, so
    // it is worked out before the radius is raised to 1e-5.
    const Case cases[] = {
        {"vanishing cylinder", 0.5f, 1.0f, 1, Vector3f(1.0f, 1.0f, 1.0f), 0.5f, 0.5f * 1e-5f, Vector3f(0.5f, 0.5f, 0.5f)},
        {"z under (1, 3, 1)", 0.5f, 2.0f, 2, Vector3f(1.0f, 3.0f, 1.0f), 1.5f, 0.5f * 1e-5f, Vector3f(1.5f, 1.5f, 1.5f)},
        {"y, tall", 0.5f, 3.0f, 1, Vector3f(1.0f, 1.0f, 1.0f), 0.5f, 1.0f, Vector3f(0.5f, 1.5f, 0.5f)},
        {"z, tall", 0.5f, 3.0f, 2, Vector3f(1.0f, 1.0f, 1.0f), 0.5f, 1.0f, Vector3f(0.5f, 0.5f, 1.5f)},
        {"x under (2, 1, 1)", 0.5f, 4.0f, 0, Vector3f(2.0f, 1.0f, 1.0f), 0.5f, 3.5f, Vector3f(4.0f, 0.5f, 0.5f)},
        {"unknown axis as x", 0.5f, 3.0f, 7, Vector3f(1.0f, 1.0f, 1.0f), 0.5f, 1.0f, Vector3f(1.5f, 0.5f, 0.5f)},
        {"zero radius", 0.0f, 1.0f, 1, Vector3f(1.0f, 1.0f, 1.0f), 1e-5f, 0.5f, Vector3f(1e-5f, 0.5f + 1e-5f, 1e-5f)},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(c.name, Vector3f(0.0f, 0.0f, 0.0f), c.scale);
        CapsuleCollider* capsule = AddCollider<CapsuleCollider>(*go, ClassType::CapsuleCollider);
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetDirection(c.direction);
        ASSERT_NE(capsule->GetShape(), nullptr) << c.name;
        const PhysicsKit::Geometry& g = capsule->GetShape()->getGeometry();
        EXPECT_FLOAT_EQ(g.radius, c.kitRadius) << c.name;
        EXPECT_FLOAT_EQ(g.halfHeight, c.kitHalfHeight) << c.name;
        // The world extent along the axis is half height plus radius, across it the radius alone.
        // The tolerance absorbs the 0.5e-5 left by a vanishing cylinder.
        ExpectVectorNear(capsule->GetBounds().m_Extent, c.extent, 1e-5f, c.name);
    }
    // An unturned kit capsule lies along x. Direction 1 turns it -90° about z and direction 2
    // turns it 90° about y; both take x to the negative axis, which makes no difference to a
    // symmetrical capsule. An unknown direction such as -1 gives no turn, so it acts as x.
    const Quaternionf y = CapsuleCollider::AxisRotation(1);
    const Quaternionf z = CapsuleCollider::AxisRotation(2);
    const Quaternionf other = CapsuleCollider::AxisRotation(-1);
    EXPECT_EQ(y.z, -kRoot2);
    EXPECT_EQ(y.w, kRoot2);
    EXPECT_EQ(z.y, kRoot2);
    EXPECT_EQ(z.w, kRoot2);
    EXPECT_EQ(other.w, 1.0f);
}

TEST_F(PrimitiveColliderTest, SphereRadiusTakesTheLargestScale)
{
    struct Case
    {
        const char* name;
        float radius;
        Vector3f scale;
        float kitRadius;
    };
    // The sign of a scale is dropped before the largest is chosen: (1, -3, 2) gives 3, and 0.5 * 3
    // = 1.5.
    const Case cases[] = {
        {"uniform", 0.5f, Vector3f(1.0f, 1.0f, 1.0f), 0.5f},
        {"mixed signs", 0.5f, Vector3f(1.0f, -3.0f, 2.0f), 1.5f},
        {"zero", 0.0f, Vector3f(1.0f, 1.0f, 1.0f), kBoxMinimum},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(c.name, Vector3f(0.0f, 0.0f, 0.0f), c.scale);
        SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
        sphere->SetRadius(c.radius);
        EXPECT_FLOAT_EQ(sphere->GetShape()->getGeometry().radius, c.kitRadius) << c.name;
    }

    // The centre goes through the whole scale; a ray from above meets the scaled surface.
    GameObject* go = MakeObject("Ball", Vector3f(0.0f, 1.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
    // The radius stays at its default 0.5 and doubles to 1. The centre offset doubles too, so the
    // sphere sits at (0 + 0.5 * 2, 1, 0).
    sphere->SetCenter(Vector3f(0.5f, 0.0f, 0.0f));
    const AABB bounds = sphere->GetBounds();
    ExpectVectorNear(bounds.m_Center, Vector3f(1.0f, 1.0f, 0.0f), 1e-5f, "centre");
    ExpectVectorNear(bounds.m_Extent, Vector3f(1.0f, 1.0f, 1.0f), 1e-5f, "extent");
    PhysicsKit::RaycastHit hit;
    // The ray runs down through the scaled centre at x = 1 and meets the top at y = 1 + 1 = 2, 8
    // below its start. With an unscaled offset it would strike off centre and travel farther.
    ASSERT_TRUE(sphere->Raycast(Vector3f(1.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), hit, 100.0f));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-5f);
    EXPECT_NEAR(hit.position.y, 2.0f, 1e-5f);
}

TEST_F(PrimitiveColliderTest, StoredFormsLoadAndRoundTrip)
{
    // The object stays inactive; this test compares the colliders' stored values and never asks
    // for a shape.
    GameObject* go = MakeObject("Stored", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    BoxCollider* box = AddCollider<BoxCollider>(*go, ClassType::BoxCollider);
    VersionOneBox old;
    ReadInto<ObjectTransferVia<BoxTypeName>>(box, old);
    ExpectVectorNear(box->GetSize(), Vector3f(1.0f, 2.0f, 4.0f), 0.0f, "size from extents");
    ExpectVectorNear(box->GetCenter(), Vector3f(0.0f, 3.0f, 0.0f), 0.0f, "centre");

    SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
    // The radius differs from the default that the copy gets from Reset, so a field lost on the
    // way would show.
    sphere->SetRadius(2.5f);
    sphere->SetCenter(Vector3f(1.0f, -1.0f, 0.5f));
    sphere->SetIsTrigger(true);
    sphere->SetEnabled(false);
    SphereCollider* copy = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
    ObjectTransferVia<SphereTypeName> via{sphere};
    // The same wrapper type writes one sphere and reads into the other, so both directions use the
    // collider's own transfer code.
    StoredObject image = Store(via);
    ObjectTransferVia<SphereTypeName> copyVia{copy};
    CheckedRead(image.tree, image.bytes, copyVia);
    EXPECT_FLOAT_EQ(copy->GetRadius(), 2.5f);
    ExpectVectorNear(copy->GetCenter(), Vector3f(1.0f, -1.0f, 0.5f), 0.0f, "sphere centre");
    EXPECT_TRUE(copy->GetIsTrigger());
    EXPECT_FALSE(copy->GetEnabled());
}

TEST_F(PrimitiveColliderTest, StoredValuesThatAreNotFiniteAreReset)
{
    GameObject* go = MakeObject("Broken", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    BoxCollider* box = AddCollider<BoxCollider>(*go, ClassType::BoxCollider);
    CapsuleCollider* capsule = AddCollider<CapsuleCollider>(*go, ClassType::CapsuleCollider);
    SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
    // Capturing starts before the reads, since the repair messages are logged while the data
    // loads.
    LogCapture log;
    BadPrimitive<BoxTypeName> boxData;
    ReadInto<ObjectTransferVia<BoxTypeName>>(box, boxData);
    BadPrimitive<CapsuleTypeName> capsuleData;
    ReadInto<ObjectTransferVia<CapsuleTypeName>>(capsule, capsuleData);
    BadPrimitive<SphereTypeName> sphereData;
    ReadInto<ObjectTransferVia<SphereTypeName>>(sphere, sphereData);
    ExpectVectorNear(box->GetSize(), Vector3f(1.0f, 1.0f, 1.0f), 0.0f, "box size");
    ExpectVectorNear(box->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "box centre");
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(log.CountContaining("BoxCollider repaired stored data: non-finite m_Size"), 1u);
    EXPECT_EQ(log.CountContaining("CapsuleCollider repaired stored data: non-finite m_Radius"), 1u);
    EXPECT_EQ(log.CountContaining("SphereCollider repaired stored data: non-finite m_Radius"), 1u);

    // A transform whose scale is not finite gives no shape and no kit call.
    go->QueryTransform()->SetLocalScale(Vector3f(std::numeric_limits<float>::infinity(), 1.0f, 1.0f));
    // The colliders hold repaired, finite values by now, so the infinite scale is the only bad
    // input left when activation tries to build shapes. The box's shape is checked directly; the
    // log count covers all three colliders.
    go->Activate();
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining("[Physics.Kit]"), 0u);
}

TEST_F(PrimitiveColliderTest, ResetFromSiblingsWithoutARendererTakesTheDefaults)
{
    GameObject* go = MakeObject("Plain");
    BoxCollider* box = AddBox(*go, Vector3f(3.0f, 3.0f, 3.0f));
    CapsuleCollider* capsule = AddCollider<CapsuleCollider>(*go, ClassType::CapsuleCollider);
    // Moves the direction off its default of 1, so that the check after the reset can tell whether
    // it was put back.
    capsule->SetDirection(0);
    box->ResetFromSiblings();
    capsule->ResetFromSiblings();
    // There is no Sync before this check, so the reset itself must bring the live shape from a
    // size of 3 back to 1.
    ExpectVectorNear(HalfExtents(*box), Vector3f(0.5f, 0.5f, 0.5f), 0.0f, "box");
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    // The default height of 1 is just twice the radius of 0.5, so the capsule is all but a sphere
    // and reaches 0.5 each way.
    ExpectVectorNear(capsule->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0.5f), 1e-5f, "capsule");
}
} // namespace
