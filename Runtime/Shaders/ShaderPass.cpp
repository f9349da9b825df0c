/*
 * Applies shader passes to the graphics device: programs and their values first, then the blend,
 * depth, raster and stencil states. ApplyPass sends a repeated normal pass down a short path that
 * reuses cached choices, other normal passes to ApplyNormalPass, and the rest to ApplyOtherPass.
 * Grab passes copy the active render target into a texture and bind it in a property sheet, either
 * at once through GrabNow or in two steps, where PrepareGrabPass obtains the texture and the copy
 * waits until the pass is applied. The grab textures are process-wide, on loan from a pool, and
 * used on the main thread; named ones are shared until ReleaseGrabTextures or ResetGrabTextures.
 */
#include "Runtime/Shaders/ShaderPass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <typeinfo>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgram.h"

namespace ShaderPassDetail
{
// Returned by ApplyPass in place of a binding's vertexChannels when no programs were set.
constexpr uint32_t kNoChannels = 0xFFFFFFFFu;
constexpr uint32_t kSurfaceSRGB = 0x4; // the render-texture surface flag of sRGB storage
constexpr int kFilterBilinear = 1;

// Bytes outside a to z stay as they are, so the result does not depend on the locale.
core::string UpperAscii(const core::string& text)
{
    core::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Upper-cases the tag's value text (ASCII a to z only), then looks for `word`.
bool TagValueContains(const ShaderPass::TagMap& tags, int32_t tag, const char* word)
{
    // Id 0 is treated as no tag at all, so it never matches.
    if (tag == 0)
        return false;
    auto it = tags.find(tag);
    if (it == tags.end())
        return false;
    // A substring test: a value that lists several options matches each of them. `word` must be in
    // upper case, since only the tag's text is converted.
    return UpperAscii(GetShaderTagName(it->second)).find(word) != core::string::npos;
}

FastPropertyName DefaultGrabName()
{
    return MakePropertyNameNow("_GrabTexture");
}

// The pass's grab name (the default one for -1) and whether it is the default.
FastPropertyName GrabName(const ShaderPass& pass, bool& isDefault)
{
    const FastPropertyName own = pass.GetGrabTextureName();
    isDefault = own.index == -1;
    return isDefault ? DefaultGrabName() : own;
}

FastTexturePropertyName TextureName(FastPropertyName name)
{
    FastTexturePropertyName texName;
    texName.Init(name.GetName());
    return texName;
}

// Borrows from the render buffer manager; a texture obtained here has to go back through
// ReleaseTexture.
class DefaultGrabTexturePool final : public GrabTexturePool
{
public:
    RenderTexture* GetTexture(int width, int height, int format, int readWrite) override
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, 0, format, 0, readWrite, 1);
    }
    void ReleaseTexture(RenderTexture* texture) override { GetRenderBufferManager().ReleaseTempBuffer(texture); }
};

// Ties a property name's index to the texture holding its picture. The texture is on loan from the
// pool, not owned.
struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

// The process-wide grab state (main thread).
struct GrabState
{
    // Null selects the built-in pool, see Pool().
    GrabTexturePool* pool = nullptr;
    RenderTexture* defaultTexture = nullptr;
    dynamic_array<NamedGrab> named{kMemDynamicArray};
};

GrabState& GetGrabState()
{
    // Built on the first call, so it does not depend on the order in which the program's static
    // objects are set up.
    static GrabState state;
    return state;
}

GrabTexturePool& Pool()
{
    static DefaultGrabTexturePool defaultPool;
    GrabState& state = GetGrabState();
    return state.pool != nullptr ? *state.pool : defaultPool;
}

// Clips a rectangle to the texture: a negative x or y moves into the size.
RectInt ClipToTexture(RectInt rect, int width, int height)
{
    // With x = -10 and width 100 on a texture 64 wide, the width becomes 90 and x 0, and the limit
    // below then cuts the width to 64.
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    // A rectangle wholly outside gives size 0, not a negative one: x = 70 and width 10 on a width
    // of 64 give min(10, -6), raised to 0.
    rect.width = std::max(0, std::min(rect.width, width - rect.x));
    rect.height = std::max(0, std::min(rect.height, height - rect.y));
    return rect;
}

