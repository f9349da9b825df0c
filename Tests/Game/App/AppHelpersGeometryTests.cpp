// The interaction geometry of AppHelpers: attach positions by axis mode on anchors, pieces and
// points; the pointer projected onto an anchor's plane (a tilted camera, a grazing ray, a screen
// point that is no number); the alignment of pieces and what AsPiece accepts.
#include <cmath>

#include "Game/App/AppHelpers.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::AppHelpers;
using GameFixture::FixedAnchor;
using OndrelEngine::Quaternion;

class AppHelpersGeometryTest : public WalkerTest
{
protected:
    mr::Ref<FixedAnchor> Anchor(Vector3 base, Vector3 normal, Vector3 axis, int32_t mode)
    {
        mr::Ref<FixedAnchor> anchor = mr::New<FixedAnchor>();
        anchor->basePoint = base;
        anchor->normal = normal;
        anchor->axis = axis;
        anchor->axisMode = mode;
        return anchor;
    }
    static void ExpectNear(Vector3 actual, Vector3 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 5e-4f);
        EXPECT_NEAR(actual.y, expected.y, 5e-4f);
        EXPECT_NEAR(actual.z, expected.z, 5e-4f);
    }
};

TEST_F(AppHelpersGeometryTest, AttachPositionByAxisMode)
{
    walker = MakeWalker(nullptr);
    const Vector3 base(1, 2, 3);
    const Vector3 n(0, 0, -1), x(1, 0, 0);
    ExpectNear(AppHelpers::GetAttachPosition(Anchor(base, n, Vector3(0, 1, 0), 2), walker), Vector3(1, 2.05f, 3));
    ExpectNear(AppHelpers::GetAttachPosition(Anchor(base, n, x, 1), walker), Vector3(1, 2, 2.75f)); // not a piece: no step along the axis
    for (int32_t mode : {0, 3, -1})
        ExpectNear(AppHelpers::GetAttachPosition(Anchor(base, n, x, mode), walker), base);
    // A piece of axis mode 1 (normal = up, axis = forward) steps back half a unit along its axis;
    // its point does not.
    BuiltPiece piece = MakePiece("Piece", Vector3(1, 1, 1), {Vector3(0.5f, 0, 0)}, true);
    piece.piece->axisMode = 1;
    ExpectNear(AppHelpers::GetAttachPosition(mr::Ref<Brelloq::IWalkerAnchor>(piece.piece), walker), Vector3(1, 1.25f, 0.5f));
    ExpectNear(AppHelpers::GetAttachPosition(mr::Ref<Brelloq::IWalkerAnchor>(piece.points[0]), walker), Vector3(1.5f, 1.25f, 1));
    // The local form is in the anchor's frame.
    mr::Ref<FixedAnchor> framed = Anchor(base, n, x, 0);
    framed->frame = Object("Frame", nullptr, Vector3(1, 1, 1));
    ExpectNear(AppHelpers::GetLocalAttachPosition(framed, walker), Vector3(0, 1, 2));
}

TEST_F(AppHelpersGeometryTest, PointerProjection)
{
    walker = MakeWalker(nullptr);
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    // Looking along +z at a floor (normal up): the ray grazes it, the local attach position.
    mr::Ref<FixedAnchor> floor = Anchor(Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(1, 0, 0), 0);
    ExpectNear(AppHelpers::ProjectPointer(floor, walker, Vector3(500, 750, 0)), Vector3(1, 2, 3));
    ExpectNear(AppHelpers::ProjectPointer(floor, walker, Vector3(std::nanf(""), 0, 0)), Vector3(1, 2, 3));
    // Tilted down 45 degrees (orthographic, size 5 on a 1000-pixel screen): the pixel 250 above
    // the centre starts 2.5 units up the camera's up (0, c, c), c = 1/sqrt 2, and runs along
    // (0, -c, c); it meets the floor y = 0 at z = -10 + 5c, whatever the near plane.
    camera->get_transform()->set_rotation(Quaternion::Euler(45, 0, 0));
    mr::Ref<FixedAnchor> ground = Anchor(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), 0);
    ground->frame = Object("GroundFrame", nullptr, Vector3(0, 0, -6));
    ExpectNear(AppHelpers::ProjectPointer(ground, walker, Vector3(500, 750, 0)), Vector3(0, 0, -4.0f + 5.0f / std::sqrt(2.0f)));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(AppHelpersGeometryTest, AlignmentAndPieces)
{
    MakeLine();
    EXPECT_EQ(AppHelpers::GetAlignment(mr::Ref<mr::Object>(a.piece), mr::Ref<mr::Object>(c.piece)), 1.337f);
    EXPECT_EQ(AppHelpers::AsPiece(mr::Ref<mr::Object>(b.points[0])), b.piece);
    EXPECT_EQ(AppHelpers::AsPiece(mr::Ref<mr::Object>(b.piece)), b.piece);
    // Linked, aligned along x: the link's signed angle (0 for parallel axes).
    EXPECT_EQ(AppHelpers::GetAlignment(mr::Ref<mr::Object>(a.points[1]), mr::Ref<mr::Object>(b.piece)), 0.0f);
    // Neither a piece nor a point: null with one error, and the unlinked marker.
    harness.Log().Clear();
    mr::Ref<mr::Object> neither = mr::Ref<mr::Object>(flow);
    EXPECT_EQ(AppHelpers::AsPiece(neither), nullptr);
    EXPECT_EQ(CountLog("AppHelpers: neither a piece nor a connection point"), 1);
    EXPECT_EQ(AppHelpers::GetAlignment(neither, mr::Ref<mr::Object>(b.piece)), 1.337f);
}
} // namespace
