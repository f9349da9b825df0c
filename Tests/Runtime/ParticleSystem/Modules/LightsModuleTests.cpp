// The lights module: the even and random choice of lit particles, the pooled lights a step
// builds (placement, colour and intensity rules, range by size and emitter scale, a new template),
// the bound of the pool, the submission to a camera's light gathering, and the stored rules.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace lights_module_tests
{
// A frustum looking along +z from the origin, 0.3 to 100.
LightCullingContext LookingAlongZ()
{
    // The projection looks down -z, so the flip by -1 on z is applied to world points first and
    // puts those with positive z in view. Leaving it out would put the particles of these tests,
    // which sit at z 5 and beyond, behind the camera.
    LightCullingContext context;
    Matrix4x4f projection, flip, worldToClip;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, flip, worldToClip);
    ExtractProjectionPlanes(worldToClip, context.planes);
    // Both eyes share one matrix, so the context describes a single view.
    context.eyeWorldToClip[0] = context.eyeWorldToClip[1] = worldToClip;
    // The near and far distances repeat the values given to SetPerspective; change them together,
    // or the planes and the stored distances disagree.
    context.nearPlane = 0.3f;
    context.farPlane = 100.0f;
    context.shadowDistance = 50.0f;
    return context;
}

// Gives the module the type name and the Transfer method that a root object needs for WriteBytes
// and ReadBytes. Transfer only forwards to the module, so reading and writing both run the
// module's own rules.
struct LightsRoot
{
    LightsModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

class LightsModuleTest : public ParticleSystemFixture
{
public:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        // ClassType::Light is shared by the whole test process, so its factory and size are kept
        // here and put back in TearDown. The real ones must be in place before InitializeClass and
        // before MakeTemplate creates a Light.
        m_SavedFactory = ClassType::Light.factory;
        m_SavedSize = ClassType::Light.size;
        ClassType::Light.factory = &Light::Produce;
        ClassType::Light.size = static_cast<int32_t>(sizeof(Light));
        Light::InitializeClass();
    }
    void TearDown() override
    {
        // The lights have to go while the Light class is still initialised, and the saved factory
        // and size come back only after CleanupClass. The base fixture is torn down last,
        // mirroring SetUp.
        for (Light* light : m_Lights)
            DeleteObjectInternal(light);
        Light::CleanupClass();
        ClassType::Light.factory = m_SavedFactory;
        ClassType::Light.size = m_SavedSize;
        ParticleSystemFixture::TearDown();
    }
    // Builds a light on its own game object and records it in m_Lights, which TearDown deletes.
    // The defaults, range 2 and intensity 3, and the fixed colour (0.5, 0.25, 1) are what the
    // expected values in the tests are worked out from.
    Light* MakeTemplate(int type, float range = 2.0f, float intensity = 3.0f)
    {
        GameObject* go = MakeGameObject("Template");
        Light* light = Make<Light>(ClassType::Light);
        // Reset comes before the setters, since it would otherwise overwrite the values they
        // store.
        light->Reset();
        light->SetType(type);
        light->SetRange(range);
        light->SetIntensity(intensity);
        light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        go->AddComponentInternal(light);
        m_Lights.push_back(light);
        return light;
    }
    // n particles along +z in front of the camera at rest, lit, red with alpha 128.
    static void Lit(ParticleSystemParticles& p, size_t n)
    {
        p.Resize(n);
        // The light bits are made to match the new size before the loop sets one for each
        // particle.
        p.EnsureLightBits();
        for (size_t i = 0; i < n; ++i)
        {
            p.position[0][i] = p.position[1][i] = 0.0f;
            // Five particles stand at z 5 to 9, on the axis of the camera from LookingAlongZ and
            // well between its 0.3 and 100 planes.
            p.position[2][i] = 5.0f + float(i);
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.color[i] = 0x80000000u | 0x000000FFu; // r 255, g 0, b 0, a 128
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 1.0f;
            // The multiplication wraps in 32 bits; as the factor is odd, no two particles share a
            // seed.
            p.randomSeed[i] = 5u + uint32_t(i) * 2654435761u;
            p.lightBits.set(i, true);
        }
    }

