// OndrelEngine.Experimental.Rendering.RenderPipelineManager: lets a script-defined render pipeline
// take over a frame's rendering. One pipeline is kept per asset and made again once it reports
// disposed; switching assets releases the old asset's pipelines. The engine calls
// DoRenderLoop_Internal and CleanupRenderPipeline by name. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine::Experimental::Rendering
{
// The engine's render loop of one frame, as a script pipeline sees it.
struct RenderLoopContext
{
    mr::IntPtr m_Ptr;
};

// The cameras of a frame (each a camera component).
using CameraArray = mr::Array<mr::Ref<OndrelEngine::Behaviour>>;

class IRenderPipeline : public virtual mr::Interface
{
public:
    virtual bool get_disposed() = 0;
    virtual void Render(RenderLoopContext renderContext, CameraArray cameras) = 0;
};

class IRenderPipelineAsset : public virtual mr::Interface
{
public:
    virtual mr::Ref<IRenderPipeline> CreatePipeline() = 0;
    // Disposes every pipeline this asset made.
    virtual void ReleaseCreatedPipelines() = 0;
};

class RenderPipelineManager : public mr::Object
{
    MR_CLASS(RenderPipelineManager, mr::Object)
    struct Statics
    {
        mr::Ref<IRenderPipelineAsset> s_CurrentPipelineAsset;
        mr::Ref<IRenderPipeline> s_CurrentPipeline;
    };
    MR_STATICS(Statics)
public:
    static mr::Ref<IRenderPipeline> get_currentPipeline() { return S().s_CurrentPipeline; }
    static void set_currentPipeline(mr::Ref<IRenderPipeline> value) { S().s_CurrentPipeline = value; }
    static mr::Ref<IRenderPipelineAsset> CurrentPipelineAsset() { return S().s_CurrentPipelineAsset; }

    static void CleanupRenderPipeline();
    // Renders nothing when no pipeline results (no asset).
    static void DoRenderLoop_Internal(mr::Ref<IRenderPipelineAsset> pipelineAsset, CameraArray cameras, mr::IntPtr renderLoop);
    static void PrepareRenderPipeline(mr::Ref<IRenderPipelineAsset> pipelineAsset);
};
} // namespace OndrelEngine::Experimental::Rendering
