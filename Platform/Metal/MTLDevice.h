// The Metal-shaped device of our own: `MTLCreateSystemDefaultDevice` answers a device only when
// the device profile turns the Metal stand-in on (then the stand-in device below, unless a test
// installed a factory of its own); otherwise nil, as on a system without a Metal device. The
// device answers from the stand-in profile (MTLObjects.h) and makes the stand-in's queues,
// buffers, textures, pipeline states and libraries. Main thread (start-up), then any thread.
#pragma once

#include <string>

#include "Platform/Metal/MTLCommands.h"
#include "Platform/Metal/MTLLibrary.h"

class MTLRenderPipelineColorAttachmentDescriptor : public MTLObject
{
public:
    MTLRenderPipelineColorAttachmentDescriptor() : MTLObject("MTLRenderPipelineColorAttachmentDescriptor") {}
    MTLColorAttachmentBlend value;
};

class MTLVertexDescriptor : public MTLObject
{
public:
    MTLVertexDescriptor() : MTLObject("MTLVertexDescriptor") {}
    MTLVertexAttributeRecord attributes[kMTLMaxVertexAttributes];
    MTLVertexLayoutRecord layouts[kMTLMaxBufferBindings];
};

/// What a render pipeline is built from. Colour attachments given as descriptors take their
/// formats from them; otherwise `colorFormats` holds them.
class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    MTLRenderPipelineDescriptor() : MTLObject("MTLRenderPipelineDescriptor") {}
    NSRef<MTLFunction> vertexFunction;
    NSRef<MTLFunction> fragmentFunction;
    uint32_t colorFormats[kMTLMaxColorAttachments] = {};
    NSRef<MTLRenderPipelineColorAttachmentDescriptor> colorAttachments[kMTLMaxColorAttachments];
    uint32_t depthFormat = MTLPixelFormatInvalid;
    uint32_t stencilFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    NSRef<MTLVertexDescriptor> vertexDescriptor;
    std::string label;
};

class MTLComputePipelineDescriptor : public MTLObject
{
public:
    MTLComputePipelineDescriptor() : MTLObject("MTLComputePipelineDescriptor") {}
    NSRef<MTLFunction> computeFunction;
};

class MTLStencilDescriptor : public MTLObject
{
public:
    MTLStencilDescriptor() : MTLObject("MTLStencilDescriptor") {}
    MTLStencilRecord value;
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    MTLDepthStencilDescriptor() : MTLObject("MTLDepthStencilDescriptor") {}
    uint32_t depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    NSRef<MTLStencilDescriptor> frontFaceStencil;
    NSRef<MTLStencilDescriptor> backFaceStencil;
    std::string label;
};

/// What a depth-stencil state was made from (the faces without a descriptor are unused).
class MTLDepthStencilState : public MTLObject
{
public:
    MTLDepthStencilState() : MTLObject("MTLDepthStencilState") {}
    uint32_t depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    MTLStencilRecord front;
    MTLStencilRecord back;
};

/// Sampling settings (Metal's enumeration values: min/mag 0 nearest 1 linear; mip 0 not
/// mipmapped 1 nearest 2 linear; address 0 clamp to edge 2 repeat 3 mirror repeat).
class MTLSamplerDescriptor : public MTLObject
{
public:
    MTLSamplerDescriptor() : MTLObject("MTLSamplerDescriptor") {}
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t compareFunction = MTLCompareFunctionNever;
    std::string label;
};

/// An immutable sampler: what it was made from.
class MTLSamplerState : public MTLObject
{
public:
    MTLSamplerState() : MTLObject("MTLSamplerState") {}
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    uint32_t maxAnisotropy = 1;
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
    /// Null, with `error` set (when given), for a descriptor a pipeline cannot be built from:
    /// no vertex function, functions of the wrong kind, attributes without a layout or past the
    /// buffer slots, blending on a format that cannot blend.
    NSRef<MTLRenderPipelineState> NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
        NSRef<MTLCompileError>* error = nullptr);
    NSRef<MTLComputePipelineState> NewComputePipelineStateWithFunction(MTLFunction* function, NSRef<MTLCompileError>* error = nullptr);
    NSRef<MTLComputePipelineState> NewComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor,
        NSRef<MTLCompileError>* error = nullptr);
    NSRef<MTLDepthStencilState> NewDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor);
    /// Null (and reported) for an anisotropy outside 1..16.
    NSRef<MTLSamplerState> NewSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor);
    /// See MTLLibrary.h; `error` receives the error object of a refused source. `options` may be
    /// an MTLCompileOptions (fast math on without one).
    NSRef<MTLLibrary> NewLibraryWithSource(const std::string& source, NSObject* options, NSRef<MTLCompileError>* error);
};

using MTLDeviceFactory = NSRef<MTLDevice> (*)();

/// Installed by a test in place of the stand-in device (null restores it).
void SetMTLDeviceFactory(MTLDeviceFactory factory);

/// Whether colour attachments of the pixel format can blend (integer, depth and stencil formats cannot).
bool MTLPixelFormatSupportsBlending(uint32_t pixelFormat);

/// A new device, or nil (see above).
NSRef<MTLDevice> MTLCreateSystemDefaultDevice();

/// The framework's path, under which its bundle is found.
inline constexpr const char* kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";
