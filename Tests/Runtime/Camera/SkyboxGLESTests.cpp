// The six-sided sky on the OpenGL ES device (Mesa): the built-in "Skybox/6 Sided" shader baked
// from its description, six flat-coloured face textures, drawn through RenderSkybox for a 90 degree
// camera at the origin turned 45 degrees about y. Every pixel is checked against the face its
// view direction hits (worked out here, pixels within a step of a face edge left out), and the
// frame against Tests/Golden/Lighting/skybox_six.png exactly (one step at face edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Lighting/Skybox.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Runtime/Shaders/ShaderGlobalsForTests.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
constexpr int kSkySize = 64;

// Face textures in pass order (+z, -z, +x, -x, +y, -y) and their flat colours.
const char* const kSkyFaceTextures[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
// All six differ and none is the black of the clear, so both a wrong face and an undrawn pixel
// fail the exact comparison.
const ColorRGBA32 kSkyFaceColours[6] = {ColorRGBA32(200, 40, 40, 255), ColorRGBA32(40, 200, 40, 255), ColorRGBA32(40, 40, 200, 255),
    ColorRGBA32(200, 200, 40, 255), ColorRGBA32(40, 200, 200, 255), ColorRGBA32(200, 40, 200, 255)};

// The empty TestBody makes the gtest fixture concrete, so SkyboxGLESMesa can hold one as a member
// and call its SetUp and TearDown by hand. That gives one test both the camera fixture and the
// GLES device fixture without inheriting from two test classes.
class SkyWorld final : public CameraTest::CameraFixture
{
public:
    void TestBody() override {}
    using CameraFixture::MakeCamera;
};

class SkyboxGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        m_World.SetUp();
        m_Globals.MakeNames();
        m_Globals.Make(ShaderGlobalsForTests::kPassContext | ShaderGlobalsForTests::kTags);
    }
    // The order matters. The sky's buffers go while the device still exists, and owned objects go
    // newest first, so the material is destroyed before the shader it was made from. The previous
    // device is put back before the base class tears this one down, and the names go last.
    void TearDown() override
    {
        if (device != nullptr)
            ReleaseSkyboxBuffers();
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        m_Owned.clear();
        m_World.TearDown();
        if (m_Installed)
            SetGfxDevice(m_Previous);
        m_Globals.CleanupPassState();
        GfxDeviceGLESMesa::TearDown();
        m_Globals.CleanupNames();
    }
    // When the device cannot start, nothing has been installed and m_Installed stays false, so
    // TearDown leaves the current device alone.
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kSkySize, kSkySize))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }
    template <class T>
    T* Own(T* object)
    {
        m_Owned.push_back(object->GetInstanceID());
        return object;
    }
    Shader* BakeSkyShader()
    {
        return Own(TestShaders::BakeFromBakerFolder("Skybox-6Sided.shader"));
    }
    Texture2D* FlatTexture(const ColorRGBA32& colour)
    {
        Texture2D* texture = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        // Every texel has the same colour, so a filtered sample gives that colour wherever it
        // falls and the pixels can be compared exactly.
        const std::vector<ColorRGBA32> texels(4, colour);
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        return texture;
    }

    SkyWorld m_World;
    GfxDevice* m_Previous = nullptr;
    bool m_Installed = false;
    ShaderGlobalsForTests m_Globals;
    std::vector<int32_t> m_Owned;
};

