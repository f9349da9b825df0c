#include "Platform/Metal/MTLDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/UIKit/DeviceProfile.h"

namespace MTLDeviceDetail
{
std::atomic<MTLDeviceFactory> g_MTLDeviceFactory{nullptr};
std::atomic<bool (*)(int)> g_AddedSampleCountMethod{nullptr};
} // namespace MTLDeviceDetail

void MTLDevice::AddSupportsTextureSampleCountMethod(bool (*answer)(int count))
{
    MTLDeviceDetail::g_AddedSampleCountMethod.store(answer, std::memory_order_release);
}

bool MTLDevice::RespondsToSelector(const char* name) const
{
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
    return std::find(sets.begin(), sets.end(), featureSet) != sets.end();
}

bool MTLDevice::SupportsTextureSampleCount(int count) const
{
    if (!GetMTLStandInProfile().answersSampleCounts)
    {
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
    if (descriptor->sampleCount > 1 && !SupportsTextureSampleCount(int(descriptor->sampleCount)))
    {
        MTLReportValidationError("newTextureWithDescriptor: %u samples are not supported by this device", descriptor->sampleCount);
        return nullptr;
    }
    auto texture = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    return texture->Valid() ? texture : nullptr;
}

NSRef<MTLRenderPipelineState> MTLDevice::NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor)
{
    if (descriptor == nullptr || !descriptor->vertexFunction || descriptor->vertexFunction->FunctionType() != MTLFunctionTypeVertex ||
        (descriptor->fragmentFunction && descriptor->fragmentFunction->FunctionType() != MTLFunctionTypeFragment))
        return nullptr;
    auto state = MakeNSRef<MTLRenderPipelineState>();
    std::copy(descriptor->colorFormats, descriptor->colorFormats + kMTLMaxColorAttachments, state->colorFormats);
    state->depthFormat = descriptor->depthFormat;
    state->stencilFormat = descriptor->stencilFormat;
    state->sampleCount = descriptor->sampleCount;
    return state;
}

NSRef<MTLComputePipelineState> MTLDevice::NewComputePipelineStateWithFunction(MTLFunction* function)
{
    if (function == nullptr || function->FunctionType() != MTLFunctionTypeKernel)
        return nullptr;
    auto state = MakeNSRef<MTLComputePipelineState>();
    state->maxTotalThreadsPerThreadgroup = MaxThreadsPerThreadgroup();
    return state;
}

NSRef<MTLLibrary> MTLDevice::NewLibraryWithSource(const std::string& source, NSObject*, NSRef<MTLCompileError>* error)
{
    return MTLLibrary::Compile(source, error);
}
