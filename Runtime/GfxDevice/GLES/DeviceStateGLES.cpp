/*
 * Keeps a copy of the GL pipeline state so that only differences are sent to the driver. Blend,
 * depth, stencil and raster descriptions become cached objects, one for each distinct description;
 * the Apply methods compare such an object with the current one, and the With methods derive
 * variants that differ in a write mask. Texture units and sampler objects are tracked in the same
 * spirit. InitForDevice has to run before Reset, which makes the no-depth object current. GL calls
 * that bypass these methods make the copy stale until Invalidate. The free functions map texture
 * ids to their GL records.
 */
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"

namespace DeviceStateGLESLocal
{
// Not owned here; it stays null until SetCurrentDeviceStateGLES is called.
DeviceStateGLES* g_CurrentDeviceState = nullptr;

// Equal bytes lead to the same object, which lets the Apply methods compare pointers. Floats are
// compared by their bytes too, so 0.0 and -0.0 give two objects.
template <typename Description>
std::string KeyOf(const Description& description)
{
    // The descriptions have no padding (explicit tails where needed): their bytes are the key.
    return std::string(reinterpret_cast<const char*>(&description), sizeof(Description));
}

// This and the next three functions look up GL values by description value. The range test keeps
// the read inside the table, and a value outside it gets a neutral result: GL_ONE, GL_FUNC_ADD,
// GL_ALWAYS or GL_KEEP.
GLenum BlendFactor(uint8_t factor)
{
    return factor < kGLBlendFactorCount ? kBlendFactorGLES[factor] : GL_ONE;
}

GLenum BlendOp(uint8_t op)
{
    return op < kGLBlendOpCount ? kBlendOpGLES[op] : GL_FUNC_ADD;
}

GLenum CompareFunction(int function)
{
    return function >= 0 && function < kGLCompareFuncCount ? kCompareFuncGLES[function] : GL_ALWAYS;
}

GLenum StencilOperation(uint8_t op)
{
    return op < kGLStencilOpCount ? kStencilOpGLES[op] : GL_KEEP;
}

// Sorts out the operations that depend on an extension: 1 marks minimum and maximum, 2 the
// advanced equations. ApplyBlendState checks the matching capability before it sends such an
// equation.
uint16_t EquationFlags(uint8_t op)
{
    if (op == 3 || op == 4)
        return 1;
    if (op >= 21 && op <= 35)
        return 2;
    return 0;
}

GLenum SamplerWrap(int wrap)
{
    switch (wrap)
    {
        case 1: return GL_CLAMP_TO_EDGE;
        case 2: return GL_MIRRORED_REPEAT;
        case 3: return GL_MIRRORED_REPEAT; // mirror once has no ES equivalent
        default: return GL_REPEAT;
    }
}

// The texture-id map stores a TextureGLES pointer per id.
const uint64_t kNoTexture = 0;
} // namespace DeviceStateGLESLocal

DeviceStateGLES* GetCurrentDeviceStateGLES()
{
    return DeviceStateGLESLocal::g_CurrentDeviceState;
}

void SetCurrentDeviceStateGLES(DeviceStateGLES* state)
{
    DeviceStateGLESLocal::g_CurrentDeviceState = state;
}

// The map holds record pointers as 64-bit integers, with 0 for no record. The result is null for
// an invalid id, a missing map or an id without a record, so callers have to test it.
TextureGLES* FindTextureGLES(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || !texture.IsValid())
        return nullptr;
    const uint64_t* value = map->Find(texture, &DeviceStateGLESLocal::kNoTexture);
    return value != nullptr && *value != 0 ? reinterpret_cast<TextureGLES*>(static_cast<uintptr_t>(*value)) : nullptr;
}

// Adds a record on first use and returns the same one afterwards, until RemoveTextureGLES. It
// still returns null for an invalid id or when there is no map.
TextureGLES* FindOrCreateTextureGLES(TextureID texture)
{
    TextureGLES* record = FindTextureGLES(texture);
    TextureIdMap* map = GetTextureIdMap();
    if (record != nullptr || map == nullptr || !texture.IsValid())
        return record;
    record = ONDREL_NEW(TextureGLES, kMemGfxDevice)();
    map->Update(texture, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record)));
    return record;
}

