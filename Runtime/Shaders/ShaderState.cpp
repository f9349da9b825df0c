/*
 * Turns a pass's render state values, each a literal or a property name, into device blend, depth,
 * raster and stencil objects. BuildDescriptions resolves and limits the values, and the device
 * then creates the four objects from the result. PrepareForKey caches one set per key, while
 * GetStateObjectsForDraw either picks a cached set or, when CollectStateProperties has marked the
 * pass as per draw, creates a set on each call. The descriptions behind the first cached set are
 * also kept as the basis of the blend support test.
 */
#include "Runtime/Shaders/ShaderState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderValueLookup.h"

namespace ShaderStateDetail
{
// Truncation toward zero, then the clamp; values far outside the int range clamp too.
int TruncateClamp(float value, int maximum)
{
    if (!(value > 0.0f)) // also NaN
        return 0;
    // Comparing as floats before the cast matters because casting a float outside the int range is
    // undefined. With a maximum of 15, 300.0 gives 15, 7.9 gives 7 and -2.0 has already given 0.
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<int>(value);
}

// Truncation without a clamp, saturating at the ends of the int range (NaN gives 0).
int32_t TruncateSaturating(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31, so whatever passes this test and the next fits
    // the cast.
    if (value >= 2147483520.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Wraps instead of clamping: -1 becomes 255, 256 becomes 0 and 300 becomes 44.
uint8_t LowByte(float value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(TruncateSaturating(value)) & 0xFFu);
}

// The three op tests cover separate ranges: 3 to 4, 5 to 20 and 21 to 35. Ops 0 to 2 match none of
// them and so need no capability.
bool IsLogicOp(int op)
{
    return op >= 5 && op <= 20;
}

bool IsAdvancedOp(int op)
{
    return op >= 21 && op <= 35;
}

bool IsMinMaxOp(int op)
{
    return op == 3 || op == 4;
}

// The four outputs are written only through this call, so a face that is skipped keeps the
// defaults of the description.
void FillFace(const ShaderStencilOpValues& face, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, uint8_t& function,
    uint8_t& pass, uint8_t& fail, uint8_t& zFail)
{
    function = static_cast<uint8_t>(TruncateClamp(ShaderState::ResolveValue(face.comparison, sheet, globalSheet), kShaderCompareMax));
    pass = static_cast<uint8_t>(TruncateClamp(ShaderState::ResolveValue(face.pass, sheet, globalSheet), kShaderStencilOpMax));
    fail = static_cast<uint8_t>(TruncateClamp(ShaderState::ResolveValue(face.fail, sheet, globalSheet), kShaderStencilOpMax));
    zFail = static_cast<uint8_t>(TruncateClamp(ShaderState::ResolveValue(face.depthFail, sheet, globalSheet), kShaderStencilOpMax));
}
} // namespace ShaderStateDetail

ShaderState::ShaderState() : m_Cache(kMemDynamicArray), m_StateProperties(kMemDynamicArray), m_MissingVariants(kMemDynamicArray)
{
}

ShaderState::~ShaderState()
{
    // Iterates by reference so that each slot is nulled after its reference is given up.
    for (ShaderProgram*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

float ShaderState::ResolveValue(const ShaderStateValue& value, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    // Index -1 marks a literal. Any other index is looked up in the sheets at the time of the
    // call, so the same state can resolve differently from one draw to the next.
    if (value.name.index == -1)
        return value.value;
    const ShaderValueRef found = GetShaderFloatValue(sheet, globalSheet, value.name);
    // A name without a value resolves to 0, not to the literal stored beside it.
    return found.value != nullptr ? *static_cast<const float*>(found.value) : 0.0f;
}

void ShaderState::BuildDescriptions(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, ShaderStateDescriptions& out) const
{
    using namespace ShaderStateDetail;
    // Resetting first matters for a reused output: targets past 0 are not written without separate
    // blending, and a default stencil face is not written at all.
    out = ShaderStateDescriptions();
    // Blend: target 0 only unless the targets blend separately.
    out.separateBlend = m_SeparateBlend ? 1 : 0;
    const int targets = m_SeparateBlend ? kShaderRenderTargetCount : 1;
    for (int t = 0; t < targets; ++t)
    {
        const ShaderBlendTargetValues& v = m_Blend[t];
        ShaderBlendTargetDesc& d = out.targets[t];
        // Resolved floats are cut to whole numbers and limited before narrowing to a byte, so 4.9
        // selects factor 4 and a negative value selects 0.
        d.sourceBlend = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.srcBlend, sheet, globalSheet), kShaderBlendFactorMax));
        d.destinationBlend = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.destBlend, sheet, globalSheet), kShaderBlendFactorMax));
        d.sourceBlendAlpha = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.srcBlendAlpha, sheet, globalSheet), kShaderBlendFactorMax));
        d.destinationBlendAlpha = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.destBlendAlpha, sheet, globalSheet), kShaderBlendFactorMax));
        d.blendOp = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.blendOp, sheet, globalSheet), kShaderBlendOpMax));
        d.blendOpAlpha = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.blendOpAlpha, sheet, globalSheet), kShaderBlendOpMax));
        d.writeMask = static_cast<uint8_t>(TruncateClamp(ResolveValue(v.colMask, sheet, globalSheet), kShaderColorMaskMax));
    }
    // Any nonzero value switches this on, 0.5 included, because the float is compared without
    // truncation.
    out.alphaToMask = ResolveValue(m_AlphaToMask, sheet, globalSheet) != 0.0f ? 1 : 0;
    // The blend description repeats target 0 and the two flags, so this must follow the loop and
    // the alpha-to-mask line.
    out.blend.renderTargetWriteMask = out.targets[0].writeMask;
    out.blend.sourceBlend = out.targets[0].sourceBlend;
    out.blend.destinationBlend = out.targets[0].destinationBlend;
    out.blend.blendOperation = out.targets[0].blendOp;
    out.blend.alphaToMask = out.alphaToMask;
    out.blend.separateMRTBlend = out.separateBlend;

    // Depth.
    out.depth.depthWrite = ResolveValue(m_ZWrite, sheet, globalSheet) != 0.0f ? 1 : 0;
    out.depth.depthFunction = static_cast<int8_t>(TruncateClamp(ResolveValue(m_ZTest, sheet, globalSheet), kShaderCompareMax));

    // Raster: the depth bias is truncated but not clamped.
    out.raster.cullMode = TruncateClamp(ResolveValue(m_Culling, sheet, globalSheet), kShaderCullMax);
    // A bias may be negative, which the clamp would turn into 0: -1.7 gives -1 here. The slope
    // factor below stays a float.
    out.raster.depthBias = TruncateSaturating(ResolveValue(m_OffsetUnits, sheet, globalSheet));
    out.raster.slopeScaledDepthBias = ResolveValue(m_OffsetFactor, sheet, globalSheet);
    // Truncated before use, unlike the depth write flag: 0.5 gives 0 here, and only 1 or more
    // gives 1.
    out.raster.depthClip = static_cast<uint8_t>(TruncateClamp(ResolveValue(m_ZClip, sheet, globalSheet), 1));

    // Stencil: the faces' records by the both-faces rule, then each non-default face enables it.
    out.stencil.readMask = LowByte(ResolveValue(m_StencilReadMask, sheet, globalSheet));
    out.stencil.writeMask = LowByte(ResolveValue(m_StencilWriteMask, sheet, globalSheet));
    const ShaderStencilOpValues* front = &m_StencilOpFront;
    const ShaderStencilOpValues* back = &m_StencilOpBack;
    // A non-default shared record overrides the per-face ones, except that cull mode 1 keeps the
    // front record and cull mode 2 keeps the back one. With cull mode 0 both faces use the shared
    // record. This reads the resolved cull mode, so the raster part has to be filled first.
    if (!m_StencilOp.IsDefault())
    {
        front = out.raster.cullMode == 1 ? &m_StencilOpFront : &m_StencilOp;
        back = out.raster.cullMode == 2 ? &m_StencilOpBack : &m_StencilOp;
    }
    if (!front->IsDefault())
    {
        FillFace(*front, sheet, globalSheet, out.stencil.functionFront, out.stencil.passFront, out.stencil.failFront, out.stencil.zFailFront);
        out.stencil.stencilEnable = 1;
    }
    if (!back->IsDefault())
    {
        FillFace(*back, sheet, globalSheet, out.stencil.functionBack, out.stencil.passBack, out.stencil.failBack, out.stencil.zFailBack);
        out.stencil.stencilEnable = 1;
    }
}

