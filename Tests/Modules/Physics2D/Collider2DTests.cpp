// 2D collider base: the body a collider attaches to and its matrix, fixture creation rules,
// material fallback, re-attachment after re-parenting, the shape cap, and the composite outline
// store (polygon and path unions, refused coordinates, removal, the integration queue).
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
// Adds nothing to the base fixture; the separate type gives these tests their own suite name, and
// m_Manager and m_Settings are inherited.
class Collider2DTest : public Physics2DFixture
{
};

// Shoelace area of an integer outline, in float units squared.
double OutlineArea(const CompositePath& path)
{
    // Holds twice the signed area: positive for a counter-clockwise outline, negative for a
    // clockwise one, which is what lets a hole subtract from its outer outline. An empty path
    // skips the loop and gives 0.
    double twice = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const CompositeIntPoint& a = path[i];
        // The modulo joins the last point back to the first, since outlines are stored without a
        // repeated closing point.
        const CompositeIntPoint& b = path[(i + 1) % path.size()];
        // The casts come before the multiplication so that the product is formed in double; two
        // integer coordinates near 1e18 would overflow 64 bits.
        twice += static_cast<double>(a.x) * static_cast<double>(b.y) - static_cast<double>(b.x) * static_cast<double>(a.y);
    }
    // A unit square has sides of 10000000 integer units, so twice is 2e14; halving it and dividing
    // by the scale squared (1e14) gives 1.0.
    return twice / 2.0 / (CompositeCollider2D::kScale * CompositeCollider2D::kScale);
}

