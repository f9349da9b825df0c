/*
 * Keeps one scene's environment lighting and pushes it into the global shader state, the lights
 * and the reflection probe manager. Transfer reads or writes the stored fields and upgrades older
 * data, and AfterLoad then runs Apply if the object belongs to the active scene. Apply derives
 * everything renderers read from those fields: the rendering ambient probe, the fog values and
 * keywords, the default reflection and the indirect specular colour. SetupAmbient only uploads
 * colours, so it relies on Apply having computed the specular one. Each setter stores its field
 * and redoes just the derivation that depends on it. The class hooks own the two probe managers,
 * which other code reaches through the global getters.
 */
#include "Runtime/Camera/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Lighting/ProbeVolumeRegistry.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/SphericalHarmonicsTransfer.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// This constant exists for the side effect of its initialiser, which hands the factory, the object
// size and the lifecycle hooks to the class system during static initialisation.
const bool kRenderSettingsAttached = AttachClassImplementation(ClassType::RenderSettings,
    ClassImplementation{&RenderSettings::Produce, static_cast<int32_t>(sizeof(RenderSettings)), &RenderSettings::InitializeClass,
        &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass});

// Both managers are created in InitializeClass and deleted in CleanupClass. They are null outside
// that span, so callers of the getters must check.
ReflectionProbes* g_ReflectionProbes = nullptr;
ProbeVolumeRegistry* g_ProbeVolumeRegistry = nullptr;
// Set only when InitializeClass had to create the light manager itself, so that CleanupClass does
// not tear down one that something else set up.
bool g_RenderSettingsCreatedLightManager = false;

// Per-light globals reset on apply.
FastPropertyName kSLPropLightAsQuad;
FastPropertyName kSLPropLightPos;
FastPropertyName kSLPropLightDir;
FastPropertyName kSLPropLightColor;
FastPropertyName kSLPropLightmapHDR;
FastPropertyName kSLPropDynamicLightmapHDR;

// Resolves the names during static initialisation. The instance must stay below the property
// names, because objects in one source file are constructed in declaration order and Init has to
// run on names that already exist.
struct RenderSettingsStaticNames
{
    RenderSettingsStaticNames()
    {
        kSLPropLightAsQuad.Init("_LightAsQuad");
        kSLPropLightPos.Init("_LightPos");
        kSLPropLightDir.Init("_LightDir");
        kSLPropLightColor.Init("_LightColor");
        kSLPropLightmapHDR.Init("ondrel_Lightmap_HDR");
        kSLPropDynamicLightmapHDR.Init("ondrel_DynamicLightmap_HDR");
    }
} g_RenderSettingsStaticNames;

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// Converts unconditionally, whatever the active colour space; alpha passes through unchanged. The
// ambient probe uses this form because it is built from linear values in either colour space.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// For values handed straight to shaders: they are linear in linear colour space and stay as stored
// in gamma space.
ColorRGBAf ToLinearIfLinearSpace(const ColorRGBAf& c)
{
    return IsLinearColorSpace() ? ToLinear(c) : c;
}

// Writes one built-in vector by name; names the device does not know are skipped.
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, index) || index < 0)
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{x, y, z, w};
    // Marks the built-in parameters as modified after the write.
    device.GetBuiltinParamValues().SetChanged(true);
}

void SetBuiltinColor(GfxDevice& device, const char* name, const ColorRGBAf& c)
{
    SetBuiltinVector(device, name, c.r, c.g, c.b, c.a);
}

// The reflection probes' three steps after all cameras of a frame have drawn.
void UpdateReflectionProbesFrameStep()
{
    if (g_ReflectionProbes != nullptr)
        g_ReflectionProbes->Update();
}

float DefaultIfNaN(float value, float fallback)
{
    return std::isnan(value) ? fallback : value;
}
} // namespace

ReflectionProbes* GetReflectionProbes()
{
    return g_ReflectionProbes;
}

ProbeVolumeRegistry* GetProbeVolumeRegistry()
{
    return g_ProbeVolumeRegistry;
}

RenderSettings* GetRenderSettings()
{
    return GetGameManagerIfExistsAs<RenderSettings>(RenderSettings::kManagerIndex, ClassType::RenderSettings);
}

// At distance 100 and density 0.01 the product is 1, which gives 1 - e^-1, about 0.63. A zero
// distance or density gives 0, and the result approaches 1 as the product grows.
float ComputeExpSquaredFogAmount(float distance, float density)
{
    const float f = distance * density;
    return 1.0f - std::exp(-(f * f));
}

