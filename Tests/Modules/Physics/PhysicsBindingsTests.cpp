// The physics script natives called directly with records in their managed layouts: their
// registrations under the managed names, the direction rule, the cleared collider field, and the
// box setters on a body.
#include "Modules/Physics/PhysicsBindings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

namespace
{
using namespace PhysicsTest;
using namespace PhysicsBindings;

class PhysicsBindingsTest : public PhysicsFixture
{
};

TEST_F(PhysicsBindingsTest, EveryNameHasItsRegistration)
{
    for (const char* name : kInternalCallNames)
    {
        // A negative index means the name is not in the registration list. The assertion has to
        // come before the casts below, which would turn -1 into a huge unsigned index.
        const int index = FindInternalCallIndex(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(GetInternalCallRegistrationList().GetRoutine(static_cast<size_t>(index)), nullptr) << name;
        // Exactly one attach is expected, so a name registered twice fails here just as one
        // without a routine fails above.
        EXPECT_EQ(GetInternalCallRegistrationList().GetAttachCount(static_cast<size_t>(index)), 1u) << name;
    }
}

TEST_F(PhysicsBindingsTest, DirectionsAreNormalisedAndTooShortOnesSkipTheQuery)
{
    // The box is centred 5 units ahead on z with a half extent of 0.5, so a ray from the origin
    // meets its near face at 4.5.
    AddBox(*MakeObject("Ahead", Vector3f(0.0f, 0.0f, 5.0f)));
    struct Case
    {
        Vector3f direction;
        bool hits;
    };
    // The short lengths bracket the limit: 1e-5 is still refused and 2e-5 is accepted. The -40
    // case is long enough but points away from the box, and a NaN component has to end as no hit.
    const Case cases[] = {
        {Vector3f(0.0f, 0.0f, 0.0f), false},
        {Vector3f(0.0f, 0.0f, 1e-5f), false},
        {Vector3f(0.0f, 0.0f, 2e-5f), true},
        {Vector3f(0.0f, 0.0f, 40.0f), true},
        {Vector3f(0.0f, 0.0f, -40.0f), false},
        {Vector3f(NAN, 0.0f, 1.0f), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Physics_Internal_RaycastTest(Vector3f(0.0f, 0.0f, 0.0f), c.direction, 100.0f, -1, 0), c.hits) << c.direction.z;
        ManagedRaycastHit hit{};
        // A non-null filler shows that the call itself writes the field. It is compared and not
        // dereferenced here, and it must be gone on a miss as well as on a hit.
        hit.collider = reinterpret_cast<ScriptingObjectPtr>(0x1234);
        hit.distance = -1.0f;
        // Without a managed runtime no wrapper is made: the field ends null either way.
        EXPECT_EQ(Physics_Internal_Raycast(Vector3f(0.0f, 0.0f, 0.0f), c.direction, hit, 100.0f, -1, 0), c.hits) << c.direction.z;
        EXPECT_EQ(hit.collider, nullptr) << "cleared before the query";
        if (c.hits)
        {
            // Both hitting directions, of length 2e-5 and 40, must give 4.5. Measured in units of
            // the raw direction, the longer one would give 4.5 / 40 = 0.1125.
            EXPECT_NEAR(hit.distance, 4.5f, 1e-5f) << "the distance along the normalised direction";
        }
    }
}

TEST_F(PhysicsBindingsTest, HitRecordsKeepTheirFieldsAndLayout)
{
    RaycastHit hit;
    hit.point = Vector3f(1.0f, 2.0f, 3.0f);
    hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
    hit.faceIndex = 7;
    hit.distance = 2.5f;
    hit.barycentric = Vector2f(0.25f, 0.5f);
    ManagedRaycastHit managed{};
    RaycastHitToManaged(hit, managed);
    EXPECT_EQ(managed.point.y, 2.0f);
    EXPECT_EQ(managed.normal.y, 1.0f);
    EXPECT_EQ(managed.faceIndex, 7);
    EXPECT_EQ(managed.distance, 2.5f);
    EXPECT_EQ(managed.barycentric.y, 0.5f);
    EXPECT_EQ(managed.collider, nullptr);
    // The two three-float vectors fill bytes 0 to 23. Face index, distance and the two-float
    // barycentric then add 4 + 4 + 8, which puts the collider at 40.
    EXPECT_EQ(offsetof(ManagedRaycastHit, faceIndex), 24u);
    EXPECT_EQ(offsetof(ManagedRaycastHit, collider), 40u);
}
} // namespace
