// Skybox set-up: the cube's faces as tabled, the sphere's vertex count against a count worked
// out here from the same rules and its unit length, the sky lighting with and without a sun and
// during probe rendering, and the world and infinite projection matrices.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Lighting/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
TEST(Skybox, CubeFacesAsTabled)
{
    const SkyboxCubeVertex* v = GetSkyboxCubeVertices();
    // Face 2 (+x): A (1, 1, 1), B (1, 1, -1), C (1, -1, -1), D (1, -1, 1); triangles ABC and ACD.
    const Vector3f a(1, 1, 1), b(1, 1, -1), c(1, -1, -1), d(1, -1, 1);
    // Six vertices per face, so face 2 starts at index 12. A and C are repeated at 15 and 16,
    // which is why the four corners' texture coordinates are read at 12, 13, 14 and 17.
    const Vector3f expected[6] = {a, b, c, a, c, d};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(v[12 + k].position, expected[k]) << k;
    EXPECT_EQ(v[12].uv, Vector2f(0, 1));
    EXPECT_EQ(v[13].uv, Vector2f(1, 1));
    EXPECT_EQ(v[14].uv, Vector2f(1, 0));
    EXPECT_EQ(v[17].uv, Vector2f(0, 0));
    for (int i = 0; i < kSkyboxCubeVertexCount; ++i)
    {
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
        // Every vertex of face i lies on that face's axis.
        const int face = i / 6;
        // The faces come in pairs along z, x and y, the even one of each pair on the positive
        // side.
        const float axis = face < 2 ? v[i].position.z : face < 4 ? v[i].position.x : v[i].position.y;
        EXPECT_EQ(axis, face % 2 == 0 ? 1.0f : -1.0f) << i;
    }
}

// The count the rules give: 8 triangles, x4 three times; then per horizon pass a triangle whose
// largest |y| is at most the threshold becomes three. Worked on the y values alone.
int CountSphereTriangles()
{
    struct Tri
    {
        Vector3f p[3];
    };
    // The normalised sum is the middle of the arc between two unit vectors. It needs vectors that
    // are not opposite; the corners joined here start 90 degrees apart and only get closer.
    auto mid = [](const Vector3f& a, const Vector3f& b) { return Normalize(a + b); };
    std::vector<Tri> tris;
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    // An octahedron: four triangles around the top corner and four around the bottom one.
    tris = {{{py, nz, px}}, {{py, px, pz}}, {{py, pz, nx}}, {{py, nx, nz}}, {{ny, px, nz}}, {{ny, pz, px}}, {{ny, nx, pz}}, {{ny, nz, nx}}};
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<Tri> next;
        for (const Tri& t : tris)
        {
            // Each triangle becomes three corner triangles and a middle one, so the count goes 8,
            // 32, 128, 512.
            const Vector3f ab = mid(t.p[0], t.p[1]), bc = mid(t.p[1], t.p[2]), ca = mid(t.p[2], t.p[0]);
            next.push_back({{t.p[0], ab, ca}});
            next.push_back({{ab, t.p[1], bc}});
            next.push_back({{bc, ca, ab}});
            next.push_back({{t.p[2], ca, bc}});
        }
        tris = next;
    }
    int count = 0;
    dynamic_array<Vector3f> flat(kMemTempAlloc);
    for (const Tri& t : tris)
        for (const Vector3f& p : t.p)
            flat.push_back(p);
    for (float threshold : {0.5f, 0.25f})
    {
        // Starts again for each threshold, so the value returned is the size of the second pass's
        // output alone, not a sum over both.
        count = 0;
        for (size_t i = 0; i + 2 < flat.size(); i += 3)
        {
            const float top = std::max(std::fabs(flat[i].y), std::max(std::fabs(flat[i + 1].y), std::fabs(flat[i + 2].y)));
            // A triangle whose highest point is exactly at the threshold is still split.
            count += top > threshold ? 1 : 3;
        }
        // Pass two runs on pass one's output: rebuild it with the same rules.
        if (threshold == 0.5f)
        {
            // The second pass sees the new vertices, whose heights decide which triangles it
            // splits, so the first pass's real output is needed and not just its size. After the
            // second pass the count is enough.
            dynamic_array<Vector3f> rebuilt(kMemTempAlloc);
            for (size_t i = 0; i + 2 < flat.size(); i += 3)
            {
                const Vector3f p0 = flat[i], p1 = flat[i + 1], p2 = flat[i + 2];
                const float top = std::max(std::fabs(p0.y), std::max(std::fabs(p1.y), std::fabs(p2.y)));
                if (top > threshold)
                {
                    rebuilt.push_back(p0), rebuilt.push_back(p1), rebuilt.push_back(p2);
                    continue;
                }
                const float d01 = std::fabs(p0.y - p1.y), d12 = std::fabs(p1.y - p2.y), d02 = std::fabs(p0.y - p2.y);
                // The apex is the corner opposite the edge that is closest to level. Heights 0,
                // 0.1 and 0.4 give differences 0.1, 0.3 and 0.4, so p0-p1 is the level edge and p2
                // the apex. A tie for the smallest difference keeps p1. In every case apex, p, q
                // is a rotation of p0, p1, p2, which preserves the winding.
                Vector3f apex = p1, p = p2, q = p0;
                if (d01 < d12 && d01 < d02)
                    apex = p2, p = p0, q = p1;
                else if (d01 > d12 && d12 < d02)
                    apex = p0, p = p1, q = p2;
                const Vector3f m = mid(apex, p), n = mid(apex, q);
                // Three triangles: the tip above the two midpoints, then the remaining quad cut in
                // two. The level edge p-q stays whole.
                for (const Vector3f& v : {apex, m, n, m, p, q, n, m, q})
                    rebuilt.push_back(v);
            }
            flat = rebuilt;
        }
    }
    return count;
}