// The rectangle of the active target a grab copies.
RectInt GrabRect(const GrabSource& source)
{
    // An active surface is copied whole. Without one, as MakeGrabSource leaves it for the back
    // buffer, only the camera's rectangle is taken.
    if (source.activeSurface != nullptr)
        return RectInt{0, 0, source.activeSurface->width, source.activeSurface->height};
    return source.cameraRect;
}

void CopyActiveTarget(RenderTexture& texture, const RectInt& rect)
{
    GfxDevice* device = GetGfxDevice();
    // Without a device or a colour surface the texture keeps whatever it held.
    if (device == nullptr || texture.m_ColorSurface == nullptr)
        return;
    const RectInt clipped = ClipToTexture(rect, texture.GetWidth(), texture.GetHeight());
    device->GrabIntoRenderTexture(texture.m_ColorSurface, texture.m_DepthSurface, clipped);
}

TextureBindingValues BindingOf(const RenderTexture& texture)
{
    TextureBindingValues binding;
    binding.texID = texture.GetTextureID();
    binding.texDim = 2;
    const float width = static_cast<float>(texture.GetWidth());
    const float height = static_cast<float>(texture.GetHeight());
    // Holds (1/width, 1/height, width, height): a 256 by 128 texture gives (0.00390625, 0.0078125,
    // 256, 128). A zero size gives 1 for its reciprocal in place of a division by zero.
    binding.texelSize = Vector4f(width > 0.0f ? 1.0f / width : 1.0f, height > 0.0f ? 1.0f / height : 1.0f, width, height);
    return binding;
}

void PutTexture(ShaderPropertySheet& sheet, FastPropertyName name, const TextureBindingValues& binding)
{
    const FastTexturePropertyName texName = TextureName(name);
    sheet.SetTextureFromBinding(texName, &binding);
    // Scale 1 and offset 0 go in with the texture, so that the grab is not sampled with a
    // transform left under the same name.
    sheet.SetTextureScaleOffset(texName, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// The device as a threadable one, or null (the device client). Whether a device is threadable
// depends on its class alone, so the answer for the last class met is kept (any thread may ask;
// a stale pair only costs the check again).
GfxThreadableDevice* AsThreadable(GfxDevice* device)
{
    // Relaxed order is enough for both slots: they hold only the addresses of type records that
    // live as long as the program, and no other data is published through them.
    static std::atomic<const std::type_info*> s_ThreadableType{nullptr};
    static std::atomic<const std::type_info*> s_PlainType{nullptr};
    const std::type_info* type = &typeid(*device);
    // The static cast is valid because this very class passed the dynamic_cast below earlier.
    if (__builtin_expect(type == s_ThreadableType.load(std::memory_order_relaxed), 1))
        return static_cast<GfxThreadableDevice*>(device);
    if (type == s_PlainType.load(std::memory_order_relaxed))
        return nullptr;
    // The first meeting with a class pays for the dynamic_cast. Each slot holds one class, so two
    // classes of the same sort used in turn would replace each other and repeat it.
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(device);
    (threadable != nullptr ? s_ThreadableType : s_PlainType).store(type, std::memory_order_relaxed);
    return threadable;
}

void ClearOutput(SubProgram* out[ShaderState::kStageCount])
{
    // Callers that do not want the programs pass null. For the others the entries are cleared, so
    // that no programs of an earlier pass remain in them.
    if (out != nullptr)
        for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
            out[stage] = nullptr;
}

// The second half of a prepared grab. PrepareGrabPass has filed a sheet under the name's index;
// the first pass applied with that name makes the copy, and later ones with the same map find the
// flag set and share the picture.
void UseGrabSheet(const ShaderPass& pass, ShaderPassContext& passContext, GrabSheetMap& map)
{
    bool isDefault = false;
    const FastPropertyName name = GrabName(pass, isDefault);
    auto it = map.sheets.find(name.index);
    // Nothing was prepared under this name, so the context keeps the texture it had.
    if (it == map.sheets.end())
        return;
    GrabSheet& grab = *it->second;
    if ((grab.flags & GrabSheet::kFlagGrabbed) == 0)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->GrabIntoRenderTexture(grab.colorSurface, nullptr, grab.rect);
        grab.flags |= GrabSheet::kFlagGrabbed;
    }
    // Done on every application, copied now or before, because each pass context needs its own
    // binding of the texture.
    passContext.properties.CopyTexturePropertyFrom(TextureName(name), grab.sheet);
}
} // namespace ShaderPassDetail

