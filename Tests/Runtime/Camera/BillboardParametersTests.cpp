/*
 * Checks the billboard axes and heading derived from a view matrix, and how they reach the shader
 * parameter block and the face-camera keyword. CalculateBillboardAxes is tested alone against a
 * table of views. SetBillboardParameters is then expected to write the same kind of values into
 * the block and to switch the keyword in the given set. The last test covers
 * BillboardParametersScope, which puts the earlier state back when it ends, but only if its Set
 * was called.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Camera/BillboardParameters.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr float kPi = 3.14159265f;

Vector3f Vec(const BuiltinShaderVector& v)
{
    // Drops w, which is compared separately where it carries a value.
    return Vector3f(v.x, v.y, v.z);
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A view matrix whose rotation rows are the given right, up and back axes.
Matrix4x4f ViewFromRows(const Vector3f& right, const Vector3f& up, const Vector3f& back)
{
    Matrix4x4f m;
    // Starting from identity leaves the translation at zero, so only the three rotation rows
    // differ between views.
    m.SetIdentity();
    const Vector3f rows[3] = {right, up, back};
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = rows[r].x;
        m.Get(r, 1) = rows[r].y;
        m.Get(r, 2) = rows[r].z;
    }
    return m;
}

class BillboardParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyword table is global. It is created only when none exists, and this flag makes
        // TearDown remove it only in that case, so a table set up elsewhere survives.
        m_OwnTable = GetShaderKeywordTable() == nullptr;
        if (m_OwnTable)
            InitShaderKeywords();
    }
    void TearDown() override
    {
        if (m_OwnTable)
            CleanupShaderKeywords();
    }
    bool m_OwnTable = false;
};

TEST_F(BillboardParametersTest, BuiltinSlotsAreTheNamedVectors)
{
    EXPECT_STREQ(GetBuiltinVectorParamName(kShaderVecBillboardNormal), "ondrel_BillboardNormal");
    EXPECT_STREQ(GetBuiltinVectorParamName(kShaderVecBillboardTangent), "ondrel_BillboardTangent");
    EXPECT_STREQ(GetBuiltinVectorParamName(kShaderVecBillboardCameraParams), "ondrel_BillboardCameraParams");
}

TEST_F(BillboardParametersTest, AxesFromViewMatrices)
{
    struct Case
    {
        const char* name;
        Matrix4x4f view;
        Vector3f tangent, normal;
        float angle;
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    // Looking straight down: the back axis is world up, and the right axis (scaled by 2 here,
    // as a view with scale would carry it) is taken as it is.
    const Matrix4x4f down = ViewFromRows(Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f));
    // Back axis along world x: the tangent is (0, 0, 1).
    const Matrix4x4f side = ViewFromRows(Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    // Except when looking straight down, the tangent is the back axis crossed with world up: (0,
    // 0, 1) x (0, 1, 0) = (-1, 0, 0) for identity. Looking down, that product is zero, which is
    // why the right axis is used. The angle equals atan2(normal.z, normal.x) moved into 0 to 2π,
    // so "behind" gives -π/2 + 2π = 3π/2.
    const Case cases[] = {
        {"identity", identity, Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), kPi * 0.5f},
        {"straight down", down, Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.0f},
        {"side", side, Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.0f},
        // Back axis along −x: tangent (0, 0, −1), heading π.
        {"other side", ViewFromRows(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f)),
            Vector3f(0.0f, 0.0f, -1.0f), Vector3f(-1.0f, 0.0f, 0.0f), kPi},
        // Back axis along −z: tangent (1, 0, 0), heading 3π/2 (a negative angle wraps).
        {"behind", ViewFromRows(Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)),
            Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), kPi * 1.5f},
    };
    for (const Case& c : cases)
    {
        Vector3f tangent, normal;
        // -1 is no valid heading, so a call that failed to write the angle would show up.
        float angle = -1.0f;
        const float returned = CalculateBillboardAxes(c.view, tangent, normal, angle);
        ExpectNear(tangent, c.tangent, c.name);
        ExpectNear(normal, c.normal, c.name);
        EXPECT_NEAR(angle, c.angle, 1e-5f) << c.name;
        EXPECT_EQ(returned, angle) << c.name;
    }
}

TEST_F(BillboardParametersTest, SetWritesTheVectorsAndTheKeywordFollowsTheFlag)
{
    BuiltinShaderParamValues block;
    ShaderKeywordSet keywords;
    Matrix4x4f view;
    view.SetIdentity();
    const int keyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    ASSERT_GE(keyword, 0);
    EXPECT_EQ(GetBillboardFaceCameraPosKeyword(), keyword);

    // Cleared first, so that the IsChanged check below proves the call itself marked the block.
    block.SetChanged(false);
    const float angle = SetBillboardParameters(&keywords, block, true, view, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_TRUE(block.IsChanged());
    ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardTangent)), Vector3f(-1.0f, 0.0f, 0.0f), "tangent");
    EXPECT_EQ(block.GetVectorParam(kShaderVecBillboardTangent).w, 0.0f);
    ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardNormal)), Vector3f(0.0f, 0.0f, 1.0f), "normal");
    const BuiltinShaderVector& params = block.GetVectorParam(kShaderVecBillboardCameraParams);
    ExpectNear(Vec(params), Vector3f(1.0f, 2.0f, 3.0f), "position");
    // The w component of the camera parameters carries the heading, here π/2 for the identity
    // view. It is compared exactly because it is the returned value stored unchanged.
    EXPECT_EQ(params.w, angle);

    SetBillboardParameters(&keywords, block, false, view, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST_F(BillboardParametersTest, ScopeRestoresOnlyWhatItSet)
{
    BuiltinShaderParamValues block;
    ShaderKeywordSet keywords;
    Matrix4x4f view;
    view.SetIdentity();
    // Starting state: keyword on, position (5, 6, 7). If the unused scope below restored anything,
    // these values would come back.
    SetBillboardParameters(&keywords, block, true, view, Vector3f(5.0f, 6.0f, 7.0f));
    const int keyword = GetBillboardFaceCameraPosKeyword();
    {
        BillboardParametersScope untouched(&keywords, block);
        // Written behind the scope's back: a scope never Set must not put the old values back.
        SetBillboardParameters(&keywords, block, false, view, Vector3f(9.0f, 9.0f, 9.0f));
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardCameraParams)), Vector3f(9.0f, 9.0f, 9.0f), "untouched");

    {
        // The state to be restored is the one left above: keyword off, position (9, 9, 9) and the
        // identity view's tangent (-1, 0, 0).
        BillboardParametersScope scope(&keywords, block);
        // The back axis lies along x, so the tangent becomes (0, 0, 1) and differs from the one to
        // be restored.
        const Matrix4x4f light = ViewFromRows(Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
        scope.Set(true, light, Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_TRUE(keywords.IsEnabled(keyword));
        ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardTangent)), Vector3f(0.0f, 0.0f, 1.0f), "inside");
        // Cleared inside the scope, so the IsChanged check after it can only be satisfied by the
        // restore.
        block.SetChanged(false);
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_TRUE(block.IsChanged());
    ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardTangent)), Vector3f(-1.0f, 0.0f, 0.0f), "restored tangent");
    ExpectNear(Vec(block.GetVectorParam(kShaderVecBillboardCameraParams)), Vector3f(9.0f, 9.0f, 9.0f), "restored position");
}
} // namespace