TEST(Skybox, SphereCountAndUnitLength)
{
    dynamic_array<Vector3f> sphere(kMemTempAlloc);
    TessellateSkyboxSphere(sphere);
    EXPECT_EQ(sphere.size() % 3, 0u);
    EXPECT_EQ(static_cast<int>(sphere.size()), 3 * CountSphereTriangles());
    // 8 * 64 is the 512 triangles left by the three uniform passes, so this shows that the horizon
    // passes really added some.
    EXPECT_GT(sphere.size(), 3u * 8 * 64) << "more than the uniform passes alone";
    for (const Vector3f& v : sphere)
        ASSERT_NEAR(Magnitude(v), 1.0f, 1e-6f);
}

TEST(Skybox, LightingWithoutASunAndMatrices)
{
    int probe = -1;
    // The lookup fails when the names have not been registered yet. The test then cleans them up
    // at the end; otherwise it leaves them for whoever set them up.
    const bool ownsNames = !FindBuiltinVectorParam("_LightColor0", probe);
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    device.GetBuiltinParamValues().GetWritableVectorParam(0) = BuiltinShaderVector{1, 1, 1, 1};
    SetupSkyboxLighting(device, nullptr, false);
    int color = -1, position = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", color));
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", position));
    const BuiltinShaderVector c = device.GetBuiltinParamValues().GetVectorParam(color);
    const BuiltinShaderVector p = device.GetBuiltinParamValues().GetVectorParam(position);
    EXPECT_EQ(c.x + c.y + c.z + c.w, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, -1.0f);
    // With w of 0 the vector is a direction and not a position.
    EXPECT_EQ(p.w, 0.0f);
    if (ownsNames)
        CleanupBuiltinShaderParamNames();

    const Matrix4x4f world = GetSkyboxWorldMatrix(Vector3f(1, 2, 3), 1000.0f);
    // The scale is ten times the distance passed in: 1000 gives 10000.
    EXPECT_EQ(world[0], 10000.0f);
    EXPECT_EQ(world[10], 10000.0f);
    EXPECT_EQ(world.GetPosition(), Vector3f(1, 2, 3));

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.003f, 1000.0f);
    const Matrix4x4f infinite = GetSkyboxProjectionMatrix(projection, 0.003f, 2.0f);
    const float e = 2e-6f;
    // At distance d in front of the camera, depth over w is (1 - e) - 0.003 * (2 - e) / d. That is
    // -1 at the near distance 0.003 and approaches 1 - e far away, so however distant the sky is,
    // it stays just inside the far limit.
    EXPECT_FLOAT_EQ(infinite[10], e - 1.0f);
    EXPECT_EQ(infinite[11], -1.0f);
    EXPECT_FLOAT_EQ(infinite[14], 0.003f * (e - 2.0f));
    EXPECT_EQ(infinite[0], projection[0]);
}

