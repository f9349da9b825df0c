/*
 * Makes pixel buffers in ordinary memory and turns them into OpenGL ES or Metal textures. The
 * C-style functions check the handles and clear the result, then the cache classes check format
 * and size, upload the pixels and wrap the new texture. The upload is a copy, so later writes to a
 * buffer do not show in a texture made before them. A cache here keeps no textures: each request
 * makes a new one, and the cache supplies only the context or device.
 */
#include "Platform/CoreVideo/CoreVideo.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <cstring>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/Metal/MTLDevice.h"

namespace
{
// Raised in constructors and lowered in destructors, so a count back at zero means that every
// object of that class is gone. They are atomic so that objects can be made and released on
// different threads.
std::atomic<int> g_CVLivePixelBuffers{0};
std::atomic<int> g_CVLiveGLTextures{0};
std::atomic<int> g_CVLiveGLCaches{0};
std::atomic<int> g_CVLiveMetalTextures{0};
std::atomic<int> g_CVLiveMetalCaches{0};

// At the limit a buffer takes 16384 * 16384 * 4 bytes, exactly 1 GiB, and both sides fit the casts
// to int in CVPixelBufferCreate.
constexpr size_t kCVMaximumPixelBufferSide = 16384;

// Makes the context current for a scope and puts the previous one back.
class CVContextScope
{
public:
    // Holding a reference keeps the previous context alive until the destructor makes it current
    // again, even if its other owners let go meanwhile.
    explicit CVContextScope(EAGLContext* context) : m_Previous(NSRef<EAGLContext>(EAGLContext::CurrentContext()))
    {
        if (context != m_Previous.Get())
            EAGLContext::SetCurrentContext(context);
    }
    ~CVContextScope() { EAGLContext::SetCurrentContext(m_Previous.Get()); }

private:
    NSRef<EAGLContext> m_Previous;
};

bool CVCurrentContextHasBGRA()
{
    // Asks whichever context is current, so it has to run inside a CVContextScope. Without a
    // current context glGetString gives null, and the answer is then false.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
}
} // namespace

// Four bytes a pixel with no row padding: 640 by 480 takes 1,228,800 bytes.
CVPixelBuffer::CVPixelBuffer(int width, int height, const CVPixelBufferAttributes& attributes)
    : m_Width(width), m_Height(height), m_Attributes(attributes), m_Pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u)
{
    g_CVLivePixelBuffers.fetch_add(1);
}

CVPixelBuffer::~CVPixelBuffer()
{
    g_CVLivePixelBuffers.fetch_sub(1);
}

int CVPixelBuffer::LiveCount()
{
    return g_CVLivePixelBuffers.load();
}

CVReturn CVPixelBufferCreate(void*, size_t width, size_t height, uint32_t pixelFormat, const CVPixelBufferAttributes* attributes, CVPixelBuffer** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    if (width == 0 || height == 0 || width > kCVMaximumPixelBufferSide || height > kCVMaximumPixelBufferSide)
        return kCVReturnInvalidSize;
    // The caller's attributes are copied, and the format checked above overrides the one they
    // carry, so the two cannot disagree.
    CVPixelBufferAttributes kept = attributes != nullptr ? *attributes : CVPixelBufferAttributes();
    kept.pixelFormat = pixelFormat;
    *out = new CVPixelBuffer(static_cast<int>(width), static_cast<int>(height), kept);
    return kCVReturnSuccess;
}

CVOpenGLESTexture::CVOpenGLESTexture(unsigned target, unsigned name, NSRef<EAGLContext> context, NSRef<CVPixelBuffer> image)
    : m_Target(target), m_Name(name), m_Context(std::move(context)), m_Image(std::move(image))
{
    g_CVLiveGLTextures.fetch_add(1);
}

CVOpenGLESTexture::~CVOpenGLESTexture()
{
    if (m_Name != 0 && m_Context)
    {
        // A texture name has meaning only in its own context and those that share with it, so that
        // context, kept alive by m_Context, is made current for the deletion whatever the caller
        // has current.
        CVContextScope scope(m_Context.Get());
        GLuint name = m_Name;
        glDeleteTextures(1, &name);
    }
    g_CVLiveGLTextures.fetch_sub(1);
}

int CVOpenGLESTexture::LiveCount()
{
    return g_CVLiveGLTextures.load();
}

CVOpenGLESTextureCache::CVOpenGLESTextureCache(NSRef<EAGLContext> context) : m_Context(std::move(context))
{
    g_CVLiveGLCaches.fetch_add(1);
}

CVOpenGLESTextureCache::~CVOpenGLESTextureCache()
{
    g_CVLiveGLCaches.fetch_sub(1);
}

int CVOpenGLESTextureCache::LiveCount()
{
    return g_CVLiveGLCaches.load();
}

