// The camera's stored form (golden bytes, its type tree, old data), the repairs of loaded
// settings, Reset and the engine-wide list of cameras.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
using namespace CameraTest;

// The type name handed to ObjectTransferVia. OldStoredCamera reports the same name, so its data is
// read as a camera's.
struct CameraTypeName
{
    static constexpr const char* kTypeName = "Camera";
};
using CameraVia = ObjectTransferVia<CameraTypeName>;

// Every stored field with a value other than its default.
StoredBytes GoldenCamera()
{
    // The order of the calls is the stored layout. Moving one shifts the bytes after it.
    StoredBytes golden;
    // The enabled flag takes one byte, and Align pads it to four so that the next field starts on
    // a 4-byte boundary.
    golden.Reference(0).Put<uint8_t>(1).Align();                            // m_GameObject, m_Enabled
    golden.Put<uint32_t>(2);                                                // m_ClearFlags
    golden.Put(0.1f).Put(0.2f).Put(0.3f).Put(0.4f);                         // m_BackGroundColor
    golden.Put(0.25f).Put(0.0f).Put(0.5f).Put(1.0f);                        // m_NormalizedViewPortRect
    golden.Put(0.5f).Put(200.0f).Put(45.0f);                                // near, far, field of view
    golden.Put<uint8_t>(1).Align();                                         // orthographic
    golden.Put(3.0f).Put(2.0f);                                             // orthographic size, m_Depth
    golden.Put<uint32_t>(0x00FF00FFu).Put<int32_t>(2);                      // m_CullingMask, m_RenderingPath
    golden.Reference(0);                                                    // m_TargetTexture
    golden.Put<int32_t>(9).Put<int32_t>(2);                                 // m_TargetDisplay, m_TargetEye
    // Four one-byte flags in a row fill four bytes exactly, so no padding is needed until the
    // single flag that follows.
    golden.Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1); // HDR, MSAA, dynamic resolution, force into RT
    golden.Put<uint8_t>(0).Align();                                         // m_OcclusionCulling
    golden.Put(7.0f).Put(0.05f);                                            // m_StereoConvergence, m_StereoSeparation
    return golden;
}

