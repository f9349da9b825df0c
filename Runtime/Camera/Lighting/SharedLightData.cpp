/*
 * Holds the settings of one light in a reference-counted record and derives from them what
 * rendering reads: final colour, cone terms, area range, shader data and cookie binding. Settings
 * are meant to pass through CheckConsistency before Precalc, whose divisions depend on the clamped
 * spot angle. Precalc also reads the matrices, so UpdateMatrices has to come first when the
 * transform has moved. A record owns its command buffer lists, while the falloff table is shared
 * through its own reference count. The baking output, which also loads an older mask format,
 * decides how the light counts as baked.
 */
#include "Runtime/Camera/Lighting/SharedLightData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Shared by all records; while it is null, RefreshFalloffTable leaves a record's table alone.
LightFalloffTableQuery g_LightFalloffTableQuery = nullptr;

// Positive infinity passes through unchanged.
float ClampNonNegative(float value)
{
    // NaN fails the comparison and so becomes 0 as well.
    return value > 0.0f ? value : 0.0f;
}

// Infinities are clamped to the limits; only NaN takes the fallback. With limits 1 and 179, an
// angle of 200 becomes 179.
float ClampFinite(float value, float low, float high, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::min(std::max(value, low), high);
}
} // namespace

void SetLightFalloffTableQuery(LightFalloffTableQuery query)
{
    g_LightFalloffTableQuery = query;
}

// The longer side sets the size. Intensity 1 and area 1 by 1 give sqrt(200 - 1) * 0.5, about
// 7.053; an intensity of 0.005 or less gives 0.
float ComputeAreaLightRange(float intensity, Vector2f areaSize)
{
    // A light without area or too dim to reach past its surface has range 0, also when the
    // other factor is infinite (infinity times zero would be NaN).
    const float halfSide = std::max(areaSize.x, areaSize.y) * 0.5f;
    const float radicand = std::max(intensity / 0.005f - 1.0f, 0.0f);
    if (!(halfSide > 0.0f) || radicand == 0.0f)
        return 0.0f;
    return std::sqrt(radicand) * halfSide;
}

// ---- falloff table ----

void SharedLightData::OndrelInputLightFalloffTable::ReleaseData()
{
    if (m_Table != nullptr)
        ONDREL_FREE(kMemGI, m_Table);
    m_Table = nullptr;
}

// The call that takes the count from 1 to 0 frees the data and then the table itself. The
// acquire-release order makes other threads' earlier writes visible before the memory goes.
void SharedLightData::OndrelInputLightFalloffTable::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ReleaseData();
        ONDREL_DELETE(this, kMemGI);
    }
}

// ---- baking output ----

template <class TransferFunction>
void LightBakingOutput::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
    transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
    transfer.Transfer(lightmapBakeMode, "lightmapBakeMode");
    transfer.Transfer(isBaked, "isBaked");
    transfer.Align();
    // Data of version 1 holds a single bake mask. The fields are put to their unbaked values
    // first, because a mask without a known bit changes nothing.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        probeOcclusionLightIndex = -1;
        occlusionMaskChannel = -1;
        lightmapBakeMode.lightmapBakeType = kLightBakeRealtime;
        isBaked = false;
        int32_t mask = 0;
        transfer.Transfer(mask, "lightmapBakeMask");
        ApplyLegacyBakeMask(mask);
    }
}

// The lowest known bit wins: mask 6 has bits 2 and 4 and gives Baked. Mask 1 is Realtime, but with
// bit 17 also set it is Mixed with mode 0. The mixed mode is written only for Mixed results.
void LightBakingOutput::ApplyLegacyBakeMask(int32_t mask)
{
    if ((mask & 1) != 0)
    {
        if ((mask & (1 << 17)) != 0)
        {
            lightmapBakeMode.lightmapBakeType = kLightBakeMixed;
            lightmapBakeMode.mixedLightingMode = 0;
        }
        else
            lightmapBakeMode.lightmapBakeType = kLightBakeRealtime;
    }
    else if ((mask & 2) != 0)
        lightmapBakeMode.lightmapBakeType = kLightBakeBaked;
    else if ((mask & 4) != 0)
    {
        lightmapBakeMode.lightmapBakeType = kLightBakeMixed;
        lightmapBakeMode.mixedLightingMode = 1;
    }
    else if ((mask & 8) != 0)
    {
        lightmapBakeMode.lightmapBakeType = kLightBakeMixed;
        lightmapBakeMode.mixedLightingMode = 2;
    }
    else
        return;
    // Reached for Realtime as well, so isBaked means that a bake result exists, not that the light
    // is Baked.
    isBaked = true;
}

