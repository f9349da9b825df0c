/*
 * Runs the engine's graphics device on OpenGL ES and desktop OpenGL. A factory registered at
 * static initialization builds the device, and Init creates the master context, fills the caps and
 * installs the state cache and GL wrapper that the other methods go through. Render target changes
 * are recorded in the current context's framebuffer object and reach GL when pending work is
 * applied, so clears, resolves and plug-in calls apply them first. Pipeline state goes through
 * m_State, which must be invalidated whenever the context changes or foreign code has touched GL.
 * Teardown runs with the master context current and releases the display state last.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "Platform/Console/Console.h"
#include "Platform/EGL/MasterContext.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/DrawsGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GLES/ClearGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Format.h"

// Desktop GL's stereo back buffers (the ES headers lack them).
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
#ifndef GL_BACK_RIGHT
#define GL_BACK_RIGHT 0x0403
#endif

namespace GfxDeviceGLESLocal
{
// Zero while no device is running. Init stores the requested level first, then the level found in
// the caps; its failure paths and the destructor put zero back.
int g_CurrentLevel = 0;

// The source-file text plug-in errors are reported under.
const char* const kPluginErrorFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

GfxDevice* CreateForRenderer(int renderer)
{
    return CreateGfxDeviceGLES(renderer);
}

// The constructor of the global object does the registration during static initialization, so a
// renderer request finds the factory without an explicit setup call here.
struct FactoryRegistration
{
    FactoryRegistration()
    {
        const int renderers[] = {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore};
        RegisterRealGfxDeviceFactory(renderers, 3, &CreateForRenderer);
    }
} g_FactoryRegistration;

// ES 2.0 has a renderer of its own, the desktop levels share the core renderer, and what remains
// (the ES 3.x levels) shares one ES 3 renderer.
int RendererForLevel(int level)
{
    if (level == kGLContextLevelES20)
        return kGfxRendererOpenGLES20;
    return IsGLContextLevelDesktop(level) ? kGfxRendererOpenGLCore : kGfxRendererOpenGLES3x;
}
} // namespace GfxDeviceGLESLocal

int GetCurrentGLContextLevel()
{
    return GfxDeviceGLESLocal::g_CurrentLevel;
}

// Both tables are indexed by the context level, so their order must follow the level constants and
// a new level needs an entry in each. The strings are static and begin with a space; callers must
// not free them.
const char* GetGLContextLevelString(int level)
{
    static const char* const kNames[] = {" <OpenGL>", " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>", " <OpenGL 4.1>", " <OpenGL 4.2>", " <OpenGL 4.3>", " <OpenGL 4.4>",
        " <OpenGL 4.5>"};
    static const char* const kClampedNames[] = {" <OpenGL (no extensions)>", " <OpenGL ES 2.0 (no extensions)>",
        " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>", " <OpenGL ES 3.1 AEP (no extensions)>",
        " <OpenGL 3.2 (no extensions)>", " <OpenGL 3.3 (no extensions)>", " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>",
        " <OpenGL 4.2 (no extensions)>", " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>", " <OpenGL 4.5 (no extensions)>"};
    // A level outside the tables falls back to entry 0, the plain OpenGL name, instead of reading
    // past the array.
    if (level < 0 || level > kGLContextLevelGL45)
        level = 0;
    return HasCommandLineArgument("force-clamped") ? kClampedNames[level] : kNames[level];
}

// Gives the level to ask for, not the one obtained: Init replaces it with the level in the caps
// once the context exists.
int GetGLContextLevelForRenderer(int renderer)
{
    if (renderer == kGfxRendererOpenGLES20)
        return kGLContextLevelES20;
    if (renderer == kGfxRendererOpenGLCore)
        return kGLContextLevelGL45;
    const int api = GetSelectedRenderingAPI();
    // Selected values 2 to 5 map to levels 1 to 4, so 3 gives level 2, which the name table lists
    // as ES 3.0. Other values ask for the highest ES level.
    return api >= 2 && api <= 5 ? api - 1 : kGLContextLevelES31AEP;
}

// Returns null for a renderer this class does not handle and when Init fails, so callers must
// check. On success the caller owns the device, which was allocated under kMemGfxDevice and has to
// be deleted under the same label.
GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    GfxDeviceGLES* device = ONDREL_NEW_ALIGNED(GfxDeviceGLES, kMemGfxDevice, 16)();
    if (!device->Init(GetGLContextLevelForRenderer(renderer)))
    {
        // The destructor runs here with m_Initialized still false, so it skips GL teardown and the
        // plug-in shutdown event; Init has already undone its own partial work.
        ONDREL_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// The renderer given to the base is provisional. Init sets it from the requested level and once
// more from the level in the caps.
GfxDeviceGLES::GfxDeviceGLES()
    : GfxThreadableDevice(kGfxRendererOpenGLES3x), m_State(m_Wrapper), m_Draw(std::make_unique<GfxDrawStateGLES>())
{
}

// Returns false with the globals cleared again if no usable context results. The order matters:
// context, current state pointer, context map, wrapper, then everything that reads caps or issues
// GL calls.
bool GfxDeviceGLES::Init(int level)
{
    using namespace GfxDeviceGLESLocal;
    g_CurrentLevel = level;
    // Without a master context every later GL call would reach null entries or no context.
    if (!CreateMasterGraphicsContext(level == kGLContextLevelES20 ? 2 : 3))
    {
        ErrorString("OpenGL ES: no master graphics context could be created; the OpenGL ES device does not start");
        g_CurrentLevel = 0;
        return false;
    }
    SetCurrentDeviceStateGLES(&m_State);
    SetRenderer(RendererForLevel(level));
    m_Contexts = std::make_unique<GfxContextMapGLES>(*this);
    GraphicsCaps& caps = GetGraphicsCaps();
    m_Wrapper.Init(caps, level);
    SetCurrentGLWrapper(&m_Wrapper);
    // A null version string means the context cannot be used. Everything set up so far is undone
    // by hand, because the destructor releases the display only for a device that finished Init.
    if (m_Wrapper.GetDriverString(2) == nullptr)
    {
        ErrorString("OpenGL ES: the context reports no GL version; the OpenGL ES device does not start");
        SetCurrentDeviceStateGLES(nullptr);
        SetCurrentGLWrapper(nullptr);
        m_Contexts.reset();
        ClearCurrentContext();
        ReleaseGLDisplayState();
        g_CurrentLevel = 0;
        return false;
    }
    // The level the caps hold after the wrapper's Init may differ from the requested one, so the
    // global level and the renderer are both set again before other code relies on them.
    level = caps.gles3ContextLevel;
    g_CurrentLevel = level;
    SetRenderer(RendererForLevel(level));
    m_State.InitForDevice();
    // Makes a context record current. InvalidateState below stops after its base part while there
    // is none, and GetCurrentFramebuffer needs one as well.
    SetActiveContext(GfxContextMapGLES::kMasterContextMarker);

    // Puts a marker in the driver's debug log, so a capture shows where device creation happened.
    // Both the capability and the loaded entry point are checked before the call.
    if (caps.gles.hasDebugOutput && m_Wrapper.gl.glDebugMessageInsert != nullptr)
    {
        const char* message = "OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n";
        m_Wrapper.gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
            static_cast<GLsizei>(std::strlen(message)), message);
    }
    ConsoleWrite(0, "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %" PRIu64 "\n",
        IsGLContextLevelES(level) ? " ES " : " ", caps.majorVersion, caps.minorVersion, GetGLContextLevelString(level),
        static_cast<uint64_t>(GetCurrentGLContext()));

    InvalidateState();
    SetGlobalDepthBias(0.0f, 0.0f);
    m_UserBackface = false;
    SetStateChanged();
    InitStereoSupport(this);
    RegisterGlslGpuProgramCreatorGLES();
    // Set once nothing can fail any more. The destructor keys the shutdown event on this flag, so
    // plug-ins get a shutdown for each initialize event.
    m_Initialized = true;
    NotifyGfxDeviceEventToPlugins(this, GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

// Releases in reverse dependency order: plug-ins are told first, then GL objects go while a
// context is still current, then the global pointers, and finally the display.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        // GL deletions act on the context current on this thread, so the master context has to be
        // current before any of the releases below.
        MakeMasterContextCurrent();
        NotifyGfxDeviceEventToPlugins(nullptr, GetRenderer(), kGfxDeviceEventShutdown);
        ReleaseDynamicVBO();
        ReleaseBaseResources();
        m_Draw->constantBuffers.Clear();
        m_Draw->declarations.DestroyAllDeclarations();
        ReleaseComputeResources();
        DataBufferPoolGLES::Destroy();
        ReleaseGLResources();
    }
    // The back-buffer records belong to the contexts' framebuffer state, not to the base.
    SetBackBufferSurfaceRecords(nullptr, nullptr);
    // The global is cleared just when it still points at this device's state; if another device
    // has installed its own, that one stays in place. The wrapper below follows the same rule.
    if (GetCurrentDeviceStateGLES() == &m_State)
        SetCurrentDeviceStateGLES(nullptr);
    if (GetCurrentGLWrapper() == &m_Wrapper)
        SetCurrentGLWrapper(nullptr);
    if (m_Initialized)
    {
        // Comes after all GL deletions, since they need the context that this call tears down with
        // the display state.
        ReleaseGLDisplayState();
        GfxDeviceGLESLocal::g_CurrentLevel = 0;
    }
}

void GfxDeviceGLES::ReleaseGLResources()
{
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsComputeGLES) != 0)
        m_State.DeleteSamplers();
    // Returns to the master context before the context map is destroyed, so the remaining
    // deletions do not run against a secondary context.
    if (m_Contexts != nullptr && m_Contexts->GetCurrent() != nullptr)
        m_Contexts->MakeCurrent(m_Wrapper, GfxContextMapGLES::kMasterContextMarker);
    // The list holds plain pointers to surfaces it does not own, so clearing it destroys nothing;
    // it just keeps a later pass from following them.
    m_MipRegeneration.clear();
    if (m_GrabBlitter != nullptr)
        m_GrabBlitter->Release();
    m_GrabBlitter.reset();
    m_Contexts.reset();
}

// ---- state reset and plug-ins ----

void GfxDeviceGLES::InvalidateState()
{
    // Makes the cached state match GL again after something outside the cache may have changed it.
    // Before the first context is active, just the base part runs.
    GfxThreadableDevice::InvalidateState();
    if (m_Contexts == nullptr || m_Contexts->GetCurrent() == nullptr)
        return;
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    const GLContextObjectGLES vertexArray = m_Contexts->CurrentVertexArray();
    // Prefers the wrapper's recorded binding. If that belongs to another context, the
    // framebuffer's own handle is tried, and if that one is foreign too, name 0 is passed, because
    // framebuffer names mean nothing outside their context.
    GLContextObjectGLES bound = m_Wrapper.GetFramebufferBinding(0);
    if (bound.context != m_Wrapper.GetCurrentContext())
        bound = framebuffer.GetBoundHandle();
    m_State.Invalidate(bound.context == m_Wrapper.GetCurrentContext() ? bound.name : 0, vertexArray.name);
    // Forgets the last requested raster object, so a null SetRasterState falls back to the one
    // m_State holds.
    m_RequestedRaster = nullptr;
    // The winding is sent again without comparing, since the setters below skip the GL call when
    // their flag is unchanged and would not repair a changed value.
    ApplyFrontFace();
    framebuffer.MarkDirty();
}

void GfxDeviceGLES::BeginPluginRendering()
{
    // Target changes are deferred, so without this the plug-in would draw into the previously
    // bound framebuffer.
    GetCurrentFramebuffer().ApplyPending();
    m_Wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", GfxDeviceGLESLocal::kPluginErrorFile, __LINE__);
}

void GfxDeviceGLES::EndPluginRendering()
{
    m_Wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", GfxDeviceGLESLocal::kPluginErrorFile, __LINE__);
    // Plug-in code may leave any GL state behind. Dropping the cache makes later state calls reach
    // GL instead of being skipped as already set.
    InvalidateState();
}

int GfxDeviceGLES::GetNativeDeviceInfo()
{
    return GetGraphicsCaps().gles3ContextLevel;
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Advanced blending without the coherent variant leaves overlapping draws unordered unless a
    // barrier separates them. Coherent hardware orders them itself, so the call is skipped there.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Wrapper.gl.glBlendBarrier != nullptr)
        m_Wrapper.gl.glBlendBarrier();
}

// ---- render state ----

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // m_State hands out const objects and the cast merely satisfies the interface's return type.
    // Callers must not modify the result; the same holds for the three creators below.
    return const_cast<DeviceBlendState*>(m_State.CreateBlendState(state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DeviceDepthState*>(m_State.CreateDepthState(state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<DeviceStencilState*>(m_State.CreateStencilState(state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<DeviceRasterState*>(m_State.CreateRasterState(state));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    // Reads the requested setup, not the applied one, so the blend state fits the target the next
    // draw will use even while the framebuffer change is still pending.
    const RenderTargetSetup& target = GetCurrentFramebuffer().GetCurrentSetup();
    if (state == nullptr)
        state = m_State.GetDefaultBlendState();
    // A placeholder colour surface has no real storage to write, so the requested blend state is
    // kept but its colour mask becomes 0. A state that writes no channel on a real target is
    // swapped for one shared no-colour state.
    if (target.colorCount > 0 && IsPlaceholderSurface(target.color[0]))
        state = m_State.WithColorMask(state, 0);
    else if (state != nullptr && state->sourceState.renderTargetWriteMask == 0)
        state = m_State.GetNoColorWriteState();
    // A depth-only setup has a colour count of 0; the state is then applied as for one target.
    m_State.ApplyBlendState(state, std::max(target.colorCount, 1));
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const RenderTargetSetup& target = GetCurrentFramebuffer().GetCurrentSetup();
    // With a placeholder in the depth slot the caller's state is ignored, as there is no depth
    // buffer to test against or write to.
    if (IsPlaceholderSurface(target.depth))
        state = m_State.GetNoDepthState();
    m_State.ApplyDepthState(state);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_State.ApplyStencilState(state, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    // Null means bind again: the caller's last object is used, or the one m_State holds if that
    // was forgotten. SetForceCullMode relies on this. With neither available nothing changes.
    if (state == nullptr)
        state = m_RequestedRaster != nullptr ? m_RequestedRaster : m_State.GetRasterState();
    if (state == nullptr)
        return;
    const DeviceRasterState* requested = state;
    float bias = 0.0f, slopeBias = 0.0f;
    GetGlobalDepthBias(bias, slopeBias);
    // The global bias is added on a copy, leaving the caller's object untouched. The sum is cut to
    // an integer: a global bias of 1.5 and a state bias of 2 give 3.5, stored as 3. The slope part
    // keeps its fraction.
    if (bias != 0.0f || slopeBias != 0.0f)
    {
        GfxRasterState description = state->sourceState;
        description.depthBias = static_cast<int32_t>(bias + static_cast<float>(description.depthBias));
        description.slopeScaledDepthBias = slopeBias + description.slopeScaledDepthBias;
        state = m_State.CreateRasterState(description);
    }
    // -1 means no forced mode. This step starts from the result of the bias step, so a state that
    // needs both changes ends up with both.
    if (m_ForcedCullMode != -1 && state->sourceState.cullMode != m_ForcedCullMode)
    {
        GfxRasterState description = state->sourceState;
        description.cullMode = m_ForcedCullMode;
        state = m_State.CreateRasterState(description);
    }
    // The caller's object is what a later re-binding starts from (a forced mode may be lifted).
    m_RequestedRaster = requested;
    m_State.ApplyRasterState(state);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Equal flags give clockwise and differing flags counter-clockwise. With neither set the front
    // is GL_CW, either one alone flips it to GL_CCW, and both together cancel out.
    m_Wrapper.gl.glFrontFace(m_State.oddNegativeScale == m_UserBackface ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    SetStateChanged();
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool odd)
{
    if (m_State.oddNegativeScale == odd)
        return;
    m_State.oddNegativeScale = odd;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (m_ForcedCullMode == cullMode)
        return;
    m_ForcedCullMode = cullMode;
    SetStateChanged();
    // Binds the last requested object again, so the new mode takes effect at once, and passing -1
    // brings back that object's own cull mode.
    SetRasterState(nullptr);
}

void GfxDeviceGLES::SetSRGBWrite(bool on)
{
    // The request is kept apart from what GL has, so it survives a linear target and takes effect
    // again when an sRGB target is bound.
    m_State.sRGBWriteRequested = on;
    UpdateSRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Reports the request, not the applied value: it can be true while a linear target keeps the
    // conversion off. Without write control it is false whatever was requested.
    return caps.hasSRGBReadWrite && caps.gles.hasSRGBWriteControl && m_State.sRGBWriteRequested;
}

void GfxDeviceGLES::UpdateSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGBReadWrite)
        return;
    // Conversion is on when it was requested and the target is not linear. A request of true with
    // a linear target gives false, and the switch is sent just if that differs from the last
    // applied value.
    const bool wanted = m_State.sRGBWriteRequested && !m_State.currentTargetIsLinear;
    if (static_cast<int>(wanted) != m_State.sRGBWriteApplied && caps.gles.hasSRGBWriteControl)
    {
        if (wanted)
            m_Wrapper.Enable(kGLCapFramebufferSRGB);
        else
            m_Wrapper.Disable(kGLCapFramebufferSRGB);
    }
    m_State.sRGBWriteApplied = wanted ? 1 : 0;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Stored even when it is not forwarded, so GetViewport returns the last value set. In stereo
    // mode 1 the framebuffer is left alone.
    m_State.viewport = rect;
    if (GetSinglePassStereo() != 1)
        GetCurrentFramebuffer().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport() const
{
    return m_State.viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The cached flag avoids repeated enables, so it must change together with the GL switch; the
    // rectangle is passed on every time.
    if (!m_State.scissorEnabled)
    {
        m_Wrapper.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    GetCurrentFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    // The rectangle is kept, so GetScissorRect still returns the last one while the test is off.
    m_Wrapper.Disable(kGLCapScissorTest);
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_State.scissorEnabled;
}

RectInt GfxDeviceGLES::GetScissorRect() const
{
    return m_State.scissor;
}

void GfxDeviceGLES::SetTextures(int, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr)
        return;
    // Cached record pointers are trusted just while this epoch is unchanged; an entry stored under
    // another epoch is looked up again by ID.
    const uint32_t epoch = TextureRecordEpochGLES();
    for (int i = 0; i < count; ++i)
    {
        const int unit = textures[i].bindPoint;
        // The unsigned cast rejects negative units with the same comparison: -1 becomes
        // 4294967295. A unit outside the range is still bound below, but without a cache entry.
        BoundTextureGLES* bound = static_cast<unsigned>(unit) < static_cast<unsigned>(DeviceStateGLES::kTextureUnitCount) ? &m_BoundTextures[unit] : nullptr;
        if (bound != nullptr && bound->id == textures[i].textureID && bound->epoch == epoch && bound->record != nullptr)
        {
            // The entry alone is not enough, because other methods bind through m_State too;
            // SetTextureParamsForDimension and RegenerateListedMips both use unit 0. The bind is
            // skipped just when the unit still holds this name with sampler bits of -1.
            const DeviceStateGLES::TextureUnit& held = m_State.GetTextureUnit(unit);
            if (held.name >= 0 && held.name == static_cast<int>(bound->record->name) && held.samplerBits == -1)
            {
                MarkTextureRead(*bound->record);
                continue;
            }
        }
        const TextureGLES* texture = FindTextureGLES(textures[i].textureID);
        if (texture != nullptr)
        {
            // Done on the skipped path as well, so each use of a known texture is marked whether
            // or not GL is called.
            MarkTextureRead(*texture);
            m_State.BindTexture(texture->name, texture->target, unit, -1);
        }
        else
            m_State.BindTexture(0, GL_TEXTURE_2D, unit, -1);
        // An unknown texture leaves the unit with name 0 and an empty entry, so the next call does
        // a full lookup and can find a texture created in the meantime.
        if (bound != nullptr)
            *bound = texture != nullptr ? BoundTextureGLES{textures[i].textureID, texture, epoch} : BoundTextureGLES();
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    // A texture that has its GL name keeps the target it was made with; one without a name yet
    // (sampler settings applied before its storage) gets the target of the texture's own
    // dimension, so that a cube map's storage later finds a cube name.
    TextureGLES* record = FindTextureGLES(texture);
    const int dimension = record != nullptr && record->name != 0 ? m_Wrapper.GetTranslationTables().GetTextureDimension(record->target)
                                                                   : params.textureDimension;
    SetTextureParamsForDimension(texture, dimension, params);
}

void GfxDeviceGLES::SetTextureParamsForDimension(TextureID texture, int dimension, const GfxTextureSamplingParams& params)
{
    // Values outside 2 to 6 have no texture target here and are ignored before a record is created
    // for them.
    if (dimension < 2 || dimension > 6)
        return;
    TextureGLES* record = FindOrCreateTextureGLES(texture);
    if (record == nullptr)
        return;
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    // Sampler settings may arrive before storage. The name is then made here, and the target must
    // be right already, because GL fixes a texture's type at its first bind.
    if (record->name == 0)
    {
        record->target = GetPrimaryTextureTargetGLES(dimension);
        gl.glGenTextures(1, &record->name);
    }
    // The parameter calls act on the bound texture, not on a name. Going through m_State keeps its
    // record of unit 0 correct.
    m_State.BindTexture(record->name, record->target, 0, -1);
    const GLenum target = record->target;
    // A mipmap filter on a texture with just one level would leave it incomplete and sampling
    // would not return its content, so mip filters need more than one level.
    const bool mips = record->mipCount > 1;
    // After clamping, 0 is nearest, 1 linear within the nearest mip and 2 linear between mips as
    // well; a value of 5 is treated as 2.
    const int filter = std::clamp(params.filterMode, 0, 2);
    const GLint magFilter = filter == 0 ? GL_NEAREST : GL_LINEAR;
    GLint minFilter = magFilter;
    if (mips)
        minFilter = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    // Mode 1 clamps to the edge, 2 and 3 both mirror, and any other value repeats.
    const auto wrap = [](int mode) -> GLint { return mode == 1 ? GL_CLAMP_TO_EDGE : (mode == 2 || mode == 3 ? GL_MIRRORED_REPEAT : GL_REPEAT); };
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap(params.wrapU));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap(params.wrapV));
    if (dimension == 3)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap(params.wrapW));
    // Depth textures: compare against the reference (0) or read the stored depth (1); 2 leaves
    // the texture's mode as it is.
    if (GetGraphicsCaps().hasShadowSamplers && params.shadowSamplingMode == 0)
    {
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    else if (GetGraphicsCaps().hasShadowSamplers && params.shadowSamplingMode == 1)
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Large shared buffers (mode 2) when the context asks for them; else a buffer per chunk.
    if (GetGraphicsCaps().gles.dynamicVBOLargeBuffers)
        return ONDREL_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 0x100000u, 0x10000u);
    return ONDREL_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}

// ---- clears and render targets ----

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    const RenderTargetSetup& current = framebuffer.GetCurrentSetup();
    // Works while the target change is still pending, since the load actions changed here are read
    // when it is applied. A viewport of 512 by 512 at the origin of a 1024 by 1024 target does not
    // qualify, and its load actions stay as they were.
    if (GetGraphicsCaps().gles.clearDontCareAttachments && framebuffer.IsApplyPending())
    {
        const RectInt& v = framebuffer.GetRequestedViewport();
        RenderSurfaceBase* first = current.colorCount > 0 ? current.color[0] : nullptr;
        if (first != nullptr && v.x == 0 && v.y == 0 && v.width == first->width && v.height == first->height)
        {
            // The clear covers the whole target: its don't-care loads need no clear of their own.
            if ((clearFlags & kGfxClearColor) != 0)
                first->loadAction = kGfxLoadActionLoad;
            if (current.depth != nullptr && (clearFlags & kGfxClearDepth) != 0)
                current.depth->loadAction = kGfxLoadActionLoad;
        }
    }
    // Has to come after the load actions are adjusted and before the clear, which would otherwise
    // hit the previously bound target.
    framebuffer.ApplyPending();
    const RenderTargetSetup& applied = framebuffer.GetAppliedSetup();
    const bool colorTarget = applied.colorCount > 0 && !IsPlaceholderSurface(applied.color[0]);
    const bool depthTarget = !IsPlaceholderSurface(applied.depth);
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && colorTarget;
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && depthTarget;
    // Stencil is cleared just where the depth surface has it: the back buffer is taken to have
    // stencil, any other surface is judged by its graphics format.
    const bool clearStencil = (clearFlags & kGfxClearStencil) != 0 && depthTarget &&
        (applied.depth->backBuffer != 0 || GraphicsFormatHasStencilGLES(static_cast<const RenderSurfaceGLES*>(applied.depth)->graphicsFormat));
    ClearWithFullWriteMasks(m_Wrapper, &m_State, clearColor, clearDepth, clearStencil, color, stencil, depth);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    const bool immediate = (setup.flags & 0x10) != 0;
    // Rebinding the same set is dropped, which saves a framebuffer switch. Flag 0x10 skips this
    // test and also applies the change now instead of leaving it pending.
    if (!immediate && FramebufferKeyGLES(setup) == FramebufferKeyGLES(framebuffer.GetCurrentSetup()))
        return;
    CountRenderTargetChange();
    framebuffer.SetCurrentSetup(setup);
    if (immediate)
        framebuffer.ApplyPending();
    // A single sRGB surface makes the whole set count as not linear, and the back buffer is never
    // linear. Two plain colour surfaces give linear, which turns sRGB writes off even when
    // requested.
    bool linear = true;
    const bool backBuffer = setup.colorCount > 0 && setup.color[0] != nullptr && setup.color[0]->backBuffer != 0;
    for (int i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceFlagSRGB) != 0)
            linear = false;
    m_State.currentTargetIsLinear = !backBuffer && linear;
    UpdateSRGBWrite();
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const RenderTargetSetup& setup = m_Contexts->CurrentFramebuffer().GetCurrentSetup();
    // The index is checked against the colour count, capped at 8 entries; outside that the result
    // is null, so callers can probe slots freely.
    return index >= 0 && index < std::min(setup.colorCount, 8) ? setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_Contexts->CurrentFramebuffer().GetCurrentSetup().depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_Contexts->CurrentFramebuffer().GetCurrentSetup().colorCount;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    const GLContextObjectGLES handle = framebuffer.GetFramebuffer(InitRenderTargetSetup(color, depth));
    framebuffer.SetBackBufferSurfaces(color, depth, handle);
    // The base receives the records read back from the framebuffer, so it points at the same ones
    // that BeginFrame changes.
    SetBackBufferSurfaceRecords(framebuffer.GetBackBufferColor(), framebuffer.GetBackBufferDepth());
}

size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool) const
{
    // Surfaces arrive here as base pointers and are cast to RenderSurfaceGLES, so whoever
    // allocates one must reserve this full size.
    return sizeof(RenderSurfaceGLES);
}

namespace GfxDeviceGLESLocal
{
int MipCountFor(const RenderSurfaceBase& surface)
{
    if ((surface.flags & kSurfaceFlagMipmapped) == 0)
        return 1;
    // Counts halvings of the longer side down to 1. For 256 by 64 that is eight halvings and nine
    // levels; 300 also gives nine (300, 150, 75, 37, 18, 9, 4, 2, 1). A size of zero counts as 1.
    int size = std::max(std::max(surface.width, surface.height), 1);
    int count = 1;
    while (size > 1)
        size >>= 1, ++count;
    return count;
}
} // namespace GfxDeviceGLESLocal

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* base, int dimension)
{
    RenderSurfaceGLES& surface = *static_cast<RenderSurfaceGLES*>(base);
    // The argument is the texture dimension (2 to 6); anything else is a plain 2D surface.
    if (surface.dimension == 0)
        surface.dimension = dimension >= 2 && dimension <= 6 ? dimension : 2;
    // The format indexes a table, so it is clamped into range first; the second index picks the
    // linear or the sRGB column.
    const int format = std::clamp(surface.format, 0, kGLRenderTextureFormatCount - 1);
    const bool sRGB = (surface.flags & kSurfaceFlagSRGB) != 0;
    surface.mipCount = GfxDeviceGLESLocal::MipCountFor(surface);
    return CreateColorSurfaceStorage(*this, surface, kRenderTextureFormatToGraphicsFormatGLES[format][sRGB ? 1 : 0]);
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* base, int dimension)
{
    RenderSurfaceGLES& surface = *static_cast<RenderSurfaceGLES*>(base);
    // As for colour: the dimension of the texture the depth is stored in (a point light's cube
    // shadow map is 4); anything else is a plain 2D surface.
    if (surface.dimension == 0)
        surface.dimension = dimension >= 2 && dimension <= 6 ? dimension : 2;
    surface.mipCount = 1;
    // Depth format 0 has no storage; 1 is 16-bit depth, 2 depth with stencil.
    if (surface.format == 0)
    {
        surface.graphicsFormat = 0;
        surface.flags |= kSurfaceFlagNoStorage;
        return true;
    }
    return CreateDepthSurfaceStorage(*this, surface, surface.format == 1 ? 87 : 89);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* base)
{
    if (base == nullptr || m_Contexts == nullptr || m_Contexts->GetCurrent() == nullptr)
        return;
    RenderSurfaceGLES& surface = *static_cast<RenderSurfaceGLES*>(base);
    // Framebuffer objects are not shared between contexts, so the other contexts cannot drop
    // theirs while this one is current. They are told to do it later, and just the current context
    // cleans up at once.
    m_Contexts->ForEachOther([&surface](GfxContextGLES& context) { context.framebuffer->DestroySurfaceDeferred(surface); });
    // The pending list holds raw surface pointers; an entry left there would be followed by
    // RegenerateListedMips after the surface is gone.
    RemovePendingMipmapSurface(*this, &surface);
    GetCurrentFramebuffer().DestroySurfaceCurrent(surface);
    // The storage goes last (the framebuffers above no longer reference it).
    ReleaseSurfaceStorage(*this, surface);
}

void GfxDeviceGLES::RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture)
{
    if (surface != nullptr)
        AliasSurfaceStorage(*static_cast<RenderSurfaceGLES*>(surface), previousTexture);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        ReportLogMessage("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    const RenderSurfaceGLES& from = *static_cast<const RenderSurfaceGLES*>(source);
    const TextureGLES* texture = FindTextureGLES(destination->textureID);
    if (texture == nullptr || texture->name == 0 || from.buffer == 0)
    {
        ReportLogMessage("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyPending();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // No blit is needed without multisampling or where the driver resolves by itself, and none is
    // possible without framebuffer blits.
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || !caps.gles.hasFramebufferBlit)
        return;
    framebuffer.ExecutePendingDiscards();
    const GLContextObjectGLES target = framebuffer.GetFramebuffer(InitRenderTargetSetup(destination, nullptr));
    // Finds the colour slot the source occupies, so the blit reads that attachment; a source in
    // slot 2 passes 5 below.
    int index = 0;
    const RenderTargetSetup& applied = framebuffer.GetAppliedSetup();
    for (int i = 0; i < applied.colorCount; ++i)
        if (applied.color[i] == source)
            index = i;
    m_Wrapper.BlitFramebufferSameSize(framebuffer.GetBoundHandle(), 3 + index, target, destination->width, destination->height, 0);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const RenderTargetSetup& current = GetCurrentFramebuffer().GetCurrentSetup();
    // A colour surface is searched for among the colour slots, anything else is compared with the
    // depth slot.
    bool inCurrent = surface->colorSurface != 0 ? false : current.depth == surface;
    for (int i = 0; surface->colorSurface != 0 && i < current.colorCount; ++i)
        inCurrent = inCurrent || current.color[i] == surface;
    // Dropping the stored content is requested just for a surface bound now on a context that can
    // discard; otherwise it is kept. The load action covers the next bind, where the old content
    // may be left undefined or cleared instead of loaded.
    surface->storeAction = inCurrent && gles.hasDiscardFramebuffer ? kGfxStoreActionDontCare : kGfxStoreActionStore;
    surface->loadAction = gles.invalidateDontCareAttachments || gles.clearDontCareAttachments ? kGfxLoadActionDontCare : kGfxLoadActionLoad;
}

void GfxDeviceGLES::DiscardBackBufferContents(uint32_t)
{
    GetCurrentFramebuffer().DiscardBackBuffer(false);
}

void GfxDeviceGLES::SetStereoTarget(int eye)
{
    // Eye 1 selects the right buffer and any other value the left. Desktop contexts use the
    // single-buffer call, others the list form with one entry; if the entry point is not loaded,
    // nothing is sent.
    const GLenum buffer = eye == 1 ? GL_BACK_RIGHT : GL_BACK_LEFT;
    if (IsGLContextLevelDesktop(m_Wrapper.GetLevel()) && m_Wrapper.gl.glDrawBuffer != nullptr)
        m_Wrapper.gl.glDrawBuffer(buffer);
    else if (m_Wrapper.gl.glDrawBuffers != nullptr)
        m_Wrapper.gl.glDrawBuffers(1, &buffer);
}

// ---- frames ----

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    SetStateChanged();
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    // The last frame's image is not needed, so loading it can be skipped. The setup carries load
    // actions of its own, which is why both the surfaces and the setup are changed.
    framebuffer.GetBackBufferColor()->loadAction = kGfxLoadActionDontCare;
    framebuffer.GetBackBufferDepth()->loadAction = kGfxLoadActionDontCare;
    RenderTargetSetup setup = framebuffer.GetBackBufferSetup();
    setup.colorLoadAction[0] = kGfxLoadActionDontCare;
    setup.depthLoadAction = kGfxLoadActionDontCare;
    CountRenderTargetChange();
    // Sets the back buffer directly, without SetRenderTargetsImpl, so the change count and the
    // sRGB update that method does are repeated here.
    framebuffer.SetCurrentSetup(setup);
    m_State.currentTargetIsLinear = false;
    UpdateSRGBWrite();
}

void GfxDeviceGLES::EndFrame()
{
    GetCurrentFramebuffer().DiscardBackBuffer(true);
    DataBufferPoolGLES::Get().AdvanceFrame();
    // Starts each frame with this flag down, so a finish done for an upload in one frame does not
    // count for the next.
    m_FinishedBeforeUpload = false;
    SetInsideFrame(false);
    SetStateChanged();
}

void GfxDeviceGLES::PresentFrame()
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    if (GetGraphicsCaps().gles.requiresOpaqueBackBuffer)
    {
        // Forces alpha to 1 after all drawing and before presenting, leaving the colours as drawn.
        // Binding here goes around the pending mechanism, so the framebuffer is marked dirty
        // afterwards.
        framebuffer.Bind(true);
        const float opaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // An alpha-only clear leaves the colour mask all true (the next blend binding restores it).
        m_Wrapper.Clear(GL_COLOR_BUFFER_BIT, opaque, true, 0, 1.0f);
        framebuffer.MarkDirty();
    }
    const GfxDeviceDrawStats& draw = GetFrameStats().GetDrawStats();
    PresentFrameStatsGLES stats;
    stats.drawCalls = static_cast<int32_t>(draw.calls);
    stats.batches = static_cast<int32_t>(draw.dynamicBatches);
    stats.triangles = static_cast<int64_t>(draw.primitives);
    stats.vertices = static_cast<int64_t>(draw.vertices);
    stats.setPassCalls = static_cast<int32_t>(draw.setPassCalls);
    stats.renderTargetChanges = m_RenderTargetChanges;
    PresentFrameGLES(*this, stats);
}

bool GfxDeviceGLES::IsValidState()
{
    return IsGLContextValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // False means the context is lost and the device cannot go on. True means it is still there,
    // and dropping the cached state was enough to continue.
    bool lost = false;
    QueryGLContextLost(lost);
    if (lost)
        return false; // nothing can be recovered, and no GL call may reach a lost context
    InvalidateState();
    return true;
}

void GfxDeviceGLES::Flush()
{
    m_Wrapper.gl.glFlush();
}

void GfxDeviceGLES::Finish()
{
    m_Wrapper.gl.glFinish();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    // A context can be current on one thread at a time, so the previous owner must have called
    // ReleaseThreadOwnership. The wrapper is then told the handle, which InvalidateState compares
    // bindings against.
    MakeMasterContextCurrent();
    m_Wrapper.SetCurrentContext(GetCurrentGLContext());
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Flushing first submits this thread's queued commands before another thread takes the context
    // over.
    if (IsValidState())
        m_Wrapper.gl.glFlush();
    ClearCurrentContext();
}

void GfxDeviceGLES::SetActiveContext(GLContextHandle context)
{
    // The switch comes first, since every step after it acts on the new context. The cache is
    // invalidated next, because framebuffer and vertex array names from the old context do not
    // apply here.
    GfxContextGLES& record = m_Contexts->MakeCurrent(m_Wrapper, context);
    FramebufferGLES& framebuffer = *record.framebuffer;
    const GLContextObjectGLES vertexArray = m_Contexts->CurrentVertexArray();
    m_State.Invalidate(framebuffer.GetBoundHandle().context == record.handle ? framebuffer.GetBoundHandle().name : 0, vertexArray.name);
    m_RequestedRaster = nullptr;
    // Must follow the invalidation: it binds through m_State, which would otherwise compare with
    // bindings of the previous context.
    RegenerateListedMips();
    SetBackBufferSurfaceRecords(framebuffer.GetBackBufferColor(), framebuffer.GetBackBufferDepth());
    framebuffer.OnContextActivated();
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (caps.formatUsage[48] & 16) != 0 ? 2 : GetDefaultRTFormat();
}

// ---- mip regeneration ----

void GfxDeviceGLES::RegenerateListedMips()
{
    // Rebuilds the mip chains of the listed surfaces. Those without a GL texture are skipped, and
    // they leave the list with the rest.
    for (RenderSurfaceGLES* surface : m_MipRegeneration)
    {
        const TextureGLES* texture = FindTextureGLES(surface->textureID);
        if (texture == nullptr || texture->name == 0)
            continue;
        // Mip generation works on the texture bound to its target, so each one is bound to unit 0
        // first, through m_State to keep the cache correct.
        m_State.BindTexture(texture->name, texture->target, 0, -1);
        m_Wrapper.gl.glGenerateMipmap(texture->target);
    }
    ClearPendingMipmapSurfaces(m_MipRegeneration);
}
