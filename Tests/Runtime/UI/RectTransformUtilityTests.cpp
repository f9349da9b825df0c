// Rect-transform utilities: screen points in and just outside a rect (on its edge counts as in),
// and points and rectangles snapped to a pixel-perfect canvas's grid, with the canvas facts from
// queries of the test's own.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
using UI::RectTransform;

// The "canvas" is the rect transform itself; the test sets what it reports.
struct FakeCanvas
{
    // These are static because the query lambdas below capture nothing and so can read only static
    // state. Their values outlive a test, which is why SetUp sets all three again.
    static inline bool worldSpace = false;
    static inline float scale = 2.0f;
    static inline bool pixelPerfect = true;
    static RectTransformUtility::CanvasPixelQueries Queries()
    {
        RectTransformUtility::CanvasPixelQueries q;
        q.isWorldSpace = [](Object&) { return worldSpace; };
        q.rootScaleFactor = [](Object&) { return scale; };
        q.isPixelPerfect = [](Object&) { return pixelPerfect; };
        q.parentCanvas = [](Object&) -> Object* { return nullptr; };
        // The cast is valid only while callers pass a Transform as the canvas, as the tests here
        // do.
        q.transform = [](Object& canvas) -> Transform* { return static_cast<Transform*>(&canvas); };
        return q;
    }
};

// Installs the fake queries for the length of one test and then puts back the set that was there
// before, so other tests in the process keep theirs.
class RectTransformUtilityTest : public TransformTest::TransformFixture
{
protected:
    void SetUp() override
    {
        TransformFixture::SetUp();
        m_Previous = RectTransformUtility::SetCanvasPixelQueries(FakeCanvas::Queries());
        FakeCanvas::worldSpace = false;
        FakeCanvas::scale = 2.0f;
        FakeCanvas::pixelPerfect = true;
    }
    void TearDown() override
    {
        RectTransformUtility::SetCanvasPixelQueries(m_Previous);
        TransformFixture::TearDown();
    }
    RectTransform* Rect(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name, false, false);
        RectTransform* rect = Make<RectTransform>(ClassType::RectTransform);
        go->AddComponentInternal(rect);
        if (parent != nullptr)
            parent->AttachChildInternal(*rect);
        // The parent is attached first, so the hierarchy is built, and the object activated, with
        // the rect already in its place in the tree.
        BuildTransformHierarchy(*rect);
        go->Activate();
        return rect;
    }
    RectTransformUtility::CanvasPixelQueries m_Previous;
};
} // namespace

TEST_F(RectTransformUtilityTest, ScreenPointsOnEdgesCountAsInside)
{
    RectTransform* rect = Rect("panel"); // (-50, -50, 100, 100) around its position
    rect->SetLocalPosition(Vector3f(200.0f, 100.0f, 0.0f));
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // The rect covers 150 to 250 in x and 50 to 150 in y. The true rows are its centre, one edge
    // and two opposite corners; three of the false rows miss a single edge by 0.01.
    const Case cases[] = {
        {{200.0f, 100.0f}, true}, {{250.0f, 100.0f}, true}, {{150.0f, 50.0f}, true}, {{250.0f, 150.0f}, true},
        {{250.01f, 100.0f}, false}, {{200.0f, 49.99f}, false}, {{149.99f, 100.0f}, false}, {{0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rect, c.point, nullptr), c.inside) << c.point.x << "," << c.point.y;
    }
    // A null rect contains no point, not even the origin.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));
}

TEST_F(RectTransformUtilityTest, PixelSnappingOnPixelPerfectCanvases)
{
    RectTransform* canvas = Rect("canvas");
    canvas->SetPivot(Vector2f(0.0f, 0.0f)); // rect minimum (0, 0)
    struct Case
    {
        const char* what;
        bool worldSpace;
        float scale;
        bool pixelPerfect;
        float x, want;
    };
    // At scale 2 a unit is two pixels: 10.3 * 2 = 20.6 rounds to 21, and 21 / 2 = 10.5. At scale
    // 1, 10.3 rounds to 10. Each of the last three rows breaks one condition for snapping and gets
    // its point back as it was.
    const Case cases[] = {
        {"scale 2: 10.3 snaps to the half pixel", false, 2.0f, true, 10.3f, 10.5f},
        {"scale 1", false, 1.0f, true, 10.3f, 10.0f},
        {"world space: unchanged", true, 2.0f, true, 10.3f, 10.3f},
        {"scale 0: unchanged", false, 0.0f, true, 10.3f, 10.3f},
        {"not pixel perfect: unchanged", false, 2.0f, false, 10.3f, 10.3f},
    };
    for (const Case& c : cases)
    {
        FakeCanvas::worldSpace = c.worldSpace;
        FakeCanvas::scale = c.scale;
        FakeCanvas::pixelPerfect = c.pixelPerfect;
        // The rect is passed both as the point's space and as the canvas, so no offset between the
        // two enters the result.
        const Vector2f snapped = RectTransformUtility::PixelAdjustPoint(Vector2f(c.x, 4.3f), canvas, canvas);
        EXPECT_FLOAT_EQ(snapped.x, c.want) << c.what;
    }
    EXPECT_FLOAT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0), canvas, nullptr).x, 10.3f) << "no canvas";

    // A child at a fractional offset: its rectangle's edges land on the canvas's half pixels
    // (in the child's own space: -50 + 20.3 = -29.7 snaps to -29.5, so the left edge is -49.8).
    FakeCanvas::worldSpace = false;
    FakeCanvas::scale = 2.0f;
    // The last table row left this false, which would switch off snapping for the rectangle below.
    FakeCanvas::pixelPerfect = true;
    RectTransform* child = Rect("child", canvas);
    child->SetLocalPosition(Vector3f(20.3f, 30.1f, 0.0f));
    // In y, -50 + 30.1 = -19.9 snaps to -20, which is -50.1 in the child's space. The far edges
    // snap too: 70.3 goes to 70.5 and 80.1 to 80, so both sides still measure 100.
    const Rectf r = RectTransformUtility::PixelAdjustRect(child, canvas);
    EXPECT_NEAR(r.x, -49.8f, 1e-4f);
    EXPECT_NEAR(r.y, -50.1f, 1e-4f);
    EXPECT_NEAR(r.width, 100.0f, 1e-4f);
    EXPECT_NEAR(r.height, 100.0f, 1e-4f);
    // Without a rect transform the result is a rectangle of zero width.
    const Rectf none = RectTransformUtility::PixelAdjustRect(nullptr, canvas);
    EXPECT_EQ(none.width, 0.0f);
}