// ---------------------------------------------------------------------------------------------
// The pass record

ShaderPass::ShaderPass(int kind) : m_Name(kMemString), m_Kind(kind), m_UsedProperties(kMemShader)
{
}

ShaderPass::~ShaderPass() = default;

void ShaderPass::Release()
{
    // The call that brings the count to zero destroys the pass, so a caller must not touch it
    // after giving up its reference.
    if (--m_RefCount == 0)
        ONDREL_DELETE(this, kMemShader);
}

// Derives the light mode and the flags from m_Tags, so it has to run again after the tags change.
// A pass without a light mode tag counts as always drawn, a known value gives its pass type, and
// an unknown value gives kPassLightModeNeverExecuted.
void ShaderPass::ClassifyLightMode()
{
    using namespace ShaderPassDetail;
    m_LightMode = kPassLightModeAlways;
    auto it = m_Tags.find(g_BuiltinShaderTags.lightMode);
    if (g_BuiltinShaderTags.lightMode != 0 && it != m_Tags.end())
    {
        const int type = GetShaderPassTypeFromTag(it->second);
        m_LightMode = type >= 0 ? type : kPassLightModeNeverExecuted;
    }
    // Cleared first, so that a repeated call does not keep flags from earlier tags.
    m_Flags = 0;
    if (TagValueContains(m_Tags, g_BuiltinShaderTags.requireOptions, "SOFTVEGETATION"))
        m_Flags |= kFlagSoftVegetation;
    if (TagValueContains(m_Tags, g_BuiltinShaderTags.passFlags, "ONLYDIRECTIONAL"))
        m_Flags |= kFlagOnlyDirectional;
}

bool ShaderPass::IsSupported(const char* shaderName) const
{
    if (m_Kind == kKindUse)
        return false;
    // Grab textures take the size of the target or camera rectangle, which need not be a power of
    // two.
    if (m_Kind == kKindGrab)
        return GetGraphicsCaps().npotRenderTextureSupport > 0;
    const char* name = shaderName != nullptr ? shaderName : "";
    // A normal pass needs both a vertex and a fragment program. The first one missing is logged
    // and ends the check; unsupported blending is reported only through the result.
    if (m_State.GetProgram(kShaderStageVertex) == nullptr)
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", name, m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderStageFragment) == nullptr)
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", name, m_Name.c_str());
        return false;
    }
    return m_State.IsBlendSupported();
}

