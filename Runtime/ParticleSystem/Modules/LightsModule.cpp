// The lights module: the template, the choice of lit particles, the pooled light records built in
// the step, their submission to a camera's light gathering, the stored light reference, and the
// module's bindings.
#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// Gives some particles a light of their own, copied from a template light and refreshed in each
// step. PrepareUpdate fixes the template first, Start then flags new particles in lightBits,
// PostUpdate turns the flags into records, and SubmitLights offers those records to a camera. The
// records live in two lists, active and free, each entry owning one counted reference, and the
// count tells when the lighting system has let a record go. The bindings at the end expose the
// flags, the ratio and the curve scalars to animation.
void LightsModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // The generator and the running sum restart together, so both ways of choosing lit particles
    // repeat for the same seed.
    SeedParticleRandomClosedForm(random, settings.randomSeed);
    m_RatioAccumulator = 0.0f;
}

// Drops the pool's own reference to each record. One that the lighting system still holds lives on
// until that reference goes too.
void LightsModule::EmptyPool()
{
    for (SharedLightData* light : m_ActiveLights)
        light->Release();
    for (SharedLightData* light : m_FreeLights)
        light->Release();
    m_ActiveLights.clear();
    m_FreeLights.clear();
}

// Can run repeatedly, as Reset, Cleanup and the destructor do: after the first call the template
// is null and both lists are empty.
void LightsModule::ReleaseAll()
{
    if (m_TemplateLightData != nullptr)
        m_TemplateLightData->Release();
    m_TemplateLightData = nullptr;
    // Forgetting the id as well makes the next template count as a new one.
    m_TemplateLightId = 0;
    EmptyPool();
}

void LightsModule::PrepareUpdate()
{
    // An id of 0 means no light is set. The type test is for exactly Light, which is what the
    // static cast below relies on.
    Object* object = light != 0 ? Object::IDToPointer(light) : nullptr;
    if (object == nullptr || object->GetType() != &ClassType::Light)
    {
        // Without a usable light the held template is released, and PostUpdate then builds
        // nothing.
        UseTemplate(nullptr, 0);
        return;
    }
    Light& source = *static_cast<Light*>(object);
    UseTemplate(source.GetSharedLightData(), source.GetInstanceID());
}

void LightsModule::UseTemplate(SharedLightData* data, int32_t lightInstanceID)
{
    // The new reference is taken before the old one is released. With the same record passed
    // again, the other order could drop its last reference and leave a dead pointer.
    if (data != nullptr)
        data->AddRef();
    if (m_TemplateLightData != nullptr)
        m_TemplateLightData->Release();
    m_TemplateLightData = data;
    // A null template leaves the id and the pool alone; the next PostUpdate recycles and releases
    // whatever is no longer in use.
    if (data == nullptr)
        return;
    // The light's id is compared, not the record's address, so a new record of the same light
    // keeps the pool.
    if (lightInstanceID != m_TemplateLightId)
    {
        // The pool's copies belong to the previous template.
        EmptyPool();
        m_TemplateLightId = lightInstanceID;
    }
}

void LightsModule::Start(ParticleSystemParticles& p, size_t first, size_t n)
{
    if (!p.hasLightBits)
        return;
    // Both sizes bound the loop, so neither the particles nor the bits are indexed past their end.
    const size_t count = std::min(p.GetParticleCount(), p.lightBits.size());
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        // The two modes treat the range differently. The even count considers only the first n
        // particles and leaves later ones unlit, while the random mode draws for every particle
        // from first on. At ratio 0 the random mode draws nothing, since a draw of exactly 0 would
        // pass the <= test.
        if (!randomDistribution)
        {
            if (i - first < n)
            {
                // The sum carries over between calls, so the share holds even when particles
                // arrive one at a time. With ratio 0.25 it goes 0.25, 0.5, 0.75, 1.0: the fourth
                // particle is lit and the sum returns to 0.
                m_RatioAccumulator += ratio;
                if (m_RatioAccumulator >= 1.0f)
                {
                    lit = true;
                    m_RatioAccumulator -= 1.0f;
                }
            }
        }
        else if (ratio != 0.0f)
            lit = random.GetFloat() <= ratio;
        // The bit is written for unlit particles too, so a flag left by an earlier particle in the
        // slot doesn't survive.
        p.lightBits.set(i, lit);
    }
}

