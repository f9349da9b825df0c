/*
 * Lends out render textures by moving entries between two arrays, free and taken, so a texture
 * sits in at most one of them. A request is normalised and checked, then matched against the free
 * entries, and a new texture is made only when none fits. Requests, releases and aging first
 * compare the device generation, so surfaces of a replaced device are dropped before the arrays
 * are used. A destroy event, subscribed once when a texture is made, keeps both arrays free of
 * dangling pointers. The frame counter advances only in the aging step, so ages count those steps.
 */
#include "Runtime/Camera/RenderBufferManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
RenderBufferManager* g_RenderBufferManager = nullptr;

// Formats are compared as requested, not as resolved: a default-format request doesn't match a
// texture asked for by its concrete format. Flag bits outside the mask may differ between the two.
bool TempBufferDescriptorsMatch(const RenderTextureDescriptor& a, const RenderTextureDescriptor& b)
{
    return a.width == b.width && a.height == b.height && a.antiAliasing == b.antiAliasing && a.volumeDepth == b.volumeDepth &&
           a.bindMS == b.bindMS && a.colorFormat == b.colorFormat && a.depthFormat == b.depthFormat && a.dimension == b.dimension &&
           a.vrUsage == b.vrUsage && a.memoryless == b.memoryless &&
           ((a.flags ^ b.flags) & kTempBufferMatchFlagsMask) == 0;
}

// A relative size: the camera's size divided by -size (a negative size), else the camera's size.
// The divisor is kept within the camera's size, so the result is at least 1 for any input.
int32_t RelativeTempBufferSize(int32_t requested, int32_t cameraSize)
{
    if (requested >= 0)
        return cameraSize;
    // With a camera size of 1920, -2 gives 960, 0 gives 1920, and -5000 has its divisor cut to
    // 1920 and gives 1.
    const int64_t camera = cameraSize > 1 ? cameraSize : 1;
    // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
    // counterpart.
    const int64_t divisor = std::min<int64_t>(-static_cast<int64_t>(requested), camera);
    return static_cast<int32_t>(camera / divisor);
}

// Objects the engine makes for its own use: not saved, not shown, not unloaded.
constexpr uint32_t kTempBufferHideFlags = 61;

// Every handed-out temporary tells the device how its colour, resolve and depth surfaces are used.
void SetTempBufferSurfaceHints(RenderTexture& texture)
{
    texture.SetSurfaceHints(RenderTexture::kSurfaceHintColor | RenderTexture::kSurfaceHintResolvedColor | RenderTexture::kSurfaceHintDepth,
        0, 1, 0, 1.0f);
}
} // namespace

// A pooled texture destroyed elsewhere leaves the pool at once, so no entry outlives it.
void RenderBufferManager::OnTempBufferDestroyed(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    RenderBufferManager& pool = *static_cast<RenderBufferManager*>(userData);
    RenderTexture* texture = static_cast<RenderTexture*>(sender);
    // The ordered erase keeps the free array oldest first. Erasing invalidates the iterators, so
    // the function returns at once.
    for (FreeTempBuffer* it = pool.m_Free.begin(); it != pool.m_Free.end(); ++it)
        if (it->texture == texture)
        {
            pool.m_Free.erase(it);
            return;
        }
    for (TakenTempBuffer* it = pool.m_Taken.begin(); it != pool.m_Taken.end(); ++it)
        if (it->texture == texture)
        {
            // The last entry fills the hole, so the order of taken entries is only roughly by age;
            // nothing depends on it for correctness.
            pool.m_Taken.erase_swap_back(it);
            return;
        }
}

void RenderBufferManager::DestroyTempBuffer(RenderTexture* texture)
{
    // Unsubscribing comes first: the callback would otherwise erase from the array a caller is
    // looping over. Callers remove the entry themselves.
    Object::RemoveEvent(texture, &RenderBufferManager::OnTempBufferDestroyed, this);
    DestroyObjectHighLevel(texture, true);
}

RenderBufferManager::RenderBufferManager() : m_Free(kMemRenderer), m_Taken(kMemRenderer)
{
}

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

