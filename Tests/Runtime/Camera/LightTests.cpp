// The light component: its record's defaults and derived values, the setters and consistency
// repairs, cookies, final colours and shader values, copy on write, the stored form with its old
// versions, and the light manager's list, transform tracking and main-light choice.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/ICullingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// A texture of a chosen size that reports itself as a 2D texture or a cubemap.
class LightCookieStandIn final : public Texture
{
public:
    LightCookieStandIn(MemLabelId label, int width, int height, bool cube)
        : Texture(label), m_Width(width), m_Height(height), m_Cube(cube)
    {
    }
    // Type and dimension both follow m_Cube, so code that asks for either one sees the same kind
    // of texture.
    const TypeRecord* GetType() const override { return m_Cube ? &ClassType::Cubemap : &ClassType::Texture2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Cube ? 6 : 1; }
    int GetDimension() const override { return m_Cube ? kTexDimCUBE : kTexDim2D; }

private:
    int m_Width, m_Height;
    bool m_Cube;
};

struct LightTypeName
{
    static constexpr const char* kTypeName = "Light";
};
using LightVia = ObjectTransferVia<LightTypeName>;

// Fixture for real Light components. It puts the real factory and size into the shared Light class
// record for the length of a test, and it owns the textures and lights the tests make.
class LightFixture : public TransformTest::TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        // The object-model fixture lends the Light class to its recording behaviour; take it back.
        m_SavedFactory = ClassType::Light.factory;
        m_SavedSize = ClassType::Light.size;
        ClassType::Light.factory = &Light::Produce;
        // Factory and size have to change together, because an object made by this factory needs
        // the room of a real Light.
        ClassType::Light.size = static_cast<int32_t>(sizeof(Light));
        Light::InitializeClass();
    }
    // The order matters: textures and lights go first, then the class is cleaned up, and after
    // that the record gets its former factory and size back for the base fixture.
    void TearDown() override
    {
        for (LightCookieStandIn* texture : m_Textures)
            DeleteObjectInternal(texture);
        // The objects are kept by instance ID, not by pointer. One that is already gone is not
        // found and is skipped, and objects of other types are left to the base fixture.
        for (int32_t id : m_Owned)
        {
            Object* o = GetInstanceIDMap()->Find(id);
            if (o != nullptr && o->GetType() == &ClassType::Light)
                DeleteObjectInternal(o);
        }
        Light::CleanupClass();
        ClassType::Light.factory = m_SavedFactory;
        ClassType::Light.size = m_SavedSize;
        TransformFixture::TearDown();
    }

    // A light with the defaults and the given type but no game object, so it is not among the
    // manager's lights. Tests that need just a record use this one.
    Light* MakeLight(int type = kLightPoint)
    {
        Light* light = Make<Light>(ClassType::Light);
        light->Reset();
        light->SetType(type);
        return light;
    }
    // A light on a new active game object at `position`, enabled (so on the manager's list).
    Light* MakeLightObject(const char* name, int type, Vector3f position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = MakeGameObject(name);
        // The position is set before the light joins, so the light finds its final place when it
        // becomes active.
        go->QueryTransform()->SetPosition(position);
        Light* light = MakeLight(type);
        go->AddComponentInternal(light);
        return light;
    }
    LightCookieStandIn* MakeTexture(int width, int height, bool cube)
    {
        LightCookieStandIn* texture = ONDREL_NEW(LightCookieStandIn, kMemBaseObject)(kMemBaseObject, width, height, cube);
        Object::AllocateAndAssignInstanceID(texture);
        m_Textures.push_back(texture);
        return texture;
    }

    ObjectFactory m_SavedFactory = nullptr;
    int32_t m_SavedSize = 0;
    std::vector<LightCookieStandIn*> m_Textures;
    ScriptingTestHarness::LogEntryCapture m_Log;
};

TEST_F(LightFixture, ResetDefaultsAndDerivedSpotAndAreaValues)
{
    Light* light = MakeLight();
    const SharedLightData& d = light->GetLightData();
    EXPECT_EQ(d.m_Type, kLightPoint);
    // The default spot angle is 30 degrees. The derived values use its half: the cotangent of 15
    // degrees is 3.7320508 and 1 / cos 15 is 1.0352762. They are kept up to date for a point light
    // too.
    EXPECT_FLOAT_EQ(d.m_CotanHalfSpotAngle, 3.7320508f);
    EXPECT_FLOAT_EQ(d.m_InvCosHalfSpotAngle, 1.0352762f);
    EXPECT_FLOAT_EQ(d.m_AreaRange, 7.0533681f);
    EXPECT_EQ(d.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(d.m_Lightmapping, kLightBakeRealtime);
    EXPECT_FLOAT_EQ(d.m_ColorTemperature, 6570.0f);
    EXPECT_EQ(d.m_Shadows.m_Resolution, -1);
    EXPECT_FLOAT_EQ(d.m_Shadows.m_NormalBias, 0.4f);

    // The record is fetched again after each setter, since a write can move the light to a new
    // record when the old one is shared.
    light->SetType(kLightSpot);
    light->SetSpotAngle(90.0f);
    // Half of 90 degrees is 45: the cotangent is 1 and 1 / cos 45 is the square root of 2.
    EXPECT_NEAR(light->GetLightData().m_CotanHalfSpotAngle, 1.0f, 1e-6f);
    EXPECT_NEAR(light->GetLightData().m_InvCosHalfSpotAngle, 1.4142135f, 1e-6f);

    light->SetType(kLightArea);
    light->SetAreaSize(Vector2f(2.0f, 1.0f));
    // At intensity 1 the radicand is 1 / 0.005 - 1 = 199, whose root is 14.106736. The default
    // area above gives half of that.
    EXPECT_NEAR(light->GetLightData().m_AreaRange, 14.106736f, 1e-4f);
    // For an area light the shader gets the derived range in place of the one set by SetRange.
    EXPECT_FLOAT_EQ(light->GetLightData().m_ShaderData.range, light->GetLightData().m_AreaRange);
    // Below intensity 0.005 the radicand would be negative: range 0, not NaN.
    light->SetIntensity(0.001f);
    // Here the radicand would be 0.001 / 0.005 - 1 = -0.8.
    EXPECT_EQ(light->GetLightData().m_AreaRange, 0.0f);
    // An area of no size reaches nowhere, however bright (infinity times 0 would be NaN).
    EXPECT_EQ(ComputeAreaLightRange(3.0e38f, Vector2f(0.0f, 0.0f)), 0.0f);
    // Dividing 3.0e38 by 0.005 passes the largest float, so the range becomes infinite, and with a
    // real area it is allowed to stay so.
    EXPECT_TRUE(std::isinf(ComputeAreaLightRange(3.0e38f, Vector2f(1.0f, 1.0f))));
    // The opposite corner: no intensity gives range 0 even for an infinite area, where the product
    // would again be NaN.
    EXPECT_EQ(ComputeAreaLightRange(0.0f, Vector2f(INFINITY, 1.0f)), 0.0f);
}

TEST_F(LightFixture, SettersAndConsistencyRepairs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        // Plain function pointers, so the lambdas in the table cannot capture anything and spell
        // out the NaN themselves.
        void (*apply)(Light&);
        float (*read)(const SharedLightData&);
        float expected;
    };
    // Two kinds of repair are covered. Some setters correct the value at once; others store it as
    // given, and CheckConsistency puts it right. The cases that call the check show which fields
    // depend on it.
    const Case cases[] = {
        {"intensity -3", [](Light& l) { l.SetIntensity(-3.0f); }, [](const SharedLightData& d) { return d.m_Intensity; }, 0.0f},
        {"range -1", [](Light& l) { l.SetRange(-1.0f); }, [](const SharedLightData& d) { return d.m_Range; }, 0.0f},
        {"spot angle 0", [](Light& l) { l.SetSpotAngle(0.0f); }, [](const SharedLightData& d) { return d.m_SpotAngle; }, 1.0f},
        {"spot angle 200", [](Light& l) { l.SetSpotAngle(200.0f); }, [](const SharedLightData& d) { return d.m_SpotAngle; }, 179.0f},
        {"near plane at range 5",
            [](Light& l) {
                // The near plane's lower limit is the smaller of 0.1 and a hundredth of the range.
                // Range 5 gives 0.05, while range 50 would give 0.5 and therefore stops at 0.1.
                l.SetRange(5.0f);
                l.SetShadowNearPlane(0.001f);
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane; }, 0.05f},
        {"near plane at range 50",
            [](Light& l) {
                l.SetRange(50.0f);
                l.SetShadowNearPlane(0.001f);
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane; }, 0.1f},
        {"lightmapping 3", [](Light& l) { l.SetLightmapping(3); },
            [](const SharedLightData& d) { return static_cast<float>(d.m_Lightmapping); }, 4.0f},
        {"area light lightmapping",
            [](Light& l) {
                // The type comes first so that SetLightmapping already sees an area light. Asked
                // for 4, it is expected to store 2.
                l.SetType(kLightArea);
                l.SetLightmapping(4);
            },
            [](const SharedLightData& d) { return static_cast<float>(d.m_Lightmapping); }, 2.0f},
        {"type 9", [](Light& l) { l.SetType(9); }, [](const SharedLightData& d) { return static_cast<float>(d.m_Type); }, 3.0f},
        {"shadow strength stored unclamped", [](Light& l) { l.SetShadowStrength(4.0f); },
            [](const SharedLightData& d) { return d.m_Shadows.m_Strength; }, 4.0f},
        {"shadow strength after the check",
            [](Light& l) {
                l.SetShadowStrength(4.0f);
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_Shadows.m_Strength; }, 1.0f},
        // NaN: sizes become 0, the spot angle 30, shadow fields and bounce their defaults.
        {"NaN intensity", [](Light& l) { l.SetIntensity(std::numeric_limits<float>::quiet_NaN()); },
            [](const SharedLightData& d) { return d.m_Intensity; }, 0.0f},
        {"NaN spot angle", [](Light& l) { l.SetSpotAngle(std::numeric_limits<float>::quiet_NaN()); },
            [](const SharedLightData& d) { return d.m_SpotAngle; }, 30.0f},
        {"NaN cookie size", [](Light& l) { l.SetCookieSize(std::numeric_limits<float>::quiet_NaN()); },
            [](const SharedLightData& d) { return d.m_CookieSize; }, 0.0f},
        {"NaN normal bias",
            [](Light& l) {
                l.SetShadowNormalBias(std::numeric_limits<float>::quiet_NaN());
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_Shadows.m_NormalBias; }, 0.4f},
        {"NaN bounce",
            [](Light& l) {
                l.SetBounceIntensity(std::numeric_limits<float>::quiet_NaN());
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_BounceIntensity; }, 1.0f},
        {"negative bounce",
            [](Light& l) {
                // A negative bounce is cut off at 0, unlike a NaN, which falls back to the default
                // of 1.
                l.SetBounceIntensity(-2.0f);
                l.CheckConsistency();
            },
            [](const SharedLightData& d) { return d.m_BounceIntensity; }, 0.0f},
    };
    (void)nan;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new light per case, so that no repair can profit from a value an earlier case has left
        // behind.
        Light* light = MakeLight(kLightSpot);
        c.apply(*light);
        EXPECT_FLOAT_EQ(c.read(light->GetLightData()), c.expected);
        // The derived values are checked in every case, because a NaN that slipped past a setter
        // would show up in the final colour or the area range.
        EXPECT_FALSE(std::isnan(light->GetLightData().m_FinalColor.r));
        EXPECT_FALSE(std::isnan(light->GetLightData().m_AreaRange));
    }
    // Halo: on outside [-0.001, 0.001].
    Light* light = MakeLight();
    // 0.0005 lies inside the band around zero and counts as off. The sign does not matter outside
    // it, so -0.5 turns the halo on.
    light->SetDrawHalo(0.0005f);
    EXPECT_FALSE(light->GetLightData().m_DrawHalo);
    light->SetDrawHalo(-0.5f);
    EXPECT_TRUE(light->GetLightData().m_DrawHalo);
}

