#include "Platform/Metal/MTLDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Platform/UIKit/DeviceProfile.h"

namespace MTLDeviceDetail
{
// Null means no override, and a plain MTLDevice is made. The release stores and acquire loads on
// both pointers let a thread that sees a function also see what the installing thread wrote before
// storing it.
std::atomic<MTLDeviceFactory> g_MTLDeviceFactory{nullptr};
std::atomic<bool (*)(int)> g_AddedSampleCountMethod{nullptr};
} // namespace MTLDeviceDetail

// The answer applies to the whole process rather than to one device. Passing null withdraws it,
// after which RespondsToSelector depends on the profile alone.
void MTLDevice::AddSupportsTextureSampleCountMethod(bool (*answer)(int count))
{
    MTLDeviceDetail::g_AddedSampleCountMethod.store(answer, std::memory_order_release);
}

bool MTLDevice::RespondsToSelector(const char* name) const
{
    // This must agree with SupportsTextureSampleCount: the selector exists if the profile answers
    // it or a function was added. Other names, and null, give false.
    if (name != nullptr && std::strcmp(name, "supportsTextureSampleCount:") == 0)
        return GetMTLStandInProfile().answersSampleCounts || MTLDeviceDetail::g_AddedSampleCountMethod.load(std::memory_order_acquire) != nullptr;
    return false;
}

void SetMTLDeviceFactory(MTLDeviceFactory factory)
{
    MTLDeviceDetail::g_MTLDeviceFactory.store(factory, std::memory_order_release);
}

NSRef<MTLDevice> MTLCreateSystemDefaultDevice()
{
    if (!GetDeviceProfile().metal)
        return nullptr;
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the factory in between.
    MTLDeviceFactory factory = MTLDeviceDetail::g_MTLDeviceFactory.load(std::memory_order_acquire);
    return factory != nullptr ? factory() : MakeNSRef<MTLDevice>();
}

std::string MTLDevice::Name() const
{
    return GetMTLStandInProfile().name;
}

bool MTLDevice::SupportsFeatureSet(int featureSet) const
{
    const auto& sets = GetMTLStandInProfile().featureSets;
    // Exact membership: a listed feature set does not imply any other, so the profile has to list
    // each one it supports.
    return std::find(sets.begin(), sets.end(), featureSet) != sets.end();
}

bool MTLDevice::SupportsTextureSampleCount(int count) const
{
    if (!GetMTLStandInProfile().answersSampleCounts)
    {
        // An added function is asked only when the profile does not answer itself. With neither,
        // the result is false for any count, and NewTextureWithDescriptor then refuses textures of
        // more than one sample.
        bool (*added)(int) = MTLDeviceDetail::g_AddedSampleCountMethod.load(std::memory_order_acquire);
        return added != nullptr && added(count);
    }
    const auto& counts = GetMTLStandInProfile().sampleCounts;
    return std::find(counts.begin(), counts.end(), count) != counts.end();
}

uint32_t MTLDevice::MaxThreadsPerThreadgroup() const
{
    return uint32_t(GetMTLStandInProfile().maxThreadsPerThreadgroup);
}

NSRef<MTLCommandQueue> MTLDevice::NewCommandQueue()
{
    return MakeNSRef<MTLCommandQueue>();
}

// The options argument is ignored. A zero length gives null, as does a buffer whose contents
// pointer is null, so callers may write through Contents() of a non-null result.
NSRef<MTLBuffer> MTLDevice::NewBufferWithLength(size_t length, uint32_t)
{
    if (length == 0)
        return nullptr;
    auto buffer = NSRef<MTLBuffer>::Adopt(new MTLBuffer(length));
    return buffer->Contents() != nullptr ? buffer : nullptr;
}

NSRef<MTLBuffer> MTLDevice::NewBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    NSRef<MTLBuffer> buffer = NewBufferWithLength(length, options);
    // Null bytes still yield a buffer, with its contents left as NewBufferWithLength made them.
    // The buffer test also covers zero length.
    if (buffer && bytes != nullptr)
        std::memcpy(buffer->Contents(), bytes, length);
    return buffer;
}