    ObjectFactory m_SavedFactory = nullptr;
    int32_t m_SavedSize = 0;
    std::vector<Light*> m_Lights;
};
} // namespace lights_module_tests

using namespace lights_module_tests;

TEST(LightsModule, TheEvenCountLightsEveryFourthNewParticleAcrossEmissionsAndRandomChoiceFollowsTheRatio)
{
    LightsModule m(kMemTempAlloc);
    m.Reset();
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.randomSeed = 77;
    m.ResetSeed(settings);
    m.randomDistribution = false;
    m.ratio = 0.25f;
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(3);
    p.EnsureLightBits();
    std::vector<bool> lit;
    // Emissions of 3, 5 and 6 particles: the 4th, 8th and 12th of them are lit.
    for (size_t n : {3u, 5u, 6u})
    {
        // Each pass reuses the same array from index 0, so the bits left by the previous emission
        // must be overwritten. Only the module's running count links the passes.
        p.Resize(n);
        p.EnsureLightBits();
        m.Start(p, 0, n);
        for (size_t i = 0; i < n; ++i)
            lit.push_back(p.lightBits.test(i));
    }
    // k numbers the particles across all emissions from zero, so k 3, 7 and 11 are lit: indices 0
    // and 4 of the second emission and index 3 of the third.
    for (size_t k = 0; k < lit.size(); ++k)
        EXPECT_EQ(lit[k], (k + 1) % 4 == 0) << k;
    // Only the first n of the new particles are decided; the rest stay dark.
    p.Resize(8);
    // Particles 4 and 5 were left dark as the 13th and 14th of the run, and 6 and 7 are added by
    // the Resize. Start must leave all four alone, as its count covers indices 0 to 3.
    m.Start(p, 0, 4);
    EXPECT_TRUE(p.lightBits.test(1)) << "the count carried over: 3 + 5 + 6 = 14, so the 16th is the second here";
    for (size_t i = 4; i < 8; ++i)
        EXPECT_FALSE(p.lightBits.test(i)) << i;
    // A reseed starts the count again.
    m.ResetSeed(settings);
    // With the count back at zero the fourth particle is index 3. Index 1 was lit by the previous
    // call, so this also shows that Start clears bits as well as setting them.
    m.Start(p, 0, 4);
    EXPECT_TRUE(p.lightBits.test(3));
    EXPECT_FALSE(p.lightBits.test(1));

    m.randomDistribution = true;
    m.ratio = 1.0f;
    m.Start(p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(p.lightBits.test(i)) << i;
    // A copy of the generator, taken after the ratio 1 pass, so that the check below sees only
    // what the ratio 0 pass does.
    const ParticleRandom before = m.random;
    m.ratio = 0.0f;
    m.Start(p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(p.lightBits.test(i)) << i;
    EXPECT_EQ(m.random.w, before.w) << "ratio 0 does not advance the generator";
}

TEST_F(LightsModuleTest, EachLitParticleGetsALightPlacedSizedAndTintedByItsRules)
{
    // Each row changes one rule from the plain first case. Ranges start at the template's 2: size
    // 1.5 gives 3, emitter scale 2 gives 4, and a scale with a zero axis gives 2 * 1e-5. With
    // alpha 128 the intensity is 3 * 128 / 255, about 1.506.
    struct Case
    {
        const char* name;
        int type;
        bool useColor, alphaIntensity, sizeRange;
        Vector3f scale;
        // Written to startSize for all three particles; it affects the range only when sizeRange
        // is set.
        float size;
        // Only r, g and b are compared; the alpha is not checked.
        ColorRGBAf expectColor;
        float expectIntensity, expectRange;
    } cases[] = {
        {"template colour and intensity", kLightPoint, false, false, false, {1, 1, 1}, 1.0f, {0.5f, 0.25f, 1.0f, 1.0f}, 3.0f, 2.0f},
        {"particle colour", kLightPoint, true, false, false, {1, 1, 1}, 1.0f, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}, 3.0f, 2.0f},
        {"alpha scales the intensity, template colour kept", kLightPoint, false, true, false, {1, 1, 1}, 1.0f,
            {0.5f, 0.25f, 1.0f, 1.0f}, 3.0f * 128.0f / 255.0f, 2.0f},
        {"size scales the range", kLightPoint, false, false, true, {1, 1, 1}, 1.5f, {0.5f, 0.25f, 1.0f, 1.0f}, 3.0f, 3.0f},
        {"emitter scale 2 doubles the range", kLightSpot, false, false, false, {2, 2, 2}, 1.0f, {0.5f, 0.25f, 1.0f, 1.0f}, 3.0f, 4.0f},
        {"a flat emitter gives the factor 1e-5", kLightSpot, false, false, false, {0, 1, 1}, 1.0f, {0.5f, 0.25f, 1.0f, 1.0f}, 3.0f,
            2.0e-5f},
    };
    for (const Case& c : cases)
    {
        Light* source = MakeTemplate(c.type);
        ParticleSystem* system = MakeSystem("Lit");
        LightsModule& m = system->GetModules().lights;
        m.enabled = true;
        m.light = source->GetInstanceID();
        m.useParticleColor = c.useColor;
        m.alphaAffectsIntensity = c.alphaIntensity;
        m.sizeAffectsRange = c.sizeRange;
        ParticleSystemParticles& p = system->GetParticles();
        Lit(p, 3);
        for (size_t i = 0; i < 3; ++i)
            p.startSize[0][i] = c.size;
        // The middle particle is dark, so the two lights built belong to particles 0 and 2. This
        // catches code that takes a light's index for its particle's index.
        p.lightBits.set(1, false);
        system->GetState().emitterScale = c.scale;
        system->GetMainSettings().moveWithTransform = 1;
        // PrepareUpdate picks up the template named by m.light, and PostUpdate then builds the
        // lights from it, so the order matters.
        m.PrepareUpdate();
        m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
        ASSERT_EQ(m.GetActiveLightCount(), 2u) << c.name;
        for (size_t k = 0; k < 2; ++k)
        {
            const SharedLightData& light = *m.GetActiveLight(k);
            // Lights are packed without gaps: light 0 is particle 0 and light 1 is particle 2.
            const size_t i = k == 0 ? 0 : 2;
            EXPECT_EQ(light.m_Type, c.type) << c.name;
            EXPECT_NEAR(light.m_Color.r, c.expectColor.r, 1e-6f) << c.name;
            EXPECT_NEAR(light.m_Color.g, c.expectColor.g, 1e-6f) << c.name;
            EXPECT_NEAR(light.m_Color.b, c.expectColor.b, 1e-6f) << c.name;
            EXPECT_NEAR(light.m_Intensity, c.expectIntensity, 1e-5f) << c.name;
            EXPECT_NEAR(light.m_Range, c.expectRange, 1e-6f) << c.name;
            const Vector3f at = light.m_LocalToWorld.GetPosition();
            // The position must match exactly even in the rows with an emitter scale other than 1:
            // here the scale changes the range, not the placement.
            EXPECT_EQ(at.z, p.position[2][i]) << c.name;
            if (c.type == kLightSpot)
            {
                // A particle at rest looks along +x.
                const Vector3f forward = light.m_LocalToWorld.GetAxisZ();
                EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << c.name;
                EXPECT_NEAR(forward.y, 0.0f, 1e-5f) << c.name;
            }
        }
        m.Cleanup();
        EXPECT_EQ(m.GetActiveLightCount(), 0u);
    }
}

TEST_F(LightsModuleTest, SubmissionStopsAtMaxLightsAsksOnlyForItsTypeAndSkipsDarkOrTinyLights)
{
    // Five lights are built in every row, and only the submitted number varies. The two small
    // scalars multiply the template's values: 2 * 1e-8 = 2e-8 for the range and 3 * 1e-7 = 3e-7
    // for the intensity, both under the 1e-6 limit.
    struct Case
    {
        const char* name;
        int type;
        int maxLights;
        float rangeScalar, intensityScalar;
        int askedType;
        int expect;
    } cases[] = {
        {"at most maxLights", kLightPoint, 2, 1.0f, 1.0f, kLightPoint, 2},
        {"all five within the limit", kLightPoint, 20, 1.0f, 1.0f, kLightPoint, 5},
        {"maxLights 0 submits none", kLightPoint, 0, 1.0f, 1.0f, kLightPoint, 0},
        {"another type is not answered", kLightPoint, 20, 1.0f, 1.0f, kLightSpot, 0},
        {"a directional template is built but never asked for", kLightDirectional, 20, 1.0f, 1.0f, kLightSpot, 0},
        {"an area template is built but never asked for", kLightArea, 20, 1.0f, 1.0f, kLightPoint, 0},
        {"a range below 1e-6 is skipped", kLightPoint, 20, 1e-8f, 1.0f, kLightPoint, 0},
        {"an intensity below 1e-6 is skipped", kLightPoint, 20, 1.0f, 1e-7f, kLightPoint, 0},
    };
    const LightCullingContext context = LookingAlongZ();
    const LightCullingParameters params = GetLightCullingParameters(context);
    for (const Case& c : cases)
    {
        Light* source = MakeTemplate(c.type);
        ParticleSystem* system = MakeSystem("Submitting");
        LightsModule& m = system->GetModules().lights;
        m.enabled = true;
        m.light = source->GetInstanceID();
        m.maxLights = c.maxLights;
        m.rangeCurve.Reset(kMinMaxCurveConstant, c.rangeScalar);
        m.intensityCurve.Reset(kMinMaxCurveConstant, c.intensityScalar);
        // Lit gives the particles alpha 128; with this rule off, the intensity is just 3 times the
        // curve's scalar.
        m.alphaAffectsIntensity = false;
        system->GetMainSettings().moveWithTransform = 1;
        Lit(system->GetParticles(), 5);
        m.PrepareUpdate();
        m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), system->GetParticles(), false);
        EXPECT_EQ(m.GetActiveLightCount(), 5u) << c.name << ": built whatever is submitted";
        ActiveLights out;
        int count = 0;
        // The count starts at zero, so afterwards it must equal the number of entries added to the
        // list.
        m.SubmitLights(params, context, out, count, c.askedType);
        EXPECT_EQ(count, c.expect) << c.name;
        EXPECT_EQ(int(out.m_Lights.size()), c.expect) << c.name;
        // Submitting takes a reference for the frame's list beside the one the module holds, so a
        // submitted light outlives a change in the pool.
        for (const ActiveLight& entry : out.m_Lights)
            EXPECT_EQ(entry.light->GetRefCount(), 2) << c.name << ": the module's and the frame's";
        // The frame's list is emptied before the module cleans up its own lights.
        out.Clear();
        m.Cleanup();
    }
}