TEST_F(LightFixture, CookieRulesPerLightType)
{
    LightCookieStandIn* flat = MakeTexture(256, 256, false);
    LightCookieStandIn* wide = MakeTexture(256, 128, false);
    LightCookieStandIn* cube = MakeTexture(64, 64, true);
    struct Case
    {
        const char* what;
        int type;
        LightCookieStandIn* cookie;
        bool kept;
        size_t messages;
    };
    // Each type has its own rule: the point light wants a cubemap, the spot light a square 2D
    // texture, and the directional light takes a 2D texture of any shape. Only the non-square spot
    // cookie is reported.
    const Case cases[] = {
        {"point keeps a cubemap", kLightPoint, cube, true, 0},
        {"point drops a 2D cookie silently", kLightPoint, flat, false, 0},
        {"spot drops a cubemap silently", kLightSpot, cube, false, 0},
        {"spot keeps a square cookie", kLightSpot, flat, true, 0},
        {"spot drops a non-square cookie", kLightSpot, wide, false, 1},
        {"directional keeps a wide cookie", kLightDirectional, wide, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light* light = MakeLight(c.type);
        // Cleared after the light is made, so that the counts below cover SetCookie alone.
        m_Log.Clear();
        light->SetCookie(c.cookie->GetInstanceID());
        EXPECT_EQ(light->GetLightData().m_Cookie != 0, c.kept);
        EXPECT_EQ(light->GetLightData().m_HasCookie, c.kept);
        // A dropped cookie must leave no binding behind, or the renderer would still see a texture
        // of the wrong dimension.
        EXPECT_EQ(light->GetLightData().m_CookieBinding.dimension, c.kept ? c.cookie->GetDimension() : 0);
        EXPECT_EQ(m_Log.Count("Spotlight cookies must be square (width and height must be equal)"), c.messages);
        // The total equals the count of the one known message, so a drop that should be silent may
        // not log some other text either.
        EXPECT_EQ(m_Log.Entries().size(), c.messages);
    }
}

TEST_F(LightFixture, FinalColourInBothIntensityModesAndShaderValuesPerType)
{
    GraphicsSettings* settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
    // The light reads its intensity mode from the installed graphics settings, so they go into the
    // manager's slot for this part of the test and are taken out again before the shader values.
    SetGameManager(6, settings);
    Light* light = MakeLight(kLightPoint);
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(2.0f);
    light->SetColorTemperature(3000.0f);
    light->SetUseColorTemperature(true);

    settings->m_LightsUseLinearIntensity = false;
    // The setting is changed directly on the manager, which tells no light about it. Precalc makes
    // the light work out its final colour again.
    light->Precalc();
    ColorRGBAf c = light->GetLightData().m_FinalColor;
    // In this mode the intensity is multiplied in before the conversion: 0.5 * 2 = 1 for red, 0.25
    // * 2 = 0.5 for green and 1 * 2 = 2 for blue.
    EXPECT_FLOAT_EQ(c.r, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(c.g, GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(c.b, GammaToLinearSpace(2.0f)) << "the temperature is ignored without linear intensity";
    // Alpha is 1 * 2 and does not go through the colour conversion.
    EXPECT_FLOAT_EQ(c.a, 2.0f);

    settings->m_LightsUseLinearIntensity = true;
    light->Precalc();
    const ColorRGBAf t = ColorTemperatureToRGB(3000.0f);
    c = light->GetLightData().m_FinalColor;
    // Here the colour is converted first, and then the temperature's tint and the intensity are
    // multiplied in. The order matters because the conversion is not linear. Blue needs no
    // conversion, as 1 stays 1.
    EXPECT_FLOAT_EQ(c.r, GammaToLinearSpace(0.5f) * t.r * 2.0f);
    EXPECT_FLOAT_EQ(c.g, GammaToLinearSpace(0.25f) * t.g * 2.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f * t.b * 2.0f);
    SetGameManager(6, nullptr);

    // Shader values on a light placed and turned in the world.
    GameObject* go = MakeGameObject("lamp");
    go->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    struct Case
    {
        int type;
        Vector4f position;
        Vector4f spotDirection;
        float attenuation, spotAngle, range;
    };
    // A directional light puts its direction in the position with w = 0 and has no attenuation.
    // The others use 25 / (10 * 10) = 0.25 at range 10. Lights other than spots get the fixed spot
    // direction (1, 0, 0, 0) and the angle -1.
    const Case cases[] = {
        {kLightSpot, {1, 2, 3, 1}, {0, 0, 1, 0}, 0.25f, 30.0f, 10.0f},
        {kLightDirectional, {0, 0, 1, 0}, {1, 0, 0, 0}, 0.0f, -1.0f, 10.0f},
        {kLightPoint, {1, 2, 3, 1}, {1, 0, 0, 0}, 0.25f, -1.0f, 10.0f},
    };
    // One light goes through all the types, spot first, so the values a spot leaves behind must be
    // overwritten by the types that follow.
    Light* placed = MakeLight();
    go->AddComponentInternal(placed);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.type);
        placed->SetType(k.type);
        const ShaderLightData& s = placed->GetLightData().m_ShaderData;
        EXPECT_EQ(s.type, k.type);
        // Compared as lists, so that a failure prints the four components together.
        EXPECT_EQ(std::vector<float>({s.position.x, s.position.y, s.position.z, s.position.w}),
            std::vector<float>({k.position.x, k.position.y, k.position.z, k.position.w}));
        EXPECT_EQ(std::vector<float>({s.spotDirection.x, s.spotDirection.y, s.spotDirection.z, s.spotDirection.w}),
            std::vector<float>({k.spotDirection.x, k.spotDirection.y, k.spotDirection.z, k.spotDirection.w}));
        EXPECT_FLOAT_EQ(s.attenuation, k.attenuation);
        EXPECT_FLOAT_EQ(s.spotAngle, k.spotAngle);
        EXPECT_FLOAT_EQ(s.range, k.range);
    }

    // A record of a type out of range logs and keeps what it had; a fresh one has the origin
    // looking along +z.
    SharedLightData* fresh = SharedLightData::Create(kMemBaseObject);
    fresh->m_Type = 7;
    m_Log.Clear();
    // Called on the record itself, with the type written into it directly, since Light::SetType
    // would have corrected the 7.
    fresh->FillShaderLightData(fresh->m_ShaderData);
    EXPECT_EQ(m_Log.Count("Unsupported light type"), 1u);
    EXPECT_EQ(fresh->m_ShaderData.spotDirection.z, 1.0f);
    EXPECT_EQ(fresh->m_ShaderData.position.x, 0.0f);
    fresh->Release();
}

TEST_F(LightFixture, CopyOnWriteKeepsAJobsRecordAndFreesItOnRelease)
{
    Light* light = MakeLight();
    light->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // A bare pointer. It stays valid past the next write because of the reference added on the
    // following line.
    const SharedLightData* held = light->GetSharedLightData();
    held->AddRef(); // what a culling job does
    // The record is shared now, so this write goes to a new copy. The light drops its own
    // reference to the old record, which leaves the job's as the last one.
    light->SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_NE(light->GetSharedLightData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(light->GetSharedLightData()->GetRefCount(), 1);
    // The job reads the old values on its own thread and drops the record there.
    float seen = -1.0f;
    // The job's Release is the last, so the record is freed on that thread. Nothing may use held
    // afterwards.
    std::thread job([&] {
        seen = held->m_Color.r;
        held->Release();
    });
    // The join also makes the job's write to seen visible to this thread before it is read.
    job.join();
    EXPECT_EQ(seen, 1.0f);
    EXPECT_EQ(light->GetColor().g, 1.0f);
    // An unshared record is written in place.
    const SharedLightData* own = light->GetSharedLightData();
    // With a single reference there is no reader to protect, so the pointer stays the same.
    light->SetIntensity(3.0f);
    EXPECT_EQ(light->GetSharedLightData(), own);
}

// The command buffers at a light's events: a copy made before a write keeps the attached buffers,
// the record a job still reads holds copies of them; a bad event or a null buffer attaches
// nothing; removing releases them.
TEST_F(LightFixture, CommandBufferListsAreCopiedWithTheRecordAndReleasedWithIt)
{
    SharedLightData* record = SharedLightData::Create(kMemDefault);
    RenderingCommandBuffer* buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    // The record takes a reference of its own, so the buffer counts two with the test's. The
    // refused calls below must not add any, which the count after them confirms.
    EXPECT_TRUE(record->AddCommandBuffer(4, buffer, 64u));
    EXPECT_FALSE(record->AddCommandBuffer(6, buffer));
    EXPECT_FALSE(record->AddCommandBuffer(-1, buffer));
    EXPECT_FALSE(record->AddCommandBuffer(0, nullptr));
    EXPECT_EQ(buffer->GetRefCount(), 2);
    SharedLightData* copy = SharedLightData::Create(kMemDefault);
    // Stands for the moment of a copy on write: copy is the light's new record and record the one
    // a job still reads. The attached buffer moves to copy, and record is left with a duplicate,
    // so later edits of the buffer do not reach the job.
    copy->CopyFrom(*record);
    ASSERT_NE(copy->m_CommandBuffers, nullptr);
    ASSERT_EQ(copy->m_CommandBuffers->GetBuffers(4).size(), 1u);
    EXPECT_EQ(copy->m_CommandBuffers->GetBuffers(4)[0], buffer);
    EXPECT_EQ(copy->m_CommandBuffers->GetMasks(4)[0], 64u);
    ASSERT_EQ(record->m_CommandBuffers->GetBuffers(4).size(), 1u);
    EXPECT_NE(record->m_CommandBuffers->GetBuffers(4)[0], buffer);
    EXPECT_EQ(CountCommandBuffers(*record->m_CommandBuffers), 1);
    // Frees the duplicate along with the old record. The original buffer's count stays at 2, since
    // its reference had already gone over to copy.
    record->Release();
    EXPECT_EQ(buffer->GetRefCount(), 2) << "the copy's reference and the test's";
    copy->RemoveAllCommandBuffers();
    // The lists object is still there after the removal, just empty, so it may be dereferenced.
    EXPECT_EQ(CountCommandBuffers(*copy->m_CommandBuffers), 0);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    copy->Release();
    buffer->Release();
}

// Every stored field with a value other than its default.
StoredBytes GoldenLight()
{
    // The calls follow the order in which the light transfers its fields. Align pads to the next
    // multiple of 4 after single bytes, so a field that is added or moved has to be changed here
    // at the same place.
    StoredBytes g;
    g.Reference(0).Put<uint8_t>(1).Align();                            // m_GameObject, m_Enabled
    g.Put<int32_t>(0);                                                 // m_Type: spot
    g.Put(0.5f).Put(0.25f).Put(0.75f).Put(1.0f);                       // m_Color
    g.Put(2.0f).Put(20.0f).Put(60.0f).Put(12.0f);                      // intensity, range, spot angle, cookie size
    g.Put<int32_t>(2).Put<int32_t>(1024).Put<int32_t>(512);            // shadows: type, resolution, custom
    g.Put(0.5f).Put(0.1f).Put(0.6f).Put(0.3f);                         // strength, bias, normal bias, near
    g.Reference(0).Put<uint8_t>(1).Align();                            // m_Cookie, m_DrawHalo
    g.Put<int32_t>(3).Put<int32_t>(1).Put<int32_t>(1).Put<int32_t>(2); // baking output
    g.Put<uint8_t>(1).Align();                                         // isBaked
    g.Reference(0).Put<int32_t>(1);                                    // m_Flare, m_RenderMode
    g.Put<uint32_t>(0x00FF00FFu).Put<int32_t>(1);                      // m_CullingMask, m_Lightmapping
    g.Put(3.0f).Put(4.0f).Put(0.5f);                                   // m_AreaSize, m_BounceIntensity
    g.Put(5000.0f).Put<uint8_t>(1).Align();                            // temperature and its switch
    return g;
}

TEST_F(LightFixture, GoldenStoredBytesAndTypeTree)
{
    const StoredBytes golden = GoldenLight();
    Light* light = Make<Light>(ClassType::Light);
    LightVia via{light};
    // The returned position equals the length, so the reader used up all the bytes and left no
    // field unread.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(golden.bytes, via), golden.bytes.size());
    const SharedLightData& d = light->GetLightData();
    EXPECT_EQ(d.m_Type, kLightSpot);
    EXPECT_EQ(d.m_Color.b, 0.75f);
    EXPECT_EQ(std::vector<float>({d.m_Intensity, d.m_Range, d.m_SpotAngle, d.m_CookieSize}),
        std::vector<float>({2.0f, 20.0f, 60.0f, 12.0f}));
    EXPECT_EQ(d.m_Shadows.m_CustomResolution, 512);
    EXPECT_EQ(d.m_Shadows.m_NearPlane, 0.3f);
    EXPECT_TRUE(d.m_DrawHalo);
    EXPECT_EQ(d.m_BakingOutput.probeOcclusionLightIndex, 3);
    EXPECT_EQ(d.m_BakingOutput.lightmapBakeMode.mixedLightingMode, 2);
    EXPECT_TRUE(d.m_BakingOutput.isBaked);
    EXPECT_EQ(d.m_RenderMode, 1);
    EXPECT_EQ(d.m_CullingMask, 0x00FF00FFu);
    EXPECT_EQ(d.m_AreaSize.y, 4.0f);
    EXPECT_EQ(d.m_BounceIntensity, 0.5f);
    EXPECT_EQ(d.m_ColorTemperature, 5000.0f);
    EXPECT_TRUE(d.m_UseColorTemperature);
    // Writing the light again must give the same bytes, which also covers the fields that are not
    // checked one by one above.
    EXPECT_EQ(WriteBytes(via), golden.bytes);

    StoredObject stored = Store(via);
    EXPECT_EQ(stored.bytes, golden.bytes);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, Light::kClassVersion);
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Type", "m_Color", "m_Intensity", "m_Range", "m_SpotAngle",
        "m_CookieSize", "m_Shadows", "m_Cookie", "m_DrawHalo", "m_BakingOutput", "m_Flare", "m_RenderMode", "m_CullingMask",
        "m_Lightmapping", "m_AreaSize", "m_BounceIntensity", "m_ColorTemperature", "m_UseColorTemperature"};
    // Walks the tree's children next to the list of names. A missing or misplaced field fails
    // inside the loop, an extra one at the null check behind it.
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(stored.tree.Root().FindChild("m_BakingOutput").GetNode().m_Version, 2);
    EXPECT_NE(stored.tree.Root().FindChild("m_AreaSize").GetNode().m_MetaFlag & 0x200000u, 0u);
    EXPECT_EQ(stored.tree.Root().FindChild("m_CullingMask").Children().GetNode().m_MetaFlag, 0x400001u);

    Light* read = Make<Light>(ClassType::Light);
    // This second light is read by way of the stored type tree rather than by the fixed layout,
    // and it must end up with the same contents.
    LightVia readVia{read};
    // The reader stops after the last boolean; its trailing alignment has nothing after it.
    EXPECT_EQ(CheckedRead(stored.tree, stored.bytes, readVia), stored.bytes.size() - 3);
    EXPECT_EQ(WriteBytes(readVia), golden.bytes);
}

