// The Metal device's two built-in shaders: the final blit, which copies one slice and level of a
// texture into another by drawing a textured quad (letterboxed on request; the display layer and
// copies between formats use it), and the clear shader, which clears inside an open render pass
// by drawing a quad. Thread that drives the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class GfxDeviceMetal;
class GpuProgram;
class GpuProgramParameters;

/// A new shared buffer with the bytes (or of the length only, without bytes).
NSRef<MTLBuffer> NewMetalBufferWithBytes(const void* bytes, size_t length);

class MetalFinalBlit
{
public:
    /// The process's one blit record.
    static MetalFinalBlit& Get();

    /// Readies the blit for a target (compiling the shader the first time, and building a pipeline
    /// unless the last target had the same pixel format); whether the vertex function exists.
    bool Prepare(MTLTexture* target);
    /// Draws one slice and level of the source into the prepared target's slice and level.
    void Blit(GfxDeviceMetal& device, MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t targetSlice,
        uint32_t targetLevel, bool keepAspect);
    /// Drops every Metal object (at device destruction: the objects belong to the device).
    void Release();
    /// Pipelines built since the record was made or released.
    int GetPipelineBuildCount() const { return m_PipelineBuilds; }

private:
    NSRef<MTLFunction> m_Vertex;
    NSRef<MTLFunction> m_Fragment;
    NSRef<MTLBuffer> m_Quad;
    NSRef<MTLBuffer> m_Indices;
    NSRef<MTLVertexDescriptor> m_VertexDescriptor;
    NSRef<MTLRenderPipelineState> m_Pipeline;
    NSRef<MTLTexture> m_Target;
    uint32_t m_PipelineFormat = 0;
    bool m_Compiled = false;
    int m_PipelineBuilds = 0;
};

/// Blits the texture of an id (its resolved single-sample texture when it has one) from slice 0
/// level 0 into the prepared target.
void BlitTextureToTarget(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID texture, bool keepAspect);

/// Where a source of one size lands, centred, in a target of another, keeping its aspect.
RectInt FitRectKeepAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

/// The programs "Hidden/InternalClearMetal" and their parameters, built at the first clear by drawing.
class MetalClearShader
{
public:
    MetalClearShader() = default;
    MetalClearShader(const MetalClearShader&) = delete;
    MetalClearShader& operator=(const MetalClearShader&) = delete;

    bool Init(GfxDeviceMetal& device);
    void Release(GfxDeviceMetal& device);
    GpuProgram* GetProgram(int stage) const { return stage == 1 ? m_Vertex : stage == 2 ? m_Fragment : nullptr; }
    const GpuProgramParameters* GetParameters(int stage) const { return stage == 1 ? m_VertexParameters : stage == 2 ? m_FragmentParameters : nullptr; }
    static constexpr uint32_t kChannelMask = 5; // position and colour

private:
    GpuProgram* m_Vertex = nullptr;
    GpuProgram* m_Fragment = nullptr;
    GpuProgramParameters* m_VertexParameters = nullptr;
    GpuProgramParameters* m_FragmentParameters = nullptr;
};