void RemoveTextureGLES(TextureID texture)
{
    TextureGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
        return;
    // The entry leaves the map before the record is deleted, so a lookup cannot return a dead
    // pointer. Only the record goes here; no GL call deletes the texture itself.
    GetTextureIdMap()->Erase(texture);
    ONDREL_DELETE(record, kMemGfxDevice);
    // Pointers from earlier lookups may now be dangling; the counter moves only when a record was
    // really deleted.
    ++TextureRecordEpochGLES();
}

// Returns the one object for this description and translates it on first use only. The Apply
// methods keep these addresses, so the container must not move its elements as it grows.
const DeviceBlendState* DeviceStateGLES::CreateBlendState(const GfxBlendState& state)
{
    using namespace DeviceStateGLESLocal;
    auto [it, inserted] = m_BlendSet.objects.try_emplace(KeyOf(state));
    DeviceBlendState& object = it->second;
    if (inserted)
    {
        object.sourceState = state;
        object.sourceColor = object.sourceAlpha = BlendFactor(state.sourceBlend);
        object.destinationColor = object.destinationAlpha = BlendFactor(state.destinationBlend);
        object.colorEquation = object.alphaEquation = BlendOp(state.blendOperation);
        object.equationFlags = EquationFlags(state.blendOperation);
        // Factors 1 and 0 with operation 0 just write the source colour, so blending can stay off.
        // Separate blending per target counts as enabled, which means a disabled state is never a
        // separate one.
        object.blendEnabled = state.separateMRTBlend != 0 || state.sourceBlend != 1 || state.destinationBlend != 0 || state.blendOperation != 0;
    }
    return &object;
}

const DeviceDepthState* DeviceStateGLES::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_DepthSet.objects.try_emplace(DeviceStateGLESLocal::KeyOf(state));
    if (inserted)
    {
        it->second.sourceState = state;
        it->second.depthFunction = DeviceStateGLESLocal::CompareFunction(state.depthFunction);
    }
    return &it->second;
}

const DeviceStencilState* DeviceStateGLES::CreateStencilState(const GfxStencilState& state)
{
    using namespace DeviceStateGLESLocal;
    auto [it, inserted] = m_StencilSet.objects.try_emplace(KeyOf(state));
    DeviceStencilState& object = it->second;
    if (inserted)
    {
        object.sourceState = state;
        object.functionFront = CompareFunction(state.functionFront);
        object.passFront = StencilOperation(state.passFront);
        object.failFront = StencilOperation(state.failFront);
        object.zFailFront = StencilOperation(state.zFailFront);
        object.functionBack = CompareFunction(state.functionBack);
        object.passBack = StencilOperation(state.passBack);
        object.failBack = StencilOperation(state.failBack);
        object.zFailBack = StencilOperation(state.zFailBack);
    }
    return &object;
}

const DeviceRasterState* DeviceStateGLES::CreateRasterState(const GfxRasterState& state)
{
    GfxRasterState key = state;
    // The tail carries no state. Clearing it in the copy stops leftover bytes there from giving
    // equal descriptions different keys.
    std::memset(key.reservedTail, 0, sizeof(key.reservedTail));
    auto [it, inserted] = m_RasterSet.objects.try_emplace(DeviceStateGLESLocal::KeyOf(key));
    if (inserted)
        it->second.sourceState = key;
    return &it->second;
}