// Finds the smallest power of two p that is not below the clamped value, then picks the nearer of
// p / 2 and p. For 90, p is 128 and the distances are 26 and 38, so 64 wins; for 96 both are 32,
// so 128 is kept.
int32_t RoundReflectionResolution(int32_t value)
{
    // In 64 bits over the clamped value, so that values near the int limit neither loop nor overflow.
    const int64_t v = std::min<int64_t>(std::max<int64_t>(value, 1), 2048);
    int64_t p = 1;
    while (p < v)
        p <<= 1;
    // For an input of 1 or less p stays 1 and p / 2 is 0, which leaves 1 here; the clamp that
    // follows lifts it to 16.
    const int64_t rounded = (v - p / 2 < p - v) ? p / 2 : p;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(rounded, 16), 2048));
}

// ---- class ----

RenderSettings::RenderSettings(MemLabelId label) : LevelGameManager(label)
{
    // Reset does not touch the two probes, so they get their initial zero here.
    m_AmbientProbe.SetZero();
    m_RenderingAmbientProbe.SetZero();
    Reset();
}

RenderSettings::~RenderSettings() = default;

Object* RenderSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(RenderSettings, label, 16)(label);
}

const TypeRecord* RenderSettings::GetType() const
{
    return &ClassType::RenderSettings;
}

void RenderSettings::InitializeClass()
{
    // Lets data stored under the first name load into the second. The target m_AmbientLight is
    // itself an older name, which Transfer reads for version 1 data.
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    if (GetLightManager() == nullptr)
    {
        LightManager::Initialize();
        g_RenderSettingsCreatedLightManager = true;
    }
    if (g_ReflectionProbes == nullptr)
    {
        g_ReflectionProbes = ONDREL_NEW(ReflectionProbes, kMemRenderer)();
        // Hooks the probe update into the frame only once the manager exists.
        SetReflectionProbeFrameStep(&UpdateReflectionProbesFrameStep);
    }
    if (g_ProbeVolumeRegistry == nullptr)
        g_ProbeVolumeRegistry = ONDREL_NEW(ProbeVolumeRegistry, kMemDefault)();
}

void RenderSettings::PostInitializeClass()
{
}

// Undoes InitializeClass. The pointers return to null, so a later InitializeClass creates fresh
// managers.
void RenderSettings::CleanupClass()
{
    if (g_ReflectionProbes != nullptr)
    {
        // The frame callback is removed before the manager it uses is deleted.
        SetReflectionProbeFrameStep(nullptr);
        ONDREL_DELETE(g_ReflectionProbes, kMemRenderer);
    }
    g_ReflectionProbes = nullptr;
    if (g_ProbeVolumeRegistry != nullptr)
        ONDREL_DELETE(g_ProbeVolumeRegistry, kMemDefault);
    g_ProbeVolumeRegistry = nullptr;
    if (g_RenderSettingsCreatedLightManager)
        LightManager::Cleanup();
    g_RenderSettingsCreatedLightManager = false;
}