namespace ShaderStateDetail
{
// Leaves the key of the result for the caller to set.
ShaderStateObjects CreateFromDescriptions(GfxDevice& device, const ShaderStateDescriptions& descriptions)
{
    ShaderStateObjects objects;
    objects.blend = device.CreateBlendState(descriptions.blend);
    objects.depth = device.CreateDepthState(descriptions.depth);
    objects.raster = device.CreateRasterState(descriptions.raster);
    objects.stencil = device.CreateStencilState(descriptions.stencil);
    return objects;
}
} // namespace ShaderStateDetail

ShaderStateObjects ShaderState::CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const
{
    ShaderStateDescriptions descriptions;
    BuildDescriptions(sheet, globalSheet, descriptions);
    return ShaderStateDetail::CreateFromDescriptions(device, descriptions);
}

// Tells the first entry by the empty cache, so it must run before the new entry is pushed.
ShaderStateObjects ShaderState::MakeEntry(GfxDevice& device, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    if (m_Cache.empty())
    {
        // The first entry's descriptions are kept (blend support reads them) and made once.
        BuildDescriptions(sheet, globalSheet, m_FirstDescriptions);
        m_HasFirstDescriptions = true;
        return ShaderStateDetail::CreateFromDescriptions(device, m_FirstDescriptions);
    }
    return CreateDeviceStates(device, sheet, globalSheet);
}