// Makes a blend state current; null stands for the default one. The object is recorded before the
// GL calls, and each group of settings is sent only if it differs from the previous object.
void DeviceStateGLES::ApplyBlendState(const DeviceBlendState* state, int targetCount)
{
    if (state == nullptr)
        state = m_DefaultBlend;
    const DeviceBlendState* previous = m_Blend;
    if (state == previous || state == nullptr)
        return;
    m_Blend = state;
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GfxBlendState& n = state->sourceState;
    // An unknown previous object (after invalidation) updates everything.
    const bool previousEnabled = previous != nullptr && previous->blendEnabled;
    const bool separate = n.separateMRTBlend != 0;
    const bool separateChanged = previous == nullptr || previous->sourceState.separateMRTBlend != n.separateMRTBlend;
    const bool maskChanged = previous == nullptr || previous->sourceState.renderTargetWriteMask != n.renderTargetWriteMask || separateChanged;
    const uint8_t m = n.renderTargetWriteMask;
    // Red is bit 8, green 4, blue 2 and alpha 1, so a mask of 14 writes colour but leaves alpha
    // alone.
    const GLboolean r = (m & 8) != 0, g = (m & 4) != 0, b = (m & 2) != 0, a = (m & 1) != 0;
    const int targets = separate ? std::clamp(targetCount, 1, 8) : 1;

    if (state->blendEnabled)
    {
        if (!previousEnabled)
            m_Wrapper.Enable(kGLCapBlend);
        // A disabled state sends neither factors nor equations, so what the previous object says
        // about them may never have reached GL. Turning blending on therefore sends everything.
        const bool full = !previousEnabled || separateChanged;
        const bool factorsChanged = full || previous->sourceColor != state->sourceColor || previous->destinationColor != state->destinationColor ||
            previous->sourceAlpha != state->sourceAlpha || previous->destinationAlpha != state->destinationAlpha;
        const bool equationChanged = full || previous->colorEquation != state->colorEquation || previous->alphaEquation != state->alphaEquation;
        const bool advanced = (state->equationFlags & 2) != 0;
        const bool minMax = (state->equationFlags & 1) != 0;
        const bool equationSupported = advanced ? caps.hasBlendAdvanced : (!minMax || caps.hasBlendMinMax);
        for (int i = 0; i < targets; ++i)
        {
            const GLuint index = static_cast<GLuint>(i);
            if (maskChanged)
            {
                // The indexed call sets one target, the plain one sets all of them. Where the
                // indexed entry point is absent, the plain call is made once, for i == 0. Factors
                // and equations below follow the same pattern.
                if (separate && gl.glColorMaski != nullptr)
                    gl.glColorMaski(index, r, g, b, a);
                else if (i == 0)
                    gl.glColorMask(r, g, b, a);
            }
            if (factorsChanged)
            {
                if (separate && gl.glBlendFuncSeparatei != nullptr)
                    gl.glBlendFuncSeparatei(index, state->sourceColor, state->destinationColor, state->sourceAlpha, state->destinationAlpha);
                else if (i == 0)
                    gl.glBlendFuncSeparate(state->sourceColor, state->destinationColor, state->sourceAlpha, state->destinationAlpha);
            }
            // An equation the device lacks is not sent, since GL would answer with an error; the
            // one set before stays in force.
            if (equationChanged && equationSupported)
            {
                // The advanced equations cover colour and alpha together and are not accepted by
                // the separate calls.
                if (advanced)
                {
                    if (separate && gl.glBlendEquationi != nullptr)
                        gl.glBlendEquationi(index, state->colorEquation);
                    else if (i == 0)
                        gl.glBlendEquation(state->colorEquation);
                }
                else if (separate && gl.glBlendEquationSeparatei != nullptr)
                    gl.glBlendEquationSeparatei(index, state->colorEquation, state->alphaEquation);
                else if (i == 0)
                    gl.glBlendEquationSeparate(state->colorEquation, state->alphaEquation);
            }
        }
    }
    else
    {
        if (previous == nullptr || previousEnabled)
            m_Wrapper.Disable(kGLCapBlend);
        // The plain call is enough here, because a state with separate blending never takes this
        // branch.
        if (maskChanged)
            gl.glColorMask(r, g, b, a);
    }
    if (n.alphaToMask != 0)
        m_Wrapper.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Wrapper.Disable(kGLCapSampleAlphaToCoverage);
}