void RenderBufferManager::ForgetSurfacesOfAnEarlierDevice()
{
    const uint32_t generation = GetGfxDeviceGeneration();
    if (generation == m_DeviceGeneration)
        return;
    m_DeviceGeneration = generation;
    // Taken textures keep their entries because their users still hold the pointers and will
    // release them later.
    for (TakenTempBuffer& taken : m_Taken)
        taken.texture->ForgetSurfaces();
    for (FreeTempBuffer& entry : m_Free)
    {
        entry.texture->ForgetSurfaces();
        DestroyTempBuffer(entry.texture);
    }
    m_Free.clear();
}

RenderTexture* RenderBufferManager::GetTempBuffer(RenderTextureDescriptor& desc)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    ForgetSurfacesOfAnEarlierDevice();

    // sRGB only in linear colour space, and never for the default HDR format.
    int32_t resolved = desc.colorFormat;
    // The resolved format serves only the sRGB decision below; the description keeps the format
    // that was asked for.
    if (resolved == kRTFormatDefaultHDR)
        resolved = device->GetDefaultHDRRTFormat();
    else if (resolved == kRTFormatDefault)
        resolved = device->GetDefaultRTFormat();
    if (GetActiveColorSpace() != 1 || resolved == device->GetDefaultHDRRTFormat())
        desc.flags &= ~static_cast<uint32_t>(kRTDescSRGB);

    if (desc.width < 1 || desc.height < 1)
    {
        if (desc.dimension == 4)
            return nullptr;
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        const RectInt rect = camera->GetPixelRectInt(false);
        // Both sides are replaced even if only one is below 1: 256 x 0 with a 1920 x 1080 camera
        // becomes 1920 x 1080.
        desc.width = RelativeTempBufferSize(desc.width, rect.width);
        desc.height = RelativeTempBufferSize(desc.height, rect.height);
    }
    desc.width = std::max(desc.width, 1);
    desc.height = std::max(desc.height, 1);
    // A power of two shares no bit with its predecessor: 256 & 255 is 0 and passes, 384 & 383 is
    // 256 and is refused.
    if (desc.dimension == 4 && (desc.width != desc.height || (desc.width & (desc.width - 1)) != 0))
        return nullptr;
    if (desc.antiAliasing < 1 || desc.volumeDepth < 1)
        return nullptr;
    // Requests the device cannot hold are refused before anything is made or named.
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A reported maximum of 0 or less switches the size check off.
    if (caps.maxTextureSize > 0 && (desc.width > caps.maxTextureSize || desc.height > caps.maxTextureSize || desc.volumeDepth > caps.maxTextureSize))
        return nullptr;
    // A reported maximum below 1 counts as 1, so single-sample requests always pass.
    if (desc.antiAliasing > std::max(caps.maxAntiAliasingSamples, 1))
        return nullptr;

    for (FreeTempBuffer* it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (!TempBufferDescriptorsMatch(it->desc, desc))
            continue;
        RenderTexture* texture = it->texture;
        // The description is copied before the erase, which invalidates the iterator. The destroy
        // event stays subscribed, so it isn't added again here.
        m_Taken.push_back(TakenTempBuffer{texture, it->desc});
        m_Free.erase(it);
        // A reused texture comes back with the sampler state and orientation of a new one.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
        texture->ApplySettings();
        const bool onFirstUse = (desc.flags & kRTDescCreatedOnFirstUse) != 0;
        texture->SetCreatedOnFirstUse(onFirstUse);
        // A pooled texture can lack surfaces, for instance after a device change while it was
        // taken, hence the check before creating.
        if (onFirstUse)
            texture->DiscardContents();
        else if (!texture->IsCreated())
            texture->Create();
        const Vector2f texel = texture->GetTexelSize();
        // An earlier use may have left the vertical texel size negative; -1/256 becomes 1/256
        // again.
        texture->SetTexelSize(Vector2f(texel.x, std::fabs(texel.y)));
        SetTempBufferSurfaceHints(*texture);
        return texture;
    }

    // Counted before the object is made, so a failed attempt also uses up a number and names don't
    // repeat.
    ++m_CreatedCount;
    Object* object = Object::Produce(&ClassType::RenderTexture, &ClassType::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    texture->SetHideFlags(kTempBufferHideFlags);
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
    texture->SetRenderTextureDesc(desc);
    texture->AfterLoad(4);
    // Must be paired with the same function and pool pointer in DestroyTempBuffer.
    Object::AddEvent(texture->GetEventListHead(), &RenderBufferManager::OnTempBufferDestroyed, this);
    if ((desc.flags & kRTDescCreatedOnFirstUse) == 0)
        texture->Create();
    m_Taken.push_back(TakenTempBuffer{texture, desc});
    SetTempBufferSurfaceHints(*texture);
    return texture;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t creationFlags,
    int volumeDepth, int readWrite, int antiAliasing, uint32_t memoryless)
{
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.memoryless = memoryless;
    // The cube bit wins over the array bit: 0x21 gives 4, 0x20 gives 5, neither gives 2.
    desc.dimension = (creationFlags & 0x1) != 0 ? 4 : (creationFlags & 0x20) != 0 ? 5 : 2;
    desc.flags = kRTDescGenerateMips | kRTDescRenderedUpsideDown;
    // Only a wish at this point: the overload called below clears the flag where sRGB doesn't
    // apply.
    if (readWrite != 1)
        desc.flags |= kRTDescSRGB;
    if ((creationFlags & 0x2) != 0)
        desc.flags |= kRTDescCreatedOnFirstUse;
    if ((creationFlags & 0x4) != 0)
        desc.flags |= kRTDescCreationFlag40;
    if ((creationFlags & 0x10) != 0)
        desc.flags |= kRTDescRandomWrite;
    if ((creationFlags & 0x40) != 0)
        desc.flags |= kRTDescDynamicScale;
    return GetTempBuffer(desc);
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    ForgetSurfacesOfAnEarlierDevice();
    // Newest first: a temporary is mostly given back soon after it was taken.
    TakenTempBuffer* taken = m_Taken.end();
    // The pointer stays one past the candidate, so reaching the beginning means nothing was found.
    while (taken != m_Taken.begin() && (taken - 1)->texture != texture)
        --taken;
    if (taken == m_Taken.begin())
    {
        // Releasing twice also ends here, unless the texture was handed out again in between,
        // since its entry has moved to the free array.
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture->GetInstanceID());
        return;
    }
    --taken;
    // Appending with the current frame keeps the array oldest first. The description must be read
    // before the taken entry is erased.
    m_Free.push_back(FreeTempBuffer{m_Frame, texture, taken->desc});
    m_Taken.erase_swap_back(taken);
    texture->ReleaseSurfaceHints(0);
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    ForgetSurfacesOfAnEarlierDevice();
    ++m_Frame;
    for (FreeTempBuffer* it = m_Free.begin(); it != m_Free.end();)
    {
        // Wrapping 32-bit difference: a stamp from the future (a wrapped counter) also goes.
        const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(m_Frame) - static_cast<uint32_t>(it->releaseFrame));
        // With maxAge 1, a texture released at frame 10 survives the step to 11 (age 1) and is
        // destroyed at 12 (age 2).
        if (age > maxAge || age < 0)
        {
            DestroyTempBuffer(it->texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

// Pointers still held by users of taken textures are invalid afterwards. The frame and creation
// counters carry on.
void RenderBufferManager::Cleanup()
{
    ForgetSurfacesOfAnEarlierDevice();
    for (TakenTempBuffer& taken : m_Taken)
        DestroyTempBuffer(taken.texture);
    m_Taken.clear();
    for (FreeTempBuffer& entry : m_Free)
        DestroyTempBuffer(entry.texture);
    m_Free.clear();
}

void InitializeRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = ONDREL_NEW(RenderBufferManager, kMemRenderer)();
}

void CleanupRenderBufferManager()
{
    // The destructor runs Cleanup, so the textures go with the pool. Clearing the pointer lets a
    // later call build a new one.
    ONDREL_DELETE(g_RenderBufferManager, kMemRenderer);
    g_RenderBufferManager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    InitializeRenderBufferManager();
    return *g_RenderBufferManager;
}
