// CoreVideo texture caches of the selected rendering interface: a cache over the main display's
// context or the Metal device, textures made from pixel buffers or decoded frames, and their GL
// names or Metal textures. Failures print the CoreVideo status and answer null. Asking for a GL
// name under Metal, or a Metal texture under OpenGL ES, is a programming error and aborts. Main
// thread only.
#pragma once

#include <cstdint>

class NSObject;
class MTLTexture;

/// Null (with the status printed) when the cache cannot be made.
NSObject* CreateCVTextureCache();
void FlushCVTextureCache(NSObject* cache);
/// A CoreVideo texture of the image, or null with the status printed (also for a null image).
NSObject* CreateCVTextureFromImage(NSObject* cache, NSObject* image, int width, int height);
/// The last status CreateCVTextureFromImage met (kCVReturnSuccess after a success).
int32_t GetLastCVTextureStatus();
unsigned GetGLTextureFromCVTextureCache(NSObject* texture);
MTLTexture* GetMetalTextureFromCVTextureCache(NSObject* texture);
uintptr_t GetTextureFromCVTexture(NSObject* texture);
/// A BGRA pixel buffer compatible with the selected interface; null when it cannot be made.
NSObject* CreateCVPixelBuffer(int width, int height);
/// A new pixel buffer (stored through `pixelBuffer`) and a texture over it.
NSObject* CreateCVPixelBufferTexture(NSObject* cache, int width, int height, NSObject** pixelBuffer);
