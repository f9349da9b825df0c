/*
 * Keeps a light component's settings in a counted SharedLightData record, and hooks the component
 * into class registration, animation, serialization and the light manager. A setter first calls
 * UnshareLightData so that it writes to a record held by this light alone, then stores the value;
 * for most settings Precalc follows and refreshes the derived values. Matrices come from the game
 * object's transform and must be updated before the record's Precalc, which builds on them.
 * Loading takes the same path: Transfer fills the record and upgrades older data, then AfterLoad
 * recomputes what is not stored.
 */
#include "Runtime/Camera/Lighting/Light.h"

#include <cmath>
#include <type_traits>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The variable gives the call a place to run during static initialization, so the class is
// attached before any of its functions are needed.
const bool kLightAttached = AttachClassImplementation(ClassType::Light,
    ClassImplementation{&Light::Produce, static_cast<int32_t>(sizeof(Light)), &Light::InitializeClass, nullptr, &Light::CleanupClass});

// ---- animation bindings ----

constexpr int kLightAnimationBindingType = 25;
// Also serves as the "already registered" mark: non-null from a successful registration until
// cleanup.
GenericPropertyBinding* g_LightAnimationBinding = nullptr;

// The cast is unchecked, so the target has to be a Light; the binding is registered for
// ClassType::Light only.
Light& AsLight(Object* target)
{
    return *static_cast<Light*>(target);
}

template <int Channel>
float GetColorChannel(Object* target)
{
    const ColorRGBAf c = AsLight(target).GetColor();
    return Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a;
}

// Animation drives one channel at a time while SetColor takes a whole colour, so the other three
// channels are read back first. Channel 0 is red, 1 green, 2 blue and any other index alpha. Each
// call runs SetColor's full Precalc.
template <int Channel>
void SetColorChannel(Object* target, float value)
{
    ColorRGBAf c = AsLight(target).GetColor();
    (Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a) = value;
    AsLight(target).SetColor(c);
}

void InitializeLightAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation interface the light simply has no bindings, and a second call registers
    // nothing twice.
    if (animation == nullptr || g_LightAnimationBinding != nullptr)
        return;
    GenericPropertyBinding* b = ONDREL_NEW(GenericPropertyBinding, kMemAnimation)();
    const TypeRecord* kFloat = &MessageParameterType::Float;
    b->RegisterProperty("m_Color.r", kFloat, &GetColorChannel<0>, &SetColorChannel<0>);
    b->RegisterProperty("m_Color.g", kFloat, &GetColorChannel<1>, &SetColorChannel<1>);
    b->RegisterProperty("m_Color.b", kFloat, &GetColorChannel<2>, &SetColorChannel<2>);
    b->RegisterProperty("m_Color.a", kFloat, &GetColorChannel<3>, &SetColorChannel<3>);
    b->RegisterProperty("m_CookieSize", kFloat, [](Object* t) { return AsLight(t).GetCookieSize(); },
        [](Object* t, float v) { AsLight(t).SetCookieSize(v); });
    // Values pass through the binding as floats even for a bool: the getter gives 1 or 0, and the
    // setter takes the float and applies its own threshold.
    b->RegisterProperty("m_DrawHalo", &MessageParameterType::Bool,
        [](Object* t) { return AsLight(t).GetLightData().m_DrawHalo ? 1.0f : 0.0f; },
        [](Object* t, float v) { AsLight(t).SetDrawHalo(v); });
    b->RegisterProperty("m_Intensity", kFloat, [](Object* t) { return AsLight(t).GetIntensity(); },
        [](Object* t, float v) { AsLight(t).SetIntensity(v); });
    b->RegisterProperty("m_Range", kFloat,
        [](Object* t) {
            const SharedLightData& d = AsLight(t).GetLightData();
            return d.m_Type == kLightArea ? d.m_AreaRange : d.m_Range;
        },
        [](Object* t, float v) { AsLight(t).SetRange(v); });
    b->RegisterProperty("m_Shadows.m_Strength", kFloat, [](Object* t) { return AsLight(t).GetLightData().m_Shadows.m_Strength; },
        [](Object* t, float v) { AsLight(t).SetShadowStrength(v); });
    b->RegisterProperty("m_Shadows.m_Bias", kFloat, [](Object* t) { return AsLight(t).GetLightData().m_Shadows.m_Bias; },
        [](Object* t, float v) { AsLight(t).SetShadowBias(v); });
    b->RegisterProperty("m_Shadows.m_NormalBias", kFloat,
        [](Object* t) { return AsLight(t).GetLightData().m_Shadows.m_NormalBias; },
        [](Object* t, float v) { AsLight(t).SetShadowNormalBias(v); });
    b->RegisterProperty("m_Shadows.m_NearPlane", kFloat,
        [](Object* t) { return AsLight(t).GetLightData().m_Shadows.m_NearPlane; },
        [](Object* t, float v) { AsLight(t).SetShadowNearPlane(v); });
    b->RegisterProperty("m_SpotAngle", kFloat, [](Object* t) { return AsLight(t).GetSpotAngle(); },
        [](Object* t, float v) { AsLight(t).SetSpotAngle(v); });
    // The animated colour temperature is the temperature in kelvin itself.
    b->RegisterProperty("m_ColorTemperature", kFloat, [](Object* t) { return AsLight(t).GetLightData().m_ColorTemperature; },
        [](Object* t, float v) { AsLight(t).SetColorTemperature(v); });
    animation->RegisterAnimationBinding(&ClassType::Light, kLightAnimationBindingType, b);
    g_LightAnimationBinding = b;
}