// Transfer is a template defined in this source file, so other sources can link only to the
// transfer types instantiated here. The headers are included before the macro is used because
// instantiation needs the complete types.
#define ONDREL_INSTANTIATE_LIGHT_TRANSFER(Type)                                 \
    template void Type::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);   \
    template void Type::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);     \
    template void Type::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&); \
    template void Type::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&); \
    template void Type::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
ONDREL_INSTANTIATE_LIGHT_TRANSFER(LightBakingOutput)
#undef ONDREL_INSTANTIATE_LIGHT_TRANSFER

// ---- texture bindings ----

void FillTextureBindingInfo(TextureBindingInfo& info, Texture* texture, bool useOwnID, bool deviceSize)
{
    // Only the ID is cleared, the other fields keep their old values; a reader must check
    // textureID before using them.
    if (texture == nullptr)
    {
        info.textureID = 0;
        return;
    }
    info.textureID = static_cast<int32_t>(useOwnID ? texture->GetOwnTextureID().m_ID : texture->GetTextureID().m_ID);
    info.dimensionValue0 = texture->GetAuxiliaryBindingValue();
    info.dimensionValue1 = texture->IsMultisampledBinding() ? 1 : 0;
    info.dimension = texture->GetDimension();
    info.texelSizeX = texture->GetTexelSize().x;
    info.texelSizeY = texture->GetTexelSize().y;
    // The device size and the data size of a texture can differ, so the caller chooses which one
    // goes with the binding.
    info.width = deviceSize ? texture->GetGLWidth() : texture->GetDataWidth();
    info.height = deviceSize ? texture->GetGLHeight() : texture->GetDataHeight();
    // Colour space 1 is the linear one, so the decode values have to be filled again when the
    // colour space changes.
    info.hdrDecode = GetTextureDecodeValues(texture->GetUsageMode(), GetActiveColorSpace() == 1);
}

// ---- the record ----

SharedLightData::SharedLightData(MemLabelId label) : m_MemLabel(label)
{
    // A fresh record has no previous position: origin, looking along +z.
    m_ShaderData.position = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    m_ShaderData.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    m_BakingOutput.lightmapBakeMode.lightmapBakeType = kLightBakeRealtime;
    m_BakingOutput.lightmapBakeMode.mixedLightingMode = 2;
    m_LocalToWorld.SetIdentity();
    m_WorldToLocal.SetIdentity();
}

// Deletes the owned command buffer lists but only gives up one reference to the falloff table,
// which other records may share.
SharedLightData::~SharedLightData()
{
    if (m_CommandBuffers != nullptr)
        ONDREL_DELETE(m_CommandBuffers, kMemRenderer);
    m_CommandBuffers = nullptr;
    if (m_FalloffTable != nullptr)
        m_FalloffTable->Release();
    m_FalloffTable = nullptr;
}

bool SharedLightData::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t shadowPassMask)
{
    if (event < 0 || event >= kLightEventCount || buffer == nullptr)
        return false;
    // The lists are created on first use, so a null pointer simply means that no buffer was ever
    // added.
    if (m_CommandBuffers == nullptr)
        m_CommandBuffers = ONDREL_NEW(CommandBufferEventLists, kMemRenderer)(kLightCommandBufferEventCount);
    return m_CommandBuffers->Add(event, buffer, shadowPassMask);
}

// Empties the lists but keeps the object for later additions. The leading :: is needed because
// this method hides the free function of the same name.
void SharedLightData::RemoveAllCommandBuffers()
{
    if (m_CommandBuffers != nullptr)
        ::RemoveAllCommandBuffers(*m_CommandBuffers);
}

// The label is used for the allocation and also stored, since Release must free the record with
// the same one.
SharedLightData* SharedLightData::Create(MemLabelId label)
{
    return ONDREL_NEW_ALIGNED(SharedLightData, label, 16)(label);
}