// Old stored lights: what each version lacks or kept in another form.
struct OldStoredLight
{
    // The version decides which fields Transfer writes. The reader finds the number in the stored
    // tree and chooses its upgrade steps by it.
    int version = 2;
    float spotAngle = 40.0f;
    float intensity = 0.5f;
    bool actuallyLightmapped = true;
    int32_t bakeMask = 0;
    bool oldBakingOutput = false;
    static const char* GetTypeString() { return "Light"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        // Only the fields an upgrade step works from are stored. For the rest, the light either
        // keeps what it had or gets a default from the upgrade, and the tests tell the two apart.
        t.Transfer(intensity, "m_Intensity");
        t.Transfer(spotAngle, "m_SpotAngle");
        if (oldBakingOutput)
        {
            OldBakingOutput output{bakeMask};
            t.Transfer(output, "m_BakingOutput");
        }
        // The flag exists up to version 6. From version 7 on it is not written, so the upgrade
        // cannot conclude from it that the light was baked.
        if (version <= 6)
        {
            t.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
            t.Align();
        }
    }
    struct OldBakingOutput
    {
        int32_t mask;
        static const char* GetTypeString() { return "LightBakingOutput"; }
        template <class T>
        void Transfer(T& t)
        {
            // The nested record has a version of its own, which makes the reader treat the mask as
            // the old form whatever the light's version is.
            t.SetVersion(1);
            t.Transfer(mask, "lightmapBakeMask");
        }
    };
};

