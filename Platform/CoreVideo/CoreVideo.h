// The CoreVideo stand-in: pixel buffers are CPU memory of 32-bit BGRA pixels, and the texture
// caches turn one into a texture of the rendering interface. There is no memory shared with the
// GPU here: the OpenGL ES cache makes one GL texture per image and uploads the pixels (as BGRA when
// the context offers "GL_EXT_texture_format_BGRA8888", else swizzled to RGBA); the Metal cache
// copies the pixels into a BGRA8Unorm texture of the Metal stand-in. Objects are released with CFRelease;
// live-object counters let tests see that nothing leaks or is released twice. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/NSObject.h"

class EAGLContext;
class MTLDevice;
class MTLTexture;

using CVReturn = int32_t;
inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnUnsupported = -6663;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
inline constexpr CVReturn kCVReturnInvalidSize = -6681;

/// 'BGRA'.
inline constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241u;

/// The attributes a pixel buffer is made with.
struct CVPixelBufferAttributes
{
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    bool openGLESCompatibility = false;
    bool metalCompatibility = false;
    bool ioSurfaceProperties = false; // an (empty) IOSurface properties dictionary was given
};

class CVPixelBuffer : public NSObject
{
public:
    const char* ClassName() const override { return "CVPixelBuffer"; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    uint32_t PixelFormat() const { return m_Attributes.pixelFormat; }
    size_t BytesPerRow() const { return static_cast<size_t>(m_Width) * 4u; }
    uint8_t* BaseAddress() { return m_Pixels.data(); }
    const uint8_t* BaseAddress() const { return m_Pixels.data(); }
    const CVPixelBufferAttributes& Attributes() const { return m_Attributes; }

    /// Pixel buffers alive in the process.
    static int LiveCount();

protected:
    ~CVPixelBuffer() override;

private:
    friend CVReturn CVPixelBufferCreate(void*, size_t, size_t, uint32_t, const CVPixelBufferAttributes*, CVPixelBuffer**);
    CVPixelBuffer(int width, int height, const CVPixelBufferAttributes& attributes);
    int m_Width;
    int m_Height;
    CVPixelBufferAttributes m_Attributes;
    std::vector<uint8_t> m_Pixels;
};
using CVPixelBufferRef = CVPixelBuffer*;
using CVImageBufferRef = CVPixelBuffer*;

/// A new zeroed BGRA pixel buffer (allocator ignored); sizes of 0 or above 16384 are refused.
CVReturn CVPixelBufferCreate(void* allocator, size_t width, size_t height, uint32_t pixelFormat, const CVPixelBufferAttributes* attributes,
    CVPixelBuffer** out);

class CVOpenGLESTexture : public NSObject
{
public:
    const char* ClassName() const override { return "CVOpenGLESTexture"; }
    unsigned Target() const { return m_Target; }
    unsigned Name() const { return m_Name; }
    static int LiveCount();

protected:
    ~CVOpenGLESTexture() override;

private:
    friend class CVOpenGLESTextureCache;
    CVOpenGLESTexture(unsigned target, unsigned name, NSRef<EAGLContext> context, NSRef<CVPixelBuffer> image);
    unsigned m_Target;
    unsigned m_Name;
    NSRef<EAGLContext> m_Context;
    NSRef<CVPixelBuffer> m_Image;
};
using CVOpenGLESTextureRef = CVOpenGLESTexture*;

class CVOpenGLESTextureCache : public NSObject
{
public:
    const char* ClassName() const override { return "CVOpenGLESTextureCache"; }
    EAGLContext* Context() const { return m_Context.Get(); }
    static int LiveCount();

    CVReturn CreateTexture(CVPixelBuffer* image, unsigned target, int internalFormat, int width, int height, unsigned format, unsigned type,
        size_t plane, CVOpenGLESTexture** out);

protected:
    ~CVOpenGLESTextureCache() override;

private:
    friend CVReturn CVOpenGLESTextureCacheCreate(void*, const void*, EAGLContext*, const void*, CVOpenGLESTextureCache**);
    explicit CVOpenGLESTextureCache(NSRef<EAGLContext> context);
    NSRef<EAGLContext> m_Context;
};
using CVOpenGLESTextureCacheRef = CVOpenGLESTextureCache*;

/// A cache over the context (kCVReturnInvalidArgument without one).
CVReturn CVOpenGLESTextureCacheCreate(void* allocator, const void* cacheAttributes, EAGLContext* context, const void* textureAttributes,
    CVOpenGLESTextureCache** out);
/// A texture of the image: target GL_TEXTURE_2D, internal format GL_RGBA, format GL_BGRA_EXT, type
/// GL_UNSIGNED_BYTE and plane 0 are accepted; anything else, a null image or a size that is not the
/// image's gives an error status and no texture.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void* allocator, CVOpenGLESTextureCache* cache, CVPixelBuffer* image,
    const void* textureAttributes, unsigned target, int internalFormat, int width, int height, unsigned format, unsigned type, size_t plane,
    CVOpenGLESTexture** out);
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, uint64_t options);
unsigned CVOpenGLESTextureGetTarget(CVOpenGLESTexture* texture);
unsigned CVOpenGLESTextureGetName(CVOpenGLESTexture* texture);

class CVMetalTexture : public NSObject
{
public:
    const char* ClassName() const override { return "CVMetalTexture"; }
    MTLTexture* Texture() const { return m_Texture.Get(); }
    static int LiveCount();

protected:
    ~CVMetalTexture() override;

private:
    friend class CVMetalTextureCache;
    CVMetalTexture(NSRef<MTLTexture> texture, NSRef<CVPixelBuffer> image);
    NSRef<MTLTexture> m_Texture;
    NSRef<CVPixelBuffer> m_Image;
};
using CVMetalTextureRef = CVMetalTexture*;

class CVMetalTextureCache : public NSObject
{
public:
    const char* ClassName() const override { return "CVMetalTextureCache"; }
    MTLDevice* Device() const { return m_Device.Get(); }
    static int LiveCount();

    CVReturn CreateTexture(CVPixelBuffer* image, uint32_t pixelFormat, size_t width, size_t height, size_t plane, CVMetalTexture** out);

protected:
    ~CVMetalTextureCache() override;

private:
    friend CVReturn CVMetalTextureCacheCreate(void*, const void*, MTLDevice*, const void*, CVMetalTextureCache**);
    explicit CVMetalTextureCache(NSRef<MTLDevice> device);
    NSRef<MTLDevice> m_Device;
};
using CVMetalTextureCacheRef = CVMetalTextureCache*;

/// A cache over the Metal device (kCVReturnInvalidArgument without one).
CVReturn CVMetalTextureCacheCreate(void* allocator, const void* cacheAttributes, MTLDevice* device, const void* textureAttributes,
    CVMetalTextureCache** out);
/// A texture of the image: pixel format 80 (BGRA8Unorm) of a BGRA image, plane 0, the image's
/// size; anything else, or a null image, gives an error status and no texture.
CVReturn CVMetalTextureCacheCreateTextureFromImage(void* allocator, CVMetalTextureCache* cache, CVPixelBuffer* image,
    const void* textureAttributes, uint32_t pixelFormat, size_t width, size_t height, size_t plane, CVMetalTexture** out);
void CVMetalTextureCacheFlush(CVMetalTextureCache* cache, uint64_t options);
MTLTexture* CVMetalTextureGetTexture(CVMetalTexture* texture);

/// Releases one reference of any CoreVideo object (null: nothing).
void CFRelease(NSObject* object);
