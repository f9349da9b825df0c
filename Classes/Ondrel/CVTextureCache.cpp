/*
 * Wraps the CoreVideo texture caches of OpenGL ES and Metal behind plain NSObject pointers.
 * Creating or reading a texture follows OndrelSelectedRenderingAPI, so a cache and its textures
 * must be used under the interface they were made for; the dynamic_cast gives null for an object
 * of the other kind. Objects from the Create functions carry a reference that the caller has to
 * release.
 */
#include "Classes/Ondrel/CVTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>

#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/OndrelAppController.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Metal/MTLResources.h"

namespace CVTextureCacheDetail
{
// Written only by CreateCVTextureFromImage; failures of the cache and pixel buffer calls print
// their status but leave this alone.
int32_t g_LastStatus = kCVReturnSuccess;

[[noreturn]] void FailAssertion(const char* condition, int line)
{
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file Classes/Ondrel/CVTextureCache.cpp, line %d.\n", condition,
        __func__, line);
    std::abort();
}
} // namespace CVTextureCacheDetail

NSObject* CreateCVTextureCache()
{
    CVReturn status = kCVReturnSuccess;
    NSObject* cache = nullptr;
    if (OndrelSelectedRenderingAPI() == apiMetal)
    {
        CVMetalTextureCache* metal = nullptr;
        status = CVMetalTextureCacheCreate(nullptr, nullptr, GetMetalDevice(), nullptr, &metal);
        cache = metal;
    }
    else
    {
        CVOpenGLESTextureCache* gl = nullptr;
        // The GL cache is tied to the main display's context, which is null until that display has
        // an OpenGL ES surface record, so the record has to exist first.
        status = CVOpenGLESTextureCacheCreate(nullptr, nullptr, GetMainDisplayGLESContext(), nullptr, &gl);
        cache = gl;
    }
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
        return nullptr;
    }
    return cache;
}

// The kind is found from the object itself, not from the selected interface. A null cache matches
// neither cast, and nothing happens.
void FlushCVTextureCache(NSObject* cache)
{
    if (auto* gl = dynamic_cast<CVOpenGLESTextureCache*>(cache))
        CVOpenGLESTextureCacheFlush(gl, 0);
    else if (auto* metal = dynamic_cast<CVMetalTextureCache*>(cache))
        CVMetalTextureCacheFlush(metal, 0);
}

NSObject* CreateCVTextureFromImage(NSObject* cache, NSObject* image, int width, int height)
{
    CVReturn status = kCVReturnSuccess;
    NSObject* texture = nullptr;
    auto* pixels = dynamic_cast<CVPixelBuffer*>(image);
    if (OndrelSelectedRenderingAPI() == apiMetal)
    {
        CVMetalTexture* metal = nullptr;
        // The sizes are unsigned here, so a negative width or height is passed as 0; a plain cast
        // would turn -1 into a huge number.
        status = CVMetalTextureCacheCreateTextureFromImage(nullptr, dynamic_cast<CVMetalTextureCache*>(cache), pixels, nullptr,
            MTLPixelFormatBGRA8Unorm, width > 0 ? static_cast<size_t>(width) : 0, height > 0 ? static_cast<size_t>(height) : 0, 0, &metal);
        texture = metal;
    }
    else
    {
        CVOpenGLESTexture* gl = nullptr;
        status = CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, dynamic_cast<CVOpenGLESTextureCache*>(cache), pixels, nullptr,
            GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &gl);
        texture = gl;
    }
    // Stored before the check, so a failure is kept for GetLastCVTextureStatus and a success
    // overwrites an earlier error.
    CVTextureCacheDetail::g_LastStatus = status;
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    return texture;
}

int32_t GetLastCVTextureStatus()
{
    return CVTextureCacheDetail::g_LastStatus;
}

unsigned GetGLTextureFromCVTextureCache(NSObject* texture)
{
    if (OndrelSelectedRenderingAPI() == apiMetal)
        CVTextureCacheDetail::FailAssertion("OndrelSelectedRenderingAPI() != apiMetal", __LINE__);
    return CVOpenGLESTextureGetName(dynamic_cast<CVOpenGLESTexture*>(texture));
}

MTLTexture* GetMetalTextureFromCVTextureCache(NSObject* texture)
{
    if (OndrelSelectedRenderingAPI() != apiMetal)
        CVTextureCacheDetail::FailAssertion("OndrelSelectedRenderingAPI() == apiMetal", __LINE__);
    return CVMetalTextureGetTexture(dynamic_cast<CVMetalTexture*>(texture));
}

// The result is an object address under Metal and a GL texture name otherwise, so the caller must
// read it according to the selected interface.
uintptr_t GetTextureFromCVTexture(NSObject* texture)
{
    if (OndrelSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

NSObject* CreateCVPixelBuffer(int width, int height)
{
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.metalCompatibility = OndrelSelectedRenderingAPI() == apiMetal;
    // Exactly one of the two compatibility flags is set, following the interface selected now.
    attributes.openGLESCompatibility = !attributes.metalCompatibility;
    attributes.ioSurfaceProperties = true;
    CVPixelBuffer* buffer = nullptr;
    const CVReturn status = CVPixelBufferCreate(nullptr, width > 0 ? static_cast<size_t>(width) : 0, height > 0 ? static_cast<size_t>(height) : 0,
        kCVPixelFormatType_32BGRA, &attributes, &buffer);
    if (status != kCVReturnSuccess)
        std::printf("Error at CVPixelBufferCreate: %d\n", status);
    return buffer;
}

NSObject* CreateCVPixelBufferTexture(NSObject* cache, int width, int height, NSObject** pixelBuffer)
{
    NSObject* buffer = CreateCVPixelBuffer(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    NSObject* texture = CreateCVTextureFromImage(cache, buffer, width, height);
    // Without `pixelBuffer` nobody else receives the buffer, so the reference made here is
    // dropped, but only after the texture has been made from it. Otherwise the caller owns the
    // buffer, even when the texture is null.
    if (pixelBuffer == nullptr && buffer != nullptr)
        CFRelease(buffer);
    return texture;
}