namespace
{
// The particle's size for its light's range.
float LightSize(const ParticleSystemParticles& p, size_t i, bool rendersMeshes)
{
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    // Without 3D size only the first axis is read.
    if (!p.has3DSize)
        return sizes[0][i];
    const float x = sizes[0][i], y = sizes[1][i], z = sizes[2][i];
    // A size of (1, 4, 16) gives cbrt(64) = 4 for meshes and sqrt(4) = 2 otherwise, where z plays
    // no part.
    return rendersMeshes ? std::cbrt(x * y * z) : std::sqrt(x * y);
}
} // namespace

// Works in three stages whose order matters: recycle released records, build one per flagged
// particle, then drop the spares. Recycling first lets the build reuse records before it creates
// new ones.
void LightsModule::PostUpdate(const ParticleSystemModules& modules, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
    ParticleSystemParticles& p, bool rendersMeshes)
{
    // Lights the lighting system has let go are reused first.
    size_t kept = 0;
    for (SharedLightData* built : m_ActiveLights)
    {
        // A count of 1 means only the pool's reference is left, so the record may be rewritten.
        // The others are packed to the front of the same list; kept never passes the read
        // position, so no unread entry is overwritten.
        if (built->GetRefCount() == 1)
            m_FreeLights.push_back(built);
        else
            m_ActiveLights[kept++] = built;
    }
    m_ActiveLights.resize_uninitialized(kept);
    const SharedLightData* source = m_TemplateLightData;
    if (source != nullptr && p.hasLightBits)
    {
        // In the world case the particle positions are used as they are; otherwise the emitter's
        // matrix places them.
        const bool world = settings.moveWithTransform == 1;
        const Matrix4x4f placement = world ? MathConstants::Identity4x4() : state.localToWorld;
        const Vector3f s = state.emitterScale;
        // One factor stands for the three scales: (1, 1, 8) gives cbrt(8) = 2. The absolute value
        // copes with mirrored scales, and the floor keeps the factor above zero when an axis is
        // flat.
        const float k = std::max(1e-5f, std::cbrt(std::fabs(s.x * s.y * s.z)));
        // The colour work per particle is skipped when neither tint nor alpha would use it.
        const bool tinted = useParticleColor || alphaAffectsIntensity;
        const size_t count = std::min(p.GetParticleCount(), p.lightBits.size());
        for (size_t i = 0; i < count; ++i)
        {
            if (!p.lightBits.test(i))
                continue;
            SharedLightData* built = nullptr;
            if (!m_FreeLights.empty())
            {
                built = m_FreeLights.back();
                m_FreeLights.pop_back();
            }
            else
            {
                built = SharedLightData::Create(m_Label);
                // If no record can be made, the remaining lit particles go without a light this
                // step, but the spares are still released below.
                if (built == nullptr)
                    break;
                // Only a new record needs the full copy. A reused one came from the same light, as
                // a change of light empties the pool, and its fields are refreshed below.
                built->CopyFrom(*source);
            }
            m_ActiveLights.push_back(built);

            const Vector3f position = ParticleMultiplyPoint(placement, Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
            Matrix4x4f localToWorld = MathConstants::Identity4x4();
            // A point light shines alike in every direction, so only its position matters; other
            // types are turned along the particle's motion.
            if (source->m_Type == kLightPoint)
                localToWorld.SetTranslate(position);
            else
            {
                Vector3f d = ParticleMultiplyVector(placement, Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i],
                                                                   p.velocity[1][i] + p.animatedVelocity[1][i],
                                                                   p.velocity[2][i] + p.animatedVelocity[2][i]));
                const float length = Magnitude(d);
                // A particle almost at rest has no usable direction, so it faces +x, which also
                // avoids dividing by zero.
                d = length > 1e-5f ? d / length : Vector3f(1.0f, 0.0f, 0.0f);
                Quaternionf turn(0.0f, 0.0f, 0.0f, 1.0f);
                // The look rotation needs an up axis that is not parallel to the direction. For a
                // particle moving straight up or down the y axis fails, and x is used instead.
                if (!LookRotationToQuaternion(d, Vector3f(0.0f, 1.0f, 0.0f), turn))
                    LookRotationToQuaternion(d, Vector3f(1.0f, 0.0f, 0.0f), turn);
                localToWorld.SetTR(position, turn);
            }
            built->m_LocalToWorld = localToWorld;
            InvertMatrix4x4Affine(localToWorld, built->m_WorldToLocal);

            const float inverse = p.invStartLifetime[i];
            // Age goes from percent to a 0 to 1 curve time, so 50 becomes 0.5. An inverse lifetime
            // that is zero, negative or not finite gives time 0.
            const float a = std::isfinite(inverse) && inverse > 0.0f ? p.agePercent[i] * 0.01f : 0.0f;
            const uint32_t seed = p.randomSeed[i];
            // The two curves use different seed offsets, so range and intensity vary separately,
            // and a particle keeps its random values from step to step.
            const float R = rangeCurve.Evaluate(a, GenerateParticleRandom(seed, kRangeSeedOffset));
            const float I = intensityCurve.Evaluate(a, GenerateParticleRandom(seed, kIntensitySeedOffset));
            ColorRGBA32 c(255, 255, 255, 255);
            if (tinted)
            {
                // The lowest byte is red: 0x80FF0040 unpacks to r 0x40, g 0x00, b 0xFF, a 0x80.
                const uint32_t packed = p.color[i]; // bytes r, g, b, a in memory order
                c = ColorRGBA32(uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24));
                ScriptParticle record;
                p.ToScriptParticles(&record, 1, i);
                // The order counts: colour by speed is applied to the result of the colour module.
                if (modules.color.enabled)
                    modules.color.UpdateSingleParticleColor(record, c);
                if (modules.colorBySpeed.enabled)
                    modules.colorBySpeed.UpdateSingleParticleColor(record, c);
            }
            built->m_Color = useParticleColor ? ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f) : source->m_Color;
            // With a curve value of 2, a template intensity of 3 and alpha 51, this gives 2 * 3 *
            // 0.2 = 1.2.
            built->m_Intensity = I * source->m_Intensity * (alphaAffectsIntensity ? c.a / 255.0f : 1.0f);
            float base = source->m_Type == kLightArea ? source->m_AreaRange : source->m_Range;
            if (sizeAffectsRange)
                base *= LightSize(p, i, rendersMeshes);
            // With k = 2, R = 0.5, a template range of 10 and a particle size of 3, the range is 2
            // * 0.5 * 30 = 30.
            built->m_Range = k * R * base;
            // These are copied in every step, so an edit to the template also reaches reused
            // records.
            built->m_Type = source->m_Type;
            built->m_CullingMask = source->m_CullingMask;
            built->m_SpotAngle = source->m_SpotAngle;
            built->m_Cookie = source->m_Cookie;
            built->m_HasCookie = source->m_HasCookie;
            built->m_CookieBinding = source->m_CookieBinding;
            built->m_CookieSize = source->m_CookieSize;
            built->m_Shadows = source->m_Shadows;
            built->m_DrawHalo = source->m_DrawHalo;
            built->m_ColorTemperature = source->m_ColorTemperature;
            built->m_UseColorTemperature = source->m_UseColorTemperature;
            built->m_AreaSize = source->m_AreaSize;
            built->m_RenderMode = source->m_RenderMode;
            built->m_BakingOutput = source->m_BakingOutput;
            built->m_Lightmapping = source->m_Lightmapping;
            // Runs last so that it works from the final values of the record.
            built->Precalc();
        }
    }
    // Spares beyond this step's lit particles go: the pool never outgrows the live lit particles
    // and the lights the lighting system still holds.
    for (SharedLightData* spare : m_FreeLights)
        spare->Release();
    m_FreeLights.clear();
}