// Const, so that a holder of a read-only record can drop its reference; the cast is needed to
// delete it on the last one.
void SharedLightData::Release() const
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SharedLightData* self = const_cast<SharedLightData*>(this);
        ONDREL_DELETE(self, self->m_MemLabel);
    }
}

// Makes this record an independent copy. The reference count and memory label are not taken over,
// as they belong to this allocation. `o` must be another record: the command buffer lists held
// here are deleted before those of `o` are copied.
void SharedLightData::CopyFrom(const SharedLightData& o)
{
    m_OwnerInstanceID = o.m_OwnerInstanceID;
    m_Color = o.m_Color;
    m_CullingMask = o.m_CullingMask;
    m_Type = o.m_Type;
    m_Intensity = o.m_Intensity;
    m_Range = o.m_Range;
    m_AreaSize = o.m_AreaSize;
    m_SpotAngle = o.m_SpotAngle;
    m_CookieSize = o.m_CookieSize;
    m_CotanHalfSpotAngle = o.m_CotanHalfSpotAngle;
    m_InvCosHalfSpotAngle = o.m_InvCosHalfSpotAngle;
    m_RenderMode = o.m_RenderMode;
    m_BakingOutput = o.m_BakingOutput;
    m_Lightmapping = o.m_Lightmapping;
    m_HasCookie = o.m_HasCookie;
    m_DrawHalo = o.m_DrawHalo;
    m_Cookie = o.m_Cookie;
    m_CookieBinding = o.m_CookieBinding;
    m_ColorTemperature = o.m_ColorTemperature;
    m_UseColorTemperature = o.m_UseColorTemperature;
    m_Shadows = o.m_Shadows;
    m_ShaderData = o.m_ShaderData;
    m_FinalColor = o.m_FinalColor;
    m_AreaRange = o.m_AreaRange;
    // The new record keeps the attached buffers; the old one, still read by this frame's jobs,
    // holds copies of them.
    if (m_CommandBuffers != nullptr)
        ONDREL_DELETE(m_CommandBuffers, kMemRenderer);
    // A new object is made, so that the destructors of the two records do not delete the same
    // lists.
    m_CommandBuffers = o.m_CommandBuffers != nullptr
        ? ONDREL_NEW(CommandBufferEventLists, kMemRenderer)(*const_cast<SharedLightData&>(o).m_CommandBuffers)
        : nullptr;
    m_LocalToWorld = o.m_LocalToWorld;
    m_WorldToLocal = o.m_WorldToLocal;
    m_BounceIntensity = o.m_BounceIntensity;
    // The new reference is taken before the old one is released. If both records share one table,
    // the reverse order could free it in between.
    if (o.m_FalloffTable != nullptr)
        o.m_FalloffTable->AddRef();
    if (m_FalloffTable != nullptr)
        m_FalloffTable->Release();
    m_FalloffTable = o.m_FalloffTable;
}

void SharedLightData::Reset()
{
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    // This and the next value are the cotangent and inverse cosine of 15 degrees, half of the
    // default spot angle of 30. They are written out because Precalc is not called here, and must
    // change together with the angle.
    m_CotanHalfSpotAngle = 3.7320508f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightBakeRealtime;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_FinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // What ComputeAreaLightRange gives for intensity 1 and area 1 by 1; it has to follow those
    // defaults.
    m_AreaRange = 7.0533681f;
    m_BounceIntensity = 1.0f;
    m_CookieBinding.textureID = 0;
    RefreshFalloffTable();
}