void CleanupLightAnimationBindings()
{
    if (g_LightAnimationBinding != nullptr)
        ONDREL_DELETE(g_LightAnimationBinding, kMemAnimation);
    // Cleared so that a later InitializeLightAnimationBindings can register afresh.
    g_LightAnimationBinding = nullptr;
}
} // namespace

Light::Light(MemLabelId label) : Behaviour(label)
{
    m_Shared = SharedLightData::Create(label);
}

Light::~Light()
{
    // CleanupOnMainThread gives up the reference and clears the pointer, so the release here
    // happens only for a light destroyed without that call.
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = nullptr;
}

Object* Light::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Light, label, 16)(label);
}

const TypeRecord* Light::GetType() const
{
    return &ClassType::Light;
}

void Light::InitializeClass()
{
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterAllowNameConversion("Light", "m_Color", "m_ColorFilter");
    LightManager::Initialize();
    InitializeLightAnimationBindings();
}

// Undoes InitializeClass in reverse order: the bindings go first, the manager last.
void Light::CleanupClass()
{
    CleanupLightAnimationBindings();
    LightManager::Cleanup();
}

void Light::CleanupOnMainThread()
{
    Behaviour::CleanupOnMainThread();
    if (m_Shared != nullptr)
    {
        // The command buffers are removed from a record of the light's own, so a job that still
        // reads the shared one does not see it change.
        UnshareLightData();
        m_Shared->RemoveAllCommandBuffers();
        m_Shared->Release();
        m_Shared = nullptr;
    }
}

void Light::UnshareLightData()
{
    // A count of 1 means this light is the sole holder, so repeated calls from nested setters cost
    // only this test. With two holders, say the light and a job, the count is 2 and the light
    // moves to a copy.
    if (m_Shared == nullptr || m_Shared->GetRefCount() == 1)
        return;
    SharedLightData* copy = SharedLightData::Create(GetMemoryLabel());
    copy->CopyFrom(*m_Shared);
    // Released only after the copy is made, because the other holder may have let go meanwhile and
    // this could be the last reference. A reference obtained earlier through GetLightData can
    // dangle from here on.
    m_Shared->Release();
    m_Shared = copy;
}

void Light::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    UnshareLightData();
    m_Shared->m_OwnerInstanceID = GetInstanceID();
    // Matrices are read from the transform here only for an enabled light on an active owner, with
    // bit 0 of mode clear. Otherwise they wait for AddToManager or UpdateTransformData. This
    // precedes Precalc, whose results depend on them.
    if ((mode & 1) == 0 && GetEnabled() && IsActiveOwner())
    {
        if (Transform* transform = GetGameObject()->QueryTransform())
            m_Shared->UpdateMatrices(*transform);
    }
    Precalc();
    m_Shared->UpdateCookieBinding();
}

void Light::CheckConsistency()
{
    UnshareLightData();
    m_Shared->CheckConsistency();
}

void Light::Reset()
{
    Behaviour::Reset();
    UnshareLightData();
    m_Shared->Reset();
}

void Light::AddToManager()
{
    UnshareLightData();
    if (GetGameObject() != nullptr)
    {
        if (Transform* transform = GetGameObject()->QueryTransform())
            m_Shared->UpdateMatrices(*transform);
    }
    if (LightManager* manager = GetLightManager())
        manager->AddLight(*this);
    // The matrices changed: refresh what derives from them.
    m_Shared->Precalc();
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (IsInList())
    {
        // If the manager is already gone the light unlinks itself, so that no list keeps a pointer
        // to it.
        if (LightManager* manager = GetLightManager())
            manager->RemoveLight(*this);
        else
            RemoveFromList();
    }
    // The empty values differ: 0 for the halo handle, −1 for the flare handle. They are reset even
    // when the light was on no list.
    m_HaloHandle = 0;
    m_FlareHandle = -1;
}

