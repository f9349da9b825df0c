// The rect transform utility's managed logic on real rect transforms: the camera-less screen
// ray, screen points in a rectangle's plane, mirroring and swapping layouts (with recursion), and
// its refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace RectTransformUtilityTests
{
using OndrelEngine::RectTransformUtility;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using ManagedRect = OndrelEngine::RectTransform;
using RectRef = mr::Ref<ManagedRect>;

// Each component must differ by less than 1e-4. Results such as 1 - 0.2f need not equal 0.8f bit
// for bit, so an exact comparison could fail on rounding alone.
bool Near(Vector2 a, Vector2 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f;
}

// Members are destroyed after the destructor body has run, so the harness is still alive while the
// body destroys the game objects.
class RectUtility : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly}};
    // In creation order, which puts a parent before its children, since Node takes a parent that
    // already exists.
    std::vector<GameObject*> made;

    ~RectUtility() override
    {
        // Newest first, so a child goes before its parent and no pointer is used after the
        // destruction of an object above it.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
    }
    RectRef Node(const char* name, RectRef parent = nullptr)
    {
        GameObject* go = &ObjectModelTestSupport::NewRectObject(name);
        made.push_back(go);
        RectRef managed = ObjectModelTestSupport::Wrap<ManagedRect>(*go->QueryTransform());
        // Without a parent the node stays a root.
        if (parent.ObjectStart() != nullptr)
            managed->SetParent(parent, false);
        return managed;
    }
    // Sets each layout value the tests compare except the size delta, which SwapAxes sets for
    // itself. Mind the order of the arguments: pivot and position come before the anchors.
    static void Layout(RectRef rect, Vector2 pivot, Vector2 position, Vector2 anchorMin, Vector2 anchorMax)
    {
        rect->set_anchorMin(anchorMin);
        rect->set_anchorMax(anchorMax);
        rect->set_pivot(pivot);
        rect->set_anchoredPosition(position);
    }
};

TEST_F(RectUtility, ScreenPointsWithoutACamera)
{
    // The ray starts 100 units in front of the z = 0 plane and runs along +z, so it meets an
    // unrotated rectangle at the origin in (10, 20, 0). That is why the local point below equals
    // the screen point.
    const OndrelEngine::Ray ray = RectTransformUtility::RayFromScreenPoint(nullptr, Vector2(10, 20));
    EXPECT_EQ(ray.m_Origin.x, 10.0f);
    EXPECT_EQ(ray.m_Origin.y, 20.0f);
    EXPECT_EQ(ray.m_Origin.z, -100.0f);
    EXPECT_EQ(ray.m_Direction.z, 1.0f);

    RectRef rect = Node("rect");
    // A value other than the expected one, to show that the call writes its result.
    Vector2 local(5, 5);
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(10, 20), nullptr, local));
    EXPECT_TRUE(Near(local, Vector2(10, 20)));
    Vector3 world;
    EXPECT_TRUE(RectTransformUtility::ScreenPointToWorldPointOnRectangle(rect, Vector2(10, 20), nullptr, world));
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);

    rect->set_rotation(OndrelEngine::Quaternion::Euler(0, 90, 0)); // edge-on to the ray
    // Set again so that the zeros below can only come from the failed call: it clears the output
    // as well as returning false.
    local = Vector2(5, 5);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(10, 20), nullptr, local));
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(local.y, 0.0f);

    // The outputs are cleared before the null rectangle raises, so both read zero afterwards
    // although no value was returned.
    local = Vector2(5, 5);
    world = Vector3(5, 5, 5);
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] { RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, Vector2(1, 2), nullptr, local); }),
        "NullReferenceException");
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] { RectTransformUtility::ScreenPointToWorldPointOnRectangle(nullptr, Vector2(1, 2), nullptr, world); }),
        "NullReferenceException");
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(world.z, 0.0f);
}