void SharedLightData::CheckConsistency()
{
    // Collected before anything is changed, since the clamps below replace the NaN values and
    // would hide them. One warning covers them all.
    const float numbers[] = {m_Intensity, m_Range, m_AreaSize.x, m_AreaSize.y,
        m_SpotAngle, m_CookieSize, m_Shadows.m_Strength, m_Shadows.m_Bias, m_Shadows.m_NormalBias, m_Shadows.m_NearPlane,
        m_BounceIntensity};
    if (std::any_of(std::begin(numbers), std::end(numbers), [](float v) { return std::isnan(v); }))
        WarningStringObject("Light settings hold NaN values; they are replaced by defaults", m_OwnerInstanceID);

    // 1. The cookie must suit the light type.
    if (m_Cookie != 0)
    {
        Object* object = PPtr<Object>(m_Cookie).Dereference();
        Texture* cookie = object != nullptr && object->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(object) : nullptr;
        const bool isCubemap = cookie != nullptr && cookie->GetType() == &ClassType::Cubemap;
        // An ID that does not resolve to a texture is kept; only a texture known to be unsuitable
        // clears the cookie.
        if (cookie != nullptr)
        {
            // Point lights need a cubemap and the other types must not have one, so the cookie is
            // dropped when exactly one of the two holds.
            if ((m_Type == kLightPoint) != isCubemap)
                m_Cookie = 0;
            else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
            {
                ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", m_OwnerInstanceID);
                m_Cookie = 0;
            }
        }
    }
    // 2, 3. Type and bake type.
    m_Type = std::min(std::max(m_Type, 0), 3);
    if (m_Lightmapping != kLightBakeMixed && m_Lightmapping != kLightBakeBaked && m_Lightmapping != kLightBakeRealtime)
        m_Lightmapping = kLightBakeRealtime;
    // Comes after the check of the bake type, so an area light ends up Baked whatever was set.
    if (m_Type == kLightArea)
        m_Lightmapping = kLightBakeBaked;
    // 4. Sizes: negative (and NaN) become 0; a NaN spot angle takes the default.
    m_Range = ClampNonNegative(m_Range);
    m_Intensity = ClampNonNegative(m_Intensity);
    m_AreaSize.x = ClampNonNegative(m_AreaSize.x);
    m_AreaSize.y = ClampNonNegative(m_AreaSize.y);
    m_CookieSize = ClampNonNegative(m_CookieSize);
    // Keeps half the angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // Precalc divides by is 0.
    m_SpotAngle = ClampFinite(m_SpotAngle, 1.0f, 179.0f, 30.0f);
    // 5. Shadows; NaN fields take their defaults.
    const ShadowSettings defaults;
    m_Shadows.m_Strength = ClampFinite(m_Shadows.m_Strength, 0.0f, 1.0f, defaults.m_Strength);
    m_Shadows.m_Bias = ClampFinite(m_Shadows.m_Bias, 0.0f, 10.0f, defaults.m_Bias);
    m_Shadows.m_NormalBias = ClampFinite(m_Shadows.m_NormalBias, 0.0f, 3.0f, defaults.m_NormalBias);
    // The lower limit follows the range up to a cap: range 5 allows 0.05, range 100 allows 0.1
    // rather than 1.
    m_Shadows.m_NearPlane = ClampFinite(m_Shadows.m_NearPlane, std::min(0.01f * m_Range, 0.1f), 10.0f, defaults.m_NearPlane);
    // 6. Bounce: negative becomes 0, NaN the default.
    if (std::isnan(m_BounceIntensity))
        m_BounceIntensity = 1.0f;
    else if (m_BounceIntensity < 0.0f)
        m_BounceIntensity = 0.0f;
}

// The modes differ in where intensity enters. For a channel of 0.5 and intensity 2, the linear
// mode converts first and gives about 0.43, while the other converts 0.5 * 2 and gives 1. Colour
// temperature counts only in the linear mode, and alpha is not converted in either.
void SharedLightData::ComputeFinalColor(bool linearIntensity)
{
    const float I = m_Intensity;
    if (linearIntensity)
    {
        const ColorRGBAf t = m_UseColorTemperature ? ColorTemperatureToRGB(m_ColorTemperature) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        m_FinalColor = ColorRGBAf(GammaToLinearSpace(m_Color.r) * t.r * I, GammaToLinearSpace(m_Color.g) * t.g * I,
            GammaToLinearSpace(m_Color.b) * t.b * I, m_Color.a * t.a * I);
    }
    else
        m_FinalColor = ColorRGBAf(GammaToLinearSpace(I * m_Color.r), GammaToLinearSpace(I * m_Color.g),
            GammaToLinearSpace(I * m_Color.b), I * m_Color.a);
}

// Must run again after a change to intensity, colour, angle, area or matrices. The colour and the
// area range are computed before the last step because FillShaderLightData reads both.
void SharedLightData::Precalc()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    ComputeFinalColor(settings != nullptr && settings->m_LightsUseLinearIntensity);
    // Half the cone angle in radians: 30 degrees gives about 0.262.
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(half);
    m_AreaRange = ComputeAreaLightRange(m_Intensity, m_AreaSize);
    FillShaderLightData(m_ShaderData);
}