void Light::Precalc()
{
    UnshareLightData();
    // A stored ID is not enough: the texture must also resolve, so a non-zero ID whose object
    // cannot be found counts as no cookie. AddToManager and UpdateTransformData call the record's
    // Precalc directly and keep the last answer.
    m_Shared->m_HasCookie = m_Shared->m_Cookie != 0 && PPtr<Object>(m_Shared->m_Cookie).Dereference() != nullptr;
    m_Shared->Precalc();
    SetupHalo();
    SetupFlare();
}

void Light::UpdateTransformData()
{
    UnshareLightData();
    if (GetGameObject() != nullptr)
    {
        if (Transform* transform = GetGameObject()->QueryTransform())
            m_Shared->UpdateMatrices(*transform);
    }
    m_Shared->Precalc();
}

// Without a manager, or off its list, nothing tracks whether the transform moved, so the matrices
// are recomputed on every call. A listed light costs only a check while it is clean; otherwise the
// manager applies its pending transform changes.
void Light::EnsureTransformUpToDate()
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
    {
        UpdateTransformData();
        return;
    }
    if (!IsInList())
        UpdateTransformData();
    else if (!manager->IsTransformClean(*this))
        manager->ApplyTransformChanges();
}

// Halos and lens flares are drawn by the camera module's halo and flare managers; until they
// exist a light keeps no handle in them.
void Light::SetupHalo()
{
    m_HaloHandle = 0;
}

void Light::SetupFlare()
{
    m_FlareHandle = -1;
}

// ---- setters ----

void Light::SetType(int type)
{
    UnshareLightData();
    m_Shared->m_Type = type;
    // Checked after the store, so the test sees the new type beside the other settings, and before
    // Precalc, so derived values come from checked ones.
    CheckConsistency();
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Shared->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // Negative values become 0, and so does NaN, since its comparison with 0 is false. SetRange
    // does the same.
    m_Shared->m_Intensity = intensity > 0.0f ? intensity : 0.0f;
    Precalc();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    m_Shared->m_Range = range > 0.0f ? range : 0.0f;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    UnshareLightData();
    m_Shared->m_SpotAngle = angle;
    CheckConsistency();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    UnshareLightData();
    m_Shared->m_CookieSize = size;
    CheckConsistency();
    Precalc();
}

void Light::SetCookie(int32_t textureInstanceID)
{
    UnshareLightData();
    m_Shared->m_Cookie = textureInstanceID;
    CheckConsistency();
    Precalc();
    // Comes last, as in AfterLoad, once the new cookie has been checked and Precalc has run.
    m_Shared->UpdateCookieBinding();
}

void Light::SetAreaSize(Vector2f size)
{
    UnshareLightData();
    m_Shared->m_AreaSize = size;
    Precalc();
}

void Light::SetColorTemperature(float kelvin)
{
    UnshareLightData();
    m_Shared->m_ColorTemperature = kelvin;
    Precalc();
}

void Light::SetUseColorTemperature(bool use)
{
    UnshareLightData();
    m_Shared->m_UseColorTemperature = use;
    Precalc();
}

void Light::SetBounceIntensity(float intensity)
{
    UnshareLightData();
    m_Shared->m_BounceIntensity = intensity;
    Precalc();
}

void Light::SetRenderMode(int mode)
{
    UnshareLightData();
    m_Shared->m_RenderMode = mode;
    Precalc();
}

void Light::SetCullingMask(uint32_t mask)
{
    UnshareLightData();
    m_Shared->m_CullingMask = mask;
    Precalc();
}

void Light::SetLightmapping(int bakeType)
{
    UnshareLightData();
    m_Shared->m_Lightmapping = bakeType;
    CheckConsistency();
    Precalc();
}

void Light::SetShadowType(int type)
{
    UnshareLightData();
    m_Shared->m_Shadows.m_Type = type;
    Precalc();
}

void Light::SetShadowStrength(float strength)
{
    UnshareLightData();
    m_Shared->m_Shadows.m_Strength = strength;
}

void Light::SetShadowBias(float bias)
{
    UnshareLightData();
    m_Shared->m_Shadows.m_Bias = bias;
}

void Light::SetShadowNormalBias(float bias)
{
    UnshareLightData();
    m_Shared->m_Shadows.m_NormalBias = bias;
}

