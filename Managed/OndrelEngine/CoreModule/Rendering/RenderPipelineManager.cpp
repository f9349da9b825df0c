// OndrelEngine.Experimental.Rendering.RenderPipelineManager's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/Rendering/RenderPipelineManager.h"

namespace OndrelEngine::Experimental::Rendering
{
// Lets the asset dispose its pipelines before both references are dropped. Safe to repeat: once
// the asset is null, a second call only clears the fields again.
void RenderPipelineManager::CleanupRenderPipeline()
{
    Statics& s = S();
    if (s.s_CurrentPipelineAsset)
        s.s_CurrentPipelineAsset->ReleaseCreatedPipelines();
    s.s_CurrentPipelineAsset = nullptr;
    s.s_CurrentPipeline = nullptr;
}

void RenderPipelineManager::DoRenderLoop_Internal(mr::Ref<IRenderPipelineAsset> pipelineAsset, CameraArray cameras, mr::IntPtr renderLoop)
{
    // Preparation runs on each call, so a changed asset or a disposed pipeline is dealt with
    // before the current pipeline is read below.
    PrepareRenderPipeline(pipelineAsset);
    mr::Ref<IRenderPipeline> pipeline = S().s_CurrentPipeline;
    // Also covers an asset whose CreatePipeline returned null; the next call then tries to create
    // one again.
    if (!pipeline)
        return;
    pipeline->Render(RenderLoopContext{renderLoop}, cameras);
}

void RenderPipelineManager::PrepareRenderPipeline(mr::Ref<IRenderPipelineAsset> pipelineAsset)
{
    Statics& s = S();
    // Compares object identity, not content: two distinct assets with equal settings still count
    // as a switch.
    if (pipelineAsset.ObjectStart() != s.s_CurrentPipelineAsset.ObjectStart())
    {
        // Must precede the assignment below, because the cleanup releases and clears whatever
        // asset is stored at that moment.
        if (s.s_CurrentPipelineAsset)
            CleanupRenderPipeline();
        s.s_CurrentPipelineAsset = pipelineAsset;
    }
    if (!s.s_CurrentPipelineAsset)
        return;
    // A live pipeline is reused from frame to frame; a missing or disposed one falls through and
    // is replaced from the same asset.
    if (s.s_CurrentPipeline && !s.s_CurrentPipeline->get_disposed())
        return;
    s.s_CurrentPipeline = s.s_CurrentPipelineAsset->CreatePipeline();
}
} // namespace OndrelEngine::Experimental::Rendering

namespace
{
// Shared by the descriptions below so that the types are registered under one namespace.
constexpr const char* kRenderingNamespace = "OndrelEngine.Experimental.Rendering";
}

MR_DESCRIBE_VALUE(OndrelEngine::Experimental::Rendering::RenderLoopContext, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kRenderingNamespace, "RenderLoopContext");
    MR_FIELD(c, m_Ptr, mr::Private);
}

MR_DESCRIBE_INTERFACE(OndrelEngine::Experimental::Rendering::IRenderPipeline, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kRenderingNamespace, "IRenderPipeline");
    MR_PROPERTY_GET(c, disposed);
    MR_METHOD(c, Render, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::Experimental::Rendering::IRenderPipelineAsset, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kRenderingNamespace, "IRenderPipelineAsset");
    MR_METHOD(c, CreatePipeline, mr::Public).Virtual();
    MR_METHOD(c, ReleaseCreatedPipelines, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::Experimental::Rendering::RenderPipelineManager, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kRenderingNamespace, "RenderPipelineManager");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_CurrentPipelineAsset, mr::Private);
    MR_STATIC_FIELD(c, s_CurrentPipeline, mr::Private);
    MR_PROPERTY(c, currentPipeline);
    MR_STATIC_METHOD(c, CleanupRenderPipeline, mr::Internal);
    MR_STATIC_METHOD(c, DoRenderLoop_Internal, mr::Private);
    MR_STATIC_METHOD(c, PrepareRenderPipeline, mr::Private);
}