TEST_F(LightFixture, OldVersionsUpgrade)
{
    const int savedSpace = GetActiveColorSpace();
    struct Case
    {
        const char* what;
        int version;
        bool linear;
        float wantCookieSize, wantIntensity, wantTemperature;
        int wantBakeType;
        bool wantBaked;
    };
    // The stored intensity is 0.5 and the spot angle 40. Version 2 makes the cookie size 2 * 40 =
    // 80. Up to version 5 the intensity is doubled to 1, which the linear conversion leaves at 1,
    // so both colour spaces expect the same number. Versions 6 and 7 keep 0.5.
    const Case cases[] = {
        {"version 2: cookie size from the spot angle", 2, false, 80.0f, 1.0f, 6570.0f, kLightBakeBaked, true},
        {"version 5 linear: L(2I)", 5, true, 7.0f, 1.0f, 6570.0f, kLightBakeBaked, true},
        {"version 5 gamma: 2I", 5, false, 7.0f, 1.0f, 6570.0f, kLightBakeBaked, true},
        {"version 6 keeps the intensity", 6, false, 7.0f, 0.5f, 6570.0f, kLightBakeBaked, true},
        {"version 7: temperature default", 7, false, 7.0f, 0.5f, 6570.0f, kLightBakeRealtime, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The unary plus turns each lambda into a function pointer. Without it the two branches
        // would have unrelated types and the conditional would not compile.
        SetActiveColorSpaceQuery(c.linear ? +[] { return 1; } : +[] { return 0; });
        OldStoredLight old;
        old.version = c.version;
        StoredObject stored = Store(old);
        Light* light = MakeLight(kLightSpot);
        // The light starts with values that are neither defaults nor stored. The 7 must survive
        // where the upgrade leaves the cookie size alone, while 4000 and the switch must be
        // replaced by the defaults.
        light->SetCookieSize(7.0f);
        light->SetColorTemperature(4000.0f);
        light->SetUseColorTemperature(true);
        LightVia via{light};
        CheckedRead(stored.tree, stored.bytes, via);
        const SharedLightData& d = light->GetLightData();
        EXPECT_FLOAT_EQ(d.m_CookieSize, c.wantCookieSize);
        EXPECT_FLOAT_EQ(d.m_Intensity, c.wantIntensity);
        EXPECT_FLOAT_EQ(d.m_ColorTemperature, c.wantTemperature);
        EXPECT_FALSE(d.m_UseColorTemperature);
        EXPECT_EQ(d.m_BakingOutput.lightmapBakeMode.lightmapBakeType, c.wantBakeType);
        EXPECT_EQ(d.m_BakingOutput.isBaked, c.wantBaked);
        if (c.version <= 6)
        {
            EXPECT_EQ(d.m_BakingOutput.probeOcclusionLightIndex, -1);
        }
    }
    (void)savedSpace;
    // Takes the lambda out again, so that later tests do not see this colour space.
    SetActiveColorSpaceQuery(nullptr);

    // A baking output of version 1 maps its bake mask by the first set bit.
    struct MaskCase
    {
        int32_t mask;
        int bakeType, mixedMode;
        bool baked;
    };
    // Lower bits win: 2 | 4 counts as 2 and comes out baked. Bit 17 turns the first kind from
    // realtime to mixed, and 16 holds none of the known bits, so that light counts as not baked.
    const MaskCase masks[] = {
        {1, kLightBakeRealtime, 2, true},
        {1 | (1 << 17), kLightBakeMixed, 0, true},
        {2 | 4, kLightBakeBaked, 2, true},
        {4, kLightBakeMixed, 1, true},
        {8, kLightBakeMixed, 2, true},
        {16, kLightBakeRealtime, 2, false},
    };
    for (const MaskCase& m : masks)
    {
        SCOPED_TRACE(m.mask);
        OldStoredLight old;
        // Version 8 writes no m_ActuallyLightmapped, so the result can come from the mask alone.
        old.version = 8;
        old.oldBakingOutput = true;
        old.bakeMask = m.mask;
        StoredObject stored = Store(old);
        Light* light = MakeLight();
        LightVia via{light};
        CheckedRead(stored.tree, stored.bytes, via);
        const LightBakingOutput& out = light->GetLightData().m_BakingOutput;
        EXPECT_EQ(out.lightmapBakeMode.lightmapBakeType, m.bakeType);
        EXPECT_EQ(out.lightmapBakeMode.mixedLightingMode, m.mixedMode);
        EXPECT_EQ(out.isBaked, m.baked);
        EXPECT_EQ(out.occlusionMaskChannel, -1);
    }
}

TEST_F(LightFixture, ManagerListsLightsAndFollowsTheirTransforms)
{
    LightManager* manager = GetLightManager();
    ASSERT_NE(manager, nullptr);
    // The manager is shared between tests, so this also shows that earlier ones took their lights
    // off its list.
    EXPECT_TRUE(manager->IsEmpty());
    Light* a = MakeLightObject("a", kLightPoint, Vector3f(1.0f, 0.0f, 0.0f));
    Light* b = MakeLightObject("b", kLightDirectional);
    std::vector<Light*> order;
    // Visits the lights in the order in which they joined.
    manager->ForEachLight([&](Light& l) { order.push_back(&l); });
    EXPECT_EQ(order, std::vector<Light*>({a, b}));
    EXPECT_EQ(a->GetLightData().m_ShaderData.position.x, 1.0f);

    a->GetGameObject()->QueryTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Moving the object does not update the light by itself. The manager just knows that the
    // transform changed, and the light's record keeps the old position until
    // EnsureTransformUpToDate is called.
    EXPECT_FALSE(manager->IsTransformClean(*a));
    a->EnsureTransformUpToDate();
    EXPECT_TRUE(manager->IsTransformClean(*a));
    EXPECT_EQ(a->GetLightData().m_ShaderData.position.x, 5.0f);

    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInList());
    // A light off the list is not tracked, so it counts as not clean even though it has not moved.
    EXPECT_FALSE(manager->IsTransformClean(*a));
    order.clear();
    manager->ForEachLight([&](Light& l) { order.push_back(&l); });
    EXPECT_EQ(order, std::vector<Light*>({b}));
}

TEST_F(LightFixture, MainLightChoice)
{
    // Returns the record of a new detached directional light. The light keeps owning it and the
    // fixture deletes the light, so the callers release nothing.
    auto record = [&](float intensity, ColorRGBAf color, int shadows, int renderMode) {
        Light* light = MakeLight(kLightDirectional);
        light->SetIntensity(intensity);
        light->SetColor(color);
        light->SetShadowType(shadows);
        light->SetRenderMode(renderMode);
        return light->GetSharedLightData();
    };
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    {
        const SharedLightData* lights[] = {record(1.0f, white, 0, 0), record(1.0f, white, 0, 0)};
        EXPECT_EQ(SelectMainLightIndex(lights, 2), 0) << "equal scores: the first";
    }
    {
        // The last argument is the render mode, and 2 marks a light as not important. It loses
        // even at intensity 5 against a light without any intensity.
        const SharedLightData* lights[] = {record(5.0f, white, 0, 2), record(0.0f, white, 0, 0)};
        EXPECT_EQ(SelectMainLightIndex(lights, 2), 1) << "not important never wins; zero intensity still can";
    }
    {
        // The shadow factor of 16 makes 0.2 into 3.2, just above 3.
        const SharedLightData* lights[] = {record(3.0f, white, 0, 0), record(0.2f, white, 1, 0)};
        EXPECT_EQ(SelectMainLightIndex(lights, 2), 1) << "shadowed 0.2 × 16 outranks 3";
    }
    {
        const SharedLightData* lights[] = {record(1.0f, white, 0, 2)};
        // With no candidate left the answer is -1, not the first index.
        EXPECT_EQ(SelectMainLightIndex(lights, 1), -1);
    }
    // Through the manager: only directional lights, visible ones when asked.
    MakeLightObject("point", kLightPoint);
    Light* dim = MakeLightObject("dim", kLightDirectional);
    // Too dim to count as visible, but still a directional light. It is therefore found when
    // visibility is not asked for and missed when it is.
    dim->SetIntensity(0.0005f);
    EXPECT_EQ(GetLightManager()->FindMainLight(false), dim);
    EXPECT_EQ(GetLightManager()->FindMainLight(true), nullptr);
    Light* sun = MakeLightObject("sun", kLightDirectional);
    EXPECT_EQ(GetLightManager()->FindMainLight(true), sun);

    struct VisibleCase
    {
        const char* what;
        int type;
        float intensity, range, spotAngle;
        uint32_t lightMask, cameraMask;
        bool visible;
    };
    // Each invisible case breaks one condition and leaves the others fulfilled. The masks 1 and 2
    // share no bit, and 0.0009 lies just below the smallest intensity and spot range that count.
    const VisibleCase visible[] = {
        {"point", kLightPoint, 1, 10, 30, ~0u, ~0u, true},
        {"no shared layer", kLightPoint, 1, 10, 30, 1u, 2u, false},
        {"too dim", kLightPoint, 0.0009f, 10, 30, ~0u, ~0u, false},
        {"point without range", kLightPoint, 1, 1e-9f, 30, ~0u, ~0u, false},
        {"spot without range", kLightSpot, 1, 0.0009f, 30, ~0u, ~0u, false},
        {"area lights are baked", kLightArea, 1, 10, 30, ~0u, ~0u, false},
    };
    for (const VisibleCase& v : visible)
    {
        SCOPED_TRACE(v.what);
        Light* light = MakeLight(v.type);
        light->SetIntensity(v.intensity);
        light->SetRange(v.range);
        light->SetCullingMask(v.lightMask);
        EXPECT_EQ(IsLightVisibleForCulling(light->GetLightData(), v.cameraMask), v.visible);
    }
}
} // namespace