// The face a view direction hits, or -1 when two axes are within `margin` of each other (a face
// edge, where rasterisation may go either way by a pixel).
int SkyFaceOf(const Vector3f& d, float margin)
{
    const float a[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    const int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : (a[1] >= a[2] ? 1 : 2);
    const float next = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
    // The margin is relative to the largest component. With margin 0.06, (1, 0.95, 0) gives 0.05 <
    // 0.06 and counts as an edge, while (1, 0.5, 0) passes and returns face 2, +x.
    if (a[axis] - next < margin * a[axis])
        return -1;
    const float v = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
    // Passes: +z, -z, +x, -x, +y, -y.
    static const int kFaces[3][2] = {{2, 3}, {4, 5}, {0, 1}};
    return kFaces[axis][v > 0.0f ? 0 : 1];
}

TEST_F(SkyboxGLESMesa, SixSidedSkyShowsTheFaceEachPixelLooksAt)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Shader* shader = BakeSkyShader();
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    Material* material = Own(Material::CreateMaterial(shader, 0));
    ASSERT_EQ(material->GetPassCount(), 6);
    for (int face = 0; face < 6; ++face)
    {
        FastPropertyName name;
        name.Init(kSkyFaceTextures[face]);
        material->SetTexture(name, FlatTexture(kSkyFaceColours[face]));
    }

    Camera* camera = m_World.MakeCamera("sky", 0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    // A quaternion holds half the angle: pi / 8 is 22.5 degrees, for a turn of 45. The view then
    // centres on the edge between the +z and +x faces, so both show.
    camera->GetGameObject()->QueryTransform()->SetRotation(Quaternionf(0.0f, std::sin(3.14159265f / 8.0f), 0.0f, std::cos(3.14159265f / 8.0f)));
    camera->SetFov(90.0f);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetAspect(1.0f);

    device->BeginFrame();
    device->SetViewport(RectInt{0, 0, kSkySize, kSkySize});
    device->DisableScissor();
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    const SkyboxDrawStats stats = RenderSkybox(material, *camera);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("skybox", __FILE__, __LINE__));
    EXPECT_EQ(stats.draws, 6);
    EXPECT_EQ(stats.vertices, 36);

    // The view direction through each pixel centre: the camera's forward rotated 45 degrees about y.
    const float c = std::cos(3.14159265f / 4.0f), s = std::sin(3.14159265f / 4.0f);
    int checked = 0, wrong = 0;
    bool seen[6] = {};
    for (int y = 0; y < kSkySize; ++y)
        for (int x = 0; x < kSkySize; ++x)
        {
            // Maps pixel centres to -1..1: x = 0 gives -0.984 and x = 63 gives 0.984. With a 90
            // degree field of view and aspect 1, the view is one unit to each side at depth 1, so
            // these values are also the sideways and upward offsets of the view ray. Row 0 is the
            // bottom of the picture.
            const float vx = (static_cast<float>(x) + 0.5f) / (kSkySize * 0.5f) - 1.0f;
            const float vy = (static_cast<float>(y) + 0.5f) / (kSkySize * 0.5f) - 1.0f;
            // This is vx times the camera's right (c, 0, -s), plus vy up, plus its forward (s, 0,
            // c). At vx = 0.984 it is about (1.40, vy, 0.01), on the +x side; at vx = -0.984 it is
            // about (0.01, vy, 1.40), on the +z side.
            const Vector3f d(vx * c + s, vy, -vx * s + c);
            const int face = SkyFaceOf(d, 0.06f);
            if (face < 0)
                continue;
            seen[face] = true;
            ++checked;
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSkySize + static_cast<size_t>(x)) * 4u];
            const ColorRGBA32& e = kSkyFaceColours[face];
            if (p[0] != e.r || p[1] != e.g || p[2] != e.b || p[3] != e.a)
                ++wrong;
        }
    // More than 3072 of the 4096 pixels must be compared, so the edge margin cannot quietly empty
    // the test.
    EXPECT_GT(checked, kSkySize * kSkySize * 3 / 4);
    EXPECT_EQ(wrong, 0) << "of " << checked << " pixels away from face edges";
    EXPECT_TRUE(seen[0] && seen[2] && seen[4] && seen[5]) << "front, +x, up and down are in view";
    // x and z of the direction stay above zero across the whole picture, so -z and -x can never be
    // the expected face.
    EXPECT_FALSE(seen[1] || seen[3]) << "the faces behind stay out of view";

    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Lighting"), "skybox_six", kSkySize, kSkySize,
        pixels.data(), GoldenImage::Tolerance{0, 255, 20});
    EXPECT_TRUE(golden.matches) << golden.message;
}
} // namespace
