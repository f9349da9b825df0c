/*
 * Keeps render nodes in one growable array and holds what they refer to until the queue is
 * destroyed. Reserve and SetSize lay out slots that jobs then fill through a raw pointer, while
 * AddNode appends one zeroed node for single-renderer paths. Growth is refused while
 * m_JobsHoldNodes is set, because a reallocation would leave the jobs writing into the old
 * storage. Fences gathered by AddDependency cover data behind the nodes, not the array itself.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include <cstring>

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
void ReportNodesHeldByJobs(const char* operation)
{
    ErrorString(Format("RenderNodeQueue: %s while render-node preparation jobs write the node array", operation));
}
} // namespace

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Label(label), m_Nodes(label), m_PageAllocator("RenderNodeQueue", label), m_LinearBuffer(m_PageAllocator),
      m_Dependencies(kMemDynamicArray)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Jobs that still write into data the nodes point to would write into freed pages.
    SyncDependencies();
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        // The callback goes first, while the node's property sheet and materials are still
        // referenced and its index is still valid.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, i);
        if (node.customProperties != nullptr)
            node.customProperties->Release();
        for (int32_t m = 0; m < node.materialCount; ++m)
        {
            if (node.materials[m].sharedMaterial != nullptr)
                node.materials[m].sharedMaterial->Release();
        }
    }
    m_Nodes.clear_and_free();
    m_Dependencies.clear_and_free();
    m_PageAllocator.FreeAllPages();
}

bool RenderNodeQueue::Reserve(size_t count)
{
    // A count that fits storage the array owns succeeds even while jobs hold the nodes, since
    // nothing moves.
    if (count <= m_Nodes.capacity() && m_Nodes.owns_data())
        return true;
    if (m_JobsHoldNodes)
    {
        ReportNodesHeldByJobs("Reserve");
        return false;
    }
    m_Nodes.reserve(count);
    return true;
}

void RenderNodeQueue::SetSize(size_t count)
{
    if (count > m_Nodes.capacity())
    {
        ErrorString("RenderNodeQueue: size beyond the reserved nodes");
        return;
    }
    // Slots gained here hold indeterminate bytes, so whoever fills them must write or zero the
    // whole node.
    m_Nodes.resize_uninitialized(count);
}

RenderNode* RenderNodeQueue::AddNode()
{
    if (m_JobsHoldNodes)
    {
        ReportNodesHeldByJobs("AddNode");
        return nullptr;
    }
    m_Nodes.resize_uninitialized(m_Nodes.size() + 1);
    RenderNode& node = m_Nodes.back();
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    return &node;
}

void RenderNodeQueue::AddDependency(const JobFence& fence)
{
    if (!fence.IsEmpty())
        m_Dependencies.push_back(fence);
}

void RenderNodeQueue::SyncDependencies()
{
    for (JobFence& fence : m_Dependencies)
        SyncFence(fence);
    m_Dependencies.clear();
}