namespace
{
// A camera at the origin looking along +z (90 degrees, square, near 0.3, far 100).
LightCullingContext FixedFrustum()
{
    LightCullingContext context;
    Matrix4x4f projection, flip, worldToClip;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    // The projection looks along -z, so z is mirrored first to give a camera that looks along +z.
    // The planes and both eye matrices come from the same product and agree with each other.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, flip, worldToClip);
    ExtractProjectionPlanes(worldToClip, context.planes);
    // Both eyes start out equal. Tests for two eyes replace the second matrix and set the stereo
    // flag.
    context.eyeWorldToClip[0] = context.eyeWorldToClip[1] = worldToClip;
    context.nearPlane = 0.3f;
    context.farPlane = 100.0f;
    context.shadowDistance = 50.0f;
    return context;
}

// The culling job tests spheres four at a time; every sphere must land where the one-at-a-time
// rule puts it (only the nearest violated plane counts: visible below the radius, off screen with
// its fade below twice the radius), in index order, for blocks that start and end anywhere, with
// NaN and infinite spheres among them.
TEST_F(LightFixture, CullingJobKeepsTheNearestPlaneRuleForEverySphere)
{
    const LightCullingContext context = FixedFrustum();
    // Not a multiple of 4, 8 or 32, so a block that runs to the end finishes with partly filled
    // groups at all of these widths.
    constexpr int kCount = 203;
    std::vector<SharedLightData*> records;
    std::vector<Vector4f> spheres;
    uint32_t seed = 99u;
    // A small generator with a fixed seed, so each run gets the same lights. The upper 24 bits
    // divided by 2^24 give a fraction from 0 up to but not including 1.
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < kCount; ++i)
    {
        SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
        d->m_Type = i % 2 == 0 ? kLightPoint : kLightSpot;
        d->m_Range = next(0.5f, 8.0f);
        Vector3f p(next(-60.0f, 60.0f), next(-60.0f, 60.0f), next(-30.0f, 120.0f));
        // Odd ones get NaN and even ones minus infinity, for example light 5 and light 22.
        if (i % 17 == 5)
            p.x = i % 2 ? nan : -inf;
        d->m_LocalToWorld.SetTranslate(p);
        records.push_back(d);
        float radius = d->m_Range;
        // Light 7 gets a NaN radius and light 30 an infinite one. The record's own range stays
        // finite; just the sphere handed to the job changes.
        if (i % 23 == 7)
            radius = i % 2 ? nan : inf;
        spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
    }
    // Blocks around the job's chunk of 32 lights and its groups of 8 and 4 as well (and an empty one).
    for (const auto& [begin, end] : {std::pair{0, kCount}, std::pair{3, 19}, std::pair{19, 22}, std::pair{101, kCount}, std::pair{0, 32},
             std::pair{0, 36}, std::pair{5, 69}, std::pair{64, 97}, std::pair{7, 7}, std::pair{10, 17}, std::pair{40, 48},
             std::pair{40, 52}, std::pair{1, 16}, std::pair{100, 139}})
    {
        // Values the job does not produce, so an entry it should have left alone can be recognised
        // afterwards.
        std::vector<Rectf> rects(kCount * 2, Rectf{-1.0f, -1.0f, -1.0f, -1.0f});
        std::vector<uint8_t> masks(kCount, 9);
        LightCullingBlockOutput out;
        CullLightsJob(context, records.data(), spheres.data(), begin, end, rects.data(), masks.data(), out);
        // The camera's shared data made once gives the same lists, rectangles and masks.
        {
            const LightCullingJobData job(context);
            std::vector<Rectf> sharedRects(kCount * 2, Rectf{-1.0f, -1.0f, -1.0f, -1.0f});
            std::vector<uint8_t> sharedMasks(kCount, 9);
            LightCullingBlockOutput shared;
            // Room made beforehand must not change the result. The other output starts without
            // any.
            shared.Reserve(kCount);
            CullLightsJob(job, records.data(), spheres.data(), begin, end, sharedRects.data(), sharedMasks.data(), shared);
            // Compared byte by byte, so that NaN equals NaN and even the sign of a zero counts.
            EXPECT_EQ(std::memcmp(sharedRects.data(), rects.data(), rects.size() * sizeof(Rectf)), 0) << begin;
            EXPECT_EQ(sharedMasks, masks) << begin;
            EXPECT_EQ(std::vector<int>(shared.visible.begin(), shared.visible.end()), std::vector<int>(out.visible.begin(), out.visible.end()));
            EXPECT_EQ(std::vector<int>(shared.offScreen.begin(), shared.offScreen.end()),
                std::vector<int>(out.offScreen.begin(), out.offScreen.end()));
            // The fades bit for bit (an empty list may have no storage at all).
            ASSERT_EQ(shared.offScreenFade.size(), out.offScreenFade.size());
            if (!out.offScreenFade.empty())
                EXPECT_EQ(std::memcmp(shared.offScreenFade.data(), out.offScreenFade.data(), out.offScreenFade.size() * sizeof(float)), 0);
        }
        std::vector<int> visible, offScreen;
        std::vector<float> fades;
        for (int i = begin; i < end; ++i)
        {
            // Zero means that no plane is violated; otherwise this is the smallest distance behind
            // a plane. A centre 3 behind one and 5 behind another gives 3.
            float outside = 0.0f;
            for (const Plane& plane : context.planes)
            {
                const float d = plane.GetDistanceToPoint(Vector3f(spheres[i].x, spheres[i].y, spheres[i].z));
                // A NaN distance fails this comparison, so a centre with a NaN coordinate violates
                // no plane and outside stays 0.
                if (d < 0.0f && (outside == 0.0f || -d < outside))
                    outside = -d;
            }
            const float radius = spheres[i].w;
            // With a NaN radius both this test and the off-screen one are false, so such a light
            // ends up in neither list. An infinite radius is visible for any finite distance.
            if (outside < radius)
            {
                visible.push_back(i);
                Rectf expected[2];
                // The function for a single light gives the expected rectangle and mask. There is
                // one eye here, so just the first of the two rectangles is compared.
                EXPECT_EQ(masks[i], ComputeLightScreenRects(context, *records[i], expected)) << i;
                EXPECT_EQ(std::memcmp(&rects[i * 2], expected, sizeof(Rectf)), 0) << i;
            }
            else
            {
                EXPECT_EQ(masks[i], 0) << i;
                EXPECT_EQ(rects[i * 2].x, -1.0f) << "no rectangle written for " << i;
                if (outside < 2.0f * radius)
                {
                    offScreen.push_back(i);
                    // The fade falls from 1 at one radius outside to 0 at two. Radius 2 and
                    // distance 3 give 1 - (3 - 2) / 2 = 0.5.
                    fades.push_back(1.0f - (outside - radius) / radius);
                }
            }
        }
        EXPECT_EQ(std::vector<int>(out.visible.begin(), out.visible.end()), visible) << begin;
        EXPECT_EQ(std::vector<int>(out.offScreen.begin(), out.offScreen.end()), offScreen) << begin;
        EXPECT_EQ(std::vector<float>(out.offScreenFade.begin(), out.offScreenFade.end()), fades) << begin;
        if (begin == 0 && end == kCount)
        {
            // Makes sure the random lights really exercise both lists, since two empty lists would
            // match as well.
            EXPECT_GT(visible.size(), 20u);
            EXPECT_GT(offScreen.size(), 5u);
        }
    }
    // Two eyes: the shared data's second eye gives what the block's own lanes give.
    LightCullingContext stereo = context;
    stereo.stereo = true;
    Matrix4x4f shift, eyeRight;
    shift.SetTranslate(Vector3f(-0.5f, 0.2f, 0.0f));
    // The shift is applied to world positions before the first eye's matrix, so the second eye
    // looks the same way from a slightly different place.
    MultiplyMatrices4x4(context.eyeWorldToClip[0], shift, eyeRight);
    stereo.eyeWorldToClip[1] = eyeRight;
    std::vector<Rectf> ownRects(kCount * 2), sharedRects(kCount * 2);
    std::vector<uint8_t> ownMasks(kCount), sharedMasks(kCount);
    LightCullingBlockOutput own, shared;
    CullLightsJob(stereo, records.data(), spheres.data(), 0, kCount, ownRects.data(), ownMasks.data(), own);
    const LightCullingJobData job(stereo);
    CullLightsJob(job, records.data(), spheres.data(), 0, kCount, sharedRects.data(), sharedMasks.data(), shared);
    EXPECT_EQ(std::memcmp(sharedRects.data(), ownRects.data(), ownRects.size() * sizeof(Rectf)), 0);
    EXPECT_EQ(sharedMasks, ownMasks);
    EXPECT_NE(std::count(ownMasks.begin(), ownMasks.end(), uint8_t{3}), 0) << "some lights reach both eyes";
    for (SharedLightData* d : records)
        d->Release();
}