// Restores the stored settings to their defaults but derives nothing. Shaders, lights and probes
// keep their former values until Apply runs.
void RenderSettings::Reset()
{
    GameManager::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    // The id is 0 while there is no built-in resource manager; Apply looks the cookie up again
    // when it cannot be resolved.
    m_SpotCookie = resources != nullptr ? resources->GetResourceInstanceID(&ClassType::Texture2D, "Soft.psd") : 0;
    m_HaloTexture = 0;
    m_SkyboxMaterial = 0;
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = 0;
    m_GeneratedSkyboxReflection = 0;
    m_Sun = 0;
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void RenderSettings::CheckConsistency()
{
    // NaN takes the default (said once per check); then the stated clamps.
    const float* checked[] = {&m_FogDensity, &m_HaloStrength, &m_LinearFogStart, &m_LinearFogEnd};
    for (const float* value : checked)
        if (std::isnan(*value))
        {
            WarningStringObject("Render settings hold NaN values; they are replaced by defaults", GetInstanceID());
            break;
        }
    // NaN must be replaced before clamping: every comparison with NaN is false, so std::max and
    // std::min would pass it through in this argument order.
    m_FogDensity = std::min(std::max(DefaultIfNaN(m_FogDensity, 0.01f), 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(DefaultIfNaN(m_HaloStrength, 0.5f), 0.0f), 1.0f);
    m_LinearFogStart = DefaultIfNaN(m_LinearFogStart, 0.0f);
    m_LinearFogEnd = DefaultIfNaN(m_LinearFogEnd, 300.0f);
    m_DefaultReflectionResolution = RoundReflectionResolution(m_DefaultReflectionResolution);
    // Runs after the NaN replacement, because a default can itself fall below the start: a start
    // of 500 with a NaN end becomes 300 and then 500.01. An end equal to the start is left alone,
    // and ApplyFog handles that case.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    if (m_ReflectionBounces <= 0)
        m_ReflectionBounces = 1;
    else if (m_ReflectionBounces > 5)
        m_ReflectionBounces = 5;
}

// Only the active scene's settings may write the global state. Other loaded settings keep their
// fields without overwriting what the active scene applied.
void RenderSettings::AfterLoad(int mode)
{
    LevelGameManager::AfterLoad(mode);
    if (mode == 0 && GetRenderSettings() == this)
        Apply();
}

// ---- stored form ----

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    // The base class data comes first. The order of the calls below and the Align calls define the
    // binary layout, so moving, adding or removing a field changes the stored format and needs a
    // new class version with an upgrade step.
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kReading = TransferFunction::IsReading();

    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    // Object references are stored in the class as bare instance ids. They pass through typed
    // local wrappers, filled here and copied back further down.
    NamedPPtr<"Material"> skybox;
    skybox.instanceID = m_SkyboxMaterial;
    transfer.Transfer(skybox, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    NamedPPtr<"Texture2D"> halo, cookie;
    halo.instanceID = m_HaloTexture;
    cookie.instanceID = m_SpotCookie;
    transfer.Transfer(halo, "m_HaloTexture");
    transfer.Transfer(cookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    NamedPPtr<"Cubemap"> custom, generated;
    custom.instanceID = m_CustomReflection;
    generated.instanceID = m_GeneratedSkyboxReflection;
    transfer.Transfer(custom, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(generated, "m_GeneratedSkyboxReflection");
    NamedPPtr<"Light"> sun;
    sun.instanceID = m_Sun;
    transfer.Transfer(sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // The ids are copied back when reading, and also when a reference remap asks for its results
    // to be kept. Other transfers leave the members as they were.
    bool writeBack = kReading;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        m_SkyboxMaterial = skybox.instanceID;
        m_HaloTexture = halo.instanceID;
        m_SpotCookie = cookie.instanceID;
        m_CustomReflection = custom.instanceID;
        m_GeneratedSkyboxReflection = generated.instanceID;
        m_Sun = sun.instanceID;
    }

    // Older data, upgraded in order.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Version 1 had a single ambient colour. It fills all three gradient colours and the mode
        // becomes flat, which the steps below then see as the current mode.
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    // Up to version 4 the flat colour is taken from the equator entry, while UpdateAmbientProbe
    // reads the sky entry for flat mode. Data from version 1 passes through unchanged, since its
    // three colours are equal.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Must run before the version 6 step, which multiplies the colours by the intensity
        // converted here. The ambient value is converted only in linear colour space and outside
        // trilight mode; the reflection intensity is converted in every case.
        if (m_AmbientMode != kAmbientTrilight && IsLinearColorSpace())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // Bakes the intensity into the colours, alpha included: with an intensity of 0.5, (0.4,
        // 0.2, 0.2, 1) becomes (0.2, 0.1, 0.1, 0.5). The intensity itself is kept, but it is not
        // applied twice, because UpdateAmbientProbe uses it only for the stored skybox probe and
        // not for these colours.
        const float k = m_AmbientIntensity;
        for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
            *c = ColorRGBAf(c->r * k, c->g * k, c->b * k, c->a * k);
    }
    if (transfer.IsVersionSmallerOrEqual(7))
        transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
}

// The body of Transfer is visible only in this source file, so each transfer type used elsewhere
// needs an explicit instantiation here. Leaving one out shows up as a link error.
ONDREL_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

template void RenderSettings::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void RenderSettings::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void RenderSettings::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void RenderSettings::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void RenderSettings::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// ---- derived state ----

Material* RenderSettings::GetSkyboxMaterial() const
{
    // The id is resolved on every call instead of caching a pointer, so an object that no longer
    // resolves gives null. The type is checked before the cast because an id alone does not say
    // what it refers to.
    Object* o = m_SkyboxMaterial != 0 ? PPtr<Object>(m_SkyboxMaterial).Dereference() : nullptr;
    return o != nullptr && o->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(o) : nullptr;
}

Texture* RenderSettings::GetSpotCookie() const
{
    Object* o = m_SpotCookie != 0 ? PPtr<Object>(m_SpotCookie).Dereference() : nullptr;
    return o != nullptr && o->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(o) : nullptr;
}

Light* RenderSettings::GetSun() const
{
    Object* o = m_Sun != 0 ? PPtr<Object>(m_Sun).Dereference() : nullptr;
    // Accepts exactly the Light type, unlike the getters above, which also take derived types. An
    // unset, unresolved or differently typed sun falls through to the light manager's choice.
    if (o != nullptr && o->GetType() == &ClassType::Light)
        return static_cast<Light*>(o);
    LightManager* manager = GetLightManager();
    return manager != nullptr ? manager->FindMainLight(false) : nullptr;
}

// Rebuilds the probe renderers use from the mode, the stored probe and the three colours. It must
// run after any of these or the skybox material changes. The result is in linear values whatever
// the active colour space.
void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_RenderingAmbientProbe;
    if (m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr)
    {
        // AddWeighted accumulates, so the old contents are cleared first. The intensity is kept in
        // gamma form and is decoded before it scales the stored probe.
        probe.SetZero();
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        // A custom probe is used exactly as stored; the ambient intensity does not scale it.
        probe = m_AmbientProbe;
        return;
    }
    const ColorRGBAf sky = ToLinear(m_AmbientSkyColor);
    ColorRGBAf equator = ToLinear(m_AmbientEquatorColor);
    ColorRGBAf ground = ToLinear(m_AmbientGroundColor);
    // Skybox mode arrives here only when there is no usable skybox material, and then behaves like
    // flat mode. With all three colours equal, both directional differences below are zero and
    // only the uniform term remains.
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
        equator = ground = sky;
    probe.SetZero();
    // The equator colour is the uniform base, and light from above and below adds only the
    // difference to it. With sky 0.5, equator 0.2 and ground 0.1 in a channel, the base is 0.2,
    // the light from above adds 0.3 and the one from below adds -0.1, so negative light colours
    // are normal here.
    probe.AddAmbient(equator.r, equator.g, equator.b);
    probe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
        ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, sky.a - equator.a));
    probe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f),
        ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, ground.a - equator.a));
}