NSRef<MTLTexture> MTLDevice::NewTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return nullptr;
    if (descriptor->storageMode == MTLStorageModeMemoryless && !GetMTLStandInProfile().supportsMemoryless)
    {
        MTLReportValidationError("newTextureWithDescriptor: memoryless storage is not supported by this device");
        return nullptr;
    }
    // Counts of 0 and 1 skip this query, so single-sample textures work even when the device
    // answers no sample counts.
    if (descriptor->sampleCount > 1 && !SupportsTextureSampleCount(int(descriptor->sampleCount)))
    {
        MTLReportValidationError("newTextureWithDescriptor: %u samples are not supported by this device", descriptor->sampleCount);
        return nullptr;
    }
    auto texture = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    return texture->Valid() ? texture : nullptr;
}

bool MTLPixelFormatSupportsBlending(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    // The integer formats (R8, R16, RG8, R32, RG16, RGBA8, RGB10A2, RG32, RGBA16, RGBA32 Uint/Sint).
    case 13: case 14: case 23: case 24: case 33: case 34: case 53: case 54: case 63: case 64: case 73: case 74:
    case 91: case 103: case 104: case 113: case 114: case 123: case 124:
        return false;
    default:
        // Refuses the range from Depth16Unorm to Depth32Float_Stencil8, both ends included. Any
        // other value not listed above counts as blendable.
        return pixelFormat < MTLPixelFormatDepth16Unorm || pixelFormat > MTLPixelFormatDepth32Float_Stencil8;
    }
}

NSRef<MTLRenderPipelineState> MTLDevice::NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
    NSRef<MTLCompileError>* error)
{
    // Writes the error only if the caller asked for one, and returns null so that each check can
    // fail in one statement. On success the caller's error is left untouched.
    auto fail = [&](const std::string& reason) -> NSRef<MTLRenderPipelineState> {
        if (error != nullptr)
            *error = MakeNSRef<MTLCompileError>("Render pipeline state creation failed", reason);
        return nullptr;
    };
    // The vertex function is required and the fragment function optional. This test comes first
    // because the next one dereferences the vertex function.
    if (descriptor == nullptr || !descriptor->vertexFunction)
        return fail("No vertex function was set");
    if (descriptor->vertexFunction->FunctionType() != MTLFunctionTypeVertex)
        return fail("Function '" + descriptor->vertexFunction->Name() + "' is not a vertex function");
    if (descriptor->fragmentFunction && descriptor->fragmentFunction->FunctionType() != MTLFunctionTypeFragment)
        return fail("Function '" + descriptor->fragmentFunction->Name() + "' is not a fragment function");
    auto state = MakeNSRef<MTLRenderPipelineState>();
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        // An attachment descriptor takes precedence over the plain format. With colorFormats[0] at
        // 80 and an attachment format of 70, both colorFormats[0] and
        // colorAttachments[0].pixelFormat end as 70; without the attachment both are 80. The two
        // copies in the state therefore always agree.
        state->colorFormats[i] = descriptor->colorFormats[i];
        if (const auto& attachment = descriptor->colorAttachments[i])
        {
            state->colorAttachments[i] = attachment->value;
            state->colorFormats[i] = attachment->value.pixelFormat;
            if (attachment->value.blendingEnabled && !MTLPixelFormatSupportsBlending(attachment->value.pixelFormat))
                return fail("Blending is enabled on colour attachment " + std::to_string(i) + " of a format that cannot blend");
        }
        else
            state->colorAttachments[i].pixelFormat = descriptor->colorFormats[i];
    }
    // Without a vertex descriptor the state keeps its default records, all with used false.
    if (const auto& vertex = descriptor->vertexDescriptor)
    {
        for (uint32_t a = 0; a < kMTLMaxVertexAttributes; ++a)
        {
            const MTLVertexAttributeRecord& attribute = vertex->attributes[a];
            if (!attribute.used)
                continue;
            // Zero is the record's default, so this catches an attribute marked used whose format
            // was never set.
            if (attribute.format == 0)
                return fail("Vertex attribute " + std::to_string(a) + " has an invalid format");
            // The range test has to come first, as it guards the index into layouts: bufferIndex
            // 31 stops there, while 30 goes on to the layout's used flag.
            if (attribute.bufferIndex >= kMTLMaxBufferBindings || !vertex->layouts[attribute.bufferIndex].used)
                return fail("Vertex attribute " + std::to_string(a) + " reads buffer " + std::to_string(attribute.bufferIndex) +
                    ", which has no layout");
        }
        std::copy(vertex->attributes, vertex->attributes + kMTLMaxVertexAttributes, state->attributes);
        std::copy(vertex->layouts, vertex->layouts + kMTLMaxBufferBindings, state->layouts);
    }
    state->depthFormat = descriptor->depthFormat;
    state->stencilFormat = descriptor->stencilFormat;
    state->sampleCount = descriptor->sampleCount;
    state->alphaToCoverageEnabled = descriptor->alphaToCoverageEnabled;
    state->vertexFunctionName = descriptor->vertexFunction->Name();
    // A pipeline without a fragment function keeps an empty name and no remap defines.
    if (descriptor->fragmentFunction)
    {
        state->fragmentFunctionName = descriptor->fragmentFunction->Name();
        state->fragmentRemapDefines = descriptor->fragmentFunction->RemapDefines();
    }
    state->SetLabel(descriptor->label);
    return state;
}