TEST_F(RectUtility, MirrorOnAnAxis)
{
    struct Row
    {
        bool keepPositioning;
        Vector2 pivot, position, anchorMin, anchorMax;
    };
    // Mirroring on axis 0 touches only x. The pivot becomes 1 - 0.2 = 0.8 in both rows. The full
    // mirror also negates the position, 30 to -30, and reflects the anchors with their ends
    // exchanged: the new minimum is 1 - 0.25 = 0.75 and the new maximum 1 - 0 = 1, so minimum
    // stays below maximum. Keeping the positioning leaves position and anchors as they were.
    const Row rows[] = {
        {false, Vector2(0.8f, 0.5f), Vector2(-30, 5), Vector2(0.75f, 0), Vector2(1, 1)},
        {true, Vector2(0.8f, 0.5f), Vector2(30, 5), Vector2(0, 0), Vector2(0.25f, 1)},
    };
    for (const Row& row : rows)
    {
        // A new node for each row, because mirroring changes the rectangle in place.
        RectRef rect = Node("mirrored");
        Layout(rect, Vector2(0.2f, 0.5f), Vector2(30, 5), Vector2(0, 0), Vector2(0.25f, 1));
        RectTransformUtility::MirrorLayoutOnAxis(rect, 0, row.keepPositioning, false);
        SCOPED_TRACE(row.keepPositioning ? "keep positioning" : "full");
        EXPECT_TRUE(Near(rect->get_pivot(), row.pivot));
        EXPECT_TRUE(Near(rect->get_anchoredPosition(), row.position));
        EXPECT_TRUE(Near(rect->get_anchorMin(), row.anchorMin));
        EXPECT_TRUE(Near(rect->get_anchorMax(), row.anchorMax));
    }

    RectRef rect = Node("axis 2");
    Layout(rect, Vector2(0.2f, 0.5f), Vector2(30, 5), Vector2(0, 0), Vector2(0.25f, 1));
    // A Vector2 has only components 0 and 1. The raise comes before anything is written, so the
    // pivot and position below are still the initial ones.
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] { RectTransformUtility::MirrorLayoutOnAxis(rect, 2, false, false); }), "IndexOutOfRangeException");
    EXPECT_TRUE(Near(rect->get_pivot(), Vector2(0.2f, 0.5f)));
    EXPECT_TRUE(Near(rect->get_anchoredPosition(), Vector2(30, 5)));
    RectTransformUtility::MirrorLayoutOnAxis(nullptr, 0, false, true); // nothing to do
}

TEST_F(RectUtility, RecursionReachesGrandchildrenWithoutKeepingTheirPositions)
{
    RectRef root = Node("root");
    RectRef child = Node("child", root);
    RectRef grandchild = Node("grandchild", child);
    for (RectRef rect : {root, child, grandchild})
        Layout(rect, Vector2(0.2f, 0.5f), Vector2(30, 5), Vector2(0, 0), Vector2(0.25f, 1));
    // Keeping the positioning holds for the root alone; the recursion mirrors everything below it
    // in full. The root therefore stays at x = 30 while child and grandchild move to -30.
    RectTransformUtility::MirrorLayoutOnAxis(root, 0, true, true);
    EXPECT_TRUE(Near(root->get_anchoredPosition(), Vector2(30, 5)));
    EXPECT_TRUE(Near(child->get_anchoredPosition(), Vector2(-30, 5)));
    EXPECT_TRUE(Near(grandchild->get_anchoredPosition(), Vector2(-30, 5)));
    EXPECT_TRUE(Near(grandchild->get_pivot(), Vector2(0.8f, 0.5f)));

    // With an axis out of range the first leaf raises before anything above it changes.
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] { RectTransformUtility::MirrorLayoutOnAxis(root, 5, false, true); }), "IndexOutOfRangeException");
    // Still the value from the first mirroring; a second one would have brought it back to 0.2.
    EXPECT_TRUE(Near(root->get_pivot(), Vector2(0.8f, 0.5f)));

    // Works on the mirrored state: the grandchild goes from (-30, 5) to (5, -30), while the root
    // again keeps its position.
    RectTransformUtility::SwapLayoutAxes(root, true, true);
    EXPECT_TRUE(Near(grandchild->get_anchoredPosition(), Vector2(5, -30)));
    EXPECT_TRUE(Near(root->get_anchoredPosition(), Vector2(30, 5)));
}

TEST_F(RectUtility, SwapAxes)
{
    RectRef rect = Node("swapped");
    // The two components differ in every value, so a swap that was left out would show.
    Layout(rect, Vector2(0, 1), Vector2(3, 4), Vector2(0.1f, 0.2f), Vector2(0.3f, 0.4f));
    rect->set_sizeDelta(Vector2(100, 40));
    RectTransformUtility::SwapLayoutAxes(rect, false, false);
    EXPECT_TRUE(Near(rect->get_sizeDelta(), Vector2(40, 100)));
    EXPECT_TRUE(Near(rect->get_pivot(), Vector2(1, 0)));
    EXPECT_TRUE(Near(rect->get_anchoredPosition(), Vector2(4, 3)));
    EXPECT_TRUE(Near(rect->get_anchorMin(), Vector2(0.2f, 0.1f)));
    EXPECT_TRUE(Near(rect->get_anchorMax(), Vector2(0.4f, 0.3f)));
    // The size is swapped back to (100, 40) even when the positioning is kept; the position stays
    // at (4, 3) from the first swap.
    RectTransformUtility::SwapLayoutAxes(rect, true, false);
    EXPECT_TRUE(Near(rect->get_anchoredPosition(), Vector2(4, 3)));
    EXPECT_TRUE(Near(rect->get_sizeDelta(), Vector2(100, 40)));
    EXPECT_TRUE(Near(RectTransformUtility::SwapComponents(Vector2(1, 2)), Vector2(2, 1)));
}
} // namespace RectTransformUtilityTests