// Makes a depth state current; null selects the no-depth object from InitForDevice. Function and
// write flag are compared one by one, so a variant from WithDepthWrite costs a single GL call.
void DeviceStateGLES::ApplyDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        state = m_NoDepth;
    const DeviceDepthState* previous = m_Depth;
    if (state == previous || state == nullptr)
        return;
    m_Depth = state;
    if (previous == nullptr || previous->depthFunction != state->depthFunction)
        m_Wrapper.gl.glDepthFunc(state->depthFunction);
    if (previous == nullptr || previous->sourceState.depthWrite != state->sourceState.depthWrite)
        m_Wrapper.gl.glDepthMask(state->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void DeviceStateGLES::ApplyStencilState(const DeviceStencilState* state, int reference)
{
    if (state == nullptr)
        state = m_DefaultStencil;
    // The reference is not part of the object, so the same state with another reference still has
    // to go through.
    if (state == nullptr || (state == m_Stencil && reference == m_StencilReference))
        return;
    m_Stencil = state;
    m_StencilReference = reference;
    m_Wrapper.SetStencilState(&state->sourceState, reference);
}

// Makes a raster state current, with null for the default one, and sends cull mode, depth clamp
// and polygon offset only where they differ.
void DeviceStateGLES::ApplyRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        state = m_DefaultRaster;
    const DeviceRasterState* previous = m_Raster;
    if (state == previous || state == nullptr)
        return;
    m_Raster = state;
    const GfxRasterState& n = state->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != n.cullMode)
        m_Wrapper.SetCullMode(n.cullMode);
    if (GetGraphicsCaps().gles.hasDepthClamp && (previous == nullptr || previous->sourceState.depthClip != n.depthClip))
    {
        // Clipping and clamping are opposites: depth clip on means the clamp is off.
        if (n.depthClip != 0)
            m_Wrapper.Disable(kGLCapDepthClamp);
        else
            m_Wrapper.Enable(kGLCapDepthClamp);
    }
    if (previous == nullptr || previous->sourceState.depthBias != n.depthBias || previous->sourceState.slopeScaledDepthBias != n.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant bias second. The capability is on as
        // long as either differs from zero.
        m_Wrapper.gl.glPolygonOffset(n.slopeScaledDepthBias, static_cast<float>(n.depthBias));
        if (n.depthBias != 0 || n.slopeScaledDepthBias != 0.0f)
            m_Wrapper.Enable(kGLCapPolygonOffsetFill);
        else
            m_Wrapper.Disable(kGLCapPolygonOffsetFill);
    }
}

// The With methods look up a variant and do not apply it. Null means the current object, or the
// default if there is none, and an object that already has the wanted value is returned as it is.
// With a current mask of 14, asking for 15 gives a copy that differs only in the mask.
const DeviceBlendState* DeviceStateGLES::WithColorMask(const DeviceBlendState* state, uint8_t mask)
{
    if (state == nullptr)
        state = m_Blend != nullptr ? m_Blend : m_DefaultBlend;
    if (state == nullptr || state->sourceState.renderTargetWriteMask == mask)
        return state;
    GfxBlendState description = state->sourceState;
    description.renderTargetWriteMask = mask;
    return CreateBlendState(description);
}

const DeviceDepthState* DeviceStateGLES::WithDepthWrite(const DeviceDepthState* state, bool write)
{
    if (state == nullptr)
        state = m_Depth != nullptr ? m_Depth : m_NoDepth;
    if (state == nullptr || (state->sourceState.depthWrite != 0) == write)
        return state;
    GfxDepthState description = state->sourceState;
    description.depthWrite = write ? 1 : 0;
    return CreateDepthState(description);
}

const DeviceStencilState* DeviceStateGLES::WithStencilWriteMask(const DeviceStencilState* state, uint8_t mask)
{
    if (state == nullptr)
        state = m_Stencil != nullptr ? m_Stencil : m_DefaultStencil;
    if (state == nullptr || state->sourceState.writeMask == mask)
        return state;
    GfxStencilState description = state->sourceState;
    description.writeMask = mask;
    return CreateStencilState(description);
}

// Creates samplers on demand, one for each bit pattern, and keeps them until DeleteSamplers. A
// pattern out of range, or a driver without sampler objects, gives 0, with which GL falls back to
// the texture's own parameters.
GLuint DeviceStateGLES::GetSampler(int samplerBits)
{
    using namespace DeviceStateGLESLocal;
    if (samplerBits < 0 || samplerBits >= kSamplerCacheSize)
        return 0;
    GLuint& sampler = m_Samplers[samplerBits];
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    if (sampler == 0 && gl.glGenSamplers != nullptr)
    {
        gl.glGenSamplers(1, &sampler);
        // Bits 0-1 hold the filter, 2-3 the wrap mode for S, 4-5 for T and 6-7 for R. The pattern
        // 0x16 reads as filter 2, clamp for S and T and repeat for R: trilinear filtering with two
        // clamped axes.
        const int filter = samplerBits & 3;
        const GLenum minFilter = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(SamplerWrap((samplerBits >> 2) & 3)));
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(SamplerWrap((samplerBits >> 4) & 3)));
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(SamplerWrap((samplerBits >> 6) & 3)));
    }
    return sampler;
}