NSRef<MTLComputePipelineState> MTLDevice::NewComputePipelineStateWithFunction(MTLFunction* function, NSRef<MTLCompileError>* error)
{
    if (function == nullptr || function->FunctionType() != MTLFunctionTypeKernel)
    {
        if (error != nullptr)
            *error = MakeNSRef<MTLCompileError>("Compute pipeline state creation failed", "The function is not a kernel function");
        return nullptr;
    }
    auto state = MakeNSRef<MTLComputePipelineState>();
    // Replaces the state's default of 1024 with the profile's limit.
    state->maxTotalThreadsPerThreadgroup = MaxThreadsPerThreadgroup();
    return state;
}

NSRef<MTLComputePipelineState> MTLDevice::NewComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor,
    NSRef<MTLCompileError>* error)
{
    // A null descriptor becomes a null function, so it fails with the same kernel-function error
    // as a wrong function type.
    return NewComputePipelineStateWithFunction(descriptor != nullptr ? descriptor->computeFunction.Get() : nullptr, error);
}

NSRef<MTLDepthStencilState> MTLDevice::NewDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return nullptr;
    auto state = MakeNSRef<MTLDepthStencilState>();
    state->depthCompareFunction = descriptor->depthCompareFunction;
    state->depthWriteEnabled = descriptor->depthWriteEnabled;
    // The comma keeps both assignments under the if. The used flag is set after the copy, so it
    // holds whatever the descriptor's value carried.
    if (descriptor->frontFaceStencil)
        state->front = descriptor->frontFaceStencil->value, state->front.used = true;
    if (descriptor->backFaceStencil)
        state->back = descriptor->backFaceStencil->value, state->back.used = true;
    state->SetLabel(descriptor->label);
    return state;
}

NSRef<MTLLibrary> MTLDevice::NewLibraryWithSource(const std::string& source, NSObject* options, NSRef<MTLCompileError>* error)
{
    const auto* compileOptions = dynamic_cast<const MTLCompileOptions*>(options);
    // Null options, or an object of another type, make the cast null and leave fast math on; only
    // an MTLCompileOptions with the flag cleared turns it off.
    return MTLLibrary::Compile(source, error, compileOptions == nullptr || compileOptions->fastMathEnabled);
}

NSRef<MTLSamplerState> MTLDevice::NewSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    // Both ends are accepted: 1 and 16 pass, 0 and 17 are refused. A null descriptor takes the
    // same path and is reported as 0.
    if (descriptor == nullptr || descriptor->maxAnisotropy < 1 || descriptor->maxAnisotropy > 16)
    {
        MTLReportValidationError("newSamplerStateWithDescriptor: max anisotropy %u is outside 1..16",
            descriptor != nullptr ? descriptor->maxAnisotropy : 0u);
        return nullptr;
    }
    NSRef<MTLSamplerState> state = MakeNSRef<MTLSamplerState>();
    state->minFilter = descriptor->minFilter, state->magFilter = descriptor->magFilter, state->mipFilter = descriptor->mipFilter;
    state->sAddressMode = descriptor->sAddressMode, state->tAddressMode = descriptor->tAddressMode;
    state->rAddressMode = descriptor->rAddressMode;
    state->maxAnisotropy = descriptor->maxAnisotropy;
    state->SetLabel(descriptor->label);
    return state;
}
