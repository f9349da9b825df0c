// RenderBufferManager: the pool of temporary render textures. Rendering asks for short-lived
// targets (depth textures, image-effect intermediates, grabs, script temporaries) by description;
// a texture given back is reused by the next request with the same description, and textures
// left unused for a while are destroyed by the per-frame aging. The pool owns every texture it
// makes; callers never destroy a temporary. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/RenderTextureDescriptor.h"

class Object;
class RenderTexture;

class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A temporary for the description, normalised in place (a size below 1 taken from the
    // current camera, sizes at least 1, the sRGB flag kept only where it applies), or null for
    // an impossible request: a relative size without a current camera, a cube of a relative
    // size, a cube that is not square or not a power of two, fewer than 1 sample or volume
    // slice, or a size or sample count above the device's maximum. The oldest free texture with
    // a matching description is reused; otherwise a new one is made.
    RenderTexture* GetTempBuffer(RenderTextureDescriptor& desc);
    // The same from plain parameters: creation flags 0x1 cube, 0x20 2D array, 0x2 made on first
    // use, 0x4 and 0x40 further creation flags, 0x10 random write; read-write 1 is linear.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t creationFlags, int volumeDepth,
        int readWrite, int antiAliasing, uint32_t memoryless = 0);
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t creationFlags, int readWrite,
        int antiAliasing)
    {
        return GetTempBuffer(width, height, depthFormat, colorFormat, creationFlags, 1, readWrite, antiAliasing);
    }
    // Gives a temporary back (null is ignored; a texture that is not taken is reported).
    void ReleaseTempBuffer(RenderTexture* texture);
    // One aging step: free textures released more than maxAge steps ago are destroyed.
    void GarbageCollect(int maxAge);
    // Destroys every texture of the pool, taken or free.
    void Cleanup();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int32_t GetCreatedCount() const { return m_CreatedCount; }
    int32_t GetFrame() const { return m_Frame; }

    // 0 none, 1 multi-pass, 2 single-pass stereo; written and read by the camera and the loops.
    int32_t m_StereoMode = 0;

private:
    // A texture with the description it was made for; free ones with the frame they came back.
    struct FreeTempBuffer
    {
        int32_t releaseFrame;
        RenderTexture* texture;
        RenderTextureDescriptor desc;
    };
    struct TakenTempBuffer
    {
        RenderTexture* texture;
        RenderTextureDescriptor desc;
    };

    static void OnTempBufferDestroyed(void* userData, Object* sender, int eventKind);
    void DestroyTempBuffer(RenderTexture* texture);

    // Textures whose surfaces belong to a device that is gone forget them (no device call) and
    // the free ones are dropped, so that nothing reaches a destroyed device.
    void ForgetSurfacesOfAnEarlierDevice();

    // Plain arrays: a frame's few dozen temporaries are found faster by a scan than through
    // nodes, and once they have grown to a frame's peak, getting and releasing allocate nothing.
    dynamic_array<FreeTempBuffer> m_Free; // oldest first
    dynamic_array<TakenTempBuffer> m_Taken;
    int32_t m_CreatedCount = 0;
    int32_t m_Frame = 0;
    uint32_t m_DeviceGeneration = 0;
};

// The process-wide pool: made at engine start-up (or on first use), freed at shutdown after its
// Cleanup.
void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
