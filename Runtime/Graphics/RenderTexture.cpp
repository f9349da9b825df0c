/*
 * Keeps a render texture's descriptor, turns it into device surfaces on demand and binds those
 * surfaces as render targets. AfterLoad repairs the descriptor and links the object into a global
 * registry; Create checks it against the device's capabilities, decides which surface carries
 * which texture identifier and records the surfaces' owner. SetActive and SetActiveMRT meet in
 * BindTargets, which uses that owner table to resolve multisampled targets before they are
 * unbound. The setters refuse layout changes while surfaces exist, so Release has to come first.
 * The registry, memory total and resolve count are plain shared state without a lock.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Format.h"

namespace RenderTextureDetail
{
// Indexed by colour format, so the order has to follow the format numbers. A format added without
// an entry here would read as 0 bytes and drop out of the memory estimate.
constexpr int kColorBytesPerPixel[RenderTexture::kFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4};
// Indexed by depth format: 0 is no depth buffer, 1 takes two bytes per pixel (the 16-bit buffer
// Create falls back to), 2 takes four.
constexpr int kDepthBytesPerPixel[3] = {0, 2, 4};
// The after-load mode of an object made from code.
constexpr int kAfterLoadCreated = 4;

// Colour surface flags.
constexpr uint32_t kColorMipMaps = 0x2;
constexpr uint32_t kColorSRGB = 0x4;
constexpr uint32_t kColorRandomWrite = 0x10;
constexpr uint32_t kColorAutoMips = 0x80;
// Flags both kinds of surface share.
constexpr uint32_t kSurfaceNoTexture = 0x40;
// Set on both surfaces, and just when the descriptor asks for dynamic scaling and the device has
// it.
constexpr uint32_t kSurfaceDynamicScale = 0x100;
constexpr uint32_t kSurfaceVRUsage = 0x200;
// The colour surface takes this from m_StereoFlag1 alone; the depth surface takes it from
// m_StereoFlag2 and needs a VR usage as well.
constexpr uint32_t kSurfaceStereo = 0x400;
constexpr uint32_t kSurfaceMemoryless = 0x2000;
constexpr uint32_t kSurfaceBindMS = 0x4000;
// The inverse of the descriptor's kRTDescRenderedUpsideDown bit: set when that bit is clear.
constexpr uint32_t kSurfaceNotFlipped = 0x8000;
// Depth surface flags.
constexpr uint32_t kDepthShadowMap = 0x8;
constexpr uint32_t kDepthFromFlag40 = 0x20;
// Marks a depth surface made for depth format 0. Create requests a depth surface object even then,
// so a created texture has both a colour and a depth surface.
constexpr uint32_t kDepthNone = 0x1000;

// Creation-flag bits the class reads beyond the descriptor's named ones.
constexpr uint32_t kFlagNoAniso = 0x8;
// Read in two places that must agree: Create makes no single-sample copy when it is set, and
// BindTargets does not resolve on unbinding.
constexpr uint32_t kFlagNoAutoResolve = 0x100;
// Lets a multisampled depth or shadow-map texture keep its main identifier on the depth surface
// although bindMS is off.
constexpr uint32_t kFlagKeepDepthTexture = 0x200;
// Requests the secondary identifier for depth regardless of dimension, sample count and depth
// format; for a multisampled texture it also turns on kSurfaceBindMS.
constexpr uint32_t kFlagSampleableDepth = 0x800;

// Both pointers are borrowed. An entry must be removed before its surface is destroyed, otherwise
// a later lookup could return a texture for a stale address.
struct SurfaceOwner
{
    const RenderSurfaceBase* surface;
    RenderTexture* texture;
};

// Every render texture woken from load or code, and which texture owns each created surface.
struct RenderTextureRegistry
{
    dynamic_array<RenderTexture*> textures{kMemRenderer};
    dynamic_array<SurfaceOwner> surfaces{kMemRenderer};
};

// Allocated on first use and not deleted, so textures that unlink late in shutdown still find
// valid lists. It also does not depend on the initialisation order of other globals.
RenderTextureRegistry& Registry()
{
    static RenderTextureRegistry* registry = ONDREL_NEW(RenderTextureRegistry, kMemRenderer)();
    return *registry;
}

bool g_ListCreated = false;
// Sum of the m_MemoryEstimate values of textures with surfaces. Create adds an estimate,
// DestroySurfaces and ForgetSurfaces take the same stored number away.
int64_t g_TotalMemory = 0;
// Live single-sample copies of multisampled textures: without any, binding never resolves.
int32_t g_ResolveSurfaceCount = 0;
// Counts reload requests. It is atomic, unlike its neighbours, so it can be read from other
// threads.
std::atomic<uint32_t> g_TextureReloadGeneration{0};

bool IsPowerOfTwo(int value)
{
    // A power of two has a single set bit, which subtracting 1 clears: 256 & 255 is 0, while 300 &
    // 299 is 296. The test for value > 0 keeps 0 out, which would pass the bit test.
    return value > 0 && (value & (value - 1)) == 0;
}

void AddSurfaceOwner(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    // A null surface is not stored, so removing a null surface later simply finds no entry.
    if (surface != nullptr)
        Registry().surfaces.push_back(SurfaceOwner{surface, texture});
}

void RemoveSurfaceOwner(const RenderSurfaceBase* surface)
{
    dynamic_array<SurfaceOwner>& surfaces = Registry().surfaces;
    for (SurfaceOwner* it = surfaces.begin(); it != surfaces.end(); ++it)
        if (it->surface == surface)
        {
            // The last entry moves into the gap. Lookups compare pointers and do not rely on
            // order, and the immediate return avoids walking on with a changed array.
            surfaces.erase_swap_back(it);
            return;
        }
}

// Whether the device itself resolves a multisampled surface when it is sampled. Array textures
// depend on the multiview capability, other dimensions on the general one. If true, Create needs
// no separate single-sample copy.
bool DeviceResolvesImplicitly(const GraphicsCaps& caps, int dimension)
{
    return dimension == kTexDim2DArray ? caps.hasMultiviewMultiSample : caps.hasMultiSampleAutoResolve;
}

// A surface the device made but could not back with storage counts as not made (a placeholder
// asked for without storage carries that bit from the start).
bool SurfaceUsable(const RenderSurfaceBase* surface, uint32_t requestedFlags)
{
    // Removing the requested bits leaves those the device added by itself, so the failure bit
    // counts only when the caller did not pass it in.
    return surface != nullptr && ((surface->flags & ~requestedFlags) & kSurfaceCreateFailed) == 0;
}

// The initialiser does the work: it registers the factory and object size for this class during
// static initialisation, before Object::Produce can be asked for a render texture. The value
// itself just gives the call a place to run.
const bool kRenderTextureAttached = AttachClassImplementation(ClassType::RenderTexture,
    ClassImplementation{&RenderTexture::Produce, static_cast<int32_t>(sizeof(RenderTexture)), nullptr, nullptr, nullptr});
} // namespace RenderTextureDetail

// Reserves a second texture identifier next to the base class's m_TexID. It is used when depth can
// be sampled alongside colour. The defaults describe a 256 x 256 target with a four-byte depth
// buffer and clamped edges; no surface is made yet.
RenderTexture::RenderTexture(MemLabelId label) : Texture(label), m_SecondaryTexID(CreateTextureIDFromDevice())
{
    m_Desc.width = 256;
    m_Desc.height = 256;
    m_Desc.depthFormat = 2;
    m_Desc.flags = kRTDescGenerateMips | kRTDescRenderedUpsideDown;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
}

// Returns just the secondary identifier. The surfaces are released earlier, in
// CleanupOnMainThread. The device may already be gone during shutdown, hence the unchecked getter
// and the null test.
RenderTexture::~RenderTexture()
{
    if (m_SecondaryTexID.m_ID != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
}

const TypeRecord* RenderTexture::GetType() const
{
    return &ClassType::RenderTexture;
}

Object* RenderTexture::Produce(MemLabelId label, ObjectCreationMode)
{
    // Allocated with 16-byte alignment, so subclasses or callers that construct the object another
    // way have to keep that alignment.
    return ONDREL_NEW_ALIGNED(RenderTexture, label, 16)(label);
}

// Builds a render texture the way loading would: produce, reset to defaults, then AfterLoad, which
// links it into the registry. Returns null if the object cannot be produced. The result has no
// surfaces until Create runs, so size and format can still be set.
RenderTexture* RenderTexture::CreateFromCode(uint32_t hideFlags)
{
    Object* object = Object::Produce(&ClassType::RenderTexture, &ClassType::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    // Set before AfterLoad, so the flags are in place when the base class and this class finish
    // the object.
    texture->SetHideFlags(hideFlags);
    texture->AfterLoad(RenderTextureDetail::kAfterLoadCreated);
    return texture;
}

// Puts the texture at the front of the registry. A texture that is already linked is taken out
// first, so calling AfterLoad twice does not leave a duplicate behind.
void RenderTexture::Link()
{
    dynamic_array<RenderTexture*>& list = RenderTextureDetail::Registry().textures;
    if (m_Linked)
        list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    m_Linked = true;
}

// Does nothing for a texture that was never linked, which covers objects destroyed before
// AfterLoad ran.
void RenderTexture::Unlink()
{
    if (!m_Linked)
        return;
    dynamic_array<RenderTexture*>& list = RenderTextureDetail::Registry().textures;
    RenderTexture** at = std::find(list.begin(), list.end(), this);
    if (at != list.end())
        list.erase(at);
    m_Linked = false;
}

// Brings a loaded or freshly made descriptor into range before anything uses it. Sizes of 0 or
// less become 1, and a sample count of 0 becomes 1 while 64 becomes 32. Format and dimension are
// not checked here; Create does that.
void RenderTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.antiAliasing = std::clamp(m_Desc.antiAliasing, 1, 32);
    // Depth formats get no mip chain and clamp at the edges, whatever was stored.
    if (IsDepthFormat())
    {
        m_Desc.flags &= ~static_cast<uint32_t>(kRTDescMipMap);
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    }
    // Cube faces are square, so the width wins: a stored 512 x 256 cube becomes 512 x 512.
    if (m_Desc.dimension == kTexDimCUBE)
        m_Desc.height = m_Desc.width;
    Link();
    // Has to follow the corrections above, since texel size and mip count come from the final
    // width, height and mip flag.
    UpdateTexelSize(GetMipMap());
}

// Ends the texture's use of the device and of global lists. Surfaces go first, then the camera's
// reference, the registry entry and the identifier lookup, so nothing global points at the object
// when the base class takes over.
void RenderTexture::CleanupOnMainThread()
{
    Release();
    // The camera being rendered must not keep a target that is going away.
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        if (camera->GetCurrentTargetTexture() == this)
            camera->SetCurrentTargetTexture(nullptr);
    Unlink();
    if (m_SecondaryTexID.m_ID != 0)
        UnregisterTextureID(m_SecondaryTexID);
    Super::CleanupOnMainThread();
}

// The single-sample estimate times the descriptor's sample count: at four samples, the figure for
// one sample is counted four times.
size_t RenderTexture::GetRuntimeMemorySize() const
{
    const int64_t estimate = EstimateMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, m_Desc.colorFormat, m_Desc.depthFormat,
        m_Desc.dimension, GetMipMap());
    return static_cast<size_t>(estimate * std::max(m_Desc.antiAliasing, 1));
}

// Estimates bytes for one sample per pixel. For 256 x 256 with colour format 0 (4 bytes), depth
// format 2 (4 bytes) and mips: colour is 262144, mips add 87381, depth adds 262144, together
// 611669. Formats outside the tables count as 0 bytes instead of reading past them.
int64_t RenderTexture::EstimateMemorySize(int width, int height, int slices, int colorFormat, int depthFormat, int dimension, bool mipMaps)
{
    using namespace RenderTextureDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    int bytes = colorFormat >= 0 && colorFormat < kFormatCount ? kColorBytesPerPixel[colorFormat] : 0;
    // Formats 1 and 3 keep their data in the depth surface when the device has native depth or
    // shadow textures, so no colour storage is counted.
    if ((colorFormat == 1 && caps.hasNativeDepthTexture) || (colorFormat == 3 && caps.hasNativeShadowMaps))
        bytes = 0;
    // Widened before the multiplication, because 65536 x 65536 would overflow a 32-bit int.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    int64_t size = bytes * pixels;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        size *= slices;
    else if (dimension == kTexDimCUBE)
        size *= 6;
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (mipMaps && caps.hasRenderTextureMipMaps)
        size += size / 3;
    const int depthBytes = depthFormat >= 0 && depthFormat <= 2 ? kDepthBytesPerPixel[depthFormat] : 0;
    return size + depthBytes * pixels;
}

// Number of separate 2D images. A cube array returns volumeDepth unchanged, so that field counts
// faces there and is not multiplied by 6; EstimateMemorySize treats it the same way.
int RenderTexture::GetImageCount() const
{
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray:
            return m_Desc.volumeDepth;
        case kTexDimCUBE:
            return 6;
        default:
            return 1;
    }
}

// Derives the texel size and mip count from the descriptor. The mip count is first set to 1, so
// turning mips off also takes effect. A zero width or height returns before the division and
// leaves the old texel size.
void RenderTexture::UpdateTexelSize(bool mipMaps)
{
    SetMipCount(1);
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    SetTexelSize(Vector2f(1.0f / static_cast<float>(m_Desc.width), 1.0f / static_cast<float>(m_Desc.height)));
    if (mipMaps)
    {
        int levels = 1;
        // Counts halvings of the longer side down to 1: 300 x 100 goes 300, 150, 75, 37, 18, 9, 4,
        // 2, 1, which is 9 levels.
        for (int size = std::max(m_Desc.width, m_Desc.height); size > 1; size >>= 1)
            ++levels;
        SetMipCount(levels);
    }
}

// Pushes filter, wrap and anisotropy to the device. Create calls it after deciding
// m_SampleableDepth, because that decides whether anisotropy is dropped and whether the secondary
// identifier needs the same settings.
void RenderTexture::ApplySettings()
{
    if (IsDepthFormat() || m_SampleableDepth || (m_Desc.flags & RenderTextureDetail::kFlagNoAniso) != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.ClampFilterForRenderFormat(m_Desc.colorFormat);
    const bool nonPowerOfTwo = !RenderTextureDetail::IsPowerOfTwo(m_Desc.width) || !RenderTextureDetail::IsPowerOfTwo(m_Desc.height);
    ApplySettingsTo(m_TexID, nonPowerOfTwo);
    if (m_SampleableDepth)
        ApplySettingsTo(m_SecondaryTexID, nonPowerOfTwo);
}

// The descriptor's sRGB bit alone is not enough: the active colour space must be 1, and the format
// must differ from the device's default HDR format. Without a device that last test is skipped.
bool RenderTexture::UsesSRGBReadWrite() const
{
    if ((m_Desc.flags & kRTDescSRGB) == 0 || GetActiveColorSpace() != 1)
        return false;
    GfxDevice* device = GetUncheckedGfxDevice();
    return device == nullptr || m_Desc.colorFormat != device->GetDefaultHDRRTFormat();
}

int RenderTexture::GetScaledWidth() const
{
    return m_Desc.width;
}

int RenderTexture::GetScaledHeight() const
{
    return m_Desc.height;
}

// Makes the device surfaces from the descriptor; returns true at once if they exist. It validates,
// corrects the descriptor, picks sample count and identifiers, then creates colour, optional
// resolve and depth surfaces. Corrections are written to m_Desc and stay there: a shrunken size,
// cleared memoryless bits or an added depth buffer. On failure an error is logged and no surface
// remains.
bool RenderTexture::Create()
{
    using namespace RenderTextureDetail;
    if (IsCreated())
        return true;
    GfxDevice* device = GetGfxDevice();
    const int id = GetInstanceID();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderTextureDescriptor& d = m_Desc;

    if (d.width < 1 || d.height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (d.dimension == kTexDimCUBE && (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height) || d.width != d.height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    // The size check: the device's largest render target, 0 for no stated limit.
    const auto sizeSupported = [&]() { return caps.maxRenderTextureSize <= 0 || (d.width <= caps.maxRenderTextureSize && d.height <= caps.maxRenderTextureSize); };
    if (!sizeSupported())
    {
        // Only power-of-two sizes are shrunk, since they halve exactly; other oversized requests
        // fail.
        if (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The loop below does not go under 4, so with a smaller limit it would run forever.
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTextureSize), id);
            return false;
        }
        // Halves both sides until they fit, keeping the aspect ratio while neither side reaches 4.
        // With a limit of 4096, 8192 x 2048 becomes 4096 x 1024, but 8192 x 4 becomes 4096 x 4.
        while (!sizeSupported())
        {
            d.width = std::max(d.width / 2, 4);
            d.height = std::max(d.height / 2, 4);
        }
    }
    // Stored descriptions are not checked while loading: an unknown format or dimension stops here.
    if (d.colorFormat < 0 || d.colorFormat >= kFormatCount || !caps.supportsRenderTextureFormat[d.colorFormat])
    {
        // This exit also protects the later table lookups that use the colour format as an index.
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported - %d.", d.colorFormat), id);
        return false;
    }
    // Per-format random-write support is consulted only if the device reports random-write slots
    // at all.
    if (caps.maxRandomWrites > 0 && (d.flags & kRTDescRandomWrite) != 0 && !caps.supportsRandomWriteOnRenderTextureFormat[d.colorFormat])
    {
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported for random writes - %d.", d.colorFormat), id);
        return false;
    }
    const bool nonPowerOfTwo = !IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height);
    // Support has three grades here: 0 refuses such sizes, 1 accepts them without mips (see the
    // mip decision below), 2 and above accepts them with mips.
    if (nonPowerOfTwo && caps.npotRenderTextureSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    switch (d.dimension)
    {
        case kTexDim2D:
            break;
        case kTexDimCUBE:
            if (!caps.hasRenderToCubemap || (IsDepthFormat() && !caps.hasRenderDepthToCubemap))
            {
                ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
                return false;
            }
            break;
        case kTexDimCubeArray:
            if (!caps.hasCubemapArrayTextures)
            {
                ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", id);
                return false;
            }
            break;
        case kTexDim2DArray:
            if (!caps.has3DAndArrayTextures)
            {
                ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", id);
                return false;
            }
            break;
        case kTexDim3D:
            // A volume needs 3D texture support and a way to be written: either rendering into its
            // layers or random writes from shaders.
            if (!caps.has3DTextures || (!caps.hasRenderTo3D && (d.flags & kRTDescRandomWrite) == 0))
            {
                ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
                return false;
            }
            break;
        default:
            ErrorStringObject(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", d.dimension), id);
            return false;
    }
    // Must come before the sample-count choice, which indexes depthSampleCounts with this value.
    if (d.depthFormat < 0 || d.depthFormat > 2)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", id);
        return false;
    }

    // Memoryless corrections.
    if ((d.flags & kRTDescRandomWrite) != 0 && (d.memoryless & 1) != 0)
    {
        WarningStringObject("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding RenderTextureMemoryles.Color.", id);
        d.memoryless &= ~1u;
    }
    // Bit 1 survives only with one sample, and bit 4 below only with at least two, so after these
    // lines the two are not both set.
    if ((d.memoryless & 1) != 0 && d.antiAliasing > 1)
        d.memoryless &= ~1u;
    if ((d.memoryless & 4) != 0 && (d.antiAliasing < 2 || !caps.supportsMemorylessMSAA))
        d.memoryless &= ~4u;

    // True when the texture's content lives in the depth surface: format 3 with native shadow maps
    // or format 1 with native depth textures. It decides which surface receives the main
    // identifier and whether a depth buffer is mandatory.
    const bool depthColor = (d.colorFormat == 3 && caps.hasNativeShadowMaps) || (d.colorFormat == 1 && caps.hasNativeDepthTexture);
    if (depthColor && d.depthFormat == 0)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.", id);
        d.depthFormat = 1;
    }

    // What the surface will really have, as opposed to what the descriptor asks for. The flag in
    // m_Desc stays as requested; this local value is narrowed by dimension, size and, further
    // down, multisampling.
    bool mipMaps = (d.flags & kRTDescMipMap) != 0 && caps.hasRenderTextureMipMaps;
    if (d.dimension == kTexDim3D && caps.excludesMipsOn3DRenderTextures)
        mipMaps = false;
    if (nonPowerOfTwo && caps.npotRenderTextureSupport < 2)
        mipMaps = false;

    // Default formats are resolved into a local, so the descriptor keeps the symbolic value.
    int format = d.colorFormat;
    if (format == kRTFormatDefaultHDR)
        format = device->GetDefaultHDRRTFormat();
    else if (format == kRTFormatDefault)
        format = device->GetDefaultRTFormat();

    // Samples: with a depth buffer the count steps down to one both masks allow.
    int samples = std::clamp(d.antiAliasing, 1, 32);
    if (d.depthFormat != 0)
    {
        // Multisampling is limited to 2D textures and, where the device can do it, 2D arrays;
        // cubes and volumes with a depth buffer drop to one sample.
        const bool msaaDimension = d.dimension == kTexDim2D || (d.dimension == kTexDim2DArray && caps.hasMultiSample2DArray);
        if (!caps.hasMultiSample || !msaaDimension || samples < 2)
            samples = 1;
        else
        {
            const int table = UsesSRGBReadWrite() ? 1 : 0;
            // Bit n of a mask stands for n samples. Colour and depth must share the count, so the
            // masks are combined.
            const uint64_t mask = caps.renderTextureSampleCounts[table][format >= 0 && format < kFormatCount ? format : 0] &
                                  caps.depthSampleCounts[d.depthFormat];
            // Asking for 8 when bits 1, 2 and 4 are set steps 8, 7, 6, 5 and stops at 4. The
            // 64-bit constant is needed because a count of 32 would shift a 32-bit value out of
            // range.
            while (samples > 1 && (mask & (uint64_t{1} << samples)) == 0)
                --samples;
        }
    }
    const bool multisampled = samples > 1;
    if (multisampled)
        mipMaps = false;
    // True when shaders read the multisampled surface itself, either as a multisample texture or
    // because the device resolves on its own. The main identifier then goes to that surface and
    // not to a resolved copy.
    const bool directSampling = multisampled && (d.bindMS != 0 || DeviceResolvesImplicitly(caps, d.dimension));

    // Which surface carries which identifier.
    TextureID colorID;
    // Shaders sample through m_TexID, so it goes to whichever surface holds the readable result:
    // depth for depth textures, the resolved copy for ordinary multisampling, otherwise colour.
    // Identifiers left empty give the device nothing to expose as a texture.
    TextureID resolveID;
    TextureID depthID;
    m_SampleableDepth = false;
    if (depthColor)
    {
        if (!(multisampled && d.bindMS == 0 && (d.flags & kFlagKeepDepthTexture) == 0))
            depthID = m_TexID;
    }
    else
    {
        if (multisampled && !directSampling)
            resolveID = m_TexID;
        else
            colorID = m_TexID;
        // Depth can be exposed next to colour for single-sampled 2D textures and 2D arrays, and
        // for multisampled arrays when they are sampled directly and used for VR.
        const bool sampleableKind = (d.dimension == kTexDim2D && !multisampled) ||
                                    (d.dimension == kTexDim2DArray && (!multisampled || (directSampling && d.vrUsage != 0)));
        if ((d.depthFormat != 0 && caps.hasNativeDepthTexture && sampleableKind) || (d.flags & kFlagSampleableDepth) != 0)
        {
            depthID = m_SecondaryTexID;
            m_SampleableDepth = true;
        }
    }

    const bool dynamicScale = (d.flags & kRTDescDynamicScale) != 0 && caps.hasDynamicResolution;
    uint32_t colorFlags = 0;
    // Uses the narrowed value, so a texture whose mips were dropped above gets a surface without
    // them.
    if (mipMaps)
        colorFlags |= kColorMipMaps;
    if ((d.flags & kRTDescGenerateMips) != 0)
        colorFlags |= kColorAutoMips;
    if (UsesSRGBReadWrite())
        colorFlags |= kColorSRGB;
    if ((d.flags & kRTDescRandomWrite) != 0)
        colorFlags |= kColorRandomWrite;
    if ((d.flags & kRTDescRenderedUpsideDown) == 0)
        colorFlags |= kSurfaceNotFlipped;
    // Bits 1 and 4 both make the colour storage memoryless; bit 2 does so for depth further down.
    if ((d.memoryless & 5) != 0)
        colorFlags |= kSurfaceMemoryless;
    if (dynamicScale)
        colorFlags |= kSurfaceDynamicScale;
    if (depthColor || (!multisampled && colorID.m_ID == 0))
        colorFlags |= kSurfaceNoTexture;
    if (m_StereoFlag1)
        colorFlags |= kSurfaceStereo;
    if (d.vrUsage != 0)
        colorFlags |= kSurfaceVRUsage;
    if (d.bindMS != 0)
        colorFlags |= kSurfaceBindMS;

    // The backend's argument of a colour surface is its dimension: a cube texture's faces, an
    // array's slices and a volume's layers are surfaces of their own kind on the device.
    m_ColorSurface = device->CreateRenderColorSurface(colorID, d.width, d.height, samples, d.volumeDepth, format, d.dimension, colorFlags);
    // A single-sample copy is needed when neither the device nor the shader handles the samples
    // and automatic resolving is not switched off. It shares the colour surface's size, format and
    // flags.
    if (multisampled && !directSampling && d.bindMS == 0 && (d.flags & kFlagNoAutoResolve) == 0)
    {
        m_ResolveSurface = device->CreateRenderColorSurface(resolveID, d.width, d.height, 1, d.volumeDepth, format, d.dimension, colorFlags);
        // Counted only when the surface exists, so that DestroySurfaces and ForgetSurfaces, which
        // test the same pointer, bring the count back to zero.
        if (m_ResolveSurface != nullptr)
            ++RenderTextureDetail::g_ResolveSurfaceCount;
    }

    uint32_t depthFlags = 0;
    if (d.colorFormat == 3)
    {
        depthFlags |= kDepthShadowMap;
        d.shadowSamplingMode = 0;
    }
    if ((d.flags & kRTDescCreationFlag40) != 0)
        depthFlags |= kDepthFromFlag40;
    if ((d.flags & kRTDescRenderedUpsideDown) == 0)
        depthFlags |= kSurfaceNotFlipped;
    if ((d.memoryless & 2) != 0)
        depthFlags |= kSurfaceMemoryless;
    if (dynamicScale)
        depthFlags |= kSurfaceDynamicScale;
    if (d.depthFormat == 0)
    {
        depthFlags |= kDepthNone;
        // With format 0 there is no depth data, but an identifier may still have been assigned
        // through kFlagSampleableDepth; the no-texture flag is left off in that case.
        if (depthID.m_ID == 0)
            depthFlags |= kSurfaceNoTexture;
    }
    if (d.vrUsage != 0)
    {
        depthFlags |= kSurfaceVRUsage;
        if (m_StereoFlag2)
            depthFlags |= kSurfaceStereo;
    }
    m_MultisampleBound = false;
    if (d.bindMS != 0 || (multisampled && (d.flags & kFlagSampleableDepth) != 0))
    {
        depthFlags |= kSurfaceBindMS;
        m_MultisampleBound = true;
    }
    // A depth or shadow-map texture is stored in the depth surface itself, in the texture's own
    // dimension (a cube for a point light's shadow map).
    const int depthDimension = depthColor && depthID == m_TexID ? d.dimension : 0;
    m_DepthSurface =
        device->CreateRenderDepthSurface(depthID, d.width, d.height, samples, d.volumeDepth, d.depthFormat, depthDimension, depthFlags);

    // A missing resolve surface is acceptable, since single-sampled and directly sampled textures
    // have none. One that exists must have storage.
    const bool resolveOK = m_ResolveSurface == nullptr || SurfaceUsable(m_ResolveSurface, colorFlags);
    if (SurfaceUsable(m_ColorSurface, colorFlags) && SurfaceUsable(m_DepthSurface, depthFlags) && resolveOK)
    {
        // The number is stored and not recomputed on release, so the total loses exactly what it
        // gained.
        m_MemoryEstimate = static_cast<int64_t>(GetRuntimeMemorySize());
        g_TotalMemory += m_MemoryEstimate;
        RegisterTextureID(m_TexID, this);
        if (m_SampleableDepth)
            RegisterTextureID(m_SecondaryTexID, this);
        device->SetRenderSurfaceName(m_ColorSurface, GetName());
        device->SetRenderSurfaceName(m_DepthSurface, GetName());
        // Lets FindBySurface lead from a bound surface back to this texture. The resolve surface
        // is not entered, which is why Release compares it by hand.
        AddSurfaceOwner(m_ColorSurface, this);
        AddSurfaceOwner(m_DepthSurface, this);
        // Called with the mips the surface really has, replacing the count that AfterLoad or a
        // setter derived from the requested flag.
        UpdateTexelSize(mipMaps);
        ApplySettings();
        return true;
    }
    ErrorStringObject("RenderTexture.Create failed", id);
    // Destroys whichever surfaces were made before the failure. Nothing was registered or added to
    // the memory total yet, so that part of the call has no effect.
    DestroySurfaces();
    return false;
}

// Returns the texture only if it has surfaces afterwards. Null covers both a null argument and a
// failed Create, so callers need a single test.
RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated())
        texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

// Removes owner entries and counters before the pointers are cleared, since both depend on them.
// Without a device the pointers are just dropped. Safe to repeat: the estimate is zeroed and null
// surfaces are skipped. It does not unbind anything; Release does that first.
void RenderTexture::DestroySurfaces()
{
    RenderTextureDetail::RemoveSurfaceOwner(m_ColorSurface);
    RenderTextureDetail::RemoveSurfaceOwner(m_DepthSurface);
    RenderTextureDetail::g_TotalMemory -= m_MemoryEstimate;
    m_MemoryEstimate = 0;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_ResolveSurface != nullptr)
        --RenderTextureDetail::g_ResolveSurfaceCount;
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

// The same bookkeeping as DestroySurfaces without a device call, for surfaces that must not be
// destroyed through the device. The texture then counts as not created and can be made again.
void RenderTexture::ForgetSurfaces()
{
    RenderTextureDetail::RemoveSurfaceOwner(m_ColorSurface);
    RenderTextureDetail::RemoveSurfaceOwner(m_DepthSurface);
    RenderTextureDetail::g_TotalMemory -= m_MemoryEstimate;
    m_MemoryEstimate = 0;
    if (m_ResolveSurface != nullptr)
        --RenderTextureDetail::g_ResolveSurfaceCount;
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
}

// Frees the surfaces but keeps the object and its descriptor, so Create can bring it back. If a
// surface is still bound, a warning is logged and the back buffer is bound first.
void RenderTexture::Release()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && IsCreated())
    {
        bool warned = false;
        if (GetActive(0) == this)
        {
            WarningStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
            warned = true;
        }
        else
        {
            // GetActive(0) reports one owner, so it misses this texture in a higher colour slot,
            // as the resolve surface, or as the depth target beside another texture's colour.
            // These checks cover those cases.
            bool colorBound = false;
            for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces && !colorBound; ++i)
            {
                const RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i);
                colorBound = active != nullptr && (active == m_ColorSurface || active == m_ResolveSurface || active == m_DepthSurface);
            }
            if (colorBound)
            {
                WarningStringObject("Releasing render texture that has a target bound as an active color surface!", GetInstanceID());
                warned = true;
            }
            else if (m_DepthSurface != nullptr && device->GetActiveRenderDepthSurface() == m_DepthSurface)
            {
                WarningStringObject("Releasing render texture that has a target bound as an active depth surface!", GetInstanceID());
                warned = true;
            }
        }
        // Has to run before DestroySurfaces: the rebinding may still resolve the outgoing surface
        // and looks its owner up in the table.
        if (warned)
            SetActive(nullptr, 0, -1, 0, 0);
    }
    DestroySurfaces();
}

// The manual path, for textures with the mip flag set and automatic generation off. The other
// cases log an error and leave the texture as it is.
void RenderTexture::GenerateMips()
{
    if (m_ColorSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.", GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kRTDescMipMap) == 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).", GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kRTDescGenerateMips) != 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set autoGenerateMips to false to disable that behavior).",
            GetInstanceID());
        return;
    }
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->GenerateMips(m_ColorSurface);
}

// Tells the device that the contents are no longer needed. A null texture means the back buffer.
// Discarding colour covers the resolved copy as well as the multisampled surface.
void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    if (texture == nullptr)
    {
        if (color && device->GetBackBufferColorSurface() != nullptr)
            device->DiscardContents(device->GetBackBufferColorSurface());
        if (depth && device->GetBackBufferDepthSurface() != nullptr)
            device->DiscardContents(device->GetBackBufferDepthSurface());
        return;
    }
    if (!texture->IsCreated())
        return;
    if (color)
    {
        if (texture->m_ColorSurface != nullptr)
            device->DiscardContents(texture->m_ColorSurface);
        if (texture->m_ResolveSurface != nullptr)
            device->DiscardContents(texture->m_ResolveSurface);
    }
    if (depth && texture->m_DepthSurface != nullptr)
        device->DiscardContents(texture->m_DepthSurface);
}

// Passes three settings to the surfaces picked by the bit mask. Stencil has no surface of its own:
// it goes to the depth surface through the resolve call with index 1, while resolved colour uses
// index 0. The last float is ignored.
void RenderTexture::SetSurfaceHints(uint32_t surfaces, int setting0, int setting1, int setting2, float)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !IsCreated())
        return;
    if ((surfaces & kSurfaceHintColor) != 0 && m_ColorSurface != nullptr)
        device->OnAcquireTemporarySurface(m_ColorSurface, setting0, setting1, setting2);
    if ((surfaces & kSurfaceHintResolvedColor) != 0 && m_ResolveSurface != nullptr)
        device->OnAcquireTemporaryResolveSurface(m_ResolveSurface, 0, setting0, setting1, setting2);
    if ((surfaces & kSurfaceHintDepth) != 0 && m_DepthSurface != nullptr)
        device->OnAcquireTemporarySurface(m_DepthSurface, setting0, setting1, setting2);
    if ((surfaces & kSurfaceHintStencil) != 0 && m_DepthSurface != nullptr)
        device->OnAcquireTemporaryResolveSurface(m_DepthSurface, 1, setting0, setting1, setting2);
}

// Counterpart of SetSurfaceHints. It takes no mask and informs whichever surfaces exist.
void RenderTexture::ReleaseSurfaceHints(uint32_t hint)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !IsCreated())
        return;
    if (m_ColorSurface != nullptr)
        device->OnReleaseTemporarySurface(m_ColorSurface, hint);
    if (m_ResolveSurface != nullptr)
        device->OnReleaseTemporaryResolveSurface(m_ResolveSurface, hint);
    if (m_DepthSurface != nullptr)
        device->OnReleaseTemporarySurface(m_DepthSurface, hint);
}

// Copies a rectangle of the current target into this texture, creating it if necessary.
// Multisampled textures receive the pixels in their single-sample copy. The copy counts as a draw
// call in the frame statistics.
void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (CreateIfNeeded(this) == nullptr)
        return;
    RenderSurfaceBase* target = m_Desc.antiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (target == nullptr || device == nullptr)
        return;
    // The part left of or above the origin is cut off: x = -10 with width 100 becomes x = 0 with
    // width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
    device->GrabIntoRenderTexture(target, m_DepthSurface, RectInt{x, y, width, height});
    ++device->GetFrameStats().GetDrawStats().calls;
}

void RenderTexture::SetToPropertySheet(ShaderPropertySheet& sheet, int propertyID)
{
    sheet.SetTextureWithScaleOffset(FastTexturePropertyName(FastPropertyName(propertyID)), this, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// ---- setters ----

bool RenderTexture::RefuseOnceCreated(const char* what)
{
    // Returns true when the caller must stop. Several setters compare the value first, so setting
    // the current value again on a created texture passes without an error.
    if (!IsCreated())
        return false;
    ErrorStringObject(Format("Setting %s of already created render texture is not supported!", what), GetInstanceID());
    return true;
}

// Unlike the setters that compare first, this one reports an error on a created texture even for
// an unchanged width. The texel size follows at once, so it is right before Create runs.
void RenderTexture::SetWidth(int width)
{
    if (RefuseOnceCreated("width"))
        return;
    m_Desc.width = width;
    UpdateTexelSize(GetMipMap());
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseOnceCreated("height"))
        return;
    m_Desc.height = height;
    UpdateTexelSize(GetMipMap());
}

// There is no upper limit at this point; AfterLoad and Create clamp to 32.
void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (samples == m_Desc.antiAliasing || RefuseOnceCreated("anti-aliasing"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth || RefuseOnceCreated("volume depth"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetColorFormat(int format)
{
    // The default format is replaced by the device's choice right away if there is a device, and
    // the range check then applies to the replacement.
    if (format == kRTFormatDefault)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            format = device->GetDefaultRTFormat();
    if (format < 0 || format >= kFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseOnceCreated("color format"))
        return;
    m_Desc.colorFormat = format;
    // Mirrors ApplySettings, so the stored anisotropy is already 0 before the surfaces exist.
    if (IsDepthFormat() || (m_Desc.flags & RenderTextureDetail::kFlagNoAniso) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_Desc.depthFormat || RefuseOnceCreated("depth format"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseOnceCreated("mipmap mode"))
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // When the device cannot give this dimension mips, the flag keeps its old value and no error
    // is logged.
    if (caps.hasRenderTextureMipMaps && !(m_Desc.dimension == kTexDim3D && caps.excludesMipsOn3DRenderTextures))
        m_Desc.flags = mipMap ? (m_Desc.flags | kRTDescMipMap) : (m_Desc.flags & ~static_cast<uint32_t>(kRTDescMipMap));
    UpdateTexelSize(GetMipMap());
}

namespace RenderTextureDetail
{
void SetFlagBit(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}
} // namespace RenderTextureDetail

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (((m_Desc.flags & kRTDescGenerateMips) != 0) == generate || RefuseOnceCreated("mipmap generation"))
        return;
    RenderTextureDetail::SetFlagBit(m_Desc.flags, kRTDescGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (((m_Desc.flags & kRTDescSRGB) != 0) == sRGB || RefuseOnceCreated("sRGB mode"))
        return;
    RenderTextureDetail::SetFlagBit(m_Desc.flags, kRTDescSRGB, sRGB);
}

void RenderTexture::SetUseDynamicScale(bool scale)
{
    if (((m_Desc.flags & kRTDescDynamicScale) != 0) == scale || RefuseOnceCreated("dynamic scaling"))
        return;
    RenderTextureDetail::SetFlagBit(m_Desc.flags, kRTDescDynamicScale, scale);
}

// Turning it on is limited to plain 2D textures; turning it off is accepted for other dimensions
// too.
void RenderTexture::SetBindTextureMS(bool bindMS)
{
    if (bindMS && m_Desc.dimension != kTexDim2D)
    {
        ErrorStringObject("Invalid operation for this texture type", GetInstanceID());
        return;
    }
    if ((m_Desc.bindMS != 0) == bindMS || RefuseOnceCreated("bind as Texture2DMS"))
        return;
    m_Desc.bindMS = bindMS ? 1 : 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension),
            GetInstanceID());
        return;
    }
    if (dimension == m_Desc.dimension || RefuseOnceCreated("dimension"))
        return;
    m_Desc.dimension = dimension;
}

// Ignored without a message unless the colour format is 3. The mode is sampler state and not part
// of the surface layout, so it may change on a created texture and is applied at once.
void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != 3)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

// Refuses before touching anything, so a created texture keeps its whole descriptor and none of
// the setters below can stop halfway.
void RenderTexture::SetRenderTextureDesc(const RenderTextureDescriptor& desc)
{
    if (RefuseOnceCreated("render texture desc"))
        return;
    m_Desc = desc;
    // The values are stored; the setters add their side effects and validation messages.
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTDescMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTDescSRGB) != 0);
    RenderTextureDetail::SetFlagBit(m_Desc.flags, kRTDescCopiedAsIs, (desc.flags & kRTDescCopiedAsIs) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetBindTextureMS(desc.bindMS != 0);
    m_Desc.shadowSamplingMode = desc.shadowSamplingMode;
    SetDimension(desc.dimension);
}

// Not guarded by RefuseOnceCreated, because the bit has no part in the surface layout and Create
// does not read it.
void RenderTexture::SetCreatedOnFirstUse(bool onFirstUse)
{
    RenderTextureDetail::SetFlagBit(m_Desc.flags, kRTDescCreatedOnFirstUse, onFirstUse);
}

// ---- target binding ----

[[gnu::always_inline]] inline bool RenderTexture::BindTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
    RenderTexture* const* textures, int mipLevel, int cubemapFace, int depthSlice, uint32_t flags)
{
    // Shared body of SetActive and SetActiveMRT. Null surfaces stand for the back buffer. The
    // order matters: collect the new setup, resolve what is about to be unbound, switch targets,
    // then set viewport and projection for the new target.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    if (count < 1 || count > RenderTargetSetup::kMaxColorSurfaces)
    {
        ErrorString(Format("SetActiveMRT: too many color surfaces (%d)", count));
        return false;
    }
    RenderTargetSetup setup;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors[i] != nullptr ? colors[i] : device->GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        // The don't-load flag overrides the action waiting on the surface.
        setup.colorLoadAction[i] = (flags & kRTActivateDontLoadColor) != 0 ? static_cast<uint8_t>(kGfxLoadActionDontCare) : surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // Pending load and store actions are used once: after being copied into the setup they
        // fall back to 0, unless the surface is flagged to keep them. That is why the copies come
        // first.
        if ((surface->flags & kSurfaceKeepsPendingActions) == 0)
            surface->loadAction = surface->storeAction = 0;
    }
    setup.depth = depth != nullptr ? depth : device->GetBackBufferDepthSurface();
    if (RenderSurfaceBase* d = setup.depth)
    {
        setup.depthLoadAction = (flags & kRTActivateDontLoadDepth) != 0 ? static_cast<uint8_t>(kGfxLoadActionDontCare) : d->loadAction;
        setup.depthStoreAction = d->storeAction;
        if ((d->flags & kSurfaceKeepsPendingActions) == 0)
            d->loadAction = d->storeAction = 0;
    }

    // The mip level stays within the first colour surface's chain (the back buffer has one level).
    const RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    const bool backBuffer = setup.color[0] == nullptr || setup.color[0]->backBuffer != 0;
    const int mipCount = mipLevel > 0 && !backBuffer && first != nullptr ? first->CountMipmaps() : 1;
    // With 9 levels a request for 12 becomes 8; negative levels become 0.
    setup.mipLevel = std::clamp(mipLevel, 0, std::max(mipCount - 1, 0));
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    // Repacks the caller's bits: 4 and 5 stay, 2 and 3 move down to 0 and 1, and 1 moves up to 3.
    // For example 0x2E becomes 0x2B. Below, bit 5 suppresses resolving and bit 3 resolves surfaces
    // that stay bound too.
    setup.flags = (((flags >> 4) << 4) & 0x3F) | ((flags >> 2) & 3) | ((flags << 2) & 8);

    // Multisampled textures that stop being targets are resolved into their single-sample copy.
    if ((setup.flags & 0x20) == 0 && RenderTextureDetail::g_ResolveSurfaceCount > 0)
    {
        const bool resolveAll = (setup.flags & 8) != 0;
        for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        {
            // Still the previous target, since SetRenderTargets has not run; after it the outgoing
            // surfaces could no longer be found this way.
            RenderSurfaceBase* bound = device->GetActiveRenderColorSurface(i);
            if (bound == nullptr)
                continue;
            if (!resolveAll && std::find(setup.color, setup.color + count, bound) != setup.color + count)
                continue;
            RenderTexture* owner = FindBySurface(bound);
            if (owner != nullptr && owner->m_Desc.antiAliasing > 1 && (owner->m_Desc.flags & RenderTextureDetail::kFlagNoAutoResolve) == 0 &&
                owner->m_Desc.bindMS == 0)
                ResolveAntiAliasedSurface(owner);
        }
    }

    device->SetRenderTargets(setup);

    if ((flags & kRTActivateKeepViewport) == 0)
    {
        const RenderSurfaceBase* surface = setup.color[0];
        // The size of the chosen level: 256 at level 3 is 32. The lower bound of 1 keeps narrow
        // textures from reaching 0 at their last levels.
        const int width = surface != nullptr ? std::max(surface->width >> setup.mipLevel, 1) : 1;
        const int height = surface != nullptr ? std::max(surface->height >> setup.mipLevel, 1) : 1;
        if (backBuffer)
        {
            // For the back buffer the current camera's rectangle wins, then the whole screen, then
            // the surface size.
            const Camera* camera = GetRenderManager().GetCurrentCamera();
            if (camera != nullptr)
                device->SetViewport(camera->GetPixelRectInt(false));
            else if (ScreenManager* screen = GetScreenManager())
                device->SetViewport(RectInt{0, 0, screen->GetWidth(), screen->GetHeight()});
            else
                device->SetViewport(RectInt{0, 0, width, height});
        }
        else
        {
            // Written in one 16-byte store: the device copies the rectangle whole right away, and
            // a rectangle written field by field makes that copy wait for the separate stores.
#if defined(__SSE2__)
            RectInt rect;
            // Fills x, y, width and height in that order, so it relies on RectInt being four
            // consecutive 32-bit integers. The unaligned store is used because the local has no
            // 16-byte alignment.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&rect), _mm_setr_epi32(0, 0, width, height));
            device->SetViewport(rect);
#else
            device->SetViewport(RectInt{0, 0, width, height});
#endif
        }
    }
    device->SetInvertProjectionMatrix(!backBuffer && NeedsProjectionFlip(first));
    return true;
}

bool RenderTexture::SetActiveMRT(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* textures,
    int mipLevel, int cubemapFace, int depthSlice, uint32_t flags)
{
    return BindTargets(count, colors, depth, textures, mipLevel, cubemapFace, depthSlice, flags);
}

// Binds one texture, creating its surfaces on first use. Null, or a texture that cannot be
// created, binds the back buffer at level 0, so a successful return does not prove that the
// texture itself is bound.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice, uint32_t flags)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* created = CreateIfNeeded(texture);
    if (created != nullptr)
    {
        color = created->m_ColorSurface;
        depth = created->m_DepthSurface;
        // Without mips there is only level 0 to render into.
        if (mipLevel != 0 && !created->HasMipMap())
            mipLevel = 0;
    }
    else
        mipLevel = 0;
    return BindTargets(1, &color, depth, &created, mipLevel, cubemapFace, depthSlice, flags);
}

// Finds the texture behind a colour slot. If that slot belongs to no render texture, the owner of
// the bound depth surface is returned, which also covers depth-only use. Null means neither target
// is a registered surface.
RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    if (RenderTexture* owner = FindBySurface(device->GetActiveRenderColorSurface(index)))
        return owner;
    return FindBySurface(device->GetActiveRenderDepthSurface());
}

// Copies the samples into the single-sample surface that shaders read. Without such a surface
// there is nothing to do.
void RenderTexture::ResolveAntiAliasedSurface(RenderTexture* texture)
{
    if (texture == nullptr || texture->m_ResolveSurface == nullptr)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->ResolveColorSurface(texture->m_ColorSurface, texture->m_ResolveSurface);
}

// Flipping is needed only where texture coordinates run top-down and the texture is marked as
// rendered upside down. A null texture needs none.
bool RenderTexture::NeedsProjectionFlip(const RenderTexture* texture)
{
    return texture != nullptr && (texture->m_Desc.flags & kRTDescRenderedUpsideDown) != 0 && GetGraphicsCaps().usesTopDownTextureCoords;
}

// A linear search over the surfaces of created textures. Resolve surfaces are not listed, so they
// yield null.
RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    for (const RenderTextureDetail::SurfaceOwner& owner : RenderTextureDetail::Registry().surfaces)
        if (owner.surface == surface)
            return owner.texture;
    return nullptr;
}

void RenderTexture::ReleaseAll()
{
    // Binding the back buffer first means no texture is released while it is a target, which
    // spares the warning and rebinding in Release.
    SetActive(nullptr, 0, -1, 0, 0);
    // Works on a copy, so the loop stays valid if the registry changes while textures are
    // released. The textures themselves remain linked.
    dynamic_array<RenderTexture*> textures(RenderTextureDetail::Registry().textures, kMemTempAlloc);
    for (RenderTexture* texture : textures)
        texture->Release();
}

int64_t RenderTexture::GetTotalMemoryEstimate()
{
    return RenderTextureDetail::g_TotalMemory;
}

// ---- the list and context recovery ----

void CreateRenderTextureList()
{
    RenderTextureDetail::Registry();
    RenderTextureDetail::g_ListCreated = true;
}

// Clears only the flag. The registry stays allocated, so textures destroyed afterwards can still
// unlink themselves.
void DestroyRenderTextureList()
{
    RenderTextureDetail::g_ListCreated = false;
}

bool RenderTextureListExists()
{
    return RenderTextureDetail::g_ListCreated;
}

// Rebuilds the surfaces of each created texture; those without surfaces are left alone. The new
// surfaces do not carry over the old contents. A texture whose Create fails stays linked, without
// surfaces.
void RecreateAllRenderTextures()
{
    RenderTexture::SetActive(nullptr, 0, -1);
    dynamic_array<RenderTexture*> textures(RenderTextureDetail::Registry().textures, kMemTempAlloc);
    for (RenderTexture* texture : textures)
        if (texture->IsCreated())
        {
            // Needed before Create, which returns early while the old surfaces exist.
            texture->DestroySurfaces();
            texture->Create();
        }
}

void ReloadAllTextures(bool recreate, bool upload, uint32_t)
{
    // Nothing is reloaded here; the call only advances the generation number. Relaxed ordering is
    // enough because the counter publishes no other data.
    if (recreate || upload)
        RenderTextureDetail::g_TextureReloadGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Compare for inequality, not for greater than, since the 32-bit counter wraps around to 0.
uint32_t GetTextureReloadGeneration()
{
    return RenderTextureDetail::g_TextureReloadGeneration.load(std::memory_order_relaxed);
}
