#include "Classes/Ondrel/CVTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>

#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/OndrelAppController.h"
#include "Platform/CoreVideo/CoreVideo.h"

namespace CVTextureCacheDetail
{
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
    // The Metal cache needs the Metal device, which this system does not provide yet.
    CVReturn status = kCVReturnUnsupported;
    CVOpenGLESTextureCache* cache = nullptr;
    if (OndrelSelectedRenderingAPI() != apiMetal)
        status = CVOpenGLESTextureCacheCreate(nullptr, nullptr, GetMainDisplayGLESContext(), nullptr, &cache);
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(NSObject* cache)
{
    if (auto* gl = dynamic_cast<CVOpenGLESTextureCache*>(cache))
        CVOpenGLESTextureCacheFlush(gl, 0);
}

NSObject* CreateCVTextureFromImage(NSObject* cache, NSObject* image, int width, int height)
{
    CVReturn status = kCVReturnUnsupported;
    CVOpenGLESTexture* texture = nullptr;
    if (OndrelSelectedRenderingAPI() != apiMetal)
        status = CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, dynamic_cast<CVOpenGLESTextureCache*>(cache),
            dynamic_cast<CVPixelBuffer*>(image), nullptr, GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture);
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

NSObject* GetMetalTextureFromCVTextureCache(NSObject*)
{
    if (OndrelSelectedRenderingAPI() != apiMetal)
        CVTextureCacheDetail::FailAssertion("OndrelSelectedRenderingAPI() == apiMetal", __LINE__);
    return nullptr; // no Metal texture cache exists yet
}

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
    if (pixelBuffer == nullptr && buffer != nullptr)
        CFRelease(buffer);
    return texture;
}