void Light::SetShadowNearPlane(float nearPlane)
{
    UnshareLightData();
    m_Shared->m_Shadows.m_NearPlane = nearPlane;
}

void Light::SetDrawHalo(float value)
{
    UnshareLightData();
    // For example 0.0005 is off, while 0.5 and −0.5 are on; NaN fails both comparisons and is off.
    m_Shared->m_DrawHalo = value < -0.001f || value > 0.001f;
    SetupHalo();
}

// ---- stored form ----

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // One body serves writing, reading, reference remapping and type trees. The order of the calls
    // is the stored layout, so a field cannot be moved, added or dropped without a new class
    // version and a branch for older data.
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kReading = TransferFunction::IsReading();
    // Must come before `d` is bound, or the reads would land in a record that others hold. Writing
    // changes no settings and needs no copy.
    if constexpr (kReading)
        UnshareLightData();
    SharedLightData& d = *m_Shared;

    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(d.m_Color, "m_Color");
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    const bool hasCookieSize = !transfer.IsVersionSmallerOrEqual(2);
    if (hasCookieSize)
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    // The reference travels in a local wrapper that starts from the current ID; the record gets
    // the result back only when `writeBack` is set below.
    NamedPPtr<"Texture"> cookie;
    cookie.instanceID = d.m_Cookie;
    transfer.Transfer(cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(d.m_BakingOutput, "m_BakingOutput");
    // Up to version 6 a separate bool follows the baking output and decides the bake type: true
    // gives baked, false realtime with mixed lighting mode 2. Both index fields are set to −1 in
    // either case.
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        bool actuallyLightmapped = d.m_BakingOutput.isBaked;
        transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        LightBakingOutput& out = d.m_BakingOutput;
        out.probeOcclusionLightIndex = -1;
        out.occlusionMaskChannel = -1;
        if (actuallyLightmapped)
        {
            out.lightmapBakeMode.lightmapBakeType = kLightBakeBaked;
            out.isBaked = true;
        }
        else
        {
            out.lightmapBakeMode.lightmapBakeType = kLightBakeRealtime;
            out.lightmapBakeMode.mixedLightingMode = 2;
            out.isBaked = false;
        }
    }
    NamedPPtr<"Flare"> flare;
    flare.instanceID = m_Flare;
    transfer.Transfer(flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    BitField cullingMask;
    cullingMask.m_Bits = d.m_CullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize", kMetaVectorValue);
    transfer.Transfer(d.m_BounceIntensity, "m_BounceIntensity");
    d.RefreshFalloffTable();
    // Data up to version 7 holds no colour temperature, so nothing may be read for it; the light
    // gets a fixed value with its use switched off.
    if (transfer.IsVersionSmallerOrEqual(7))
    {
        d.m_ColorTemperature = 6570.0f;
        d.m_UseColorTemperature = false;
    }
    else
    {
        transfer.Transfer(d.m_ColorTemperature, "m_ColorTemperature");
        transfer.Transfer(d.m_UseColorTemperature, "m_UseColorTemperature");
        transfer.Align();
    }

    // Reading always stores the references back, while a remap does so only if it was asked to.
    // The other transfers leave m_Cookie and m_Flare alone.
    bool writeBack = kReading;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        // A remap did not unshare at the top, so this is where it gets its own record before the
        // cookie is changed.
        UnshareLightData();
        m_Shared->m_Cookie = cookie.instanceID;
        m_Flare = flare.instanceID;
    }
    if constexpr (kReading)
    {
        // Fetched again because the unshare above may have replaced the record that `d` refers to.
        SharedLightData& r = *m_Shared;
        r.m_CullingMask = cullingMask.m_Bits;
        // Data up to version 2 has no cookie size, so it follows the spot angle: an angle of 30
        // gives a size of 60.
        if (!hasCookieSize)
            r.m_CookieSize = 2.0f * r.m_SpotAngle;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Intensities up to version 5 are doubled first and only then converted when the
            // active colour space is 1: a stored 1.5 becomes 3, and 3 is what gets converted. The
            // upgrades add up, so version 4 data also takes the baking and colour temperature
            // branches above.
            r.m_Intensity = 2.0f * r.m_Intensity;
            if (GetActiveColorSpace() == 1)
                r.m_Intensity = LinearToGammaSpace(r.m_Intensity);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Light)

template void Light::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// Transfer is defined in this source file, so each transfer class that other code uses with it
// needs an explicit instantiation here, or linking fails.
template void Light::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Light::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Light::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Light::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
