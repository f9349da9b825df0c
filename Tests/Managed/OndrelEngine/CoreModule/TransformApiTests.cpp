// The Transform and RectTransform script API through the harness: a three-level fixture
// (parenting modes, sibling moves and the messages a fixture script sees, child bounds, rotation
// normalisation, enumeration while the child list changes) and a rectangle table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/TransformFixture/TransformFixture.h"

namespace
{
using ObjectModelTestSupport::Text;
using ObjectModelTestSupport::ThrownClass;
using ObjectModelTestSupport::ThrownMessage;
using ObjectModelTestSupport::Wrap;
using OndrelEngine::Quaternion;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using ManagedRect = OndrelEngine::Rect;
using ManagedRectTransform = OndrelEngine::RectTransform;
using ManagedTransform = OndrelEngine::Transform;
using TransformRef = mr::Ref<ManagedTransform>;
using RectRef = mr::Ref<ManagedRectTransform>;

// The tolerance is absolute and applies to each component on its own, so a point off by 1e-5 on
// three axes still passes. A NaN component fails the comparison and the function returns false.
bool Near(Vector3 a, Vector3 b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Each test gets its own harness and builds its hierarchy with Node and RectNode. Both attach a
// listener, so a test can read the messages its calls caused through Events().
class TransformApi : public ::testing::Test
{
protected:
    // As a member of the fixture, the harness exists before a test's body and is destroyed after
    // TearDown, which still needs it to destroy the rect roots.
    ScriptHarness::Harness harness{{TransformFixture::kAssembly}};

    // A harness game object at a local position, under parent (when given), with a listener.
    TransformRef Node(const char* name, TransformRef parent, Vector3 localPosition)
    {
        GameObject& gameObject = harness.NewGameObject(name);
        // The listener goes on before the node is parented, so building a fixture can leave
        // messages behind. Tests that check messages call Events() first to drop them.
        harness.AddScript<TransformFixture::HierarchyListener>(gameObject);
        TransformRef transform = Wrap<ManagedTransform>(*gameObject.QueryTransform());
        // A null parent leaves the node a root. Otherwise the parent is set with the local values
        // kept.
        if (parent.ObjectStart() != nullptr)
            transform->SetParent(parent, false);
        // The position is set after parenting, so it counts in the parent's space: (1, 0, 0) under
        // a node at (10, 0, 0) stands at (11, 0, 0) in the world.
        transform->set_localPosition(localPosition);
        return transform;
    }

    // A game object whose transform is a RectTransform, under parent (when given), with a listener.
    RectRef RectNode(const char* name, TransformRef parent)
    {
        ::GameObject* gameObject =
            static_cast<::GameObject*>(::Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        ::Object* rect = ::Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        // The rect transform is attached before Activate and before the listener script, so the
        // game object already has its transform when those two run.
        gameObject->AddComponentInternal(static_cast<::Component*>(rect));
        gameObject->Activate();
        harness.AddScript<TransformFixture::HierarchyListener>(*gameObject);
        RectRef wrapper = Wrap<ManagedRectTransform>(*rect);
        // Only a node created without a parent is noted for TearDown. The instance id is kept
        // rather than a pointer, because the test may destroy the object first.
        if (parent.ObjectStart() != nullptr)
            wrapper->SetParent(parent, false);
        else
            m_RectRoots.push_back(gameObject->GetInstanceID());
        return wrapper;
    }

    void TearDown() override
    {
        for (int32_t id : m_RectRoots)
        {
            // The id of an object that is already gone gives null, and the loop skips it.
            if (Object* object = Object::IDToPointer(id))
                OndrelEngine::Object::DestroyImmediate(Wrap<OndrelEngine::Object>(*object));
        }
    }

    // Taking the events also empties the list, so a second call shows just what happened since the
    // first. The sibling test relies on this when it expects one message after each move.
    std::vector<std::string> Events() { return harness.TakeEvents(); }
    size_t Logged(const std::string& text) { return harness.Log().Count(text); }

    std::vector<int32_t> m_RectRoots;
};

// ---- parenting ----

TEST_F(TransformApi, SetParentKeepsLocalValuesOrTheWorldPose)
{
    for (bool worldPositionStays : {false, true})
    {
        // Both passes run in the same harness, so the second one creates nodes with the same names
        // again. The checks compare references, never names, and are not confused by that.
        SCOPED_TRACE(worldPositionStays);
        TransformRef first = Node("first", nullptr, Vector3(10, 0, 0));
        TransformRef second = Node("second", nullptr, Vector3(0, 5, 0));
        TransformRef child = Node("child", first, Vector3(1, 0, 0));
        EXPECT_TRUE(Near(child->get_position(), Vector3(11, 0, 0)));
        child->SetParent(second, worldPositionStays);
        EXPECT_EQ(child->get_parent().ObjectStart(), second.ObjectStart());
        // Keeping the local (1, 0, 0) under second at (0, 5, 0) gives (1, 5, 0). Keeping the world
        // pose leaves the child at (11, 0, 0), where it stood under first.
        const Vector3 expected = worldPositionStays ? Vector3(11, 0, 0) : Vector3(1, 5, 0);
        EXPECT_TRUE(Near(child->get_position(), expected)) << Text(child->get_position());
    }

    // The parent setter keeps the world pose; null makes a root.
    TransformRef a = Node("a", nullptr, Vector3(3, 0, 0));
    TransformRef b = Node("b", nullptr, Vector3(0, 0, 0));
    b->set_parent(a);
    EXPECT_TRUE(Near(b->get_position(), Vector3(0, 0, 0)));
    // With a at x = 3 and b still at the world origin, b's local x has to be 0 - 3 = -3.
    EXPECT_TRUE(Near(b->get_localPosition(), Vector3(-3, 0, 0)));
    b->set_parent(nullptr);
    EXPECT_EQ(b->get_parent().ObjectStart(), nullptr);
    EXPECT_TRUE(Near(b->get_position(), Vector3(0, 0, 0)));
    // The one-argument form keeps the world pose as the setter does. Had it kept the local values,
    // b would now stand at (3, 0, 0).
    b->SetParent(a);
    EXPECT_TRUE(Near(b->get_position(), Vector3(0, 0, 0)));
}

TEST_F(TransformApi, RefusedAndNullParents)
{
    TransformRef root = Node("root", nullptr, Vector3(0, 0, 0));
    TransformRef child = Node("child", root, Vector3(1, 0, 0));
    TransformRef grandchild = Node("grandchild", child, Vector3(0, 1, 0));
    // Events and log are emptied here, so that the two emptiness checks below speak of the refused
    // calls and not of the set-up.
    Events();
    harness.Log().Clear();

    // A descendant as parent changes nothing, silently.
    root->SetParent(grandchild, true);
    child->set_parent(grandchild);
    EXPECT_EQ(root->get_parent().ObjectStart(), nullptr);
    EXPECT_EQ(child->get_parent().ObjectStart(), root.ObjectStart());
    EXPECT_TRUE(harness.Log().Entries().empty());
    EXPECT_TRUE(Events().empty());

    // A destroyed new parent counts as null.
    TransformRef doomed = Node("doomed", nullptr, Vector3(0, 0, 0));
    // DestroyImmediate takes effect before the next line. The variable doomed still refers to its
    // managed wrapper, so it is a destroyed object here and not a null reference.
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(doomed->get_gameObject()));
    grandchild->SetParent(doomed, true);
    EXPECT_EQ(grandchild->get_parent().ObjectStart(), nullptr);
    // The grandchild becomes a root with its world pose kept: the root's (0, 0, 0), the child's
    // (1, 0, 0) and its own (0, 1, 0) add up to (1, 1, 0).
    EXPECT_TRUE(Near(grandchild->get_position(), Vector3(1, 1, 0)));

    // Null or destroyed `this` and IsChildOf arguments: NullReferenceException, empty message.
    EXPECT_EQ(ThrownMessage([&] { doomed->get_position(); }), "NullReferenceException: ");
    // The compared text is the class name, a colon, a space and the message. An empty message
    // therefore leaves the trailing space in the expected string.
    EXPECT_EQ(ThrownMessage([&] { doomed->SetAsLastSibling(); }), "NullReferenceException: ");
    EXPECT_EQ(ThrownMessage([&] { root->IsChildOf(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(ThrownMessage([&] { root->IsChildOf(doomed); }), "NullReferenceException: ");

    // A transform counts as a child of itself, and the relation runs upwards only: child is below
    // root, but root is not below child.
    EXPECT_TRUE(child->IsChildOf(child));
    EXPECT_TRUE(child->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(child));
}

TEST_F(TransformApi, SiblingMovesAndTheirMessages)
{
    TransformRef parent = Node("parent", nullptr, Vector3(0, 0, 0));
    TransformRef a = Node("a", parent, Vector3(0, 0, 0));
    TransformRef b = Node("b", parent, Vector3(0, 0, 0));
    TransformRef c = Node("c", parent, Vector3(0, 0, 0));
    TransformRef d = Node("d", parent, Vector3(0, 0, 0));
    // Building the five nodes has already sent messages. They are dropped so that the exact
    // comparisons below start from an empty list.
    Events();

    // A root has sibling index 0 here, and moving it among its siblings sends nothing, since there
    // is no parent to tell.
    EXPECT_EQ(parent->GetSiblingIndex(), 0);
    parent->SetAsFirstSibling();
    parent->SetAsLastSibling();
    EXPECT_TRUE(Events().empty());

    a->SetAsFirstSibling(); // already first: nothing
    EXPECT_TRUE(Events().empty());
    d->SetAsLastSibling(); // already last: still told
    EXPECT_EQ(Events(), std::vector<std::string>{"OnTransformChildrenChanged(parent)"});
    a->SetAsLastSibling(); // three siblings before it
    // The order is now b, c, d, a, which puts a at index 3.
    EXPECT_EQ(a->GetSiblingIndex(), 3);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnTransformChildrenChanged(parent)"});
    // This turns b, c, d, a into c, b, d, a. The three checks that follow read that order from
    // both ends and from b's own index.
    c->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0).ObjectStart(), c.ObjectStart());
    EXPECT_EQ(parent->GetChild(3).ObjectStart(), a.ObjectStart());
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    // The message from moving c is dropped without a check.
    Events();

    EXPECT_EQ(parent->get_childCount(), 4);
    // Valid indices run from 0 to childCount - 1. With four children both -1 and 4 are refused,
    // and a, which has no children, refuses even 0.
    EXPECT_EQ(ThrownMessage([&] { parent->GetChild(-1); }), "OndrelException: Transform child out of bounds");
    EXPECT_EQ(ThrownMessage([&] { parent->GetChild(4); }), "OndrelException: Transform child out of bounds");
    EXPECT_EQ(ThrownMessage([&] { a->GetChild(0); }), "OndrelException: Transform child out of bounds");

    // Re-parenting tells the child and both parents.
    TransformRef other = Node("other", nullptr, Vector3(0, 0, 0));
    Events();
    b->SetParent(other);
    const std::vector<std::string> events = Events();
    // The three messages are looked up one by one, so the test fixes neither their order nor what
    // else is sent with them.
    EXPECT_NE(std::find(events.begin(), events.end(), "OnTransformParentChanged(b)"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "OnTransformChildrenChanged(parent)"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "OnTransformChildrenChanged(other)"), events.end());
}

TEST_F(TransformApi, EnumerationRereadsTheChildList)
{
    TransformRef parent = Node("parent", nullptr, Vector3(0, 0, 0));
    // An enumerator over a parent without children is valid, and its first MoveNext already
    // returns false.
    mr::Ref<System::Collections::IEnumerator> empty = parent->GetEnumerator();
    EXPECT_FALSE(empty->MoveNext());

    TransformRef a = Node("a", parent, Vector3(0, 0, 0));
    TransformRef b = Node("b", parent, Vector3(0, 0, 0));
    TransformRef c = Node("c", parent, Vector3(0, 0, 0));
    mr::Ref<System::Collections::IEnumerator> walk = parent->GetEnumerator();
    std::vector<mr::Object*> seen;
    while (walk->MoveNext())
    {
        seen.push_back(walk->get_Current().ObjectStart());
        // The walk keeps an index and no copy of the list. After a is taken from index 0 the list
        // is b, c, so index 1 gives c, and index 2 is past the end.
        if (seen.size() == 1)
            a->SetParent(nullptr); // removed before the current index: the rest shift down
    }
    // a, then (after the shift) c: b moved into index 0, which the walk had passed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], a.ObjectStart());
    EXPECT_EQ(seen[1], c.ObjectStart());

    // Reset puts the walk back before index 0. As a has left the parent, the first child found is
    // now b.
    walk->Reset();
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->get_Current().ObjectStart(), b.ObjectStart());

    // Building an enumerator on a null transform succeeds, and the exception comes from MoveNext.
    // Cutting the text to 22 characters leaves exactly the class name, so the message is not
    // compared.
    mr::Ref<ManagedTransform::Enumerator> orphan = mr::New<ManagedTransform::Enumerator>(TransformRef());
    EXPECT_EQ(ThrownMessage([&] { orphan->MoveNext(); }).substr(0, 22), "NullReferenceException");
}

// ---- rotations and spaces ----

TEST_F(TransformApi, RotationsAreNormalisedAndRotateAroundFollowsItsSteps)
{
    TransformRef t = Node("t", nullptr, Vector3(1, 0, 0));
    struct Case
    {
        // The value handed to the setter, and below it the value the getter must return.
        Quaternion in;
        Quaternion stored;
    };
    // A rotation is divided by its length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
    // A zero quaternion has no direction to keep and becomes the identity.
    const Case cases[] = {
        {Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 1)},
        {Quaternion(0, 0, 0, 2), Quaternion(0, 0, 0, 1)},
        {Quaternion(0, 3, 0, 4), Quaternion(0, 0.6f, 0, 0.8f)},
    };
    for (const Case& c : cases)
    {
        t->set_localRotation(c.in);
        const Quaternion stored = t->get_localRotation();
        // Comparing y and w is enough to tell the cases apart, since x and z are 0 in all three
        // inputs.
        EXPECT_NEAR(stored.y, c.stored.y, 1e-6f);
        EXPECT_NEAR(stored.w, c.stored.w, 1e-6f);
    }
    // The last case left a rotation about y. It goes back to the identity, because the
    // RotateAround checks expect that as their starting point.
    t->set_localRotation(Quaternion(0, 0, 0, 1));

    // A zero axis changes nothing.
    t->RotateAround(Vector3(0, 0, 0), Vector3(0, 0, 0), 90.0f);
    EXPECT_TRUE(t->get_position().Equals(mr::Box(Vector3(1, 0, 0))));
    EXPECT_TRUE(t->get_rotation().Equals(mr::Box(Quaternion(0, 0, 0, 1))));

    // 90 degrees about +y through the origin: (1, 0, 0) goes to (0, 0, -1), and forward to +x.
    t->RotateAround(Vector3(0, 0, 0), Vector3(0, 2, 0), 90.0f);
    // The axis passed is (0, 2, 0), twice unit length, and the result is still a plain quarter
    // turn, so just the axis's direction matters.
    EXPECT_TRUE(Near(t->get_position(), Vector3(0, 0, -1))) << Text(t->get_position());
    EXPECT_TRUE(Near(t->get_forward(), Vector3(1, 0, 0))) << Text(t->get_forward());
    EXPECT_TRUE(Near(t->get_forward(), t->TransformDirection(Vector3(0, 0, 1))));
    // The angles are in degrees, and neighbouring floats near 90 are about 7.6e-6 apart. The
    // default tolerance of 1e-5 would leave hardly more than one step, hence the wider 1e-3.
    EXPECT_TRUE(Near(t->get_localEulerAngles(), Vector3(0, 90, 0), 1e-3f));
    // Setting the angles replaces the earlier turn about y instead of adding to it. A quarter turn
    // about z takes +x to +y and +y to -x.
    t->set_localEulerAngles(Vector3(0, 0, 90));
    EXPECT_TRUE(Near(t->get_right(), Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(t->get_up(), Vector3(-1, 0, 0)));
}

TEST_F(TransformApi, SpacesMatricesAndTranslation)
{
    TransformRef root = Node("root", nullptr, Vector3(10, 0, 0));
    root->set_localScale(Vector3(2, 2, 2));
    root->set_localRotation(Quaternion::AngleAxis(90, Vector3(0, 0, 1)));
    TransformRef child = Node("child", root, Vector3(1, 0, 0));

    // The local (1, 0, 0) is scaled by the root's 2 to (2, 0, 0), turned about z to (0, 2, 0),
    // then moved by (10, 0, 0) to (10, 2, 0).
    EXPECT_TRUE(Near(child->get_position(), Vector3(10, 2, 0)));
    EXPECT_TRUE(Near(root->TransformPoint(Vector3(1, 0, 0)), Vector3(10, 2, 0)));
    EXPECT_TRUE(Near(root->InverseTransformPoint(Vector3(10, 2, 0)), Vector3(1, 0, 0)));
    // A direction is turned but not scaled, so the result has length 1. With the root's scale it
    // would be (0, 2, 0).
    EXPECT_TRUE(Near(root->TransformDirection(Vector3(1, 0, 0)), Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(root->InverseTransformDirection(Vector3(0, 1, 0)), Vector3(1, 0, 0)));
    // The child's own origin goes through its matrix to its world position, and the inverse matrix
    // brings that point back to zero.
    EXPECT_TRUE(Near(child->get_localToWorldMatrix().MultiplyPoint(Vector3(0, 0, 0)), Vector3(10, 2, 0)));
    EXPECT_TRUE(Near(child->get_worldToLocalMatrix().MultiplyPoint(Vector3(10, 2, 0)), Vector3(0, 0, 0)));
    // The root's scale of 2 does not show in the child's local scale, which stays at 1.
    EXPECT_TRUE(child->get_localScale().Equals(mr::Box(Vector3(1, 1, 1))));

    child->Translate(Vector3(1, 0, 0)); // in its own space: along the parent's rotated x (+y), unscaled
    // The step is one world unit, from y = 2 to y = 3. Taken in the parent's scaled space it would
    // have ended at y = 4.
    EXPECT_TRUE(Near(child->get_position(), Vector3(10, 3, 0))) << Text(child->get_position());
    child->Translate(Vector3(1, 0, 0), OndrelEngine::Space::World);
    EXPECT_TRUE(Near(child->get_position(), Vector3(11, 3, 0)));
    // The world setters have to undo the root's offset, turn and scale to find the local values,
    // so reading the world values back checks that conversion.
    child->set_position(Vector3(0, 0, 0));
    EXPECT_TRUE(Near(child->get_position(), Vector3(0, 0, 0)));
    child->set_rotation(Quaternion(0, 0, 0, 1));
    // For a unit quaternion, w = 1 leaves nothing for x, y and z, so this one component proves the
    // identity.
    EXPECT_NEAR(child->get_rotation().w, 1.0f, 1e-6f);
}

// The one-call read gives, bit for bit, what the two properties give: on a root, under a rotated
// parent with a non-uniform scale, and under a negative scale that flips the rotation's signs.
TEST_F(TransformApi, PositionAndRotationInOneReadMatchTheProperties)
{
    TransformRef root = Node("root", nullptr, Vector3(10, -2, 0.3f));
    root->set_localRotation(Quaternion::Euler(17, 33, -71));
    root->set_localScale(Vector3(2, 0.5f, 3));
    TransformRef mid = Node("mid", root, Vector3(1, 2, 3));
    mid->set_localRotation(Quaternion::Euler(-40, 5, 90));
    mid->set_localScale(Vector3(-1, 1.5f, 0.25f));
    TransformRef leaf = Node("leaf", mid, Vector3(0.7f, -0.1f, 4));
    leaf->set_localRotation(Quaternion::Euler(0, 200, 13));
    for (const TransformRef& node : {root, mid, leaf})
    {
        // Both outputs start with values that no node here has. If the call left one of them
        // unwritten, the comparison below would fail instead of passing by luck.
        Vector3 position(99, 99, 99);
        Quaternion rotation(9, 9, 9, 9);
        node->GetPositionAndRotation(position, rotation);
        const Vector3 expectedPosition = node->get_position();
        const Quaternion expectedRotation = node->get_rotation();
        // memcmp compares the bits, so it also separates 0 from -0 and allows no rounding
        // difference between the two ways of reading.
        EXPECT_EQ(std::memcmp(&position, &expectedPosition, sizeof(Vector3)), 0) << Text(position) << " against " << Text(expectedPosition);
        EXPECT_EQ(std::memcmp(&rotation, &expectedRotation, sizeof(Quaternion)), 0);
    }
    TransformRef doomed = Node("doomed", nullptr, Vector3(0, 0, 0));
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(doomed->get_gameObject()));
    Vector3 position;
    Quaternion rotation;
    EXPECT_EQ(ThrownMessage([&] { doomed->GetPositionAndRotation(position, rotation); }), "NullReferenceException: ");
}

// ---- RectTransform ----

TEST_F(TransformApi, RectangleValues)
{
    TransformRef plain = Node("plain", nullptr, Vector3(0, 0, 0));
    RectRef lone = RectNode("lone", plain);
    lone->set_sizeDelta(Vector2(100, 50));
    // With no parent rectangle the size is sizeDelta itself, and the pivot in the middle puts the
    // lower corner at minus half the size: (-50, -25).
    EXPECT_TRUE(lone->get_rect() == ManagedRect(-50, -25, 100, 50));

    RectRef parent = RectNode("parent", nullptr);
    parent->set_sizeDelta(Vector2(200, 100));
    RectRef stretched = RectNode("stretched", parent);
    stretched->set_anchorMin(Vector2(0, 0));
    stretched->set_anchorMax(Vector2(1, 1));
    stretched->set_sizeDelta(Vector2(-20, -20));
    // The anchors span the whole parent, so the size is the parent's plus sizeDelta: 200 - 20 =
    // 180 and 100 - 20 = 80.
    EXPECT_TRUE(stretched->get_rect().get_size().Equals(mr::Box(Vector2(180, 80))));

    // Offsets move one edge and keep the other.
    stretched->set_offsetMin(Vector2(5, 5));
    EXPECT_TRUE(stretched->get_offsetMin().Equals(mr::Box(Vector2(5, 5))));
    // Before the call the offsets were (10, 10) and (-10, -10), half of the 20 taken off on each
    // side. Setting the minimum leaves the maximum at (-10, -10).
    EXPECT_TRUE(stretched->get_offsetMax().Equals(mr::Box(Vector2(-10, -10))));
    stretched->set_offsetMax(Vector2(-5, -15));
    // sizeDelta is offsetMax minus offsetMin: (-5 - 5, -15 - 5) = (-10, -20). Added to the
    // parent's 200 by 100, that gives 190 by 80.
    EXPECT_TRUE(stretched->get_rect().get_size().Equals(mr::Box(Vector2(190, 80))));
    EXPECT_TRUE(stretched->get_offsetMin().Equals(mr::Box(Vector2(5, 5))));

    RectRef edge = RectNode("edge", parent);
    // Both y anchors go to the parent's top edge. The centre pivot then lies the inset plus half
    // the size below it: -(10 + 30 / 2) = -25.
    edge->SetInsetAndSizeFromParentEdge(ManagedRectTransform::Edge::Top, 10, 30);
    EXPECT_EQ(edge->get_anchorMin().y, 1.0f);
    EXPECT_EQ(edge->get_anchorMax().y, 1.0f);
    EXPECT_EQ(edge->get_sizeDelta().y, 30.0f);
    EXPECT_EQ(edge->get_anchoredPosition().y, -25.0f);
    // From the left edge the offset is positive: 4 + 20 / 2 = 14, with the x anchors at 0.
    edge->SetInsetAndSizeFromParentEdge(ManagedRectTransform::Edge::Left, 4, 20);
    EXPECT_EQ(edge->get_anchorMax().x, 0.0f);
    EXPECT_EQ(edge->get_anchoredPosition().x, 14.0f);

    RectRef sized = RectNode("sized", parent);
    sized->set_anchorMin(Vector2(0, 0.5f));
    sized->set_anchorMax(Vector2(1, 0.5f));
    sized->SetSizeWithCurrentAnchors(ManagedRectTransform::Axis::Horizontal, 50);
    // In x the anchors span the parent's full 200, so a width of 50 needs 50 - 200 = -150. In y
    // they coincide, so sizeDelta is the wanted 50 itself.
    EXPECT_EQ(sized->get_sizeDelta().x, -150.0f);
    sized->SetSizeWithCurrentAnchors(ManagedRectTransform::Axis::Vertical, 50);
    EXPECT_EQ(sized->get_sizeDelta().y, 50.0f);
    // The axis ends up as a Vector2 index. A value past the two components raises that type's
    // exception and is not ignored.
    EXPECT_EQ(ThrownMessage([&] { sized->SetSizeWithCurrentAnchors(static_cast<ManagedRectTransform::Axis>(2), 50); }),
        "IndexOutOfRangeException: Invalid Vector2 index!");
    // Under a plain Transform the parent size is (0, 0).
    lone->SetSizeWithCurrentAnchors(ManagedRectTransform::Axis::Horizontal, 70);
    EXPECT_EQ(lone->get_sizeDelta().x, 70.0f);
}

TEST_F(TransformApi, OneUlpSetSendsNoDimensionsMessage)
{
    RectRef parent = RectNode("parent", nullptr);
    RectRef child = RectNode("child", parent);
    child->set_anchoredPosition(Vector2(10, 20));
    Events();
    const Vector3 before = child->get_localPosition();
    // The next float above 10 is about 9.5e-7 larger. So small a change sends no message and does
    // not move the local position either.
    child->set_anchoredPosition(Vector2(std::nextafter(10.0f, 11.0f), 20));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(child->get_localPosition().Equals(mr::Box(before)));
    child->set_sizeDelta(Vector2(120, 100));
    // A real size change sends exactly one message, for the child. The parent has a listener too,
    // and it reports nothing.
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRectTransformDimensionsChange(child)"});
}

TEST_F(TransformApi, CornersAndShortArrays)
{
    RectRef parent = RectNode("parent", nullptr);
    parent->set_sizeDelta(Vector2(40, 20));
    mr::Array<Vector3> corners = mr::Array<Vector3>::New(4);
    parent->GetLocalCorners(corners);
    // A 40 by 20 rectangle around a centred pivot reaches 20 in x and 10 in y. The order is bottom
    // left, top left, top right, bottom right.
    EXPECT_TRUE(corners[0].Equals(mr::Box(Vector3(-20, -10, 0))));
    EXPECT_TRUE(corners[1].Equals(mr::Box(Vector3(-20, 10, 0))));
    EXPECT_TRUE(corners[2].Equals(mr::Box(Vector3(20, 10, 0))));
    EXPECT_TRUE(corners[3].Equals(mr::Box(Vector3(20, -10, 0))));
    mr::Array<Vector3> world = mr::Array<Vector3>::New(4);
    parent->GetWorldCorners(world);
    // The parent is an unturned root at the origin, so local and world corners agree until it is
    // moved by 5 in x, when -20 becomes -15.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(world[i].Equals(mr::Box(corners[i]))) << i;
    parent->set_localPosition(Vector3(5, 0, 0));
    parent->GetWorldCorners(world);
    EXPECT_TRUE(world[0].Equals(mr::Box(Vector3(-15, -10, 0))));

    mr::Array<Vector3> shortArray = mr::Array<Vector3>::New(3);
    // The marker value shows that a short array is left alone. Three elements could have held the
    // first corners, but nothing is written.
    shortArray[0] = Vector3(7, 7, 7);
    parent->GetLocalCorners(shortArray);
    parent->GetWorldCorners(shortArray);
    parent->GetWorldCorners(mr::Array<Vector3>());
    EXPECT_TRUE(shortArray[0].Equals(mr::Box(Vector3(7, 7, 7))));
    // GetLocalCorners got one bad array and GetWorldCorners two, the short one and the null one,
    // so the counts are 1 and 2.
    EXPECT_EQ(Logged("Calling GetLocalCorners with an array that is null or has less than 4 elements."), 1u);
    EXPECT_EQ(Logged("Calling GetWorldCorners with an array that is null or has less than 4 elements."), 2u);

    // The parent setter warns for a rect transform and still re-parents; SetParent does not warn,
    // and neither does the setter of a plain transform.
    const std::string warning = "Setting the parent of a RectTransform through the parent property";
    RectRef child = RectNode("child", nullptr);
    child->set_parent(parent);
    EXPECT_EQ(child->get_parent().ObjectStart(), parent.ObjectStart());
    child->SetParent(nullptr, false);
    TransformRef plain = Node("plain", nullptr, Vector3(0, 0, 0));
    plain->set_parent(parent);
    // Three re-parentings ran since the text was defined, and just the property set on the rect
    // transform counts. A warning from each would make this 3.
    EXPECT_EQ(Logged(warning), 1u);
}

TEST_F(TransformApi, ReapplyDrivenPropertiesEvent)
{
    using Handler = ManagedRectTransform::ReapplyDrivenProperties;
    RectRef rect = RectNode("driven", nullptr);
    int calls = 0;
    mr::Object* seen = nullptr;
    // The lambda holds calls and seen by reference, so both registrations have to be removed
    // before these locals go out of scope.
    mr::Ref<Handler> handler = mr::New<Handler>(mr::FromLambda([&](RectRef driven) {
        ++calls;
        seen = driven.ObjectStart();
    }));
    ManagedRectTransform::add_reapplyDrivenProperties(handler);
    // The same delegate is added twice on purpose: the chain keeps duplicates, and one send then
    // runs it twice.
    ManagedRectTransform::add_reapplyDrivenProperties(handler);

    // The engine reaches the chain by name.
    static_cast<UI::RectTransform*>(ObjectModelTestSupport::NativeOf(rect))->SendReapplyDrivenProperties();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, rect.ObjectStart());
    // One removal takes out one registration. The next send raises the count from 2 to 3, and
    // after the second removal a send on the empty event does nothing.
    ManagedRectTransform::remove_reapplyDrivenProperties(handler);
    ManagedRectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(calls, 3);
    ManagedRectTransform::remove_reapplyDrivenProperties(handler);
    ManagedRectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(calls, 3);

    // A delegate of another type: the combination is not the event's type.
    using Other = System::Action<RectRef>;
    // Other takes the same argument as Handler but is a different delegate type, and matching
    // signatures are not enough for the event.
    mr::Ref<Other> other = mr::New<Other>(mr::FromLambda([](RectRef) {}));
    EXPECT_EQ(ThrownClass([&] { ManagedRectTransform::add_reapplyDrivenProperties(mr::Ref<Handler>::FromObject(other.ObjectStart())); }),
        "InvalidCastException");
    calls = 0;
    // After the refused add, a send must neither throw nor reach the handler removed earlier.
    ManagedRectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(calls, 0);
}
} // namespace