// The screen rectangles clip only the hull faces that cross the eye's or the near plane, and skip
// the clipping for hulls that lie wholly beyond a side of the view; they must equal clipping
// every face of the hull exactly, in both eyes, for lights in front, around, behind and beside
// the eye.
TEST_F(LightFixture, ScreenRectanglesEqualClippingTheWholeHull)
{
    LightCullingContext context = FixedFrustum();
    context.stereo = true;
    Matrix4x4f projection, flip, shift, view;
    // The second eye gets another angle, aspect and near plane, not just an offset, so a result
    // mixed up between the eyes cannot pass by accident.
    projection.SetPerspective(70.0f, 1.5f, 0.05f, 500.0f);
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    shift.SetTranslate(Vector3f(-0.5f, 0.2f, 0.0f));
    MultiplyMatrices4x4(flip, shift, view);
    MultiplyMatrices4x4(projection, view, context.eyeWorldToClip[1]);
    SharedLightData* light = SharedLightData::Create(kMemTempAlloc);
    uint32_t seed = 12345u;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Counted during the checks and tested at the end, so that the random lights cannot quietly
    // miss the hard cases.
    int clipped = 0, nonEmpty = 0, emptyCrossing = 0;
    std::vector<SharedLightData*> kept;
    std::vector<Rectf> keptRects;
    std::vector<uint8_t> keptMasks;
    // The rectangles of both eyes against clipping every face of the hull; returns eye 0's mask.
    const auto check = [&](int c) {
        // Every face of the hull through the clipper.
        Vector3f points[24];
        uint8_t counts[6];
        int polygons = 0, n = 0;
        if (light->m_Type == kLightSpot)
        {
            Vector3f p[5];
            // p[0] is the apex and p[1] to p[4] are the corners of the base, in order around it.
            CalculateSpotLightPyramid(light->m_LocalToWorld, light->m_Range, light->m_CotanHalfSpotAngle, p);
            for (int i = 0; i < 4; ++i)
            {
                points[n++] = p[0];
                points[n++] = p[1 + i];
                // The remainder closes the ring: the last side, i = 3, uses corners 4 and 1.
                points[n++] = p[1 + (i + 1) % 4];
                counts[polygons++] = 3;
            }
            for (int i = 1; i < 5; ++i)
                points[n++] = p[i];
            counts[polygons++] = 4;
        }
        else
        {
            const Vector3f o = light->m_LocalToWorld.GetPosition();
            const float r = light->m_Range;
            // The bits of a corner number choose its signs: bit 0 is x, bit 1 is y and bit 2 is z.
            // Corner 5 is +x, -y, +z, and the face 0, 1, 3, 2 is the one at -z.
            static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& face : kFaces)
            {
                for (int k : face)
                    points[n++] = Vector3f(o.x + ((k & 1) ? r : -r), o.y + ((k & 2) ? r : -r), o.z + ((k & 4) ? r : -r));
                counts[polygons++] = 4;
            }
        }
        Rectf rects[2];
        const uint8_t mask = ComputeLightScreenRects(context, *light, rects);
        // Kept for the culling job's pass below.
        SharedLightData* copy = SharedLightData::Create(kMemTempAlloc);
        copy->m_Type = light->m_Type;
        copy->m_Range = light->m_Range;
        copy->m_CotanHalfSpotAngle = light->m_CotanHalfSpotAngle;
        copy->m_LocalToWorld = light->m_LocalToWorld;
        kept.push_back(copy);
        keptRects.push_back(rects[0]);
        keptRects.push_back(rects[1]);
        keptMasks.push_back(mask);
        for (int eye = 0; eye < 2; ++eye)
        {
            const Matrix4x4f& m = context.eyeWorldToClip[eye];
            MinMaxAABB box;
            // The reference result: all faces go through the clipper without any shortcut.
            CalculateClippedScreenBounds(points, counts, polygons, m, box);
            Rectf expected{0.0f, 0.0f, 0.0f, 0.0f};
            // An empty box has its minimum at or above its maximum on some axis, and the expected
            // rectangle is then all zeros.
            if (box.m_Min.x < box.m_Max.x && box.m_Min.y < box.m_Max.y)
                expected = Rectf{(box.m_Min.x + 1.0f) * 0.5f, (box.m_Min.y + 1.0f) * 0.5f, (box.m_Max.x - box.m_Min.x) * 0.5f,
                    (box.m_Max.y - box.m_Min.y) * 0.5f};
            EXPECT_EQ((mask >> eye) & 1, expected.width > 0.0f ? 1 : 0) << "case " << c << " eye " << eye;
            // Exact comparison without tolerance: the shortcuts may save work but must not change
            // the last bit.
            EXPECT_EQ(rects[eye].x, expected.x) << "case " << c << " eye " << eye;
            EXPECT_EQ(rects[eye].y, expected.y) << "case " << c << " eye " << eye;
            EXPECT_EQ(rects[eye].width, expected.width) << "case " << c << " eye " << eye;
            EXPECT_EQ(rects[eye].height, expected.height) << "case " << c << " eye " << eye;
            bool crossing = false;
            for (int i = 0; i < n; ++i)
                crossing |= m[3] * points[i].x + m[7] * points[i].y + m[11] * points[i].z + m[15] < 0.0f;
            clipped += crossing;
            nonEmpty += expected.width > 0.0f;
            emptyCrossing += crossing && !(expected.width > 0.0f);
        }
        return mask & 1;
    };
    for (int c = 0; c < 3000; ++c)
    {
        light->m_Type = c % 2 == 0 ? kLightSpot : kLightPoint;
        light->m_Range = next(0.5f, 12.0f);
        light->m_CotanHalfSpotAngle = 1.0f / std::tan(next(5.0f, 80.0f) * 3.14159265f / 180.0f);
        // The last component is at least 0.1, so the quaternion cannot have length zero before it
        // is normalised.
        const Quaternionf rotation = Normalize(Quaternionf(next(-1.0f, 1.0f), next(-1.0f, 1.0f), next(-1.0f, 1.0f), next(0.1f, 1.0f)));
        // Every third case beside the eye, where hulls cross the eye's plane off to a side.
        const float spread = c % 3 == 0 ? 40.0f : 10.0f;
        const float scale = c % 5 == 0 ? next(0.3f, 3.0f) : 1.0f; // the spot's pyramid follows the axes' lengths
        const float z = c % 3 == 0 ? next(-6.0f, 6.0f) : next(-8.0f, 20.0f);
        light->m_LocalToWorld.SetTRS(Vector3f(next(-spread, spread), next(-spread, spread), z), rotation, Vector3f(scale, scale, scale));
        check(c);
    }
    // Cubes that reach past a side of eye 0 (x = ±w, y = ±w) by a hair, across the eye's plane and in
    // front of it: their rectangles are slivers, never dropped; a hair short of it they are empty.
    light->m_Type = kLightPoint;
    light->m_Range = 2.0f;
    int slivers = 0;
    // c packs four choices: bit 0 the depth, bits 1 and 2 the hair, bit 3 the side and bit 4 the
    // axis. That makes 32 cubes, half of them with a positive hair.
    for (int c = 0; c < 32; ++c)
    {
        const float r = light->m_Range, cz = c % 2 == 0 ? 0.0f : 5.0f;
        const float hair = (c / 2) % 4 == 0 ? 1e-3f : ((c / 2) % 4 == 1 ? 1e-2f : ((c / 2) % 4 == 2 ? -1e-3f : -1e-2f));
        const float sign = (c / 8) % 2 == 0 ? -1.0f : 1.0f; // left or bottom, right or top
        // At 90 degrees the view's edge lies as far sideways as it lies deep. With cz = 5, r = 2
        // and hair = 0.01 the centre is at 8.99, so the inner face is at 6.99, just inside the
        // edge of 7 at the cube's far face.
        const float across = sign * (cz + 2.0f * r - hair); // the centre's offset along the side's axis
        const Vector3f centre = c / 16 == 0 ? Vector3f(across, 0.0f, cz) : Vector3f(0.0f, across, cz);
        light->m_LocalToWorld.SetTranslate(centre);
        // check stands on the left of the && so that it also runs for the cubes that miss the
        // view.
        slivers += check(1000 + c) && hair > 0.0f;
    }
    EXPECT_EQ(slivers, 16) << "every cube a hair onto the view has a rectangle in eye 0";
    // Hulls around the eye: the whole view when they hold it near the eye, else what the
    // clipper keeps (a cube whose side passes just beside the eye, a spot light behind the eye).
    struct AroundEye
    {
        int type;
        Vector3f position;
        float range;
        bool wholeView;
    };
    // The near plane is at 0.3. The cube at z = -0.9 reaches just 0.1 and cannot fill the view.
    // The one at x = 0.25 begins at -0.06, inside the view's left edge of -0.3 there, so a strip
    // stays free.
    const AroundEye around[] = {
        {kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), 2.0f, true},
        {kLightPoint, Vector3f(0.4f, -0.3f, 0.2f), 1.0f, true},
        {kLightPoint, Vector3f(0.0f, 0.0f, 0.3f), 0.31f, true},
        {kLightPoint, Vector3f(0.25f, 0.0f, 0.3f), 0.31f, false},
        {kLightPoint, Vector3f(0.0f, 0.0f, -0.9f), 1.0f, false},
        {kLightSpot, Vector3f(0.0f, 0.0f, -1.0f), 20.0f, true},
        {kLightSpot, Vector3f(0.0f, 0.0f, -0.05f), 20.0f, true},
        {kLightSpot, Vector3f(2.0f, 0.0f, -0.05f), 1.0f, false},
    };
    for (const AroundEye& a : around)
    {
        light->m_Type = a.type;
        light->m_Range = a.range;
        light->m_CotanHalfSpotAngle = 1.0f / std::tan(60.0f * 3.14159265f / 180.0f);
        light->m_LocalToWorld.SetTranslate(a.position);
        check(2000);
        Rectf rects[2];
        ComputeLightScreenRects(context, *light, rects);
        // Compared exactly, so the whole view has to come out as 0, 0, 1, 1 and not merely close
        // to it.
        const bool whole = rects[0].x == 0.0f && rects[0].y == 0.0f && rects[0].width == 1.0f && rects[0].height == 1.0f;
        EXPECT_EQ(whole, a.wholeView) << a.position.x << " " << a.position.z << " " << a.range;
    }
    EXPECT_GT(clipped, 1000) << "enough hulls reach behind the eye";
    EXPECT_GT(emptyCrossing, 300) << "enough of them lie beside the view";
    EXPECT_GT(nonEmpty, 2000);
    // The culling job builds the same rectangles for the same lights, whatever width its groups
    // have: every light visible (a sphere around the eye), blocks of uneven lengths.
    const int count = static_cast<int>(kept.size());
    // A radius this large keeps any light from being culled, so the job must build a rectangle for
    // each of them.
    const std::vector<Vector4f> spheres(kept.size(), Vector4f(0.0f, 0.0f, 0.0f, 1e30f));
    std::vector<Rectf> jobRects(kept.size() * 2);
    std::vector<uint8_t> jobMasks(kept.size());
    const LightCullingJobData job(context);
    LightCullingBlockOutput out;
    // The lengths run 1, 4, 7, 10 and so on and wrap around after 43, so blocks start and end at
    // changing places within the job's groups. The job appends to out, which therefore collects
    // the visible lights of all the blocks.
    for (int begin = 0, length = 1; begin < count; begin += length, length = length % 41 + 3)
        CullLightsJob(job, kept.data(), spheres.data(), begin, std::min(count, begin + length), jobRects.data(), jobMasks.data(), out);
    EXPECT_EQ(static_cast<int>(out.visible.size()), count);
    EXPECT_EQ(jobMasks, keptMasks);
    EXPECT_EQ(std::memcmp(jobRects.data(), keptRects.data(), keptRects.size() * sizeof(Rectf)), 0);
    for (SharedLightData* d : kept)
        d->Release();
    light->Release();
}

