// The records a compute shader's kernels hand the graphics device: loose uniforms and constant-
// buffer descriptions, the kernel's parameter lists that program reflection fills, and the
// resources bound for one dispatch.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// A uniform or constant-buffer member. Component type 0 float, 1 int, other unsigned int; the
/// shape's low byte a and high byte b are its dimensions (a x b components per element).
struct ComputeUniformParam
{
    int32_t nameId = -1;
    int32_t type = 0;
    int32_t location = -1; // uniform location, or byte offset inside a constant buffer
    int32_t arraySize = 1;
    uint16_t shape = 0x0101;
};

struct ComputeConstantBufferDesc
{
    int32_t nameId = -1;
    uint32_t size = 0;
    std::vector<ComputeUniformParam> members;
};

/// One parameter of a kernel: a name id, a binding (unit, image unit or buffer binding) and two
/// further ints whose meaning is the compute shader system's (-1 when absent).
struct ComputeKernelParam
{
    int32_t nameId = -1;
    int32_t binding = -1;
    int32_t extra0 = -1;
    int32_t extra1 = -1;
};

struct ComputeShaderKernel
{
    std::vector<ComputeKernelParam> constantBuffers;
    std::vector<ComputeKernelParam> textures;
    std::vector<int32_t> samplers; // parallel to textures; -1 when the texture has no separate sampler
    std::vector<ComputeKernelParam> randomWriteTextures;
    std::vector<ComputeKernelParam> randomWriteBuffers;
    int32_t threadGroupSize[3] = {0, 0, 0};
};

/// What the kernels of one compute shader share, and how a resolve treats existing lists.
struct ComputeShaderResources
{
    std::vector<ComputeConstantBufferDesc> constantBuffers;
    std::vector<ComputeUniformParam> looseUniforms;
    bool keepExisting = false;
};

struct ComputeTextureBinding
{
    TextureID texture;
    int32_t dimension = 2;
    int32_t unit = 0; // the low 16 bits are the texture unit
    int32_t samplerBits = -1;
};

struct ComputeSamplerBinding
{
    int32_t unit = 0;
    int32_t samplerBits = -1;
};

/// A counter word holds the atomic-counter binding index in its low 32 bits and the counter's byte
/// offset in the shared counter buffer in its high 32 bits; either negative means no counter.
inline int64_t MakeComputeCounterWord(int32_t binding, int32_t offset)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(offset)) << 32) | static_cast<uint32_t>(binding));
}
constexpr int64_t kNoComputeCounter = -1;

struct ComputeBufferBinding
{
    GfxBuffer* buffer = nullptr;
    int32_t binding = 0; // 0x7FFFFFFF: no binding; bit 31 a texture-buffer view for sampling, bit 30 as an image
    int64_t counter = kNoComputeCounter;
};

/// A texture (binding word negative: the image unit is in its low 31 bits) or a buffer.
struct ComputeRandomWriteBinding
{
    TextureID texture;
    GfxBuffer* buffer = nullptr;
    int32_t binding = 0;
    int64_t counter = kNoComputeCounter;
};