// Binds texture and sampler to a unit and leaves out the calls for what is already there. The unit
// is made active first, because GL binds textures to the active unit.
void DeviceStateGLES::BindTexture(GLuint name, GLenum target, int unit, int samplerBits)
{
    if (unit < 0 || unit >= kTextureUnitCount)
    {
        GLWrapperGLES::ReportOutOfRange("texture unit", unit, kTextureUnitCount);
        return;
    }
    if (unit != m_ActiveUnit)
    {
        m_Wrapper.ActiveTexture(unit);
        m_ActiveUnit = unit;
    }
    TextureUnit& entry = m_Units[unit];
    if (samplerBits != entry.samplerBits && (GetGraphicsCaps().shaderCaps & kShaderCapsComputeGLES) != 0)
    {
        m_Wrapper.BindSampler(unit, GetSampler(samplerBits));
        entry.samplerBits = samplerBits;
    }
    // Units from m_UnitsInUse on have not been bound since the last invalidation, so they are
    // bound whatever the entry says. With 2 units in use, binding unit 5 raises the count to 6.
    // Comparing names is enough, since a GL texture keeps the target of its first binding.
    if (unit >= m_UnitsInUse || entry.name != static_cast<int>(name))
    {
        m_UnitsInUse = std::max(m_UnitsInUse, unit + 1);
        m_Wrapper.BindTexture(unit, name, target);
        entry.name = static_cast<int>(name);
        entry.target = static_cast<int>(target);
    }
}

// To be called when a GL texture is deleted. GL may give the name to a new texture, which
// BindTexture would then take for already bound and skip. One texture can sit in several units, so
// the loop checks all of them.
void DeviceStateGLES::ForgetTexture(GLuint name)
{
    for (TextureUnit& unit : m_Units)
        if (unit.name == static_cast<int>(name))
            unit.name = -1;
}

void DeviceStateGLES::InitForDevice()
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    GfxDepthState noDepth;
    noDepth.depthWrite = 0;
    noDepth.depthFunction = 0;
    m_NoDepth = CreateDepthState(noDepth);
    GfxBlendState noColor;
    if (gles.hasUnreliableZeroColorMask)
    {
        // The mask stays on; blending keeps the destination instead.
        noColor.sourceBlend = 0;
        // Source times 0 plus destination times 1 leaves the target as it was. The factors differ
        // from 1 and 0, so CreateBlendState marks the object as blending.
        noColor.destinationBlend = 1;
    }
    else
        noColor.renderTargetWriteMask = 0;
    m_NoColorWrite = CreateBlendState(noColor);
    // Sampler names are dropped without being deleted. While their context is still alive,
    // DeleteSamplers has to come first.
    std::fill(std::begin(m_Samplers), std::end(m_Samplers), 0u);
}

void DeviceStateGLES::Reset(GLuint framebuffer, GLuint vertexArray)
{
    // The wrapper puts GL into its default state, which the default objects describe.
    m_Wrapper.InitState(framebuffer, vertexArray);
    // The objects are made current directly and not through the Apply methods, as GL already holds
    // these values. Any change to the wrapper's initial state has to be matched here.
    m_Depth = m_NoDepth;
    m_DefaultBlend = m_Blend = CreateBlendState(GfxBlendState());
    GfxStencilState stencil;
    m_DefaultStencil = CreateStencilState(stencil);
    m_Stencil = m_DefaultStencil;
    GfxRasterState raster;
    m_DefaultRaster = m_Raster = CreateRasterState(raster);
    scissorEnabled = false;
}

// Forgets everything known about the context, for use after foreign code has changed GL state, and
// then resets to defaults.
void DeviceStateGLES::Invalidate(GLuint framebuffer, GLuint vertexArray)
{
    for (TextureUnit& unit : m_Units)
        unit = TextureUnit{-1, -1, 0};
    m_UnitsInUse = 0;
    // No unit or stencil reference is -1, so the next BindTexture selects its unit again and the
    // next ApplyStencilState with a reference of 0 or more is not skipped.
    m_ActiveUnit = -1;
    m_StencilReference = -1;
    scissorEnabled = false;
    sRGBWriteRequested = false;
    sRGBWriteApplied = -1;
    Reset(framebuffer, vertexArray);
}

// Needs the context that created the samplers to be current. The names are set to 0 so that
// GetSampler creates new ones on the next request.
void DeviceStateGLES::DeleteSamplers()
{
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    for (GLuint& sampler : m_Samplers)
    {
        if (sampler != 0 && gl.glDeleteSamplers != nullptr)
            gl.glDeleteSamplers(1, &sampler);
        sampler = 0;
    }
}