// Writes the fog values to the device and selects the shader keyword. The two halves are
// independent, so a missing device or pass context skips only its own part.
void RenderSettings::ApplyFog()
{
    const bool active = m_Fog && m_FogMode != 0;
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        if (active)
        {
            const float s = m_LinearFogStart, e = m_LinearFogEnd, rho = m_FogDensity;
            const bool linear = m_FogMode == kFogLinear;
            // A range of almost no length would divide by zero or give a huge slope, so the slope
            // becomes 0 and both linear terms below are 0 as well.
            const float r = linear && std::fabs(e - s) > 0.0001f ? 1.0f / (e - s) : 0.0f;
            SetBuiltinVector(*device, "ondrel_FogStart", s, s, s, s);
            SetBuiltinVector(*device, "ondrel_FogEnd", e, e, e, e);
            SetBuiltinVector(*device, "ondrel_FogDensity", rho, rho, rho, rho);
            // The last two components describe linear fog as distance * z + w, which equals (end -
            // distance) / (end - start). With start 0 and end 300, z is -1/300 and w is 1, so
            // distance 75 gives 0.75 and distance 300 gives 0. In the other modes both are 0.
            SetBuiltinVector(*device, "ondrel_FogParams", rho * 1.2011224f, rho * 1.442695f, linear ? -r : 0.0f, linear ? e * r : 0.0f);
        }
        else
        {
            // Fog that is off still writes its values, since the device would otherwise keep those
            // of the previous settings.
            SetBuiltinVector(*device, "ondrel_FogStart", 10000.0f, 10000.0f, 10000.0f, 10000.0f);
            SetBuiltinVector(*device, "ondrel_FogEnd", 20000.0f, 20000.0f, 20000.0f, 20000.0f);
            SetBuiltinVector(*device, "ondrel_FogDensity", 0.0f, 0.0f, 0.0f, 0.0f);
            SetBuiltinVector(*device, "ondrel_FogParams", 0.0f, 0.0f, 0.0f, 0.0f);
        }
        SetBuiltinColor(*device, "ondrel_FogColor", ToLinearIfLinearSpace(m_FogColor));
    }
    if (ShaderPassContext* context = GetSharedPassContext())
    {
        // All three keywords are cleared first, so that after a mode change at most one is on.
        // With fog off, or with a mode outside the three, none is enabled.
        context->keywords.Disable(kKeywordFogLinear);
        context->keywords.Disable(kKeywordFogExp);
        context->keywords.Disable(kKeywordFogExp2);
        if (active && m_FogMode == kFogLinear)
            context->keywords.Enable(kKeywordFogLinear);
        else if (active && m_FogMode == kFogExp)
            context->keywords.Enable(kKeywordFogExp);
        else if (active && m_FogMode == kFogExp2)
            context->keywords.Enable(kKeywordFogExp2);
    }
}