void SharedLightData::FillShaderLightData(ShaderLightData& out) const
{
    const Vector3f position = m_LocalToWorld.GetPosition();
    const Vector3f forward = m_LocalToWorld.GetAxisZ();
    // The same 25 / range² falloff that ranks local lights per renderer: range 10 gives 0.25.
    // Range 0 gives 0 instead of a division by zero.
    const float attenuation = m_Range != 0.0f ? 25.0f / (m_Range * m_Range) : 0.0f;
    switch (m_Type)
    {
        case kLightSpot:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.spotAngle = m_SpotAngle;
            out.attenuation = attenuation;
            break;
        case kLightDirectional:
            // A directional light has no position, so its forward axis goes here with w = 0; w = 1
            // marks a real position.
            out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.attenuation = 0.0f;
            out.spotAngle = -1.0f;
            break;
        case kLightPoint:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.spotAngle = -1.0f;
            out.attenuation = attenuation;
            break;
        // Area lights leave position, direction, angle and attenuation in `out` as they were; only
        // type, colour and range below are written.
        case kLightArea:
            break;
        default:
            ErrorStringObject("Unsupported light type", m_OwnerInstanceID);
            break;
    }
    out.type = m_Type;
    out.color = m_FinalColor;
    // The final colour is linear, so it is converted back when the active space is not linear.
    // Alpha stays as it is.
    if (GetActiveColorSpace() != 1)
    {
        out.color.r = LinearToGammaSpace(out.color.r);
        out.color.g = LinearToGammaSpace(out.color.g);
        out.color.b = LinearToGammaSpace(out.color.b);
    }
    out.range = m_Type == kLightArea ? m_AreaRange : m_Range;
}

// Matrices without scale keep the forward axis at unit length and the range in world units, which
// the shader data and the spot frustum test rely on. The shader data follows only at the next
// Precalc.
void SharedLightData::UpdateMatrices(Transform& transform)
{
    m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

// An unset ID, an object that cannot be found and one that is not a texture all end in ID 0, which
// stands for no cookie.
void SharedLightData::UpdateCookieBinding()
{
    Object* object = m_Cookie != 0 ? PPtr<Object>(m_Cookie).Dereference() : nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Texture))
        FillTextureBindingInfo(m_CookieBinding, static_cast<Texture*>(object), true);
    else
        m_CookieBinding.textureID = 0;
}

void SharedLightData::RefreshFalloffTable()
{
    if (g_LightFalloffTableQuery == nullptr)
        return;
    // The result is stored without AddRef, so the query has to hand over a reference of its own;
    // this record releases it later. A null result keeps the present table.
    OndrelInputLightFalloffTable* table = g_LightFalloffTableQuery();
    if (table == nullptr)
        return;
    if (m_FalloffTable != nullptr)
        m_FalloffTable->Release();
    m_FalloffTable = table;
}

// Area lights are Baked even without a bake result. Other types count as Realtime until isBaked is
// set, whatever the stored type says.
LightmapBakeMode SharedLightData::GetLightmapBakeMode() const
{
    LightmapBakeMode mode;
    if (m_Type == kLightArea)
        mode.lightmapBakeType = kLightBakeBaked;
    else
        mode.lightmapBakeType = m_BakingOutput.isBaked ? m_BakingOutput.lightmapBakeMode.lightmapBakeType : kLightBakeRealtime;
    // Copied whatever the bake type is, so it means something only when the type is Mixed.
    mode.mixedLightingMode = m_BakingOutput.lightmapBakeMode.mixedLightingMode;
    return mode;
}

// Returns 2 for fully baked, 1 for Mixed with mode 1, and 0 for the rest. A Mixed light with mode
// 0 or 2 therefore counts the same as a Realtime one.
int SharedLightData::GetBakedKind() const
{
    const LightmapBakeMode mode = GetLightmapBakeMode();
    if (m_Type == kLightArea || mode.lightmapBakeType == kLightBakeBaked)
        return 2;
    if (mode.lightmapBakeType == kLightBakeMixed && mode.mixedLightingMode == 1)
        return 1;
    return 0;
}
