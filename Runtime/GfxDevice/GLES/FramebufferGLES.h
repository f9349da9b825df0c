// Framebuffer objects of the OpenGL ES device, per native GL context: render-target setups map to
// cached framebuffer objects (which belong to the context that made them), the target asked for
// is bound lazily at the next GL operation that needs it, with its viewport and scissor, and
// don't-care loads and discarded stores become invalidations or clears. The context map follows
// the current native context. Used by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class GfxDeviceGLES;

/// Flags of a render surface that the OpenGL ES device reads.
enum RenderSurfaceFlagsGLES : uint32_t
{
    kSurfaceFlagMipmapped = 0x2,
    kSurfaceFlagSRGB = 0x4,
    kSurfaceFlagNoStorage = 0x40, // a placeholder: nothing to render into
    kSurfaceFlagAutoMips = 0x80,  // with kSurfaceFlagMipmapped: mips regenerated after rendering
    kSurfaceFlagMultiview = 0x200,
    kSurfaceFlagMultisampledTexture = 0x4000,
};

/// The OpenGL ES render-surface record (the common head, then what GL needs). Allocated zeroed by
/// the device base: a dimension of 0 is 2D, a mip count of 0 is one mip.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    int32_t dimension;     // 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    int32_t mipCount;
    int32_t graphicsFormat; // 0 for none
    GLuint buffer;         // colour or depth renderbuffer (0 when the surface is a texture)
    GLuint stencilBuffer;  // separate stencil renderbuffer
    std::atomic<int32_t>* storageReferences; // the users of the storage, shared by aliases (null before storage)
};

inline bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceFlagNoStorage) != 0;
}
/// Whether a graphics format has a stencil part.
bool GraphicsFormatHasStencilGLES(int graphicsFormat);
/// Whether a graphics format is a depth (or depth-stencil) format.
bool GraphicsFormatIsDepthGLES(int graphicsFormat);

/// The identity of a setup's framebuffer object.
struct FramebufferKeyGLES
{
    int colorCount = 0;
    std::array<uint32_t, 8> colorTexture = {};
    std::array<GLuint, 8> colorBuffer = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    GLuint depthBuffer = 0;
    GLuint stencilBuffer = 0;
    int mipLevel = 0;
    int slice = 0;
    int face = -1;

    explicit FramebufferKeyGLES(const RenderTargetSetup& setup);
    FramebufferKeyGLES() = default;
    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const;
    /// Whether one of the key's attachments is the surface's texture or renderbuffer.
    bool Uses(const RenderSurfaceGLES& surface) const;
};

/// A setup of one colour surface (none when null) and a depth surface: mip 0, face -1, slice 0.
RenderTargetSetup InitRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

struct GfxContextGLES;

class FramebufferGLES
{
public:
    FramebufferGLES(GfxDeviceGLES& device, GLWrapperGLES& wrapper, GfxContextGLES& owner);
    ~FramebufferGLES();
    FramebufferGLES(const FramebufferGLES&) = delete;
    FramebufferGLES& operator=(const FramebufferGLES&) = delete;

    /// The setup's framebuffer, made (and cached) on first use in this context.
    GLContextObjectGLES GetFramebuffer(const RenderTargetSetup& setup);
    /// Makes the setup the current target (bound at the next ApplyPending).
    void SetCurrentSetup(const RenderTargetSetup& setup);
    /// Binds the current setup (false) or the back buffer (true) with viewport and scissor.
    void Bind(bool backBuffer);
    /// Binds what is pending and performs its don't-care loads; nothing when nothing is pending.
    void ApplyPending();
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    /// Everything is applied again at the next ApplyPending (the bound framebuffer is re-read).
    void MarkDirty();
    void Invalidate(const bool colors[8], bool depth);
    /// Invalidates the bound framebuffer's buffers; with `onlyBackBuffer` only when it is the
    /// back buffer's.
    void DiscardBackBuffer(bool onlyBackBuffer);