// Derives a single reflection colour from the stored ambient probe, not the rendering one, so the
// ambient intensity has no effect on it. Without a skybox material the colour is opaque black.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float k = m_ReflectionIntensity;
    // Indices 0, 9 and 18 are the first coefficients of the red, green and blue channels, which
    // hold nine values each. Alpha carries the reflection intensity itself.
    ColorRGBAf c(m_AmbientProbe.m_Coefficients[0] * k, m_AmbientProbe.m_Coefficients[9] * k, m_AmbientProbe.m_Coefficients[18] * k, k);
    // Stored in the form the active colour space expects, which is why SetupAmbient uploads it
    // without another conversion.
    if (GetActiveColorSpace() == 0)
        c = ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
    m_IndirectSpecularColor = c;
}

// Call it again after writing public fields directly, since only the setters refresh derived
// state. For the default reflection, mode 0 hands over the generated skybox cubemap and any other
// mode the custom one.
void RenderSettings::Apply()
{
    // 1. Per-light globals back to their neutral values.
    if (ShaderPassContext* context = GetSharedPassContext())
    {
        ShaderPropertySheet& sheet = context->properties;
        // Names resolve at start-up; before that there is nothing to reset.
        auto setVector = [&](FastPropertyName name, const Vector4f& value) {
            // A negative index marks a name that has not been resolved yet.
            if (name.index >= 0)
                sheet.SetVector(name, value, 0);
        };
        if (kSLPropLightAsQuad.index >= 0)
            sheet.SetFloat(kSLPropLightAsQuad, 0.0f, 0);
        setVector(kSLPropLightPos, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        setVector(kSLPropLightDir, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        setVector(kSLPropLightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        setVector(kSLPropLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        setVector(kSLPropDynamicLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // 2. A missing spotlight cookie becomes the built-in soft one.
    if (GetSpotCookie() == nullptr)
    {
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        // Replaces the stored id itself, so a later save writes the built-in cookie.
        m_SpotCookie = resources != nullptr ? resources->GetResourceInstanceID(&ClassType::Texture2D, "Soft.psd") : 0;
    }
    // 3.
    UpdateAmbientProbe();
    // Uses the fog fields as they stand; clamping and NaN replacement happen in CheckConsistency,
    // not here.
    ApplyFog();
    // 4. Lights read the halo and flare strengths.
    if (LightManager* manager = GetLightManager())
        manager->ForEachLight([](Light& light) { light.Precalc(); });
    // 5.
    if (g_ReflectionProbes != nullptr)
        g_ReflectionProbes->SetDefaultTexture(m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection,
            m_ReflectionIntensity);
    // 6.
    UpdateIndirectSpecularColor();
}

// Uploads the raw ambient colours, without the ambient intensity or the mode. In flat mode the
// equator and ground values therefore still come from their own fields, whereas the rendering
// probe uses the sky colour for all three.
void RenderSettings::SetupAmbient(GfxDevice& device) const
{
    const ColorRGBAf sky = ToLinearIfLinearSpace(m_AmbientSkyColor);
    SetBuiltinVector(device, "glstate_lightmodel_ambient", sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f);
    SetBuiltinColor(device, "ondrel_AmbientSky", sky);
    SetBuiltinColor(device, "ondrel_AmbientEquator", ToLinearIfLinearSpace(m_AmbientEquatorColor));
    SetBuiltinColor(device, "ondrel_AmbientGround", ToLinearIfLinearSpace(m_AmbientGroundColor));
    SetBuiltinColor(device, "ondrel_IndirectSpecColor", m_IndirectSpecularColor);
    SetBuiltinColor(device, "ondrel_ShadowColor", ToLinearIfLinearSpace(m_SubtractiveShadowColor));
}

// ---- setters ----

void RenderSettings::SetUseFog(bool fog)
{
    // Takes effect at once on the device and the keywords, not only at the next Apply.
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    // Like the other ambient setters, this refreshes only the rendering probe. The device's
    // ambient colours follow at the next SetupAmbient call.
    m_AmbientSkyColor = color;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientEquatorColor(const ColorRGBAf& color)
{
    m_AmbientEquatorColor = color;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientGroundColor(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientMode(int mode)
{
    m_AmbientMode = mode;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    // Changes the rendering probe only in skybox mode with a skybox material; in the other cases
    // the rebuild gives the same result as before.
    m_AmbientIntensity = intensity;
    UpdateAmbientProbe();
}