namespace ShaderPassDetail
{
// Every pass but a normal one on a device, kept out of the normal pass's path: no device, a grab
// pass (which grabs) and a pass taken from another shader by name.
[[gnu::noinline]] uint32_t ApplyOtherPass(
    const ShaderPass& pass, GfxDevice* device, ShaderPassContext& passContext, GrabSheetMap* grabSheets, SubProgram* outPrograms[])
{
    // A grab pass counts as a set-pass call too; without a device nothing is counted or copied.
    if (device != nullptr)
    {
        device->RecordSetPassCall();
        if (pass.GetKind() == ShaderPass::kKindGrab)
        {
            // With a map, the grab was prepared beforehand and is only completed here. Without
            // one, it is made on the spot for the current camera, and with no camera it is left
            // out.
            if (grabSheets != nullptr)
                UseGrabSheet(pass, passContext, *grabSheets);
            else if (const Camera* camera = GetRenderManager().GetCurrentCamera())
                GrabNow(pass, passContext, MakeGrabSource(*camera));
        }
    }
    ClearOutput(outPrograms);
    return kNoChannels;
}

// Hands the chosen programs and their values to the device; the values are prepared only when
// some stage has a GPU program.
[[gnu::noinline]] void SetShadersWithValues(GfxDevice& device, GfxThreadableDevice* threadable, SubProgram* const programs[],
    GpuProgram* const gpuPrograms[], const GpuProgramParameters* const parameters[], const ShaderPropertySheet* perDrawSheet,
    const ShaderPropertySheet* passSheet)
{
    // Such a device receives the parameters and both property sheets as they are. A threadable one
    // gets value blocks prepared here and never sees the sheets.
    if (threadable == nullptr)
    {
        device.SetShadersMainThread(gpuPrograms, parameters, perDrawSheet, passSheet);
        return;
    }
    ShaderParameterBlocks blocks;
    GraphicsHelper::PrepareShaderParameters(blocks, programs, perDrawSheet, passSheet);
    threadable->SetShadersThreadable(blocks.programs, blocks.parameters, blocks.values);
}

// The values of a stage list without value blocks.
const uint8_t* const kNoValues[ShaderState::kStageCount] = {};

// The stencil reference, truncated toward zero into an int (NaN gives 0).
inline int StencilReference(const ShaderState& state, const ShaderPropertySheet* perDrawSheet, const ShaderPropertySheet* passSheet)
{
    // A name index of -1 marks a constant, which needs no lookup. Otherwise the reference comes
    // from a property and can differ from draw to draw.
    const float reference = __builtin_expect(state.m_StencilRef.name.index == -1, 1)
        ? state.m_StencilRef.value
        : ShaderState::ResolveValue(state.m_StencilRef, perDrawSheet, passSheet);
    // Only NaN differs from itself. The upper limit is the largest float below 2^31, as casting
    // 2^31 itself to int is undefined: 3.9 gives 3, and 1e10 gives 2147483520.
    return reference != reference ? 0 : static_cast<int>(std::clamp(reference, -2147483648.0f, 2147483520.0f));
}

// The four state objects of a draw to the device, in the order every path sets them; without the
// pass's own stencil state, only its reference.
[[gnu::always_inline]] inline void SetDeviceStates(GfxDevice& device, const DeviceBlendState* blend, const DeviceDepthState* depth,
    const DeviceRasterState* raster, const DeviceStencilState* stencil, int stencilRef, bool applyStencilState)
{
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    if (__builtin_expect(applyStencilState, 1))
        device.SetStencilState(stencil, stencilRef);
    else
        device.SetDefaultStencilRef(stencilRef);
}

// The states of a draw whose objects are made for it (`cached` null) or that a script pipeline
// overrides.
[[gnu::noinline]] void SetStatesForDraw(GfxDevice& device, const ShaderState& state, const ShaderStateObjects* cached, uint32_t stateKey,
    const ShaderPropertySheet* perDrawSheet, const ShaderPropertySheet* passSheet, const RenderStateOverride* stateOverride,
    bool applyStencilState)
{
    // Copied by value, so cached objects and those made for this draw are handled alike from here
    // on.
    const ShaderStateObjects objects = cached != nullptr ? *cached : state.GetStateObjectsForDraw(stateKey, perDrawSheet, passSheet);
    int stencilRef = StencilReference(state, perDrawSheet, passSheet);
    // The pass's own states go in first and the override is applied on top. It works on this local
    // record, so the cached objects stay as they were for the next draw.
    PassDeviceStates states;
    states.blend = objects.blend;
    states.raster = objects.raster;
    states.depth = objects.depth;
    states.stencil = objects.stencil;
    if (stateOverride != nullptr)
        ApplyRenderStateOverride(*stateOverride, states, stencilRef);
    SetDeviceStates(device, states.blend, states.depth, states.raster, states.stencil, stencilRef, applyStencilState);
}
} // namespace ShaderPassDetail