// Returns true only when an entry was added. A known key keeps its existing objects even if the
// sheets have changed since, and without a device nothing is cached, so a later call can try
// again.
bool ShaderState::PrepareForKey(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    for (const ShaderStateObjects& entry : m_Cache)
        if (entry.key == key)
            return false;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    ShaderStateObjects entry = MakeEntry(*device, sheet, globalSheet);
    entry.key = key;
    // Grows the capacity by doubling, 1, 2, 4 and so on, so that adding many keys does not
    // reallocate each time.
    if (m_Cache.size() == m_Cache.capacity())
        m_Cache.reserve(m_Cache.capacity() == 0 ? 1 : m_Cache.capacity() * 2);
    m_Cache.push_back(entry);
    return true;
}

// Rebuilds this state's own list and per-draw flag from scratch, but only adds to the shader-wide
// list, which can gather the names of several states without duplicates.
void ShaderState::CollectStateProperties(const ShaderPropertySheet* defaultProperties, dynamic_array<int32_t>& shaderWideProperties)
{
    m_StateProperties.clear();
    m_PerDraw = false;
    const auto visit = [&](const ShaderStateValue& value) {
        if (!value.name.IsRegistered())
            return;
        if (std::find(m_StateProperties.begin(), m_StateProperties.end(), value.name.index) == m_StateProperties.end())
            m_StateProperties.push_back(value.name.index);
        // One name that the defaults do not hold as a float is enough to make the whole state per
        // draw. A vector of the same name does not count, and with null defaults every registered
        // name has this effect.
        if (defaultProperties == nullptr || defaultProperties->FindFloatPropertyOffset(value.name) == -1)
            m_PerDraw = true;
    };
    // Same target count as in BuildDescriptions, so names in targets that are not in use cannot
    // force per-draw creation.
    const int targets = m_SeparateBlend ? kShaderRenderTargetCount : 1;
    for (int t = 0; t < targets; ++t)
    {
        const ShaderBlendTargetValues& v = m_Blend[t];
        for (const ShaderStateValue* value : {&v.srcBlend, &v.destBlend, &v.srcBlendAlpha, &v.destBlendAlpha, &v.colMask, &v.blendOp, &v.blendOpAlpha})
            visit(*value);
    }
    for (const ShaderStateValue* value : {&m_AlphaToMask, &m_ZWrite, &m_ZTest, &m_Culling, &m_OffsetUnits, &m_OffsetFactor, &m_ZClip,
             &m_StencilReadMask, &m_StencilWriteMask})
        visit(*value);
    // All three records are visited because which of them apply depends on the cull mode, which
    // may itself come from a property.
    for (const ShaderStencilOpValues* face : {&m_StencilOp, &m_StencilOpFront, &m_StencilOpBack})
        for (const ShaderStateValue* value : {&face->comparison, &face->pass, &face->fail, &face->depthFail})
            visit(*value);
    for (int32_t id : m_StateProperties)
        if (std::find(shaderWideProperties.begin(), shaderWideProperties.end(), id) == shaderWideProperties.end())
            shaderWideProperties.push_back(id);
}