TEST_F(LightFixture, CullingGroupsCountsAndFades)
{
    LightManager& manager = *GetLightManager();
    const LightCullingContext context = FixedFrustum();
    ActiveLights active;
    // Without lights or callbacks the result has to be empty and without a main light.
    CullLights(manager, context, active);
    EXPECT_TRUE(active.m_Lights.empty());
    EXPECT_FALSE(active.m_HasMainLight);

    // Made before the brighter sun on purpose: the main light must come first in the result even
    // though it joined the manager later.
    Light* dimSun = MakeLightObject("dimSun", kLightDirectional);
    Light* sun = MakeLightObject("sun", kLightDirectional);
    sun->SetIntensity(2.0f);
    Light* point = MakeLightObject("point", kLightPoint, Vector3f(0.0f, 0.0f, 10.0f));
    point->SetRange(2.0f);
    // Mixed lighting in shadow-mask mode: the local shadow-mask flag comes from on-screen lights.
    SharedLightData& pointData = *point->GetSharedLightData();
    pointData.m_BakingOutput.isBaked = true;
    pointData.m_BakingOutput.lightmapBakeMode = LightmapBakeMode{kLightBakeMixed, 2};
    Light* spot = MakeLightObject("spot", kLightSpot, Vector3f(1.0f, 0.0f, 20.0f));
    // 1.5 radii beyond the far plane: off screen with fade 0.5; 2 radii: dropped.
    Light* fading = MakeLightObject("fading", kLightPoint, Vector3f(0.0f, 0.0f, 103.0f));
    fading->SetRange(2.0f);
    Light* gone = MakeLightObject("gone", kLightPoint, Vector3f(0.0f, 0.0f, 104.0f));
    gone->SetRange(2.0f);
    // A spot's culling sphere has the radius range / cos(half angle) = 10 * 1.0352762. The light
    // is placed 1.5 of these radii beyond the far plane.
    Light* fadingSpot = MakeLightObject("fadingSpot", kLightSpot, Vector3f(0.0f, 0.0f, 100.0f + 1.5f * 10.0f * 1.0352762f));
    Light* baked = MakeLightObject("baked", kLightPoint, Vector3f(0.0f, 0.0f, 5.0f));
    // Stands in plain view, yet area lights do not take part in culling, so it must be missing
    // from the result.
    baked->SetType(kLightArea);

    CullLights(manager, context, active);
    std::vector<const SharedLightData*> order;
    for (const ActiveLight& a : active.m_Lights)
        order.push_back(a.light);
    // The groups in their fixed order: directional with the main light first, on-screen spots,
    // on-screen points, off-screen spots, off-screen points. The counts below cut the list into
    // these runs.
    const std::vector<const SharedLightData*> expected = {&sun->GetLightData(), &dimSun->GetLightData(), &spot->GetLightData(),
        &point->GetLightData(), &fadingSpot->GetLightData(), &fading->GetLightData()};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(active.m_HasMainLight);
    EXPECT_EQ(active.m_DirectionalCount, 2);
    EXPECT_EQ(active.m_OnScreenSpotCount, 1);
    EXPECT_EQ(active.m_OnScreenPointCount, 1);
    EXPECT_EQ(active.m_OffScreenSpotCount, 1);
    EXPECT_EQ(active.m_OffScreenPointCount, 1);
    EXPECT_TRUE(active.m_LocalShadowMask);
    ASSERT_EQ(active.m_Lights.size(), 6u);
    EXPECT_FLOAT_EQ(active.m_Lights[4].sphere.w, 10.0f * 1.0352762f) << "a spot's sphere covers its cone";
    // The far plane comes out of the projection matrix with float rounding.
    EXPECT_NEAR(active.m_Lights[4].fade, 0.5f, 2e-3f);
    EXPECT_NEAR(active.m_Lights[5].fade, 0.5f, 2e-3f);
    EXPECT_FALSE(active.m_Lights[5].onScreen);
    EXPECT_TRUE(active.m_Lights[5].offScreen);
    const ActiveLight& onScreenPoint = active.m_Lights[3];
    EXPECT_TRUE(onScreenPoint.onScreen);
    EXPECT_GT(onScreenPoint.screenRects[0].width, 0.0f);
    EXPECT_NEAR(onScreenPoint.screenRects[0].x + onScreenPoint.screenRects[0].width * 0.5f, 0.5f, 1e-4f) << "centred";
    EXPECT_TRUE(onScreenPoint.shadowVisible) << "on screen and nearer than the shadow distance";
    EXPECT_FALSE(active.m_Lights[5].shadowVisible) << "off screen";
    EXPECT_EQ(onScreenPoint.bounds.m_Extent.x, 2.0f);
    // A directional light reaches everywhere, so its bounds are infinite.
    EXPECT_TRUE(std::isinf(active.m_Lights[0].bounds.m_Extent.x));
    // Each entry holds a reference for the frame; clearing drops them.
    EXPECT_EQ(point->GetSharedLightData()->GetRefCount(), 2);
    active.Clear();
    EXPECT_EQ(point->GetSharedLightData()->GetRefCount(), 1);

    // Lights of scenes outside the camera's scene mask are not culled at all.
    LightCullingContext noScenes = context;
    noScenes.sceneCullingMask = 0;
    CullLights(manager, noScenes, active);
    EXPECT_TRUE(active.m_Lights.empty());
    EXPECT_FALSE(active.m_HasMainLight);
    (void)gone;
    (void)baked;

    // Only off-screen lights in shadow-mask mode leave the flag clear; a visible light whose
    // rectangle is empty for the eye becomes off screen with fade 1.
    point->SetEnabled(false);
    fading->GetSharedLightData()->m_BakingOutput = pointData.m_BakingOutput;
    LightCullingContext otherEye = context;
    Matrix4x4f turned;
    turned.SetScale(Vector3f(1.0f, 1.0f, 1.0f)); // looks along -z: nothing of +z is in front
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    // Just the eye's matrix is turned round; the culling planes still face +z. The spot therefore
    // passes the sphere test and then gets an empty rectangle.
    MultiplyMatrices4x4(projection, turned, otherEye.eyeWorldToClip[0]);
    CullLights(manager, otherEye, active);
    EXPECT_FALSE(active.m_LocalShadowMask);
    EXPECT_EQ(active.m_OnScreenSpotCount + active.m_OnScreenPointCount, 0);
    // The spot that lost its rectangle and fadingSpot, which was outside from the start.
    EXPECT_EQ(active.m_OffScreenSpotCount, 2);
    for (const ActiveLight& a : active.m_Lights)
    {
        if (a.light == &spot->GetLightData())
        {
            // This light did not leave through a plane, so no distance lowers its fade.
            EXPECT_EQ(a.fade, 1.0f);
        }
    }
    active.Clear();
}

// With a shadow fade sphere a light casts shadows only when its sphere overlaps the fade sphere
// and its bounds reach into it: a spot aimed away from the fade sphere passes the first test
// (its culling sphere sits on the apex) but not the second.
TEST_F(LightFixture, ShadowFadeSphereLimitsShadowVisibility)
{
    LightManager& manager = *GetLightManager();
    LightCullingContext context = FixedFrustum();
    context.useShadowFadeSphere = true;
    // Centre (1, 0, 8), radius 3. The point light is about 2.24 from the centre and lies within.
    // The spot is 12 away, less than 3 + 10.35, so the spheres overlap, but its cone starts at z =
    // 20 and points away while the fade sphere ends at z = 11.
    context.shadowFadeSphere = Vector4f(1.0f, 0.0f, 8.0f, 3.0f);
    Light* point = MakeLightObject("point", kLightPoint, Vector3f(0.0f, 0.0f, 10.0f));
    point->SetRange(2.0f);
    Light* awaySpot = MakeLightObject("awaySpot", kLightSpot, Vector3f(1.0f, 0.0f, 20.0f));
    Light* farPoint = MakeLightObject("farPoint", kLightPoint, Vector3f(0.0f, 0.0f, 40.0f));
    farPoint->SetRange(2.0f);

    ActiveLights active;
    CullLights(manager, context, active);
    // Looks the light up by its record. One that is not in the result at all is reported as a
    // failure, so that it cannot pass for a light without shadows.
    const auto shadowVisible = [&](const Light* light) {
        for (const ActiveLight& a : active.m_Lights)
            if (a.light == &light->GetLightData())
                return a.shadowVisible;
        ADD_FAILURE() << "light not culled in";
        return false;
    };
    EXPECT_TRUE(shadowVisible(point)) << "centre within the fade sphere";
    EXPECT_FALSE(shadowVisible(awaySpot)) << "spheres overlap, the cone's box does not reach";
    EXPECT_FALSE(shadowVisible(farPoint)) << "spheres apart";

    context.useShadowFadeSphere = false;
    CullLights(manager, context, active);
    // The spot is 20 away and the shadow distance is 50.
    EXPECT_TRUE(shadowVisible(awaySpot)) << "without the fade sphere only the shadow distance counts";
    active.Clear();
}