namespace ShaderPassDetail
{
// A normal pass on a device in full: the choice made or read with its sub-programs, value
// preparation, state objects made for the draw, overrides. The device has counted the
// application already.
[[gnu::noinline]] uint32_t ApplyNormalPass(ShaderState& state, const ShaderPass& pass, GfxDevice& device, GfxThreadableDevice* threadable,
    uint32_t stateKey, const ShaderPropertySheet* perDrawSheet, ShaderPassContext& passContext, Shader* shader,
    SubProgram* outPrograms[ShaderState::kStageCount], const RenderStateOverride* stateOverride)
{
    SubProgram* programs[ShaderState::kStageCount];
    ShaderStageBinding binding;
    // Fills `programs` and `binding`, on which everything below relies. The flag tells it whether
    // the caller wants the sub-programs back.
    state.SelectBinding(shader, pass, passContext, programs, outPrograms != nullptr, binding);
    if (outPrograms != nullptr)
        std::copy(programs, programs + ShaderState::kStageCount, outPrograms);

    const ShaderPropertySheet* passSheet = &passContext.properties;
    // The device must be threadable as well: a plain one takes the other call even when no stage
    // has a GPU program.
    if (threadable != nullptr && !binding.anyGpuProgram)
    {
        // No stage has a GPU program, so no stage has values to prepare.
        threadable->SetShadersThreadable(binding.gpuPrograms, binding.parameters, kNoValues);
    }
    else
        SetShadersWithValues(device, threadable, programs, binding.gpuPrograms, binding.parameters, perDrawSheet, passSheet);
    device.ClearMatrixChanges();

    // A null result is fine here; SetStatesForDraw then makes the objects for this draw.
    const ShaderStateObjects* objects = state.FindCachedStateObjects(stateKey);
    SetStatesForDraw(device, state, objects, stateKey, perDrawSheet, passSheet, stateOverride, passContext.applyStencilState != 0);
    return binding.vertexChannels;
}
} // namespace ShaderPassDetail

// Returns the vertexChannels of the chosen binding, or kNoChannels for a pass that sets no
// programs. perDrawSheet and the context's own properties both feed the values and states, while
// the context's keywords decide the variant.
uint32_t ShaderPass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet* perDrawSheet, ShaderPassContext& passContext, Shader* shader,
    int passIndex, GrabSheetMap* grabSheets, SubProgram* outPrograms[ShaderState::kStageCount],
    const RenderStateOverride* stateOverride)
{
    using namespace ShaderPassDetail;
    (void)passIndex;
    GfxDevice* device = PeekMainGfxDevice();
    // From here on the device exists and the pass is a normal one; both paths below rely on that.
    if (__builtin_expect(device == nullptr || m_Kind != kKindNormal, 0))
        return ApplyOtherPass(*this, device, passContext, grabSheets, outPrograms);
    // Counted once, before the paths part. ApplyNormalPass does not count again.
    device->RecordSetPassCall();

    // The repeated application of a pass, kept free of taken branches: the remembered choice
    // without GPU programs (so without values to prepare) on a threadable device, cached state
    // objects and no override. Anything else takes the full path, which makes the same calls.
    GfxThreadableDevice* threadable = PeekMainThreadableGfxDevice();
    // The threadable pointer is used only if it denotes this same device. Otherwise, also when it
    // is null, the device's class decides.
    if (__builtin_expect(static_cast<GfxDevice*>(threadable) != device, 0))
        threadable = AsThreadable(device);
    // Both are assigned inside the condition below, and the order of its tests matters: `binding`
    // is checked for null before anyGpuProgram is read, and falling through guarantees that both
    // pointers are set.
    const ShaderStageBinding* binding;
    const ShaderStateObjects* objects;
    // A caller asking for outPrograms always takes the full path, because the short one has no
    // sub-programs to give.
    if (__builtin_expect(outPrograms != nullptr || stateOverride != nullptr || threadable == nullptr, 0) ||
        __builtin_expect((binding = m_State.FindRememberedBinding(passContext.keywords)) == nullptr, 0) ||
        __builtin_expect(binding->anyGpuProgram, 0) || __builtin_expect((objects = m_State.FindCachedStateObjects(stateKey)) == nullptr, 0))
        [[unlikely]] return ApplyNormalPass(m_State, *this, *device, threadable, stateKey, perDrawSheet, passContext, shader, outPrograms, stateOverride);

    // The remembered record's arrays go to the device in place: a record never changes.
    threadable->SetShadersThreadable(binding->gpuPrograms, binding->parameters, kNoValues);
    // This call and the ones after it mirror the end of ApplyNormalPass. A change in one place
    // needs the same change in the other, or a pass would act differently once its choices are
    // cached.
    device->ClearMatrixChanges();
    // Worked out anew for each application, since the state objects are cached but a reference
    // taken from a property may have changed.
    const int stencilRef = StencilReference(m_State, perDrawSheet, &passContext.properties);
    SetDeviceStates(*device, objects->blend, objects->depth, objects->raster, objects->stencil, stencilRef, passContext.applyStencilState != 0);
    return binding->vertexChannels;
}