// The passes a sky draw applied, in order (the hook stands in for the GPU programs).
std::vector<int> g_SkyboxAppliedPasses;
// Returns the mask of vertex channels the pass reads, here position and the first texture
// coordinate. A negative result means the pass could not be applied, as the last check below uses.
int RecordSkyboxPass(Material&, int passIndex, int, ShaderPassContext&)
{
    g_SkyboxAppliedPasses.push_back(passIndex);
    return static_cast<int>(kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
}

class SkyboxDraws : public CameraTest::CameraFixture
{
protected:
    // Creates just those registries that do not exist yet and remembers which, so TearDown removes
    // its own and leaves those of other tests in place.
    void SetUp() override
    {
        CameraFixture::SetUp();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        if (GetShaderTagRegistry() == nullptr)
        {
            InitShaderTags();
            m_MadeTags = true;
        }
        if (GetSharedPassContext() == nullptr)
        {
            InitSharedPassContext();
            m_MadeContext = true;
        }
        m_SavedDevice = SetGfxDevice(&m_Device);
        g_SkyboxAppliedPasses.clear();
    }
    // Buffers and objects go while the recording device is still installed. The property names are
    // cleaned up after the camera fixture, which was set up before them and may outlast the other
    // registries.
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        for (Object* o : m_Objects)
            DestroyObjectHighLevel(o, true);
        SetGfxDevice(m_SavedDevice);
        if (m_MadeContext)
            CleanupSharedPassContext();
        if (m_MadeTags)
            CleanupShaderTags();
        CameraFixture::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
        g_SkyboxAppliedPasses.clear();
    }
    // A material over one subshader of passes with these light-mode tags ("" for none).
    Material* MakeMaterial(const std::vector<const char*>& lightModes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        for (const char* mode : lightModes)
        {
            ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
            // An empty string leaves the tag out altogether, which is how a pass without a light
            // mode is made. The tag has to be in place before ClassifyLightMode reads it.
            if (mode[0] != 0)
                pass->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID(mode);
            pass->ClassifyLightMode();
            // Passes are added in list order, so a pass index recorded by the hook is also an
            // index into lightModes.
            sub->AddPass(pass);
        }
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        m_Objects.push_back(shader);
        Material* material = Material::CreateMaterial(shader, 0);
        // TearDown destroys from the front, so inserting here puts each material ahead of its
        // shader. After two calls the list is material 2, material 1, shader 1, shader 2.
        m_Objects.insert(m_Objects.begin(), material);
        return material;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    std::vector<Object*> m_Objects;
    bool m_MadeNames = false, m_MadeTags = false, m_MadeContext = false;
};

TEST_F(SkyboxDraws, SixPassesDrawTheCubeFacesAndOtherShadersTheSpherePerQualifyingPass)
{
    Camera* camera = MakeCamera("sky", 0.0f, Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetFar(1000.0f);
    m_Device.SetProjectionMatrix(MathConstants::Identity4x4());
    // Kept as a copy, to be compared after the draw has swapped in the sky's own projection.
    const Matrix4x4f savedProjection = m_Device.GetProjectionMatrix();

    EXPECT_EQ(RenderSkybox(nullptr, *camera, &RecordSkyboxPass).draws, 0) << "no material, no sky";

    const SkyboxDrawStats six = RenderSkybox(MakeMaterial({"", "", "", "", "", ""}), *camera, &RecordSkyboxPass);
    EXPECT_EQ(six.draws, 6);
    // Six faces of six vertices each.
    EXPECT_EQ(six.vertices, 36);
    EXPECT_EQ(g_SkyboxAppliedPasses, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), savedProjection, 1e-6f)) << "the device's matrices are put back";

    // Light modes 0 (none), 1 (Vertex) and 4 (ForwardBase) draw; ShadowCaster and ForwardAdd do not.
    g_SkyboxAppliedPasses.clear();
    const SkyboxDrawStats five = RenderSkybox(MakeMaterial({"", "ShadowCaster", "Vertex", "ForwardAdd", "ForwardBase"}), *camera, &RecordSkyboxPass);
    // Pass indices keep their place in the shader: the skipped passes 1 and 3 leave gaps and are
    // not renumbered.
    EXPECT_EQ(g_SkyboxAppliedPasses, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(five.draws, 3);
    // Each qualifying pass draws the whole sphere once.
    EXPECT_EQ(five.vertices, 3 * GetSkyboxSphereVertexCount());
    EXPECT_EQ(GetSkyboxSphereVertexCount(), 3 * CountSphereTriangles());

    // A pass that cannot be applied draws nothing.
    EXPECT_EQ(RenderSkybox(MakeMaterial({"", "", "", "", "", ""}), *camera, [](Material&, int, int, ShaderPassContext&) { return -1; }).draws, 0);
}
} // namespace