TEST_F(LightsModuleTest, HeldLightsAreKeptRecycledOnceFreedAndABurstsLightsGoWithItsParticles)
{
    Light* source = MakeTemplate(kLightPoint);
    ParticleSystem* system = MakeSystem("Pooled");
    LightsModule& m = system->GetModules().lights;
    m.enabled = true;
    m.light = source->GetInstanceID();
    system->GetMainSettings().moveWithTransform = 1;
    ParticleSystemParticles& p = system->GetParticles();
    Lit(p, 3);
    m.PrepareUpdate();
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    ASSERT_EQ(m.GetActiveLightCount(), 3u);
    // The lighting system holds one; the next step reuses the two others and keeps the held one.
    const SharedLightData* held = m.GetActiveLight(0);
    // A second reference marks the light as in use elsewhere, so the module may not rewrite it for
    // another particle.
    held->AddRef();
    const SharedLightData* reused = m.GetActiveLight(1);
    // Three particles are still lit: two take the recycled lights and the third needs a new one.
    // With the held light kept, that makes four.
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    EXPECT_EQ(m.GetActiveLightCount(), 4u);
    EXPECT_EQ(m.GetActiveLight(0), held);
    bool sawReused = false;
    // The held light stays at index 0, but the order of the others is not fixed, so the recycled
    // one is looked for in all three remaining places.
    for (size_t k = 1; k < 4; ++k)
        sawReused = sawReused || m.GetActiveLight(k) == reused;
    EXPECT_TRUE(sawReused);
    // Gives back the reference taken above, so the light can leave the pool in the steps that
    // follow.
    held->Release();

    // A burst of 100000 lit particles, then none: the pool lets every light go.
    Lit(p, 100000);
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    EXPECT_EQ(m.GetActiveLightCount(), 100000u);
    // With no particles no light is wanted. Both the active and the free list must end empty, so a
    // burst does not leave its memory behind in the pool.
    p.Resize(0);
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    EXPECT_EQ(m.GetActiveLightCount(), 0u);
    EXPECT_EQ(m.GetFreeLightCount(), 0u);

    // Another template empties the pool at the next step; a destroyed one builds nothing.
    Lit(p, 2);
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    ASSERT_EQ(m.GetActiveLightCount(), 2u);
    Light* other = MakeTemplate(kLightSpot);
    // The new id takes effect in PrepareUpdate, which drops the lights of the old template before
    // PostUpdate runs; the next two lights are then built as spots.
    m.light = other->GetInstanceID();
    m.PrepareUpdate();
    EXPECT_EQ(m.GetActiveLightCount(), 0u);
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    ASSERT_EQ(m.GetActiveLightCount(), 2u);
    EXPECT_EQ(m.GetActiveLight(0)->m_Type, kLightSpot);
    // An id that resolves to no light leaves the template data null, and PostUpdate then builds
    // nothing although two particles are still lit.
    m.light = 987654;
    m.PrepareUpdate();
    EXPECT_EQ(m.GetTemplateLightData(), nullptr);
    m.PostUpdate(system->GetModules(), system->GetMainSettings(), system->GetState(), p, false);
    EXPECT_EQ(m.GetActiveLightCount(), 0u);
}

TEST(LightsModule, StoredValuesKeepTheirRules)
{
    LightsRoot stored, read;
    stored.module.Reset();
    read.module.Reset();
    // These values are written straight to the fields, out of range on purpose: the ratio 4 must
    // come back as 1, and the negative limit and range scalar as 0.
    stored.module.ratio = 4.0f;
    stored.module.maxLights = -3;
    stored.module.rangeCurve.scalar = -1.0f;
    // Comparisons with NaN are false, so a simple range check can let it through; it has to come
    // back as 0.
    stored.module.intensityCurve.minScalar = NAN;
    stored.module.useParticleColor = false;
    stored.module.light = 0;
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_EQ(read.module.ratio, 1.0f);
    EXPECT_EQ(read.module.maxLights, 0);
    EXPECT_EQ(read.module.rangeCurve.scalar, 0.0f);
    EXPECT_EQ(read.module.intensityCurve.minScalar, 0.0f);
    EXPECT_FALSE(read.module.useParticleColor);
    // Neither object sets this flag after Reset, so the value checked is the default carried
    // through the round trip.
    EXPECT_TRUE(read.module.sizeAffectsRange);
}