uint32_t ShaderPass::ComputeVariantValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet) const
{
    // The pass's address serves as its identity, so two passes with equal contents feed different
    // input to the hash, and a result has no meaning in another run.
    return ComputeVariantValuesHashForIdentity(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)), *this, keywords, sheet);
}

// ---------------------------------------------------------------------------------------------
// Grabs

GrabSheetMap::~GrabSheetMap()
{
    // The map owns its sheets and deletes them under the label they were made with. The textures
    // they refer to belong to the grab state and stay.
    for (auto& entry : sheets)
        ONDREL_DELETE(entry.second, label);
    sheets.clear();
}

// Collects what a grab needs to know about its source at this moment; the active surface is the
// one bound now, so call it while the target to be copied is active. cameraFormat and cameraSRGB
// are not set here and keep the defaults of GrabSource.
GrabSource MakeGrabSource(const Camera& camera)
{
    GrabSource source;
    source.cameraRect = camera.GetPixelRectInt();
    if (const Texture* target = camera.GetTargetTexture())
    {
        source.hasTargetTexture = true;
        source.targetWidth = target->GetDataWidth();
        source.targetHeight = target->GetDataHeight();
    }
    if (GfxDevice* device = GetGfxDevice())
    {
        const RenderSurfaceBase* active = device->GetActiveRenderColorSurface(0);
        // For the back buffer activeSurface stays null, which makes later steps fall back to the
        // camera's rectangle and format.
        if (active != nullptr && active->backBuffer == 0)
            source.activeSurface = active;
    }
    return source;
}

void SetGrabTexturePool(GrabTexturePool* pool)
{
    // Change the pool only while no grab textures are held: the pool is looked up again at
    // release, so a held texture would go back to a pool that did not supply it.
    ShaderPassDetail::GetGrabState().pool = pool;
}

// Finds or obtains the texture for a grab. `reused` is true only when a named texture already
// existed; copyNow then has no effect, as the earlier picture is kept. Returns null when the pool
// has no texture to give.
RenderTexture* GetGrabTexture(const GrabSource& source, FastPropertyName name, bool defaultName, bool copyNow, bool& reused)
{
    using namespace ShaderPassDetail;
    GrabState& state = GetGrabState();
    reused = false;
    if (!defaultName)
    {
        // The name alone decides: a texture taken at another size or format is still shared under
        // it.
        for (const NamedGrab& grab : state.named)
            if (grab.name == name.index && grab.texture != nullptr)
            {
                reused = true;
                return grab.texture;
            }
    }

    int width = source.cameraRect.width;
    int height = source.cameraRect.height;
    int format = source.cameraFormat;
    bool sourceSRGB = source.cameraSRGB;
    // An active surface overrides the camera's size, format and colour space together, so that the
    // texture matches what will be copied.
    if (source.activeSurface != nullptr)
    {
        width = source.activeSurface->width;
        height = source.activeSurface->height;
        format = source.activeSurface->format;
        sourceSRGB = (source.activeSurface->flags & kSurfaceSRGB) != 0;
    }
    // 2 asks for sRGB conversion and 1 for none. It takes both an sRGB source and a device that
    // supports it.
    const int readWrite = sourceSRGB && GetGraphicsCaps().hasSRGBReadWrite ? 2 : 1;

    GrabTexturePool& pool = Pool();
    // The previous default texture goes back before a new one is requested, so the pool can hand
    // out the same one again. Clearing the pointer keeps a failed request from leaving a returned
    // texture behind.
    if (defaultName && state.defaultTexture != nullptr)
    {
        pool.ReleaseTexture(state.defaultTexture);
        state.defaultTexture = nullptr;
    }
    RenderTexture* texture = pool.GetTexture(width, height, format, readWrite);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("GrabPass Temp");
    if (defaultName)
        state.defaultTexture = texture;
    else
        state.named.push_back(NamedGrab{name.index, texture});

    // Orientation of grab targets is left to the render textures: this one keeps the device's.
    if (copyNow)
        CopyActiveTarget(*texture, GrabRect(source));
    // Set on each newly obtained texture, because one from a pool may still carry the filter of
    // its last use.
    if (GfxDevice* device = GetGfxDevice())
    {
        GfxTextureSamplingParams sampling;
        sampling.filterMode = kFilterBilinear;
        device->SetTextureParams(texture->GetTextureID(), sampling);
    }
    return texture;
}

