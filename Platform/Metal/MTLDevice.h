// The Metal-shaped device of our own: `MTLCreateSystemDefaultDevice` answers a device only when
// the device profile turns the Metal stand-in on (then the stand-in device below, unless a test
// installed a factory of its own); otherwise nil, as on a system without a Metal device. The
// device answers from the stand-in profile (MTLObjects.h) and makes the stand-in's queues,
// buffers, textures, pipeline states and libraries. Main thread (start-up), then any thread.
#pragma once

#include <string>

#include "Platform/Metal/MTLCommands.h"
#include "Platform/Metal/MTLLibrary.h"

/// A render pipeline's attachment formats.
class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    MTLRenderPipelineDescriptor() : MTLObject("MTLRenderPipelineDescriptor") {}
    NSRef<MTLFunction> vertexFunction;
    NSRef<MTLFunction> fragmentFunction;
    uint32_t colorFormats[kMTLMaxColorAttachments] = {};
    uint32_t depthFormat = MTLPixelFormatInvalid;
    uint32_t stencilFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;
};

class MTLDevice : public MTLObject
{
public:
    MTLDevice() : MTLObject("MTLDevice") {}

    /// The profile's name.
    std::string Name() const;
    /// Feature-set values of the profile (1: GPU family 2 v1, 4: family 3 v1, 7: family 3 v2).
    bool SupportsFeatureSet(int featureSet) const;
    /// Without the profile's own answer, the added method's (none: no count is supported).
    bool SupportsTextureSampleCount(int count) const;
    bool RespondsToSelector(const char* name) const override;
    /// Adds supportsTextureSampleCount: to the class, for devices that lack it (process-wide;
    /// null removes it).
    static void AddSupportsTextureSampleCountMethod(bool (*answer)(int count));
    uint32_t MaxThreadsPerThreadgroup() const;

    NSRef<MTLCommandQueue> NewCommandQueue();
    /// Zeroed shared memory; null for length 0 or when the memory cannot be had.
    NSRef<MTLBuffer> NewBufferWithLength(size_t length, uint32_t options);
    NSRef<MTLBuffer> NewBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    /// Null (and reported) for an impossible descriptor.
    NSRef<MTLTexture> NewTextureWithDescriptor(const MTLTextureDescriptor* descriptor);
    /// Null without a vertex function or with a fragment function of another kind.
    NSRef<MTLRenderPipelineState> NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor);
    NSRef<MTLComputePipelineState> NewComputePipelineStateWithFunction(MTLFunction* function);
    /// See MTLLibrary.h; `error` receives the error object of a refused source.
    NSRef<MTLLibrary> NewLibraryWithSource(const std::string& source, NSObject* options, NSRef<MTLCompileError>* error);
};

using MTLDeviceFactory = NSRef<MTLDevice> (*)();

/// Installed by a test in place of the stand-in device (null restores it).
void SetMTLDeviceFactory(MTLDeviceFactory factory);

/// A new device, or nil (see above).
NSRef<MTLDevice> MTLCreateSystemDefaultDevice();

/// The framework's path, under which its bundle is found.
inline constexpr const char* kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";