CVReturn CVOpenGLESTextureCache::CreateTexture(CVPixelBuffer* image, unsigned target, int internalFormat, int width, int height, unsigned format,
    unsigned type, size_t plane, CVOpenGLESTexture** out)
{
    *out = nullptr;
    if (image == nullptr)
        return kCVReturnInvalidArgument;
    // A single combination is accepted: RGBA as the internal format, BGRA bytes, and plane 0, as a
    // 32BGRA buffer has just one plane.
    if (target != GL_TEXTURE_2D || internalFormat != GL_RGBA || format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE || plane != 0)
        return kCVReturnUnsupported;
    if (width != image->Width() || height != image->Height())
        return kCVReturnInvalidSize;
    CVContextScope scope(m_Context.Get());
    // The active unit's 2D binding is saved here and put back after the upload, whether that
    // succeeded or not, so the caller's binding is not disturbed.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The extension wants the internal format to equal the format, so GL_BGRA_EXT goes in both
    // places though the caller asked for GL_RGBA.
    if (CVCurrentContextHasBGRA())
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, image->BaseAddress());
    else
    {
        // Without the extension, red and blue are exchanged in a copy, which leaves the buffer
        // itself in BGRA: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
        std::vector<uint8_t> rgba(image->BaseAddress(), image->BaseAddress() + image->BytesPerRow() * static_cast<size_t>(height));
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (error != GL_NO_ERROR)
    {
        // No wrapper owns the name yet, so it is deleted here, while the scope still has its
        // context current.
        glDeleteTextures(1, &name);
        return kCVReturnAllocationFailed;
    }
    *out = new CVOpenGLESTexture(target, name, m_Context, NSRef<CVPixelBuffer>(image));
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreate(void*, const void*, EAGLContext* context, const void*, CVOpenGLESTextureCache** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    *out = new CVOpenGLESTextureCache(NSRef<EAGLContext>(context));
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void*, CVOpenGLESTextureCache* cache, CVPixelBuffer* image, const void*, unsigned target,
    int internalFormat, int width, int height, unsigned format, unsigned type, size_t plane, CVOpenGLESTexture** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr)
        return kCVReturnInvalidArgument;
    // CreateTexture writes to out unchecked, which is why a null out is refused first.
    return cache->CreateTexture(image, target, internalFormat, width, height, format, type, plane, out);
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache*, uint64_t)
{
    // Textures here hold their own storage: nothing is pending.
}

unsigned CVOpenGLESTextureGetTarget(CVOpenGLESTexture* texture)
{
    return texture != nullptr ? texture->Target() : 0;
}

unsigned CVOpenGLESTextureGetName(CVOpenGLESTexture* texture)
{
    // glGenTextures does not hand out 0, so callers can tell it from a real texture.
    return texture != nullptr ? texture->Name() : 0;
}

CVMetalTexture::CVMetalTexture(NSRef<MTLTexture> texture, NSRef<CVPixelBuffer> image) : m_Texture(std::move(texture)), m_Image(std::move(image))
{
    g_CVLiveMetalTextures.fetch_add(1);
}

CVMetalTexture::~CVMetalTexture()
{
    g_CVLiveMetalTextures.fetch_sub(1);
}

int CVMetalTexture::LiveCount()
{
    return g_CVLiveMetalTextures.load();
}

CVMetalTextureCache::CVMetalTextureCache(NSRef<MTLDevice> device) : m_Device(std::move(device))
{
    g_CVLiveMetalCaches.fetch_add(1);
}

CVMetalTextureCache::~CVMetalTextureCache()
{
    g_CVLiveMetalCaches.fetch_sub(1);
}

int CVMetalTextureCache::LiveCount()
{
    return g_CVLiveMetalCaches.load();
}

CVReturn CVMetalTextureCache::CreateTexture(CVPixelBuffer* image, uint32_t pixelFormat, size_t width, size_t height, size_t plane,
    CVMetalTexture** out)
{
    *out = nullptr;
    if (image == nullptr)
        return kCVReturnInvalidArgument;
    if (pixelFormat != MTLPixelFormatBGRA8Unorm || image->PixelFormat() != kCVPixelFormatType_32BGRA || plane != 0)
        return kCVReturnUnsupported;
    // The size must be exactly the buffer's, as the copy below takes the full image with its own
    // row length.
    if (width != static_cast<size_t>(image->Width()) || height != static_cast<size_t>(image->Height()))
        return kCVReturnInvalidSize;
    auto descriptor = MakeNSRef<MTLTextureDescriptor>();
    descriptor->textureType = MTLTextureType2D;
    descriptor->pixelFormat = MTLPixelFormatBGRA8Unorm;
    descriptor->width = static_cast<uint32_t>(width);
    descriptor->height = static_cast<uint32_t>(height);
    // The texture can be drawn into as well as sampled; what is drawn stays in the texture and
    // does not reach the pixel buffer.
    descriptor->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    NSRef<MTLTexture> texture = m_Device->NewTextureWithDescriptor(descriptor.Get());
    if (!texture)
        return kCVReturnAllocationFailed;
    // No memory is shared with the GPU here: the pixels are copied once.
    texture->ReplaceRegion(MTLRegionMake2D(0, 0, descriptor->width, descriptor->height), 0, image->BaseAddress(), image->BytesPerRow());
    *out = new CVMetalTexture(std::move(texture), NSRef<CVPixelBuffer>(image));
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreate(void*, const void*, MTLDevice* device, const void*, CVMetalTextureCache** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    *out = new CVMetalTextureCache(NSRef<MTLDevice>(device));
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(void*, CVMetalTextureCache* cache, CVPixelBuffer* image, const void*, uint32_t pixelFormat,
    size_t width, size_t height, size_t plane, CVMetalTexture** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr)
        return kCVReturnInvalidArgument;
    return cache->CreateTexture(image, pixelFormat, width, height, plane, out);
}

void CVMetalTextureCacheFlush(CVMetalTextureCache*, uint64_t)
{
    // Textures here hold their own storage: nothing is pending.
}

MTLTexture* CVMetalTextureGetTexture(CVMetalTexture* texture)
{
    return texture != nullptr ? texture->Texture() : nullptr;
}

void CFRelease(NSObject* object)
{
    // Null is ignored, so cleanup code can release a handle that was never filled in.
    if (object != nullptr)
        object->Release();
}