void LightsModule::SubmitLights(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out, int& count,
    int lightType) const
{
    const SharedLightData* source = m_TemplateLightData;
    // One test on the template settles type and layer for the whole pool, as the records share
    // both with it.
    if (source == nullptr || source->m_Type != lightType || !IsLightVisibleForCulling(*source, context.cullingMask))
        return;
    int submitted = 0;
    for (size_t i = 0; i < m_ActiveLights.size() && submitted < maxLights; ++i)
    {
        ++submitted;
        const SharedLightData* light = m_ActiveLights[i];
        const float range = light->m_Type == kLightArea ? light->m_AreaRange : light->m_Range;
        // Written as negated comparisons so that NaN is rejected along with ranges and intensities
        // too small to matter.
        if (!(range >= 1e-6f) || !(light->m_Intensity >= 1e-6f))
            continue;
        const Vector3f centre = light->m_LocalToWorld.GetPosition();
        // The sphere is centred on the spot's tip and must reach the rim of its cone, which is
        // farther away than the range. At a half angle of 60 degrees the inverse cosine is 2, so
        // range 10 needs radius 20.
        const float radius = light->m_Type == kLightSpot ? light->m_Range * light->m_InvCosHalfSpotAngle : range;
        const Vector4f sphere(centre.x, centre.y, centre.z, radius);
        Rectf rects[2] = {Rectf{0.0f, 0.0f, 0.0f, 0.0f}, Rectf{0.0f, 0.0f, 0.0f, 0.0f}};
        uint8_t eyeMask = 0;
        LightCullingBlockOutput culled;
        // Culling takes arrays; here it gets a batch of one, starting at 0 with length 1.
        CullLightsJob(context, &light, &sphere, 0, 1, rects, &eyeMask, culled);
        if (culled.visible.empty() || eyeMask == 0)
            continue;
        // The entry is added only after culling has passed and is then filled in place, so out and
        // count grow together.
        out.m_Lights.emplace_back();
        SetupLocalActiveLight(params, context, sphere, rects, true, *light, 1.0f, out.m_Lights.back());
        ++count;
    }
}