TEST_F(LightFixture, StereoRectanglesPerEye)
{
    LightCullingContext context = FixedFrustum();
    context.stereo = true;
    Matrix4x4f shift, projection, flip, view;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Moving the world by -1 in x is the same as moving the eye by +1.
    shift.SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f)); // the right eye one unit to the right
    MultiplyMatrices4x4(flip, shift, view);
    MultiplyMatrices4x4(projection, view, context.eyeWorldToClip[1]);
    Light* point = MakeLightObject("point", kLightPoint, Vector3f(0.0f, 0.0f, 10.0f));
    point->SetRange(1.0f);
    Rectf rects[2];
    // The mask has one bit per eye, so 3 means that the light has a rectangle in both.
    EXPECT_EQ(ComputeLightScreenRects(context, point->GetLightData(), rects), 3);
    EXPECT_NEAR(rects[0].x + rects[0].width * 0.5f, 0.5f, 1e-4f);
    EXPECT_LT(rects[1].x + rects[1].width * 0.5f, 0.5f) << "seen from the right, the light lies left of centre";
    // The eyes differ by a sideways step, so the light is equally deep for both and equally tall.
    EXPECT_NEAR(rects[1].height, rects[0].height, 1e-4f);
}

// Records of lights a light-culling callback adds, one per type.
struct CallbackLights
{
    SharedLightData* spot;
    SharedLightData* point;
    int calls = 0;
};

// Adds one light for the type it is asked about. The entry needs its own reference, because the
// receiving list drops one per entry, and count has to rise by as many as were pushed.
void AddCallbackLight(const LightCullingParameters&, const LightCullingContext&, ActiveLights& out, int& count, int type, void* user)
{
    CallbackLights& lights = *static_cast<CallbackLights*>(user);
    ++lights.calls;
    SharedLightData* d = type == kLightSpot ? lights.spot : lights.point;
    d->AddRef();
    ActiveLight entry;
    entry.light = d;
    entry.type = type;
    // Set here because a callback's light does not go through the culling tests that would
    // otherwise fill it in.
    entry.onScreen = true;
    out.m_Lights.push_back(entry);
    ++count;
}

TEST_F(LightFixture, CallbackLightsJoinTheirOnScreenGroups)
{
    LightManager& manager = *GetLightManager();
    CallbackLights lights{SharedLightData::Create(kMemTempAlloc), SharedLightData::Create(kMemTempAlloc)};
    // Mixed lighting in shadow-mask mode: a callback's light does not set the local flag.
    lights.point->m_BakingOutput.lightmapBakeMode = LightmapBakeMode{kLightBakeMixed, 2};
    lights.point->m_Lightmapping = kLightBakeMixed;
    ASSERT_TRUE(RegisterLightCullingCallback(&AddCallbackLight, &lights));
    // Registering the same function and user pointer again succeeds without a second entry, as the
    // count shows.
    EXPECT_TRUE(RegisterLightCullingCallback(&AddCallbackLight, &lights)) << "once only";
    EXPECT_EQ(GetLightCullingCallbackCount(), 1);

    // No lights in the manager: the callbacks still run, once per type.
    ActiveLights active;
    CullLights(manager, FixedFrustum(), active);
    // Two calls, one for spots and one for points. The spots come first, which is also their order
    // in the result.
    EXPECT_EQ(lights.calls, 2);
    ASSERT_EQ(active.m_Lights.size(), 2u);
    EXPECT_EQ(active.m_Lights[0].light, lights.spot);
    EXPECT_EQ(active.m_Lights[1].light, lights.point);
    EXPECT_EQ(active.m_OnScreenSpotCount, 1);
    EXPECT_EQ(active.m_OnScreenPointCount, 1);
    EXPECT_FALSE(active.m_LocalShadowMask);
    EXPECT_EQ(lights.spot->GetRefCount(), 2) << "the frame's entry holds one; the callbacks' list dropped its own";
    active.Clear();
    EXPECT_EQ(lights.spot->GetRefCount(), 1);

    // With culled lights: each type's callback lights follow its culled on-screen lights.
    Light* spot = MakeLightObject("spot", kLightSpot, Vector3f(0.0f, 0.0f, 20.0f));
    Light* point = MakeLightObject("point", kLightPoint, Vector3f(0.0f, 0.0f, 10.0f));
    Light* offScreen = MakeLightObject("offScreen", kLightPoint, Vector3f(0.0f, 0.0f, 103.0f));
    offScreen->SetRange(2.0f);
    CullLights(manager, FixedFrustum(), active);
    std::vector<const SharedLightData*> order;
    for (const ActiveLight& a : active.m_Lights)
        order.push_back(a.light);
    // The counts after it take in the callback lights, so the runs of the list stay in step with
    // them.
    const std::vector<const SharedLightData*> expected = {&spot->GetLightData(), lights.spot, &point->GetLightData(), lights.point,
        &offScreen->GetLightData()};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(active.m_OnScreenSpotCount, 2);
    EXPECT_EQ(active.m_OnScreenPointCount, 2);
    EXPECT_EQ(active.m_OffScreenPointCount, 1);
    active.Clear();

    // The callback reads the struct on this stack frame, so it must be off the list before the
    // records are released and the struct goes away.
    UnregisterLightCullingCallback(&AddCallbackLight, &lights);
    EXPECT_EQ(GetLightCullingCallbackCount(), 0);
    lights.spot->Release();
    lights.point->Release();

    // The list is fixed: a ninth callback is refused with an error.
    int users[9];
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(RegisterLightCullingCallback(&AddCallbackLight, &users[i]));
    m_Log.Clear();
    EXPECT_FALSE(RegisterLightCullingCallback(&AddCallbackLight, &users[8]));
    EXPECT_EQ(m_Log.Count("Too many light culling callbacks registered"), 1u);
    // The list is shared by the whole process, so it is emptied again for the tests that follow.
    for (int i = 0; i < 8; ++i)
        UnregisterLightCullingCallback(&AddCallbackLight, &users[i]);
}
} // namespace

namespace
{
// A culling module that only watches light culling: it records each block's range and drops one
// light from the visible list of its block.
class LightBlockCullingModule : public ICullingModule
{
public:
    // No occlusion data and empty answers from the other renderer methods, so the module has no
    // say in anything but the light blocks.
    const OcclusionData* GetOcclusionData() override { return nullptr; }
    int GetStaticRendererCount(const OcclusionData&) override { return 0; }
    int GetRendererTableSize(const OcclusionData&) override { return 0; }
    int GetStaticRendererSlot(const OcclusionData&, int) override { return -1; }
    void FillRendererTable(const OcclusionData&, int32_t*, int) override {}
    void* CreateVisibilityBuffer(const OcclusionData&) override { return nullptr; }
    void DestroyVisibilityBuffer(void*) override {}
    void ResetOcclusionObjectIndices() override {}
    void OnLightCullingBlock(LightCullingBlockData& data, int begin, int end) override
    {
        ranges.emplace_back(begin, end);
        dynamic_array<int>& visible = data.output->visible;
        // The visible list holds indices into the light array, so the record has to be looked up
        // through it. The erase keeps the order of the rest, and the loop stops there because a
        // light is listed once at most.
        for (size_t i = 0; i < visible.size(); ++i)
            if (data.lights[visible[i]] == hidden)
            {
                visible.erase(visible.begin() + i);
                break;
            }
    }

    std::vector<std::pair<int, int>> ranges;
    const SharedLightData* hidden = nullptr;
};
} // namespace

TEST_F(LightFixture, CullingModuleSeesEachBlockAndMayRefineIt)
{
    LightManager& manager = *GetLightManager();
    const LightCullingContext context = FixedFrustum();
    std::vector<Light*> points;
    // The lights stand on the view axis at z = 10 to 29, all well within the frustum, so a missing
    // one can only be the module's doing.
    for (int i = 0; i < 20; ++i)
        points.push_back(MakeLightObject("point", kLightPoint, Vector3f(0.0f, 0.0f, 10.0f + static_cast<float>(i))));
    LightBlockCullingModule module;
    // Light 17 lies in the second block, which shows that the indices a block sees count from the
    // start of the whole light array.
    module.hidden = &points[17]->GetLightData();
    // The module is a local object, so it is installed just around the culling call and taken out
    // before it goes away.
    SetCullingModuleInterface(&module);
    ActiveLights active;
    CullLights(manager, context, active);
    SetCullingModuleInterface(nullptr);

    // Blocks hold 16 lights, so 20 make one full block and a rest of 4. The end of a range is
    // exclusive.
    const std::vector<std::pair<int, int>> blocks = {{0, 16}, {16, 20}};
    EXPECT_EQ(module.ranges, blocks);
    // One less than the 20 lights: the count follows the list as the module left it.
    EXPECT_EQ(active.m_OnScreenPointCount, 19);
    for (const ActiveLight& a : active.m_Lights)
        EXPECT_NE(a.light, module.hidden) << "the module took it out of its block";
    active.Clear();
}