// Runs the same data through a plain binary read, a write, and a checked read guided by the type
// tree. All three must agree on the layout.
TEST_F(CameraFixture, GoldenStoredBytesReadWriteAndTypeTree)
{
    const StoredBytes golden = GoldenCamera();
    // The size adds up as two references of 12 bytes each, 24 together, and 96 bytes for the other
    // fields with their padding.
    ASSERT_EQ(golden.bytes.size(), 120u);
    Camera* camera = Make<Camera>(ClassType::Camera);
    CameraVia via{camera};
    // The read must consume the whole buffer. A smaller count would mean that a field was skipped
    // or read with the wrong size.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(golden.bytes, via), golden.bytes.size());
    const CameraState& s = camera->GetState();
    EXPECT_EQ(s.m_ClearFlags, 2u);
    // Exact comparison is right here, because stored floats are copied bit for bit and no
    // arithmetic touches them.
    EXPECT_EQ(std::vector<float>({s.m_BackGroundColor.r, s.m_BackGroundColor.g, s.m_BackGroundColor.b, s.m_BackGroundColor.a}),
        std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(s.m_NormalizedViewPortRect.x, 0.25f);
    EXPECT_EQ(s.m_NormalizedViewPortRect.width, 0.5f);
    EXPECT_EQ(std::vector<float>({s.m_NearClip, s.m_FarClip, s.m_FieldOfView, s.m_OrthographicSize, s.m_Depth}),
        std::vector<float>({0.5f, 200.0f, 45.0f, 3.0f, 2.0f}));
    EXPECT_TRUE(s.m_Orthographic);
    EXPECT_EQ(s.m_CullingMask, 0x00FF00FFu);
    EXPECT_EQ(s.m_RenderingPath, 2);
    EXPECT_EQ(camera->GetStoredTargetDisplay(), 9);
    EXPECT_EQ(camera->GetTargetDisplay(), 0) << "one display here: a stored display above 7 reads as 0";
    EXPECT_EQ(s.m_TargetEye, 2);
    EXPECT_FALSE(s.m_HDR);
    EXPECT_FALSE(s.m_AllowMSAA);
    EXPECT_TRUE(s.m_AllowDynamicResolution);
    EXPECT_TRUE(s.m_ForceIntoRT);
    EXPECT_FALSE(s.m_OcclusionCulling);
    EXPECT_EQ(s.m_StereoConvergence, 7.0f);
    EXPECT_EQ(s.m_StereoSeparation, 0.05f);
    // The write must give back display 9, not the 0 that GetTargetDisplay reports, so reading the
    // setting must not overwrite the stored number.
    EXPECT_EQ(WriteBytes(via), golden.bytes);

    // The type tree: the fields in order with their types, versions and flags, and a checked
    // read of the camera's own data into a fresh camera gives the same bytes.
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.bytes, golden.bytes);
    struct Field
    {
        const char* name;
        const char* type;
        int version;
        uint32_t metaFlags; // of 0x800000, the flag the stored form sets itself
    };
    // Names are part of the format, spaces included, because a checked read finds fields by name.
    // Renaming one without also accepting its old name would lose that value from existing data.
    const Field fields[] = {{"m_GameObject", "PPtr<GameObject>", 1, 0}, {"m_Enabled", "UInt8", 1, 0},
        {"m_ClearFlags", "unsigned int", 1, 0}, {"m_BackGroundColor", "ColorRGBA", 1, 0}, {"m_NormalizedViewPortRect", "Rectf", 2, 0},
        {"near clip plane", "float", 1, 0}, {"far clip plane", "float", 1, 0}, {"field of view", "float", 1, 0},
        {"orthographic", "bool", 1, 0}, {"orthographic size", "float", 1, 0}, {"m_Depth", "float", 1, 0},
        {"m_CullingMask", "BitField", 2, 0}, {"m_RenderingPath", "int", 1, 0x800000}, {"m_TargetTexture", "PPtr<RenderTexture>", 1, 0},
        {"m_TargetDisplay", "int", 1, 0x800000}, {"m_TargetEye", "int", 1, 0}, {"m_HDR", "bool", 1, 0}, {"m_AllowMSAA", "bool", 1, 0},
        {"m_AllowDynamicResolution", "bool", 1, 0x800000}, {"m_ForceIntoRT", "bool", 1, 0}, {"m_OcclusionCulling", "bool", 1, 0},
        {"m_StereoConvergence", "float", 1, 0}, {"m_StereoSeparation", "float", 1, 0}};
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, Camera::kClassVersion);
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const Field& f : fields)
    {
        // An assertion rather than an expectation, so that a missing field ends the test before
        // the null cursor is used below.
        ASSERT_FALSE(field.IsNull()) << f.name;
        EXPECT_STREQ(field.Name(), f.name);
        EXPECT_STREQ(field.Type(), f.type) << f.name;
        EXPECT_EQ(field.GetNode().m_Version, f.version) << f.name;
        // Other flag bits are masked out, so only 0x800000 is compared.
        EXPECT_EQ(field.GetNode().m_MetaFlag & 0x800000u, f.metaFlags) << f.name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull()) << "no field after m_StereoSeparation";
    // The culling mask is stored as a structure with a child, so its inner field needs a check of
    // its own. The loop above visits only the top level.
    const TypeTreeCursor bits = stored.tree.Root().FindChild("m_CullingMask").Children();
    EXPECT_STREQ(bits.Name(), "m_Bits");
    EXPECT_EQ(bits.GetNode().m_MetaFlag, 0x400001u);

    // A new camera starts from defaults, so matching bytes show that the values came from the data
    // and not from the first camera.
    Camera* read = Make<Camera>(ClassType::Camera);
    CameraVia readVia{read};
    EXPECT_EQ(CheckedRead(stored.tree, stored.bytes, readVia), stored.bytes.size());
    EXPECT_EQ(WriteBytes(readVia), golden.bytes);
}

// Old data: the projection switch under its old name, and no eye mask.
struct OldStoredCamera
{
    // Both values differ from a new camera's, which is perspective with a field of view of 60, so
    // a field that failed to load would show.
    bool orthographic = true;
    float fieldOfView = 30.0f;
    static const char* GetTypeString() { return "Camera"; }
    // Writes just two fields. Everything else a camera stores is absent, which is the case the
    // test below needs.
    template <class T>
    void Transfer(T& t)
    {
        t.Transfer(fieldOfView, "field of view");
        t.Transfer(orthographic, "is ortho graphic");
        t.Align();
    }
};

