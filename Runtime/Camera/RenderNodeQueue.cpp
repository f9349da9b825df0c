#include "Runtime/Camera/RenderNodeQueue.h"

#include <cstring>

#include "Runtime/Jobs/JobSystem.h"

namespace
{
RenderNodeCallbacks g_RenderNodeCallbacks[kRenderNodeCallbackCount];
} // namespace

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Nodes(label), m_Fences(label), m_PageAllocator("RenderNodeQueue", label), m_LinearBuffer(m_PageAllocator)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    SyncFences();
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Nodes[i].cleanupCallback != nullptr)
            m_Nodes[i].cleanupCallback(*this, i);
    }
}

RenderNode& RenderNodeQueue::AddNode()
{
    m_Nodes.emplace_back();
    RenderNode& node = m_Nodes.back();
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    return node;
}

void RenderNodeQueue::ReserveNodes(uint32_t count)
{
    m_Nodes.reserve(m_Nodes.size() + count);
}

void RenderNodeQueue::SetSizeInternal(uint32_t count)
{
    m_Nodes.resize_uninitialized(count);
}

void RenderNodeQueue::AppendNodeInfo(RenderNodePrepareContext& context)
{
    if (context.deferred != nullptr)
        context.deferred->push_back(context.position);
}

void RegisterRenderNodeCallbacks(int rendererType, RenderNodeBuilderFunction mainThread, RenderNodeBuilderFunction threaded,
    uint32_t userWord0, uint32_t userWord1)
{
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackCount)
        return;
    RenderNodeCallbacks& entry = g_RenderNodeCallbacks[rendererType];
    entry.mainThread = mainThread;
    entry.threaded = threaded;
    entry.userWords[0] = userWord0;
    entry.userWords[1] = userWord1;
}

void UnregisterRenderNodeCallbacks(int rendererType)
{
    if (rendererType >= 0 && rendererType < kRenderNodeCallbackCount)
        g_RenderNodeCallbacks[rendererType] = RenderNodeCallbacks();
}

RenderNodeCallbacks GetRenderNodeCallbacks(int rendererType)
{
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackCount)
        return RenderNodeCallbacks();
    return g_RenderNodeCallbacks[rendererType];
}

void RenderNodeQueue::AddFence(const JobFence& fence)
{
    if (!fence.IsEmpty())
        m_Fences.push_back(fence);
}

void RenderNodeQueue::SyncFences()
{
    for (JobFence& fence : m_Fences)
        SyncFence(fence);
    m_Fences.clear();
}