// Corners run counter-clockwise from the lower left. The shared direction matters to the non-zero
// union: two overlapping squares reach winding 2 in the overlap and stay filled, while opposite
// directions would cancel to 0 there.
std::vector<physics2d::b2Vec2> Square(float x, float y, float size = 1.0f)
{
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

TEST_F(Collider2DTest, BodyFrameIsOwnAncestorOrGroundBody)
{
    // Own rigid body: Rz(-a) * L, translation kept.
    GameObject* parent = MakeObject("parent", 2.0f, 1.0f);
    // A quaternion stores the half angle, so sin(0.25) and cos(0.25) make a turn of 0.5 about z.
    parent->QueryTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f))); // 0.5 rad
    Rigidbody2D* parentBody = AddRigidbody(*parent);
    TestBoxCollider2D* own = AddBox(*parent);
    parent->Activate();
    ASSERT_EQ(own->GetFixtures().size(), 1u);
    EXPECT_EQ(own->GetFixtures()[0]->GetBody(), parentBody->GetBody());
    const Matrix4x4f& m = own->GetBodyRelativeMatrix();
    // Rz(-a) cancels the rotation in L, so the upper left of the matrix is the identity although
    // the object itself is turned.
    EXPECT_NEAR(m.Get(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(m.Get(1, 0), 0.0f, 1e-5f);
    // With a = 0.5 the expected value is 0.8776 * 2 + 0.4794 * 1 = 2.2346, not the 2.0 of the
    // world position.
    EXPECT_NEAR(m.Get(0, 3), std::cos(-0.5f) * 2.0f - std::sin(-0.5f) * 1.0f, 1e-5f) << "translation is rotated, not removed";

    // A child without its own body: T(-Rz(-a) p) * Rz(-a) * L puts it at its offset in the body frame.
    GameObject* child = MakeObject("child");
    Attach(*child, *parent);
    child->QueryTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    child->Activate();
    TestBoxCollider2D* childBox = AddBox(*child);
    ASSERT_EQ(childBox->GetFixtures().size(), 1u);
    EXPECT_EQ(childBox->GetFixtures()[0]->GetBody(), parentBody->GetBody());
    EXPECT_EQ(childBox->GetAttachedRigidbody(false), parentBody);
    // In the world the child sits at about (2.878, 1.479), because its offset turns with the
    // parent. Going into the body frame undoes both the turn and the move and leaves the local
    // offset (1, 0).
    EXPECT_NEAR(childBox->GetBodyRelativeMatrix().Get(0, 3), 1.0f, 1e-5f);
    EXPECT_NEAR(childBox->GetBodyRelativeMatrix().Get(1, 3), 0.0f, 1e-5f);

    // Nothing up the hierarchy: the ground body, matrix L.
    GameObject* loose = MakeObject("loose", 7.0f, 3.0f);
    loose->Activate();
    TestBoxCollider2D* looseBox = AddBox(*loose);
    ASSERT_EQ(looseBox->GetFixtures().size(), 1u);
    EXPECT_EQ(looseBox->GetFixtures()[0]->GetBody(), m_Manager->GetGroundBody());
    EXPECT_EQ(looseBox->GetAttachedRigidbody(false), nullptr);
    // Exact comparison works because the object has no rotation and the ground body adds no
    // offset, so 7 passes through unrounded.
    EXPECT_EQ(looseBox->GetBodyRelativeMatrix().Get(0, 3), 7.0f);
}

TEST_F(Collider2DTest, CreateFollowsTheFixtureRules)
{
    struct Case
    {
        const char* what;
        int32_t bodyType;
        bool autoMass, trigger;
        // Density expected on the fixture. The collider's own value of 3 is used just when the
        // body is dynamic and has auto mass; the other rows expect 1.
        float wantDensity;
    };
    const Case cases[] = {{"dynamic with auto mass uses the density", Rigidbody2D::kDynamic, true, false, 3.0f},
        {"dynamic without auto mass", Rigidbody2D::kDynamic, false, true, 1.0f},
        {"kinematic with auto mass", Rigidbody2D::kKinematic, true, false, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = MakeObject("body");
        Rigidbody2D* rb = AddRigidbody(*go, c.bodyType);
        rb->SetUseAutoMass(c.autoMass);
        TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(*go, TestBoxType);
        box->SetDensity(3.0f);
        box->SetIsTrigger(c.trigger);
        // Activation comes last so that the fixture is built with the body type, auto mass,
        // density and trigger flag already set.
        go->Activate();
        ASSERT_EQ(box->GetFixtures().size(), 1u);
        const physics2d::b2Fixture& f = *box->GetFixtures()[0];
        EXPECT_EQ(f.GetDensity(), c.wantDensity);
        EXPECT_EQ(f.IsSensor(), c.trigger);
        // Category 1 with a full 16-bit mask and group 0 lets the engine's own filter pass these
        // fixtures against each other.
        EXPECT_EQ(f.GetFilterData().categoryBits, 1);
        EXPECT_EQ(f.GetFilterData().maskBits, 0xFFFF);
        EXPECT_EQ(f.GetFilterData().groupIndex, 0);
        // The user data is the way back from an engine fixture to the collider that owns it.
        EXPECT_EQ(f.GetUserData(), box);
        if (c.autoMass && c.bodyType == Rigidbody2D::kDynamic)
        {
            // The default box covers 1 x 1, so density 3 gives mass 3. The second row has auto
            // mass off and the third is kinematic, so neither has a computed mass to check.
            EXPECT_NEAR(rb->GetMass(), 3.0f, 1e-4f) << "auto mass writes the computed mass back";
        }
    }

    // Disabled, inactive or empty: no fixtures, false.
    GameObject* go = MakeObject("off");
    TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(*go, TestBoxType);
    EXPECT_FALSE(box->Create(nullptr)) << "inactive";
    go->Activate();
    // Clears what activation built, so that the empty list checked below comes from the failed
    // Create and not from leftovers.
    box->DestroyFixtures();
    box->hx = 0.0f;
    EXPECT_FALSE(box->Create(nullptr)) << "nothing to build";
    EXPECT_TRUE(box->GetFixtures().empty());
    // The temporary shapes went back to the allocator: nothing is left behind by a failed build.
    box->hx = 0.5f;
    // One shape over the cap must refuse the whole build; the empty fixture list below shows that
    // the first 65536 are not kept.
    box->copies = Collider2D::kMaxShapesPerCollider + 1;
    Physics2DLogCapture log;
    EXPECT_FALSE(box->Create(nullptr));
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_EQ(log.CountContaining("exceed the limit of 65536"), 1u);
}

TEST_F(Collider2DTest, MaterialFallsBackFromColliderToBodyToSettingsToDefaults)
{
    // Static because the resolver lambda captures nothing and can reach only static storage. The
    // assignment below refills it on each run; each entry is an id with friction, then bounciness.
    static std::vector<std::pair<int32_t, PhysicsMaterial2DValues>> s_Materials;
    s_Materials = {{101, {0.9f, 0.1f}}, {102, {0.8f, 0.2f}}, {103, {0.7f, 0.3f}}};
    // The resolver is global, so the old one is kept and put back at the end. The checks in
    // between are EXPECT, not ASSERT: an early return would leave this resolver installed for
    // later tests.
    const PhysicsMaterial2DResolver previous = SetPhysicsMaterial2DResolver([](int32_t id, PhysicsMaterial2DValues& out) {
        for (auto& m : s_Materials)
        {
            if (m.first == id)
            {
                out = m.second;
                return true;
            }
        }
        return false;
    });
    Rigidbody2D* rb = nullptr;
    TestBoxCollider2D* box = nullptr;
    MakeDynamicBox("body", 0.0f, 0.0f, &rb, &box);
    // No material is set at any level yet, so these are the built-in defaults. The steps below add
    // sources from the lowest priority up, so each new value has to win over those already set.
    EXPECT_EQ(box->GetMaterialValues().friction, 0.4f);
    EXPECT_EQ(box->GetMaterialValues().bounciness, 0.0f);
    m_Settings->GetValues().defaultMaterial = PPtr<PhysicsMaterial2D>(103);
    EXPECT_EQ(box->GetMaterialValues().friction, 0.7f);
    rb->SetMaterial(PPtr<PhysicsMaterial2D>(102));
    // Read from the fixture with no RefreshMaterial call: setting the body's material has to
    // update existing fixtures by itself. The collider's own material is followed by an explicit
    // refresh below.
    EXPECT_EQ(box->GetFixtures()[0]->GetFriction(), 0.8f) << "the body's material reaches the fixtures";
    box->SetMaterial(PPtr<PhysicsMaterial2D>(101));
    box->RefreshMaterial();
    EXPECT_EQ(box->GetFixtures()[0]->GetRestitution(), 0.1f);
    box->SetMaterial(PPtr<PhysicsMaterial2D>(999)); // does not resolve
    // Id 999 is not in the table, so the lookup goes on to the body's material 102 (0.8) and does
    // not skip ahead to the settings' 103 (0.7).
    EXPECT_EQ(box->GetMaterialValues().friction, 0.8f);
    SetPhysicsMaterial2DResolver(previous);
}

TEST_F(Collider2DTest, ReparentingMovesFixturesToTheNewBody)
{
    Rigidbody2D *first = nullptr, *second = nullptr;
    GameObject* a = MakeDynamicBox("a", 0.0f, 0.0f, &first);
    GameObject* b = MakeDynamicBox("b", 10.0f, 0.0f, &second);
    GameObject* child = MakeObject("child");
    Attach(*child, *a);
    child->Activate();
    TestCircleCollider2D* circle = AddCollider<TestCircleCollider2D>(*child, TestCircleType);
    circle->Create(nullptr);
    ASSERT_EQ(circle->GetAttachedRigidbody(false), first);
    // Read before the move, so the later check measures a difference of one and does not depend on
    // how many fixtures the body had.
    const int fixturesOnA = first->GetBody()->GetFixtureCount();

    child->QueryTransform()->SetParent(b->QueryTransform());
    m_Manager->SyncTransforms();
    EXPECT_EQ(circle->GetAttachedRigidbody(false), second);
    EXPECT_EQ(first->GetBody()->GetFixtureCount(), fixturesOnA - 1);
    dynamic_array<Collider2D*> attached(kMemTempAlloc);
    // The two are b's own box and the circle that has just moved over.
    EXPECT_EQ(second->GetAttachedColliders(attached), 2);
    EXPECT_LT(attached[0]->GetInstanceID(), attached[1]->GetInstanceID()) << "sorted by instance id";

    // Detached from every rigid body: the ground body.
    child->QueryTransform()->SetParent(nullptr);
    // No SyncTransforms call comes before this check: after SetParent alone, the collider must
    // already report no body and hold its one fixture on the ground body.
    EXPECT_EQ(circle->GetAttachedRigidbody(false), nullptr);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    EXPECT_EQ(circle->GetFixtures()[0]->GetBody(), m_Manager->GetGroundBody());
}

TEST_F(Collider2DTest, CompositeUnitesPolygonsByNonZeroUnion)
{
    TestCompositeCollider2D* composite = Make<TestCompositeCollider2D>(TestCompositeType);
    TestPolygonsCollider2D* source = Make<TestPolygonsCollider2D>(TestPolygonsType);

    struct Case
    {
        const char* what;
        std::vector<std::vector<physics2d::b2Vec2>> polygons;
        // Number of paths in the stored result; a hole counts as a path of its own.
        size_t outlines;
        double area; // sum of signed areas (holes count negative)
    };
    // A 3 x 3 grid of unit squares without its centre. The union is an outer outline of area 9 and
    // a hole of area -1, which gives the 8.0 in the table.
    std::vector<std::vector<physics2d::b2Vec2>> ring;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            if (x != 1 || y != 1)
                ring.push_back(Square(static_cast<float>(x), static_cast<float>(y)));
    // In the first row the squares share a 0.5 x 0.5 corner, so the area is 1 + 1 - 0.25 = 1.75.
    // Squares that meet at a single vertex are expected as two outlines, not as one that pinches.
    const Case cases[] = {
        {"two unit squares overlapping by half", {Square(0.0f, 0.0f), Square(0.5f, 0.5f)}, 1, 1.75},
        {"a ring of eight squares: outer outline and one hole", ring, 2, 8.0},
        {"disjoint squares stay apart", {Square(0.0f, 0.0f), Square(5.0f, 0.0f)}, 2, 2.0},
        {"touching at one vertex", {Square(0.0f, 0.0f), Square(1.0f, 1.0f)}, 2, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<physics2d::b2Shape*> shapes(kMemTempAlloc);
        // Sized once up front because shapes keeps pointers into it; growing it inside the loop
        // would leave them dangling.
        std::vector<physics2d::b2PolygonShape> storage(c.polygons.size());
        for (size_t i = 0; i < c.polygons.size(); ++i)
        {
            storage[i].m_count = static_cast<int32_t>(c.polygons[i].size());
            for (size_t k = 0; k < c.polygons[i].size(); ++k)
                storage[i].m_vertices[k] = c.polygons[i][k];
            shapes.push_back(&storage[i]);
        }
        // The counter is compared with its value before the call, as the composite is shared by
        // all rows; each AddPolygons must regenerate exactly once.
        const int before = composite->regenerations;
        EXPECT_TRUE(composite->AddPolygons(*source, shapes));
        EXPECT_EQ(composite->regenerations, before + 1);
        const CompositeContribution* entry = composite->FindContribution(source->GetInstanceID());
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->paths.size(), c.outlines);
        double area = 0.0;
        for (const CompositePath& path : entry->paths)
            area += OutlineArea(path);
        // The sign is dropped only after summing. Taking the absolute value of each path would
        // turn the ring into 9 + 1 = 10 instead of 8.
        EXPECT_NEAR(std::fabs(area), c.area, 1e-9);
        // The rows reuse one source, so each AddPolygons has to replace the entry of the row
        // before and not append to it.
        EXPECT_EQ(composite->GetContributions().size(), 1u) << "one entry per contributor";
    }
    // Coordinates are the floats times 10000000, truncated.
    const CompositeContribution* entry = composite->FindContribution(source->GetInstanceID());
    bool found = false;
    for (const CompositePath& path : entry->paths)
        for (const CompositeIntPoint& p : path)
            found = found || (p.x == 0 && p.y == 0) || (p.x == 10000000 && p.y == 10000000);
    EXPECT_TRUE(found);
    int64_t scaled = 0;
    EXPECT_TRUE(CompositeCollider2D::ScaleCoordinate(0.12345678f, scaled));
    // The product is about 1234567.8 and becomes 1234567; rounding to nearest would give 1234568.
    EXPECT_EQ(scaled, static_cast<int64_t>(static_cast<double>(0.12345678f) * 10000000.0));
}

TEST_F(Collider2DTest, CompositeRefusesUnrepresentableCoordinatesAndKeepsOthers)
{
    TestCompositeCollider2D* composite = Make<TestCompositeCollider2D>(TestCompositeType);
    TestPolygonsCollider2D* good = Make<TestPolygonsCollider2D>(TestPolygonsType);
    TestPolygonsCollider2D* bad = Make<TestPolygonsCollider2D>(TestPolygonsType);
    physics2d::b2PolygonShape square;
    square.SetAsBox(1.0f, 1.0f);
    dynamic_array<physics2d::b2Shape*> shapes(kMemTempAlloc);
    shapes.push_back(&square);
    ASSERT_TRUE(composite->AddPolygons(*good, shapes));

    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison, so a plain range test written the wrong way round would
    // let it through. 1e30 and -1e12 are finite but scale to 1e37 and -1e19, outside 64-bit
    // integers.
    for (float value : {kNaN, std::numeric_limits<float>::infinity(), 1e30f, -1e12f})
    {
        SCOPED_TRACE(value);
        physics2d::b2PolygonShape broken = square;
        // One bad coordinate in an otherwise good square is enough to refuse the whole
        // contribution.
        broken.m_vertices[2].x = value;
        dynamic_array<physics2d::b2Shape*> list(kMemTempAlloc);
        list.push_back(&broken);
        Physics2DLogCapture log;
        EXPECT_FALSE(composite->AddPolygons(*bad, list));
        EXPECT_EQ(log.CountContaining("not finite or out of range"), 1u);
        ASSERT_NE(composite->FindContribution(bad->GetInstanceID()), nullptr);
        // After a refusal the contributor still has an entry, but with no paths, and the other
        // contributor's outline is untouched.
        EXPECT_TRUE(composite->FindContribution(bad->GetInstanceID())->paths.empty());
        EXPECT_EQ(composite->FindContribution(good->GetInstanceID())->paths.size(), 1u);
    }
    // 1e11 * 1e7 = 1e18 is inside Clipper's range and is kept.
    physics2d::b2PolygonShape huge;
    huge.SetAsBox(1e11f, 1e11f);
    dynamic_array<physics2d::b2Shape*> list(kMemTempAlloc);
    list.push_back(&huge);
    EXPECT_TRUE(composite->AddPolygons(*bad, list));
    // The same collider was refused four times above; a later valid outline fills its entry again.
    EXPECT_EQ(composite->FindContribution(bad->GetInstanceID())->paths.size(), 1u);

    composite->RemoveContribution(*bad);
    EXPECT_EQ(composite->FindContribution(bad->GetInstanceID()), nullptr);
    EXPECT_TRUE(composite->IsDirty() == false) << "regenerated";
    // From here on a removal has to leave the composite dirty, where the removal above regenerated
    // at once.
    composite->SetRegenerationSuspended(true);
    composite->RemoveContribution(*good);
    EXPECT_TRUE(composite->IsDirty()) << "suspended: marked only";
}

TEST_F(Collider2DTest, CompositePathsUnionSeveralAndCopyOne)
{
    TestCompositeCollider2D* composite = Make<TestCompositeCollider2D>(TestCompositeType);
    TestPathsCollider2D* source = Make<TestPathsCollider2D>(TestPathsType);
    // Builds a path straight from integer units, so the values below are not multiplied by the
    // scale.
    auto path = [](std::initializer_list<std::pair<int64_t, int64_t>> points) {
        CompositePath p(kMemTempAlloc);
        for (auto xy : points)
            p.push_back(CompositeIntPoint{xy.first, xy.second});
        return p;
    };
    // One path, even a degenerate self-touching one, is copied as is.
    CompositePaths one(kMemTempAlloc);
    // The second and fourth edges cross at (5, 5), so a union would have to split the path there.
    // Four points with (0, 10) still third show that it was only copied.
    one.push_back(path({{0, 0}, {10, 0}, {0, 10}, {10, 10}}));
    ASSERT_TRUE(composite->AddPaths(*source, one));
    const CompositeContribution* entry = composite->FindContribution(source->GetInstanceID());
    ASSERT_EQ(entry->paths.size(), 1u);
    EXPECT_TRUE(entry->paths[0].size() == 4 && entry->paths[0][2] == (CompositeIntPoint{0, 10}));

    // Several: even-odd union; paths under three points are dropped; a square inside a square
    // becomes a hole.
    CompositePaths several(kMemTempAlloc);
    several.push_back(path({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Wound the same way as the outer square, so a non-zero rule would fill it. Under even-odd the
    // inner area is covered twice and becomes a hole.
    several.push_back(path({{25, 25}, {75, 25}, {75, 75}, {25, 75}}));
    several.push_back(path({{500, 500}, {600, 600}}));
    ASSERT_TRUE(composite->AddPaths(*source, several));
    entry = composite->FindContribution(source->GetInstanceID());
    ASSERT_EQ(entry->paths.size(), 2u);
    double area = 0.0;
    // The points here are raw integers, so the scale that OutlineArea divides out is multiplied
    // back in: 100 * 100 less 50 * 50.
    for (const CompositePath& p : entry->paths)
        area += OutlineArea(p) * CompositeCollider2D::kScale * CompositeCollider2D::kScale;
    EXPECT_NEAR(std::fabs(area), 10000.0 - 2500.0, 1e-6);

    CompositePaths none(kMemTempAlloc);
    // An empty list is a success, not an error: it clears the contributor's paths and keeps its
    // entry.
    ASSERT_TRUE(composite->AddPaths(*source, none));
    EXPECT_TRUE(composite->FindContribution(source->GetInstanceID())->paths.empty());

    CompositePaths outOfRange(kMemTempAlloc);
    // One unit past the limit in a single path, so the range check has to run for the copied case
    // as well as for a union.
    outOfRange.push_back(path({{0, 0}, {CompositeCollider2D::kMaxCoordinate + 1, 0}, {0, 5}}));
    Physics2DLogCapture log;
    EXPECT_FALSE(composite->AddPaths(*source, outOfRange));
    EXPECT_EQ(log.CountContaining("out of range"), 1u);
}

TEST_F(Collider2DTest, CollidersOnACompositeContributeInsteadOfOwningFixtures)
{
    GameObject* go = MakeObject("composite");
    Rigidbody2D* rb = AddRigidbody(*go);
    TestCompositeCollider2D* composite = AddCollider<TestCompositeCollider2D>(*go, TestCompositeType);
    TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(*go, TestBoxType);
    box->compositeMode = Collider2D::kCompositePolygons;
    box->SetUsedByComposite(true);
    go->Activate();
    // Dropping the fixtures and attaching again makes the box choose anew between own fixtures and
    // a contribution, now with body and composite both active.
    box->DestroyFixtures();
    box->ReattachTo(rb);
    EXPECT_EQ(box->GetCompositeLink(), composite);
    EXPECT_TRUE(box->GetFixtures().empty());
    const CompositeContribution* entry = composite->FindContribution(box->GetInstanceID());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->paths.size(), 1u);
    EXPECT_NEAR(std::fabs(OutlineArea(entry->paths[0])), 1.0, 1e-6);

    // The composite's objects load in their own queue, before the other colliders.
    EXPECT_EQ(GetIntegrationQueueIndex(*composite), 12);
    EXPECT_EQ(GetIntegrationQueueIndex(*box), 13);
    EXPECT_EQ(GetIntegrationQueueIndex(*rb), 11);
}
} // namespace

namespace
{
TEST_F(Collider2DTest, CompositeMessagesMoveAColliderBetweenFixturesAndContribution)
{
    GameObject* go = MakeObject("body");
    Rigidbody2D* rb = AddRigidbody(*go);
    TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(*go, TestBoxType);
    box->compositeMode = Collider2D::kCompositePolygons;
    box->SetUsedByComposite(true);
    go->Activate();
    ASSERT_EQ(box->GetFixtures().size(), 1u) << "no composite yet: own fixtures";
    TestCompositeCollider2D* composite = AddCollider<TestCompositeCollider2D>(*go, TestCompositeType);

    // The messages are sent by hand, with the composite's pointer as payload; the same data serves
    // the added and removed messages below.
    MessageData data;
    data.pointerValue = composite;
    go->SendMessageAny(kCompositeColliderAdded, data);
    EXPECT_EQ(box->GetCompositeLink(), composite);
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_NE(composite->FindContribution(box->GetInstanceID()), nullptr);
    // The message goes to the whole object, so the composite receives its own announcement and
    // must not link to itself.
    EXPECT_EQ(composite->GetCompositeLink(), nullptr) << "a composite ignores the message";

    go->SendMessageAny(kCompositeColliderRemoved, data);
    EXPECT_EQ(box->GetCompositeLink(), nullptr);
    // The contribution must go when the fixtures come back, or the box's area would exist twice.
    EXPECT_EQ(composite->FindContribution(box->GetInstanceID()), nullptr);
    ASSERT_EQ(box->GetFixtures().size(), 1u) << "own fixtures again";
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), rb->GetBody());

    // A collider not used by the composite only follows the link.
    box->SetUsedByComposite(false);
    go->SendMessageAny(kCompositeColliderAdded, data);
    // The link and the use flag are separate: the link is recorded, while the box keeps the
    // fixture it already has.
    EXPECT_EQ(box->GetCompositeLink(), composite);
    EXPECT_EQ(box->GetFixtures().size(), 1u);
}
} // namespace