TEST_F(CameraFixture, OldDataLoadsTheOldProjectionNameAndKeepsWhatItLacks)
{
    Camera::InitializeClass();
    OldStoredCamera old;
    StoredObject stored = Store(old);
    Camera* camera = Make<Camera>(ClassType::Camera);
    // Set to a value that is not a default before loading. If the load reset absent fields instead
    // of leaving them alone, this mask would be lost.
    camera->SetCullingMask(0x1234u);
    CameraVia via{camera};
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetState().m_FieldOfView, 30.0f);
    EXPECT_EQ(camera->GetTargetEye(), 3) << "no m_TargetEye in the data";
    EXPECT_EQ(camera->GetCullingMask(), 0x1234u);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
}

// Two kinds of repair are covered. Finite values out of range are clamped silently, while NaN or
// infinity is replaced by the default and reported.
TEST_F(CameraFixture, CheckConsistencyRepairsLoadedSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row holds the inputs first, then the expected values in the same order, then the number
    // of warnings.
    struct Case
    {
        const char* what;
        bool orthographic;
        float nearPlane, farPlane, fov, size, depth, aspect;
        Rectf viewport;
        int32_t path;
        // expected
        float wantNear, wantFar, wantFov, wantSize, wantDepth, wantAspect;
        Rectf wantViewport;
        int32_t wantPath;
        size_t warnings;
    };
    const Rectf full{0, 0, 1, 1};
    // In the first row near rises from 0.001 to 0.01, and far must then be at least 0.01 beyond
    // it, giving 0.02. The orthographic row keeps near at -5, so far becomes -4.99. Rendering
    // paths are held between -1 and 3, so 7 becomes 3 and -5 becomes -1. A viewport is repaired
    // one component at a time: in the NaN viewport row the valid y of 0.5 survives.
    const Case cases[] = {
        {"perspective near and far too close", false, 0.001f, 0.005f, 60, 5, 0, 1, full, -1, 0.01f, 0.02f, 60, 5, 0, 1, full, -1, 0},
        {"orthographic keeps a negative near", true, -5.0f, -5.0f, 60, 5, 0, 1, full, -1, -5.0f, -4.99f, 60, 5, 0, 1, full, -1, 0},
        {"rendering path above", false, 0.3f, 1000, 60, 5, 0, 1, full, 7, 0.3f, 1000, 60, 5, 0, 1, full, 3, 0},
        {"rendering path below", false, 0.3f, 1000, 60, 5, 0, 1, full, -5, 0.3f, 1000, 60, 5, 0, 1, full, -1, 0},
        {"NaN field of view", false, 0.3f, 1000, nan, 5, 0, 1, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"infinite near", false, inf, 1000, 60, 5, 0, 1, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"NaN far", false, 0.3f, nan, 60, 5, 0, 1, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"NaN size", true, 0.3f, 1000, 60, nan, 0, 1, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"infinite depth", false, 0.3f, 1000, 60, 5, -inf, 1, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"NaN aspect", false, 0.3f, 1000, 60, 5, 0, nan, full, -1, 0.3f, 1000, 60, 5, 0, 1, full, -1, 1},
        {"NaN viewport", false, 0.3f, 1000, 60, 5, 0, 1, {nan, 0.5f, inf, nan}, -1, 0.3f, 1000, 60, 5, 0, 1, {0, 0.5f, 1, 1}, -1, 1},
        // Every value at once still warns once, and the clamps run on the repaired values.
        {"all of them", false, nan, -inf, nan, inf, nan, inf, {nan, nan, nan, nan}, 9, 0.3f, 1000, 60, 5, 0, 1, full, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new camera for each row, so no repaired value carries over.
        Camera* camera = Make<Camera>(ClassType::Camera);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        camera->SetDepth(c.depth);
        camera->SetAspect(c.aspect);
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetRenderingPath(c.path);
        // Cleared after the setters and just before the check, so the count covers only what
        // CheckConsistency logs.
        m_Log.Clear();
        camera->CheckConsistency();
        const CameraState& s = camera->GetState();
        // Compared with a small tolerance, because a far plane such as -5 + 0.01 is computed and
        // may be rounded.
        EXPECT_FLOAT_EQ(s.m_NearClip, c.wantNear);
        EXPECT_FLOAT_EQ(s.m_FarClip, c.wantFar);
        EXPECT_FLOAT_EQ(s.m_FieldOfView, c.wantFov);
        EXPECT_FLOAT_EQ(s.m_OrthographicSize, c.wantSize);
        EXPECT_FLOAT_EQ(s.m_Depth, c.wantDepth);
        EXPECT_FLOAT_EQ(s.m_Aspect, c.wantAspect);
        const Rectf& v = s.m_NormalizedViewPortRect;
        EXPECT_EQ(std::vector<float>({v.x, v.y, v.width, v.height}),
            std::vector<float>({c.wantViewport.x, c.wantViewport.y, c.wantViewport.width, c.wantViewport.height}));
        EXPECT_EQ(s.m_RenderingPath, c.wantPath);
        EXPECT_EQ(m_Log.Count("were reset to their defaults"), c.warnings);
        // A repaired camera gives finite matrices.
        const Matrix4x4f& projection = camera->GetProjectionMatrix();
        // A NaN left in near, far, field of view, size or aspect would spread into the matrix, so
        // this also catches a bad value that the field checks missed.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(projection[i])) << i;
    }
}

// Reset covers only part of the state, so the test checks both sides: what returns to its default
// and what must survive.
TEST_F(CameraFixture, ResetRestoresTheDefaultsAndKeepsMasksStereoAndMatrices)
{
    Camera* camera = Make<Camera>(ClassType::Camera);
    CameraVia via{camera};
    // Loading the golden bytes moves the settings away from their defaults, so a field that Reset
    // forgets keeps a visibly wrong value.
    ReadBytes<BinaryReadTransfer>(GoldenCamera().bytes, via);
    // The event mask is not among the stored fields, so it has to be set by hand.
    camera->SetEventMask(0x0Fu);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    // Setting a view matrix explicitly turns off m_ImplicitWorldToCameraMatrix, and both the flag
    // and the matrix are checked at the end.
    camera->SetWorldToCameraMatrix(view);
    camera->Reset();
    const CameraState& s = camera->GetState();
    EXPECT_EQ(s.m_ClearFlags, 1u);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.r, 49.0f / 255.0f);
    EXPECT_EQ(s.m_NormalizedViewPortRect.x, 0.0f);
    EXPECT_EQ(std::vector<float>({s.m_NearClip, s.m_FarClip, s.m_FieldOfView, s.m_OrthographicSize, s.m_Depth}),
        std::vector<float>({0.3f, 1000.0f, 60.0f, 5.0f, 0.0f}));
    EXPECT_FALSE(s.m_Orthographic);
    EXPECT_EQ(s.m_RenderingPath, -1);
    EXPECT_TRUE(s.m_HDR);
    EXPECT_TRUE(s.m_AllowMSAA);
    EXPECT_FALSE(s.m_ForceIntoRT);
    EXPECT_EQ(s.m_TargetEye, 3);
    EXPECT_EQ(camera->GetStoredTargetDisplay(), 0);
    // The projection depends on the values just reset, so it must be marked for rebuilding or a
    // matrix of the old settings would stay in use.
    EXPECT_TRUE(s.m_ProjectionDirty);
    // Kept.
    EXPECT_EQ(s.m_CullingMask, 0x00FF00FFu);
    EXPECT_EQ(s.m_EventMask, 0x0Fu);
    EXPECT_FALSE(s.m_OcclusionCulling);
    // Dynamic resolution stays on as loaded, unlike the HDR and multisampling switches, which
    // Reset turned back on above.
    EXPECT_TRUE(s.m_AllowDynamicResolution);
    EXPECT_EQ(s.m_StereoConvergence, 7.0f);
    EXPECT_EQ(s.m_StereoSeparation, 0.05f);
    // The flag must survive together with the matrix. If it were set again, the explicit matrix
    // would no longer be the one in force.
    EXPECT_FALSE(s.m_ImplicitWorldToCameraMatrix);
    EXPECT_EQ(camera->GetWorldToCameraMatrix().GetPosition(), Vector3f(1, 2, 3));
}

TEST_F(CameraFixture, DestroyingACameraLeavesTheOthersInTheListInOrder)
{
    Camera* first = Make<Camera>(ClassType::Camera);
    Camera* second = Make<Camera>(ClassType::Camera);
    Camera* third = Make<Camera>(ClassType::Camera);
    // The middle camera is removed, because that is where a removal that swaps in the last entry
    // would be noticed, or one that breaks the links between neighbours.
    DeleteObjectInternal(second);
    std::vector<Camera*> ours;
    // The list is engine-wide and may hold other cameras, so it is filtered to these three. The
    // deleted pointer is compared but not dereferenced, and including it makes a stale entry fail
    // the test.
    for (Camera* camera : Camera::GetAllCameras())
        if (camera == first || camera == second || camera == third)
            ours.push_back(camera);
    EXPECT_EQ(ours, (std::vector<Camera*>{first, third}));
}
} // namespace