// Grabs at once and binds the result in the context. A named texture that already exists is bound
// without a new copy, and if none can be obtained the context keeps its old binding.
void GrabNow(const ShaderPass& pass, ShaderPassContext& passContext, const GrabSource& source)
{
    using namespace ShaderPassDetail;
    bool isDefault = false;
    const FastPropertyName name = GrabName(pass, isDefault);
    bool reused = false;
    if (RenderTexture* texture = GetGrabTexture(source, name, isDefault, true, reused))
        PutTexture(passContext.properties, name, BindingOf(*texture));
}

// The first half of a grab: obtains the texture and files a sheet for it, while the copy is left
// to UseGrabSheet. Returns 1 when the map holds a sheet for the name, 0 when no usable texture was
// obtained.
int PrepareGrabPass(GrabSheetMap& map, const ShaderPass& pass, const GrabSource& source)
{
    using namespace ShaderPassDetail;
    bool isDefault = false;
    const FastPropertyName name = GrabName(pass, isDefault);
    // One sheet per name: a second grab pass with the same name shares the first one's texture and
    // its single copy.
    if (map.sheets.find(name.index) != map.sheets.end())
        return 1;
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(source, name, isDefault, false, reused);
    if (texture == nullptr || texture->m_ColorSurface == nullptr)
        return 0;
    GrabSheet* sheet = ONDREL_NEW(GrabSheet, map.label)(map.label);
    sheet->colorSurface = texture->m_ColorSurface;
    // A camera with a target texture grabs the whole of it, otherwise its own rectangle. The clip
    // then keeps the area inside the texture, whose size comes from the active surface when there
    // is one.
    const RectInt rect = source.hasTargetTexture ? RectInt{0, 0, source.targetWidth, source.targetHeight} : source.cameraRect;
    sheet->rect = ClipToTexture(rect, texture->GetWidth(), texture->GetHeight());
    sheet->binding = BindingOf(*texture);
    PutTexture(sheet->sheet, name, sheet->binding);
    // A reused texture starts out marked as grabbed, so UseGrabSheet binds it without copying over
    // it.
    sheet->flags = static_cast<uint8_t>((isDefault ? GrabSheet::kFlagDefaultName : 0) | (reused ? GrabSheet::kFlagGrabbed : 0));
    map.sheets[name.index] = sheet;
    // The shared context gets the binding already now, although for a new texture the picture
    // arrives only when the pass is applied.
    if (ShaderPassContext* shared = GetSharedPassContext())
        shared->properties.CopyTexturePropertyFrom(TextureName(name), sheet->sheet);
    return 1;
}

int PrepareGrabPass(GrabSheetMap& map, const ShaderPass& pass, const Camera& camera)
{
    return PrepareGrabPass(map, pass, MakeGrabSource(camera));
}

// Returns the borrowed textures and ends the sharing by name: the next grab of a name obtains a
// texture and copies afresh.
void ReleaseGrabTextures()
{
    using namespace ShaderPassDetail;
    GrabState& state = GetGrabState();
    GrabTexturePool& pool = Pool();
    if (state.defaultTexture != nullptr)
        pool.ReleaseTexture(state.defaultTexture);
    state.defaultTexture = nullptr;
    for (const NamedGrab& grab : state.named)
        if (grab.texture != nullptr)
            pool.ReleaseTexture(grab.texture);
    state.named.clear();
}

// Forgets the textures without returning them, unlike ReleaseGrabTextures. After it the pool can
// no longer get them back through this state.
void ResetGrabTextures()
{
    ShaderPassDetail::GrabState& state = ShaderPassDetail::GetGrabState();
    state.defaultTexture = nullptr;
    state.named.clear();
}

// Null before the first grab under the default name and after a release or reset. Each new default
// grab may replace the texture, so the pointer should not be kept.
RenderTexture* GetDefaultGrabTexture()
{
    return ShaderPassDetail::GetGrabState().defaultTexture;
}

// Counts the distinct names held since the last release or reset; the default texture is not among
// them.
size_t GetNamedGrabTextureCount()
{
    return ShaderPassDetail::GetGrabState().named.size();
}