ShaderStateObjects ShaderState::GetStateObjectsForDraw(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const
{
    // Nothing cached yet (a pass applied before any key was prepared) builds like a per-draw state.
    if (m_PerDraw || m_Cache.empty())
    {
        // Objects made on this path are not added to the cache, and without a device the caller
        // gets a default-constructed set.
        GfxDevice* device = GetGfxDevice();
        return device != nullptr ? CreateDeviceStates(*device, sheet, globalSheet) : ShaderStateObjects();
    }
    for (const ShaderStateObjects& entry : m_Cache)
        if (entry.key == key)
            return entry;
    // A key that was never prepared falls back to the first entry, which exists because the empty
    // cache was handled above.
    return m_Cache[0];
}

bool ShaderState::IsBlendSupported() const
{
    if (m_Unusable)
        return false;
    // Once the first entry exists, the answer rests on its values, whatever later keys resolved
    // to.
    if (m_HasFirstDescriptions)
        return IsShaderBlendDescriptionSupported(m_FirstDescriptions);
    ShaderStateDescriptions descriptions;
    // Before that, names are resolved against the global values alone, and those the lookup cannot
    // find count as 0.
    const ShaderPassContext* shared = GetSharedPassContext();
    BuildDescriptions(nullptr, shared != nullptr ? &shared->properties : nullptr, descriptions);
    return IsShaderBlendDescriptionSupported(descriptions);
}

bool IsShaderBlendDescriptionSupported(const ShaderStateDescriptions& description)
{
    using namespace ShaderStateDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (description.separateBlend != 0 && !caps.hasSeparateMRTBlend)
        return false;
    // Without separate blending only target 0 was filled, so only it is tested.
    const int targets = description.separateBlend != 0 ? kShaderRenderTargetCount : 1;
    for (int t = 0; t < targets; ++t)
    {
        const int op = description.targets[t].blendOp;
        const int opA = description.targets[t].blendOpAlpha;
        if ((IsMinMaxOp(op) || IsMinMaxOp(opA)) && !caps.hasBlendMinMax)
            return false;
        if (IsLogicOp(op) && !caps.hasBlendLogicOps)
            return false;
        // An advanced op must be the same for colour and alpha: 21 with 21 passes given the
        // capability, 21 with 0 fails regardless of it.
        if (IsAdvancedOp(op) && (opA != op || !caps.hasBlendAdvanced))
            return false;
        // Catches the reverse mix, such as colour op 0 with alpha op 21, which the test above
        // misses because it looks at the colour op first.
        if (op != opA && IsAdvancedOp(opA))
            return false;
    }
    return true;
}