void CollectParticleLights(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out, int& count,
    int lightType, void*)
{
    for (int i = 0; i < context.visibleParticleRendererCount; ++i)
    {
        BaseRenderer* base = context.visibleParticleRenderers[i];
        Renderer* renderer = base != nullptr ? static_cast<Renderer*>(base) : nullptr;
        GameObject* go = renderer != nullptr ? renderer->GetGameObject() : nullptr;
        // The particle system is found through the renderer's game object; a renderer without an
        // object or without such a component is skipped.
        Component* component = go != nullptr ? go->QueryComponentByType(ClassType::ParticleSystem) : nullptr;
        if (component == nullptr)
            continue;
        const ParticleSystem& system = *static_cast<ParticleSystem*>(component);
        if (system.GetModules().lights.enabled)
            system.GetModules().lights.SubmitLights(params, context, out, count, lightType);
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const LightsModulePropertyBindings::kNames[kRowCount] = {
    "LightsModule.enabled",
    "LightsModule.ratio",
    "LightsModule.randomDistribution",
    "LightsModule.useParticleColor",
    "LightsModule.sizeAffectsRange",
    "LightsModule.alphaAffectsIntensity",
    "LightsModule.rangeCurve.scalar",
    "LightsModule.rangeCurve.minScalar",
    "LightsModule.intensityCurve.scalar",
    "LightsModule.intensityCurve.minScalar",
};

namespace
{
// Null means the row is not a bool, which GetValue and SetValue use to move on to the numeric
// rows.
bool* LightsBoolRow(LightsModule& m, int32_t index)
{
    switch (index)
    {
        case 0:
            return &m.enabled;
        case 2:
            return &m.randomDistribution;
        case 3:
            return &m.useParticleColor;
        case 4:
            return &m.sizeAffectsRange;
        case 5:
            return &m.alphaAffectsIntensity;
        default:
            return nullptr;
    }
}
} // namespace

void LightsModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // The bool rows named here must match those of LightsBoolRow, or a row would be registered as
    // one type and handled as another.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 || (i >= 2 && i <= 5) ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float LightsModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    LightsModule& m = const_cast<ParticleSystem&>(system).GetModules().lights;
    if (const bool* flag = LightsBoolRow(m, index))
        return *flag ? 1.0f : 0.0f;
    switch (index)
    {
        case 1:
            return m.ratio;
        case 6:
            return m.rangeCurve.scalar;
        case 7:
            return m.rangeCurve.minScalar;
        case 8:
            return m.intensityCurve.scalar;
        case 9:
            return m.intensityCurve.minScalar;
        default:
            return 0.0f;
    }
}

void LightsModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Waits before the first write, because PostUpdate reads these settings inside the system's
    // job.
    SyncParticleSystemForSet(system);
    LightsModule& m = system.GetModules().lights;
    if (bool* flag = LightsBoolRow(m, index))
    {
        *flag = ParticleBindingBoolValue(value);
        return;
    }
    if (index == 1)
    {
        m.ratio = ClampParticleValue(value, 0.0f, 1.0f);
        return;
    }
    // Only rows 6 to 9 are left at this point: 6 and 7 belong to the range curve, 8 and 9 to the
    // intensity curve.
    MinMaxCurve& curve = index <= 7 ? m.rangeCurve : m.intensityCurve;
    ((index == 6 || index == 8) ? curve.scalar : curve.minScalar) = value;
    // Checked after the write, so an animated value obeys the same non-negative rule as a loaded
    // one.
    ValidateMinMaxCurveNonNegative(curve);
}