    /// The display's own framebuffer object as the cached one of the setup (the display deletes it).
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLuint name, GLContextHandle context);
    /// A display surface goes away: the setups forget it and the targets fall back; framebuffers
    /// made here for it are deleted, the display's own only forgotten.
    void ForgetDisplaySurface(const RenderSurfaceGLES& surface);
    /// Copies the surfaces into the built-in back-buffer records; `handle` becomes the back buffer.
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, GLContextObjectGLES handle);
    /// At a context switch: the back-buffer load and store actions reset, pending application,
    /// the bound framebuffer re-read, the fallback, queued deletions; the back buffer current.
    void OnContextActivated();

    /// Destroying a surface, in the current context: its framebuffers are deleted, the targets
    /// fall back; in another context: removed from the setups, deletions queued.
    void DestroySurfaceCurrent(RenderSurfaceGLES& surface);
    void DestroySurfaceDeferred(RenderSurfaceGLES& surface);
    /// Discards (store action 3) of the current setup are executed.
    void ExecutePendingDiscards();

    const RenderTargetSetup& GetCurrentSetup() const { return m_Current; }
    const RenderTargetSetup& GetAppliedSetup() const { return m_Applied; }
    const RenderTargetSetup& GetBackBufferSetup() const { return m_BackBufferSetup; }
    RenderSurfaceGLES* GetBackBufferColor() { return &m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepth() { return &m_BackBufferDepth; }
    GLContextObjectGLES GetBoundHandle() const { return m_Bound; }
    GLContextObjectGLES GetBackBufferHandle() const { return m_BackBufferHandle; }
    bool IsApplyPending() const { return m_ApplyPending; }
    bool IsBackBufferBound() const { return m_Bound == m_BackBufferHandle; }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    size_t GetQueuedDeletionCount() const { return m_QueuedTextures.size() + m_QueuedBuffers.size(); }
    /// Forget the applied rectangles (the next application sets them again).
    void ForgetAppliedRectangles();

private:
    /// The current and applied setups stop naming the surface (and are applied again).
    void ForgetInSetups(const RenderSurfaceGLES& surface);
    void ApplyViewportAndScissor();
    void AttachTexture(GLenum attachment, const RenderSurfaceGLES& surface, const struct TextureGLES& texture,
        const RenderTargetSetup& setup, bool& multiview);
    void DeleteFramebuffersWhere(bool (*match)(const FramebufferKeyGLES&, const void*), const void* context, bool skipDefault);
    void RunQueuedDeletions();
    void Fallback();
    static bool SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase* surface);

    GfxDeviceGLES& m_Device;
    GLWrapperGLES& m_Wrapper;
    std::map<FramebufferKeyGLES, GLContextObjectGLES> m_Cache;
    RenderTargetSetup m_BackBufferSetup;
    RenderTargetSetup m_Applied;
    RenderTargetSetup m_Current;
    GLContextObjectGLES m_Bound;
    RectInt m_AppliedViewport{-1, -1, -1, -1};
    RectInt m_AppliedScissor{-1, -1, -1, -1};
    bool m_AppliedValid = false;
    GLContextObjectGLES m_CurrentHandle;
    RectInt m_RequestedViewport{};
    RectInt m_RequestedScissor{};
    bool m_CurrentValid = false;
    bool m_ApplyPending = true;
    GLContextObjectGLES m_BackBufferHandle;
    RenderSurfaceGLES m_BackBufferColor{};
    RenderSurfaceGLES m_BackBufferDepth{};
    std::vector<uint32_t> m_QueuedTextures;
    std::vector<GLuint> m_QueuedBuffers;
    std::vector<GLContextObjectGLES> m_DisplayFramebuffers; // registered by the display, never deleted here
};

/// One native GL context the device has rendered with.
struct GfxContextGLES
{
    GLContextHandle handle = kGLContextNone;
    GLWrapperGLES* wrapper = nullptr;
    std::unique_ptr<FramebufferGLES> framebuffer;
    GLContextObjectGLES vertexArray;
};

class GfxContextMapGLES
{
public:
    /// The marker that stands for the context current on the calling thread.
    static constexpr GLContextHandle kMasterContextMarker = 1;

    explicit GfxContextMapGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~GfxContextMapGLES();

    /// Switches to the context's record, made the first time the context is seen (the first
    /// record ever made is the master's). The marker returns to the master when one exists.
    GfxContextGLES& MakeCurrent(GLWrapperGLES& wrapper, GLContextHandle handle);
    FramebufferGLES& CurrentFramebuffer() { return *m_Current->framebuffer; }
    GfxContextGLES* GetCurrent() { return m_Current; }
    GfxContextGLES* GetMaster() { return m_Master; }
    /// The current context's vertex array (made again when GL no longer knows it).
    GLContextObjectGLES CurrentVertexArray();
    /// Every record but the current one.
    template <typename F>
    void ForEachOther(F&& function)
    {
        for (auto& entry : m_Contexts)
            if (entry.second.get() != m_Current)
                function(*entry.second);
    }
    size_t GetContextCount() const { return m_Contexts.size(); }

private:
    GfxDeviceGLES& m_Device;
    std::map<GLContextHandle, std::unique_ptr<GfxContextGLES>> m_Contexts;
    GLContextHandle m_CurrentHandle = kGLContextNone;
    GfxContextGLES* m_Current = nullptr;
    GLContextHandle m_MasterHandle = kGLContextNone;
    GfxContextGLES* m_Master = nullptr;
};
